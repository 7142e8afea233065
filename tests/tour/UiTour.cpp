// The application as a user meets it: the launcher and the editor shot to PNG in English, German and Arabic,
// and one editor session (start, load a clip, play, trim, export, close). See CMakeLists.txt for the command.
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "controls/PNQButton.h"
#include "controls/PNQOpenAlert.h"
#include "controls/RDCutProgressView.h"
#include "cutters/BatchCutterWindowController.h"
#include "cutters/EasyCutterWindowcontroller.h"
#include "cutters/SplitWindowController.h"
#include "editor/EditVideoWindowController.h"
#include "editor/tools/SubtitleTool.h"
#include "joiner/JoinnerWindowController.h"
#include "model/SubtitleParam.h"
#include "platform/Application.h"
#include "platform/PopUpButton.h"
#include "platform/QtPanels.h"
#include "platform/ScriptedPanels.h"
#include "platform/Window.h"
#include "tests/support/AlertShot.h"
#include "tests/support/FinishDialogWatch.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/ScreenshotLanguages.h"
#include "tests/support/SharedFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/OutputFolderChooser.h"
#include "toolkit/OutputFormatChooser.h"
#include "toolkit/TimeFieldGroup.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// A 12-second fixture clip named tour.mp4, built from a Spec with only its duration set. Its path
// is the answer the tests give to the editor's open panel.
QString clip()
{
    fixture::Spec spec;
    spec.duration = 12;
    return QString::fromStdString(fixture::sharedFixture("tour.mp4", spec));
}

// The scripted open panel is primed before the click, so the panel the add-file button raises
// finds its answer waiting. True only once the editor holds both file data and a player within
// waitUntil's default time.
bool load(EditVideoWindowController *editor, const QString &path)
{
    TestEnvironment::scriptedPanels().answerOpenPanel({path});
    QTest::mouseClick(editor->addfileButton(), Qt::LeftButton);
    return TestEnvironment::waitUntil([&] { return editor->fileData() && editor->rdPlayer(); });
}

// Marks each step of the long session on standard error, so a hang or crash can be placed.
// QuietSession never calls it, because its runner fails on any standard error output.
void note(const char *step)
{
    std::fprintf(stderr, "=== tour: %s\n", step);
}

// Each language from inScreenshotLanguages gets its own AppDelegate inside the lambda, so every
// set of shots starts from a fresh launch. The launcher, the empty editor and the editor with the
// clip playing are saved as PNG files under VW_TOUR_OUT, or under the temp folder when that
// variable is unset.
TEST(Tour, Screenshots)
{
    const QString out = qEnvironmentVariable("VW_TOUR_OUT", QDir::tempPath());
    inScreenshotLanguages([&](const QString &code) {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        delegate.mainWindow()->center();
        delegate.mainWindow()->makeKeyAndOrderFront();
        // The half-second waits give the window time to lay out and paint before grab() takes it.
        QTest::qWait(500);
        EXPECT_TRUE(delegate.mainWindow()->grab().save(out + "/launcher-" + code + ".png"));
        EditVideoWindowController *editor = openEditorFromLauncher(delegate);
        // An ASSERT inside the lambda returns only from the lambda, ending this language's pass,
        // not the whole test.
        ASSERT_NE(editor, nullptr);
        QTest::qWait(500);
        EXPECT_TRUE(editor->window()->grab().save(out + "/editor-" + code + ".png"));
        ASSERT_TRUE(load(editor, clip()));
        QTest::mouseClick(editor->playPauseBtn(), Qt::LeftButton); // playing: the pause image
        // The clip plays for 1.2 s, so the shot shows a frame from within the clip with the player
        // running.
        QTest::qWait(1200);
        EXPECT_TRUE(editor->window()->grab().save(out + "/editor-loaded-" + code + ".png"));
        // The controller's deletion is deferred, so deferred deletes are run here, before the next
        // language builds a new delegate and editor.
        editor->close();
        TestEnvironment::processDeferredDeletes();
    });
}

