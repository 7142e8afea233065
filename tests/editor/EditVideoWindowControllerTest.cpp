// The editor window: its starting tool, tool switching, layout, crop across relayouts, alerts and closing.
#include "editor/EditVideoWindowController.h"
#include "editor/EditorExportController.h"
#include "editor/EditorRegistration.h"
#include "toolkit/TimeFieldGroup.h"

#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/ScriptedPanels.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "services/LanguageService.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/WindowOnScreen.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Editor = EditVideoWindowController;

// Counts "WillCloseNotification" and remembers whether an export was still running at that moment.
struct CloseListener : QObject
{
    // The number of close notifications received; tests expect exactly one per editor close.
    int count = 0;
    bool exportRunningAtPost = false;
    // A guarded pointer, so the handler reads convertstart only while the editor still exists.
    QPointer<Editor> editor;
    CloseListener()
    {
        // The observer is registered with a null object, so it hears this notification from any
        // sender.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("WillCloseNotification"), nullptr, [this](const platform::Notification &) {
                ++count;
                if (editor)
                    exportRunningAtPost = editor->convertstart();
            });
    }
};

// Fixture that opens the editor the way the launcher does and always leaves no editor or scripted
// panel state behind.
class EditorWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // An editor the test already closed, or one that never loaded its window, is not closed a
        // second time.
        if (editor && editor->isWindowLoaded() && !editor->isClosed())
            editor->close();
        TestEnvironment::processDeferredDeletes();
        // Resetting the scripted panels stops answers queued in one test from reaching the next.
        TestEnvironment::scriptedPanels().reset();
    }

    // Opens the editor the way the launcher does: by class name, with the tool bit as a Qt property.
    Editor *open(qint64 tool)
    {
        // Registration lets the controller be created from its class name.
        registerEditorWindowClass();
        auto *controller = platform::WindowController::create(QStringLiteral("EditVideoWindowController"));
        // qobject_cast gives null if the created object is not an editor; the expectation reports
        // that case.
        editor = qobject_cast<Editor *>(controller);
        EXPECT_NE(editor, nullptr);
        // The tool is set before the window is brought forward and loaded, so the starting tool is
        // already known when the window is put on screen.
        controller->setProperty("toolItemType", QVariant::fromValue<qint64>(tool));
        controller->makeKeyAndOrderFront();
        // Processing events lets the queued setup run before the test looks at the window.
        TestEnvironment::processEvents();
        return editor;
    }

    static std::shared_ptr<SimpleData> clip(int width, int height)
    {
        auto data = std::make_shared<SimpleData>();
        // Only the source's size and its 10-second duration are set; every other field keeps its
        // default.
        auto source = std::make_shared<FileData>();
        source->setWidth(width);
        source->setHeight(height);
        source->setDuration(10);
        data->setSourceData(source);
        return data;
    }

    // A null widget counts as not shown. isHidden only reflects the widget's own hide, not its
    // ancestors', unlike isVisible.
    static bool shown(QWidget *w) { return w && !w->isHidden(); }

    // Starts an export of a 0-5 s trim that the recording engine holds until it is stopped.
    void startHeldExport()
    {
        auto data = clip(160, 90);
        // A named path in the temp dir and an mp4 target give the export what it needs to start.
        data->setPath(TestEnvironment::tempDir() + QStringLiteral("/held.mp4"));
        data->setName(QStringLiteral("held.mp4"));
        data->setTargetData(std::make_shared<FileData>());
        data->targetData()->setExtension(QStringLiteral("mp4"));
        editor->setFileData(data);
        // The third stop field set to 05 makes the trim end at 5 s.
        editor->stopTimeFields().fields()[2]->setStringValue(QStringLiteral("05"));
        RecordingEngine::holdStart = true;
        editor->startExportAction();
        // An ASSERT in this helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(editor->convertstart());
    }

    void resizeTo(double width, double height)
    {
        // The origin is kept and only the size changes. Processing events then lets the layout
        // run.
        platform::Rect frame = editor->window()->frame();
        frame.size = platform::Size{width, height};
        editor->window()->setFrame(frame);
        TestEnvironment::processEvents();
    }

    QPointer<Editor> editor;
};

