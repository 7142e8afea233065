/*
 * Tests the dialog layer: the Panels interface, the scripted implementation installed for tests,
 * and the Qt implementation. ScriptedPanels answers each request from answers queued beforehand
 * and records each request it sees, so a test can check both what the code asked and what it got
 * back. A request with no queued answer fails the running test without blocking and returns a
 * cancelled result. The Qt tests build real dialogs and inspect their filters, file lists and
 * size.
 */
#include "platform/Panels.h"
#include "platform/QtPanels.h"
#include "platform/ScriptedPanels.h"

#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedPanels, AnswersAnAlertAndRecordsIt)
{
    ScriptedPanels &panels = TestEnvironment::scriptedPanels();
    // The test environment installs ScriptedPanels as the global Panels instance, so any code
    // calling Panels::instance() is answered from its queue.
    ASSERT_EQ(&Panels::instance(), &panels);
    // Queues button index 1 together with the text that the text field should return.
    panels.answerAlert(1, "renamed");

    AlertRequest request;
    request.messageText = "Title";
    request.informativeText = "error:-4";
    request.buttonTitles = {"OK", "Cancel"};
    request.hasTextField = true;
    request.textFieldText = "initial";
    const AlertResult result = Panels::instance().runAlert(request);

    EXPECT_EQ(result.buttonIndex, 1);
    // Index 1 maps to the second-button response.
    EXPECT_EQ(result.response(), AlertSecondButtonReturn);
    EXPECT_EQ(result.textFieldText, "renamed");
    ASSERT_EQ(panels.alerts().size(), 1);
    EXPECT_EQ(panels.alerts()[0].informativeText, "error:-4");
    EXPECT_EQ(panels.alerts()[0].buttonTitles, QStringList({"OK", "Cancel"}));
    EXPECT_EQ(panels.pendingAnswers(), 0);
}

TEST(ScriptedPanels, OpenPanelKeepsAllowedFilesOnly)
{
    ScriptedPanels &panels = TestEnvironment::scriptedPanels();
    // Answers are consumed one per call, in the order they were queued.
    panels.answerOpenPanel({"/m/a.MP4", "/m/b.txt", "/m/c.mov"});
    panels.answerOpenPanel({"/m/a.mp4", "/m/c.mov"});
    panels.answerOpenPanel({});
    panels.answerOpenPanel({"/m/a.mp4", "/m/b.txt"});

    OpenPanelRequest request;
    request.allowedExtensions = {"mp4", "mov"};
    request.allowsMultipleSelection = true;
    request.prompt = "OpenPanelOpenTitle";
    // Files whose extension is not allowed are dropped, ignoring case: b.txt goes and a.MP4 stays.
    EXPECT_EQ(Panels::instance().runOpenPanel(request), QStringList({"/m/a.MP4", "/m/c.mov"}));
    request.allowsMultipleSelection = false;
    // Without multiple selection, only the first remaining file is returned.
    EXPECT_EQ(Panels::instance().runOpenPanel(request), QStringList({"/m/a.mp4"}));
    // An empty answer gives an empty result, as a cancelled panel does.
    EXPECT_TRUE(Panels::instance().runOpenPanel(request).isEmpty()); // cancelled
    request.allowsMultipleSelection = true;
    request.allowsOtherFileTypes = true;
    // With other file types allowed, no filtering happens.
    EXPECT_EQ(Panels::instance().runOpenPanel(request), QStringList({"/m/a.mp4", "/m/b.txt"}));

    ASSERT_EQ(panels.openPanels().size(), 4);
    EXPECT_EQ(panels.openPanels()[0].prompt, "OpenPanelOpenTitle");
    EXPECT_EQ(panels.unansweredCount(), 0);
}

TEST(ScriptedPanels, FolderColourAndFontPanelsAnswerInOrder)
{
    ScriptedPanels &panels = TestEnvironment::scriptedPanels();
    panels.answerFolderPanel("/chosen");
    panels.answerColorPanel(QColor(33, 176, 235));
    // nullopt queues a cancelled colour panel.
    panels.answerColorPanel(std::nullopt);
    panels.answerFontPanel(QFont("DejaVu Sans", 20));

    EXPECT_EQ(Panels::instance().runFolderPanel({}), "/chosen");
    EXPECT_EQ(Panels::instance().runColorPanel(Qt::white), QColor(33, 176, 235));
    EXPECT_FALSE(Panels::instance().runColorPanel(Qt::black).has_value());
    const auto font = Panels::instance().runFontPanel(QFont());
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->pointSize(), 20);
    // The panels record the starting colour that each colour request passed in.
    EXPECT_EQ(panels.colorPanels(), QList<QColor>({Qt::white, Qt::black}));
}

