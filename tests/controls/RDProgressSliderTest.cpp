/*
 * Tests the progress slider's thumb, tint and delegate reports using a 200-wide slider with a
 * 20-wide thumb. The thumb's left edge therefore moves over 0..180, and a press at x sets the
 * value to (x − 10) / 180. A Recorder logs each callback as a tag ('d' press, 'p' progress, 'u'
 * release) with its value, so tests compare whole sequences. Mouse and key input both report
 * press, then progress, then release, while setProgress reports nothing and a disabled slider
 * ignores input.
 */
#include "controls/RDProgressSlider.h"

#include "controls/ImageView.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace controltest;

namespace {

struct Recorder : RDProgressSliderDelegate
{
    void actionMouseUpForProgressSliderBlock(RDProgressSlider *, float v) override
    {
        events.push_back({'u', v});
    }
    void actionMouseDownForProgressSliderBlock(RDProgressSlider *, float v) override
    {
        events.push_back({'d', v});
    }
    void actionProgressForProgressSliderBlock(RDProgressSlider *, float v) override
    {
        events.push_back({'p', v});
    }
    std::vector<std::pair<char, float>> events;
};

// Implements only the progress callback.
struct ProgressOnly : RDProgressSliderDelegate
{
    void actionProgressForProgressSliderBlock(RDProgressSlider *, float v) override { values.push_back(v); }
    std::vector<float> values;
};

struct Fixture
{
    // The width parameter lets a test shrink the slider to its thumb's own width.
    explicit Fixture(double width = 200) : root(platform::makeRect(0, 0, 300, 20))
    {
        slider = new RDProgressSlider(platform::makeRect(0, 0, width, 20), &root);
        slider->setDelegate(&recorder);
        root.show();
    }
    platform::Rect thumb() const { return slider->tickMarkView()->frame(); }
    platform::View root;
    RDProgressSlider *slider;
    Recorder recorder;
};

} // namespace

TEST(RDProgressSlider, DragsToTheEndsGiveZeroAndOne)
{
    Fixture f;
    press(f.slider, 100, 10);
    drag(f.slider, -50, 10);
    EXPECT_EQ(f.slider->progress(), 0.0f);
    EXPECT_EQ(f.thumb().minX(), 0);
    drag(f.slider, 500, 10);
    EXPECT_EQ(f.slider->progress(), 1.0f);
    EXPECT_EQ(f.thumb().maxX(), 200) << "the thumb's right edge at the track's end";
    // The tint ends at the thumb's centre: 180 + 10 = 190.
    EXPECT_EQ(f.slider->progressTintView()->frame().width(), 190);
    release(f.slider, 500, 10);
}

TEST(RDProgressSlider, ReportsPressMovesAndReleaseInOrder)
{
    Fixture f;
    f.slider->setProgress(0.25f);
    // The press at 100 puts the thumb's centre there: (100 − 10) / 180 = 0.5.
    press(f.slider, 100, 10);
    drag(f.slider, 250, 10);
    release(f.slider, 250, 10);
    ASSERT_EQ(f.recorder.events.size(), 4u);
    EXPECT_EQ(f.recorder.events[0], std::make_pair('d', 0.25f)) << "the value before the thumb moves";
    EXPECT_EQ(f.recorder.events[1].first, 'p');
    EXPECT_FLOAT_EQ(f.recorder.events[1].second, 90.0f / 180.0f) << "the thumb jumps to the press";
    EXPECT_EQ(f.recorder.events[2], std::make_pair('p', 1.0f));
    EXPECT_EQ(f.recorder.events[3], std::make_pair('u', 1.0f));
}

TEST(RDProgressSlider, SetProgressClampsTheThumbButKeepsTheValue)
{
    struct Case
    {
        float value;
        double thumbX;
    } cases[] = {{1.5f, 180}, {-1.0f, 0}, {0.5f, 90}, {0.0f, 0}, {1.0f, 180}};
    for (const Case &c : cases) {
        Fixture f;
        f.slider->setProgress(c.value);
        EXPECT_EQ(f.slider->progress(), c.value);
        EXPECT_EQ(f.thumb().minX(), c.thumbX) << "progress " << c.value;
        EXPECT_TRUE(f.recorder.events.empty()) << "setProgress sends nothing";
    }
}

TEST(RDProgressSlider, DisabledSliderIgnoresTheMouse)
{
    Fixture f;
    f.slider->setDisable(true);
    press(f.slider, 100, 10);
    drag(f.slider, 150, 10);
    release(f.slider, 150, 10);
    EXPECT_TRUE(f.recorder.events.empty());
    // The thumb stays where it was, yet setProgress still moves it while disabled.
    EXPECT_EQ(f.thumb().minX(), 0);
    f.slider->setProgress(0.5f);
    EXPECT_EQ(f.thumb().minX(), 90);
}