TEST_F(EditorWindowTest, StartingToolOpensItsPanelAndAnyOtherValueOpensTrim)
{
    const struct
    {
        qint64 asked;
        qint64 opened;
    } cases[] = {{1, 1}, {2, 2}, {4, 4}, {8, 8}, {16, 16}, {32, 32}, {64, 64}, {0, 1},
                 {3, 1}, {5, 1}, {6, 1}, {7, 1}, {9, 1},   {-1, 1},  {128, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        open(c.asked);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->toolItemType(), c.opened);
        // The previous tool starts equal to the opened one.
        EXPECT_EQ(editor->oldToolItemType(), c.opened);
        for (qint64 tool : {1, 2, 4, 8, 16, 32, 64}) {
            EXPECT_EQ(shown(editor->panelView(tool)), tool == c.opened) << "panel of tool " << tool;
            EXPECT_EQ(editor->toolButton(tool)->selected(), tool == c.opened) << "button of tool " << tool;
            // Every tool button starts disabled, the selected one included.
            EXPECT_FALSE(editor->toolButton(tool)->isEnabled());
        }
        // For the music tool, its right view takes the place of the player.
        const bool music = c.opened == Editor::ToolMusic;
        EXPECT_EQ(shown(editor->musicRightView()), music);
        EXPECT_EQ(shown(editor->playerBackView()), !music);
        if (!music) {
            // Trim shows the cut progress bar; every other tool except music shows the plain
            // progress slider.
            EXPECT_EQ(shown(editor->cutProgressView()), c.opened == Editor::ToolTrim);
            EXPECT_EQ(shown(editor->progressSlider()), c.opened != Editor::ToolTrim);
        }
        // The player bar's strip follows the preview into the music tool.
        EXPECT_EQ(editor->playerBottomChildView()->parentWidget(),
                  music ? editor->musicRightBottomView() : editor->playerBottomView());
        // An output path exists as soon as the window opens, even with no clip.
        EXPECT_FALSE(editor->outputPath().isEmpty());
        editor->close();
        TestEnvironment::processDeferredDeletes();
        // After the deferred deletes, the QPointer is null, so closing alone is enough for the
        // editor to be freed.
        EXPECT_FALSE(editor) << "the closed editor releases itself";
    }
}

TEST_F(EditorWindowTest, TrimPanelFillsTheLeftColumnWithItsFieldsInside)
{
    open(Editor::ToolTrim);
    QWidget *panel = editor->panelView(Editor::ToolTrim);
    ASSERT_TRUE(panel && panel->isVisible());
    // A width over 200 shows the panel was laid out after the column got its size.
    EXPECT_GT(panel->width(), 200) << "the panel was built before the column had a size";
    for (const TimeFieldGroup *group : {&editor->startTimeFields(), &editor->stopTimeFields()}) {
        for (platform::TextField *field : group->fields()) {
            // mapTo needs the panel to be an ancestor of the field; the mapped rect must lie
            // wholly inside the panel.
            const QRect inPanel(field->mapTo(panel, QPoint(0, 0)), field->size());
            EXPECT_TRUE(panel->rect().contains(inPanel));
        }
    }
}

