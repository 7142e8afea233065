/*
 * Exercises the trim bar's two handles, its tint and its play tick in a fixed 418 by 30 layout,
 * with a Recorder standing in as delegate to log every callback. Fixture builds the bar inside a
 * shown root view. The tests drive it with press, drag, release and click from the shared control
 * test support, then read positions back from the subviews' frames. Keep mode and remove mode
 * (setIsFanxuan) hold the same values but differ in which handle edges mark them. Disabling hides
 * the handles and silences the mouse.
 */
#include "controls/RDCutProgressView.h"

#include "services/ResourceService.h"
#include "controls/ImageView.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace controltest;

namespace {

// W 418 gives a bar from x 9 to 409 (400 wide); H 30 puts the handles' row at y 0..12.
constexpr double W = 418, H = 30, bx = 9, bw = 400;
constexpr double handleY = 5; // on the handles' row
constexpr double barY = 22;   // above it: clicks there move the tick

// Stores every delegate call in order, one list per kind, so tests can check both the values and
// the counts.
struct Recorder : RDCutProgressViewDelegate
{
    void actionMouseDownForCutProgressViewBlock(RDCutProgressView *, float v) override { downs.push_back(v); }
    void actionMouseUpForCutProgressViewBlock(RDCutProgressView *, float v) override { ups.push_back(v); }
    void actionSeekToTimeForCutProgressViewBlock(RDCutProgressView *, float v) override
    {
        seeks.push_back(v);
    }
    void actionMouseMovedForCutProgressViewBlock(RDCutProgressView *, float lo, float up, int64_t h) override
    {
        moves.push_back({lo, up, h});
    }
    // Totals all four kinds, so zero proves the bar never called its delegate.
    int calls() const { return int(downs.size() + ups.size() + seeks.size() + moves.size()); }
    struct Move
    {
        float lower, upper;
        // 1 when the start handle moved and 2 when the end handle moved, as the handle tests
        // expect.
        int64_t handle;
    };
    std::vector<float> downs, ups, seeks;
    std::vector<Move> moves;
};

struct Fixture
{
    // The bar fills a root of the same size, which is shown before any test sends events.
    Fixture() : root(platform::makeRect(0, 0, W, H))
    {
        bar = new RDCutProgressView(platform::makeRect(0, 0, W, H), &root);
        bar->setDelegate(&recorder);
        root.show();
    }
    // Handles and tick are compared by centre, so their widths cancel out.
    double tickCentre() const { return bar->tickMarkView()->frame().midX(); }
    double startHandleCentre() const { return bar->handLeftView()->frame().midX(); }
    double endHandleCentre() const { return bar->handRightView()->frame().midX(); }
    platform::View root;
    RDCutProgressView *bar;
    Recorder recorder;
};

// Loads a resource image so that a subview's image can be compared with it.
QImage resource(const char *name)
{
    return ResourceService::imageWithfileName(name);
}

} // namespace

TEST(RDCutProgressView, PlacesHandlesAndTintFromValues)
{
    Fixture f;
    // With bx 9 and bw 400, the values 0.25 and 0.75 map to x 109 and 309, so the tint is 200
    // wide.
    f.bar->setLowerValueUpperValue(0.25f, 0.75f);
    // Keep mode: the handles' inner edges are the boundaries, the tint runs between them.
    EXPECT_EQ(f.bar->handLeftView()->frame().maxX(), bx + 0.25 * bw);
    EXPECT_EQ(f.bar->handRightView()->frame().minX(), bx + 0.75 * bw);
    EXPECT_EQ(f.bar->progressTintView()->frame().minX(), bx + 0.25 * bw);
    EXPECT_EQ(f.bar->progressTintView()->frame().width(), 0.5 * bw);
    EXPECT_EQ(f.tickCentre(), bx + 0.25 * bw) << "the tick ends at the start";
    EXPECT_FLOAT_EQ(f.bar->lowerValue(), 0.25f);
    EXPECT_FLOAT_EQ(f.bar->upperValue(), 0.75f);
}