TEST(RDProgressSlider, PressDoesNotJumpWithoutThePressCallback)
{
    Fixture f;
    ProgressOnly delegate;
    f.slider->setDelegate(&delegate);
    // Without the press callback, a click neither moves the thumb nor reports anything.
    click(f.slider, 150, 10);
    EXPECT_TRUE(delegate.values.empty());
    EXPECT_EQ(f.thumb().minX(), 0);
    press(f.slider, 150, 10);
    // The drag still moves the thumb and reports: x 100 gives (100 − 10) / 180 = 0.5, with the
    // thumb at 90.
    drag(f.slider, 100, 10);
    release(f.slider, 100, 10);
    ASSERT_EQ(delegate.values.size(), 1u);
    EXPECT_FLOAT_EQ(delegate.values[0], 0.5f);
    EXPECT_EQ(f.thumb().minX(), 90);
}

TEST(RDProgressSlider, ResizeKeepsTheThumbAtItsValue)
{
    Fixture f;
    f.slider->setProgress(0.5f);
    f.slider->setFrame(platform::makeRect(0, 0, 300, 20));
    // (300 − 20) × 0.5 = 140.
    EXPECT_EQ(f.thumb().minX(), 140);
    EXPECT_EQ(f.slider->progressBackView()->frame().width(), 300);
}

TEST(RDProgressSlider, SliderNoWiderThanItsThumbReadsZero)
{
    Fixture f(20);
    // A 20-wide slider leaves no travel, so every report must be 0 rather than 0 / 0.
    press(f.slider, 10, 10);
    drag(f.slider, 15, 10);
    release(f.slider, 15, 10);
    ASSERT_FALSE(f.recorder.events.empty());
    for (const auto &[kind, value] : f.recorder.events) {
        EXPECT_FALSE(std::isnan(value)) << kind;
        EXPECT_EQ(value, 0.0f) << kind;
    }
    EXPECT_EQ(f.slider->progress(), 0.0f);
}

TEST(RDProgressSlider, KeysMoveItAsAClickAtTheNewPlace)
{
    Fixture f;
    f.slider->setFocusPolicy(Qt::TabFocus);
    // A stored 29 % comes back as a float a hair under it: the next step is still 30 %.
    f.slider->setProgress(float(29 / 100.0));
    // Arrow keys step 1 % and page keys 10 %, and Home and End jump to the ends. Steps clamp at 0
    // and 1, as the repeated PageUp at 1 and Left at 0 show.
    struct Case
    {
        Qt::Key key;
        float to;
    } cases[] = {
        {Qt::Key_Right, 0.30f},  {Qt::Key_Up, 0.31f},       {Qt::Key_Left, 0.30f}, {Qt::Key_Down, 0.29f},
        {Qt::Key_PageUp, 0.39f}, {Qt::Key_PageDown, 0.29f}, {Qt::Key_End, 1.0f},   {Qt::Key_PageUp, 1.0f},
        {Qt::Key_Home, 0.0f},    {Qt::Key_Left, 0.0f},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<char[]> name(QTest::toString(c.key)); // QTest's to delete
        SCOPED_TRACE(name.get());
        const float before = f.slider->progress();
        f.recorder.events.clear();
        QTest::keyClick(f.slider, c.key);
        using E = std::pair<char, float>;
        // Each key reports like a click at the new place: press with the old value, then progress
        // and release with the new one.
        EXPECT_EQ(f.recorder.events, (std::vector<E>{{'d', before}, {'p', c.to}, {'u', c.to}}));
        EXPECT_FLOAT_EQ(f.slider->progress(), c.to);
        // With 180 points of travel, 0.3 puts the thumb near 54.
        EXPECT_NEAR(f.thumb().minX(), 180 * c.to, 0.5) << "the thumb follows";
    }

    f.recorder.events.clear();
    // A key with no role does nothing, and disabling blocks the arrow keys too, leaving the value
    // at the 0 that Home and Left set.
    QTest::keyClick(f.slider, Qt::Key_A);
    f.slider->setDisable(true);
    QTest::keyClick(f.slider, Qt::Key_Right);
    EXPECT_TRUE(f.recorder.events.empty()) << "other keys, and keys while disabled, do nothing";
    EXPECT_EQ(f.slider->progress(), 0.0f);
}
