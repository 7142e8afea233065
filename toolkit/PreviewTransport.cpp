/*
 * Keeps a preview's transport state over its PreviewHost. play() and pause() flip m_playing, start
 * or stop the host's tick and mark both play buttons. tick() pushes the playhead into the bar and
 * labels. setMuted() keeps the player volume, the button images and the slider in step. The
 * controls are held as QPointers, so a control the window has deleted is skipped.
 */
#include "toolkit/PreviewTransport.h"

#include "controls/PNQButton.h"
#include "controls/RDCutProgressView.h"
#include "controls/RDProgressSlider.h"
#include "controls/TextLabel.h"
#include "media/RDMoviePlayer.h"
#include "model/HelpClass.h"
#include "platform/Log.h"
#include "toolkit/PreviewHost.h"

#include <QThread>

void PreviewTransport::setControls(const Controls &controls)
{
    m_play = controls.play;
    m_trimPlay = controls.trimPlay;
    m_bar = controls.bar;
    m_left = controls.left;
    m_right = controls.right;
    m_volume = controls.volume;
    m_slider = controls.slider;
    m_logsTicks = controls.logsTicks;
    m_tickBeforePlay = controls.tickBeforePlay;
    m_pauseWaitMicroseconds = controls.pauseWaitMicroseconds;
    // The position label moves to the picture on screen once it is drawn.
    if (m_left)
        m_preview.setPictureObserver([this] { showPosition(); });
}

void PreviewTransport::play()
{
    if (!m_preview.player())
        return;
    m_playing = true;
    // The tick belongs to the preview, which goes before this transport's window.
    if (m_tickBeforePlay)
        m_preview.startTick([this] { tick(); });
    m_preview.player()->play();
    if (!m_tickBeforePlay)
        m_preview.startTick([this] { tick(); });
    // Both play buttons follow the state; a null or deleted one is skipped.
    for (PNQButton *button : {m_play.data(), m_trimPlay.data()})
        if (button)
            button->setSelected(true);
}

void PreviewTransport::pause()
{
    if (!m_preview.player())
        return;
    m_playing = false;
    // The main thread sleeps here while the player keeps running; for example, 200000 means 0.2 s
    // more playback.
    if (m_pauseWaitMicroseconds > 0)
        QThread::usleep(static_cast<unsigned long>(m_pauseWaitMicroseconds));
    m_preview.player()->pause();
    // The tick stops and the buttons are deselected only after the player has paused.
    stopped();
}

void PreviewTransport::stopped()
{
    m_playing = false;
    m_preview.stopTick();
    for (PNQButton *button : {m_play.data(), m_trimPlay.data()})
        if (button)
            button->setSelected(false);
}

void PreviewTransport::tick()
{
    const double current = m_preview.currentTime();
    const double duration = m_preview.duration();
    // Only the tick stops here; m_playing and the buttons stay as they are. The current > 0 test
    // keeps a player reporting 0 of 0 ticking, while 10.0 of 10.0 stops it and this last tick
    // still shows progress 1.
    if (current >= duration && current > 0)
        m_preview.stopTick();
    const float progress = float(m_preview.fraction());
    if (m_logsTicks)
        platform::log("player_progress:%f", progress);
    if (m_bar)
        m_bar->setProgress(progress);
    showPosition();
}

void PreviewTransport::showPosition()
{
    // The position shows the drawn picture's time, which can differ from the playhead the bar
    // uses.
    if (m_left)
        m_left->setText(HelpClass::returnTimeToStr(float(m_preview.shownTime())));
    if (m_right)
        m_right->setText(HelpClass::returnTimeToStr(float(m_preview.duration())));
}

void PreviewTransport::setMuted(bool muted)
{
    m_muted = muted;
    if (m_volume)
        m_volume->setStateImages(muted ? QStringLiteral("Cut/btnCloseVolume")
                                       : QStringLiteral("Cut/btnOpenVolume"));
    if (m_preview.player())
        m_preview.player()->SetVolume(muted ? 0.0 : 1.0);
    if (m_slider)
        m_slider->setProgress(muted ? 0.0f : 0.5f);
}
