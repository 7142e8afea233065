/*
 * Drives the easy cutter window: it loads one source into a preview player under a two-handle cut
 * bar, lets the range be set by the handles, the range fields and their steppers, the
 * set-at-playhead buttons and the arrow keys, turns the range into cuts in an EasyCutterCutList
 * shown by an EasyCutterCutColumn, and exports those cuts through ExportRunController as one file
 * per cut or as a single merged file. The bar holds fractions in single precision, so the exact
 * handle times are kept in m_placedStart and m_placedStop and read back through handleTime. Two
 * pairs of time fields share the delegate methods: the range fields under the player set the bar,
 * while the column's cut-time panel edits the selected cut, and in modify mode the range fields
 * edit a cut too. m_sourceGeneration counts loads so that callbacks from a running export can tell
 * the cuts were replaced, and many button actions run one event-loop turn later through
 * dispatchOnMain.
 */
#include "cutters/EasyCutterWindowcontroller.h"

#include "controls/PNQScrollView.h"
#include "cutters/EasyCutterExport.h"
#include "cutters/EasyCutterTimeRules.h"
#include "media/RDMoviePlayer.h"
#include "model/FileData.h"
#include "model/HelpClass.h"
#include "model/SimpleData.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/PopUpButton.h"
#include "platform/Window.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "toolkit/OutputFolderChooser.h"
#include "toolkit/SourceProbe.h"
#include "toolkit/ToolWidgets.h"

#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor kAccent(33, 176, 235);
const QColor kLightPanel(245, 245, 245);
// The gap in points between the merge checkbox and its title button.
constexpr double kCheckBoxGap = 6;

QImage image(const QString &name)
{
    return ResourceService::imageWithfileName(name);
}

QString loc(const char *key)
{
    return LanguageService::localizedStringForKey(QString::fromLatin1(key));
}

QFont systemFont(double size)
{
    return platform::FontAlias::systemFont(size);
}

// A TextLabel in `parent` with the given text, colour and system font size, 12 points unless told
// otherwise.
TextLabel *label(platform::View *parent, const platform::Rect &frame, const QString &text,
                 const QColor &color, double size = 12)
{
    auto *l = new TextLabel(frame, parent);
    l->setText(text);
    l->setTextColor(color);
    l->setTextFont(systemFont(size));
    return l;
}

// An image button with the state images stem_Normal/_On/_Down/_Disable.png, the selected one `selected`.
PNQButton *imageButton(platform::View *parent, const platform::Rect &frame, const QString &stem,
                       const QString &selected = QString())
{
    auto *b = new PNQButton(frame, parent);
    b->setStateImages(stem);
    // With no selected image named, the button's down image also serves as its selected image.
    b->setSelectedImage(selected.isEmpty() ? b->downImage() : image(selected));
    return b;
}

// Accepts null, so a list of QPointer members can be walked even when one of them is not built yet
// or is gone.
void setShown(QWidget *w, bool on)
{
    if (w)
        w->setVisible(on);
}

void setEnabled(QWidget *w, bool on)
{
    if (w)
        w->setEnabled(on);
}

} // namespace

EasyCutterWindowcontroller::EasyCutterWindowcontroller(QObject *parent) : ToolWindowController(parent) {}

// Every widget that reports to the controller is told to stop, so none of them calls into it once
// it is gone: the cut bar, the volume slider, and each field of the two range rows and of the
// column's two cut-time rows.
EasyCutterWindowcontroller::~EasyCutterWindowcontroller()
{
    if (m_cutprogressView)
        m_cutprogressView->setDelegate(nullptr);
    if (m_volumeSlider)
        m_volumeSlider->setDelegate(nullptr);
    for (const TimeFieldGroup *group : std::initializer_list<const TimeFieldGroup *>{
             &m_startGroup, &m_stopGroup, &m_column.startGroup(), &m_column.stopGroup()}) {
        for (platform::TextField *field : group->fields()) {
            if (!field)
                continue;
            field->setDelegate(nullptr);
            // Every field in these four groups is taken to be an RDTextField, as buildTimeRow
            // makes them.
            static_cast<RDTextField *>(field)->setMouseDelegate(nullptr);
        }
    }
}

// The window has a fixed size of windowWidth by windowHeight; windowDidLoad fixes it again on the
// widget.
std::unique_ptr<platform::Window> EasyCutterWindowcontroller::makeWindow()
{
    return std::make_unique<platform::Window>(platform::Size{windowWidth, windowHeight});
}

QString EasyCutterWindowcontroller::finishedMessageKey() const
{
    return QStringLiteral(VW_KEY("Cutterfinishedstring"));
}

QString EasyCutterWindowcontroller::outputPath() const
{
    // An empty path until buildOutputRow has made the chooser.
    return m_folderChooser ? m_folderChooser->outputPath() : QString();
}

double EasyCutterWindowcontroller::duration() const
{
    return m_preview.duration();
}

double EasyCutterWindowcontroller::currentTime() const
{
    return m_preview.currentTime();
}

// Turns seconds into the bar's 0 to 1 scale: 30 s of a 120 s source is 0.25. With no known
// duration it is 0, so nothing divides by zero.
double EasyCutterWindowcontroller::fractionOf(double seconds) const
{
    const double d = duration();
    return d > 0 ? seconds / d : 0.0;
}

// The exact time is stored before the bar gets its float fraction, so a later handleTime can hand
// back this time instead of one rebuilt from the fraction.
void EasyCutterWindowcontroller::placeHandle(bool start, double seconds)
{
    (start ? m_placedStart : m_placedStop) = seconds;
    if (start)
        m_cutprogressView->setLowerValue(float(fractionOf(seconds)));
    else
        m_cutprogressView->setUpperValue(float(fractionOf(seconds)));
}

double EasyCutterWindowcontroller::handleTime(bool start, float fraction) const
{
    // A fraction in single precision is some microseconds off on a long source (64.15 s of 125.5 s comes
    // back as 64.1499985); a handle that a drag or a direct move put elsewhere is read from the bar.
    const double placed = start ? m_placedStart : m_placedStop;
    // For example, a start placed at 64.15 s of 125.5 s comes back as exactly 64.15 while the bar
    // still holds the same float; once a drag sets the lower value to 0.6, the time read is 0.6 *
    // 125.5 = 75.3 s.
    return fraction == float(fractionOf(placed)) ? placed : double(fraction) * duration();
}

double EasyCutterWindowcontroller::handleTime(bool start) const
{
    // Reads the bar's current lower or upper value and resolves it as above.
    return handleTime(start, start ? m_cutprogressView->lowerValue() : m_cutprogressView->upperValue());
}

void EasyCutterWindowcontroller::seek(double seconds)
{
    m_preview.seek(seconds);
    // The elapsed time follows every seek, not only the playing tick; it moves to the picture's own time
    // once that is drawn (showShownTime).
    showShownTime();
}

void EasyCutterWindowcontroller::showShownTime()
{
    // The label shows the time of the picture the preview has drawn, which can differ from the
    // time just asked for.
    if (m_currentTimeLabel)
        m_currentTimeLabel->setText(HelpClass::returnTimeToStr(float(m_preview.shownTime())));
}

void EasyCutterWindowcontroller::alert(const char *key)
{
    // Shows the localized text for `key` in the controller's simple alert.
    showSimpleAlert(loc(key), 2, false);
}

// ---------------------------------------------------------------------------------------------------
// Set-up

