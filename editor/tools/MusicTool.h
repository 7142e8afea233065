#pragma once
// The music tool: tracks laid under the video. Tracks are loaded through the one probe (a file without
// decodable sound is refused and named in an alert); the list shows them as check-box rows (ticked =
// heard in preview and export; the current row is the one edited); delete removes the current row.
// The current track's span on the video (position start and end), the used part of its file (prune
// start and end), each as a four-field time with a stepper, the range slider, and the options repeat,
// prune, fade in, fade out and the track volume. With prune on, the used part's fields and the prune bar
// (handles = the used part as fractions of the music file, tick = the item player's position) show and
// the rows below move down to make room; with it off they hide and the rows move up. "Remove original
// music", the original-audio level and its mute act on the clip's own sound: the level and the mute are
// those of the editor's one VolumeModel, so the preview plays and the export writes the same level.
// The track volume's mute sets the track's volume to 0, and back to 0.5; its slider, the "%.f%%" label
// beside it and the item player always show the track's volume (an empty list shows "100%").
// Under the video: the clip's own sound row (its title, "Audio track:" and the one audio-track pop-up,
// whose chosen stream the preview plays and the export writes; the window reads it), then the range
// slider with its label; the player's bar lies below both.
// Two play buttons (one beside the list, one beside the prune bar) play the item player and are
// selected together while it plays. The range slider's tick follows the video preview while it plays
// (followPreview) and goes back to the start when it stops (previewStopped).
//
// Rules kept here:
//  - A typed time and a stepper step go through the same acceptance rules (TimeFieldRules): no inverted
//    or negative range; a stepper only changes a field of its own row, the one last clicked there (a
//    click primes it with that field's number; before any click it does nothing), always stepping from
//    what the field shows, and a refused step leaves everything as it was.
//  - After a delete, the fields, the slider and the options all show the (new) current track. Deleting
//    the last track leaves the item player holding its file, stopped.
//  - With prune off the used length follows the span, as far as the music lasts, both ways; the part
//    chosen with prune on is kept aside and comes back when prune is ticked again. A range drag with
//    prune on leaves the chosen part as it is.
//  - The ticked tracks go to the preview player through MusicRanges, as the export sends them.
// Main thread only.
#include "controls/PNQButton.h"
#include "controls/PNQScrollView.h"
#include "controls/RDCutProgressView.h"
#include "controls/RDProgressSlider.h"
#include "editor/tools/EditToolHost.h"
#include "editor/tools/EffectTableCellView.h"
#include "editor/tools/MusicRangeSlider.h"
#include "platform/TextField.h"
#include "toolkit/TimeFieldGroup.h"

#include <QList>
#include <QPointer>
#include <QSlider>
#include <QStringList>
#include <QTimer>

#include <functional>

#include <array>
#include <memory>

class AudioStreamInfo;
class MusicInfo;
class RDMoviePlayer;
class TextLabel;
class VolumeModel;

namespace platform {
class PopUpButton;
class Stepper;
class View;
} // namespace platform

