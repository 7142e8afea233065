/*
 * Builds and runs the window for joining clips. It has a list panel, a preview-and-trim panel, a
 * foldable format chooser, and a bottom bar with the output folder, the progress bar and Start.
 * The clip list in m_list owns the clips, and the selected clip holds the state the panels show:
 * its range in microseconds, its removal mode, its volume and whether its own format applies.
 * initPlayer reloads the preview and every trim control from the selected clip. Trim, stepper and
 * bar actions write back into that clip and then reload the list, keeping the selection. Start
 * turns the list into JoinPlan pieces and hands a single-step ChainedExportJob to m_exportRun.
 * While that job runs, Start cancels it instead.
 */
#include "joiner/JoinnerWindowController.h"

#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "controls/PNQImageView.h"
#include "controls/PNQView.h"
#include "controls/TextLabel.h"
#include "media/RDMoviePlayer.h"
#include "model/FileData.h"
#include "model/HelpClass.h"
#include "model/SimpleData.h"
#include "platform/CMTime.h"
#include "platform/Dispatch.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/PopUpButton.h"
#include "platform/Stepper.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "toolkit/ChainedExportJob.h"
#include "toolkit/EditorOutputSettings.h"
#include "toolkit/ExportRunController.h"
#include "toolkit/FrameCapture.h"
#include "toolkit/JoinPlan.h"
#include "toolkit/OutputFolderChooser.h"
#include "toolkit/OutputFormatChooser.h"
#include "toolkit/OutputNaming.h"
#include "toolkit/SourceProbe.h"
#include "toolkit/ToolWidgets.h"
#include "toolkit/WindowOnScreen.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// The gap, in points, between the content view's edges and each panel.
constexpr double kMargin = 4;
constexpr double kBottomHeight = 44;
constexpr double kChooserTop = 50 + 180; // the chooser lies at y 50, 180 high
// Folded, the window is this much lower and the list and preview panels sit on the chooser's header.
constexpr double kFoldHeight = 140;
// The bottom edge of the list and preview panels when the chooser is folded. It replaces
// kChooserTop + 6.
constexpr double kFoldedPanelBottom = 92;
// Rows this wide keep the format box (240 points at the right end) clear of the file's facts.
constexpr double kLeftWidth = 612;
// Reapplied after each setItems in addFiles, so a new item list keeps the same row height.
constexpr double kRowHeight = 60;
// The height of the black picture area at the top of the right panel. The trim bar, the button
// row, the radios, the time fields and the command row are all placed downward from it.
constexpr double kPlayerHeight = 200;

QString text(const char *key)
{
    return LanguageService::localizedStringForKey(key);
}

QImage image(const QString &name)
{
    return ResourceService::imageWithfileName(name);
}

// Converts seconds to whole microseconds, the unit the clips' ranges are stored in. Zero, negative
// and NaN inputs all give 0, since NaN fails seconds > 0. The 9e18 cap keeps the cast inside
// int64_t, whose maximum is about 9.22e18. For example, 2.5 s gives 2500000.
int64_t micros(double seconds)
{
    return seconds > 0 ? static_cast<int64_t>(std::min(seconds * 1e6, 9.0e18)) : 0;
}

} // namespace

JoinnerWindowController::JoinnerWindowController(QObject *parent) : ToolWindowController(parent) {}

JoinnerWindowController::~JoinnerWindowController()
{
    // The run's callbacks must not outlive the views they touch.
    m_exportRun.reset();
    // The preview is closed only after the run is gone, so no progress or finish callback reaches
    // a closed player.
    m_preview.close();
}

std::unique_ptr<platform::Window> JoinnerWindowController::makeWindow()
{
    return std::make_unique<platform::Window>(platform::Size{windowWidth, windowHeight});
}

QString JoinnerWindowController::finishedMessageKey() const
{
    return QStringLiteral(VW_KEY("Joinnerfinishedstring"));
}

void JoinnerWindowController::windowDidLoad()
{
    observeClose();
    platform::Window *win = window();
    win->setTitlebarAppearsTransparent(true);
    win->setTitle(text("Joinner_Title"));
    win->setFixedSize(int(windowWidth), int(windowHeight));
    win->setBackgroundColor(QColor(33, 176, 235));
    m_content = win->contentView();
    m_content->setBackgroundColor(QColor(33, 176, 235));

    // clipsBlock returns the list by value, so the settings get a copy of the current clips each
    // time they ask.
    m_outputSettings = std::make_unique<EditorOutputSettings>(ProfileLibrary::joiner(),
                                                              EditorOutputSettings::KeyFamily::Joiner);
    m_outputSettings->clipsBlock = [this] { return *fileList(); };
    // The rows show what the settings window changed; the selection and the preview stay.
    m_outputSettings->settingsAppliedBlock = [this] {
        m_list.reloadKeepingSelection();
        // While a join runs, the table is set disabled again after the reload, so it stays locked
        // as the running join requires.
        if (convertstart())
            fileListTableView()->setEnabele(false);
    };
    m_exportRun = std::make_unique<ExportRunController>(*this);
    // A finished join leaves the bar where the last poll put it, as its progress panel showed it.
    m_exportRun->setEndBar(ExportRunController::EndBar::LastPolled);

    // The order matters. initContentNoFileView reads the frame and superview of the table that
    // initListView made. initContentRightView creates the bar, the slider and the buttons that
    // fileListViewHidden later enables or disables.
    initListView();
    initContentNoFileView();
    initContentRightView();
    initBottomView();

    // The chooser is laid out against contentHeight(), which needs m_content set above.
    m_formatChooser = new OutputFormatChooser(ProfileLibrary::joiner(), windowWidth, m_content);
    m_formatChooser->setArrowInset(36);
    m_formatChooser->layoutForWindow(platform::Size{windowWidth, contentHeight()}, windowWidth);
    m_outputSettings->connectChooser(m_formatChooser);
    // The saved choice is restored only after connectChooser, so the settings are already
    // connected when it comes back.
    m_formatChooser->restoreSavedChoice();
    m_formatChooser->collapseChangedBlock = [this](bool folded) { foldChooser(folded); };
    // A screen too short for the whole window (up to 780 points) opens it folded, Start in sight.
    if (m_formatChooser->mainScreenHeight() <= OutputFormatChooser::CollapsibleScreenHeight) {
        m_formatChooser->setCollapsed(true);
        foldChooser(true);
    }

    m_folderChooser->outputPopUpBtnAction(nullptr);
    // The window opens empty: the hint is shown, the sort pull-down is hidden, and every clip
    // control is disabled.
    fileListViewHidden(true);
}

