#include "editor/tools/MusicTool.h"

#include "controls/PNQButton.h"
#include "controls/PNQScrollView.h"
#include "controls/TextLabel.h"
#include "editor/tools/ToolPanel.h"
#include "editor/tools/VolumeModel.h"
#include "media/RDMoviePlayer.h"
#include "model/AudioStreamInfo.h"
#include "model/FileData.h"
#include "model/MusicInfo.h"
#include "model/MusicRanges.h"
#include "model/SimpleData.h"
#include "platform/CMTime.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/PopUpButton.h"
#include "platform/Stepper.h"
#include "platform/View.h"
#include "services/AudioTrackTitle.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "toolkit/SourceProbe.h"
#include "toolkit/TimeFieldRules.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QRegion>
#include <QSlider>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kRowHeight = 24;
// The pane under the video (91 high): the player's bar strip lies at its bottom (y 5 .. 41). The range
// row's view starts 35 points under the strip's top, so the range slider at y 35 (prune off) sits right
// on the strip; the sound row shares the band above the strip, at the right, in two lines.
constexpr double kRangeRowHeight = 26, kRangeLabelHeight = 18;
constexpr double kStripTop = 41, kRangeRowViewY = kStripTop - 35;
constexpr double kSoundRowY = 42, kSoundRowHeight = 24, kSoundTitleY = 68;
constexpr double kPictureLeft = 14, kPictureRightMargin = 12;
// The rows under the used part: (0, 0, 233, 100) with prune on, 70 higher with it off; five rows of 20.
constexpr double kFadeWidth = 233, kFadeHeight = 100, kFadeRow = 20;

QString tr(const char *key)
{
    return LanguageService::localizedStringForKey(QString::fromUtf8(key));
}

platform::CMTime cmTime(float seconds)
{
    return platform::CMTimeMakeWithSeconds(double(seconds), 1000000000);
}

// A borderless button drawn by its normal, disabled and selected images.
PNQButton *imageButton(platform::View *parent, const platform::Rect &frame, const char *normal,
                       const char *disabled, const char *selected)
{
    auto *b = new PNQButton(frame, parent);
    b->setAutoresizingMask(platform::View::MinYMargin);
    b->setBorderWidth(0);
    b->setNormalImage(ResourceService::imageWithfileName(QString::fromUtf8(normal)));
    b->setDisAbleImage(ResourceService::imageWithfileName(QString::fromUtf8(disabled)));
    b->setSelectedImage(ResourceService::imageWithfileName(QString::fromUtf8(selected)));
    return b;
}

// A borderless check box: its box image at the left edge (selected = ticked), then two blanks and the
// localised title, which wraps or shrinks when the row is short of room.
PNQButton *checkBox(platform::View *parent, const platform::Rect &frame, const char *key)
{
    auto *b = new PNQButton(frame, parent);
    b->setAutoresizingMask(platform::View::MinYMargin);
    b->setBorderWidth(0);
    b->setNormalImage(ResourceService::imageWithfileName(QStringLiteral("Join/CheckBox_NoCheck.bmp")));
    b->setSelectedImage(ResourceService::imageWithfileName(QStringLiteral("Join/CheckBox_Checked.bmp")));
    b->setContentImagePosition(1);
    b->setContentColor(Qt::black);
    b->setFont(platform::FontAlias::systemFont(13));
    b->setContentTitle(QStringLiteral("  ") + tr(key));
    return b;
}

QString percent(double fraction)
{
    return QString::asprintf("%.f%%", fraction * 100);
}

// The width a label needs for its text in its own font, margins included.
double textWidth(const TextLabel *label)
{
    return label ? std::ceil(QFontMetricsF(label->textFont()).horizontalAdvance(label->text())) + 4 : 0;
}

// The width the style gives a pop-up for its longest title, measured as the combo box measures it.
double popUpWidth(platform::PopUpButton *popUp)
{
    QComboBox *combo = popUp->comboBox();
    int text = 0;
    for (const QString &title : popUp->itemTitles())
        text = std::max(text, combo->fontMetrics().horizontalAdvance(title));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    return combo->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, combo->fontMetrics().height()), combo)
        .width();
}
} // namespace

std::shared_ptr<MusicInfo> MusicTool::newTrack(const QString &path, float musicSeconds, float videoSeconds)
{
    auto track = std::make_shared<MusicInfo>();
    track->setPath(path);
    const float used = std::min(musicSeconds, videoSeconds);
    track->setDuration(used);
    track->setPositionEnd(videoSeconds);
    track->setPruneDiration(used);
    track->setVolume(0.5f);
    track->setSelected(true);
    return track;
}