void EasyCutterWindowcontroller::windowDidLoad()
{
    // The set-up order matters: buildViews makes m_contentBackgroundView, the parent of nearly
    // everything built after it, and buildNoFilePanel must come after buildOutputRow because it
    // puts its button before the Start button in the tab order.
    platform::Window *win = window();
    win->setTitlebarAppearsTransparent(true);
    win->setBackgroundColor(kAccent);
    win->setFixedSize(int(windowWidth), int(windowHeight));
    // A title that is already set is kept; only an empty one gets the localized default.
    if (win->title().isEmpty())
        setTitle(loc(VW_KEY("EasyCut_Title")));
    observeClose();

    buildViews();
    initPlayerBottom();
    buildButtons();
    buildListColumn();
    buildOutputRow();
    buildNoFilePanel();

    // The controller is the delegate of both the cut bar and the volume slider, which is why the
    // destructor clears them.
    m_cutprogressView->setDelegate(this);
    m_cutprogressView->setType(1);
    m_cutprogressView->setIsFanxuan(false);
    m_cutprogressView->setTickMark(false);
    m_cutprogressView->setTickHidden(false);
    m_volumeSlider->setDelegate(this);

    // The keys the hint panel names: space plays and pauses, the arrows nudge the current mark. The
    // source's path is shown in a read-only field that takes the focus first and would keep the arrows
    // for its cursor, so its keys are the window's too.
    win->installEventFilter(this);
    m_scrLabel->lineEdit()->installEventFilter(this);

    // The window opens in its no-file state: the player controls hidden, the no-file panel shown
    // and the time fields disabled.
    enableEditItemShow(false);
    // Runs the folder chooser's pop-up action once with its own button, the same call a user's
    // pick makes, before any pick.
    m_folderChooser->outputPopUpBtnAction(m_folderChooser->popUpButton());
}

// Space and the arrow keys are taken only from the window itself or the read-only source field.
bool EasyCutterWindowcontroller::eventFilter(QObject *watched, QEvent *event)
{
    // Keys a text field does not take come up to the window.
    const bool windowKeys = watched == window() || (m_scrLabel && watched == m_scrLabel->lineEdit());
    // The keys act only with a file loaded and the hint panel's play button enabled;
    // enableEdit(false) disables that button while an export runs, so the keys do nothing then. A
    // handled key returns true so the source field's cursor does not move as well.
    if (event->type() == QEvent::KeyPress && isWindowLoaded() && windowKeys && m_fileData && m_playpauseBtn &&
        m_playpauseBtn->isEnabled()) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Space:
            playOrPauseVideo();
            return true;
        case Qt::Key_Left:
            kuaituiAction();
            return true;
        case Qt::Key_Right:
            kuaijinAction();
            return true;
        default:
            break;
        }
    }
    // Every other event, and these keys when the conditions fail, go on to the base controller's
    // filter.
    return ToolWindowController::eventFilter(watched, event);
}

void EasyCutterWindowcontroller::buildViews()
{
    platform::View *content = window()->contentView();
    const double W = windowWidth;
    const double H = windowHeight;

    // All frames here are in points within the window's content view; the players and bars below
    // sit in the white content panel.
    m_updateFileAddBtn = new PNQButton(platform::makeRect(16, H - 62, 28, 28), content);
    m_updateFileAddBtn->setStateBackgroundImages("About/btnAddFile_Small");
    m_updateFileAddBtn->setCornerRadius(3);
    m_updateFileAddBtn->setFont(systemFont(13));
    m_scrLabel = new platform::TextField(platform::makeRect(52, H - 59, W - 68, 22), content);
    m_scrLabel->setEditable(false);
    m_scrLabel->setTextColor(kAccent);
    m_scrLabel->setBordered(false);

    // The white panel is inset 8 points on each side and is the parent of the player, the bar, the
    // hint panel and the cut column.
    m_contentBackgroundView = new PNQView(platform::makeRect(8, 64, W - 16, H - 132), content);
    m_contentBackgroundView->setBackGroundColor(Qt::white);
    m_contentBackgroundView->setBordColor(QColor(220, 220, 220));
    m_contentBackgroundView->setBorderWidth(1);
    m_contentBackgroundView->setCornerRadius(5);

    m_playerView = new PNQView(platform::makeRect(12, 200, 640, 360), m_contentBackgroundView);
    m_playerView->setBackGroundColor(Qt::black);
    m_playerView->setAutoresizesSubviews(false);

    m_cutprogressView = new RDCutProgressView(platform::makeRect(12, 172, 640, 24), m_contentBackgroundView);

    m_keybordTishiView = new PNQView(platform::makeRect(12, 8, 640, 40), m_contentBackgroundView);
    m_keybordTishiView->setBackGroundColor(kLightPanel);
    m_keybordTishiView->setCornerRadius(5);
    m_controlkeybordLabel = label(m_keybordTishiView, platform::makeRect(10, 11, 84, 18),
                                  loc(VW_KEY("controlkeybordLabelstringValue")), Qt::darkGray);
    m_playpauseLabel = label(m_keybordTishiView, platform::makeRect(96, 11, 150, 18),
                             loc(VW_KEY("playpauseLabelstringValue")), Qt::black);
    m_playpauseBtn = new PNQButton(platform::makeRect(246, 8, 80, 24), m_keybordTishiView);
    m_playpauseBtn->setContentTitle(loc(VW_KEY("playpauseBtnstringValue")));
    m_controlmarksLabel = label(m_keybordTishiView, platform::makeRect(334, 11, 232, 18),
                                loc(VW_KEY("controlmarksLabelstringValue")), Qt::black);
    m_kuaituiBtn = new PNQButton(platform::makeRect(570, 8, 30, 24), m_keybordTishiView);
    m_kuaituiBtn->setContentTitle(QStringLiteral("\u2190"));
    m_kuaijinBtn = new PNQButton(platform::makeRect(604, 8, 30, 24), m_keybordTishiView);
    m_kuaijinBtn->setContentTitle(QStringLiteral("\u2192"));
    // The three hint-panel buttons share one look, with a grey background while disabled.
    for (PNQButton *b : {m_playpauseBtn.data(), m_kuaituiBtn.data(), m_kuaijinBtn.data()}) {
        b->setBackGroundColor(kAccent);
        b->setDisAblebackGroundColor(QColor(200, 200, 200));
        b->setContentColor(Qt::white);
        b->setCornerRadius(3);
        b->setFont(systemFont(12));
    }
}

void EasyCutterWindowcontroller::buildButtons()
{
    platform::View *back = m_contentBackgroundView;
    // While selected, the play button shows its pause picture and the preview button shows its
    // stop picture.
    m_playOrpauseBtn =
        imageButton(back, platform::makeRect(12, 136, 28, 28), "Cut/btnPlay", "Cut/btnPause_Normal.png");
    m_playOrpauseBtn->setDisAbleImage(image("Cut/btnPlay_Disable.png"));
    m_playOrpauseSelectBtn =
        imageButton(back, platform::makeRect(44, 136, 28, 28), "Cut/btnPreview", "Cut/btnStop_Normal.png");
    m_playOrpauseSelectBtn->setOnImage(image("Cut/btnPreview_Normal.png"));
    m_playOrpauseSelectBtn->setDisAbleImage(image("Cut/btnPlay_Disable.png"));
    m_selectedLeftBtn = imageButton(back, platform::makeRect(80, 136, 28, 28), "Cut/btnSetStartTime");
    m_selectedRightBtn = imageButton(back, platform::makeRect(112, 136, 28, 28), "Cut/btnSetEndTime");

    m_currentTimeLabel =
        label(back, platform::makeRect(148, 141, 78, 18), HelpClass::returnTimeToStr(0), Qt::black);
    m_totalDurationLabel = label(back, platform::makeRect(226, 141, 96, 18), QString(), Qt::darkGray);

    m_volumeBtn = new PNQButton(platform::makeRect(330, 136, 28, 28), back);
    m_volumeBtn->setNormalImage(image("Cut/btnOpenVolume_Normal.png"));
    m_volumeBtn->setSelectedImage(image("Cut/btnCloseVolume_Normal.png"));
    m_volumeSlider = new RDProgressSlider(platform::makeRect(360, 140, 120, 20), back);

    m_cutStartBtn = new PNQButton(platform::makeRect(532, 134, 120, 32), back);
    m_cutStartBtn->setStateBackgroundImages("Cut/btnCut");
    m_cutStartBtn->setLeftIconWidth(20);
    m_cutStartBtn->setContentColor(Qt::white);
    m_cutStartBtn->setContentTitle(loc(VW_KEY("tool_trimItemTitle")));
    m_cutStartBtn->setFont(systemFont(13));

    // Most actions run one event-loop turn later; play-or-pause and preview run at once because
    // they toggle their button's selected state first and defer the rest themselves.
    m_volumeBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { muteAction(); }); };
    m_playOrpauseBtn->mouseDownAction = [this](PNQButton *) { playOrPauseAction(); };
    m_playOrpauseSelectBtn->mouseDownAction = [this](PNQButton *) { previewRangeAction(); };
    m_selectedLeftBtn->mouseDownAction = [this](PNQButton *) { setStartAtPlayheadAction(); };
    m_selectedRightBtn->mouseDownAction = [this](PNQButton *) { setEndAtPlayheadAction(); };
    m_cutStartBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { cutAction(); }); };
    m_playpauseBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { playOrPauseVideo(); }); };
    m_kuaituiBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { kuaituiAction(); }); };
    m_kuaijinBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { kuaijinAction(); }); };
    m_updateFileAddBtn->mouseDownAction = [this](PNQButton *) {
        dispatchOnMain([this] { addFileAction(); });
    };
}