class MusicTool : public EffectTableCellViewDelegate,
                  public MusicRangeSliderDelegate,
                  public RDCutProgressViewDelegate,
                  public RDProgressSliderDelegate,
                  public platform::TextFieldDelegate
{
public:
    MusicTool(EditToolHost &host, VolumeModel &volume) : m_host(host), m_volumeModel(volume) {}

    // A new track for a music file `musicSeconds` long under a video `videoSeconds` long: used part and
    // usable length min(music, video), span the whole video, volume 0.5, ticked.
    static std::shared_ptr<MusicInfo> newTrack(const QString &path, float musicSeconds, float videoSeconds);

    // Builds the left panel in `panel`, and the sound row and the range row in `underVideo` (the pane
    // under the video, 91 points high, whose lowest 41 points hold the player's bar).
    void initMusicView(platform::View *panel, platform::View *underVideo);
    // Controls usable or not (the list's own editing controls only with tracks).
    void enableEdit(bool enable);

    // Adds the files (after the probe); refused ones are named in one alert. The current index stays
    // (within the list): a new clip empties the list but keeps it, so the next load selects the same
    // row, or the last when the list is shorter. Selecting a row (a click, or a rebuild of the list)
    // loads its file into a new item player and cuts its used part to its span.
    void addFiles(const QStringList &paths);
    // The load button: the open panel, then addFiles().
    void loadMusicAction();
    void deleteMusicAction();
    // A new clip: no tracks.
    void sourceLoaded();
    // Replaces the tracks (a stored edit); the current index is kept within the list.
    void setMusicList(const QList<std::shared_ptr<MusicInfo>> &list);

    // Clears the preview's music and lays the ticked tracks under it (the preview and export ranges).
    void addDubbingWithPlayer() const;

    // The item player: the current track's file alone. Selecting a track loads it (paused); replacing or
    // stopping it resets the playing state and the play button. It never plays with the video preview:
    // starting it calls pauseVideoPreview, and the window stops it before the preview plays.
    void playOrPauseAudio();
    void stopItemPlayer();
    // The window closes: a playing item player is stopped and dropped (its tick too); a paused one stays.
    void windowWillClose();
    // Mark-in and mark-out at the item player's position t: mark-in starts the used part at t (keeping
    // its end, or running to the music's end when that lies before t); mark-out ends it at t (from 0 when
    // it started after t) and stretches the span to hold it, never past the video's end.
    void markIn();
    void markOut();
    bool isAudioPlaying() const { return m_isaudioplaying; }
    const std::shared_ptr<RDMoviePlayer> &itemPlayer() const { return m_rdmusicPlayer; }
    // The play buttons beside the list and beside the prune bar; both selected while the item plays.
    PNQButton *itemPlayButton() const { return m_musicItemPlayPauseBtn; }
    PNQButton *prunePlayButton() const { return m_playPruneMusicBtn; }
    std::function<void()> pauseVideoPreview;
    // The 0.1 s tick that moves the prune bar's tick with the item player; runs only while it plays.
    bool audioTimerActive() const { return m_audioTimer.isActive(); }
    void changeMusicPlayerSlider();
    bool removeOriginalMusic() const;

    // The video preview's 0.1 s tick: the range slider's tick stands at `progress` (0..1 of the video).
    void followPreview(float progress);
    // The video preview stopped: the tick goes back to the start.
    void previewStopped();

    // The track volume's mute: on = volume 0, off = 0.5 (selected exactly when the volume is 0).
    void musicItemVolueAction();
    // The clip's own sound muted (0 in preview and file) or back at the level its slider shows.
    void originalVolumeAction();
    // The clip's own sound row back at its default: kept, not muted, at full level (a new clip).
    void resetOriginalSound();

    QList<std::shared_ptr<MusicInfo>> musicList() const { return m_musicList; }
    QList<std::shared_ptr<MusicInfo>> musicSelecteds() const { return m_musicSelecteds; }
    int selectedMusicIndex() const { return m_selectedMusicIndex; }
    // The time fields, the option boxes, the volume and both sliders show the track at `index`. Only the
    // selected track is shown (the item player follows it): another index shows the selected one.
    void refreshMusicTimeField(int index)
    {
        (void)index;
        showTrack();
    }
    QList<EffectTableCellView *> rows() const;
    MusicRangeSlider *rangeSlider() const { return m_musicRangSlider; }
    RDCutProgressView *pruneBar() const { return m_pruneRangSlider; }
    // The used part's rows with the prune bar (shown with prune on), and the rows below them.
    platform::View *pruneContentView() const { return m_pruneContentView; }
    platform::View *fadeContentView() const { return m_fadeContentView; }
    // Position start, position end, prune start, prune end.
    const TimeFieldGroup &group(int i) const { return m_groups[i]; }
    platform::Stepper *stepper(int i) const { return m_steppers[i]; }
    // The option check boxes (selected = on): a click toggles one a main-queue turn later and stores it
    // in the current track; "remove original music" also silences the clip's own sound in the preview.
    PNQButton *repeatMusicBtn() const { return m_repeatMusicBtn; }
    PNQButton *pruneMusicBtn() const { return m_pruneMusicBtn; }
    PNQButton *fadeInBtn() const { return m_fadeInBtn; }
    PNQButton *fadeOutBtn() const { return m_fadeOutBtn; }
    PNQButton *removeOriginalmusicBtn() const { return m_removeOriginalmusicBtn; }
    // The track's volume and the clip's own sound level, 0..1, driven through their mouse handlers.
    RDProgressSlider *volumeSlider() const { return m_musicItemVolueSlider; }
    PNQButton *itemVolumeButton() const { return m_musicItemVolueBtn; }
    TextLabel *itemVolumeLabel() const { return m_musicItemVoluelabel; }
    RDProgressSlider *originalLevelSlider() const { return m_originalVolumeSlider; }
    PNQButton *originalVolumeButton() const { return m_originalVolumeBtn; }
    TextLabel *originalVolumeLabel() const { return m_originalMusicVolumeLabel; }
    // The panel's titles: the span's heading and its rows' labels, the used part's heading (shown with
    // prune on) and its rows' labels; the range slider's label under the video.
    TextLabel *setthemusicpositionLabel() const { return m_setthemusicpositionLabel; }
    TextLabel *startMusicTimeLabel() const { return m_startMusicTimeLabel; }
    TextLabel *endMusicTimeLabel() const { return m_endMusicTimeLabel; }
    TextLabel *pruneRangeMusicLabel() const { return m_pruneRangeMusicLabel; }
    TextLabel *pruneStartLabel() const { return m_pruneStartLabel; }
    TextLabel *pruneEndLabel() const { return m_pruneEndLabel; }
    TextLabel *musicPositionLabel() const { return m_musicPositionLabel; }
    // The pane under the video holds the range row (its label and the range slider, at the left, in a
    // view of their own just above the player's bar strip) and the sound row (at the right). The range
    // row moves up with prune on (label y 54, slider y 50) and down with it off (41 and 35); below the
    // list, the rows of repeat, fades and levels take (0, 0, 233, 100) with prune on and (0, 70, 233,
    // 100) with it off, so the used part's rows have room above them.
    platform::View *rangeRowView() const { return m_rangeRowView; }
    // Lays out the pane under the video, `width` wide, clear of the player's bar strip (y 5 .. 41 in
    // the pane). Each label is as wide as its text and the pop-up as its
    // longest title (at least 160); when the row is too narrow for that, the labels share what is left
    // and shrink their text.
    void layoutUnderVideo(double width);
    // The clip's own sound row: its title, the pop-up's label and the audio-track pop-up.
    TextLabel *videooriginalsoundLabel() const { return m_videooriginalsoundLabel; }
    TextLabel *audiochanelLabel() const { return m_audiochanelLabel; }
    platform::PopUpButton *audiochanelPopBtn() const { return m_audiochanelPopBtn; }
    // Lists the clip's audio streams in the pop-up, in order (title, language name or "Track N", with
    // channels and kHz), chooses the first, and lays the row out again; no stream leaves it empty.
    void showAudioStreams(const QList<std::shared_ptr<AudioStreamInfo>> &streams);
    PNQButton *loadmusicBtn() const { return m_loadmusicBtn; }
    PNQButton *deletedMusicBtn() const { return m_deletedMusicBtn; }
    // Mark-in and mark-out beside the prune bar.
    PNQButton *pruneMusicLeftBtn() const { return m_pruneMusicLeftBtn; }
    PNQButton *pruneMusicRightBtn() const { return m_pruneMusicRightBtn; }

    // Row reports. A row told it is now the selected one (a click, or the rebuild of the list) loads
    // the current track into a new item player, cuts its used part to its span and shows it; a row told
    // it is no longer selected changes nothing.
    void actionMouseDownForEffectTableCellViewBlock(EffectTableCellView *cell, qint64 row) override;
    void actionSelectedForEffectTableCellViewBlock(EffectTableCellView *cell, qint64 row) override;
    void actionSelectedBlock(EffectTableCellView *cell, bool selected, qint64 row) override;
    // Range slider reports.
    void changeRangeValue(MusicRangeSlider *slider) override;
    void changeProgress(MusicRangeSlider *slider) override;
    // Prune bar: a handle moved (1 start, 2 end); the used part follows in seconds of the music file,
    // and the span stretches to hold it.
    void actionMouseMovedForCutProgressViewBlock(RDCutProgressView *bar, float start, float stop,
                                                 int64_t handleType) override;
    // Prune bar: a press, a release, a click or a drag of its tick seeks the item player to that
    // fraction of the music (held within 0..1).
    void actionMouseDownForCutProgressViewBlock(RDCutProgressView *bar, float progress) override;
    void actionMouseUpForCutProgressViewBlock(RDCutProgressView *bar, float progress) override;
    void actionSeekToTimeForCutProgressViewBlock(RDCutProgressView *bar, float progress) override;
    // The two level sliders: press, every move and release set the level (track volume, or the clip's
    // own sound).
    void actionMouseDownForProgressSliderBlock(RDProgressSlider *slider, float progress) override;
    void actionProgressForProgressSliderBlock(RDProgressSlider *slider, float progress) override;
    void actionMouseUpForProgressSliderBlock(RDProgressSlider *slider, float progress) override;
    // Field edits.
    bool controlTextShouldBeginEditing(platform::TextField *field) override;
    bool controlTextShouldEndEditing(platform::TextField *field) override;
    // A stepper of row `i` was pressed.
    void stepperAction(int i);
    // A click on a time field: it becomes the field its row's stepper writes, and primes that stepper
    // with its number (maximum 99 for hundredths, else 59).
    void primeStepper(platform::TextField *field);

private:
    // The list rebuild and a new item player switch the controls through the host (its mute button too).
    void switchEdit(bool enable);
    MusicInfo *current() const;
    double videoSeconds() const;
    void refreshMusicListView();
    void showTrack();
    void cutUsedPartToSpan();
    // Applies `seconds` to row `i` of the current track by the acceptance rules; true when accepted.
    bool applyTime(int i, float seconds, bool alert);
    // The option check boxes' clicks: toggle, then store into the current track.
    void optionAction(PNQButton *button);
    void removeOriginalmusicAction();
    void volumeSliderMoved(float volume);
    void originalLevelMoved(float level);
    void showVolume(float volume);
    void initmusicPlayer(const QString &path);
    void seekItemPlayer(RDCutProgressView *bar, float fraction);
    void showPlaying(bool playing);
    double musicSeconds() const;
    void layoutForPrune(bool prune);
    void layoutRangeRow(bool prune);
    void primeSteppersFromFields();

    EditToolHost &m_host;
    VolumeModel &m_volumeModel;
    QList<std::shared_ptr<MusicInfo>> m_musicList;
    QList<std::shared_ptr<MusicInfo>> m_musicSelecteds;
    int m_selectedMusicIndex = 0;

    QPointer<platform::View> m_musicListBackView;
    QPointer<PNQScrollView> m_musicListScrollView;
    QPointer<platform::View> m_musicScrollDocumentView;
    QList<QPointer<EffectTableCellView>> m_musicTableCells;
    std::array<TimeFieldGroup, 4> m_groups;
    std::array<QPointer<platform::Stepper>, 4> m_steppers;
    std::array<QPointer<platform::TextField>, 4> m_lastField;
    QPointer<MusicRangeSlider> m_musicRangSlider;
    QPointer<PNQButton> m_repeatMusicBtn, m_pruneMusicBtn, m_fadeInBtn, m_fadeOutBtn,
        m_removeOriginalmusicBtn;
    QPointer<RDProgressSlider> m_musicItemVolueSlider, m_originalVolumeSlider;
    QPointer<platform::View> m_rangeRowView;
    QPointer<PNQButton> m_loadmusicBtn, m_deletedMusicBtn;
    QPointer<PNQButton> m_musicItemPlayPauseBtn, m_playPruneMusicBtn;
    QPointer<PNQButton> m_musicItemVolueBtn, m_originalVolumeBtn;
    QPointer<TextLabel> m_musicItemVoluelabel, m_originalMusicVolumeLabel;
    QPointer<TextLabel> m_setthemusicpositionLabel, m_startMusicTimeLabel, m_endMusicTimeLabel;
    QPointer<TextLabel> m_pruneRangeMusicLabel, m_pruneStartLabel, m_pruneEndLabel, m_musicPositionLabel;
    QPointer<TextLabel> m_videooriginalsoundLabel, m_audiochanelLabel;
    QPointer<platform::PopUpButton> m_audiochanelPopBtn;
    QPointer<platform::View> m_underVideo;
    QPointer<PNQButton> m_pruneMusicLeftBtn, m_pruneMusicRightBtn;
    QPointer<platform::View> m_panel;
    QPointer<platform::View> m_pruneContentView, m_fadeContentView;
    QPointer<RDCutProgressView> m_pruneRangSlider;
    QTimer m_audioTimer;
    std::shared_ptr<RDMoviePlayer> m_rdmusicPlayer;
    QString m_itemPath;
    bool m_isaudioplaying = false;
};