TEST(RDCutProgressView, ReadsAnEndOfZeroAsTheEnd)
{
    Fixture f;
    // An end of 0 is read as the full length.
    f.bar->setLowerValueUpperValue(0.25f, 0);
    EXPECT_FLOAT_EQ(f.bar->upperValue(), 1.0f);
    EXPECT_EQ(f.bar->handRightView()->frame().minX(), bx + bw);
    // The end handle then runs from 409 to 418, so a handle is 9 wide, the same as the bar's
    // margin.
    EXPECT_EQ(f.bar->handRightView()->frame().maxX(), W);
}

TEST(RDCutProgressView, RemoveModeSwapsImagesAndKeepsValues)
{
    Fixture f;
    f.bar->setLowerValueUpperValue(0.2f, 0.6f);
    // Switching mode swaps the handle images left for right and exchanges the back and tint
    // images, but leaves the values alone.
    f.bar->setIsFanxuan(true);
    EXPECT_EQ(f.bar->handLeftView()->image(), resource("Resources/edit_trimright_normal.png"));
    EXPECT_EQ(f.bar->handRightView()->image(), resource("Resources/edit_trimleft_normal.png"));
    EXPECT_EQ(f.bar->progressBackView()->image(), resource("Resources/edit_trim_focus.png"));
    EXPECT_EQ(f.bar->progressTintView()->image(), resource("Resources/play_notplayed_bkg.png"));
    EXPECT_FLOAT_EQ(f.bar->lowerValue(), 0.2f);
    EXPECT_FLOAT_EQ(f.bar->upperValue(), 0.6f);
    // Remove mode: the handles sit inside the span, their outer edges are the boundaries.
    EXPECT_NEAR(f.bar->handLeftView()->frame().minX(), bx + 0.2 * bw, 1e-4);
    // 0.2 and 0.6 give x 89 and 249: the start handle begins at 89 and the end handle ends at 249,
    // both inside the span.
    EXPECT_NEAR(f.bar->handRightView()->frame().maxX(), bx + 0.6 * bw, 1e-4);
    EXPECT_NEAR(f.tickCentre(), bx + 0.2 * bw, 1e-4);

    // Turning remove mode off restores the keep-mode images.
    f.bar->setIsFanxuan(false);
    EXPECT_EQ(f.bar->handLeftView()->image(), resource("Resources/edit_trimleft_normal.png"));
    EXPECT_EQ(f.bar->progressBackView()->image(), resource("Resources/play_notplayed_bkg.png"));
}

TEST(RDCutProgressView, HandlesStopWhereTheyMeetAndAtTheBarEnds)
{
    // Each mode runs on a fresh fixture, so one mode's drags cannot carry over into the other.
    for (bool removeMode : {false, true}) {
        Fixture f;
        f.bar->setIsFanxuan(removeMode);
        f.bar->setLowerValueUpperValue(0.25f, 0.75f);

        press(f.bar, f.startHandleCentre(), handleY);
        EXPECT_TRUE(f.bar->handLeft());
        // The drag runs far beyond the end handle, so the start handle must stop against it.
        drag(f.bar, W - 5, handleY); // far past the end handle
        release(f.bar, W - 5, handleY);
        ASSERT_FALSE(f.recorder.moves.empty());
        EXPECT_EQ(f.bar->handLeftView()->frame().maxX(), f.bar->handRightView()->frame().minX())
            << "the handles touch, remove mode " << removeMode;
        // The end value is untouched. Touching handles leave the start at 0.75 in keep mode, and
        // in remove mode at 0.75 − 18 / 400 = 0.705, two 9-wide handles short of it.
        EXPECT_FLOAT_EQ(f.recorder.moves.back().upper, 0.75f) << "the end handle stays";
        // Keep mode: the inner edges meet, an empty section. Remove mode: the outer edges are two handle
        // widths apart.
        EXPECT_NEAR(f.recorder.moves.back().lower, removeMode ? 0.75f - 18 / bw : 0.75f, 1e-5);
        EXPECT_EQ(f.recorder.moves.back().handle, 1);
        // handleType keeps the last handle moved, even after the release.
        EXPECT_EQ(f.bar->handleType(), 1);

        press(f.bar, f.startHandleCentre(), handleY);
        // Dragging past the bar's start clamps the start to 0.
        drag(f.bar, -100, handleY);
        release(f.bar, -100, handleY);
        EXPECT_FLOAT_EQ(f.recorder.moves.back().lower, 0.0f) << "remove mode " << removeMode;

        press(f.bar, f.endHandleCentre(), handleY);
        EXPECT_TRUE(f.bar->handRight());
        drag(f.bar, W + 100, handleY);
        release(f.bar, W + 100, handleY);
        EXPECT_FLOAT_EQ(f.recorder.moves.back().upper, 1.0f) << "remove mode " << removeMode;
        EXPECT_EQ(f.recorder.moves.back().handle, 2);
        // After both drags, the bar's own values match the last reported ones.
        EXPECT_FLOAT_EQ(f.bar->lowerValue(), 0.0f);
        EXPECT_FLOAT_EQ(f.bar->upperValue(), 1.0f);
    }
}

