// The trim panel without a window: its field checks, the trim bar's keep/delete look, the reset, and a
// zero duration (no player) that must never divide or lose the stored range.
#include "toolkit/TrimPanel.h"

#include "controls/ImageView.h"
#include "controls/RDCutProgressView.h"
#include "controls/TextLabel.h"
#include "platform/FontAlias.h"
#include "platform/PopUpButton.h"
#include "platform/Stepper.h"
#include "platform/TextField.h"
#include "platform/UserDefaults.h"
#include "platform/View.h"
#include "services/LanguageService.h"
#include "toolkit/PreviewHost.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds the panel into a 230×400 view with null arguments and no actions, then attaches the
// player host and the trim bar.
class TrimPanelTest : public ::testing::Test
{
protected:
    TrimPanelTest()
    {
        trim.build(&panel, nullptr, nullptr, TrimPanel::Actions{});
        trim.setPreview(&preview);
        trim.setBar(&bar);
    }

    // Fills fields 0 to 3 as hours, minutes, seconds and hundredths, the order the microsecond
    // test below assumes; values needs at least four entries.
    static void type(const TimeFieldGroup &group, const QStringList &values)
    {
        for (int i = 0; i < 4; ++i)
            group.fields()[i]->setStringValue(values[i]);
    }

    platform::View panel{platform::makeRect(0, 0, 230, 400)};
    RDCutProgressView bar{platform::makeRect(0, 0, 300, 30)};
    PreviewHost preview; // no player: duration 0
    TrimPanel trim;
};

} // namespace

TEST_F(TrimPanelTest, BuildsTwoGroupsStepperPopUpAndButtons)
{
    EXPECT_FALSE(trim.startGroup().isEmpty());
    EXPECT_FALSE(trim.stopGroup().isEmpty());
    EXPECT_TRUE(trim.startStepper() && trim.stopStepper());
    // The four buttons start disabled; only setEnabled(true) turns them on.
    EXPECT_EQ(trim.preferenceBtn()->numberOfItems(), 2);
    for (PNQButton *b : {trim.setStartTrimBtn().data(), trim.setStopTrimBtn().data(),
                         trim.playTrimBtn().data(), trim.resetTrimBtn().data()}) {
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->isEnabled());
    }
    // Before a clip the play button draws its disabled glyph, not the enabled one on grey.
    EXPECT_FALSE(trim.playTrimBtn()->disAbleImage().isNull());
    EXPECT_NE(trim.playTrimBtn()->disAbleImage(), trim.playTrimBtn()->normalImage());
    trim.setEnabled(true);
    EXPECT_TRUE(trim.resetTrimBtn()->isEnabled());
}

TEST_F(TrimPanelTest, FieldEditsAreCheckedAndTakenIntoTheRange)
{
    std::vector<std::string> refused;
    // Collects the message key of each refused edit instead of showing it.
    const auto refuse = [&](const char *key) { refused.push_back(key); };
    type(trim.startGroup(), {"00", "00", "05", "50"});
    type(trim.stopGroup(), {"00", "00", "02", "00"});
    // A 5.50 s start against a 2.00 s stop is refused from either group, each with its own message
    // key.
    EXPECT_FALSE(trim.fieldShouldEndEditing(trim.startGroup().fields()[2], refuse));
    EXPECT_FALSE(trim.fieldShouldEndEditing(trim.stopGroup().fields()[2], refuse));
    EXPECT_EQ(refused, (std::vector<std::string>{"showmessageTime5", "showmessageTime2"}));
    EXPECT_EQ(trim.range().start, 0.0) << "a refused edit leaves the range";

    type(trim.stopGroup(), {"00", "01", "00", "00"});
    // With the stop at 1:00 both edits pass and the range takes microseconds: 5.50 s gives 5.5e6
    // and 1:00 gives 60e6.
    EXPECT_TRUE(trim.fieldShouldEndEditing(trim.startGroup().fields()[2], refuse));
    EXPECT_TRUE(trim.fieldShouldEndEditing(trim.stopGroup().fields()[1], refuse));
    EXPECT_NEAR(trim.range().start, 5.5e6, 1);
    EXPECT_NEAR(trim.range().stop, 60e6, 1);
    platform::TextField other(platform::Rect{}, &panel);
    EXPECT_TRUE(trim.fieldShouldEndEditing(&other, refuse)) << "not a trim field";
}

