/*
 * Drives the open-file alert through its modal session and checks what it shows, what it reports
 * and where it sits. Each modal test queues its answer with whenShown before entering runModal, so
 * the answer runs inside the modal loop on the dialog that loop shows. give turns an Answer into
 * clicks or keys on the check box and the OK button. SelectedOkBlock hears the box's state,
 * showFinished returns that state and reveals the output file only when it is true, and a closed
 * dialog is gone once deferred deletes run.
 */
#include "controls/PNQOpenAlert.h"

#include "services/LanguageService.h"
#include "controls/ImageView.h"
#include "controls/TextLabel.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Runs `answer` on the dialog once its modal session has started.
void whenShown(std::function<void(PNQOpenAlert *)> answer)
{
    // A zero-delay timer fires only when the event loop runs again, which is the loop runModal
    // starts, so the dialog is already the modal window by then.
    QTimer::singleShot(0, [answer] {
        platform::Window *window = platform::Application::shared().modalWindow();
        auto *alert = window ? qobject_cast<PNQOpenAlert *>(window->windowController()) : nullptr;
        // With no modal alert the assertion ends the lambda before answer is called, so answer is
        // never given null.
        ASSERT_NE(alert, nullptr) << "the dialog runs modally";
        answer(alert);
    });
}

QString outputFile()
{
    // An empty file at a known path gives the reveal a real file; the path is returned whether or
    // not open succeeds.
    const QString path = TestEnvironment::tempDir() + "/finished.mp4";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// Each way a user can end the dialog; the tests pair each one with whether the box counts as
// ticked.
enum class Answer { OkWithBox, OkWithoutBox, CloseButton, Escape, ReturnWithBox, Enter };

void give(PNQOpenAlert *alert, Answer answer)
{
    switch (answer) {
    case Answer::OkWithBox:
        // The first click ticks the box, which starts unticked, and OK then confirms it.
        QTest::mouseClick(alert->openBtn(), Qt::LeftButton);
        QTest::mouseClick(alert->okBtn(), Qt::LeftButton);
        break;
    case Answer::OkWithoutBox:
        QTest::mouseClick(alert->okBtn(), Qt::LeftButton);
        break;
    case Answer::CloseButton:
        alert->openBtn()->setChecked(true); // a box ticked but not confirmed counts for nothing
        alert->window()->close();
        break;
    case Answer::Escape:
        alert->openBtn()->setChecked(true);
        // Escape cancels like the close button, so the ticked box is again reported as false.
        QTest::keyClick(alert->openBtn(), Qt::Key_Escape);
        break;
    case Answer::ReturnWithBox:
        QTest::mouseClick(alert->openBtn(), Qt::LeftButton); // the box keeps the focus
        // Return on the focused box still confirms the dialog, and the ticked box is reported as
        // true.
        QTest::keyClick(alert->openBtn(), Qt::Key_Return);
        break;
    case Answer::Enter:
        // Enter on OK confirms with the box unticked.
        QTest::keyClick(alert->okBtn(), Qt::Key_Enter);
        break;
    }
}

} // namespace

TEST(PNQOpenAlert, FillsTitleMessageAndButtons)
{
    QPointer<PNQOpenAlert> alert = new PNQOpenAlert;
    alert->setWindowTitle("My clip - already localised");
    // Calling window() builds the window and its controls before their texts are read.
    alert->window();
    EXPECT_EQ(alert->window()->title(), "My clip - already localised")
        << "a text that is no key shows unchanged";
    EXPECT_EQ(alert->titleLabel()->text(), LanguageService::localizedStringForKey("InformationLabelTitle"));
    // A missing key would show unchanged, so this rules out the lookup passing only because it
    // returned the key itself.
    EXPECT_NE(alert->titleLabel()->text(), "InformationLabelTitle");
    EXPECT_EQ(alert->openBtn()->text(), LanguageService::localizedStringForKey("OpenfileTitle"));
    EXPECT_EQ(alert->okBtn()->text(), LanguageService::localizedStringForKey("OKBtnTitle"));
    EXPECT_FALSE(alert->appIconView()->image().isNull());
    delete alert;

    QPointer<PNQOpenAlert> keyed = new PNQOpenAlert;
    // setInfomation takes a localisation key: the label shows its text and the window title
    // switches to the localised Title.
    keyed->setInfomation("Editfinishedstring");
    keyed->window();
    EXPECT_EQ(keyed->window()->title(), LanguageService::localizedStringForKey("Title"));
    EXPECT_EQ(keyed->titleLabel()->text(), LanguageService::localizedStringForKey("Editfinishedstring"));
    delete keyed;
}

TEST(PNQOpenAlert, ReportsTheCheckBoxOnceAndEndsItsModalSession)
{
    struct Case
    {
        Answer answer;
        bool expected;
    } cases[] = {
        {Answer::OkWithBox, true},
        {Answer::OkWithoutBox, false},
        {Answer::CloseButton, false},
        {Answer::Escape, false},
        {Answer::ReturnWithBox, true},
        {Answer::Enter, false},
    };
    // Each case gets a new dialog, since a closed one is deleted.
    for (const Case &c : cases) {
        QPointer<PNQOpenAlert> alert = new PNQOpenAlert;
        std::vector<bool> results;
        // Every call is kept, so a second report from one answer shows up as a size above one.
        alert->SelectedOkBlock = [&](bool on) { results.push_back(on); };
        // The lambda holds c by reference; it runs inside runModal, while c is still in scope.
        whenShown([&](PNQOpenAlert *shown) { give(shown, c.answer); });
        const int code = platform::Application::shared().runModal(alert->window());
        // The session must end through the dialog's own response, not ModalResponseAbort.
        EXPECT_NE(code, platform::Application::ModalResponseAbort);
        ASSERT_EQ(results.size(), 1u) << "answer " << int(c.answer);
        EXPECT_EQ(results[0], c.expected) << "answer " << int(c.answer);
        EXPECT_FALSE(platform::Application::shared().isModal());
        // The dialog's deletion is deferred, so it is only gone after deferred deletes run.
        TestEnvironment::processDeferredDeletes();
        EXPECT_TRUE(alert.isNull()) << "the dialog goes away after closing";
    }
}

