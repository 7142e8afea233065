// The crop and rotate tools on their own, through a host without a window: the crop mapping from the
// overlay's points to video pixels and margins, typed crop values, and the angle and mirror-flag states.
#include "controls/Button.h"
#include "controls/PNQButton.h"
#include "controls/TextLabel.h"
#include "editor/tools/CropTool.h"
#include "editor/tools/EffectTableCellView.h"
#include "editor/tools/EffectsTool.h"
#include "editor/tools/RDUICliper.h"
#include "editor/tools/RotateTool.h"
#include "editor/tools/VolumeModel.h"
#include "model/EngineRecords.h"
#include "platform/TextField.h"
#include "platform/View.h"
#include "services/LanguageService.h"
#include "tests/editor/tools/OverlayTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ToolHost : EditToolHost
{
    std::shared_ptr<RDMoviePlayer> player;
    platform::Size size;
    RDUICliper *overlay = nullptr;
    CropMapping::Orientation turn;
    int turned = 0;
    bool lastReset = false;
    int edits = 0;

    const std::shared_ptr<RDMoviePlayer> &rdPlayer() const override { return player; }
    bool isPlaying() const override { return false; }
    platform::Size videoSize() const override { return size; }
    CropMapping::Orientation orientation() const override { return turn; }
    void editsChanged() override { ++edits; }
    RDUICliper *cliper() const override { return overlay; }
    platform::Rect picture;
    platform::Rect pictureRect() const override { return picture; }
    void pictureTurned(bool reset) override
    {
        ++turned;
        lastReset = reset;
    }
    // Runs queued work at once, or, with `deferred`, keeps it for the test's next runQueued().
    void queueOnMain(std::function<void()> work) override
    {
        if (deferred)
            queued.push_back(std::move(work));
        else
            work();
    }
    // One event-loop turn: the work queued before it runs; work it queues waits for the next turn.
    void runQueued()
    {
        std::vector<std::function<void()>> now;
        now.swap(queued);
        for (auto &work : now)
            work();
    }
    void showToolAlert(const QString &message) override { alerts.append(message); }
    QStringList alerts;
    bool deferred = false;
    std::vector<std::function<void()>> queued;
};

// A crop tool with its panel and an overlay of `shown` points over a picture of `picture` pixels.
struct CropBench
{
    ToolHost host;
    platform::View panel{platform::makeRect(0, 0, 236, 400)};
    CropTool crop{host};
    RDUICliper overlay;

    CropBench(platform::Size picture, platform::Size shown)
        : overlay(platform::Rect{platform::Point{}, shown}, &panel)
    {
        crop.initCropView(&panel);
        host.size = picture;
        host.overlay = &overlay;
        overlay.setVideoSize(picture);
        crop.attachCliper(&overlay);
    }
    QString field(platform::TextField *f) const { return f->stringValue(); }
};

void expectMargins(const RECT &m, int left, int top, int right, int bottom)
{
    EXPECT_EQ(m.left, left);
    EXPECT_EQ(m.top, top);
    EXPECT_EQ(m.right, right);
    EXPECT_EQ(m.bottom, bottom);
}

} // namespace

