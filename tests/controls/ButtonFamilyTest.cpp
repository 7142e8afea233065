/*
 * Drives each button control in the family through simulated presses, releases and clicks, then
 * checks what their delegates hear and which images, title colours and frames they show. A single
 * Recorder acts as the delegate for every button type at once, counting reports per type and
 * keeping the switch's selected state at each report. Each test or table case builds a fresh host
 * and recorder, so no counts or widgets carry over between cases.
 */
#include "controls/ImageView.h"
#include "controls/MergeButton.h"
#include "controls/RDButton.h"
#include "controls/RDCustomButton.h"
#include "controls/RDRadioButton.h"
#include "controls/RDSwitchButton.h"
#include "controls/RDTitleButton.h"
#include "controls/TextLabel.h"

#include "ControlTestSupport.h"

#include <QRadioButton>

#include <gtest/gtest.h>

using namespace controltest;

namespace {

// A fixed 300x100 host on white, so the dark title pixels that the title-centring test looks for
// (lightness below 60) stand out from the background.
struct WhiteHost : Host
{
    WhiteHost() : Host(300, 100, Qt::white) {}
};

// One object serves all four delegate interfaces; each callback bumps its own counter, so a test
// can see which button type reported and how often.
struct Recorder : RDCustomButtonDelegate, RDButtonDelegate, RDRadioButtonDelegate, RDSwitchButtonDelegate
{
    void actionMouseUpForCustomButtonBlock(RDCustomButton *) override { ++custom; }
    void actionMouseUpForRDButtonBlock(RDButton *) override { ++button; }
    void actionMouseUpForRDRadioButtonBlock(RDRadioButton *) override { ++radio; }
    void actionMouseUpForSwitchButtonBlock(RDSwitchButton *b) override
    {
        // Stores selected() as it is when the report arrives, which lets the switch test check
        // that each report already sees the toggled state.
        switchStates.push_back(b->selected());
    }
    int custom = 0, button = 0, radio = 0;
    std::vector<bool> switchStates;
};

} // namespace

// Each row gives the expected report count after the press and after the release, e.g. {false,
// true, 1, 1}: without a pressed image the report comes on the press and the release adds none; a
// disabled button never reports.
TEST(RDCustomButton, ReportsOnReleaseWithPressedImageElseOnPress)
{
    struct Case
    {
        bool pressedImage, enabled;
        int afterPress, afterRelease;
    } cases[] = {
        {true, true, 0, 1},
        {false, true, 1, 1},
        {true, false, 0, 0},
        {false, false, 0, 0},
    };
    for (const Case &c : cases) {
        WhiteHost host;
        Recorder recorder;
        auto *b = new RDCustomButton(platform::makeRect(0, 0, 100, 40), &host.root);
        b->setDelegate(&recorder);
        b->setNormalBackImage(solid(Qt::gray));
        if (c.pressedImage)
            b->setHightideBackImage(solid(Qt::blue));
        b->setEnabled(c.enabled);
        b->setSelected(false);
        // A real click lands on the title button that covers the whole button.
        press(b->titleButton(), 50, 20);
        EXPECT_EQ(recorder.custom, c.afterPress)
            << "pressed image " << c.pressedImage << " enabled " << c.enabled;
        // Only an enabled button with a pressed image is expected to swap its back image while
        // held down.
        if (c.pressedImage && c.enabled) {
            EXPECT_EQ(b->backView()->image(), solid(Qt::blue));
        }
        release(b->titleButton(), 50, 20);
        EXPECT_EQ(recorder.custom, c.afterRelease)
            << "pressed image " << c.pressedImage << " enabled " << c.enabled;
    }
}

TEST(RDCustomButton, SelectionAppliesStateLookWithDefaultColours)
{
    WhiteHost host;
    auto *b = new RDCustomButton(platform::makeRect(0, 0, 100, 40), &host.root);
    b->setNormalImage(solid(Qt::red));
    b->setSelectedImage(solid(Qt::green));
    b->setDisableImage(solid(Qt::gray));

    // Selecting with no title set is expected to produce a two-blank title in the default selected
    // colour and to show the selected icon.
    b->setSelected(true);
    ASSERT_TRUE(b->titleButton()->attributedStringTitle());
    EXPECT_EQ(b->titleButton()->attributedStringTitle()->text, "  ") << "an empty title becomes two blanks";
    EXPECT_EQ(b->titleButton()->attributedStringTitle()->color, QColor::fromRgbF(0.404f, 0.756f, 1.0f));
    EXPECT_EQ(b->iconView()->image(), solid(Qt::green));

    b->setSelected(false);
    EXPECT_EQ(b->titleButton()->attributedStringTitle()->color, QColor::fromRgbF(0.828f, 0.828f, 0.828f));
    EXPECT_EQ(b->iconView()->image(), solid(Qt::red));

    // The disabled image appears only once selection is applied again, as the next two steps show.
    b->setEnabled(false);
    EXPECT_EQ(b->iconView()->image(), solid(Qt::red)) << "setEnabled alone changes nothing visible";
    b->setSelected(true);
    EXPECT_EQ(b->iconView()->image(), solid(Qt::gray));

    // With cell text position 0 the icon takes the right 40 of the 100-wide button (x = 100 - 40 =
    // 60), and the title button spans 2 past each edge (104 wide).
    b->setCellTextPosition(0);
    EXPECT_EQ(b->iconView()->frame(), platform::makeRect(60, 0, 40, 40));
    EXPECT_EQ(b->titleButton()->frame(), platform::makeRect(-2, 0, 104, 40)) << "titleLab is off";
}