TEST(RDCutProgressView, StartHandleStopsAtAnEndHandleLeftOfTheBar)
{
    // Remove mode with an end under 9 / bar width: the end handle lies left of the bar's start, so the
    // start handle's bounds cross; the end's bound wins and the handles touch.
    Fixture f;
    f.bar->setIsFanxuan(true);
    // 4 / 400 = 0.01 puts the end handle's outer edge at x 13, so the handle spans 4 to 13, left
    // of the bar's start at 9.
    f.bar->setLowerValueUpperValue(0, 4 / bw);
    ASSERT_LT(f.bar->handRightView()->frame().minX(), bx);
    press(f.bar, f.startHandleCentre(), handleY);
    ASSERT_TRUE(f.bar->handLeft());
    drag(f.bar, -50, handleY);
    release(f.bar, -50, handleY);
    // To stay on the bar the start handle's right edge would need to be at least 18, but to stay
    // left of the end handle it must be at most 4.
    EXPECT_DOUBLE_EQ(f.bar->handLeftView()->frame().maxX(), f.bar->handRightView()->frame().minX());
    ASSERT_FALSE(f.recorder.moves.empty());
    // The start is still reported as 0, never below it, and not above the end.
    EXPECT_FLOAT_EQ(f.recorder.moves.back().lower, 0.0f);
    EXPECT_LE(f.recorder.moves.back().lower, f.recorder.moves.back().upper);
}

TEST(RDCutProgressView, DraggingOneHandleKeepsTheOtherValue)
{
    Fixture f;
    f.bar->setLowerValueUpperValue(0.5f, 0.8f);
    press(f.bar, f.endHandleCentre(), handleY);
    drag(f.bar, f.endHandleCentre() + 10, handleY);
    // endHandleCentre is read after the drag, so the release lands where the handle now is and
    // adds no second move.
    release(f.bar, f.endHandleCentre(), handleY);
    ASSERT_EQ(f.recorder.moves.size(), 1u);
    EXPECT_FLOAT_EQ(f.recorder.moves[0].lower, 0.5f);
    // 10 points on a 400-point bar add 0.025, giving about 0.825.
    EXPECT_NEAR(f.recorder.moves[0].upper, 0.8f + 10 / bw, 1 / bw)
        << "the end follows the pointer (whole pixels)";
}

TEST(RDCutProgressView, ClickMovesTheTickAndSeeksWithinTheMedia)
{
    Fixture f;
    // x 209 is 200 points into the bar, and 200 / 400 = 0.5 is sent on press, on release and as a
    // seek.
    click(f.bar, bx + 200, barY);
    ASSERT_EQ(f.recorder.seeks.size(), 1u);
    EXPECT_NEAR(f.tickCentre(), bx + 200, 1e-9);
    ASSERT_EQ(f.recorder.downs.size(), 1u);
    EXPECT_FLOAT_EQ(f.recorder.downs[0], 0.5f);
    ASSERT_EQ(f.recorder.ups.size(), 1u);
    EXPECT_FLOAT_EQ(f.recorder.ups[0], 0.5f);

    // x 417 lies past the bar's end at 409, and x 0 lies before its start at 9; both clamp.
    click(f.bar, W - 1, barY);
    click(f.bar, 0, barY);
    ASSERT_EQ(f.recorder.seeks.size(), 3u);
    EXPECT_FLOAT_EQ(f.recorder.seeks[1], 1.0f) << "a click past the bar's end seeks to the end, not beyond";
    EXPECT_FLOAT_EQ(f.recorder.seeks[2], 0.0f);
}