TEST(CropTool, OverlayRectangleMapsToPixelsMarginsAndFields)
{
    const struct
    {
        const char *name;
        platform::Size picture, shown;
        platform::Rect dragged;
        platform::Rect pixels;
        RECT margins;
        const char *width, *height, *left, *top;
    } cases[] = {
        // 1920 x 1080 shown at 960 x 540: every point is two pixels.
        {"half-size view",
         {1920, 1080},
         {960, 540},
         platform::makeRect(100, 50, 401, 301),
         platform::makeRect(200, 100, 802, 602),
         RECT{200, 378, 918, 100},
         "802",
         "602",
         "200",
         "378"},
        // Odd margins are made even by dropping the remainder: 3 -> 2, 5 -> 4.
        {"odd margins",
         {128, 64},
         {128, 64},
         platform::makeRect(3, 5, 61, 41),
         platform::makeRect(3, 5, 61, 41),
         RECT{2, 18, 64, 4},
         "61",
         "41",
         "3",
         "18"},
        // A crop 5 pixels wide shows two digits.
        {"narrow crop",
         {128, 64},
         {128, 64},
         platform::makeRect(0, 0, 5, 64),
         platform::makeRect(0, 0, 5, 64),
         RECT{0, 0, 122, 0},
         "05",
         "64",
         "0",
         "0"},
        // Within half a pixel of the whole picture is no crop at all.
        {"whole picture",
         {1920, 1080},
         {960, 540},
         platform::makeRect(0.2, 0.2, 959.6, 539.6),
         platform::makeRect(0, 0, 1920, 1080),
         RECT{0, 0, 0, 0},
         "1920",
         "1080",
         "0",
         "0"},
        // One point in from the left edge is two pixels of this picture: still a crop.
        {"a point in from the edge",
         {1920, 1080},
         {960, 540},
         platform::makeRect(1, 0, 959, 540),
         platform::makeRect(2, 0, 1918, 1080),
         RECT{2, 0, 0, 0},
         "1918",
         "1080",
         "2",
         "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CropBench bench(c.picture, c.shown);
        bench.crop.actionMovedForRDUICliperBlock(&bench.overlay, c.dragged);
        const platform::Rect r = bench.crop.editVideoClipRect();
        EXPECT_NEAR(r.minX(), c.pixels.minX(), 1e-3);
        EXPECT_NEAR(r.minY(), c.pixels.minY(), 1e-3);
        EXPECT_NEAR(r.width(), c.pixels.width(), 1e-3);
        EXPECT_NEAR(r.height(), c.pixels.height(), 1e-3);
        expectMargins(bench.crop.convertCropSize(), c.margins.left, c.margins.top, c.margins.right,
                      c.margins.bottom);
        EXPECT_EQ(bench.field(bench.crop.cropWidthField()), c.width);
        EXPECT_EQ(bench.field(bench.crop.cropHeightField()), c.height);
        EXPECT_EQ(bench.field(bench.crop.cropLeftField()), c.left);
        EXPECT_EQ(bench.field(bench.crop.cropTopField()), c.top);
    }
}

TEST(CropTool, ReportsFromAnotherOverlayAreIgnored)
{
    CropBench bench({1920, 1080}, {960, 540});
    RDUICliper stranger(platform::makeRect(0, 0, 960, 540));
    bench.crop.actionMovedForRDUICliperBlock(&stranger, platform::makeRect(100, 50, 401, 301));
    expectMargins(bench.crop.convertCropSize(), 0, 0, 0, 0);
    EXPECT_EQ(bench.crop.editVideoClipRect(), platform::makeRect(0, 0, 1920, 1080));
}

TEST(CropTool, TypedValuesMoveTheOverlayAndReachTheMarginsAsADragDoes)
{
    CropBench bench({1920, 1080}, {960, 540});
    bench.crop.actionMovedForRDUICliperBlock(&bench.overlay, platform::makeRect(100, 50, 401, 301));

    bench.crop.cropWidthField()->setStringValue(QStringLiteral("800"));
    EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(bench.crop.cropWidthField()));
    expectMargins(bench.crop.convertCropSize(), 200, 378, 920, 100);
    EXPECT_NEAR(bench.overlay.getclipRectFrame().width(), 400, 0.01) << "the overlay shows the typed width";

    // A left edge past the picture is held so the rectangle stays inside: x = 1920 - 800.
    bench.crop.cropLeftField()->setStringValue(QStringLiteral("1500"));
    EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(bench.crop.cropLeftField()));
    expectMargins(bench.crop.convertCropSize(), 1120, 378, 0, 100);
    EXPECT_EQ(bench.field(bench.crop.cropLeftField()), "1120");

    bench.crop.cropTopField()->setStringValue(QStringLiteral("20"));
    EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(bench.crop.cropTopField()));
    expectMargins(bench.crop.convertCropSize(), 1120, 20, 0, 458);

    // A typed margin is written back as the size is, rounded to two digits at least.
    bench.crop.cropLeftField()->setStringValue(QStringLiteral("7.6"));
    EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(bench.crop.cropLeftField()));
    EXPECT_EQ(bench.field(bench.crop.cropLeftField()), "08");
    bench.crop.cropTopField()->setStringValue(QStringLiteral("5"));
    EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(bench.crop.cropTopField()));
    EXPECT_EQ(bench.field(bench.crop.cropTopField()), "05");
    EXPECT_EQ(bench.field(bench.crop.cropLeftField()), "08");
    bench.crop.cropLeftField()->setStringValue(QStringLiteral("1500"));
    bench.crop.controlTextShouldEndEditing(bench.crop.cropLeftField());
    bench.crop.cropTopField()->setStringValue(QStringLiteral("20"));
    bench.crop.controlTextShouldEndEditing(bench.crop.cropTopField());

    // A width wider than the picture is the whole width, pulled back to the left edge.
    bench.crop.cropWidthField()->setStringValue(QStringLiteral("5000"));
    EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(bench.crop.cropWidthField()));
    expectMargins(bench.crop.convertCropSize(), 0, 20, 0, 458);
    const RECT m = bench.crop.convertCropSize();
    EXPECT_EQ(EngineRecords::cropMargins(bench.crop.editVideoClipRect(), 1920, 1080).top, m.top)
        << "one margin rule";
}