void MusicTool::initMusicView(platform::View *panel, platform::View *underVideo)
{
    using platform::makeRect;
    const double w = panel->frame().width();
    const double top = panel->frame().height();

    m_panel = panel;
    double y = top - 28;
    m_loadmusicBtn = new PNQButton(makeRect(5, y, 160, 24), panel);
    m_deletedMusicBtn = new PNQButton(makeRect(170, y, 24, 24), panel);
    m_musicItemPlayPauseBtn = imageButton(panel, makeRect(204, y, 24, 24), "Join/btnPlay_Normal.png",
                                          "Join/btnPlay_Disable.png", "Join/btnPause_Normal.png");
    m_loadmusicBtn->setAutoresizingMask(platform::View::MinYMargin);
    m_loadmusicBtn->setCornerRadius(5);
    m_loadmusicBtn->setBorderWidth(1);
    m_loadmusicBtn->setBordColor(QColor(0x2b, 0x8c, 0xd8));
    m_loadmusicBtn->setContentColor(Qt::black);
    m_loadmusicBtn->setContentTitle(tr("LocalMusicTitle"));
    m_deletedMusicBtn->setAutoresizingMask(platform::View::MinYMargin);
    m_deletedMusicBtn->setBorderWidth(0);
    m_deletedMusicBtn->setStateImages(QStringLiteral("SubFun/btnDeleteWaterMark"));
    m_deletedMusicBtn->setToolTip(tr("DeleteMusicBtnTitle"));
    m_loadmusicBtn->mouseDownAction = [this](PNQButton *) {
        m_host.queueOnMain([this] { loadMusicAction(); });
    };
    m_deletedMusicBtn->mouseDownAction = [this](PNQButton *) {
        m_host.queueOnMain([this] { deleteMusicAction(); });
    };

    // Two rows of the list in sight (it scrolls), so that the panel holds its titles at the smallest window.
    y -= 56;
    m_musicListScrollView = new PNQScrollView;
    m_musicListScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_musicListScrollView->setWidgetResizable(false);
    m_musicScrollDocumentView = new platform::View(makeRect(0, 0, w - 30, 52));
    m_musicListScrollView->setWidget(m_musicScrollDocumentView);
    ToolPanel::hosted(panel, makeRect(5, y, w - 10, 54), m_musicListScrollView);
    // The view hosted() laid the list on is its back view.
    m_musicListBackView = static_cast<platform::View *>(m_musicListScrollView->parentWidget());
    y -= 20;
    m_setthemusicpositionLabel =
        ToolPanel::label(panel, makeRect(5, y, w - 10, 18), tr("SetthemusicpositionString"));

    const char *rowKeys[] = {VW_KEY("StartFieldLabelstringValue"), VW_KEY("stopFieldLabelstringValue"),
                             VW_KEY("StartFieldLabelstringValue"), VW_KEY("stopFieldLabelstringValue")};
    QPointer<TextLabel> *rowLabels[] = {&m_startMusicTimeLabel, &m_endMusicTimeLabel, &m_pruneStartLabel,
                                        &m_pruneEndLabel};
    // One time row: label, four fields, the row's own stepper.
    const auto timeRow = [&](platform::View *parent, double rowY, int i) {
        *rowLabels[i] = ToolPanel::label(parent, makeRect(5, rowY + 2, 76, 20), tr(rowKeys[i]));
        platform::TextField *f[4];
        for (int k = 0; k < 4; ++k) {
            f[k] = ToolPanel::numberField(parent, makeRect(81 + k * 32, rowY, 30, 24), this);
            // A click picks the field the row's stepper writes; the field still takes typing.
            f[k]->mouseDownHandler = [this](platform::TextField &field) {
                primeStepper(&field);
                return false;
            };
        }
        m_groups[i] = TimeFieldGroup(f[0], f[1], f[2], f[3]);
        auto *stepper = new platform::Stepper(makeRect(w - 23, rowY - 1, 19, 26), parent);
        stepper->setAutoresizingMask(platform::View::MinYMargin);
        stepper->setMinValue(0);
        stepper->setMaxValue(59);
        stepper->action = [this, i](platform::Stepper &) { stepperAction(i); };
        m_steppers[i] = stepper;
    };
    y -= 26;
    timeRow(panel, y, 0);
    y -= 26;
    timeRow(panel, y, 1);
    // Under the video, as wide as the picture (laid out by layoutUnderVideo): the clip's own sound row
    // with the audio-track pop-up, then the range slider with its label.
    m_underVideo = underVideo;
    m_videooriginalsoundLabel = ToolPanel::label(underVideo, makeRect(kPictureLeft, kSoundRowY + 2, 150, 20),
                                                 tr("videooriginalsoundLabelstringValue"));
    m_audiochanelLabel = ToolPanel::label(underVideo, makeRect(170, kSoundRowY + 2, 80, 20),
                                          tr("audiochanelLabelstringValue"));
    m_audiochanelPopBtn =
        new platform::PopUpButton(makeRect(250, kSoundRowY, 160, kSoundRowHeight), false, underVideo);
    m_rangeRowView = new platform::View(makeRect(0, kRangeRowViewY, 200, 85 - kRangeRowViewY), underVideo);
    m_musicRangSlider = new MusicRangeSlider(makeRect(0, 35, 200, kRangeRowHeight), m_rangeRowView);
    m_musicRangSlider->setDelegate(this);
    m_musicPositionLabel =
        ToolPanel::label(m_rangeRowView, makeRect(kPictureLeft, 41, 150, kRangeLabelHeight),
                         tr("MusicPositionLabelstringValue"));
    y -= 26;
    m_pruneMusicBtn = checkBox(panel, makeRect(5, y, w - 10, 22), VW_KEY("Prune music"));

    // The used part: its two rows, then the second play button and the prune bar between the mark-in
    // and mark-out buttons.
    const double pruneHeight = 96;
    y -= pruneHeight + 2;
    m_pruneContentView = new platform::View(makeRect(0, y, w, pruneHeight), panel);
    m_pruneContentView->setAutoresizingMask(platform::View::MinYMargin);
    m_pruneRangeMusicLabel = ToolPanel::label(m_pruneContentView, makeRect(5, 78, w - 10, 18),
                                              tr("PruneRangeMusicLabelstringValue"));
    timeRow(m_pruneContentView, 52, 2);
    timeRow(m_pruneContentView, 26, 3);
    m_playPruneMusicBtn = imageButton(m_pruneContentView, makeRect(3, 0, 22, 22), "Join/btnPlay_Normal.png",
                                      "Join/btnPlay_Disable.png", "Join/btnPause_Normal.png");
    for (PNQButton *b : {m_musicItemPlayPauseBtn.data(), m_playPruneMusicBtn.data()})
        b->mouseDownAction = [this](PNQButton *) { m_host.queueOnMain([this] { playOrPauseAudio(); }); };
    showPlaying(false);
    m_pruneMusicLeftBtn = new PNQButton(makeRect(27, 0, 27, 22), m_pruneContentView);
    m_pruneMusicRightBtn = new PNQButton(makeRect(w - 32, 0, 27, 22), m_pruneContentView);
    m_pruneMusicLeftBtn->setContentTitle(tr(VW_KEY("【")));
    m_pruneMusicRightBtn->setContentTitle(tr(VW_KEY("】")));
    for (PNQButton *b : {m_pruneMusicLeftBtn.data(), m_pruneMusicRightBtn.data()}) {
        b->setContentColor(Qt::black);
        b->setCornerRadius(5);
        b->setBorderWidth(1);
        b->setBordColor(Qt::darkGray);
    }
    m_pruneMusicLeftBtn->mouseDownAction = [this](PNQButton *) { m_host.queueOnMain([this] { markIn(); }); };
    m_pruneMusicRightBtn->mouseDownAction = [this](PNQButton *) {
        m_host.queueOnMain([this] { markOut(); });
    };
    m_pruneRangSlider = new RDCutProgressView(makeRect(56, 0, w - 90, 22), m_pruneContentView);
    // The cutter tick, 12 x 12 on the bar's middle.
    m_pruneRangSlider->setType(2);
    m_pruneRangSlider->setLowerValueUpperValue(0, 1);
    m_pruneRangSlider->setDelegate(this);
    m_audioTimer.setInterval(100);
    QObject::connect(&m_audioTimer, &QTimer::timeout, m_pruneRangSlider,
                     [this] { changeMusicPlayerSlider(); });

    // Repeat, the fades, the track volume and the clip's own sound, five rows of 20: they move up when
    // prune is off (layoutForPrune).
    const double fw = std::min(kFadeWidth, w);
    m_fadeContentView = new platform::View(makeRect(0, 0, kFadeWidth, kFadeHeight), panel);
    m_fadeContentView->setAutoresizingMask(platform::View::MinYMargin);
    double fy = kFadeHeight - kFadeRow;
    // Repeat on a row of its own and the fades side by side: three boxes on one row cut the longer
    // languages' titles.
    m_repeatMusicBtn =
        checkBox(m_fadeContentView, makeRect(5, fy, fw - 10, kFadeRow), VW_KEY("Repeat music"));
    fy -= kFadeRow;
    m_fadeInBtn = checkBox(m_fadeContentView, makeRect(5, fy, (fw - 10) / 2, kFadeRow), VW_KEY("Fade In"));
    m_fadeOutBtn = checkBox(m_fadeContentView, makeRect(5 + (fw - 10) / 2, fy, (fw - 10) / 2, kFadeRow),
                            VW_KEY("Fade Out"));
    for (PNQButton *box :
         {m_pruneMusicBtn.data(), m_repeatMusicBtn.data(), m_fadeInBtn.data(), m_fadeOutBtn.data()})
        box->mouseDownAction = [this](PNQButton *b) {
            m_host.queueOnMain([this, box = QPointer<PNQButton>(b)] { optionAction(box); });
        };

    // A level row: its title, the slider, the mute button and the level in percent.
    const auto levelRow = [&](const char *key, PNQButton *&mute, RDProgressSlider *&slider,
                              TextLabel *&label) {
        fy -= kFadeRow;
        ToolPanel::label(m_fadeContentView, makeRect(5, fy, 94, kFadeRow), tr(key));
        slider = new RDProgressSlider(makeRect(99, fy + 2, fw - 161, 16), m_fadeContentView);
        slider->setAutoresizingMask(platform::View::MinYMargin);
        slider->setProgress(1.0f);
        slider->setDelegate(this);
        mute = imageButton(m_fadeContentView, makeRect(fw - 60, fy, kFadeRow, kFadeRow),
                           "Cut/btnOpenVolume_Normal.png", "Cut/btnOpenVolume_Disable.png",
                           "Cut/btnCloseVolume_Normal.png");
        label = ToolPanel::label(m_fadeContentView, makeRect(fw - 38, fy, 36, kFadeRow), percent(1.0));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    PNQButton *mute = nullptr;
    RDProgressSlider *slider = nullptr;
    TextLabel *label = nullptr;
    levelRow(VW_KEY("MusicVolumeTitle"), mute, slider, label);
    m_musicItemVolueBtn = mute;
    m_musicItemVolueSlider = slider;
    m_musicItemVoluelabel = label;
    m_musicItemVolueBtn->mouseDownAction = [this](PNQButton *) {
        m_host.queueOnMain([this] { musicItemVolueAction(); });
    };

    levelRow(VW_KEY("OriginalAudioLevelTitle"), mute, slider, label);
    m_originalVolumeBtn = mute;
    m_originalVolumeSlider = slider;
    m_originalMusicVolumeLabel = label;
    m_originalVolumeBtn->mouseDownAction = [this](PNQButton *) {
        m_host.queueOnMain([this] { originalVolumeAction(); });
    };
    fy -= kFadeRow;
    m_removeOriginalmusicBtn =
        checkBox(m_fadeContentView, makeRect(5, fy, fw - 10, kFadeRow), VW_KEY("Remove Original music"));
    m_removeOriginalmusicBtn->mouseDownAction = [this](PNQButton *) {
        m_host.queueOnMain([this] { removeOriginalmusicAction(); });
    };
    layoutForPrune(false);
    enableEdit(false);
}

void MusicTool::layoutUnderVideo(double width)
{
    using platform::makeRect;
    const double room = width - kPictureLeft - kPictureRightMargin;
    // The range row takes the left part, the sound row the right, in two lines: its title, and under
    // it the pop-up's label beside the pop-up. Both stay above the player's bar strip.
    const double rangeWidth = std::floor(room * 0.45);
    const double soundLeft = kPictureLeft + rangeWidth + 16;
    const double soundRoom = std::max(0.0, width - kPictureRightMargin - soundLeft);
    if (m_audiochanelPopBtn && m_videooriginalsoundLabel && m_audiochanelLabel) {
        const double gap = 6;
        m_videooriginalsoundLabel->setFrame(
            makeRect(soundLeft, kSoundTitleY, std::min(textWidth(m_videooriginalsoundLabel), soundRoom), 20));
        // The pop-up as wide as its longest title (at least 160); the label takes what is left, and
        // shrinks its text when that is less than it needs.
        const double popUp = std::min(std::max(160.0, popUpWidth(m_audiochanelPopBtn)), soundRoom * 0.75);
        const double label = std::min(textWidth(m_audiochanelLabel), std::max(0.0, soundRoom - popUp - gap));
        m_audiochanelLabel->setFrame(makeRect(soundLeft, kSoundRowY + 2, label, 20));
        m_audiochanelPopBtn->setFrame(makeRect(soundLeft + label + gap, kSoundRowY, popUp, kSoundRowHeight));
    }
    if (m_rangeRowView) {
        const double height = 85 - kRangeRowViewY;
        m_rangeRowView->setFrame(makeRect(0, kRangeRowViewY, kPictureLeft + rangeWidth, height));
        // Only its part above the strip takes the mouse and paints: the strip's buttons stay reachable.
        m_rangeRowView->setMask(
            QRegion(0, 0, int(kPictureLeft + rangeWidth), int(height - (kStripTop - kRangeRowViewY))));
    }
    layoutRangeRow(m_pruneContentView && !m_pruneContentView->isHidden());
}

void MusicTool::layoutRangeRow(bool prune)
{
    using platform::makeRect;
    if (!m_rangeRowView)
        return;
    const double rowWidth = m_rangeRowView->frame().width();
    // The range label as wide as its text (at most a third of the row; it shrinks its font past that).
    double labelWidth = 0;
    if (m_musicPositionLabel) {
        labelWidth = std::min(textWidth(m_musicPositionLabel), std::max(0.0, (rowWidth - kPictureLeft) / 3));
        m_musicPositionLabel->setFrame(
            makeRect(kPictureLeft, prune ? 54 : 41, labelWidth, kRangeLabelHeight));
        labelWidth += 6;
    }
    if (m_musicRangSlider)
        m_musicRangSlider->setFrame(makeRect(kPictureLeft + labelWidth, prune ? 50 : 35,
                                             std::max(0.0, rowWidth - kPictureLeft - labelWidth),
                                             kRangeRowHeight));
}

void MusicTool::showAudioStreams(const QList<std::shared_ptr<AudioStreamInfo>> &streams)
{
    if (!m_audiochanelPopBtn)
        return;
    m_audiochanelPopBtn->removeAllItems();
    int number = 0;
    for (const auto &info : streams)
        m_audiochanelPopBtn->addItemWithTitle(
            AudioTrackTitle::title(++number, info->title(), info->lang(), info->channel(), info->sample()));
    if (m_audiochanelPopBtn->numberOfItems() > 0)
        m_audiochanelPopBtn->selectItemAtIndex(0);
    if (m_underVideo)
        layoutUnderVideo(m_underVideo->frame().width());
}

void MusicTool::layoutForPrune(bool prune)
{
    if (!m_pruneContentView || !m_fadeContentView)
        return;
    m_pruneContentView->setHidden(!prune);
    // The rows below sit under the prune rows, or move up into their place.
    m_fadeContentView->setFrame(platform::makeRect(0, prune ? 0 : 70, kFadeWidth, kFadeHeight));
    layoutRangeRow(prune);
}

void MusicTool::enableEdit(bool enable)
{
    const bool player = m_host.rdPlayer() != nullptr;
    const bool tracks = enable && player && !m_musicList.isEmpty();
    // The load button and the clip's own sound row follow the window's edit state, not the music's.
    if (m_musicItemVolueSlider)
        m_musicItemVolueSlider->setDisable(!tracks);
    ToolPanel::setEnabled({m_deletedMusicBtn, m_repeatMusicBtn, m_pruneMusicBtn, m_fadeInBtn, m_fadeOutBtn,
                           m_musicItemVolueSlider, m_musicItemVolueBtn, m_musicItemPlayPauseBtn,
                           m_playPruneMusicBtn, m_pruneMusicLeftBtn, m_pruneMusicRightBtn},
                          tracks);
    for (const TimeFieldGroup &g : m_groups) {
        for (platform::TextField *f : g.fields())
            f->setEnabled(tracks);
    }
    for (platform::Stepper *s : m_steppers) {
        if (s)
            s->setEnabled(tracks);
    }
    for (EffectTableCellView *row : rows())
        row->setEnable(tracks);
    // Off is the slider's play mode, not a dead control: its tick stays draggable and seeks the preview.
    if (m_musicRangSlider)
        m_musicRangSlider->setEnable(tracks);
    if (m_pruneRangSlider)
        m_pruneRangSlider->setDisable(!tracks);
}

void MusicTool::switchEdit(bool enable)
{
    if (!m_host.switchMusicEdit(enable))
        enableEdit(enable);
}

double MusicTool::videoSeconds() const
{
    const auto &player = m_host.rdPlayer();
    return player ? platform::CMTimeGetSeconds(player->duration()) : 0.0;
}

double MusicTool::musicSeconds() const
{
    return m_rdmusicPlayer ? platform::CMTimeGetSeconds(m_rdmusicPlayer->duration()) : 0.0;
}

MusicInfo *MusicTool::current() const
{
    return m_selectedMusicIndex >= 0 && m_selectedMusicIndex < m_musicList.size()
               ? m_musicList.at(m_selectedMusicIndex).get()
               : nullptr;
}

QList<EffectTableCellView *> MusicTool::rows() const
{
    QList<EffectTableCellView *> list;
    for (const auto &row : m_musicTableCells) {
        if (row)
            list << row;
    }
    return list;
}

void MusicTool::loadMusicAction()
{
    platform::OpenPanelRequest request;
    request.cancelTitle = tr("OpenPanelCancelTitle");
    request.prompt = tr("OpenPanelOpenTitle");
    request.allowsMultipleSelection = true;
    request.allowedExtensions = {"mp3", "mp2", "m4a", "m4r", "flac", "wav",
                                 "wma", "ogg", "aac", "ac3", "opus", "webm"};
    // The usual audio types are listed first; any other file may be chosen and the probe decides.
    request.allowsOtherFileTypes = true;
    const QStringList paths = platform::Panels::instance().runOpenPanel(request);
    if (paths.isEmpty())
        return;
    platform::log("urls:%@", paths.join(QStringLiteral(", ")));
    addFiles(paths);
}

void MusicTool::addFiles(const QStringList &paths)
{
    const float video = float(videoSeconds());
    QStringList refused;
    const SourceProbe::Titles titles = SourceProbe::storedTitles();
    for (const QString &path : paths) {
        const auto record = SourceProbe::probe(path, titles);
        // Music needs sound that decodes and lasts.
        if (!record || record->audioStreamInfos().isEmpty() || !record->sourceData() ||
            record->sourceData()->duration() <= 0) {
            refused << QFileInfo(path).fileName();
            continue;
        }
        m_musicList << newTrack(path, record->sourceData()->duration(), video);
    }
    if (!refused.isEmpty()) {
        platform::AlertRequest alert;
        alert.messageText = tr("MusicRefusedMessage");
        alert.informativeText = refused.join(QLatin1Char('\n'));
        platform::Panels::instance().runAlert(alert);
    }
    refreshMusicListView();
}

void MusicTool::deleteMusicAction()
{
    if (m_musicList.isEmpty() || !current())
        return;
    m_musicList.removeAt(m_selectedMusicIndex);
    refreshMusicListView();
}

void MusicTool::sourceLoaded()
{
    m_musicList.clear();
    m_lastField.fill(nullptr);
    refreshMusicListView();
}

void MusicTool::setMusicList(const QList<std::shared_ptr<MusicInfo>> &list)
{
    m_musicList = list;
    refreshMusicListView();
}

void MusicTool::refreshMusicListView()
{
    for (const auto &row : m_musicTableCells)
        delete row.data();
    m_musicTableCells.clear();
    m_musicSelecteds.clear();
    // An empty list keeps the index: the next load selects it, or the last row when it is shorter.
    if (!m_musicList.isEmpty() && m_selectedMusicIndex >= m_musicList.size())
        m_selectedMusicIndex = int(m_musicList.size()) - 1;
    if (m_musicScrollDocumentView) {
        const double W = m_musicScrollDocumentView->frame().width();
        const double H = std::max(52.0, m_musicList.size() * kRowHeight);
        m_musicScrollDocumentView->setFrameSize(platform::Size{W, H});
        for (int i = 0; i < m_musicList.size(); ++i) {
            const MusicInfo &track = *m_musicList[i];
            auto *row = new EffectTableCellView(
                platform::makeRect(0, H - (i + 1) * kRowHeight, W, kRowHeight), m_musicScrollDocumentView);
            row->setRow(i);
            row->setSelectedColor(Qt::white);
            row->setIsMusicCellType(true);
            row->setTitle(QFileInfo(track.path()).fileName());
            row->selected(track.selected());
            row->setDelegate(this);
            row->setSelectedRow(i == m_selectedMusicIndex);
            row->show();
            m_musicTableCells << row;
        }
        // Rows are laid from the document's top: its origin, at the bottom, holds the row added last.
        if (m_musicListScrollView)
            m_musicListScrollView->scrollToOrigin();
    }
    for (const auto &track : m_musicList) {
        if (track->selected())
            m_musicSelecteds << track;
    }
    switchEdit(!m_musicList.isEmpty());
    // With rows, the current one has reported its selection above and shows its track; with none, the
    // fields and sliders show the empty list.
    if (m_musicList.isEmpty())
        showTrack();
}

void MusicTool::showTrack()
{
    const MusicInfo *track = current();
    const float V = float(videoSeconds());
    if (!track) {
        // No row is left to select: the item player keeps the file it holds, but falls silent, since its
        // play buttons are off from now on.
        stopItemPlayer();
        for (const TimeFieldGroup &g : m_groups)
            g.showZero();
        for (PNQButton *box :
             {m_repeatMusicBtn.data(), m_pruneMusicBtn.data(), m_fadeInBtn.data(), m_fadeOutBtn.data()})
            box->setSelected(false);
        showVolume(1.0f);
        m_musicRangSlider->setVideoRangeLowerValue(0, 0);
        m_musicRangSlider->setMusicRangeLowerValue(0, 0);
        m_pruneRangSlider->setLowerValueUpperValue(0, 1);
        layoutForPrune(false);
        primeSteppersFromFields();
        return;
    }
    if (track->path() != m_itemPath)
        initmusicPlayer(track->path());
    m_groups[0].show(track->positionStart());
    m_groups[1].show(track->positionEnd());
    m_groups[2].show(track->pruneStart());
    m_groups[3].show(track->pruneStart() + track->pruneDiration());
    m_repeatMusicBtn->setSelected(track->repeat());
    m_pruneMusicBtn->setSelected(track->prune());
    m_fadeInBtn->setSelected(track->fadeIn());
    m_fadeOutBtn->setSelected(track->fadeOut());
    showVolume(track->volume());
    const float M = float(musicSeconds());
    if (V > 0) {
        m_musicRangSlider->setVideoRangeLowerValue(track->positionStart() / V, track->positionEnd() / V);
        // The music bar's start is measured against the music, its length against the video.
        m_musicRangSlider->setMusicRangeLowerValue(M > 0 ? track->pruneStart() / M : 0.0f,
                                                   track->pruneDiration() / V);
    }
    if (M > 0) {
        // End first: the bar keeps its handles apart, so the start never lands past an old end.
        m_pruneRangSlider->setUpperValue(std::min(1.0f, (track->pruneStart() + track->pruneDiration()) / M));
        m_pruneRangSlider->setLowerValue(std::min(1.0f, track->pruneStart() / M));
    }
    layoutForPrune(track->prune());
    m_musicRangSlider->setIsRepeat(track->repeat());
    primeSteppersFromFields();
}

void MusicTool::optionAction(PNQButton *button)
{
    MusicInfo *track = current();
    // The list may have emptied since the click; the boxes are then off and disabled.
    if (!button || !track)
        return;
    button->setSelected(!button->selected());
    const bool on = button->selected();
    if (button == m_repeatMusicBtn) {
        track->setRepeat(on);
        m_musicRangSlider->setIsRepeat(on);
    } else if (button == m_pruneMusicBtn) {
        // While prune is off the used length follows the span, so the part chosen is kept aside and
        // comes back when prune is ticked again; it ends no later than the music.
        if (!on && track->prune())
            track->setChosenPrune(track->pruneStart(), track->pruneDiration());
        if (on && !track->prune()) {
            if (track->hasChosenPrune()) {
                track->setPruneStart(track->chosenPruneStart());
                track->setPruneDiration(track->chosenPruneDiration());
            }
            const float M = float(musicSeconds());
            if (M > 0 && track->pruneStart() + track->pruneDiration() > M)
                track->setPruneDiration(std::max(0.0f, M - track->pruneStart()));
        }
        track->setPrune(on);
        showTrack();
    } else if (button == m_fadeInBtn) {
        track->setFadeIn(on);
    } else if (button == m_fadeOutBtn) {
        track->setFadeOut(on);
    }
}

void MusicTool::removeOriginalmusicAction()
{
    m_removeOriginalmusicBtn->setSelected(!m_removeOriginalmusicBtn->selected());
    if (const auto &player = m_host.rdPlayer())
        player->DisableMainAudio(m_removeOriginalmusicBtn->selected());
}

void MusicTool::showVolume(float volume)
{
    m_musicItemVolueSlider->setProgress(volume);
    m_musicItemVoluelabel->setText(percent(volume));
    m_musicItemVolueBtn->setSelected(volume == 0);
}

void MusicTool::actionMouseDownForProgressSliderBlock(RDProgressSlider *slider, float progress)
{
    actionProgressForProgressSliderBlock(slider, progress);
}

void MusicTool::actionProgressForProgressSliderBlock(RDProgressSlider *slider, float progress)
{
    const float p = std::clamp(progress, 0.0f, 1.0f);
    if (slider == m_musicItemVolueSlider)
        volumeSliderMoved(p);
    else if (slider == m_originalVolumeSlider)
        originalLevelMoved(p);
}

void MusicTool::actionMouseUpForProgressSliderBlock(RDProgressSlider *slider, float progress)
{
    actionProgressForProgressSliderBlock(slider, progress);
}

void MusicTool::originalLevelMoved(float level)
{
    m_originalVolumeSlider->setProgress(level);
    m_volumeModel.setOriginalLevel(level);
    m_originalMusicVolumeLabel->setText(percent(level));
    if (const auto &player = m_host.rdPlayer())
        player->SetMainAudioVolume(m_volumeModel.mainLevel());
}

void MusicTool::volumeSliderMoved(float volume)
{
    m_musicItemVolueSlider->setProgress(volume);
    if (m_rdmusicPlayer)
        m_rdmusicPlayer->SetVolume(double(volume));
    if (MusicInfo *track = current())
        track->setVolume(volume);
    m_musicItemVoluelabel->setText(percent(volume));
    m_musicItemVolueBtn->setSelected(volume == 0);
}

void MusicTool::musicItemVolueAction()
{
    MusicInfo *track = current();
    if (!track)
        return;
    track->setVolume(m_musicItemVolueBtn->selected() ? 0.5f : 0.0f);
    // The slider, its label and the item player show the volume the file gets.
    showVolume(track->volume());
    if (m_rdmusicPlayer)
        m_rdmusicPlayer->SetVolume(double(track->volume()));
}

void MusicTool::resetOriginalSound()
{
    if (m_removeOriginalmusicBtn)
        m_removeOriginalmusicBtn->setSelected(false);
    if (m_originalVolumeBtn)
        m_originalVolumeBtn->setSelected(false);
    m_volumeModel.setOriginalMuted(false);
    if (m_originalVolumeSlider)
        originalLevelMoved(1.0f);
    else
        m_volumeModel.setOriginalLevel(1.0);
}

void MusicTool::originalVolumeAction()
{
    m_originalVolumeBtn->setSelected(!m_originalVolumeBtn->selected());
    m_volumeModel.setOriginalMuted(m_originalVolumeBtn->selected());
    if (const auto &player = m_host.rdPlayer())
        player->SetMainAudioVolume(m_volumeModel.mainLevel());
}

void MusicTool::followPreview(float progress)
{
    if (m_musicRangSlider)
        m_musicRangSlider->setProgress(std::clamp(progress, 0.0f, 1.0f));
}

void MusicTool::previewStopped()
{
    followPreview(0);
}

void MusicTool::actionMouseDownForEffectTableCellViewBlock(EffectTableCellView *cell, qint64 row)
{
    if (row < 0 || row >= m_musicList.size())
        return;
    for (EffectTableCellView *r : rows())
        r->setSelectedRow(false);
    m_selectedMusicIndex = int(row);
    // Its report loads and shows the track.
    if (cell)
        cell->setSelectedRow(true);
}

void MusicTool::actionSelectedBlock(EffectTableCellView *cell, bool selected, qint64)
{
    if (!selected || !cell || !cell->isMusicCellType() || !current())
        return;
    // The current track goes into a new item player, even when it holds the same file.
    m_itemPath.clear();
    cutUsedPartToSpan();
    showTrack();
}

void MusicTool::actionSelectedForEffectTableCellViewBlock(EffectTableCellView *cell, qint64 row)
{
    if (row < 0 || row >= m_musicList.size())
        return;
    const auto &track = m_musicList[row];
    cell->selected(!cell->isSelected());
    track->setSelected(cell->isSelected());
    // Ticked again: heard after the others.
    m_musicSelecteds.removeAll(track);
    if (track->selected())
        m_musicSelecteds << track;
}

void MusicTool::changeRangeValue(MusicRangeSlider *slider)
{
    platform::log("position:%f : %f", double(slider->positionLeftValue()),
                  double(slider->positionRightValue()));
    platform::log("musicRange:%f : %f", double(slider->musicLeftValue()), double(slider->musicRightValue()));
    MusicInfo *track = current();
    const float V = float(videoSeconds());
    if (!track || V <= 0)
        return;
    track->setPositionStart(slider->positionLeftValue() * V);
    track->setPositionEnd(slider->positionRightValue() * V);
    // A drag leaves a chosen part alone (a narrower span only plays less of it); without one the used
    // length follows the span.
    if (!track->prune())
        cutUsedPartToSpan();
    m_groups[0].show(track->positionStart());
    m_groups[1].show(track->positionEnd());
    m_groups[2].show(track->pruneStart());
    m_groups[3].show(track->pruneStart() + track->pruneDiration());
}

void MusicTool::cutUsedPartToSpan()
{
    // The used part follows the span by the fields' own rule.
    if (MusicInfo *track = current())
        TimeFieldRules::musicAccepted(*track);
}

void MusicTool::changeProgress(MusicRangeSlider *slider)
{
    if (const auto &player = m_host.rdPlayer()) {
        player->seekTime(cmTime(float(slider->progress() * videoSeconds())));
        refreshPausedPreview(m_host);
    }
}

void MusicTool::actionMouseMovedForCutProgressViewBlock(RDCutProgressView *, float start, float stop,
                                                        int64_t handleType)
{
    MusicInfo *track = current();
    const float M = float(musicSeconds());
    // Without a playable file the bar has no length to measure against.
    if (!track || M <= 0)
        return;
    track->setPruneStart(start * M);
    track->setPruneDiration(std::max(0.0f, stop - start) * M);
    if (handleType == 1 || handleType == 2)
        MusicRanges::stretchSpan(*track, float(videoSeconds()));
    showTrack();
}

void MusicTool::seekItemPlayer(RDCutProgressView *bar, float fraction)
{
    const double M = musicSeconds();
    if (bar != m_pruneRangSlider || M <= 0)
        return;
    // The player holds a seek within the music itself.
    m_rdmusicPlayer->seekTime(cmTime(float(fraction * M)));
}

void MusicTool::actionMouseDownForCutProgressViewBlock(RDCutProgressView *bar, float progress)
{
    seekItemPlayer(bar, progress);
}

void MusicTool::actionMouseUpForCutProgressViewBlock(RDCutProgressView *bar, float progress)
{
    seekItemPlayer(bar, progress);
}

void MusicTool::actionSeekToTimeForCutProgressViewBlock(RDCutProgressView *bar, float progress)
{
    seekItemPlayer(bar, progress);
}

void MusicTool::changeMusicPlayerSlider()
{
    const double M = musicSeconds(); // 0 without an item player
    if (m_pruneRangSlider && M > 0)
        m_pruneRangSlider->setProgress(
            float(std::clamp(platform::CMTimeGetSeconds(m_rdmusicPlayer->currentTime()) / M, 0.0, 1.0)));
}

bool MusicTool::applyTime(int i, float seconds, bool alert)
{
    MusicInfo *track = current();
    if (!track)
        return true;
    TimeFieldRules::Verdict v;
    if (seconds < 0)
        v = {false, nullptr};
    else if (i == 0)
        v = TimeFieldRules::musicPositionStart(seconds, *track);
    else if (i == 1)
        v = TimeFieldRules::musicPositionEnd(seconds, *track);
    else if (i == 2) {
        // The used part lies in the music file: its own length bounds it, not the video's.
        const float music = musicSeconds() > 0 ? float(musicSeconds()) : track->duration();
        v = TimeFieldRules::musicPruneStart(seconds, music, *track);
    } else
        v = TimeFieldRules::musicPruneEnd(seconds, *track);
    if (!v.accepted) {
        if (alert && v.alertKey) {
            platform::AlertRequest request;
            request.messageText = tr(v.alertKey);
            platform::Panels::instance().runAlert(request);
        }
        return false;
    }
    showTrack();
    return true;
}

void MusicTool::primeStepper(platform::TextField *field)
{
    for (int i = 0; i < 4; ++i) {
        if (m_groups[i].contains(field)) {
            m_lastField[i] = field;
            m_steppers[i]->setMaxValue(m_groups[i].isHundredths(field) ? 99 : 59);
            m_steppers[i]->setIntValue(field->intValue());
        }
    }
}

// The steppers step from what their fields show now, whatever changed the track since the click.
void MusicTool::primeSteppersFromFields()
{
    for (int i = 0; i < 4; ++i) {
        if (m_lastField[i] && m_steppers[i])
            m_steppers[i]->setIntValue(m_lastField[i]->intValue());
    }
}

bool MusicTool::controlTextShouldBeginEditing(platform::TextField *field)
{
    primeStepper(field);
    return true;
}

bool MusicTool::controlTextShouldEndEditing(platform::TextField *field)
{
    for (int i = 0; i < 4; ++i) {
        if (m_groups[i].contains(field))
            return applyTime(i, m_groups[i].seconds(), true);
    }
    return true;
}

void MusicTool::stepperAction(int i)
{
    platform::TextField *field = m_lastField[i];
    if (!field || !current())
        return;
    const QString before = field->stringValue();
    field->setStringValue(QString::asprintf("%02d", m_steppers[i]->intValue()));
    if (!applyTime(i, m_groups[i].seconds(), false)) {
        // Refused: the field and the stepper go back to the track's value.
        field->setStringValue(before);
        m_steppers[i]->setIntValue(before.toInt());
    }
}

bool MusicTool::removeOriginalMusic() const
{
    return m_removeOriginalmusicBtn && m_removeOriginalmusicBtn->selected();
}

void MusicTool::addDubbingWithPlayer() const
{
    const auto &player = m_host.rdPlayer();
    if (!player)
        return;
    // A playing preview takes its music anew from a standstill.
    if (m_host.isPlaying())
        player->pause();
    platform::log("ClearDubbingMusicBefor");
    player->ClearDubbingMusic();
    platform::log("ClearDubbingMusicBehand");
    for (const auto &track : m_musicSelecteds) {
        const MusicRanges::Ranges r = MusicRanges::forTrack(*track, MusicRanges::Form::Preview);
        player->AddDubbingMusic(track->path().toStdString(), cmTime(r.sourceStart), cmTime(r.sourceEnd),
                                cmTime(r.timelineStart), cmTime(r.timelineEnd),
                                cmTime(r.fadeIn ? 1.0f : 0.0f), cmTime(r.fadeOut ? 1.0f : 0.0f), r.volume);
    }
    // The clip's own sound is switched as playing starts again; a paused preview is left as it is.
    if (m_host.isPlaying()) {
        player->DisableMainAudio(removeOriginalMusic());
        player->play();
    }
}

void MusicTool::showPlaying(bool playing)
{
    m_isaudioplaying = playing;
    if (playing)
        m_audioTimer.start();
    else
        m_audioTimer.stop();
    for (PNQButton *b : {m_musicItemPlayPauseBtn.data(), m_playPruneMusicBtn.data()})
        if (b)
            b->setSelected(playing);
}

void MusicTool::initmusicPlayer(const QString &path)
{
    // A replaced player takes its playing state with it.
    if (m_rdmusicPlayer)
        m_rdmusicPlayer->closePlayer();
    m_rdmusicPlayer.reset();
    m_itemPath = path;
    showPlaying(false);
    if (path.isEmpty())
        return;
    m_rdmusicPlayer = RDMoviePlayer::initWithString(path.toStdString(), platform::makeRect(0, 0, 20, 20));
    if (m_pruneRangSlider)
        m_pruneRangSlider->setProgress(0);
    // A new item player: the track's controls are usable, and so is "remove original music".
    switchEdit(true);
    if (m_removeOriginalmusicBtn)
        m_removeOriginalmusicBtn->setEnabled(true);
    if (!m_rdmusicPlayer)
        return;
    m_rdmusicPlayer->seekTime(cmTime(0));
    if (QWidget *view = m_rdmusicPlayer->view()) {
        view->setParent(m_panel);
        view->hide();
    }
    if (const MusicInfo *track = current())
        m_rdmusicPlayer->SetVolume(double(track->volume()));
    std::weak_ptr<RDMoviePlayer> weak = m_rdmusicPlayer;
    m_rdmusicPlayer->setPlayerDidEndBlock([this, weak] {
        if (weak.lock() == m_rdmusicPlayer)
            showPlaying(false);
    });
}

void MusicTool::playOrPauseAudio()
{
    if (!m_rdmusicPlayer)
        return;
    if (m_isaudioplaying) {
        m_rdmusicPlayer->pause();
        showPlaying(false);
        return;
    }
    if (m_host.isPlaying() && pauseVideoPreview)
        pauseVideoPreview();
    m_rdmusicPlayer->play();
    showPlaying(true);
}

void MusicTool::stopItemPlayer()
{
    if (m_rdmusicPlayer && m_isaudioplaying)
        m_rdmusicPlayer->pause();
    showPlaying(false);
}

void MusicTool::markIn()
{
    MusicInfo *track = current();
    if (!track)
        return;
    const float t =
        m_rdmusicPlayer ? float(platform::CMTimeGetSeconds(m_rdmusicPlayer->currentTime())) : 0.0f;
    const float M = m_rdmusicPlayer ? float(platform::CMTimeGetSeconds(m_rdmusicPlayer->duration())) : 0.0f;
    const float oldEnd = track->pruneStart() + track->pruneDiration();
    track->setPruneStart(t);
    track->setPruneDiration(oldEnd > t ? oldEnd - t : std::max(0.0f, M - t));
    showTrack();
}

void MusicTool::markOut()
{
    MusicInfo *track = current();
    if (!track)
        return;
    const float t =
        m_rdmusicPlayer ? float(platform::CMTimeGetSeconds(m_rdmusicPlayer->currentTime())) : 0.0f;
    const float V = float(videoSeconds());
    if (track->pruneStart() > t)
        track->setPruneStart(0);
    track->setPruneDiration(t - track->pruneStart());
    MusicRanges::stretchSpan(*track, V);
    showTrack();
}

void MusicTool::windowWillClose()
{
    // A playing item player stops and goes with its tick; a paused one goes with the window.
    if (!m_rdmusicPlayer || !m_isaudioplaying)
        return;
    showPlaying(false);
    m_rdmusicPlayer->stop();
    m_rdmusicPlayer.reset();
}
