/*
 * Sizes and places a tool window against its screen's available area. area() gives that area, with
 * title-bar room added when the frame carries no decoration. fitHeight() picks a content height
 * for it, and placeWithHeight() resizes the window, then slides it vertically into the area.
 */
#include "toolkit/WindowOnScreen.h"

#include "platform/Window.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

int decorationHeight(const platform::Window &window)
{
    // Zero when the platform reports no decoration around the content.
    return window.frameGeometry().height() - window.geometry().height();
}

} // namespace

QRect WindowOnScreen::area(const platform::Window &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : window.frameGeometry();
    area.setTop(area.top() + (decorationHeight(window) > 0 ? 0 : TitleBarRoom));
    return area;
}

double WindowOnScreen::fitHeight(const platform::Window &window, double wanted, double least)
{
    // Example: an area 700 high with 30 points of decoration gives min(800, 670) = 670 for a
    // wanted 800. If the area is only 400, `least` (say 500) wins even past the screen.
    return std::max(std::min(wanted, double(area(window).height() - decorationHeight(window))), least);
}

void WindowOnScreen::placeWithHeight(platform::Window &window, double height)
{
    platform::Rect frame = window.frame();
    frame.size.height = height;
    window.setFrame(frame);
    const QRect allowed = area(window);
    const QRect now = window.frameGeometry();
    // The top is clamped to the area: a window too tall for the area is pinned at the area's top.
    const int top = std::max(allowed.top(), std::min(now.top(), allowed.bottom() - now.height() + 1));
    if (top != now.top())
        window.move(window.pos() + QPoint(0, top - now.top()));
}