TEST(RDTitleButton, DrawsPlatformTitleCentredInBlack)
{
    WhiteHost host;
    auto *b = new RDTitleButton(platform::makeRect(0, 0, 200, 40), &host.root);
    b->setTitle("II");
    const QImage image = shot(b);
    // For each column, the first dark pixel marks it as part of the title; first and last keep the
    // leftmost and rightmost such columns.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).lightness() < 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    ASSERT_GE(first, 0) << "a dark title is drawn";
    // Centred means the left gap (first) equals the right gap (199 - last), within 3 pixels for
    // glyph side bearings.
    EXPECT_NEAR(first, 199 - last, 3);
}

TEST(RDButton, ClickSelectsAndReportsOnce)
{
    WhiteHost host;
    Recorder recorder;
    auto *b = new RDButton(platform::makeRect(0, 0, 90, 25), &host.root);
    b->setDelegate(&recorder);
    b->setTitle("Cancel");
    // The press shows the pressed back image but does not report; only the release does.
    press(b, 45, 12);
    EXPECT_EQ(b->backgroundView()->image(), b->heightBackImage());
    EXPECT_EQ(recorder.button, 0);
    // x = 200 lies outside the 90-wide button, yet the release is still expected to report.
    release(b, 200, 12); // wherever the pointer is
    EXPECT_EQ(recorder.button, 1);
    EXPECT_TRUE(b->selected());
    EXPECT_EQ(b->titleLabel()->textColor(), QColor::fromRgbF(1.0f, 81 / 255.0f, 0.0f));
    EXPECT_EQ(b->backgroundView()->image(), b->backImage());

    // Once disabled, a full click adds no report, so the count stays at 1.
    b->setEnabled(false);
    click(b, 45, 12);
    EXPECT_EQ(recorder.button, 1);
}

TEST(RDRadioButton, StaysSelectedAndReportsEachClick)
{
    WhiteHost host;
    Recorder recorder;
    auto *b = new RDRadioButton(platform::makeRect(0, 0, 120, 30), &host.root);
    b->setDelegate(&recorder);
    EXPECT_FALSE(b->iconView()->isChecked());
    click(b, 80, 15);
    // Clicking a selected radio button keeps it selected, yet each click is reported, giving 2.
    click(b, 80, 15);
    EXPECT_TRUE(b->selected());
    EXPECT_TRUE(b->iconView()->isChecked());
    EXPECT_EQ(recorder.radio, 2);
    // Clicking the inner check box directly is expected to report as well, bringing the count to
    // 3.
    QTest::mouseClick(b->iconView(), Qt::LeftButton);
    EXPECT_EQ(recorder.radio, 3) << "the radio button itself clicks too";
}

TEST(RDRadioButton, ADisabledButtonShowsTheChoiceSetMeanwhile)
{
    WhiteHost host;
    auto *b = new RDRadioButton(platform::makeRect(0, 0, 120, 30), &host.root);
    b->setEnabled(false);
    // Even while disabled, the check box is expected to follow every selection change, and it
    // keeps the last one after re-enabling.
    for (const bool selected : {true, false, true}) {
        b->setSelected(selected);
        EXPECT_EQ(b->iconView()->isChecked(), selected);
    }
    b->setEnabled(true);
    EXPECT_TRUE(b->iconView()->isChecked());
}

TEST(RDSwitchButton, TogglesOnEveryRelease)
{
    WhiteHost host;
    Recorder recorder;
    auto *b = new RDSwitchButton(platform::makeRect(0, 0, 120, 30), &host.root);
    b->setDelegate(&recorder);
    b->setSelectedImage(solid(Qt::green));
    b->setNormalImage(solid(Qt::red));
    click(b, 60, 15);
    EXPECT_TRUE(b->selected());
    EXPECT_EQ(b->imageView()->image(), solid(Qt::green));
    click(b, 60, 15);
    EXPECT_FALSE(b->selected());
    // Two clicks give two reports, each seeing the state after its own toggle: first true, then
    // false.
    EXPECT_EQ(recorder.switchStates, (std::vector<bool>{true, false}));
}

TEST(MergeButton, OnlyTheLowerCaseSetterMovesTheKnob)
{
    WhiteHost host;
    auto *b = new MergeButton(platform::makeRect(0, 0, 80, 30), &host.root);
    b->setSelected(true);
    // On an 80-wide button the knob is half the width (40); setSelected leaves it at x = 0, while
    // setselected(true) moves it to x = 40 and setselected(false) brings it back.
    EXPECT_EQ(b->knobView()->frame(), platform::makeRect(0, 0, 40, 30));
    b->setselected(true);
    EXPECT_EQ(b->knobView()->frame(), platform::makeRect(40, 0, 40, 30));
    b->setselected(false);
    EXPECT_EQ(b->knobView()->frame(), platform::makeRect(0, 0, 40, 30));
}