// A width or height without a number would read as 0, and one under 2 pixels would crop to a sliver:
// refused with a message, the crop as it was, and the fields show it again, so leaving the field passes
// (the alert comes once). An empty or wordy left or top is a margin of 0.
TEST(CropTool, ASizeWithoutANumberOrUnderTwoPixelsIsRefusedAndShowsTheCropInForce)
{
    CropBench bench({1920, 1080}, {960, 540});
    bench.crop.actionMovedForRDUICliperBlock(&bench.overlay, platform::makeRect(100, 50, 401, 301));
    const QString message = LanguageService::localizedStringForKey("CropFieldValueMessage");
    ASSERT_FALSE(message.isEmpty());
    const auto fields = [&] {
        return QStringList{bench.field(bench.crop.cropWidthField()), bench.field(bench.crop.cropHeightField()),
                           bench.field(bench.crop.cropLeftField()), bench.field(bench.crop.cropTopField())};
    };
    const QStringList inForce = fields();
    ASSERT_EQ(inForce, (QStringList{"802", "602", "200", "378"}));
    const struct
    {
        platform::TextField *field;
        const char *text;
    } refused[] = {{bench.crop.cropWidthField(), "abc"},
                   {bench.crop.cropWidthField(), "0"},
                   {bench.crop.cropWidthField(), ""},
                   {bench.crop.cropHeightField(), "1.5"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.text);
        r.field->setStringValue(QString::fromUtf8(r.text));
        const int alerts = int(bench.host.alerts.size());
        EXPECT_FALSE(bench.crop.controlTextShouldEndEditing(r.field));
        ASSERT_EQ(bench.host.alerts.size(), alerts + 1);
        EXPECT_EQ(bench.host.alerts.last(), message);
        EXPECT_EQ(bench.crop.editVideoClipRect(), platform::makeRect(200, 100, 802, 602));
        expectMargins(bench.crop.convertCropSize(), 200, 378, 918, 100);
        EXPECT_EQ(fields(), inForce) << "the value in force is back in its field";
        EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(r.field)) << "leaving it again passes";
        EXPECT_EQ(bench.host.alerts.size(), alerts + 1) << "the alert comes once";
    }
    const struct
    {
        platform::TextField *field;
        const char *text;
        int left, top; // the margins then
    } zero[] = {{bench.crop.cropLeftField(), "x12", 0, 378}, {bench.crop.cropTopField(), "", 0, 0}};
    for (const auto &z : zero) {
        SCOPED_TRACE(z.text);
        z.field->setStringValue(QString::fromUtf8(z.text));
        const int alerts = int(bench.host.alerts.size());
        EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(z.field));
        EXPECT_EQ(bench.host.alerts.size(), alerts) << "a margin of 0";
        EXPECT_EQ(bench.crop.convertCropSize().left, z.left);
        EXPECT_EQ(bench.crop.convertCropSize().top, z.top);
        EXPECT_EQ(bench.field(z.field), "00");
    }
    bench.crop.cropWidthField()->setStringValue(QStringLiteral("2"));
    EXPECT_TRUE(bench.crop.controlTextShouldEndEditing(bench.crop.cropWidthField()));
    EXPECT_EQ(bench.crop.editVideoClipRect().width(), 2);
}