TEST_F(EditorWindowTest, EditDefaultsAreWellDefinedBeforeAnyTool)
{
    open(Editor::ToolTrim);
    EXPECT_EQ(editor->effectsTool().volume(), 1.0);
    EXPECT_EQ(editor->effectsTool().brightness(), 0);
    EXPECT_EQ(editor->effectsTool().contrast(), 0);
    EXPECT_EQ(editor->effectsTool().saturation(), 0);
    EXPECT_EQ(editor->rotateTool().playerRotateAngle(), 0);
    EXPECT_EQ(editor->rotateTool().hFlip(), 0);
    EXPECT_EQ(editor->rotateTool().vFlip(), 0);
    // The crop rect is zero until a clip is set.
    EXPECT_TRUE(editor->cropTool().editVideoClipRect().isZero());
    const RECT margins = editor->cropTool().convertCropSize();
    // ORing the margins gives 0 only when all four are 0.
    EXPECT_EQ(margins.left | margins.top | margins.right | margins.bottom, 0);
    EXPECT_EQ(editor->subtitleParam(), nullptr);
    EXPECT_TRUE(editor->effectsTool().selectedEffectTypeIndexs().isEmpty());
    EXPECT_TRUE(editor->waterMarkList().isEmpty());
    EXPECT_TRUE(editor->musicList().isEmpty());
    EXPECT_FALSE(editor->effectsTool().effectTypes().isEmpty()) << "the effect list comes from the bundle";
    EXPECT_FALSE(editor->removeOriginalmusicBtn()->isEnabled());
    EXPECT_FALSE(editor->removeOriginalmusicBtn()->selected());
}

TEST_F(EditorWindowTest, OverlaysShowOnlyWithTheirTool)
{
    open(Editor::ToolTrim);
    editor->setFileData(clip(320, 180));
    // Setting the clip and building both overlays by hand makes them exist before any tool is
    // switched to.
    editor->initPlayerCliper();
    editor->initWatermarkView();
    ASSERT_TRUE(editor->cliper());
    ASSERT_TRUE(editor->watermarkView());
    EXPECT_EQ(editor->videoSize(), (platform::Size{320, 180}));
    // The initial crop rect covers the whole 320 x 180 picture.
    EXPECT_EQ(editor->cropTool().editVideoClipRect(), platform::makeRect(0, 0, 320, 180));
    // Without a player there is no picture to fit: the overlays cover the player's area.
    ASSERT_FALSE(editor->rdPlayer());
    EXPECT_EQ(editor->cliper()->frame(), editor->playerView()->bounds());
    EXPECT_EQ(editor->watermarkView()->frame(), editor->playerView()->bounds());

    // Crop is switched to first and watermark right after, so each overlay is shown once and then
    // hidden by the next switch.
    for (qint64 tool : {4, 16, 8, 32, 2, 64, 1}) {
        SCOPED_TRACE(tool);
        switch (tool) {
        case 1:
            editor->cutAction();
            break;
        case 2:
            editor->rotateAction();
            break;
        case 4:
            editor->cropAction();
            break;
        case 8:
            editor->effectAction();
            break;
        case 16:
            editor->watermarkAction();
            break;
        case 32:
            editor->subtitleAction();
            break;
        default:
            editor->addmusicAction();
            break;
        }
        EXPECT_EQ(shown(editor->cliper()), tool == Editor::ToolCrop);
        EXPECT_EQ(shown(editor->watermarkView()), tool == Editor::ToolWatermark);
    }
}

TEST_F(EditorWindowTest, QuarterTurnedClipIsMeasuredHeightByWidth)
{
    open(Editor::ToolCrop);
    auto data = clip(320, 180);
    // -90 is a quarter turn, so the 320 x 180 source is measured as 180 x 320.
    data->setConvertRateAngle(-90);
    editor->setFileData(data);
    editor->initPlayerCliper();
    EXPECT_EQ(editor->videoSize(), (platform::Size{180, 320}));
}