// Each tool window as it first opens, in English, German and Arabic: "tool-<n>-<language>.png".
TEST(Tour, EveryToolWindow)
{
    const QString out = qEnvironmentVariable("VW_TOUR_OUT", QDir::tempPath());
    inScreenshotLanguages([&](const QString &code) {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        delegate.mainWindow()->makeKeyAndOrderFront();
        // Every value of ViewController's Tool enumeration, by number; the same number names the
        // PNG, so tool 3 in German becomes tool-3-<code>.png.
        for (int tool = 0; tool < ViewController::ToolCount; ++tool) {
            platform::Window *opened = openToolFromLauncher(delegate, ViewController::Tool(tool));
            // Streaming `tool` puts the failing tool's number into the assertion message.
            ASSERT_NE(opened, nullptr) << tool;
            QTest::qWait(300);
            EXPECT_TRUE(opened->grab().save(out + QStringLiteral("/tool-%1-").arg(tool) + code + ".png"));
            // Close, let the close events run, then delete, so each tool opens beside the launcher
            // with no earlier tool window left.
            opened->close();
            TestEnvironment::processEvents();
            TestEnvironment::processDeferredDeletes();
        }
    });
}

// The alert of an export that fails on a full disk, in each tool, in English, German and Arabic:
// "fail-<tool>-<language>.png". The engine is the recording one, failing with MEDIA_ERR_OUTPUT and the
// full disk's cause; the runs of several outputs fail at their second file, after the first was written.
TEST(Tour, FailureAlertsForAFullDisk)
{
    const QString out = qEnvironmentVariable("VW_TOUR_OUT", QDir::tempPath());
    fixture::Spec spec;
    spec.duration = 12;
    // Three clips of one spec, the first being clip()'s. The joiner takes the first two, the batch
    // cutter all three, and the others only the first.
    const QStringList clips = {clip(), QString::fromStdString(fixture::sharedFixture("tour-beach.mp4", spec)),
                               QString::fromStdString(fixture::sharedFixture("tour-harbour.mp4", spec))};
    struct Tool
    {
        const char *name;
        ViewController::Tool button;
    };
    // Which setup branch below runs is chosen by the controller's type; the name only labels the
    // file. The editor entry is opened through the launcher's Crop tool.
    const Tool tools[] = {{"editor", ViewController::Crop},
                          {"joiner", ViewController::Joinner},
                          {"easy-cutter", ViewController::EasyCutter},
                          {"batch-cutter", ViewController::BatchCutter},
                          {"splitter", ViewController::Split}};
    inScreenshotLanguages([&](const QString &code) {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        delegate.mainWindow()->makeKeyAndOrderFront();
        for (const Tool &tool : tools) {
            SCOPED_TRACE(tool.name);
            platform::Window *opened = openToolFromLauncher(delegate, tool.button);
            ASSERT_NE(opened, nullptr);
            opened->center();
            // Installed lives for one tool's pass. Each Start answers in turn from startResults
            // (the first writes, the second fails), a join's Start fails, and each failure reports
            // the full-disk cause.
            RecordingEngine::Installed engine;
            RecordingEngine::errorCause = MEDIA_CAUSE_DISK_FULL;
            RecordingEngine::idleCores = 1; // one file at a time: the first is written, the second fails
            RecordingEngine::startResults = {MEDIA_OK, MEDIA_ERR_OUTPUT};
            RecordingEngine::joinStartResult = MEDIA_ERR_OUTPUT;
            PNQButton *start = nullptr;
            QObject *controller = opened->windowController();
            if (auto *editor = qobject_cast<EditVideoWindowController *>(controller)) {
                // The editor writes a single file, so its one Start must fail at once; this
                // replaces the two-answer list.
                RecordingEngine::startResults = {MEDIA_ERR_OUTPUT};
                ASSERT_TRUE(load(editor, clips[0]));
                start = editor->startExportBtn();
            } else if (auto *joiner = qobject_cast<JoinnerWindowController *>(controller)) {
                TestEnvironment::scriptedPanels().answerOpenPanel(clips.mid(0, 2));
                QTest::mouseClick(joiner->addfileBtn(), Qt::LeftButton);
                ASSERT_TRUE(TestEnvironment::waitUntil([&] { return joiner->fileList()->size() == 2; }));
                start = joiner->startExportBtn();
            } else if (auto *easy = qobject_cast<EasyCutterWindowcontroller *>(controller)) {
                TestEnvironment::scriptedPanels().answerOpenPanel({clips[0]});
                easy->addFileAction();
                ASSERT_TRUE(TestEnvironment::waitUntil([&] { return easy->fileData() != nullptr; }));
                const double d = easy->duration();
                // The four ranges are in seconds, turned into fractions of the clip's length. The
                // upper bound is moved before the lower one, so the lower never passes an upper
                // still at the previous range. With d = 12, for the second cut the upper goes from
                // 0.25 to 0.5 before the lower goes from about 0.083 to about 0.333.
                for (const auto &[from, to] : {std::pair{1.0, 3.0}, {4.0, 6.0}, {7.0, 9.0}, {10.0, 11.0}}) {
                    easy->cutprogressView()->setUpperValue(float(to / d));
                    easy->cutprogressView()->setLowerValue(float(from / d));
                    easy->cutAction();
                }
                start = easy->startExportBtn();
            } else if (auto *batch = qobject_cast<BatchCutterWindowController *>(controller)) {
                TestEnvironment::scriptedPanels().answerOpenPanel(clips);
                batch->addFileAction();
                ASSERT_TRUE(TestEnvironment::waitUntil([&] { return batch->fileList()->size() == 3; }));
                start = batch->startExportBtn();
            } else if (auto *splitter = qobject_cast<SplitWindowController *>(controller)) {
                TestEnvironment::scriptedPanels().answerOpenPanel({clips[0]});
                splitter->addFileAction();
                ASSERT_TRUE(TestEnvironment::waitUntil([&] { return splitter->fileData() != nullptr; }));
                QTest::mouseClick(splitter->splitBtn(), Qt::LeftButton);
                start = splitter->startExportBtn();
            }
            // A controller of none of the five types leaves `start` null, and the pass stops here.
            ASSERT_NE(start, nullptr);
            TestEnvironment::processEvents();
            QTest::qWait(300);
            // The click runs inside shootNextAlert, so the alert it raises is the one
            // photographed. The file is named fail-<tool name>-<language>.png.
            EXPECT_TRUE(shootNextAlert(out + QStringLiteral("/fail-%1-").arg(QString::fromLatin1(tool.name)) +
                                           code + ".png",
                                       [&] { QTest::mouseClick(start, Qt::LeftButton); }));
            // Closed and deleted before the next tool, so the next pass's alert is not confused
            // with one left from this window.
            opened->close();
            TestEnvironment::processEvents();
            TestEnvironment::processDeferredDeletes();
        }
    });
}