TEST_F(TrimPanelTest, ZeroDurationNeverDividesAndKeepsTheRange)
{
    // A range set directly, with the bar's handles moved to 0.2 and 0.8, all over a zero duration.
    trim.range() = {2e6, 8e6};
    bar.setUpperValue(0.8f);
    bar.setLowerValue(0.2f);
    trim.handlesMoved(0.1f, 0.9f, 1);
    // A 9 s start passes the 8 s stop, yet with no duration the stop stays put, and the lower
    // handle goes to 0 rather than to a quotient.
    trim.changeStart(9.0f);
    EXPECT_EQ(trim.range().stop, 8e6) << "no end to move the stop to";
    EXPECT_EQ(bar.lowerValue(), 0.0f);
    trim.range() = {2e6, 8e6};
    trim.handlesMoved(0.1f, 0.9f, 2);
    EXPECT_EQ(trim.range().start, 2e6);
    EXPECT_EQ(trim.range().stop, 8e6);
    // setStopAtPlayhead reports false when there is no player to read.
    EXPECT_FALSE(trim.setStopAtPlayhead()) << "no player, nothing to take";
    EXPECT_EQ(trim.range().stop, 8e6);
}

TEST_F(TrimPanelTest, DeleteModeKeepsTheHandlesAndResetGoesToTheEnds)
{
    bar.setUpperValue(0.7f);
    bar.setLowerValue(0.3f);
    // Switching to delete mode sets the bar's isFanxuan flag and zeroes progress, but leaves the
    // handles where they were.
    trim.setDeleteMode(true);
    EXPECT_TRUE(bar.isFanxuan());
    EXPECT_FLOAT_EQ(bar.lowerValue(), 0.3f);
    EXPECT_FLOAT_EQ(bar.upperValue(), 0.7f);
    EXPECT_EQ(bar.progress(), 0.0f);
    trim.setDeleteMode(false);
    EXPECT_FALSE(bar.isFanxuan());
    // Back in keep mode, progress returns to the lower handle, 0.3.
    EXPECT_FLOAT_EQ(bar.progress(), 0.3f);

    type(trim.startGroup(), {"00", "00", "05", "00"});
    // reset clears the typed start and puts the handles at both ends, 0 and 1.
    trim.reset();
    EXPECT_EQ(trim.startGroup().seconds(), 0.0f);
    EXPECT_EQ(bar.lowerValue(), 0.0f);
    EXPECT_EQ(bar.upperValue(), 1.0f);
}

TEST_F(TrimPanelTest, EveryTypedHundredthIsStoredExactlyAndShownAgainAsTyped)
{
    // Times whose hundredths have no exact binary fraction, from under a second to over an hour.
    for (const QStringList &typed :
         {QStringList{"00", "00", "00", "29"}, QStringList{"00", "00", "01", "15"},
          QStringList{"00", "00", "01", "36"}, QStringList{"00", "00", "04", "35"},
          QStringList{"00", "59", "59", "99"}, QStringList{"01", "02", "03", "45"}}) {
        SCOPED_TRACE(typed.join(u':').toStdString());
        type(trim.startGroup(), typed);
        // For example 01:02:03.45 gives (3600 + 120 + 3) × 1000000 + 45 × 10000 = 3723450000 µs;
        // the check is exact, not approximate.
        const int64_t expected =
            (typed[0].toLongLong() * 3600 + typed[1].toLongLong() * 60 + typed[2].toLongLong()) * 1000000 +
            typed[3].toLongLong() * 10000;
        EXPECT_EQ(trim.startGroup().microseconds(), expected);
        trim.range().start = double(expected);
        // Zeroing the fields first makes showRange the only source of the text compared, two-digit
        // padding included.
        trim.startGroup().showZero();
        trim.showRange();
        QStringList shown;
        for (platform::TextField *field : trim.startGroup().fields())
            shown << field->stringValue();
        EXPECT_EQ(shown, typed);
    }
}