TEST_F(EditorWindowTest, LayoutFollowsTheWindowSize)
{
    open(Editor::ToolTrim);
    resizeTo(1000, 800);
    EXPECT_EQ(editor->window()->minSize(), (platform::Size{908, 780}));
    // The background sits 4 from the left and right edges and starts at y 236. Its height is 800 -
    // 32 - 236 = 532.
    EXPECT_EQ(editor->contentBackGroundView()->frame(), platform::makeRect(4, 236, 992, 800 - 32 - 236));
    EXPECT_EQ(editor->contentLeftView()->frame(), platform::makeRect(8, 240, 240, 441));
    // The right column starts where the 240-wide left column ends (8 + 240 = 248) and runs to 4
    // from the window edge: 1000 - 4 - 248 = 748.
    EXPECT_EQ(editor->contentRightView()->frame(), platform::makeRect(248, 240, 748, 441));
    EXPECT_EQ(editor->playerBackView()->frame(), platform::makeRect(253, 240, 736, 435));
    EXPECT_EQ(editor->musicRightView()->frame(), platform::makeRect(253, 240, 736, 435));
    EXPECT_EQ(editor->playerView()->frame(), platform::makeRect(0, 80, 736, 323));
    EXPECT_EQ(editor->playerBottomView()->frame(), platform::makeRect(0, 0, 736, 81));
    EXPECT_EQ(editor->musicRightPlayerView()->frame(), platform::makeRect(14, 90, 710, 345));
    EXPECT_EQ(editor->cutProgressView()->frame(), platform::makeRect(95, 35.5, 546, 30));
    EXPECT_EQ(editor->progressSlider()->frame(), platform::makeRect(95, 42, 546, 17));
    EXPECT_EQ(editor->totalTimeLabel()->frame(), platform::makeRect(646, 33.5, 80, 26));
    // The bar's strip keeps its x: its flexible margins keep it in the middle of the bar, also after a
    // visit to the music tool, whose bar is as wide.
    EXPECT_EQ(editor->playerBottomChildView()->frame(), platform::makeRect(188, 5, 360, 36));
    editor->addmusicAction();
    resizeTo(1100, 800);
    editor->cutAction();
    // At 1100 wide the bar is 836 wide, so the strip moves to (836 - 360) / 2 = 238 even though
    // the resize happened inside the music tool.
    EXPECT_EQ(editor->playerBottomChildView()->frame(), platform::makeRect(238, 5, 360, 36));
    resizeTo(1000, 800);
    // Panels hang from the top of the tool column.
    EXPECT_EQ(editor->trimView()->frame().maxY(), 441 - 5);
    EXPECT_EQ(editor->musicContentView()->frame().maxY(), 240 + 441 - 5);
    const platform::Rect progress = editor->exportProgressView()->frame();
    // The export progress ends 158 from the window's right edge, and the export button ends 8 from
    // it.
    EXPECT_EQ(progress.maxX(), 1000 - 158);
    EXPECT_EQ(editor->startExportBtn()->frame().maxX(), 1000 - 8);
}

TEST_F(EditorWindowTest, FullScreenNarrowsTheTopMarginAndItsExitOnlySetsTheMinimum)
{
    open(Editor::ToolTrim);
    resizeTo(1000, 800);
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(QString::fromLatin1(platform::NSWindowDidEnterFullScreenNotification), editor->window());
    // In full screen the background's height is 800 - 8 - 236 = 556, 24 more than the 532 of the
    // windowed layout.
    EXPECT_EQ(editor->contentBackGroundView()->frame().height(), 800 - 8 - 236);
    center.post(QString::fromLatin1(platform::NSWindowDidExitFullScreenNotification), editor->window());
    // Leaving full screen does not lay out again; the height stays 556.
    EXPECT_EQ(editor->contentBackGroundView()->frame().height(), 800 - 8 - 236);
}

TEST_F(EditorWindowTest, AnotherWindowsResizeDoesNotRelayout)
{
    open(Editor::ToolTrim);
    platform::Window other;
    // The hand-set frame marks whether any relayout runs.
    editor->contentLeftView()->setFrame(platform::makeRect(1, 2, 3, 4));
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(platform::NSWindowDidResizeNotification), &other);
    // The frame is unchanged, so the editor ignores resize notifications from windows other than
    // its own.
    EXPECT_EQ(editor->contentLeftView()->frame(), platform::makeRect(1, 2, 3, 4));
}