void JoinnerWindowController::foldChooser(bool folded)
{
    platform::Window *win = window();
    // A screen too short for the whole unfolded window: it grows as far as the screen allows, and the
    // list and the preview give up the rest.
    const double height = WindowOnScreen::fitHeight(*win, windowHeight - (folded ? kFoldHeight : 0),
                                                    windowHeight - kFoldHeight);
    win->setFixedSize(int(windowWidth), int(height));
    WindowOnScreen::placeWithHeight(*win, height);

    // The chooser is re-laid against the new content height before the panels are resized around
    // it.
    m_formatChooser->layoutForWindow(platform::Size{windowWidth, contentHeight()}, windowWidth);
    // Coordinates count up from the bottom of the window. Unfolded, the panels start 6 points
    // above the chooser's top edge at 230, so at 236. Folded, they drop to 92 and take the
    // chooser's room.
    const double bottom = folded ? kFoldedPanelBottom : kChooserTop + 6;
    // Each panel keeps its x and width and runs from the new bottom to kMargin below the content's
    // top. Their autoresizing children, the list and the picture, take up the change.
    for (platform::View *panel : {m_contentLeftView.data(), m_contentRightView.data()})
        panel->setFrame(platform::makeRect(panel->frame().minX(), bottom, panel->frame().width(),
                                           contentHeight() - kMargin - bottom));
    // Refits the picture to the player view that the panel resize just changed.
    m_preview.fitInto(m_playerView);
}

double JoinnerWindowController::contentHeight() const
{
    // Before windowDidLoad sets m_content, the window's nominal height stands in.
    return m_content ? m_content->frame().height() : windowHeight;
}

void JoinnerWindowController::initListView()
{
    // The list panel runs from y 236 up to 4 points below the content's top edge.
    const double top = contentHeight() - kMargin;
    auto *panel = new PNQView(platform::makeRect(kMargin, kChooserTop + 6, kLeftWidth, top - kChooserTop - 6),
                              m_content);
    panel->setBackGroundColor(Qt::white);
    panel->setCornerRadius(5);
    m_contentLeftView = panel;
    const double h = panel->frame().height();

    // The button sits at h - 40 with a height of 32, so its top edge is 8 points below the panel's
    // top.
    m_addfileBtn = ToolWidgets::addFileButton(platform::makeRect(8, h - 40, 130, 32), panel);
    // A shorter panel (the window unfolded on a short screen) shortens the list; the buttons stay on top.
    m_addfileBtn->setAutoresizingMask(platform::View::MinYMargin);
    m_addfileBtn->mouseDownAction = [this](PNQButton *) { queue(&JoinnerWindowController::addFileAction); };

    std::array<platform::Rect, 4> frames;
    for (int i = 0; i < 4; ++i)
        frames[i] = platform::makeRect(144 + 84 * i, h - 38, 80, 28);
    // The actions follow the frames' order: remove, clear, up, down.
    m_list.buildButtons(panel, frames,
                        {[this] { queue(&JoinnerWindowController::removeAction); },
                         [this] { queue(&JoinnerWindowController::clearAction); },
                         [this] { queue(&JoinnerWindowController::upAction); },
                         [this] { queue(&JoinnerWindowController::downAction); }});
    for (PNQButton *button : m_list.buttons()) {
        button->setFont(platform::FontAlias::systemFont(12));
        button->setAutoresizingMask(platform::View::MinYMargin);
    }
    // Sorting the clips, shown with the list: a pull-down whose title stays "Sort".
    m_sortBtn = new platform::PopUpButton(platform::makeRect(486, h - 38, kLeftWidth - 494, 28), true, panel);
    m_sortBtn->addItemsWithTitles(
        {text("SortBtnTitle"), text("SortByNameItemTitle"), text("SortByDurationItemTitle")});
    m_sortBtn->action = [this](platform::PopUpButton &p) {
        // The index is read at the click, since the deferred call could otherwise see a different
        // selection.
        const int by = p.indexOfSelectedItem();
        dispatchOnMain([this, by] { sortAction(by); });
    };
    m_sortBtn->setAutoresizingMask(platform::View::MinYMargin);
    m_sortBtn->setHidden(true);

    // The list fills the panel from y 6 to h - 46, under the button row that starts at h - 38.
    auto *list = new JoinnerTableView(platform::makeRect(6, 6, kLeftWidth - 12, h - 52), panel);
    list->setAutoresizingMask(platform::View::HeightSizable);
    m_list.setTableView(list);
    list->setRowHeight(kRowHeight);
    list->setItems(m_list.items());
    // The clip is captured by shared pointer, so it is still valid when the deferred call runs,
    // even if it was removed in between.
    list->selectDefaultOutputFormatBlock = [this](const std::shared_ptr<SimpleData> &clip) {
        dispatchOnMain([this, clip] { setdefaultFormat(clip); });
    };
    list->selectItemBlock = [this](const std::shared_ptr<SimpleData> &) {
        dispatchOnMain([this] { initPlayer(); });
    };
    list->selectTranstionEffectBlock = [this](int64_t row, int code) {
        dispatchOnMain([this, row, code] {
            // The row is checked only when the deferred call runs, because the list may have
            // shrunk since the click.
            if (row >= 0 && row < fileList()->size())
                fileList()->at(row)->setTransitionEffect(code);
        });
    };
}