TEST(CropTool, KeepAspectOnRestartsFromTheWholePictureAndOffKeepsTheCrop)
{
    CropBench bench({1920, 1080}, {960, 540});
    bench.crop.actionMovedForRDUICliperBlock(&bench.overlay, platform::makeRect(100, 50, 401, 301));
    bench.crop.keepAspectAction();
    EXPECT_EQ(bench.overlay.crop_Type(), 2);
    expectMargins(bench.crop.convertCropSize(), 0, 0, 0, 0);
    EXPECT_EQ(bench.crop.editVideoClipRect(), platform::makeRect(0, 0, 1920, 1080));

    bench.crop.actionMovedForRDUICliperBlock(&bench.overlay, platform::makeRect(100, 50, 400, 225));
    const RECT kept = bench.crop.convertCropSize();
    bench.crop.keepAspectAction();
    EXPECT_EQ(bench.overlay.crop_Type(), 1);
    expectMargins(bench.crop.convertCropSize(), kept.left, kept.top, kept.right, kept.bottom);
}

// An overlay made without a player covers the player's whole view; keep-aspect on lays it over the
// picture, and the drags that follow map against the picture.
TEST(CropTool, KeepAspectOnLaysTheOverlayOverThePicture)
{
    CropBench bench({1920, 1080}, {400, 400});
    bench.host.picture = platform::makeRect(0, 87.5, 400, 225);
    bench.crop.keepAspectAction();
    EXPECT_EQ(bench.overlay.frame(), bench.host.picture);
    // A press takes the rectangle shown: the whole picture.
    overlaytest::press(bench.overlay, {200, 100});
    overlaytest::release(bench.overlay, {200, 100});
    EXPECT_EQ(bench.overlay.getclipRectFrame(), platform::makeRect(0, 0, 400, 225));
    bench.crop.actionMovedForRDUICliperBlock(&bench.overlay, platform::makeRect(0, 0, 200, 225));
    EXPECT_EQ(bench.field(bench.crop.cropWidthField()), "960");
    EXPECT_EQ(bench.field(bench.crop.cropHeightField()), "1080");
    expectMargins(bench.crop.convertCropSize(), 0, 0, 960, 0);
}

// The panel's reset button is there, hidden, and follows the editing state with the fields.
TEST(CropTool, HiddenResetButtonFollowsTheEditingState)
{
    CropBench bench({1920, 1080}, {960, 540});
    PNQButton *reset = bench.crop.editCropCancelBtn();
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reset->isHidden());
    EXPECT_FALSE(reset->isEnabled());
    bench.crop.enableEdit(true);
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_TRUE(reset->isHidden());
    bench.crop.enableEdit(false);
    EXPECT_FALSE(reset->isEnabled());
}

TEST(CropTool, AResetGoesBackToTheWholePictureInFreeMode)
{
    CropBench bench({1920, 1080}, {960, 540});
    bench.crop.keepAspectAction();
    bench.crop.actionMovedForRDUICliperBlock(&bench.overlay, platform::makeRect(100, 50, 400, 225));
    bench.crop.resetToWholePicture(platform::makeRect(0, 0, 960, 540));
    expectMargins(bench.crop.convertCropSize(), 0, 0, 0, 0);
    EXPECT_EQ(bench.overlay.crop_Type(), 1);
    EXPECT_EQ(bench.field(bench.crop.cropTopField()), "0");
    EXPECT_EQ(bench.field(bench.crop.cropLeftField()), "0");
    EXPECT_FALSE(bench.crop.hasCrop());
}