void EasyCutterWindowcontroller::initPlayerBottom()
{
    platform::View *back = m_contentBackgroundView;
    const QImage field = image("Resources/trim_textfield.png");
    m_startTimeLabel =
        label(back, platform::makeRect(12, 63, 60, 18), loc(VW_KEY("StartFieldLabelstringValue")), Qt::black);
    // Each range row is four fields with a 26-point stepper; `{this, this}` makes the controller
    // both the text delegate and the mouse delegate of every field.
    m_startGroup =
        EasyCutterCutColumn::buildTimeRow(back, platform::makeRect(72, 59, 151, 26), field, 26,
                                          m_startStepper, [this] { touchUpStartStepper(); }, {this, this});
    // The fields' common superview is taken as the row's background, which enableEditItemShow
    // shows and hides as one widget.
    m_startTrimFieldBackV = m_startGroup.fields().first()->superview();
    m_endTimeLabel =
        label(back, platform::makeRect(252, 63, 60, 18), loc(VW_KEY("stopFieldLabelstringValue")), Qt::black);
    m_stopGroup =
        EasyCutterCutColumn::buildTimeRow(back, platform::makeRect(312, 59, 151, 26), field, 26,
                                          m_stopStepper, [this] { touchUpStopStepper(); }, {this, this});
    m_stopTrimFieldBackV = m_stopGroup.fields().first()->superview();
    m_durationLabel = label(back, platform::makeRect(492, 63, 70, 18),
                            loc(VW_KEY("cutDurationLabelstringValue")), Qt::black);
    // The duration label starts at zero and later shows stop minus start.
    m_durationValueLabel =
        label(back, platform::makeRect(564, 63, 88, 18), HelpClass::returnTimeToStr(0), kAccent);
}

void EasyCutterWindowcontroller::buildOutputRow()
{
    platform::View *content = window()->contentView();
    const double W = windowWidth;
    m_outputLabel = label(content, platform::makeRect(16, 22, 120, 18),
                          loc(VW_KEY("outputFolderLabelstringValue")), Qt::white);
    m_outputFolderHost = new platform::View(platform::makeRect(136, 16, 223, 30), content);
    m_folderChooser = std::make_unique<OutputFolderChooser>(m_outputFolderHost);
    // The pop-up's action hands the pop-up to the chooser, which reads the pick from it.
    m_folderChooser->popUpButton()->action = [this](platform::PopUpButton &p) {
        m_folderChooser->outputPopUpBtnAction(&p);
    };
    m_openOutputFolderBtn = new PNQButton(platform::makeRect(364, 20, 22, 22), content);
    m_openOutputFolderBtn->setNormalImage(image("SubFun/btnBrowse_Down.png"));
    m_openOutputFolderBtn->mouseDownAction = [this](PNQButton *) { openOutputFolderAction(); };

    // The box and its text are two buttons, so that a gap lies between them; either click ticks it.
    m_merageBtn = new PNQButton(platform::makeRect(400, 34, 24, 24), content);
    m_merageBtn->setNormalImage(image("Join/CheckBox_NoCheck.bmp"));
    m_merageBtn->setSelectedImage(image("Join/CheckBox_Checked.bmp"));
    m_merageBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { merageAction(); }); };
    // The title starts 30 points right of the box (24 points of box plus the 6-point gap), at x =
    // 430.
    m_merageTitleBtn = new PNQButton(platform::makeRect(400 + 24 + kCheckBoxGap, 34, 260, 24), content);
    m_merageTitleBtn->setTitlePosition(PNQPosition{0, 0, 0, 0});
    m_merageTitleBtn->setContentColor(Qt::white);
    m_merageTitleBtn->setFont(systemFont(12));
    m_merageTitleBtn->setContentTitle(loc(VW_KEY("MerageBtnstringValue")));
    m_merageTitleBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { merageAction(); }); };

    m_progressLabel = label(content, platform::makeRect(400, 8, 110, 18),
                            loc(VW_KEY("progressLabelStringValue")), Qt::white);
    m_exportProgressView = new NSProgressView(platform::makeRect(512, 12, 170, 10), content);

    // The Start button keeps a 16-point margin to the window's right edge.
    m_startExportBtn = new PNQButton(platform::makeRect(W - 196, 12, 180, 40), content);
    m_startExportBtn->setStateBackgroundImages("SubFun/btnStart");
    m_startExportBtn->setLeftIconWidth(20);
    m_startExportBtn->setContentColor(Qt::white);
    m_startExportBtn->setFont(systemFont(18));
    m_startExportBtn->setContentTitle(loc(VW_KEY("StartExportTitle")));
    // Tab focus only, so a click does not take the keyboard away from the fields.
    m_startExportBtn->setFocusPolicy(Qt::TabFocus);
    m_startExportBtn->mouseDownAction = [this](PNQButton *b) {
        dispatchOnMain([this, b] { startExportAction(b); });
    };
}

void EasyCutterWindowcontroller::buildNoFilePanel()
{
    m_nofileBordView = new PNQView(platform::makeRect(12, 58, 640, 500), m_contentBackgroundView);
    m_nofileBordView->setBackGroundColor(kLightPanel);
    m_nofileBordView->setBordColor(QColor(220, 220, 220));
    m_nofileBordView->setBorderWidth(1);
    m_nofileBordView->setCornerRadius(5);
    m_gettingStartedLabel = label(m_nofileBordView, platform::makeRect(40, 420, 560, 30),
                                  loc(VW_KEY("EasyCut_Title")), kAccent, 20);
    m_addfileBtn = new PNQButton(platform::makeRect(260, 340, 120, 32), m_nofileBordView);
    m_addfileBtn->setStateBackgroundImages("About/btnAddFile");
    m_addfileBtn->setCornerRadius(3);
    m_addfileBtn->setContentColor(Qt::white);
    m_addfileBtn->setFont(systemFont(13));
    m_addfileBtn->setContentTitle(loc(VW_KEY("AddFileBtnTitle")));
    m_addfileBtn->setFocusPolicy(Qt::TabFocus);
    // Made after the bottom row, it still comes before Start, as it reads.
    QWidget::setTabOrder(m_addfileBtn, m_startExportBtn);
    m_addfileBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { addFileAction(); }); };
    const char *keys[] = {VW_KEY("easydesclabelTitle1"), VW_KEY("easydesclabelTitle2"),
                          VW_KEY("easydesclabelTitle3"), VW_KEY("easydesclabelTitle4")};
    for (int i = 0; i < 4; ++i) {
        // The four lines are placed at y = 270, 234, 198 and 162, each numbered "1. " to "4. "
        // before its localized text.
        m_descLabels.append(label(m_nofileBordView, platform::makeRect(40, 270 - 36 * i, 580, 24),
                                  QStringLiteral("%1. ").arg(i + 1) + loc(keys[i]), Qt::black, 16));
    }
    TextLabel::shareDrawnFont(QList<TextLabel *>(m_descLabels.begin(), m_descLabels.end()));
}

