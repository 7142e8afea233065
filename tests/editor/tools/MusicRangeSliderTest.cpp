// The music range slider: drags give the fractions the pointer shows, the handles never cross, the bar
// keeps its width and covers 0 .. 1 - width exactly, the tick reaches 1, and the music bar and repeat
// look follow the values.
#include "editor/tools/MusicRangeSlider.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Keeps each delegate call in order, so a test can check the last report or the whole sequence.
struct Reports : MusicRangeSliderDelegate
{
    std::vector<std::string> calls;
    void changeProgress(MusicRangeSlider *) override { calls.push_back("progress"); }
    void changeRangeValue(MusicRangeSlider *) override { calls.push_back("range"); }
};

// Presses `piece` 3 points from its left edge and moves the pointer `dx` points sideways.
void drag(PNQDraggedView *piece, double dx)
{
    // The press lands 3 points inside the piece, so a sideways move shifts it by exactly dx and
    // the fraction changes by dx times 0.005.
    const QPointF grab(3, 3);
    const QPointF to = grab + QPointF(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, grab, piece->mapToGlobal(grab), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(piece, &press);
    // A move event carries no changed button but lists the left button as held, as a drag in
    // progress does.
    QMouseEvent move(QEvent::MouseMove, to, piece->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(piece, &move);
    // The release names the left button as the one let go, with no buttons left held.
    QMouseEvent release(QEvent::MouseButtonRelease, to, piece->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(piece, &release);
}

// 210 points wide: a 200-point track, so one point is 0.005.
struct Bench
{
    // 210 wide less the 5-point inset on each side leaves the 200-point track the fractions are
    // measured on.
    MusicRangeSlider slider{platform::makeRect(0, 0, 210, 30)};
    Reports reports;
    Bench() { slider.setDelegate(&reports); }
};

} // namespace

TEST(MusicRangeSlider, HandlesFollowThePointerAndNeverCross)
{
    Bench b;
    // The steps run in order on one slider, so each starts where the last ended: 0.2 plus 20
    // points is 0.3, and 0.3 plus 150 points would be 1.05 but stops at the right handle's 0.6.
    b.slider.setVideoRangeLowerValue(0.2f, 0.6f);
    b.slider.setMusicRangeLowerValue(0.0f, 0.3f);
    const struct
    {
        const char *name;
        bool left;
        double dx;
        float lower, upper;
    } steps[] = {
        {"left handle 20 points right", true, 20, 0.3f, 0.6f},
        {"left handle past the right one", true, 150, 0.6f, 0.6f},
        {"left handle fully left", true, -500, 0.0f, 0.6f},
        {"right handle fully right", false, 500, 0.0f, 1.0f},
        {"right handle past the left one", false, -500, 0.0f, 0.0f},
        {"right handle 30 points right", false, 30, 0.0f, 0.15f},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        drag(s.left ? b.slider.leftMoveView() : b.slider.rightMoveView(), s.dx);
        EXPECT_NEAR(b.slider.positionLeftValue(), s.lower, 1e-5);
        EXPECT_NEAR(b.slider.positionRightValue(), s.upper, 1e-5);
        // Checked after every step, including the two where a handle is dragged past the other and
        // stops on it.
        EXPECT_LE(b.slider.positionLeftValue(), b.slider.positionRightValue());
        // Every handle drag ends with a range report, whether or not the handle reached the
        // pointer.
        EXPECT_EQ(b.reports.calls.back(), "range");
    }
    // The music start follows the range start.
    EXPECT_NEAR(b.slider.musicLeftValue(), 0.0f, 1e-5);
}

TEST(MusicRangeSlider, ASliderWithoutTrackIgnoresRangeDrags)
{
    // No room for the track between the 5-point insets: a zero and a negative track width.
    for (const double width : {10.0, 8.0}) {
        SCOPED_TRACE(width);
        // Width 10 leaves a track of 0 points and width 8 one of -2 points.
        MusicRangeSlider slider(platform::makeRect(0, 0, width, 30));
        Reports reports;
        slider.setDelegate(&reports);
        slider.setVideoRangeLowerValue(0.2f, 0.6f);
        slider.setMusicRangeLowerValue(0.1f, 0.3f);
        for (PNQDraggedView *piece :
             {slider.leftMoveView(), slider.rightMoveView(), slider.videoPositionView()}) {
            // Called directly, without mouse events, so only the track width decides whether the
            // drag counts.
            slider.mouseDraggedWithSender(piece);
            EXPECT_FLOAT_EQ(slider.positionLeftValue(), 0.2f);
            EXPECT_FLOAT_EQ(slider.positionRightValue(), 0.6f);
            EXPECT_FLOAT_EQ(slider.musicLeftValue(), 0.1f);
            EXPECT_FLOAT_EQ(slider.musicRightValue(), 0.3f);
        }
        // Not one report from any of the three pieces.
        EXPECT_TRUE(reports.calls.empty());
    }
}

TEST(MusicRangeSlider, MiddleBarKeepsItsWidthAndCoversTheWholeTrack)
{
    Bench b;
    b.slider.setVideoRangeLowerValue(0.2f, 0.6f);
    b.slider.setMusicRangeLowerValue(0.1f, 0.5f);
    // 20 points is 0.1, so both ends move by 0.1 and the range keeps its width of 0.4.
    drag(b.slider.videoPositionView(), 20);
    EXPECT_NEAR(b.slider.positionLeftValue(), 0.3f, 1e-5) << "exactly as far as the pointer";
    EXPECT_NEAR(b.slider.positionRightValue(), 0.7f, 1e-5);
    EXPECT_NEAR(b.slider.musicRightValue(), 0.4f, 1e-5) << "the music no longer than the range";
    // The right end stops at 1.0, which holds the left end at 1.0 - 0.4 = 0.6; the drag of -500
    // that follows stops at 0.0 and 0.4.
    drag(b.slider.videoPositionView(), 500);
    EXPECT_NEAR(b.slider.positionLeftValue(), 0.6f, 1e-5);
    EXPECT_NEAR(b.slider.positionRightValue(), 1.0f, 1e-5);
    drag(b.slider.videoPositionView(), -500);
    EXPECT_NEAR(b.slider.positionLeftValue(), 0.0f, 1e-5);
    EXPECT_NEAR(b.slider.positionRightValue(), 0.4f, 1e-5);
    // The handles stand on the ends.
    EXPECT_NEAR(b.slider.rightMoveView()->frame().origin.x, 0.4 * 200, 1e-3);
}

TEST(MusicRangeSlider, TickReachesTheEndInPlayMode)
{
    Bench b;
    // Turning editing off is play mode: the handles hide and the tick shows.
    b.slider.setEnable(false);
    EXPECT_TRUE(b.slider.leftMoveView()->isHidden());
    EXPECT_FALSE(b.slider.tickMarkView()->isHidden());
    drag(b.slider.videoPositionView(), 50);
    EXPECT_TRUE(b.reports.calls.empty()) << "the range is fixed in play mode";
    // The tick goes only as far as 1.0, and it sends a progress report followed by a range report.
    drag(b.slider.tickMarkView(), 500);
    EXPECT_FLOAT_EQ(b.slider.progress(), 1.0f);
    EXPECT_EQ(b.reports.calls, (std::vector<std::string>{"progress", "range"}));
    // From 1.0, a move of 94.5 points back gives 0.5, so the tick travels 189 points, the 210 less
    // 21.
    drag(b.slider.tickMarkView(), -(210 - 21) / 2.0);
    EXPECT_NEAR(b.slider.progress(), 0.5f, 1e-5);
}

TEST(MusicRangeSlider, ValuesMusicBarAndRepeatLook)
{
    Bench b;
    // Values outside 0 .. 1 are held to the ends.
    b.slider.setVideoRangeLowerValue(-0.2f, 1.3f);
    EXPECT_FLOAT_EQ(b.slider.positionLeftValue(), 0.0f);
    EXPECT_FLOAT_EQ(b.slider.positionRightValue(), 1.0f);

    b.slider.setVideoRangeLowerValue(0.2f, 0.6f);
    b.slider.setMusicRangeLowerValue(0.1f, 0.5f);
    EXPECT_FLOAT_EQ(b.slider.musicLeftValue(), 0.1f);
    EXPECT_FLOAT_EQ(b.slider.musicRightValue(), 0.5f);
    // The music bar starts at the range start, 0.2 of the track plus the 5-point inset: 45; it is
    // 0.4 of 200 = 80 points wide.
    EXPECT_NEAR(b.slider.musicRangeView()->frame().width(), 0.4 * 200, 1e-3);
    EXPECT_NEAR(b.slider.musicRangeView()->frame().origin.x, 0.2 * 200 + 5, 1e-3);

    b.slider.setIsRepeat(true);
    EXPECT_TRUE(b.slider.videoPositionView()->separatorPositions().isEmpty())
        << "a music bar as wide as the range: its one separator falls beyond the edge";
    b.slider.setMusicRangeLowerValue(0.1f, 0.2f);
    const QList<double> separators = b.slider.videoPositionView()->separatorPositions();
    // The bar spans 0.2 .. 0.6, 80 points; its middle is at 40, and 2 points past that is 42.
    ASSERT_EQ(separators.size(), 1) << "one, 2 points right of the bar's middle";
    EXPECT_NEAR(separators[0], 0.2 * 200 + 2, 1e-3);
    // A music value of 0 gives no separators.
    b.slider.setMusicRangeLowerValue(0.1f, 0.0f);
    EXPECT_TRUE(b.slider.videoPositionView()->separatorPositions().isEmpty());

    // A resize keeps the fractions.
    b.slider.setFrame(platform::makeRect(0, 0, 410, 30));
    EXPECT_FLOAT_EQ(b.slider.positionLeftValue(), 0.2f);
    // The new track is 400 points: the bar starts at 0.2 × 400 + 5 = 85, and the right handle at
    // 0.6 × 400 = 240.
    EXPECT_NEAR(b.slider.videoPositionView()->frame().origin.x, 0.2 * 400 + 5, 1e-3);
    EXPECT_NEAR(b.slider.rightMoveView()->frame().origin.x, 0.6 * 400, 1e-3);
}

// The repeat look drops the bar's image and draws only white separators on it; off, the image is back.
TEST(MusicRangeSlider, TheRepeatLookDrawsWhiteSeparatorsOnly)
{
    Bench b;
    b.slider.setVideoRangeLowerValue(0.2f, 0.6f);
    b.slider.setMusicRangeLowerValue(0.0f, 0.1f); // a music bar a quarter of the range: 3 separators
    b.slider.setIsRepeat(true);
    PNQDraggedView *bar = b.slider.videoPositionView();
    // A grab renders the bar as it would be painted, so its pixels can be counted.
    const QImage drawn = bar->grab().toImage();
    EXPECT_TRUE(bar->image().isNull()) << "drawn without its image";
    int white = 0, other = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // Near-white pixels count as separators, and pixels clearly bluer than red count as a
            // fill.
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
                ++white;
            else if (c.blue() > c.red() + 60)
                ++other; // a blue fill
        }
    EXPECT_GT(white, 0) << "the separators";
    EXPECT_EQ(other, 0) << "no fill of its own";
    EXPECT_EQ(bar->separatorPositions().size(), 3);

    // Turning repeat off brings the bar's image back.
    b.slider.setIsRepeat(false);
    EXPECT_FALSE(bar->image().isNull());
}