TEST(CropMapping, SourceRectanglesFollowTurnsAndMirrors)
{
    // A 40 x 20 source; the rectangle 10 x 5 at (4, 2) from the top-left.
    const platform::Size source{40, 20};
    const platform::Rect r = platform::makeRect(4, 2, 10, 5);
    const struct
    {
        int angle, hFlip, vFlip;
        platform::Rect shown;
    } cases[] = {
        {0, 0, 0, platform::makeRect(4, 2, 10, 5)},
        {90, 0, 0, platform::makeRect(13, 4, 5, 10)}, // on a 20 x 40 picture
        {180, 0, 0, platform::makeRect(26, 13, 10, 5)},
        {270, 0, 0, platform::makeRect(2, 26, 5, 10)},
        {0, 1, 0, platform::makeRect(26, 2, 10, 5)},
        {0, 0, 1, platform::makeRect(4, 13, 10, 5)},
        {90, 1, 0, platform::makeRect(13, 26, 5, 10)}, // mirrored first, then turned
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " h" << c.hFlip << " v" << c.vFlip);
        const CropMapping::Orientation o{c.angle, c.hFlip, c.vFlip};
        EXPECT_EQ(CropMapping::toShown(r, source, o), c.shown);
        EXPECT_EQ(CropMapping::toSource(c.shown, source, o), r) << "and back";
    }
}

TEST(CropTool, ACropIsKeptThroughTurnsAndMirrors)
{
    // 960 x 720 at left 160 of a 1280 x 720 picture shown at half size.
    CropBench bench({1280, 720}, {640, 360});
    bench.overlay.setClipRect(platform::makeRect(80, 0, 480, 360));
    bench.crop.actionMoveEndForRDUICliperBlock(&bench.overlay, platform::Rect{});
    expectMargins(bench.crop.convertCropSize(), 160, 0, 160, 0);
    EXPECT_GT(bench.host.edits, 0) << "a released drag reaches the preview";

    // Turned right, the picture is 720 x 1280 and the kept part is 720 x 960, 160 from the top.
    bench.host.turn.angle = 90;
    bench.host.size = {720, 1280};
    bench.overlay.setVideoSize(bench.host.size);
    bench.crop.layOverlay(platform::makeRect(0, 0, 202.5, 360));
    EXPECT_EQ(bench.crop.editVideoClipRect(), platform::makeRect(0, 160, 720, 960));
    expectMargins(bench.crop.convertCropSize(), 0, 160, 0, 160);
    EXPECT_EQ(bench.field(bench.crop.cropWidthField()), "720");
    EXPECT_EQ(bench.field(bench.crop.cropHeightField()), "960");
    EXPECT_EQ(bench.field(bench.crop.cropLeftField()), "0");
    EXPECT_EQ(bench.field(bench.crop.cropTopField()), "160");
    EXPECT_NEAR(bench.overlay.getclipRectFrame().minY(), 45, 0.01) << "the overlay shows it where it lies";
    EXPECT_NEAR(bench.overlay.getclipRectFrame().height(), 270, 0.01);

    // An uneven crop mirrored: its margins change sides.
    bench.host.turn = {};
    bench.host.size = {1280, 720};
    bench.crop.setEditVideoClipRect(platform::makeRect(100, 0, 400, 720));
    expectMargins(bench.crop.convertCropSize(), 100, 0, 780, 0);
    bench.host.turn.hFlip = 1;
    expectMargins(bench.crop.convertCropSize(), 780, 0, 100, 0);
}