// ---------------------------------------------------------------------------------------------------
// Loading and preview

void EasyCutterWindowcontroller::addFileAction()
{
    // Only the first chosen file is used; a cancelled dialog changes nothing.
    const QStringList urls = chooseMediaFiles(SourceProbe::allowedFileTypes(), true);
    if (urls.isEmpty())
        return;
    // Probed before anything changes: a refused file costs the user neither the loaded clip nor its cuts.
    std::shared_ptr<SimpleData> record =
        SourceProbe::probe(urls.first(), std::nullopt, SourceProbe::Route::ConversionJob);
    if (!record) {
        showSimpleAlert(loc(VW_KEY("EasyCutterRefusedFileString")) + QFileInfo(urls.first()).fileName(), 2,
                        false);
        return;
    }
    // Past the probe, the old source is dropped: the generation counter moves on, playback and its
    // tick stop, the preview closes and both play modes reset.
    m_fileData = std::move(record);
    // Callbacks of an export started on the old file compare this counter and stop selecting rows
    // once it has moved.
    ++m_sourceGeneration;
    removeTimer();
    m_preview.close();
    m_isPlaying = false;
    m_isPlaySelectedCut = false;
    setPlayButtonPlaying(false);
    // The new file starts with an empty list and index 0 selected.
    m_cutList.clear();
    m_cutList.setSelectedCutIndex(0);
    // The old file's cuts are gone, so nothing is modified: the range fields and the bar set the range.
    m_cutList.setModifyMode(false);
    // The Modify button is unticked along with the list's modify mode, since the rest of the
    // controller reads modify mode from the button.
    m_column.modifyBtn()->setSelected(false);
    // The rows are rebuilt from the empty list before the new file opens in the preview.
    refresFileListView();
    initPlayer();
    // The read-only source field shows the new path, and the player controls replace the no-file
    // panel.
    m_scrLabel->setStringValue(m_fileData->path());
    enableEditItemShow(true);
    // A running export goes on with what it took at its start; the new file's editing waits for its end.
    if (m_run.isRunning())
        enableEdit(false);
}

void EasyCutterWindowcontroller::initPlayer()
{
    // Nothing opens without a path, and the previous player state stays as it is.
    if (!m_fileData || m_fileData->path().isEmpty())
        return;
    QPointer<EasyCutterWindowcontroller> self(this);
    // Each drawn picture updates the elapsed label, so it ends on the picture's own time after a
    // seek.
    m_preview.setPictureObserver([this] { showShownTime(); });
    // The end callback keeps only a QPointer and hops to the main thread, so an end that comes
    // after the window is gone does nothing.
    m_preview.open(m_fileData->path(), m_playerView, [self] {
        if (self)
            self->dispatchOnMain([self] { self->playerDidEnd(); });
    });
    if (const auto &player = m_preview.player())
        player->SetVolume(m_fileData->volume());
    // The range fields take the end from the probed source data (0 if there is none), while the
    // bar and the total label use the preview's duration.
    const double end = m_fileData->sourceData() ? double(m_fileData->sourceData()->duration()) : 0.0;
    m_durationValueLabel->setText(HelpClass::returnTimeToStr(float(end)));
    m_currentTimeLabel->setText(HelpClass::returnTimeToStr(0));
    m_totalDurationLabel->setText(QStringLiteral("/  ") + HelpClass::returnTimeToStr(float(duration())));
    m_selectStartPlayTime = 0;
    // The slider's middle is the normal level: 0.5 times 2 is a factor of 1.
    m_volumeSlider->setProgress(0.5f);
    // The handles start at the whole source: the stop at the duration, the start at 0.
    placeHandle(false, duration());
    placeHandle(true, 0);
    m_startGroup.show(0);
    m_stopGroup.show(end);
    // The set-at-playhead buttons stay off until the tick or a seek on the bar enables them.
    disableSetButtons();
}

// At the end of the media both play modes are reset, both play buttons are enabled again, the tick
// stops and the playhead goes back to 0.
void EasyCutterWindowcontroller::playerDidEnd()
{
    if (const auto &player = m_preview.player())
        player->pause();
    m_playOrpauseSelectBtn->setOnImage(image("Cut/btnPreview_Normal.png"));
    m_playOrpauseSelectBtn->setDownImage(image("Cut/btnPreview_Down.png"));
    m_playOrpauseSelectBtn->setSelected(false);
    setPlayButtonPlaying(false);
    m_isPlaying = false;
    m_isPlaySelectedCut = false;
    m_cutprogressView->setTickMark(false);
    removeTimer();
    m_playOrpauseBtn->setEnabled(true);
    m_playOrpauseSelectBtn->setEnabled(true);
    m_cutprogressView->setProgress(0);
    seek(0);
}

void EasyCutterWindowcontroller::addTimer()
{
    QPointer<EasyCutterWindowcontroller> self(this);
    // The tick callback holds a QPointer, so a tick after the controller is gone does nothing.
    m_preview.startTick([self] {
        if (self)
            self->changePlayerSlider();
    });
}

void EasyCutterWindowcontroller::removeTimer()
{
    m_preview.stopTick();
}

// On each tick the bar's playhead and the elapsed label follow the preview.
void EasyCutterWindowcontroller::changePlayerSlider()
{
    const float p = float(m_preview.fraction());
    m_cutprogressView->setProgress(p);
    showShownTime();
    m_cutprogressView->setTickMark(true);
    m_cutprogressView->setTickHidden(false);
    const float lower = m_cutprogressView->lowerValue();
    const float upper = m_cutprogressView->upperValue();
    // The set-start button stays enabled while the playhead is before the stop handle, and
    // set-stop only once it is past the start handle.
    m_selectedLeftBtn->setEnabled(p <= lower || p < upper);
    m_selectedRightBtn->setEnabled(p > lower);
    // While the range is being previewed, reaching the stop handle jumps back to the start handle,
    // so the range plays in a loop: with handles at 10 s and 20 s, a tick at 20.02 s seeks to 10
    // s.
    if (m_isPlaySelectedCut && p >= upper)
        seek(handleTime(true));
}

QImage EasyCutterWindowcontroller::getCurrentThumbImage()
{
    const auto source = m_fileData ? m_fileData->sourceData() : nullptr;
    const auto &player = m_preview.player();
    // A source with no picture size (audio only), no probed data or no player gets the music icon
    // instead of a snapshot.
    if (!source || source->width() <= 0 || source->height() <= 0 || !player)
        return image("Cut/musicIconB.png");
    int w = SourceProbe::thumbnailWidth(source->shownWidth(), source->height());
    int h = SourceProbe::thumbnailHeight;
    // Four bytes per pixel in BGRA; Snapshot gets the width and height by pointer, and the image
    // is made from the values it leaves there.
    std::vector<uchar> buffer(size_t(w) * size_t(h) * 4);
    // A failed snapshot falls back to the same icon.
    if (!player->Snapshot(&w, &h, buffer.data()))
        return image("Cut/musicIconB.png");
    return SourceProbe::imageFromBgra(buffer.data(), w, h);
}

void EasyCutterWindowcontroller::enableEditItemShow(bool show)
{
    // Nothing plays behind the no-file panel.
    if (!show)
        pausePreview();
    // The no-file panel is shown exactly when the editing widgets are hidden; the lists tolerate
    // widgets that are null.
    for (QWidget *w : std::initializer_list<QWidget *>{m_nofileBordView})
        setShown(w, !show);
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_playerView,         m_updateFileAddBtn,  m_scrLabel,           m_startTimeLabel,
             m_endTimeLabel,       m_durationLabel,     m_durationValueLabel, m_volumeBtn,
             m_volumeSlider,       m_cutprogressView,   m_keybordTishiView,   m_playOrpauseBtn,
             m_selectedLeftBtn,    m_selectedRightBtn,  m_cutStartBtn,        m_startTrimFieldBackV,
             m_stopTrimFieldBackV, m_startStepper,      m_stopStepper,        m_playOrpauseSelectBtn,
             m_currentTimeLabel,   m_totalDurationLabel})
        setShown(w, show);
    // The fields of both the range rows and the column's cut-time rows follow the same switch.
    for (const TimeFieldGroup *group : std::initializer_list<const TimeFieldGroup *>{
             &m_startGroup, &m_stopGroup, &m_column.startGroup(), &m_column.stopGroup()})
        for (platform::TextField *f : group->fields())
            setEnabled(f, show);
    // The bar and the slider have their own disable flag besides the widget's enabled state.
    m_cutprogressView->setDisable(!show);
    m_volumeSlider->setDisable(!show);
}