// The list tools' time row: the field backgrounds at x 35 and W - 155, each caption 30 points before
// its background in the same row, every text 11 points and black, the fields centred.
TEST(TrimPanelRow, LaysOutTheTwoGroupsInOneRowAtElevenPoints)
{
    // With W 500 the stop background sits at x 345; the backgrounds' y is (56 − 26) / 2 = 15, the
    // captions' (56 − 16) / 2 = 20.
    constexpr double W = 500, H = 56;
    platform::View panel{platform::makeRect(0, 0, W, H)};
    TrimPanel trim;
    trim.buildGroupRow(&panel, nullptr, nullptr, QColor(Qt::red));
    const QFont eleven = platform::FontAlias::systemFont(11);

    QList<ImageView *> backs = panel.findChildren<ImageView *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(backs.size(), 2);
    std::sort(backs.begin(), backs.end(),
              [](ImageView *a, ImageView *b) { return a->frame().minX() < b->frame().minX(); });
    const double backX[2] = {35, W - 155};
    const char *captionKeys[2] = {"StartFieldLabelstringValue", "stopFieldLabelstringValue"};
    const TimeFieldGroup *groups[2] = {&trim.startGroup(), &trim.stopGroup()};
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const QString caption = LanguageService::localizedStringForKey(captionKeys[g]);
        TextLabel *label = nullptr;
        for (TextLabel *l : panel.findChildren<TextLabel *>(Qt::FindDirectChildrenOnly))
            if (l->text() == caption)
                label = l;
        ASSERT_TRUE(label);
        // A caption wider than its 30 points (and the rim its empty margin may lie over) moves the start
        // group right, the stop group's caption left.
        const double shift = std::max(0.0, label->frame().size.width - 32);
        const platform::Rect back = backs[g]->frame();
        EXPECT_EQ(back.minX(), backX[g] + (g == 0 ? shift : 0));
        EXPECT_EQ(back.minY(), (H - 26) / 2);
        // Each background is 151 wide, and all four fields of its group lie within it.
        EXPECT_EQ(back.size.width, 151);
        for (platform::TextField *field : groups[g]->fields()) {
            EXPECT_GE(field->frame().minX(), back.minX());
            EXPECT_LE(field->frame().maxX(), back.maxX());
            EXPECT_EQ(field->lineEdit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            EXPECT_EQ(field->lineEdit()->font(), eleven);
            EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Text), QColor(Qt::black));
        }
        EXPECT_EQ(label->frame().minX(), backX[g] - 30 - (g == 0 ? 0 : shift));
        EXPECT_EQ(label->frame().minY(), (H - 16) / 2);
        EXPECT_LE(label->frame().size.width, 40);
        EXPECT_EQ(label->textFont(), eleven);
        EXPECT_EQ(label->textColor(), QColor(Qt::black));
        // Over the background's rim, under the fields.
        const QObjectList order = panel.children();
        // A position in the panel's child list stands for its stacking order here.
        EXPECT_GT(order.indexOf(label), order.indexOf(backs[g]));
        EXPECT_LT(order.indexOf(label), order.indexOf(groups[g]->fields()[0]));
    }
    int colons = 0;
    for (TextLabel *l : panel.findChildren<TextLabel *>(Qt::FindDirectChildrenOnly))
        if (l->text() == QStringLiteral(":")) {
            ++colons;
            EXPECT_EQ(l->textFont(), eleven);
            EXPECT_EQ(l->textColor(), QColor(Qt::black));
        }
    // Three separators between the four fields of each of the two groups.
    EXPECT_EQ(colons, 6);
}

// Every caption is whole in every language: as wide as its text, clear of its group's field, and clear of
// the stop group's stepper, with both groups inside the row and apart.
TEST(TrimPanelRow, EveryCaptionIsWholeInEveryLanguage)
{
    struct BackToTheDefaultLanguage
    {
        // Runs even when an ASSERT leaves the loop early, so later tests get the default language
        // back.
        ~BackToTheDefaultLanguage()
        {
            platform::UserDefaults::standard().remove(QStringLiteral("AppLanguage"));
            LanguageService::setLanguage();
        }
    } backToTheDefaultLanguage;
    constexpr double W = 540, H = 56;
    const QFont eleven = platform::FontAlias::systemFont(11);
    // Each of the nine language indices is stored under AppLanguage and applied before its row is
    // built.
    for (int language = 0; language < 9; ++language) {
        platform::UserDefaults::standard().setValue(QStringLiteral("AppLanguage"), language);
        LanguageService::setLanguage();
        SCOPED_TRACE(LanguageService::currentLanguageFolder().toStdString());
        // A new panel and TrimPanel for each language, so the captions are laid out from that
        // language's strings.
        platform::View panel{platform::makeRect(0, 0, W, H)};
        TrimPanel trim;
        trim.buildGroupRow(&panel, nullptr, nullptr, QColor(Qt::red));
        const char *captionKeys[2] = {"StartFieldLabelstringValue", "stopFieldLabelstringValue"};
        const TimeFieldGroup *groups[2] = {&trim.startGroup(), &trim.stopGroup()};
        for (int g = 0; g < 2; ++g) {
            const QString caption = LanguageService::localizedStringForKey(captionKeys[g]);
            TextLabel *label = nullptr;
            for (TextLabel *l : panel.findChildren<TextLabel *>(Qt::FindDirectChildrenOnly))
                if (l->text() == caption)
                    label = l;
            ASSERT_TRUE(label) << g;
            const platform::TextField *first = groups[g]->fields()[0];
            // The label must fit the caption's full 11-point advance, so no language's caption is
            // cut short.
            EXPECT_GE(label->frame().size.width, QFontMetricsF(eleven).horizontalAdvance(caption)) << g;
            // The caption's text, its colon included, stands before the field's frame (the label keeps
            // 2 points of margin at its sides).
            EXPECT_LE(label->frame().maxX() - 2, first->frame().minX()) << g;
            EXPECT_GE(label->frame().minX(), 0) << g;
            if (g == 1) {
                // The stop stepper ends before the stop caption begins.
                EXPECT_LE(trim.stopStepper()->frame().maxX(), label->frame().minX());
            }
        }
        // The two groups must not overlap, and the last stop field must end inside the 540-point
        // row.
        EXPECT_LE(trim.startStepper()->frame().maxX(), trim.stopStepper()->frame().minX());
        EXPECT_LE(groups[1]->fields()[3]->frame().maxX(), W);
    }
}