TEST(Tour, LoadPlayTrimExportClose)
{
    // Answers the finish dialog as a user does.
    QTimer okClicker;
    bool finished = false;
    okClicker.setInterval(50);
    // Each 50 ms tick looks at the application's modal window. Only a PNQOpenAlert controller with
    // an OK button counts, and `finished` records that it was answered. The timer runs from the
    // start, so the dialog is answered whenever the export ends.
    QObject::connect(&okClicker, &QTimer::timeout, [&] {
        platform::Window *window = platform::Application::shared().modalWindow();
        auto *dialog = window ? qobject_cast<PNQOpenAlert *>(window->windowController()) : nullptr;
        if (dialog && dialog->okBtn()) {
            finished = true;
            QTest::mouseClick(dialog->okBtn(), Qt::LeftButton);
        }
    });
    okClicker.start();

    note("start");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.mainWindow()->makeKeyAndOrderFront();
    QTest::qWait(300);
    // A QPointer, so a controller deleted during the session reads as null instead of dangling.
    QPointer<EditVideoWindowController> editor = openEditorFromLauncher(delegate);
    ASSERT_TRUE(editor);

    note("load");
    ASSERT_TRUE(load(editor, clip()));
    note("play");
    QTest::mouseClick(editor->playPauseBtn(), Qt::LeftButton);
    QTest::qWait(1500);
    // The second click pauses again, so the trim and export below work on a stopped player.
    QTest::mouseClick(editor->playPauseBtn(), Qt::LeftButton);

    note("trim");
    // Focus first, then select all so the typed text replaces the field's contents instead of
    // adding to them, then Return to commit the value.
    auto type = [](platform::TextField *field, const char *text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), QString::fromLatin1(text));
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    };
    // The third field of each time group is typed into: the stop gets "07" before the start gets
    // "02".
    type(editor->stopTimeFields().fields()[2], "07");
    type(editor->startTimeFields().fields()[2], "02");

    note("export");
    const QString folder = QString::fromStdString(fixture::freshFolder());
    // The folder panel is answered before the Other item is chosen, because choosing it asks the
    // panel at once. Being fresh, the folder holds only this export's output when it is counted.
    TestEnvironment::scriptedPanels().answerFolderPanel(folder);
    editor->folderChooser()->popUpButton()->chooseItemAtIndex(OutputFolderChooser::Other);
    QTest::mouseClick(editor->startExportBtn(), Qt::LeftButton);
    // A real export is waited for up to 300000 ms, that is five minutes, before the test gives up
    // on the finish dialog.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return finished; }, 300000));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);

    note("close");
    editor->close();
    TestEnvironment::processDeferredDeletes();
    delegate.mainWindow()->close();
    TestEnvironment::processEvents();
    note("end");
}