TEST_F(EditorWindowTest, CollapsingTheChooserLowersTheMinimumAndHidesTheStrip)
{
    open(Editor::ToolTrim);
    resizeTo(1000, 800);
    OutputFormatChooser *chooser = editor->formatChooser();
    ASSERT_TRUE(chooser);
    chooser->setMainScreenHeight(700);
    // A mouse down on the chooser's toggle button is what collapses it.
    chooser->showFunctionBtn()->mouseDownAction(chooser->showFunctionBtn());
    TestEnvironment::processEvents();
    ASSERT_TRUE(editor->isChooserCollapsed());
    // Collapsed, the minimum height drops from 780 to 622 and the window from 800 to 660. The
    // content then starts at 85 instead of 236.
    EXPECT_EQ(editor->window()->minSize(), (platform::Size{908, 622}));
    EXPECT_EQ(editor->window()->frame().height(), 660);
    EXPECT_EQ(editor->contentBackGroundView()->frame().minY(), 85);
    EXPECT_EQ(editor->contentLeftView()->frame(), platform::makeRect(8, 90, 240, 660 - 209));
    EXPECT_TRUE(chooser->functionView()->isHidden());
    EXPECT_TRUE(chooser->functionItemScrollview()->isHidden());

    chooser->showFunctionBtn()->mouseDownAction(chooser->showFunctionBtn());
    TestEnvironment::processEvents();
    EXPECT_FALSE(editor->isChooserCollapsed());
    // 140 points taller and a minimum of 780, as far as the screen has room: never off the screen.
    platform::Window *win = editor->window();
    // On expanding, the heights come back to 780 and 800 only as far as fitHeight allows on this
    // screen. The collapsed values are the lower bounds.
    EXPECT_EQ(win->minSize(), (platform::Size{908, WindowOnScreen::fitHeight(*win, 780, 622)}));
    EXPECT_EQ(win->frame().height(), WindowOnScreen::fitHeight(*win, 800, 660));
    EXPECT_GT(win->frame().height(), 660);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The expanded frame must stay inside the primary screen's available area, top and bottom.
    EXPECT_GE(win->frameGeometry().top(), area.top());
    EXPECT_LE(win->frameGeometry().bottom(), area.bottom());
    EXPECT_EQ(editor->contentBackGroundView()->frame().minY(), 236);
    EXPECT_FALSE(chooser->functionView()->isHidden());
}

// The crop the user drew stays the same part of the picture through relayouts.
TEST_F(EditorWindowTest, CropSurvivesResizeFullScreenAndToolSwitches)
{
    open(Editor::ToolCrop);
    editor->setFileData(clip(640, 360));
    editor->initPlayerCliper();
    editor->cropAction();
    RDUICliper *cliper = editor->cliper();
    ASSERT_TRUE(cliper);
    const platform::Rect frame = cliper->frame();
    // The left half of the picture, less a quarter of its height at the bottom.
    cliper->setClipRect(platform::makeRect(0, frame.height() / 4, frame.width() / 2, frame.height() * 3 / 4));
    // Calling the release handler with an empty rect stores the overlay's crop as a finished drag
    // would.
    editor->cropTool().actionMoveEndForRDUICliperBlock(cliper, platform::Rect{}); // the drag's release
    // Switching to rotate and back to crop forces one relayout before the baseline is read.
    editor->rotateAction();
    editor->cropAction();
    const RECT before = editor->cropTool().convertCropSize();
    EXPECT_EQ(before.left, 0);
    // Keeping the left half of 640 leaves a right margin of 320. Dropping a quarter of 360 leaves
    // a bottom margin of 90.
    EXPECT_NEAR(before.right, 320, 2);
    EXPECT_NEAR(before.bottom, 90, 2);
    EXPECT_EQ(before.top, 0);

    // Each relayout must keep the margins within 2 and the kept size near 320 x 270 (three
    // quarters of 360).
    auto expectKept = [&](const char *when) {
        SCOPED_TRACE(when);
        const RECT now = editor->cropTool().convertCropSize();
        EXPECT_NEAR(now.left, before.left, 2);
        EXPECT_NEAR(now.top, before.top, 2);
        EXPECT_NEAR(now.right, before.right, 2);
        EXPECT_NEAR(now.bottom, before.bottom, 2);
        EXPECT_NEAR(editor->cropTool().editVideoClipRect().width(), 320, 3);
        EXPECT_NEAR(editor->cropTool().editVideoClipRect().height(), 270, 3);
    };
    resizeTo(1300, 900);
    expectKept("after a resize");
    EXPECT_NE(cliper->frame(), frame) << "the overlay follows the bigger picture";
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(platform::NSWindowDidEnterFullScreenNotification), editor->window());
    expectKept("after entering full screen");
    editor->addmusicAction();
    editor->cropAction();
    expectKept("after the music tool and back");
}