void JoinnerWindowController::initContentNoFileView()
{
    // The hint takes the table's exact frame in the same panel, so it covers the table while it is
    // shown.
    platform::View *panel = fileListTableView()->superview();
    const platform::Rect f = fileListTableView()->frame();
    auto *hint = new PNQImageView(f, panel);
    hint->setBorderColor(QColor(214, 212, 212));
    hint->setCornerRadius(5);
    hint->setBorderWidth(2);
    hint->setAutoresizingMask(platform::View::HeightSizable);
    m_contentNofileTishiView = hint;
    m_list.setEmptyHint(hint);
    const double h = f.height();
    // The hint's text rows count down from its top. The intro is at h - 70 and the four steps are
    // at h - 120, h - 160, h - 200 and h - 240.
    m_gettingstatedlabel = ToolWidgets::label(platform::makeRect(30, h - 70, f.width() - 60, 30),
                                              text("joinner_desc"), hint, 20);
    m_gettingstatedlabel->setAutoresizingMask(platform::View::MinYMargin);
    const char *steps[] = {VW_KEY("joinner_desc1"), VW_KEY("joinner_desc2"), VW_KEY("joinner_desc3"),
                           VW_KEY("joinner_desc4")};
    QList<TextLabel *> stepLabels;
    for (int i = 0; i < 4; ++i) {
        TextLabel *step = ToolWidgets::label(
            platform::makeRect(40, h - 120 - 40 * i, f.width() - 70, 30),
            QStringLiteral("%1.").arg(i + 1) + LanguageService::localizedStringForKey(steps[i]), hint, 16);
        step->setAutoresizingMask(platform::View::MinYMargin);
        m_joinner_descLabels[size_t(i)] = step;
        stepLabels << step;
    }
    TextLabel::shareDrawnFont(stepLabels);
    m_emailIconView = ToolWidgets::emailButton(platform::makeRect(40, 24, 24, 24), hint);
    // One main-queue turn after the click, like the other buttons.
    m_emailIconView->mouseDownAction = [mail = m_emailIconView->mouseDownAction](PNQButton *) {
        // The button's original action is captured by copy before the assignment replaces it.
        // Calling mouseDownAction from inside the wrapper would call the wrapper itself.
        platform::dispatchMain([mail] { mail(nullptr); });
    };
    m_email_addressLabel = ToolWidgets::label(platform::makeRect(72, 28, 300, 18), text("email_address"),
                                              hint, 13, QColor(33, 120, 200));
}

void JoinnerWindowController::initContentRightView()
{
    // The right panel starts 6 points past the list panel's right edge and fills the window up to
    // kMargin.
    const double x = kMargin + kLeftWidth + 6;
    const double width = windowWidth - x - kMargin;
    const double bottom = kChooserTop + 6;
    auto *panel =
        new PNQView(platform::makeRect(x, bottom, width, contentHeight() - kMargin - bottom), m_content);
    panel->setBackGroundColor(Qt::white);
    panel->setCornerRadius(5);
    m_contentRightView = panel;
    const double h = panel->frame().height();

    // The picture sits 6 points inside the panel's top and sides.
    m_playerView =
        new PNQView(platform::makeRect(6, h - 6 - kPlayerHeight, width - 12, kPlayerHeight), panel);
    m_playerView->setBackGroundColor(Qt::black);
    // The picture is what gives way when the panel is shorter.
    m_playerView->setAutoresizingMask(platform::View::HeightSizable);
    initContentRightBottomView();
    initPlayerBottom();
}

void JoinnerWindowController::initContentRightBottomView()
{
    platform::View *panel = m_contentRightView;
    const double width = panel->frame().width();
    // The trim bar with the time labels at its ends.
    const double barY = panel->frame().height() - 6 - kPlayerHeight - 34;
    // The time labels, 72 wide, sit at each end, and the bar runs between x 80 and width - 80.
    m_leftTimeLabel =
        ToolWidgets::label(platform::makeRect(6, barY + 6, 72, 16), HelpClass::returnTimeToStr(0), panel, 11);
    m_rightTimeLabel = ToolWidgets::label(platform::makeRect(width - 78, barY + 6, 72, 16),
                                          HelpClass::returnTimeToStr(0), panel, 11);
    m_cutProgressView = new RDCutProgressView(platform::makeRect(80, barY, width - 160, 28), panel);
    m_cutProgressView->setDelegate(this);
    m_trim.setBar(m_cutProgressView);
    m_trim.setPreview(&m_preview);

    // The player buttons.
    const double rowY = barY - 34;
    auto iconButton = [panel, rowY](double x, const QString &stem) {
        auto *b = new PNQButton(platform::makeRect(x, rowY, 28, 28), panel);
        b->setStateImages(stem);
        return b;
    };
    m_playBtn = iconButton(6, QStringLiteral("Join/btnPlay"));
    m_playBtn->setSelectedImage(image(QStringLiteral("Join/btnPause_Normal.png")));
    m_playBtn->mouseDownAction = [this](PNQButton *) {
        // A single button both plays and pauses. Its selected image is the pause icon.
        dispatchOnMain([this] { m_transport.isPlaying() ? pause() : play(); });
    };
    m_stopBtn = iconButton(40, QStringLiteral("Join/btnStop"));
    m_stopBtn->mouseDownAction = [this](PNQButton *) { queue(&JoinnerWindowController::stop); };
    m_cutCoverBtn = iconButton(84, QStringLiteral("Join/btnCapture"));
    m_cutCoverBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { actionCarameraBtn(); }); };
    m_cutcoverStyleBtn = iconButton(116, QStringLiteral("Join/btnCaptureSet"));
    m_cutcoverStyleBtn->mouseDownAction = [this](PNQButton *) {
        // The capture-style pop-up opens only while a preview player exists.
        dispatchOnMain([this] {
            if (m_preview.player())
                m_capturePopUp.toggle();
        });
    };
    m_volumeBtn = iconButton(width - 150, QStringLiteral("Cut/btnOpenVolume"));
    m_volumeBtn->mouseDownAction = [this](PNQButton *) { muteAction(); };
    m_volumeSlider = new RDProgressSlider(platform::makeRect(width - 118, rowY + 6, 110, 16), panel);
    m_volumeSlider->setDelegate(this);
    // A slider value of 0.5 matches volume 1.0, because the slider action sets the volume to twice
    // its value. New clips start at that volume.
    m_volumeSlider->setProgress(0.5f);
    m_capturePopUp.build(m_cutcoverStyleBtn, m_volumeBtn, m_volumeSlider);
    m_capturePopUp.choiceBlock = [this](int index) { coverstyleAction(index); };

    // Keep or remove the range.
    auto radio = [this, panel](double x, double y, const char *key) {
        auto *r = new RDRadioButton(platform::makeRect(x, y, 230, 24), panel);
        r->setTitle(text(key));
        r->setFont(platform::FontAlias::systemFont(13));
        r->setNormalColor(Qt::black);
        r->setSelectedColor(Qt::black);
        r->setDelegate(this);
        return r;
    };
    m_selectTimeBtn = radio(6, rowY - 34, VW_KEY("SelectTimeBtnTitle"));
    m_unSelectTimeBtn = radio(250, rowY - 34, VW_KEY("UnSelectTimeBtnTitle"));
    // Keep mode is the default until a clip's flag says otherwise in initPlayer.
    setRadios(false);
    m_transport.setControls({m_playBtn, nullptr, m_cutProgressView, m_leftTimeLabel, m_rightTimeLabel,
                             m_volumeBtn, m_volumeSlider, false});

    // Start and end at the playhead, the range's length, reset and apply to all.
    const double commandsY = rowY - 136;
    auto command = [panel](const platform::Rect &frame, const QString &title, std::function<void()> act) {
        PNQButton *b = ToolWidgets::listButton(frame, title, panel);
        b->setFont(platform::FontAlias::systemFont(12));
        // The commands start disabled, and fileListViewHidden(false) enables them once clips
        // arrive.
        b->setEnabled(false);
        b->mouseDownAction = [act = std::move(act)](PNQButton *) { act(); };
        return b;
    };
    m_startCutTimeBtn = command(platform::makeRect(10, commandsY, 36, 28), text("["),
                                [this] { queue(&JoinnerWindowController::setStartTrimBtnTouchUp); });
    m_stopCutTimeBtn = command(platform::makeRect(52, commandsY, 36, 28), text("]"),
                               [this] { queue(&JoinnerWindowController::setStopTrimBtnTouchUp); });
    ToolWidgets::label(platform::makeRect(98, commandsY + 14, 60, 16), text("cutDurationLabelstringValue"),
                       panel, 11)
        ->setAlignment(Qt::AlignHCenter);
    m_cutDurationValueLabel = ToolWidgets::label(platform::makeRect(98, commandsY - 4, 80, 16),
                                                 QStringLiteral("00:00:00"), panel, 11);
    m_resetCutterBtn = command(platform::makeRect(width - 316, commandsY, 140, 28), text("ResetBtnTitle"),
                               [this] { resetCutterAction(); });
    m_applytoallBtn = command(platform::makeRect(width - 166, commandsY, 156, 28), text("ApplytoallBtnTitle"),
                              [this] { applytoallAction(); });
}

