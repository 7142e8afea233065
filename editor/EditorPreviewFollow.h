#pragma once
// What under the editor's preview follows its picture: the position slider and the trim bar (the trim
// tab shows the bar, every other tab the slider), the position and length readouts beside them, and the
// long-form position and length labels. Both bars and every readout say one moment: the time of the
// picture on screen while paused, the playing clock on the 0.1 s tick. The music tool's range slider is
// told the same fraction (followMusic). In delete mode the player is told the deleted section, which it
// never plays. The window hosts it and decides when to show; it reads the window's PreviewHost and
// TrimPanel. Main thread only.
#include "controls/RDCutProgressView.h"
#include "controls/RDProgressSlider.h"
#include "platform/TextField.h"

#include <QPointer>

#include <functional>
#include <memory>

class PreviewHost;
class TrimPanel;

namespace platform {
class View;
}

class EditorPreviewFollow
{
public:
    EditorPreviewFollow(PreviewHost &preview, TrimPanel &trim) : m_preview(preview), m_trim(trim) {}

    // Remakes the slider and the trim bar (keep mode, the trim panel's bar) in `bar`, both reporting to
    // the window, only the one of the tab shown visible; the labels are made the first time only.
    void rebuild(platform::View *bar, RDProgressSliderDelegate *sliderDelegate,
                 RDCutProgressViewDelegate *barDelegate, bool trimShown);
    // The slider, the trim bar and the two readouts laid out for the bar view's size.
    void layout();

    // The bars, the music range's tick and the readouts at `seconds`.
    void showMoment(double seconds);
    // The same at the preview's position: the picture's time while paused, the clock while playing.
    void showPosition();
    // The two readouts, in hours, minutes, seconds and hundredths.
    void showTimeLabels(float current, float duration);
    // The position readout alone (a drag of a bar).
    void showSought(double seconds);
    // The long-form labels at 0 and the preview's length.
    void showStartAndLength();
    // Tells the player the deleted section in delete mode (nothing otherwise): playing, it never shows a
    // picture of it and goes on from its end as it reaches its start.
    void skipDeletedSection();
    // The same for the mode about to be shown (`deleting`), before the trim bar shows it.
    void skipDeletedSection(bool deleting);

    // Told the position as a fraction of the length at each showMoment().
    std::function<void(float fraction)> followMusic;
    // Whether the preview plays (the window's state; a bar's press pauses the player, not the state).
    std::function<bool()> isPlaying;

    RDProgressSlider *slider() const { return m_slider; }
    RDCutProgressView *trimBar() const { return m_trimBar; }
    platform::TextField *currentTimeLabel() const { return m_currentTimeLabel; }
    platform::TextField *totalTimeLabel() const { return m_totalTimeLabel; }
    platform::TextField *mCurrentTimeLabel() const { return m_mCurrentTimeLabel; }
    platform::TextField *mTotaldurationLabel() const { return m_mTotaldurationLabel; }

private:
    PreviewHost &m_preview;
    TrimPanel &m_trim;
    QPointer<platform::View> m_bar;
    QPointer<RDProgressSlider> m_slider;
    QPointer<RDCutProgressView> m_trimBar;
    QPointer<platform::TextField> m_currentTimeLabel, m_totalTimeLabel, m_mCurrentTimeLabel,
        m_mTotaldurationLabel;
};