TEST_F(EditorWindowTest, NoCropStaysNoCropThroughRelayouts)
{
    open(Editor::ToolCrop);
    editor->setFileData(clip(640, 360));
    editor->initPlayerCliper();
    editor->cropAction();
    // The overlay is allowed to draw once, so a relayout that followed a draw is also covered.
    TestEnvironment::processEvents(); // the overlay draws once
    editor->rotateAction();
    resizeTo(1200, 850);
    editor->addmusicAction();
    editor->cutAction();
    const RECT margins = editor->cropTool().convertCropSize();
    // After the rotate tool, a resize, music and trim, all four margins are still 0 and the rect
    // still covers the whole picture.
    EXPECT_EQ(margins.left | margins.top | margins.right | margins.bottom, 0);
    EXPECT_EQ(editor->cropTool().editVideoClipRect(), platform::makeRect(0, 0, 640, 360));
}

TEST_F(EditorWindowTest, AlertResetsTheExportControlsOnlyWhenNoExportRunsOrAtItsEnd)
{
    const struct
    {
        bool running;
        bool fromExportEnd;
        bool reset;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    RecordingEngine::Installed engine;
    open(Editor::ToolTrim);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << c.fromExportEnd);
        if (c.running)
            startHeldExport();
        // The "busy" title is a marker: a reset shows as the title no longer reading "busy".
        editor->startExportBtn()->setContentTitle(QStringLiteral("busy"));
        // The answer is queued before the alert is shown, so the modal alert returns at once with
        // button 0.
        TestEnvironment::scriptedPanels().answerAlert(0);
        editor->showSimpleAlert(QStringLiteral("the field is wrong"), 2, c.fromExportEnd);
        EXPECT_EQ(editor->startExportBtn()->contentTitle() != QStringLiteral("busy"), c.reset);
        EXPECT_EQ(editor->convertstart(), c.running) << "an alert never stops the export";
        const platform::AlertRequest &alert = TestEnvironment::scriptedPanels().alerts().last();
        EXPECT_EQ(alert.informativeText, QStringLiteral("the field is wrong"));
        EXPECT_EQ(alert.buttonTitles, QStringList{LanguageService::localizedStringForKey("OKBtnTitle")});
        if (c.running) {
            // The cancel must finish before the next case starts its own held export.
            editor->startExportAction(); // the same button cancels
            ASSERT_TRUE(
                TestEnvironment::waitUntil([&] { return !editor->exportController()->runningChain(); }));
            // Clearing the stop flag keeps this cancel from being seen by the next case.
            RecordingEngine::stopAsked = false;
        }
    }
}