TEST(RotateTool, AnglesCycleInQuarterTurns)
{
    const struct
    {
        int angle, left, right;
    } cases[] = {{0, 270, 90}, {90, 0, 180}, {180, 90, 270}, {270, 180, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(RotateTool::turnedLeft(c.angle), c.left) << c.angle;
        EXPECT_EQ(RotateTool::turnedRight(c.angle), c.right) << c.angle;
        EXPECT_EQ(RotateTool::turnedRight(RotateTool::turnedLeft(c.angle)), c.angle);
    }
    ToolHost host;
    RotateTool rotate(host);
    for (int i = 0; i < 4; ++i)
        rotate.leftRatioAction();
    EXPECT_EQ(rotate.playerRotateAngle(), 0) << "four left turns are the identity";
    EXPECT_EQ(host.turned, 4) << "every turn re-lays the overlays";
    for (int i = 0; i < 3; ++i)
        rotate.rightRatioAction();
    EXPECT_EQ(rotate.playerRotateAngle(), 270);
}

TEST(RotateTool, MirrorsOfTheShownPictureSwapAxesAtQuarterTurns)
{
    const struct
    {
        int angle;
        bool horizontal;
        int hFlip, vFlip;
    } cases[] = {
        {0, true, 1, 0},  {0, false, 0, 1},  {180, true, 1, 0}, {180, false, 0, 1},
        {90, true, 0, 1}, {90, false, 1, 0}, {270, true, 0, 1}, {270, false, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << (c.horizontal ? " horizontal" : " vertical"));
        ToolHost host;
        RotateTool rotate(host);
        rotate.setPlayerRotateAngle(c.angle);
        c.horizontal ? rotate.horizontalMirrorAction() : rotate.verticalMirrorAction();
        EXPECT_EQ(rotate.hFlip(), c.hFlip);
        EXPECT_EQ(rotate.vFlip(), c.vFlip);
        EXPECT_EQ(host.turned, 1) << "a mirror moves the crop: the overlays are laid out again";
        EXPECT_EQ(host.edits, 1) << "and the preview gets the new state";
        c.horizontal ? rotate.horizontalMirrorAction() : rotate.verticalMirrorAction();
        EXPECT_EQ(rotate.hFlip() + rotate.vFlip(), 0) << "a second click undoes the first";
    }
}

TEST(RotateTool, ResetClearsAngleAndFlagsAndEmptiesTheWatermarks)
{
    ToolHost host;
    RotateTool rotate(host);
    rotate.rightRatioAction();
    rotate.horizontalMirrorAction();
    rotate.verticalMirrorAction();
    rotate.resetRotateTouchUp();
    EXPECT_EQ(rotate.playerRotateAngle(), 0);
    EXPECT_EQ(rotate.hFlip(), 0);
    EXPECT_EQ(rotate.vFlip(), 0);
    EXPECT_TRUE(host.lastReset);
}

// A click acts one turn later: the turn and mirror buttons queue their work, and reset queues the call
// that queues the reset, so the reset lands a turn after the others.
TEST(RotateTool, ButtonsActOneTurnAfterTheClickAndResetTwo)
{
    ToolHost host;
    host.deferred = true;
    RotateTool rotate(host);
    platform::View panel(platform::makeRect(0, 0, 236, 400));
    rotate.initAdjustView(&panel);
    rotate.enableEdit(true);
    const auto click = [&](PNQButton *button) { button->mouseDownAction(button); };

    click(rotate.rightRatioBtn());
    EXPECT_EQ(rotate.playerRotateAngle(), 0) << "not during the click";
    host.runQueued();
    EXPECT_EQ(rotate.playerRotateAngle(), 90);
    click(rotate.horizontalMirrorBtn());
    host.runQueued();
    EXPECT_EQ(rotate.vFlip(), 1) << "a mirror at 90 degrees, one turn later";

    click(rotate.resetRotateBtn());
    host.runQueued();
    EXPECT_EQ(rotate.playerRotateAngle(), 90) << "reset is not done one turn after the click";
    EXPECT_EQ(host.queued.size(), 1u) << "the queued reset is waiting";
    host.runQueued();
    EXPECT_EQ(rotate.playerRotateAngle(), 0);
    EXPECT_EQ(rotate.vFlip(), 0);
    EXPECT_TRUE(host.lastReset);
}

namespace {

// Records the row-selected reports; answers the reports it is told to.
struct RowReports : EffectTableCellViewDelegate
{
    explicit RowReports(int answered) : answered(answered) {}
    int answeredReports() const override { return answered; }
    void actionSelectedBlock(EffectTableCellView *, bool selected, qint64 row) override
    {
        heard.push_back({selected, row});
    }
    int answered;
    std::vector<std::pair<bool, qint64>> heard;
};

} // namespace

// A delegate that answers only the row-selected report hears of every selected() and of no
// setSelectedRow(); one that answers the check box too (the editor's tools) hears of setSelectedRow() only.
TEST(EffectTableCellView, WhichCallsTellTheRowSelectedReport)
{
    using D = EffectTableCellViewDelegate;
    const struct
    {
        const char *name;
        int answered;
        std::vector<std::pair<bool, qint64>> heard;
    } cases[] = {
        {"row-selected report only", D::RowSelectedReport, {{true, 3}, {false, 3}}},
        {"check box and row-selected", D::CheckBoxReport | D::RowSelectedReport, {{true, 3}, {false, 3}}},
        {"check box only", D::CheckBoxReport, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RowReports reports(c.answered);
        EffectTableCellView row(platform::makeRect(0, 0, 200, 30));
        row.setRow(3);
        row.setDelegate(&reports);
        const bool viaSelected = !(c.answered & D::CheckBoxReport);
        if (viaSelected) {
            row.selected(true);
            row.selected(false);
            row.setSelectedRow(true);
        } else {
            row.setSelectedRow(true);
            row.setSelectedRow(false);
            row.selected(true);
        }
        EXPECT_EQ(reports.heard, c.heard);
    }
    // The row only carries its list and its highlight look.
    EffectTableCellView row(platform::makeRect(0, 0, 200, 30));
    EXPECT_FALSE(row.isMusicCellType());
    row.setIsMusicCellType(true);
    EXPECT_TRUE(row.isMusicCellType());
    EXPECT_EQ(row.heightedImage(), row.normalImage());
    EXPECT_EQ(row.heightedColor(), QColor(Qt::black));
}

namespace {
struct ClickReports : EffectTableCellViewDelegate
{
    void actionMouseDownForEffectTableCellViewBlock(EffectTableCellView *, qint64 row) override
    {
        rowClicks.push_back(row);
    }
    void actionSelectedForEffectTableCellViewBlock(EffectTableCellView *, qint64 row) override
    {
        boxClicks.push_back(row);
    }
    std::vector<qint64> rowClicks, boxClicks;
};
} // namespace

// One click sends one report: the check box's to a click on the box, the row's to a click beside it;
// a disabled row sends none.
TEST(EffectTableCellView, OneClickSendsExactlyOneReport)
{
    ClickReports reports;
    EffectTableCellView row(platform::makeRect(0, 0, 200, 30));
    row.setRow(4);
    row.setDelegate(&reports);
    QTest::mouseClick(row.checkView(), Qt::LeftButton);
    EXPECT_EQ(reports.boxClicks, std::vector<qint64>{4});
    EXPECT_TRUE(reports.rowClicks.empty()) << "the box's click does not reach the row";
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(120, 15));
    EXPECT_EQ(reports.rowClicks, std::vector<qint64>{4});
    EXPECT_EQ(reports.boxClicks.size(), 1u);

    row.setEnable(false);
    QTest::mouseClick(row.checkView(), Qt::LeftButton);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(120, 15));
    EXPECT_EQ(reports.boxClicks.size() + reports.rowClicks.size(), 2u) << "a disabled row reports nothing";
}