// What a user's terminal shows during an ordinary session: nothing. Run by quiet-terminal.sh, which
// fails when anything reached standard error; so this test prints nothing there itself.
TEST(Tour, QuietSession)
{
    // Records the text of every finish dialog it sees. exportAs counts these texts to tell one
    // export's end from the next.
    FinishDialogWatch finished;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.mainWindow()->makeKeyAndOrderFront();
    QPointer<EditVideoWindowController> editor = openEditorFromLauncher(delegate);
    ASSERT_TRUE(editor);

    // Sound in mp3, whose decoder has its own things to say about timestamps.
    fixture::Spec spec;
    spec.duration = 8;
    spec.audio[0].codec = "libmp3lame";
    ASSERT_TRUE(load(editor, QString::fromStdString(fixture::sharedFixture("quiet.mp4", spec))));

    auto type = [](platform::TextField *field, const char *text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), QString::fromLatin1(text));
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    };
    type(editor->stopTimeFields().fields()[2], "05");
    type(editor->startTimeFields().fields()[2], "02");

    const QString folder = QString::fromStdString(fixture::freshFolder());
    TestEnvironment::scriptedPanels().answerFolderPanel(folder);
    editor->folderChooser()->popUpButton()->chooseItemAtIndex(OutputFolderChooser::Other);
    // Picks `profile` on the format chooser's Video tab, then exports with it. The chooser is
    // paged right item / ProfilesPerPage times, so the profile's button lies on the page shown; if
    // ProfilesPerPage were 6, item 7 would take one move. The lambda waits for one more finish
    // text than before the click and expects the edit-finished one.
    auto exportAs = [&](const QString &profile) {
        OutputFormatChooser *chooser = editor->formatChooser();
        const int tab = chooser->functionList().indexOf(QStringLiteral("Video"));
        // These ASSERTs leave only the lambda; the test goes on to the next export.
        ASSERT_GE(tab, 0);
        chooser->actionFunctionItem(chooser->function_Items().at(tab));
        const int item = chooser->functionItemChilds().indexOf(profile);
        ASSERT_GE(item, 0) << profile.toStdString();
        for (int page = 0; page < item / OutputFormatChooser::ProfilesPerPage; ++page)
            chooser->action_right_move_item_Btn(nullptr);
        QTest::mouseClick(chooser->itemButtons().at(item), Qt::LeftButton);
        // Counted before the click, so a dialog left from an earlier export is not taken for this
        // one's.
        const qsizetype answered = finished.texts().size();
        QTest::mouseClick(editor->startExportBtn(), Qt::LeftButton);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return finished.texts().size() > answered; }, 300000));
        EXPECT_EQ(finished.texts().last(), QStringLiteral("Editfinishedstring")) << profile.toStdString();
    };
    exportAs(QStringLiteral("mp4(H.264)"));
    exportAs(QStringLiteral("mp4(HEVC)"));

    // The subtitle goes into a folder of its own, so it is not counted among the export folder's
    // files. Three exports must leave exactly three files.
    const QString srt = QDir(QString::fromStdString(fixture::freshFolder())).filePath("quiet.srt");
    QFile file(srt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One SRT cue from 2.5 s to 4.0 s, inside the 2 to 5 trim set above.
    file.write("1\n00:00:02,500 --> 00:00:04,000\nQuiet, please\n");
    file.close();
    SubtitleTool &tool = editor->subtitleTool();
    TestEnvironment::scriptedPanels().answerOpenPanel({srt});
    // The pop-up's last item is chosen; the open panel primed just before answers it with the
    // .srt. The editor's subtitle parameter must then point at that path.
    tool.subtitlePopUpBtn()->chooseItemAtIndex(tool.subtitlePopUpBtn()->numberOfItems() - 1);
    ASSERT_TRUE(editor->subtitleParam());
    EXPECT_EQ(editor->subtitleParam()->subtitlePath(), srt);
    TestEnvironment::processEvents();
    exportAs(QStringLiteral("mkv(HEVC)"));
    // Two MP4 exports and one MKV export into the same folder give three files.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);

    editor->close();
    TestEnvironment::processDeferredDeletes();
    delegate.mainWindow()->close();
    TestEnvironment::processEvents();
}

} // namespace