// The time fields: the start at the left, the end at the right, each group with its stepper.
void JoinnerWindowController::initPlayerBottom()
{
    platform::View *panel = m_contentRightView;
    // This is the same button row as in initContentRightBottomView. The 56-high field row below it
    // lies between the radios and the command buttons.
    const double rowY = panel->frame().height() - 6 - kPlayerHeight - 34 - 34;
    m_timeSelectBackView =
        new platform::View(platform::makeRect(0, rowY - 96, panel->frame().width(), 56), panel);
    m_trim.buildGroupRow(m_timeSelectBackView, this, this, QColor(Qt::red));
    m_trim.setStepperMaxima(60, 100);
    // A step edits the selected clip, not only the panel's copy of the range.
    m_trim.startStepper()->action = [this](platform::Stepper &s) { touchUpStartStepper(&s); };
    m_trim.stopStepper()->action = [this](platform::Stepper &s) { touchUpStopStepper(&s); };
}

void JoinnerWindowController::initBottomView()
{
    auto *bottom = new PNQView(
        platform::makeRect(kMargin, kMargin, windowWidth - 2 * kMargin, kBottomHeight - kMargin), m_content);
    bottom->setBackGroundColor(Qt::white);
    bottom->setBordColor(Qt::white);
    bottom->setCornerRadius(5);
    bottom->setBorderWidth(2);
    m_contentBackgroundView = bottom;
    // Dark, not white: the captions stand on the white panel. The caption has the room left of the
    // folder pop-up; a longer one wraps or shrinks there.
    m_outputLabel = ToolWidgets::label(platform::makeRect(8, 4, 85 - kMargin - 8 - 2, 32),
                                       text("outputFolderLabelstringValue"), bottom, 13);
    // The pop-up stands in the window's content view, over the panel.
    auto *folderHost = new platform::View(platform::makeRect(85, 8, 223, 32), m_content);
    m_folderChooser = std::make_unique<OutputFolderChooser>(folderHost);
    m_openOutputFolderBtn = new PNQButton(platform::makeRect(350, 6, 28, 28), bottom);
    m_openOutputFolderBtn->setNormalImage(image(QStringLiteral("SubFun/btnBrowse_Down.png")));
    m_openOutputFolderBtn->mouseDownAction = [this](PNQButton *) {
        // Reveals the folder only when a path is set.
        if (!outputPath().isEmpty())
            m_folderChooser->revealOutputPath();
    };
    m_joinnerLabel =
        ToolWidgets::label(platform::makeRect(396, 10, 90, 18), text("progressLabelStringValue"), bottom, 13);
    m_joinnerProgressView = new NSProgressView(platform::makeRect(490, 14, 340, 10), bottom);
    // Start sits at the bar's right end, 6 points in from it.
    m_startJoinnerBtn =
        ToolWidgets::startButton(platform::makeRect(bottom->frame().width() - 186, 2, 180, 34), bottom);
    m_startJoinnerBtn->setFont(platform::FontAlias::systemFont(18));
    m_startJoinnerBtn->setLeftIconWidth(20);
    m_startJoinnerBtn->setContentImagePosition(0);
    // One main-queue turn after the click, like the other buttons.
    QPointer<JoinnerWindowController> self(this);
    m_startJoinnerBtn->mouseDownAction = [self](PNQButton *) {
        platform::dispatchMain([self] {
            // isClosed is checked as well, so a click queued just before closing starts no join.
            if (self && !self->isClosed())
                self->startJoinnerAction();
        });
    };
}

