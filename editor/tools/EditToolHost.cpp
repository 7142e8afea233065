/*
 * Shared helpers for tools: a refresh of a paused preview, and the picture's size on screen.
 */
#include "editor/tools/EditToolHost.h"

#include "media/RDMoviePlayer.h"

void refreshPausedPreview(const EditToolHost &host)
{
    if (host.rdPlayer() && !host.isPlaying())
        host.rdPlayer()->Refresh();
}

platform::Size EditToolHost::displaySize() const
{
    const platform::Size v = videoSize();
    const double shape = pixelAspect();
    // A shape of 0 or below keeps the stored width; 720 at 1.5 gives 1080.
    return platform::Size{shape > 0 ? v.width * shape : v.width, v.height};
}