TEST(PNQOpenAlert, OkWithoutACallbackLeavesTheDialogOpen)
{
    QPointer<PNQOpenAlert> alert = new PNQOpenAlert;
    alert->window()->makeKeyAndOrderFront();
    // With no SelectedOkBlock set, OK does nothing: the dialog neither closes nor goes away.
    QTest::mouseClick(alert->okBtn(), Qt::LeftButton);
    TestEnvironment::processEvents();
    ASSERT_FALSE(alert.isNull());
    EXPECT_TRUE(alert->window()->isVisible());

    // Set later, the callback hears the OK and the dialog closes.
    std::optional<bool> heard;
    alert->SelectedOkBlock = [&](bool on) { heard = on; };
    QTest::mouseClick(alert->okBtn(), Qt::LeftButton);
    EXPECT_EQ(heard, std::optional<bool>(false));
    // The check guards the dereference in case the dialog has already been deleted.
    if (alert)
        EXPECT_FALSE(alert->window()->isVisible());
    TestEnvironment::processDeferredDeletes();
}

TEST(PNQOpenAlert, RevealsTheOutputOnlyWhenAsked)
{
    struct Case
    {
        Answer answer;
        bool revealed;
    } cases[] = {
        {Answer::OkWithBox, true},
        {Answer::OkWithoutBox, false},
        {Answer::CloseButton, false},
        {Answer::Escape, false},
    };
    const QString path = outputFile();
    platform::Window tool(platform::Size{800, 600});
    tool.setTitle("Editor");
    tool.setFrame(platform::makeRect(100, 100, 800, 600));
    for (const Case &c : cases) {
        // Cleared for each case so the list holds only this answer's reveals.
        TestEnvironment::recordingWorkspace().clear();
        std::optional<platform::Rect> dialogFrame;
        QString dialogTitle;
        whenShown([&](PNQOpenAlert *shown) {
            dialogFrame = shown->window()->frame();
            dialogTitle = shown->window()->title();
            give(shown, c.answer);
        });
        // showFinished runs the dialog modally over tool and returns whether the box was
        // confirmed; a true answer also reveals path.
        const bool on = PNQOpenAlert::showFinished(&tool, "Editfinishedstring", path);
        EXPECT_EQ(on, c.revealed);
        EXPECT_EQ(TestEnvironment::recordingWorkspace().revealedFiles(),
                  c.revealed ? QStringList{path} : QStringList{})
            << "answer " << int(c.answer);
        // The dialog takes the tool window's title as its own.
        EXPECT_EQ(dialogTitle, "Editor");
        ASSERT_TRUE(dialogFrame);
        EXPECT_EQ(dialogFrame->size, (platform::Size{PNQOpenAlert::width, PNQOpenAlert::height}));
    }
}

TEST(PNQOpenAlert, GrowsToShowALongToolTitleWholeAndKeepsItsButtonInside)
{
    platform::Window tool(platform::Size{800, 600});
    tool.setTitle(QString::fromUtf8("Musik hinzuf\u00fcgen oder entfernen"));
    tool.setFrame(platform::makeRect(100, 100, 800, 600));
    std::optional<platform::Rect> frame;
    QRect ok, window;
    whenShown([&](PNQOpenAlert *shown) {
        frame = shown->window()->frame();
        ok = shown->okBtn()->geometry();
        window = shown->window()->contentView()->rect();
        give(shown, Answer::OkWithoutBox);
    });
    // An empty path with an unticked box reveals nothing; only the layout is checked.
    PNQOpenAlert::showFinished(&tool, "Editfinishedstring", QString());
    ASSERT_TRUE(frame);
    // A title too wide for the default width makes the dialog grow past PNQOpenAlert::width, still
    // centred on the tool window within 4 points.
    EXPECT_GE(frame->width(), platform::Window::widthShowingTitle(tool.title()));
    EXPECT_GT(frame->width(), PNQOpenAlert::width);
    EXPECT_NEAR(frame->minX() + frame->width() / 2, tool.frame().minX() + tool.frame().width() / 2, 4.0);
    EXPECT_TRUE(window.contains(ok)) << "OK at the right edge of the wider window";
    // The OK button follows the right edge as the window grows, instead of staying where the
    // narrow layout put it.
    EXPECT_GT(ok.right(), window.width() - 20);
}

TEST(PNQOpenAlert, CentresOverTheToolWindow)
{
    // Worked example: a 338 by 114 dialog over an 800 by 600 window at (100, 50) sits (800 − 338)
    // / 2 = 231 and (600 − 114) / 2 = 243 in from that corner.
    const platform::Rect frame = PNQOpenAlert::frameCenteredOver(platform::makeRect(100, 50, 800, 600));
    EXPECT_EQ(frame, platform::makeRect(100 + 231, 50 + 243, 338, 114));
}