// Without a preview player an effect row's click changes nothing: no check mark, no chosen effect.
TEST(EffectsTool, WithoutAPlayerARowClickChangesNothing)
{
    ToolHost host;
    VolumeModel volume;
    EffectsTool effects(host, volume);
    effects.setEffectTypes({QVariantMap{{"EffectName", "x"}, {"EffectId", 7}}});
    platform::View panel(platform::makeRect(0, 0, 236, 500));
    effects.initEffectView(&panel);
    effects.enableEdit(true);
    ASSERT_EQ(effects.effectTableCells().size(), 1);
    EffectTableCellView *row = effects.effectTableCells().first();
    QTest::mouseClick(row->checkView(), Qt::LeftButton);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(120, 15));
    EXPECT_TRUE(effects.selectedEffectTypeIndexs().isEmpty());
    EXPECT_FALSE(row->isSelected());
    EXPECT_EQ(host.edits, 0);
}

// The title's colour: the normal colour (shown as soon as it is set), the selected colour on the list's
// current row, grey on a disabled row whatever it is.
TEST(EffectTableCellView, TitleColourFollowsTheRowsState)
{
    EffectTableCellView row(platform::makeRect(0, 0, 200, 30));
    const auto shown = [&] { return row.titleLabel()->textColor(); };
    row.setNormalColor(QColor(200, 0, 0));
    EXPECT_EQ(shown(), QColor(200, 0, 0));
    row.setSelectedRow(true);
    EXPECT_EQ(shown(), QColor(33, 176, 235));
    row.setEnable(false);
    EXPECT_EQ(shown(), QColor(173, 173, 173));
    row.selected(true);
    EXPECT_EQ(shown(), QColor(173, 173, 173));
}