void JoinnerWindowController::queue(void (JoinnerWindowController::*action)())
{
    // Runs the member action one main-queue turn after the click.
    dispatchOnMain([this, action] { (this->*action)(); });
}

// ---- clips ----

QStringList JoinnerWindowController::allowedFileTypes()
{
    return SourceProbe::allowedFileTypes();
}

void JoinnerWindowController::addFileAction()
{
    const QStringList urls = chooseMediaFiles(allowedFileTypes(), true);
    if (!urls.isEmpty())
        addFiles(urls);
}

void JoinnerWindowController::addFiles(const QStringList &paths)
{
    // The probe gives each clip the whole file as its range (the engine's microseconds).
    const SourceProbe::Batch batch = SourceProbe::probeAll(paths, std::nullopt);
    const QString refused =
        m_list.append(batch.accepted, batch.refused, [](SimpleData &clip) { clip.setVolume(1.0); });
    if (!refused.isEmpty())
        showSimpleAlert(refused, 2);
    // If nothing was accepted into an empty list, the empty view stays as it is.
    if (fileList()->isEmpty())
        return;
    JoinnerTableView *list = fileListTableView();
    list->setItems(fileList());
    list->setRowHeight(kRowHeight);
    // Row 0 is selected again. The window shows that clip itself, as after a removal: the flag an earlier
    // edit left on the list would otherwise keep the edited clip in the panel while another is selected.
    list->setDisabelSelectBlock(true);
    list->reloadData();
    fileListViewHidden(false);
    // initPlayer loads the preview and the trim controls for the newly selected row 0.
    initPlayer();
    // A running join works from what it took at its start; the editing stays locked until it ends.
    if (convertstart())
        enableEdit(false);
}

void JoinnerWindowController::removeAction()
{
    const std::shared_ptr<SimpleData> removed = selectedClip();
    // removeSelected returns false when nothing was removed, and then nothing else changes.
    if (!m_list.removeSelected())
        return;
    // The clip whose own format was in force takes it away with it.
    if (removed && removed->defaultFormat())
        setdefaultFormat(nullptr);
    fileListViewHidden(fileList()->isEmpty());
    if (fileList()->isEmpty())
        m_joinnerProgressView->setProgress(0);
    // The preview, fields and bar go to the clip now selected (none for an empty list).
    initPlayer();
}

void JoinnerWindowController::clearAction()
{
    m_list.clear();
    fileListViewHidden(true);
    m_joinnerProgressView->setProgress(0);
    // A ticked format box went with its clip.
    setdefaultFormat(nullptr);
    initPlayer();
}

void JoinnerWindowController::sortAction(int by)
{
    // Any other index, including the pull-down's title item at 0, sorts nothing.
    if (by == SortByName || by == SortByDuration)
        m_list.sort(by == SortByName ? ClipListEditor::SortKey::Name : ClipListEditor::SortKey::Duration);
}

void JoinnerWindowController::upAction()
{
    m_list.moveSelectedUp();
}

void JoinnerWindowController::downAction()
{
    m_list.moveSelectedDown();
}

void JoinnerWindowController::fileListViewHidden(bool hidden)
{
    m_list.setHintShown(hidden);
    // Sorting is offered only while there are clips.
    m_sortBtn->setHidden(hidden);
    m_volumeSlider->setDisable(hidden);
    m_cutProgressView->setDisable(hidden);
    for (platform::TextField *field : m_trim.startGroup().fields() + m_trim.stopGroup().fields())
        field->setEnabled(!hidden);
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_startCutTimeBtn, m_stopCutTimeBtn, m_resetCutterBtn, m_applytoallBtn, m_cutCoverBtn, m_playBtn,
             m_stopBtn, m_cutcoverStyleBtn, m_trim.startStepper(), m_trim.stopStepper()})
        if (w)
            w->setEnabled(!hidden);
    // With clips shown, the trim values are left alone, because initPlayer fills them from the
    // selected clip.
    if (!hidden)
        return;
    m_trim.showEmpty();
    for (TextLabel *label : {m_cutDurationValueLabel.data(), m_leftTimeLabel.data(), m_rightTimeLabel.data()})
        label->setText(HelpClass::returnTimeToStr(0));
    // An empty list leaves no range in the trim panel.
    m_trim.range() = TrimPanel::Range{};
}

void JoinnerWindowController::enableEdit(bool enable)
{
    // While any clip carries its own format, the chooser's choices stay off even when editing
    // resumes.
    const bool ownFormat = std::any_of(fileList()->cbegin(), fileList()->cend(),
                                       [](const auto &clip) { return clip->defaultFormat(); });
    // Only the choices: the fold header and the page arrows change nothing the join uses.
    m_formatChooser->setChoicesEnabled(enable && !ownFormat);
    fileListTableView()->setEnabele(enable);
    for (QWidget *w : std::initializer_list<QWidget *>{
             removeBtn(), clearBtn(), upBtn(), downBtn(), m_sortBtn, m_playBtn, m_stopBtn, m_startCutTimeBtn,
             m_stopCutTimeBtn, m_resetCutterBtn, m_applytoallBtn, m_cutCoverBtn, m_cutcoverStyleBtn,
             m_trim.startStepper(), m_trim.stopStepper()})
        if (w)
            w->setEnabled(enable);
    m_cutProgressView->setDisable(!enable);
    for (platform::TextField *field : m_trim.startGroup().fields() + m_trim.stopGroup().fields())
        field->setEnabled(enable);
    // Re-enabling with an empty list goes back through fileListViewHidden, which disables the clip
    // controls that the loop above has just enabled.
    if (enable && fileList()->isEmpty())
        fileListViewHidden(true);
}

// ---- preview and trim ----

std::shared_ptr<SimpleData> JoinnerWindowController::selectedClip() const
{
    return m_list.selectedClip();
}

double JoinnerWindowController::playerDuration() const
{
    return m_preview.duration();
}