TEST_F(EditorWindowTest, TagOneShowsTheFinishDialogInsteadOfAnAlert)
{
    open(Editor::ToolTrim);
    const int alertsBefore = TestEnvironment::scriptedPanels().alerts().size();
    bool dialogShown = false;
    // A zero-delay timer runs inside the dialog's modal loop and closes the dialog, so the call
    // below returns.
    QTimer::singleShot(0, [&] {
        if (platform::Window *dialog = platform::Application::shared().modalWindow()) {
            dialogShown = true;
            dialog->close();
        }
    });
    // Tag 1 with the export-end flag shows the finish dialog, not a scripted alert.
    editor->showSimpleAlert(QStringLiteral("OpenfileTitle"), 1, true);
    EXPECT_TRUE(dialogShown);
    // No alert was added to the scripted panels.
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().size(), alertsBefore);
    EXPECT_TRUE(TestEnvironment::recordingWorkspace().revealedFiles().isEmpty())
        << "closing the dialog without the box ticked opens nothing";
}

TEST_F(EditorWindowTest, ClosingCancelsTheExportThenPostsOnce)
{
    // The listener exists before the editor opens and gets the editor pointer once it does.
    CloseListener listener;
    open(Editor::ToolTrim);
    listener.editor = editor;
    // The engine is installed only for the export that follows.
    RecordingEngine::Installed engine;
    startHeldExport();
    platform::Window unrelated;
    // Showing and closing an unrelated window must not trigger the editor's notification.
    unrelated.show();
    unrelated.close();
    EXPECT_EQ(listener.count, 0) << "another window's close is not the editor's";
    EXPECT_FALSE(editor->isClosed());

    editor->close();
    EXPECT_EQ(listener.count, 1);
    // The export was already stopped when the notification was handled.
    EXPECT_FALSE(listener.exportRunningAtPost) << "the export is cancelled before the launcher hears of it";
    EXPECT_EQ(RecordingEngine::count("stop"), 1) << "the engine job is stopped";
    // A second close notification for the same window changes nothing.
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(platform::NSWindowWillCloseNotification), editor->window());
    EXPECT_EQ(listener.count, 1);
    TestEnvironment::processDeferredDeletes();
    EXPECT_FALSE(editor);
}

TEST_F(EditorWindowTest, WorkQueuedBeforeCloseNeverTouchesTheClosedWindow)
{
    open(Editor::ToolCrop);
    // The buttons are enabled by hand, so the click below is acted on.
    for (PNQButton *button : editor->toolButtons())
        button->setEnabled(true);
    bool ran = false;
    // This first block is queued and must never run once the editor is closed.
    editor->dispatchOnMain([&ran] { ran = true; });
    // A click on a tool button queues its switch.
    PNQButton *trim = editor->toolButton(Editor::ToolTrim);
    trim->mouseDownAction(trim);
    // The click adds the second queued item, the tool switch.
    EXPECT_EQ(editor->pendingMainWork(), 2);
    editor->close();
    // Closing with work still queued does not free the editor at once.
    EXPECT_TRUE(editor) << "alive while its queued work waits";
    TestEnvironment::processDeferredDeletes();
    // The deferred deletes drop the queued block without running it, and then free the editor.
    EXPECT_FALSE(ran);
    EXPECT_FALSE(editor);
}

TEST_F(EditorWindowTest, ToolButtonClickSwitchesOnTheNextTurn)
{
    open(Editor::ToolTrim);
    PNQButton *effect = editor->toolButton(Editor::ToolEffect);
    effect->mouseDownAction(effect);
    // The click only queues the switch, so the tool is still trim right after it.
    EXPECT_EQ(editor->toolItemType(), Editor::ToolTrim);
    TestEnvironment::processEvents();
    // The switch runs when events are processed, and the effect tool's view is then shown.
    EXPECT_EQ(editor->toolItemType(), Editor::ToolEffect);
    EXPECT_TRUE(shown(editor->kxfxView()));
}

} // namespace