TEST(RDCutProgressView, TickDragsOnlyWhenDraggable)
{
    Fixture f;
    // A bar built in code starts with a tick that cannot be dragged.
    EXPECT_FALSE(f.bar->tickMark()) << "a bar made in code";
    press(f.bar, bx + 100, barY);
    const double afterPress = f.tickCentre();
    // Without tickMark, the press still moves the tick and seeks, but the drag moves nothing.
    drag(f.bar, bx + 300, barY);
    release(f.bar, bx + 300, barY);
    EXPECT_EQ(f.tickCentre(), afterPress);
    EXPECT_EQ(f.recorder.seeks.size(), 1u) << "the click seeks, the drag does not";

    // Once the tick is draggable, each drag seeks, clamped to 0 and 1 beyond the bar's ends.
    f.bar->setTickMark(true);
    press(f.bar, bx + 100, barY);
    drag(f.bar, W + 50, barY);
    EXPECT_FLOAT_EQ(f.recorder.seeks.back(), 1.0f);
    drag(f.bar, -50, barY);
    EXPECT_FLOAT_EQ(f.recorder.seeks.back(), 0.0f);
    release(f.bar, -50, barY);
}

TEST(RDCutProgressView, DisabledBarHidesHandlesAndIgnoresTheMouse)
{
    Fixture f;
    f.bar->setLowerValueUpperValue(0.25f, 0.75f);
    // Disabling hides both handles; the clicks and drags below must send no delegate call and move
    // neither the tick nor the values.
    f.bar->setDisable(true);
    EXPECT_TRUE(f.bar->handLeftView()->isHidden());
    EXPECT_TRUE(f.bar->handRightView()->isHidden());
    const double tick = f.tickCentre();
    click(f.bar, bx + 300, barY);
    press(f.bar, f.startHandleCentre(), handleY);
    drag(f.bar, bx + 300, handleY);
    release(f.bar, bx + 300, handleY);
    EXPECT_EQ(f.recorder.calls(), 0);
    EXPECT_EQ(f.tickCentre(), tick);
    EXPECT_FLOAT_EQ(f.bar->lowerValue(), 0.25f);

    // Enabling again shows the handles and also makes the tick draggable, even though this bar was
    // made in code.
    f.bar->setDisable(false);
    EXPECT_FALSE(f.bar->handLeftView()->isHidden());
    EXPECT_FALSE(f.bar->handRightView()->isHidden());
    EXPECT_TRUE(f.bar->tickMark());
    press(f.bar, bx + 100, barY);
    drag(f.bar, bx + 300, barY);
    release(f.bar, bx + 300, barY);
    EXPECT_GT(f.tickCentre(), bx + 250) << "the tick is draggable after enabling";
}

TEST(RDCutProgressView, ResizeKeepsValuesAndLaysOutAgain)
{
    Fixture f;
    f.bar->setLowerValueUpperValue(0.25f, 0.75f);
    // Narrowing to 218 leaves a 200-point bar from x 9, so 0.25 and 0.75 land at 59 and 159.
    f.bar->setFrame(platform::makeRect(0, 0, 218, H));
    EXPECT_EQ(f.bar->progressBackView()->frame(), platform::makeRect(9, 10, 200, 10));
    EXPECT_EQ(f.bar->handLeftView()->frame().maxX(), 9 + 50);
    EXPECT_EQ(f.bar->handRightView()->frame().minX(), 9 + 150);
    EXPECT_NEAR(f.tickCentre(), 9 + 50, 1e-9);
}