void JoinnerWindowController::initPlayer()
{
    // The old preview is closed even when no clip is selected, which leaves the picture empty.
    m_transport.stopped();
    m_preview.close();
    const auto clip = selectedClip();
    if (!clip)
        return;
    QPointer<JoinnerWindowController> self(this);
    // The end callback goes through a QPointer and isClosed, so a preview that ends after the
    // window closes does nothing.
    if (m_preview.open(clip->path(), m_playerView, [self] {
            if (self && !self->isClosed())
                self->playerDidEnd();
        }))
        m_preview.player()->SetVolume(clip->volume());

    const bool removing = clip->isTrimFanxuan();
    setRadios(removing);
    m_cutProgressView->setIsFanxuan(removing);

    const double P = playerDuration();
    // A stop of zero marks a clip with no range yet. It gets the whole player duration in
    // microseconds, starting at 0.
    if (clip->cutTimeRange_stop() == 0 && P > 0) {
        clip->setCutTimeRange_stop(micros(P));
        clip->setCutTimeRange_start(0);
    }
    m_leftTimeLabel->setText(HelpClass::returnTimeToStr(0));
    m_rightTimeLabel->setText(HelpClass::returnTimeToStr(float(P)));
    showClipRange();
    // The start is read before the rescale below, so the seek and the bar use the range as it was
    // stored.
    const double start = clip->cutTimeRange_start() / 1e6;
    // The range carried over to the player's time base (the same range when the probe and the player
    // agree on the duration); rounded, so that the round trip through the fractions loses no microsecond.
    const double D = clip->sourceData() ? clip->sourceData()->duration() : 0;
    if (D > 0 && P > 0) {
        // The range goes through fractions of the probe's duration. With a probe duration D of
        // 10.0 s, a player duration P of 10.04 s and a start of 2000000, the fraction is 0.2 and
        // the new start is llround(0.2 * 10.04e6) = 2008000.
        const double lower = clip->cutTimeRange_start() / (D * 1e6);
        const double upper = clip->cutTimeRange_stop() / (D * 1e6);
        clip->setCutTimeRange_start(std::llround(lower * P * 1e6));
        clip->setCutTimeRange_stop(std::llround(P * upper * 1e6));
        m_trim.range() =
            TrimPanel::Range{double(clip->cutTimeRange_start()), double(clip->cutTimeRange_stop())};
        showDuration();
    }
    // A player with no duration leaves the bar at its start.
    m_cutProgressView->setProgress(P > 0 ? float(start / P) : 0.0f);
    seekPreview(start);
}

void JoinnerWindowController::seekPreview(double seconds)
{
    m_preview.seek(seconds);
    showPreviewPosition();
}

// The position label shows the picture on screen, whatever moved the preview.
void JoinnerWindowController::showPreviewPosition()
{
    m_leftTimeLabel->setText(HelpClass::returnTimeToStr(float(m_preview.shownTime())));
}

// The selected clip's range in the trim panel, on the bar (as fractions of the clip) and as a length.
void JoinnerWindowController::showClipRange()
{
    const auto clip = selectedClip();
    if (!clip)
        return;
    m_trim.range().start = double(clip->cutTimeRange_start());
    m_trim.range().stop = double(clip->cutTimeRange_stop());
    m_trim.showRange();
    showBarRange();
}

// The selected clip's range on the bar's handles (fractions of the clip) and as a length.
void JoinnerWindowController::showBarRange()
{
    const auto clip = selectedClip();
    if (!clip)
        return;
    // The probe's duration is preferred, and the player's is the fallback.
    const double D = clip->sourceData() && clip->sourceData()->duration() > 0 ? clip->sourceData()->duration()
                                                                              : playerDuration();
    // A zero duration never divides: the bar then spans the whole clip.
    const float lower = D > 0 ? float(std::clamp(clip->cutTimeRange_start() / (D * 1e6), 0.0, 1.0)) : 0.0f;
    // With D = 8 and a stop of 6000000, upper is 0.75. A stop past the clip's end clamps to 1.
    const float upper = D > 0 ? float(std::clamp(clip->cutTimeRange_stop() / (D * 1e6), 0.0, 1.0)) : 1.0f;
    m_cutProgressView->setUpperValue(upper);
    m_cutProgressView->setLowerValue(lower);
    showDuration();
}

void JoinnerWindowController::showDuration()
{
    if (const auto clip = selectedClip())
        m_cutDurationValueLabel->setText(HelpClass::returnTimeToStr(
            float((clip->cutTimeRange_stop() - clip->cutTimeRange_start()) / 1e6)));
}

void JoinnerWindowController::play()
{
    m_transport.play();
}

void JoinnerWindowController::pause()
{
    m_transport.pause();
}

void JoinnerWindowController::stop()
{
    // Without a player there is nothing to stop.
    if (!m_preview.player())
        return;
    pause();
    m_preview.player()->stop();
    // After stopping, the preview and the bar both go back to the start.
    seekPreview(0);
    m_cutProgressView->setProgress(0);
}

void JoinnerWindowController::playerDidEnd()
{
    pause();
    // A clip that played to its end without a range gets the whole duration as its range.
    if (const auto clip = selectedClip(); clip && clip->cutTimeRange_stop() == 0) {
        clip->setCutTimeRange_stop(micros(playerDuration()));
        clip->setCutTimeRange_start(0);
    }
    // This is a plain seek, not seekPreview. The labels are set directly below.
    m_preview.seek(0);
    m_cutProgressView->setProgress(0);
    m_leftTimeLabel->setText(HelpClass::returnTimeToStr(0));
    m_rightTimeLabel->setText(HelpClass::returnTimeToStr(float(playerDuration())));
}

void JoinnerWindowController::resetCutterAction()
{
    const auto clip = selectedClip();
    if (!clip)
        return;
    // Without probe data the stop becomes 0, which the next initPlayer treats as no range and
    // fills from the player.
    clip->setCutTimeRange_stop(micros(clip->sourceData() ? clip->sourceData()->duration() : 0));
    clip->setCutTimeRange_start(0);
    clip->setIsTrimFanxuan(false);
    seekPreview(0);
    // Also returns the radios and the bar to keep mode before the range is redrawn.
    selectCurrentTimeRadioAction();
    showClipRange();
    m_list.reloadKeepingSelection();
}

