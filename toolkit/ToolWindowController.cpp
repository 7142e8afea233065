/*
 * Base controller of the tool windows. observeClose() arms the close handling: when the
 * controller's own window closes, the windowWillClose() hook runs once, WillCloseNotification is
 * posted, and the controller deletes itself once no work queued through dispatchOnMain() is
 * pending. In this file m_closed is set only by closewindow(), so without observeClose() the
 * controller never releases itself. Alerts and the finished panel restore the start button's title
 * from startButtonTitleKey(). chooseMediaFiles() opens the panel in the last folder used and
 * remembers the new one.
 */
#include "toolkit/ToolWindowController.h"

#include "controls/PNQButton.h"
#include "controls/PNQOpenAlert.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Panels.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "services/LanguageService.h"

#include <QFileInfo>
#include <QPointer>

ToolWindowController::ToolWindowController(QObject *parent) : platform::WindowController(parent)
{
    // The controller releases itself once its window has closed and its queued work has run.
    setReleasedWhenClosed(false);
}

ToolWindowController::~ToolWindowController()
{
    // This removes every observer registered for this object, including the close observer, whose
    // lambda holds `this`.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QString ToolWindowController::startButtonTitleKey() const
{
    return QStringLiteral(VW_KEY("StartExportTitle"));
}

void ToolWindowController::observeClose()
{
    // With a null sender it hears every window's close; closewindow() keeps only this controller's
    // window.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(platform::NSWindowWillCloseNotification), nullptr,
        [this](const platform::Notification &n) { closewindow(n); });
}

void ToolWindowController::closewindow(const platform::Notification &n)
{
    // Skips closes of other windows, a close before the window has loaded, and any repeat for the
    // same window, so the hook and the post run once.
    if (!isWindowLoaded() || n.object != window() || m_closed)
        return;
    m_closed = true;
    windowWillClose();
    // Posted with no object, so an observer cannot tell from the notification which tool window
    // closed.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(WillCloseNotification));
    // Deletes now only when no queued work is pending; otherwise the last queued block does it.
    releaseWhenDone();
}

void ToolWindowController::closeAction(QObject *)
{
    close();
    // stopModal() follows close() and ends the application's modal run.
    platform::Application::shared().stopModal();
}

void ToolWindowController::showSimpleAlert(const QString &message, int tag, bool fromExportEnd)
{
    // A message that arrives while an export runs (a field check, say) must not disarm that export. The
    // progress poll belongs to the export's job and ends with it.
    if (!isExportRunning() || fromExportEnd)
        resetStartTitle();
    platform::Window *win = isWindowLoaded() ? window() : nullptr;
    // Tag 1 shows the finished alert in place of the plain warning, using outputFolder() where
    // showExportFinished() uses the folder it is given.
    if (tag == 1) {
        PNQOpenAlert::showFinished(win, finishedMessageKey(), outputFolder());
        return;
    }
    platform::AlertRequest request;
    request.buttonTitles = {LanguageService::localizedStringForKey("OKBtnTitle")};
    // The heading is the window's title used as a text key. Without a loaded window, the heading
    // and the parent are both empty.
    request.messageText = win ? LanguageService::localizedStringForKey(win->title()) : QString();
    request.informativeText = message;
    request.style = platform::AlertRequest::Style::Warning;
    request.parent = win;
    platform::Panels::instance().runAlert(request);
}

void ToolWindowController::showExportFinished(const QString &folder)
{
    resetStartTitle();
    PNQOpenAlert::showFinished(isWindowLoaded() ? window() : nullptr, finishedMessageKey(), folder);
}

void ToolWindowController::resetStartTitle()
{
    // A window without a start button (null) has nothing to reset.
    if (PNQButton *button = startButton())
        button->setContentTitle(LanguageService::localizedStringForKey(startButtonTitleKey()));
}

QStringList ToolWindowController::chooseMediaFiles(const QStringList &allowedTypes, bool several)
{
    platform::OpenPanelRequest request;
    request.cancelTitle = LanguageService::localizedStringForKey("OpenPanelCancelTitle");
    request.prompt = LanguageService::localizedStringForKey("OpenPanelOpenTitle");
    request.allowsMultipleSelection = several;
    request.canChooseDirectories = false;
    request.canCreateDirectories = false;
    request.canChooseFiles = true;
    request.allowedExtensions = allowedTypes;
    // The list is what the panel shows first; the probe decides whether any other file is media.
    request.allowsOtherFileTypes = true;
    request.parent = isWindowLoaded() ? window() : nullptr;
    // Never the folder the application was started from: the user's last folder, else Videos.
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    const QString last = defaults.string(QString::fromLatin1(LastOpenFolderKey));
    // A stored path that is empty or no longer a folder also falls back.
    request.directory = !last.isEmpty() && QFileInfo(last).isDir()
                            ? last
                            : platform::Workspace::standardFolder(platform::StandardFolder::Movies);
    const QStringList urls = platform::Panels::instance().runOpenPanel(request);
    if (!urls.isEmpty()) {
        platform::log("urls:%@", urls.join(QStringLiteral(", ")));
        // Only a non-empty choice is stored: the folder of the first chosen file. A cancel keeps
        // the folder stored before.
        defaults.setValue(QString::fromLatin1(LastOpenFolderKey), QFileInfo(urls.first()).absolutePath());
    }
    return urls;
}

void ToolWindowController::dispatchOnMain(std::function<void()> fn)
{
    // Counted before queueing so that a close while the block waits does not delete the
    // controller; the QPointer guards against deletion by any other route.
    ++m_pendingMainWork;
    QPointer<ToolWindowController> self(this);
    platform::dispatchMain([self, fn = std::move(fn)] {
        if (!self)
            return;
        --self->m_pendingMainWork;
        // After a close, queued work is dropped but still counted down, and the block then
        // releases the controller if it was the last.
        if (!self->m_closed)
            fn();
        self->releaseWhenDone();
    });
}

void ToolWindowController::releaseWhenDone()
{
    // deleteLater() and not delete, because this runs from inside the controller's own
    // notification handler or queued block.
    if (m_closed && m_pendingMainWork == 0)
        deleteLater();
}
