#pragma once
// A tool window that folds and unfolds its format band on a short screen: how tall it may be, and where
// it goes, so that the whole window stays on the screen however often it is folded and unfolded.
#include "platform/Window.h"

#include <QRect>

class WindowOnScreen
{
public:
    // Room kept above the window for a window manager's title bar while the frame does not include one.
    static constexpr int TitleBarRoom = platform::Window::TitleBarRoom;

    // The part of the screen the window's frame may take: its screen less the screen's panels, and less
    // room for a title bar while the frame shows none.
    static QRect area(const platform::Window &window);
    // The content height to give for `wanted`: as much of it as the area allows, but never under `least`.
    static double fitHeight(const platform::Window &window, double wanted, double least);
    // Gives the window's content `height`, keeping its bottom edge (so the output row and Start stay where
    // they were) unless that takes it off the screen; then moves it as little as needed to lie on the area.
    // The caller sets the size limits that allow `height` first.
    static void placeWithHeight(platform::Window &window, double height);
};