void JoinnerWindowController::applytoallAction()
{
    const auto selected = selectedClip();
    if (!selected)
        return;
    // The bar's handle fractions, not microseconds, are passed on to the other clips.
    m_list.applyRangeToOthers(*selected, m_cutProgressView->lowerValue(), m_cutProgressView->upperValue());
    m_list.reloadKeepingSelection();
}

void JoinnerWindowController::setStartTrimBtnTouchUp()
{
    const auto clip = selectedClip();
    if (!clip || !m_preview.player())
        return;
    platform::log("%s", "-[JoinnerWindowController setStartTrimBtnTouchUp:]");
    m_trim.setStartAtPlayhead();
    // Both ends are copied back from the panel's range, truncated from double to whole
    // microseconds.
    clip->setCutTimeRange_start(qint64(m_trim.range().start));
    clip->setCutTimeRange_stop(qint64(m_trim.range().stop));
    showDuration();
    m_list.reloadKeepingSelection();
}

void JoinnerWindowController::setStopTrimBtnTouchUp()
{
    const auto clip = selectedClip();
    if (!clip || !m_preview.player())
        return;
    platform::log("%s", "-[JoinnerWindowController setStopTrimBtnTouchUp:]");
    m_trim.setStopAtPlayhead();
    clip->setCutTimeRange_start(qint64(m_trim.range().start));
    clip->setCutTimeRange_stop(qint64(m_trim.range().stop));
    platform::log("start : %ld  stop: %ld", clip->cutTimeRange_start(), clip->cutTimeRange_stop());
    showDuration();
    m_list.reloadKeepingSelection();
}

void JoinnerWindowController::setRadios(bool remove)
{
    // Exactly one of the two radios is selected at any time.
    m_selectTimeBtn->setSelected(!remove);
    m_unSelectTimeBtn->setSelected(remove);
}

// The mode changes the radios, the bar's look and the clip's flag only.
void JoinnerWindowController::selectCurrentTimeRadioAction()
{
    setRadios(false);
    m_cutProgressView->setIsFanxuan(false);
    if (const auto clip = selectedClip())
        clip->setIsTrimFanxuan(false);
}

void JoinnerWindowController::unSelectCurrentTimeRadioAction()
{
    setRadios(true);
    m_cutProgressView->setIsFanxuan(true);
    if (const auto clip = selectedClip())
        clip->setIsTrimFanxuan(true);
}

void JoinnerWindowController::actionMouseUpForRDRadioButtonBlock(RDRadioButton *button)
{
    if (button == m_selectTimeBtn)
        selectCurrentTimeRadioAction();
    else if (button == m_unSelectTimeBtn)
        unSelectCurrentTimeRadioAction();
}

void JoinnerWindowController::muteAction()
{
    m_transport.setMuted(!m_transport.isMuted());
}

QString JoinnerWindowController::actionCarameraBtn()
{
    const auto clip = selectedClip();
    if (!clip || !m_preview.player())
        return QString();
    // The capture's file name comes from the injected clock when one is set, otherwise from the
    // current time.
    const QString path =
        FrameCapture::capture(*m_preview.player(), FrameCapture::getVideoSizeForTrack(*clip), outputPath(),
                              m_clock ? m_clock() : QDateTime::currentDateTime(), m_coverStyle);
    // An empty path means the capture was not saved.
    if (path.isEmpty())
        showSimpleAlert(text("snapshotSaveFailedString"), 2);
    return path;
}

void JoinnerWindowController::coverstyleAction(int index)
{
    // The index is clamped to 0..2, so an out-of-range choice takes the nearest style.
    m_coverStyle = FrameCapture::styleAt(std::clamp(index, 0, 2));
}

void JoinnerWindowController::actionMouseDownForTextFieldBlock(RDTextField *field)
{
    m_trim.primeStepper(field);
}

// A typed time is never refused: it ends as a step to the typed value (an out-of-order range is stored
// as it is; the join skips and names a clip with nothing left).
bool JoinnerWindowController::controlTextShouldEndEditing(platform::TextField *field)
{
    // Only a selected clip and a range that typingEnded reports finished reach the clip.
    if (selectedClip() && m_trim.typingEnded(field))
        takeTrimRange();
    return true;
}

void JoinnerWindowController::touchUpStartStepper(platform::Stepper *stepper)
{
    m_trim.startStepperTouched(stepper);
    takeTrimRange();
}

void JoinnerWindowController::touchUpStopStepper(platform::Stepper *stepper)
{
    m_trim.stopStepperTouched(stepper);
    takeTrimRange();
}

// A stepped range into the selected clip, the player at its start.
void JoinnerWindowController::takeTrimRange()
{
    const auto clip = selectedClip();
    if (!clip)
        return;
    clip->setCutTimeRange_start(qint64(m_trim.range().start));
    clip->setCutTimeRange_stop(qint64(m_trim.range().stop));
    // The seek uses the stored, truncated start in seconds.
    const double start = clip->cutTimeRange_start() / 1e6;
    seekPreview(start);
    const double P = playerDuration();
    // The bar's playhead shows the start as a fraction of the player's duration: 10 s of 40 s
    // gives 0.25.
    m_cutProgressView->setProgress(P > 0 ? float(start / P) : 0.0f);
    // The fields stay as the step left them (a seconds field may read 60).
    showBarRange();
    m_list.reloadKeepingSelection();
}

void JoinnerWindowController::actionMouseDownForCutProgressViewBlock(RDCutProgressView *bar, float)
{
    // Pressing on the bar pauses a playing preview so the drag is not fought by playback.
    if (bar == m_cutProgressView && m_transport.isPlaying())
        pause();
}

void JoinnerWindowController::actionMouseUpForCutProgressViewBlock(RDCutProgressView *bar, float progress)
{
    if (bar != m_cutProgressView)
        return;
    // Playback resumes after the seek only if it was playing before.
    const bool wasPlaying = m_transport.isPlaying();
    if (wasPlaying)
        pause();
    // The bar's fraction times the player duration gives the time: 0.25 of 40 s is 10 s.
    seekPreview(progress * playerDuration());
    if (wasPlaying)
        play();
    m_list.reloadKeepingSelection();
}

