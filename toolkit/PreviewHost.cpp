/*
 * Drives one RDMoviePlayer for a preview. open() builds the player, puts its view in the host and
 * installs a picture-shown block that records the drawn picture's time for shownTime(). seek()
 * clears that time, so readouts fall back to currentTime() until the next picture arrives. The
 * repeating timer is owned here, and close() and startTick() stop it before the player it reads is
 * replaced.
 */
#include "toolkit/PreviewHost.h"

#include "media/RDMoviePlayer.h"
#include "platform/CMTime.h"
#include "platform/Timer.h"
#include "platform/View.h"

#include <algorithm>

PreviewHost::~PreviewHost()
{
    close();
}

bool PreviewHost::open(const QString &path, platform::View *host, std::function<void()> didEnd)
{
    // Closing first means a failed open leaves no earlier player, tick or picture block behind.
    close();
    if (path.isEmpty() || !host)
        return false;
    std::unique_ptr<RDMoviePlayer> player = RDMoviePlayer::initWithString(path.toStdString(), host->bounds());
    if (!player)
        return false;
    m_player = std::move(player);
    // -1 means no picture has been drawn yet, so shownTime() uses currentTime() until the first
    // picture after the seek below.
    m_pictureSeconds = -1;
    m_player->seekTime(platform::CMTimeMake(1, 30));
    m_player->setPlayerDidEndBlock(std::move(didEnd));
    // close() takes the block back, so it never outlives this host.
    m_player->setPictureShownBlock([this](platform::CMTime time) {
        m_pictureSeconds = platform::CMTimeGetSeconds(time);
        if (m_shown)
            m_shown();
    });
    m_view = m_player->view();
    m_view->setParent(host);
    m_player->setFrame(host->bounds());
    m_view->show();
    return true;
}

void PreviewHost::setPlayer(std::shared_ptr<RDMoviePlayer> player)
{
    // Handing back the same player returns early, so close() does not stop the player that is
    // being kept.
    if (player == m_player)
        return;
    close();
    m_player = std::move(player);
}

void PreviewHost::close()
{
    // The tick must not outlive the player it reads.
    stopTick();
    if (m_player) {
        m_player->setPictureShownBlock({});
        m_player->stop();
    }
    m_player.reset();
    m_pictureSeconds = -1;
    m_view = nullptr;
}

void PreviewHost::fitInto(platform::View *host)
{
    if (!m_view || !host)
        return;
    // In Qt, reparenting hides a widget, so show() is called again only when the view actually
    // moved.
    const bool moved = m_view->parentWidget() != host;
    if (moved)
        m_view->setParent(host);
    // A platform::View takes the host bounds through setFrame; any other widget gets Qt geometry
    // with the size truncated to whole pixels.
    if (auto *view = qobject_cast<platform::View *>(m_view.data()))
        view->setFrame(host->bounds());
    else
        m_view->setGeometry(0, 0, int(host->bounds().width()), int(host->bounds().height()));
    if (moved)
        m_view->show();
}

double PreviewHost::duration() const
{
    return m_player ? platform::CMTimeGetSeconds(m_player->duration()) : 0;
}

double PreviewHost::currentTime() const
{
    return m_player ? platform::CMTimeGetSeconds(m_player->currentTime()) : 0;
}

double PreviewHost::pictureTime() const
{
    return m_player ? platform::CMTimeGetSeconds(m_player->pictureTime()) : 0;
}

double PreviewHost::shownTime() const
{
    if (!m_player)
        return 0;
    // Example: seek(12.5) sets -1, so 12.5-ish currentTime() is shown; once a picture stamped
    // 12.52 is drawn, 12.52 is shown.
    return m_pictureSeconds >= 0 ? m_pictureSeconds : currentTime();
}

void PreviewHost::seek(double seconds)
{
    if (!m_player)
        return;
    m_pictureSeconds = -1;
    // A timescale of 1e9 keeps the sought time to the nanosecond.
    m_player->seekTime(platform::CMTimeMakeWithSeconds(seconds, 1000000000));
    if (m_sought)
        m_sought();
}

double PreviewHost::fraction() const
{
    const double d = duration();
    // The negated test also treats a NaN duration as zero.
    if (!(d > 0))
        return 0;
    // Example: currentTime 10.2 of a 10.0 s file gives 1.0, not 1.02.
    return std::clamp(currentTime() / d, 0.0, 1.0);
}

void PreviewHost::startTick(std::function<void()> tick)
{
    stopTick();
    m_timer = platform::Timer::scheduled(0.1, true, [tick = std::move(tick)](platform::Timer &) { tick(); });
}

void PreviewHost::stopTick()
{
    // Invalidating stops the timer even when a copy from timer() keeps the object alive.
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}
