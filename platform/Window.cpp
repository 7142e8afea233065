/*
 * Implements a top-level Qt widget that reports its frame with a bottom-left origin and posts
 * window notifications. The constructor nests a content view inside a frame view, and
 * layoutViews() lays out the optional header strip and the content directly. setFrame() records
 * the size it asks for before resizing, so resizeEvent() can tell code-driven resizes from user
 * drags. Each user resize restarts a single-shot timer whose timeout posts the end of the live
 * resize. closeEvent() posts WillClose once per shown period, guarded by m_open.
 */
#include "platform/Window.h"

#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/View.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include <cmath>

namespace platform {

namespace {

double screenHeight(const QWidget *widget)
{
    // Falls back to the primary screen while the widget has none; with no screen at all the flip
    // uses a height of 0.
    const QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

} // namespace

double Window::widthShowingTitle(const QString &title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    // Qt shows the application's name after a window's own title, as the window manager gets it.
    const QString name = QGuiApplication::applicationDisplayName();
    // Example: title "Clip" with display name "Player" measures "Clip — Player"; a title equal to
    // the name is measured alone.
    const QString shown = name.isEmpty() || title == name ? title : title + QString::fromUtf8(" \u2014 ") + name;
    // The icon on one side and three buttons on the other.
    return QFontMetrics(font).horizontalAdvance(shown) + 160;
}

Window::Window(Size contentSize, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    m_frameView = new View(makeRect(0, 0, contentSize.width, contentSize.height), this);
    m_contentView = new View(m_frameView->bounds(), m_frameView);
    m_contentView->setAutoresizingMask(View::WidthSizable | View::HeightSizable);
    // Recorded before resize() so that this resize counts as coming from code.
    m_programmaticSize = QSize(int(std::lround(contentSize.width)), int(std::lround(contentSize.height)));
    resize(m_programmaticSize);
    // Starting at this size means the resize event a hidden window gets when first shown posts no
    // DidResize.
    m_lastSize = m_programmaticSize;
    m_liveResizeTimer.setSingleShot(true);
    m_liveResizeTimer.setInterval(liveResizeQuietMs);
    connect(&m_liveResizeTimer, &QTimer::timeout, this, [this] { post(NSWindowDidEndLiveResizeNotification); });
}

Window::~Window() = default;

void Window::post(const char *name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this);
}

Rect Window::frame() const
{
    const QRect g = geometry();
    // Flips y: on a 1080-high screen, a widget at y 100 and 600 high gives a frame y of 1080 - 100
    // - 600 = 380.
    return makeRect(g.x(), screenHeight(this) - g.y() - g.height(), g.width(), g.height());
}

void Window::setFrame(const Rect &frame)
{
    const int w = int(std::lround(frame.width()));
    const int h = int(std::lround(frame.height()));
    // Stored before resize() so resizeEvent() finds the new size equal to it and posts no
    // live-resize notifications.
    m_programmaticSize = QSize(w, h);
    move(int(std::lround(frame.minX())), int(std::lround(screenHeight(this) - frame.maxY())));
    resize(w, h);
    layoutViews();
}

void Window::setContentSize(Size size)
{
    // Keeps the top edge fixed: the new minY is the old maxY minus the new height.
    setFrame(makeRect(frame().minX(), frame().maxY() - size.height, size.width, size.height));
}

Size Window::minSize() const
{
    return Size{double(minimumWidth()), double(minimumHeight())};
}

void Window::setMinSize(Size size)
{
    // Rounds up so the minimum is never below the fractional size asked for.
    setMinimumSize(int(std::ceil(size.width)), int(std::ceil(size.height)));
}

void Window::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    m_frameView->setBackgroundColor(color);
    if (m_titlebarView)
        m_titlebarView->setBackgroundColor(color);
}

void Window::setTitlebarAppearsTransparent(bool on)
{
    // Returning early avoids creating a second strip over the first.
    if (on == titlebarAppearsTransparent())
        return;
    if (on) {
        m_titlebarView = new View(m_frameView);
        m_titlebarView->setBackgroundColor(m_backgroundColor);
        m_titlebarView->setAutoresizingMask(View::WidthSizable | View::MinYMargin);
    } else {
        delete m_titlebarView;
        m_titlebarView = nullptr;
    }
    layoutViews();
}

void Window::layoutViews()
{
    // Direct, not through resize events: a hidden window receives those only when it is shown.
    const Rect all = makeRect(0, 0, width(), height());
    m_frameView->setFrame(all);
    const double header = m_titlebarView ? titlebarHeight : 0;
    if (m_titlebarView)
        m_titlebarView->setFrame(makeRect(0, all.height() - header, all.width(), header));
    // Example: 500 high with a strip gives the strip 470 to 500 and the content 0 to 470; max()
    // keeps the height at 0 when the window is under 30 high.
    m_contentView->setFrame(makeRect(0, 0, all.width(), std::max(0.0, all.height() - header)));
}

void Window::center()
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // A window nearly as tall as the screen, centred, would have its bottom edge and its Start button
    // pushed off by the title bar the window manager adds above it.
    const int decoration = frameGeometry().height() - height();
    // Before the first show the frame has no decoration yet, so the fixed allowance stands in for
    // it.
    const int titleBar = decoration > 0 ? decoration : TitleBarRoom;
    const int centred = area.y() + (area.height() - height()) / 2;
    move(area.x() + (area.width() - width()) / 2,
         std::max(area.y(), std::min(centred, area.y() + area.height() - height() - titleBar)));
}

void Window::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}

void Window::toggleFullScreen()
{
    if (!m_fullScreen) {
        post(NSWindowWillEnterFullScreenNotification);
        m_fullScreen = true;
        showFullScreen();
        post(NSWindowDidEnterFullScreenNotification);
    } else {
        m_fullScreen = false;
        showNormal();
        post(NSWindowDidExitFullScreenNotification);
    }
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
    // Layout still runs for an unchanged size; only the notifications are skipped.
    if (size() == m_lastSize)
        return;
    m_lastSize = size();
    // A size differing from the recorded one counts as a user resize unless the full-screen state
    // is changing.
    const bool fromCode = size() == m_programmaticSize || m_fullScreen != isFullScreen();
    // Only the first user resize in a quiet period posts WillStart, since later ones find the
    // timer running.
    if (!fromCode && !m_liveResizeTimer.isActive())
        post(NSWindowWillStartLiveResizeNotification);
    post(NSWindowDidResizeNotification);
    if (!fromCode)
        m_liveResizeTimer.start();
}

void Window::showEvent(QShowEvent *event)
{
    m_open = true;
    QWidget::showEvent(event);
}

void Window::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && !isFullScreen() && m_fullScreen) {
        // Left full screen by other means than toggleFullScreen() (the window manager).
        m_fullScreen = false;
        post(NSWindowDidExitFullScreenNotification);
    }
    QWidget::changeEvent(event);
}

void Window::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // An ignored close, or one while the window is not open, posts nothing, so WillClose comes
    // once per close.
    if (!event->isAccepted() || !m_open)
        return;
    m_open = false;
    // A pending live resize is ended first, so listeners always get DidEnd before WillClose.
    if (m_liveResizeTimer.isActive()) {
        m_liveResizeTimer.stop();
        post(NSWindowDidEndLiveResizeNotification);
    }
    post(NSWindowWillCloseNotification);
    Application::shared().windowDidClose(this);
    emit didClose();
}

} // namespace platform