void JoinnerWindowController::actionSeekToTimeForCutProgressViewBlock(RDCutProgressView *bar, float progress)
{
    if (bar != m_cutProgressView)
        return;
    seekPreview(progress * playerDuration());
    platform::log("cureent:%f", progress * playerDuration());
}

void JoinnerWindowController::actionMouseMovedForCutProgressViewBlock(RDCutProgressView *bar, float lower,
                                                                      float upper, int64_t handleType)
{
    const auto clip = selectedClip();
    if (bar != m_cutProgressView || !clip)
        return;
    // The trim panel turns the handle fractions into the range in microseconds. handleType tells
    // it which handle moved.
    m_trim.handlesMoved(lower, upper, handleType);
    clip->setCutTimeRange_start(qint64(m_trim.range().start));
    clip->setCutTimeRange_stop(qint64(m_trim.range().stop));
    showPreviewPosition();
    showDuration();
}

void JoinnerWindowController::actionProgressForProgressSliderBlock(RDProgressSlider *slider, float progress)
{
    const auto clip = selectedClip();
    if (slider != m_volumeSlider || !clip)
        return;
    // The slider's 0..1 maps to volume 0..2, so 0.5 gives 1.0.
    clip->setVolume(2.0 * progress);
    if (m_preview.player())
        m_preview.player()->SetVolume(clip->volume());
}

void JoinnerWindowController::actionMouseUpForProgressSliderBlock(RDProgressSlider *slider, float progress)
{
    // Mouse-up applies the final value once more through the same path.
    actionProgressForProgressSliderBlock(slider, progress);
}

// ---- output and join ----

QString JoinnerWindowController::outputPath() const
{
    return m_folderChooser ? m_folderChooser->outputPath() : QString();
}

bool JoinnerWindowController::convertstart() const
{
    // m_exportRun is null until windowDidLoad, which reads as not running.
    return m_exportRun && m_exportRun->isRunning();
}

MEDIA_HANDLE JoinnerWindowController::joinHVC() const
{
    // The running chain's handle, or null when no join runs.
    const ChainedExportJob *chain = m_exportRun ? m_exportRun->runningChain() : nullptr;
    return chain ? chain->handle() : nullptr;
}

void JoinnerWindowController::setdefaultFormat(const std::shared_ptr<SimpleData> &clip)
{
    // A clip with its own format pushes it into the settings. Otherwise the stored titles come
    // back.
    const bool own = clip && clip->defaultFormat();
    if (own)
        m_outputSettings->setdefaultFormat(*clip);
    else
        m_outputSettings->restoreStoredTitles();
    // The tabs and profiles only: the header still folds the chooser and the arrows still page.
    m_formatChooser->setChoicesEnabled(!own && !convertstart());
}

void JoinnerWindowController::startJoinnerAction()
{
    // The list cannot empty while a join runs (its editing is off), so a running join is always cancelled.
    if (fileList()->isEmpty())
        return;
    if (convertstart()) {
        m_exportRun->cancel();
        return;
    }
    pause();

    QStringList skipped;
    // piecesFor lists the clips left with nothing in skipped and builds pieces from the rest.
    const QList<JoinPlan::Piece> pieces = JoinPlan::piecesFor(*fileList(), &skipped);
    if (!skipped.isEmpty())
        showSimpleAlert(text("joinNothingLeftString") + skipped.join(u','), 2);
    if (pieces.isEmpty())
        return;

    std::shared_ptr<SimpleData> reference;
    // The first clip in list order with its own format becomes the reference for the settings.
    for (const auto &clip : std::as_const(*fileList()))
        if (clip->defaultFormat()) {
            reference = clip;
            break;
        }
    const auto titles = m_outputSettings->resolvedTitles();
    const JoinPlan::Settings settings = JoinPlan::settingsFromTitles(titles, reference.get());
    // The extension comes from the settings, else from the first clip's source.
    QString extension = titles[EditorOutputSettings::ExtName].trimmed();
    if (extension.isEmpty() && fileList()->first()->sourceData())
        extension = fileList()->first()->sourceData()->extension();
    const QString folder = outputPath();
    // Creates the output folder, with any missing parents, before the name is picked.
    QDir().mkpath(folder);
    const QString output = OutputNaming::availablePath(
        folder, HelpClass::createFilename(m_clock ? m_clock() : QDateTime::currentDateTime()), extension);
    // Keeps the output path the run writes to.
    m_lastOutputPath = output;

    // The job lambda captures copies of the settings, output and pieces, so edits made after Start
    // do not reach the running join.
    m_exportRun->begin([settings, output, pieces](ExportRunController::Progress progress,
                                                  ExportRunController::Finish finish) {
        ChainedExportJob::Step step;
        step.kind = ChainedExportJob::Kind::Join;
        step.pollMode = platform::Timer::Common;
        step.configure = [settings, output, pieces](MEDIA_HANDLE h) {
            return JoinPlan::configure(h, settings, output, pieces);
        };
        // Each file is listed once in the inputs, even when several pieces come from it.
        for (const JoinPlan::Piece &piece : pieces)
            if (!step.inputs.contains(piece.path))
                step.inputs << piece.path;
        step.progress = [progress](double percent) {
            platform::log("progressjoin:%f", percent / 100);
            // The engine's percent becomes a fraction for the run controller: 42.6 becomes 0.426.
            progress(percent / 100);
        };
        return ExportRunController::startChain(
            std::make_unique<ChainedExportJob>(std::vector<ChainedExportJob::Step>{step}),
            [finish](const ChainedExportJob::Outcome &outcome) {
                platform::log("合并完成");
                finish(outcome);
            });
    });
}

void JoinnerWindowController::windowWillClose()
{
    // Closing the window cancels a running join.
    if (convertstart())
        m_exportRun->cancel();
    // Only a playing preview is torn down here; a paused one goes with the window.
    if (m_transport.isPlaying()) {
        m_transport.stopped();
        m_preview.close();
    }
}
