/*
 * Keeps the bar under the preview in step with playback. rebuild() recreates the slider and the
 * trim bar inside the host view and makes the readout labels once, and layout() moves them when
 * that view is resized. showPosition() picks the moment to show. showMoment() turns it into a
 * fraction for both bars and the music callback and fills the readouts. skipDeletedSection()
 * passes the trim range to the player when delete mode is on.
 */
#include "editor/EditorPreviewFollow.h"

#include "model/HelpClass.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/View.h"
#include "media/RDMoviePlayer.h"
#include "platform/CMTime.h"
#include "toolkit/PreviewHost.h"
#include "toolkit/TimeFieldGroup.h"
#include "toolkit/TrimPanel.h"

#include <algorithm>

namespace {

void setText(platform::TextField *field, const QString &text)
{
    // A label may already be destroyed (its QPointer is then null), so a write to it is dropped.
    if (field)
        field->setStringValue(text);
}

} // namespace

void EditorPreviewFollow::rebuild(platform::View *bar, RDProgressSliderDelegate *sliderDelegate,
                                  RDCutProgressViewDelegate *barDelegate, bool trimShown)
{
    m_bar = bar;
    // The old bars are destroyed before new ones are made; on the first call both pointers are
    // null and deleting them does nothing.
    delete m_slider;
    delete m_trimBar;
    const double W = bar->frame().width();
    const double H = bar->frame().height();
    // Both bars leave 95 points on each side: with W = 600 they start at 95 and are 410 wide. The
    // vertical term centres them and shifts them 10 down.
    m_slider = new RDProgressSlider(platform::makeRect(95, (H - 20) / 2 + 10, W - 190, 20), bar);
    m_slider->setDelegate(sliderDelegate);
    m_trimBar = new RDCutProgressView(platform::makeRect(95, (H - 30) / 2 + 10, W - 190, 30), bar);
    m_trimBar->setDelegate(barDelegate);
    // A new bar starts in keep mode, and the trim panel is handed it because its old bar was just
    // deleted.
    m_trimBar->setIsFanxuan(false);
    m_trim.setBar(m_trimBar);
    m_slider->setVisible(!trimShown);
    m_trimBar->setVisible(trimShown);

    // The readouts outlive rebuilds; only the bars are remade.
    if (!m_currentTimeLabel) {
        auto label = [bar](const platform::Rect &frame) {
            auto *field = new platform::TextField(frame, bar);
            field->setStringValue(QStringLiteral("00:00:00"));
            field->setTextColor(Qt::black);
            field->setFieldFont(platform::FontAlias::systemFont(12)); // "00:00:00.00" whole in 80 points
            field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            field->setBordered(false);
            field->setEditable(false);
            return field;
        };
        m_currentTimeLabel = label(platform::makeRect(15, (H - 26) / 2 + 6, 80, 26));
        m_totalTimeLabel = label(platform::makeRect(W - 95, (H - 26) / 2 + 6, 80, 26));
    }
    if (!m_mCurrentTimeLabel) {
        // The long forms of the position and the length, for layouts that show them apart from the bar.
        m_mCurrentTimeLabel = new platform::TextField(platform::Rect{}, bar);
        m_mTotaldurationLabel = new platform::TextField(platform::Rect{}, bar);
        m_mCurrentTimeLabel->setHidden(true);
        m_mTotaldurationLabel->setHidden(true);
    }
}

void EditorPreviewFollow::layout()
{
    if (!m_bar)
        return;
    using platform::makeRect;
    // Frames come from the bar view's current size; here the slider is 17 high and the total
    // readout sits 90 from the right edge.
    const platform::Rect bar = m_bar->frame();
    if (m_slider)
        m_slider->setFrame(makeRect(95, (bar.height() - 17) / 2 + 10, bar.width() - 190, 17));
    if (m_trimBar)
        m_trimBar->setFrame(makeRect(95, (bar.height() - 30) / 2 + 10, bar.width() - 190, 30));
    if (m_currentTimeLabel)
        m_currentTimeLabel->setFrame(makeRect(15, (bar.height() - 26) / 2 + 6, 80, 26));
    if (m_totalTimeLabel)
        m_totalTimeLabel->setFrame(makeRect(bar.width() - 90, (bar.height() - 26) / 2 + 6, 80, 26));
}

void EditorPreviewFollow::showTimeLabels(float current, float duration)
{
    auto text = [](float x) {
        int h, m, sec, cc;
        // Each time is split into hours, minutes, seconds and hundredths before it is formatted.
        TimeFieldGroup::split(x, h, m, sec, cc);
        return HelpClass::retrnTimeToStr(h, m, sec, cc);
    };
    setText(m_currentTimeLabel, text(current));
    setText(m_totalTimeLabel, text(duration));
}

void EditorPreviewFollow::showSought(double seconds)
{
    int h, m, sec, cc;
    TimeFieldGroup::split(float(seconds), h, m, sec, cc);
    setText(m_currentTimeLabel, HelpClass::retrnTimeToStr(h, m, sec, cc));
}

void EditorPreviewFollow::showStartAndLength()
{
    setText(m_mCurrentTimeLabel, HelpClass::returnTimeToStr(0));
    setText(m_mTotaldurationLabel, HelpClass::returnTimeToStr(float(m_preview.duration())));
}

void EditorPreviewFollow::showPosition()
{
    // Paused, the moment is the picture's, which "[" and "]" take; the clock may stand a little past it.
    const bool playing = isPlaying && isPlaying();
    showMoment(playing ? m_preview.currentTime() : m_preview.pictureTime());
}

void EditorPreviewFollow::showMoment(double cur)
{
    const double dur = m_preview.duration();
    // A length of zero or less gives 0 instead of a division; 15 s into 60 s gives 0.25.
    const float p = dur > 0 ? float(cur / dur) : 0.0f;
    platform::log("player_progress:%f", double(p));
    // Both bars, the hidden one too: a tab switch shows the other, and it must show the same moment.
    if (m_slider)
        m_slider->setProgress(p);
    if (m_trimBar)
        m_trimBar->setProgress(p);
    // followMusic is optional and is skipped when unset.
    if (followMusic)
        followMusic(p);
    showTimeLabels(float(cur), float(dur));
    setText(m_mCurrentTimeLabel, HelpClass::returnTimeToStr(float(cur)));
}

void EditorPreviewFollow::skipDeletedSection()
{
    // Delete mode is read from the trim bar; with no bar, 0 to 0 is passed.
    skipDeletedSection(m_trimBar && m_trimBar->isFanxuan());
}

void EditorPreviewFollow::skipDeletedSection(bool deleting)
{
    const auto &player = m_preview.player();
    if (!player)
        return;
    // Outside delete mode both ends are 0. The trim range is in microseconds, hence the timescale
    // of 1,000,000: a value of 2,500,000 is 2.5 s.
    const double start = deleting ? m_trim.range().start : 0.0;
    const double stop = deleting ? m_trim.range().stop : 0.0;
    // The player jumps over it on its own thread, picture by picture: no timer decides when.
    player->setSkippedSection(platform::CMTimeMake(int64_t(start), 1000000),
                              platform::CMTimeMake(int64_t(stop), 1000000));
}