void EasyCutterWindowcontroller::enableEdit(bool enable)
{
    // The set buttons keep following the playhead (the tick and the bar's seek), and the steppers stay as
    // they are: a run works from the cuts it took at its start, so neither can change it.
    QList<QWidget *> controls = {m_merageBtn,  m_merageTitleBtn, m_playpauseBtn,         m_kuaituiBtn,
                                 m_kuaijinBtn, m_playOrpauseBtn, m_playOrpauseSelectBtn, m_cutStartBtn};
    // The column adds the buttons it owns, as listed by editControls.
    controls += m_column.editControls();
    for (QWidget *w : std::as_const(controls))
        setEnabled(w, enable);
    for (const TimeFieldGroup *group : std::initializer_list<const TimeFieldGroup *>{
             &m_startGroup, &m_stopGroup, &m_column.startGroup(), &m_column.stopGroup()})
        for (platform::TextField *f : group->fields())
            setEnabled(f, enable && m_fileData);
    // Rows are disabled too, so no row click changes the selection during a run.
    for (const auto &row : m_column.rows())
        setEnabled(row, enable);
    m_volumeSlider->setDisable(!enable);
    m_cutprogressView->setDisable(!enable);
}

// ---------------------------------------------------------------------------------------------------
// The cut list

void EasyCutterWindowcontroller::buildListColumn()
{
    platform::View *back = m_contentBackgroundView;
    // The column owns no cut logic: each of its buttons and row clicks calls back into the
    // controller's actions here.
    EasyCutterCutColumn::Actions actions;
    actions.copy = [this] { copyAction(); };
    actions.modify = [this] { modifyAction(); };
    actions.remove = [this] { deleteAction(); };
    actions.moveUp = [this] { moveUpAction(); };
    actions.moveDown = [this] { moveDownAction(); };
    actions.clear = [this] { clearAction(); };
    actions.startStepped = [this] { startStepperItemAction(); };
    actions.stopStepped = [this] { stopStepperItemAction(); };
    actions.rowClicked = [this](CutItemView *row) { fileItemAction(row); };
    // The column's `later` is the controller's dispatchOnMain, so deferred hover work does not run
    // once the window has closed.
    actions.later = [this](std::function<void()> work) { dispatchOnMain(std::move(work)); };
    // The column keeps the same margin to the panel's right edge as the picture to its left edge.
    m_column.build(back, back->frame().width() - EasyCutterCutColumn::width - 12, actions, {this, this});
    // The column scrolling is its clip view's bounds changing.
    for (QScrollBar *bar :
         {m_column.itemsScrollview()->verticalScrollBar(), m_column.itemsScrollview()->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { synchronizedViewContentBoundsDidChange(); });
}

void EasyCutterWindowcontroller::synchronizedViewContentBoundsDidChange()
{
    // Only logs the scroll; no other state changes.
    platform::log("%s", "-[EasyCutterWindowcontroller synchronizedViewContentBoundsDidChange:]");
}

void EasyCutterWindowcontroller::refresFileListView()
{
    // Rows are built disabled while an export runs.
    m_column.reload(m_run.isRunning());
}

void EasyCutterWindowcontroller::scrollToSelectItem()
{
    // Scrolling is left entirely to the column.
    m_column.scrollToSelectItem();
}

void EasyCutterWindowcontroller::cutAction()
{
    // Both times come through handleTime, so handles placed by fields or buttons keep their exact
    // times.
    const double start = handleTime(true);
    const double end = handleTime(false);
    // An end at the start would reach the engine as "no end" and write the whole source.
    if (!(end > start)) {
        alert(VW_KEY("showmessageTime3"));
        return;
    }
    // The playhead goes to the cut's start before the thumbnail is taken from the player.
    seek(start);
    // The list appends the range with its thumbnail; the rows are then rebuilt to show it.
    m_cutList.cut(start, end, getCurrentThumbImage());
    refresFileListView();
}

void EasyCutterWindowcontroller::moveUpAction()
{
    // A move that changes nothing returns false and leaves the rows alone.
    if (!m_cutList.moveUp())
        return;
    refresFileListView();
}

void EasyCutterWindowcontroller::moveDownAction()
{
    if (!m_cutList.moveDown())
        return;
    refresFileListView();
}

void EasyCutterWindowcontroller::copyAction()
{
    // Copying unticks Modify, so the reloaded column shows no cut-time panel.
    m_column.modifyBtn()->setSelected(false);
    m_cutList.copy();
    refresFileListView();
}

void EasyCutterWindowcontroller::modifyAction()
{
    // Modify acts on the cut the overlay's buttons are on; with no cut at that index nothing
    // changes.
    if (!m_cutList.cutAt(m_cutList.overlayIndex()))
        return;
    // After the list enters modify mode, the range and the bar take the selected cut's times and
    // the column shows its panel.
    m_cutList.modify();
    refresSelectTrimTime(true, true);
    m_column.showModifyState();
}

void EasyCutterWindowcontroller::deleteAction()
{
    // Like copy, deleting unticks Modify before the rows are rebuilt.
    m_column.modifyBtn()->setSelected(false);
    m_cutList.remove();
    refresFileListView();
}

void EasyCutterWindowcontroller::clearAction()
{
    // Only the cuts and their rows go: the selection index, the move buttons, the Modify button and the
    // cut-time panel stay as they are (an index with no cut makes the list operations do nothing).
    m_cutList.clear();
    m_column.clearRows();
}

void EasyCutterWindowcontroller::fileItemAction(CutItemView *sender)
{
    if (!sender)
        return;
    // Row tags are one-based: the row tagged 3 selects cut index 2.
    m_cutList.select(sender->tag() - 1);
    // Selecting a row leaves modify mode, the column moves its marks and the overlay, and the bar
    // and the fields jump to the cut's times.
    m_column.modifyBtn()->setSelected(false);
    m_column.showSelection(sender);
    refresSelectTrimTime(true, true);
}

void EasyCutterWindowcontroller::rowEntered(CutItemView *row)
{
    m_column.rowEntered(row);
}

void EasyCutterWindowcontroller::rowExited(CutItemView *row)
{
    m_column.rowExited(row);
}

// ---------------------------------------------------------------------------------------------------
// Time editing

void EasyCutterWindowcontroller::disableSetButtons()
{
    // Both playhead buttons stay off until the tick or a seek on the bar works out again which of
    // them applies.
    m_selectedLeftBtn->setEnabled(false);
    m_selectedRightBtn->setEnabled(false);
}

// The range fields and the duration label are rebuilt from the bar's two handles.
void EasyCutterWindowcontroller::showRangeFromBar()
{
    const double s = handleTime(true);
    const double e = handleTime(false);
    m_startGroup.show(s);
    m_stopGroup.show(e);
    disableSetButtons();
    m_durationValueLabel->setText(HelpClass::returnTimeToStr(float(e - s)));
}

void EasyCutterWindowcontroller::storeIntoCut(int64_t index, bool start, double seconds)
{
    // An index with no cut, such as one left behind by a clear, changes nothing.
    const auto cut = m_cutList.cutAt(index);
    if (!cut)
        return;
    (start ? cut->startTime : cut->endTime) = seconds;
    // Only that row is redrawn, without rebuilding the column.
    m_column.refreshRow(index);
}

void EasyCutterWindowcontroller::refresSelectTrimTime(bool changeStart, bool changeEnd)
{
    // With a selected cut its times replace the handles' times; with none the handles' own times
    // are used.
    double a = handleTime(true);
    double b = handleTime(false);
    if (const auto cut = m_cutList.selectedCut()) {
        a = cut->startTime;
        b = cut->endTime;
        if (m_cutList.modifyMode())
            m_column.refreshRow(m_cutList.selectedCutIndex());
    }
    // The playhead and the column's panel fields always follow; the bar and the range fields
    // follow only when a flag is set.
    seek(a);
    m_column.startGroup().show(a);
    m_column.stopGroup().show(b);
    disableSetButtons();
    if (!changeStart && !changeEnd)
        return;
    // The final playhead is the handle that moved: with only changeEnd set and a cut from 10 s to
    // 20 s, the bar seeks to 20 s and only the stop handle is placed.
    m_cutprogressView->setProgress(float(fractionOf(a)));
    if (changeStart && changeEnd) {
        seek(a);
        // With both flags the stop handle is placed before the start one.
        placeHandle(false, b);
        placeHandle(true, a);
    } else if (changeEnd) {
        seek(b);
        placeHandle(false, b);
    } else {
        seek(a);
        placeHandle(true, a);
    }
    m_startGroup.show(a);
    m_stopGroup.show(b);
    disableSetButtons();
    m_durationValueLabel->setText(HelpClass::returnTimeToStr(float(b - a)));
}

double EasyCutterWindowcontroller::applyStartChecks(const TimeFieldGroup &start, const TimeFieldGroup &stop,
                                                    platform::TextField *edited)
{
    // Every correction the rules return raises its own alert, but only the last one is written
    // into the edited field.
    const auto corrections = EasyCutterTimeRules::checkStart(start.seconds(), stop.seconds());
    for (const auto &c : corrections)
        alert(c.alertKey);
    if (!corrections.isEmpty())
        EasyCutterTimeRules::correct(edited, start, corrections.last());
    // The time is read back from the group, so it holds the correction that was applied.
    return start.seconds();
}

double EasyCutterWindowcontroller::applyStopChecks(const TimeFieldGroup &start, const TimeFieldGroup &stop,
                                                   platform::TextField *edited)
{
    // The stop is also checked against the source's duration.
    const auto corrections = EasyCutterTimeRules::checkStop(start.seconds(), stop.seconds(), duration());
    for (const auto &c : corrections)
        alert(c.alertKey);
    if (!corrections.isEmpty())
        EasyCutterTimeRules::correct(edited, stop, corrections.last());
    return stop.seconds();
}

void EasyCutterWindowcontroller::actionMouseDownForTextFieldBlock(RDTextField *field)
{
    platform::Stepper *stepper = nullptr;
    // The clicked field is remembered per pair, range fields or cut fields, so that pair's stepper
    // action writes into it; a field in neither pair is ignored.
    if (m_startGroup.contains(field) || m_stopGroup.contains(field)) {
        m_edittingField = field;
        stepper = m_startGroup.contains(field) ? m_startStepper : m_stopStepper;
    } else if (m_column.startGroup().contains(field) || m_column.stopGroup().contains(field)) {
        m_edittingItemField = field;
        stepper = m_column.startGroup().contains(field) ? m_column.startStepper() : m_column.stopStepper();
    }
    if (!stepper)
        return;
    // The stepper starts from the field's own value, so the first step moves from what the field
    // shows.
    stepper->setIntValue(field->intValue());
    // The click does not start editing by itself; the field takes the keyboard so the user can type.
    if (field->lineEdit())
        field->lineEdit()->setFocus(Qt::MouseFocusReason);
}

void EasyCutterWindowcontroller::touchUpStartStepper()
{
    // The stepper's value goes into the last clicked range field as two digits: 7 becomes "07".
    if (m_edittingField)
        m_edittingField->setStringValue(QString::asprintf("%02ld", long(m_startStepper->intValue())));
    // The checked start time, corrected if need be, becomes the start handle's exact time.
    placeHandle(true, applyStartChecks(m_startGroup, m_stopGroup, m_edittingField));
}

void EasyCutterWindowcontroller::touchUpStopStepper()
{
    if (m_edittingField)
        m_edittingField->setStringValue(QString::asprintf("%02ld", long(m_stopStepper->intValue())));
    // As above for the stop handle, with the stop checked against the duration.
    placeHandle(false, applyStopChecks(m_startGroup, m_stopGroup, m_edittingField));
}

void EasyCutterWindowcontroller::startStepperItemAction()
{
    if (m_edittingItemField)
        m_edittingItemField->setStringValue(
            QString::asprintf("%02ld", long(m_column.startStepper()->intValue())));
    // The column's panel is checked as its own pair, and the result is stored into the selected
    // cut.
    const double start = applyStartChecks(m_column.startGroup(), m_column.stopGroup(), m_edittingItemField);
    storeIntoCut(m_cutList.selectedCutIndex(), true, start);
}

void EasyCutterWindowcontroller::stopStepperItemAction()
{
    if (m_edittingItemField)
        m_edittingItemField->setStringValue(
            QString::asprintf("%02ld", long(m_column.stopStepper()->intValue())));
    const double stop = applyStopChecks(m_column.startGroup(), m_column.stopGroup(), m_edittingItemField);
    storeIntoCut(m_cutList.selectedCutIndex(), false, stop);
}

// Returning false keeps the field in editing; fields outside the four groups may always end.
bool EasyCutterWindowcontroller::controlTextShouldEndEditing(platform::TextField *field)
{
    const bool rangeStart = m_startGroup.contains(field);
    const bool rangeStop = m_stopGroup.contains(field);
    const bool cutStart = m_column.startGroup().contains(field);
    const bool cutStop = m_column.stopGroup().contains(field);
    if (!rangeStart && !rangeStop && !cutStart && !cutStop)
        return true;
    // The range fields are checked as one pair, the column's panel as another.
    const TimeFieldGroup &start = (rangeStart || rangeStop) ? m_startGroup : m_column.startGroup();
    const TimeFieldGroup &stop = (rangeStart || rangeStop) ? m_stopGroup : m_column.stopGroup();
    const bool isStart = rangeStart || cutStart;
    if (isStart) {
        // A start the rules refuse outright raises an alert and keeps the field in editing, before
        // any correction is tried.
        if (const char *refusal = EasyCutterTimeRules::refuseStart(start.seconds())) {
            alert(refusal);
            return false;
        }
    }
    // The value returned is the group's time after any correction.
    const double value = isStart ? applyStartChecks(start, stop, field) : applyStopChecks(start, stop, field);
    platform::Stepper *itemStepper = isStart ? m_column.startStepper() : m_column.stopStepper();
    const bool modify = m_column.modifyBtn()->selected();
    if (rangeStart || rangeStop) {
        if (modify) {
            // In modify mode the range fields edit the cut whose buttons the overlay shows.
            storeIntoCut(m_cutList.overlayIndex(), isStart, value);
            // The column's matching stepper is set from the field's value.
            itemStepper->setDoubleValue(field->floatValue());
            refresSelectTrimTime(isStart, !isStart);
        } else {
            // Outside modify mode the typed time becomes the handle's exact time, and the whole
            // range row is shown again from the bar.
            placeHandle(isStart, value);
            (isStart ? m_startStepper : m_stopStepper)->setDoubleValue(field->floatValue());
            showRangeFromBar();
        }
    } else {
        // An edit in the cut-time panel always goes to the selected cut, then the bar and the
        // range follow it.
        storeIntoCut(m_cutList.selectedCutIndex(), isStart, value);
        itemStepper->setDoubleValue(field->floatValue());
        refresSelectTrimTime(isStart, !isStart);
    }
    return true;
}

void EasyCutterWindowcontroller::actionMouseDownForCutProgressViewBlock(RDCutProgressView *, float)
{
    // Pressing on the bar pauses the player and stops the tick, so the tick does not move the
    // playhead under the drag; m_isPlaying stays as it was.
    if (const auto &player = m_preview.player())
        player->pause();
    removeTimer();
}

void EasyCutterWindowcontroller::actionMouseUpForCutProgressViewBlock(RDCutProgressView *, float)
{
    // Releasing resumes only if the preview was playing before the press.
    if (!m_isPlaying)
        return;
    if (const auto &player = m_preview.player())
        player->play();
    addTimer();
    // Only the play button of the running mode stays enabled: the range-preview one or the plain
    // one.
    m_playOrpauseBtn->setEnabled(!m_isPlaySelectedCut);
    m_playOrpauseSelectBtn->setEnabled(m_isPlaySelectedCut);
}

void EasyCutterWindowcontroller::actionSeekToTimeForCutProgressViewBlock(RDCutProgressView *, float p)
{
    // A seek on the bar also decides which set-at-playhead button applies: with handles at 0.2 and
    // 0.8, a seek to 0.5 enables both, 0.9 only set-stop, and 0.1 only set-start.
    seek(double(p) * duration());
    if (m_cutprogressView->lowerValue() >= p) {
        m_selectedLeftBtn->setEnabled(true);
        m_selectedRightBtn->setEnabled(false);
    } else {
        m_selectedLeftBtn->setEnabled(p < m_cutprogressView->upperValue());
        m_selectedRightBtn->setEnabled(true);
    }
}

void EasyCutterWindowcontroller::actionMouseMovedForCutProgressViewBlock(RDCutProgressView *,
                                                                         float startValue, float stopValue,
                                                                         int64_t handleType)
{
    // The handle that did not move keeps its exact time.
    const double start = handleTime(true, startValue);
    const double stop = handleTime(false, stopValue);
    // Handle type 1 is the start handle and 2 the stop handle; the playhead follows the moved
    // handle, and its time is kept as m_selectStartPlayTime.
    if (handleType == 1) {
        m_selectStartPlayTime = start;
        seek(start);
    } else if (handleType == 2) {
        m_selectStartPlayTime = stop;
        seek(stop);
    }
    // In modify mode a drag rewrites both times of the selected cut; otherwise only the range
    // fields follow.
    if (m_column.modifyBtn()->selected()) {
        if (const auto cut = m_cutList.selectedCut()) {
            cut->startTime = start;
            cut->endTime = stop;
            if (handleType == 1 || handleType == 2)
                refresSelectTrimTime(handleType == 1, handleType == 2);
        }
    } else {
        m_startGroup.show(start);
        m_stopGroup.show(stop);
        disableSetButtons();
    }
    m_durationValueLabel->setText(HelpClass::returnTimeToStr(float(stop - start)));
    showShownTime();
}

void EasyCutterWindowcontroller::actionProgressForProgressSliderBlock(RDProgressSlider *, float progress)
{
    // The slider's 0 to 1 becomes a volume factor of 0 to 2: the middle, 0.5, plays at 1.
    if (const auto &player = m_preview.player())
        player->SetVolume(double(progress) * 2.0);
}

void EasyCutterWindowcontroller::nudge(double step)
{
    const auto &player = m_preview.player();
    if (!player)
        return;
    if (m_isPlaying)
        player->pause();
    const double d = duration();
    // The bar's active handle decides what moves: the stop handle when its type is 2, otherwise
    // the start handle.
    const bool stopHandle = m_cutprogressView->handleType() == 2;
    const auto cut = m_cutList.selectedCut();
    if (m_column.modifyBtn()->selected() && cut) {
        double value;
        if (!stopHandle) {
            // In modify mode the selected cut's time moves, clamped to stay between 0 and its end,
            // or between its start and the duration.
            value = std::min(std::max(0.0, cut->startTime + step), cut->endTime);
            cut->startTime = value;
            refresSelectTrimTime(true, false);
        } else {
            value = std::min(std::max(cut->startTime, cut->endTime + step), d);
            cut->endTime = value;
            refresSelectTrimTime(false, true);
        }
        seek(value);
    } else {
        // Outside modify mode the step counts from the playhead: at 10 s with the stop handle at
        // 12 s, a start step of 0.5 places the start at 10.5 s.
        const double c = currentTime();
        double t;
        if (!stopHandle) {
            t = std::min(std::max(0.0, c + step), handleTime(false));
            placeHandle(true, t);
        } else {
            t = std::min(std::max(handleTime(true), c + step), d);
            placeHandle(false, t);
        }
        seek(t);
        m_cutprogressView->setProgress(float(fractionOf(t)));
        showRangeFromBar();
        if (m_isPlaying) {
            player->play();
            addTimer();
        }
    }
    // A forward step then seeks 0.1 s further, clamped to the duration: from 10.5 s to 10.6 s.
    if (step < 0)
        return;
    const double ahead = std::min(currentTime() + 0.1, d);
    seek(ahead);
    m_cutprogressView->setProgress(float(fractionOf(ahead)));
    if (m_isPlaying) {
        player->play();
        addTimer();
    }
}

// ---------------------------------------------------------------------------------------------------
// Transport

void EasyCutterWindowcontroller::setPlayButtonPlaying(bool playing)
{
    // Selected shows the pause pictures, unselected the play pictures.
    m_playOrpauseBtn->setOnImage(image(playing ? "Cut/btnPause_On.png" : "Cut/btnPlay_On.png"));
    m_playOrpauseBtn->setDownImage(image(playing ? "Cut/btnPause_Down.png" : "Cut/btnPlay_Down.png"));
    m_playOrpauseBtn->setSelected(playing);
}

void EasyCutterWindowcontroller::setPlaying(bool playing)
{
    const auto &player = m_preview.player();
    if (!player)
        return;
    // Playing starts the player and the tick; pausing stops both. The bar's tick mark shows only
    // while playing.
    if (playing) {
        player->play();
        addTimer();
    } else {
        player->pause();
        removeTimer();
    }
    m_isPlaying = playing;
    m_cutprogressView->setTickMark(playing);
}

void EasyCutterWindowcontroller::playOrPauseVideo()
{
    if (!m_preview.player())
        return;
    // Toggles from m_isPlaying rather than from the button's selected state.
    const bool play = !m_isPlaying;
    setPlayButtonPlaying(play);
    if (play) {
        // Played by the keys of the hint panel: its pause pictures.
        m_playOrpauseBtn->setOnImage(image("Cut/btnPause_On.bmp"));
        m_playOrpauseBtn->setDownImage(image("Cut/btnPause_Down.bmp"));
    }
    setPlaying(play);
    // Pausing enables both play buttons, so either mode can start next.
    if (!play) {
        m_playOrpauseBtn->setEnabled(true);
        m_playOrpauseSelectBtn->setEnabled(true);
    }
}

void EasyCutterWindowcontroller::playOrPauseAction()
{
    m_isPlaySelectedCut = false;
    // The selected state is toggled at the click; the deferred work plays or pauses by it.
    m_playOrpauseBtn->setSelected(!m_playOrpauseBtn->selected());
    dispatchOnMain([this] {
        const auto &player = m_preview.player();
        if (!player)
            return;
        const bool playing = m_playOrpauseBtn->selected();
        setPlayButtonPlaying(playing);
        if (playing) {
            setPlaying(true);
            m_playOrpauseBtn->setEnabled(true);
            // While the plain playback runs, the range-preview button is disabled.
            m_playOrpauseSelectBtn->setEnabled(false);
        } else {
            setPlaying(false);
            m_playOrpauseBtn->setEnabled(true);
            m_playOrpauseSelectBtn->setEnabled(true);
        }
    });
}

void EasyCutterWindowcontroller::previewRangeAction()
{
    // The start handle's time is read at the click; the seek to it runs a turn later.
    const double t = handleTime(true);
    m_playOrpauseSelectBtn->setSelected(!m_playOrpauseSelectBtn->selected());
    dispatchOnMain([this, t] {
        const auto &player = m_preview.player();
        if (!player)
            return;
        seek(t);
        // The bar's progress comes from m_selectStartPlayTime, the time of the handle last
        // dragged, not from `t`.
        m_cutprogressView->setProgress(float(fractionOf(m_selectStartPlayTime)));
        if (m_playOrpauseSelectBtn->selected()) {
            // m_isPlaySelectedCut makes changePlayerSlider loop at the stop handle.
            m_isPlaySelectedCut = true;
            m_playOrpauseSelectBtn->setOnImage(image("Cut/btnStop__On.png"));
            m_playOrpauseSelectBtn->setDownImage(image("Cut/btnStop__Down.png"));
            setPlaying(true);
            m_playOrpauseBtn->setEnabled(false);
        } else {
            m_isPlaySelectedCut = false;
            m_playOrpauseSelectBtn->setOnImage(image("Cut/btnPreview_On.png"));
            m_playOrpauseSelectBtn->setDownImage(image("Cut/btnPreview_Down.png"));
            setPlaying(false);
            m_playOrpauseBtn->setEnabled(true);
        }
    });
}

void EasyCutterWindowcontroller::setStartAtPlayheadAction()
{
    setHandleAtPlayhead(true);
}

void EasyCutterWindowcontroller::setEndAtPlayheadAction()
{
    setHandleAtPlayhead(false);
}

void EasyCutterWindowcontroller::setHandleAtPlayhead(bool start)
{
    // The playhead is read at the click, as the time of the picture on screen; the rest runs a turn later.
    const double t = m_preview.pictureTime();
    dispatchOnMain([this, t, start] {
        seek(t);
        m_cutprogressView->setProgress(float(fractionOf(t)));
        placeHandle(start, t);
        // A visible cut-time panel means modify mode, so the selected cut takes the new time as
        // well.
        if (!m_column.selectedItemTimeChangeView()->isHidden())
            storeIntoCut(m_cutList.selectedCutIndex(), start, t);
        const double s = handleTime(true);
        const double e = handleTime(false);
        (start ? m_startGroup : m_stopGroup).show(start ? s : e);
        disableSetButtons();
        m_durationValueLabel->setText(HelpClass::returnTimeToStr(float(e - s)));
    });
}

void EasyCutterWindowcontroller::muteAction()
{
    m_volumeBtn->setSelected(!m_volumeBtn->selected());
    const bool muted = m_volumeBtn->selected();
    // Unmuting returns to the slider's middle and a volume of 1, the same level the middle stands
    // for.
    m_volumeSlider->setProgress(muted ? 0.0f : 0.5f);
    if (const auto &player = m_preview.player())
        player->SetVolume(muted ? 0.0 : 1.0);
}

void EasyCutterWindowcontroller::merageAction()
{
    // Only the checkbox's state changes here; startExportAction reads it when Start is pressed.
    m_merageBtn->setSelected(!m_merageBtn->selected());
}

void EasyCutterWindowcontroller::openOutputFolderAction()
{
    if (m_folderChooser)
        m_folderChooser->revealOutputPath();
}

// ---------------------------------------------------------------------------------------------------
// Export

void EasyCutterWindowcontroller::startExportAction(QObject *)
{
    // With the merge box ticked, joinnerVideo handles both starting and cancelling.
    if (m_merageBtn->selected()) {
        joinnerVideo();
        return;
    }
    // Pressing Start during a run cancels it and empties the progress bar.
    if (m_run.isRunning()) {
        m_run.cancel();
        m_exportProgressView->setProgress(0);
        return;
    }
    // A run needs a loaded file, at least one cut, and every cut ending after its start.
    if (m_cutList.count() == 0 || !m_fileData || !cutsHoldSomething())
        return;
    beginPerCut();
}

bool EasyCutterWindowcontroller::cutsHoldSomething()
{
    for (const auto &cut : m_cutList.cutItems()) {
        // The first cut that does not end after its start, such as 5 s to 5 s, raises an alert and
        // stops the export.
        if (!(cut->endTime > cut->startTime)) {
            alert(VW_KEY("showmessageTime3"));
            return false;
        }
    }
    return true;
}

void EasyCutterWindowcontroller::joinnerVideo()
{
    // A running merge is stopped first, whatever was loaded since it started (a new file has no cuts).
    if (m_run.isRunning()) {
        m_run.cancel();
        m_exportProgressView->setProgress(0);
        return;
    }
    if (m_cutList.count() == 0 || !m_fileData || !cutsHoldSomething())
        return;
    // The preview is paused before the merge begins.
    pausePreview();
    beginMerged();
}

void EasyCutterWindowcontroller::pausePreview()
{
    const auto &player = m_preview.player();
    // Without a player nothing changes, not even the buttons.
    if (!player)
        return;
    setPlayButtonPlaying(false);
    m_playOrpauseSelectBtn->setOnImage(image("Cut/btnPreview_On.png"));
    m_playOrpauseSelectBtn->setDownImage(image("Cut/btnPreview_Down.png"));
    m_playOrpauseSelectBtn->setSelected(false);
    player->pause();
    m_isPlaying = false;
    m_isPlaySelectedCut = false;
    removeTimer();
}

namespace {

// The cut times are copied by value, so later edits to the list do not reach a run that has
// started.
QList<EasyCutterExport::Range> rangesOf(const EasyCutterCutList &list)
{
    QList<EasyCutterExport::Range> ranges;
    for (const auto &cut : list.cutItems())
        ranges.append({cut->startTime, cut->endTime});
    return ranges;
}

} // namespace

void EasyCutterWindowcontroller::beginPerCut()
{
    // The source, the cuts and the folder are fixed when the run begins.
    const QString source = m_fileData->path();
    const QList<EasyCutterExport::Range> cuts = rangesOf(m_cutList);
    const QString folder = outputPath();
    QPointer<EasyCutterWindowcontroller> self(this);
    m_run.setEndBar(ExportRunController::EndBar::Empty);
    m_run.begin([&](ExportRunController::Progress onProgress, ExportRunController::Finish onFinish) {
        auto cutStarts = [self, generation = m_sourceGeneration](int index) {
            // A file loaded during the run has cuts of its own, which the run must not select.
            if (!self || self->m_sourceGeneration != generation)
                return;
            // The list shows the cut being exported as selected.
            self->m_cutList.setSelectedCutIndex(index);
            self->dispatchOnMain([self, index] {
                // Rows may have been rebuilt since the run began, so the index is checked against
                // the current rows.
                if (index < self->m_column.rows().size())
                    self->fileItemAction(self->m_column.rows().at(index));
                // The rows are rebuilt after the selection, so the exported cut's row is marked.
                self->refresFileListView();
            });
        };
        return ExportRunController::startChain(
            EasyCutterExport::perCut(source, cuts, folder, cutStarts, onProgress), onFinish);
    });
}

void EasyCutterWindowcontroller::beginMerged()
{
    const QString source = m_fileData->path();
    const QList<EasyCutterExport::Range> cuts = rangesOf(m_cutList);
    const QString folder = outputPath();
    // The slider's middle is the normal level: the clip volume is a factor, 0 silent to 2 double.
    const double volume = double(m_volumeSlider->progress()) * 2.0;
    m_run.setEndBar(ExportRunController::EndBar::LastPolled);
    m_run.begin([&](ExportRunController::Progress onProgress, ExportRunController::Finish onFinish) {
        return ExportRunController::startChain(
            EasyCutterExport::merged(source, cuts, folder, volume, QDateTime::currentDateTime(), onProgress),
            [onFinish](const ChainedExportJob::Outcome &outcome) {
                platform::log("合并完成");
                onFinish(outcome);
            });
    });
}

void EasyCutterWindowcontroller::windowWillClose()
{
    // Closing during an export cancels it through Start's own path, which routes to joinnerVideo
    // when the merge box is ticked.
    if (m_run.isRunning())
        startExportAction(m_startExportBtn);
    // A preview that is playing stops its tick and closes before the window goes.
    if (m_isPlaying) {
        removeTimer();
        m_preview.close();
        m_isPlaying = false;
    }
}