TEST(ScriptedPanels, UnscriptedDialogFailsTheTestWithoutBlocking)
{
    // The harness turns an unanswered dialog into a test failure and answers "cancelled".
    AlertRequest unexpected;
    unexpected.messageText = "Unexpected";
    AlertResult result;
    QStringList files;
    // EXPECT_NONFATAL_FAILURE expects exactly one non-fatal failure whose message contains the
    // given text, so the harness's failure is absorbed here instead of failing this test.
    EXPECT_NONFATAL_FAILURE(result = Panels::instance().runAlert(unexpected), "no scripted answer");
    EXPECT_NONFATAL_FAILURE(files = Panels::instance().runOpenPanel(OpenPanelRequest{}), "open panel");
    EXPECT_EQ(result.buttonIndex, -1);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(TestEnvironment::scriptedPanels().unansweredCount(), 2);
}

TEST(Panels, AllowedExtensionsIgnoreCaseAndDots)
{
    // Matching ignores case and a leading dot and compares only the last extension; a name without
    // an extension fails, and an empty list allows every file.
    EXPECT_TRUE(Panels::hasAllowedExtension("/a/B.MKV", {"mkv"}));
    EXPECT_TRUE(Panels::hasAllowedExtension("/a/b.srt", {".SRT"}));
    EXPECT_FALSE(Panels::hasAllowedExtension("/a/b.srt.txt", {"srt"}));
    EXPECT_FALSE(Panels::hasAllowedExtension("/a/mkv", {"mkv"}));
    EXPECT_TRUE(Panels::hasAllowedExtension("/a/anything", {}));
}

TEST(QtPanels, OpenDialogListsPlainExtensionsAndMatchesThemIgnoringCase)
{
    QTemporaryDir folder(TestEnvironment::tempDir() + QStringLiteral("/open-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    // e.mov.txt ends in .txt, so it must not be shown.
    for (const char *name : {"a.MOV", "b.mov", "c.Mp4", "d.txt", "e.mov.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    OpenPanelRequest request;
    request.allowedExtensions = {"mp4", ".mov"};
    request.allowsMultipleSelection = true;
    QFileDialog dialog(nullptr, QString(), folder.path());
    QtPanels::setUpOpenDialog(dialog, request);
    dialog.show();

    // The leading dot of .mov is stripped, and both extensions share a single filter.
    EXPECT_EQ(dialog.nameFilters(), QStringList{"*.mp4 *.mov"});
    // Looks up the dialog's file type chooser by its object name; the test stops if the dialog has
    // none.
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), "*.mp4 *.mov");

    auto *model = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    const QModelIndex root = model->index(folder.path());
    QStringList shown;
    const auto listShown = [&] {
        shown.clear();
        for (int row = 0; row < model->rowCount(root); ++row)
            shown << model->index(row, 0, root).data().toString();
        shown.sort();
        return shown.size() >= 3;
    };
    // The file model fills in the background, so the test waits up to 10000 ms for three rows to
    // appear.
    EXPECT_TRUE(TestEnvironment::waitUntil(listShown, 10000));
    // Processing events once more and listing again catches rows that arrive after the third, such
    // as a file the filter should have hidden.
    TestEnvironment::processEvents();
    listShown();
    EXPECT_EQ(shown, (QStringList{"a.MOV", "b.mov", "c.Mp4"}));
    dialog.close();

    // Other types allowed: the listed types come first, every file is one pick away.
    request.allowsOtherFileTypes = true;
    QFileDialog any(nullptr, QString(), folder.path());
    QtPanels::setUpOpenDialog(any, request);
    // The catch-all filter comes second, and the listed types stay selected.
    EXPECT_EQ(any.nameFilters(), (QStringList{"*.mp4 *.mov", "*"}));
    EXPECT_EQ(any.selectedNameFilter(), "*.mp4 *.mov");
}

TEST(QtPanels, AnAlertWithAShortMessageIsWideEnoughForItsTitle)
{
    QtPanels panels;
    AlertRequest request;
    request.messageText = "Easy Cutter";
    request.informativeText = "Too short.";
    int width = 0, titleWidth = 0;
    // runAlert blocks in its own event loop; this zero-delay timer fires inside that loop,
    // measures the open dialog and accepts it so that the call returns.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QFont bold = dialog->font();
        bold.setBold(true);
        // Measures the title's width in a bold version of the dialog's font.
        titleWidth = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle());
        width = dialog->width();
        dialog->accept();
    });
    panels.runAlert(request);
    ASSERT_GT(titleWidth, 0);
    // The window manager's buttons and icon sit beside the title.
    EXPECT_GE(width, titleWidth + 120);
}
