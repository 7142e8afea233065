#include "cutters/BatchCutterWindowController.h"

#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "controls/PNQView.h"
#include "controls/TextLabel.h"
#include "cutters/BatchCutterExport.h"
#include "media/RDMoviePlayer.h"
#include "model/FileData.h"
#include "model/HelpClass.h"
#include "model/SimpleData.h"
#include "platform/CMTime.h"
#include "platform/FontAlias.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/PopUpButton.h"
#include "platform/Stepper.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "toolkit/ExportFailureText.h"
#include "toolkit/FrameCapture.h"
#include "toolkit/JoinnerTableView.h"
#include "toolkit/OutputFolderChooser.h"
#include "toolkit/SourceProbe.h"
#include "toolkit/ToolWidgets.h"

#include <QFileInfo>
#include <QLabel>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

const QColor kAccent(33, 176, 235);
constexpr double kWidth = 1000;
constexpr double kHeight = 670;

QString text(const char *key)
{
    return LanguageService::localizedStringForKey(key);
}

QImage image(const QString &name)
{
    return ResourceService::imageWithfileName(name);
}

// To the nearest microsecond: the preview's duration is the engine's microseconds over 1e6, which a
// truncation can take one short.
int64_t microseconds(double seconds)
{
    return std::llround(seconds * 1000000.0);
}

} // namespace

BatchCutterWindowController::BatchCutterWindowController(QObject *parent) : ToolWindowController(parent) {}

BatchCutterWindowController::~BatchCutterWindowController()
{
    // A running batch is stopped before anything it reports to goes.
    m_run.reset();
}

std::unique_ptr<platform::Window> BatchCutterWindowController::makeWindow()
{
    return std::make_unique<platform::Window>(platform::Size{kWidth, kHeight});
}

void BatchCutterWindowController::windowDidLoad()
{
    platform::Window *win = window();
    win->setTitlebarAppearsTransparent(true);
    win->setBackgroundColor(kAccent);
    win->setTitle(text("BatchCut_Title"));
    observeClose();

    m_run = std::make_unique<ExportRunController>(*this);
    buildViews();
    m_trim.setPreview(&m_preview);
    // The time labels show the preview's position after every seek, not only while it plays.
    m_preview.setSeekObserver([this] { m_transport.showPosition(); });
    m_trim.setBar(m_cutProgressView);
    m_folderChooser->outputPopUpBtnAction(nullptr);
    fileListViewHidden(true);
}

PNQButton *BatchCutterWindowController::makeButton(const platform::Rect &frame, QWidget *parent,
                                                   const QString &title, std::function<void()> action)
{
    PNQButton *button = ToolWidgets::listButton(frame, title, parent);
    button->setFont(platform::FontAlias::systemFont(12));
    // Every button hands its action to the main queue, one turn after the click.
    button->mouseDownAction = [this, action = std::move(action)](PNQButton *) { dispatchOnMain(action); };
    return button;
}

void BatchCutterWindowController::buildViews()
{
    platform::View *content = window()->contentView();

    // Below the header strip that stands in for the title bar.
    m_addfileBtn = ToolWidgets::addFileButton(
        platform::makeRect(10, kHeight - platform::Window::titlebarHeight - 40, 140, 28), content);
    m_addfileBtn->setFont(platform::FontAlias::systemFont(13));
    m_addfileBtn->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { addFileAction(); }); };

    auto *background = new PNQImageView(platform::makeRect(8, 64, kWidth - 16, kHeight - 142), content);
    background->setBackGroundColor(QColor(245, 245, 245));
    background->setBordColor(QColor(245, 245, 245));
    background->setCornerRadius(5);
    background->setBorderWidth(2);
    m_contentBackgroundView = background;
    const double bgHeight = background->frame().height();

    auto *left = new PNQImageView(platform::makeRect(0, 0, 400, bgHeight), background);
    m_contentLeftView = left;
    // The sort pull-down stands above the list, shown with it.
    auto *list = new JoinnerTableView(platform::makeRect(8, 44, 384, bgHeight - 86), left);
    m_sortBtn = new platform::PopUpButton(platform::makeRect(232, bgHeight - 36, 160, 28), true, left);
    m_sortBtn->addItemsWithTitles(
        {text("SortBtnTitle"), text("SortByNameItemTitle"), text("SortByDurationItemTitle")});
    m_sortBtn->action = [this](platform::PopUpButton &p) {
        const int by = p.indexOfSelectedItem();
        dispatchOnMain([this, by] { sortAction(by); });
    };
    m_sortBtn->setHidden(true);
    m_list.setTableView(list);
    list->selectItemBlock = [this](const std::shared_ptr<SimpleData> &) {
        dispatchOnMain([this] { initPlayer(); });
    };
    initContentNoFileView(left);

    auto *right = new PNQImageView(platform::makeRect(408, 0, kWidth - 16 - 416, bgHeight), background);
    m_contentRightView = right;
    m_playerView = new PNQView(platform::makeRect(0, 230, right->frame().width(), bgHeight - 238), right);
    m_playerView->setBackGroundColor(Qt::black);
    m_cutProgressView = new RDCutProgressView(platform::makeRect(0, 194, right->frame().width(), 30), right);
    m_cutProgressView->setDelegate(this);
    m_cutProgressView->setTickMark(true);
    initContentRightBottomView(right);
    initPlayerBottom(right);

    // The output row.
    m_outputLabel = ToolWidgets::label(platform::makeRect(10, 20, 134, 22),
                                       text("outputFolderLabelstringValue"), content, 13, Qt::white);
    auto *folderHost = new platform::View(platform::makeRect(146, 18, 200, 26), content);
    m_folderChooser = std::make_unique<OutputFolderChooser>(folderHost);
    m_folderChooser->popUpButton()->action = [this](platform::PopUpButton &p) {
        m_folderChooser->outputPopUpBtnAction(&p);
    };
    m_openOutputFolderBtn = new PNQButton(platform::makeRect(352, 18, 28, 26), content);
    m_openOutputFolderBtn->setNormalImage(image("SubFun/btnBrowse_Down.png"));
    m_openOutputFolderBtn->mouseDownAction = [this](PNQButton *) {
        dispatchOnMain([this] { m_folderChooser->revealOutputPath(); });
    };
    m_joinnerLabel = ToolWidgets::label(platform::makeRect(392, 20, 100, 22),
                                        text("progressLabelStringValue"), content, 13, Qt::white);
    m_joinnerProgressView = new NSProgressView(platform::makeRect(494, 25, 290, 12), content);

    m_startJoinnerBtn = ToolWidgets::startButton(platform::makeRect(kWidth - 200, 10, 190, 44), content);
    m_startJoinnerBtn->setFont(platform::FontAlias::systemFont(18));
    m_startJoinnerBtn->setLeftIconWidth(20);
    m_startJoinnerBtn->setContentImagePosition(0);
    m_startJoinnerBtn->mouseDownAction = [this](PNQButton *) {
        dispatchOnMain([this] { startBachCutterAction(); });
    };
}

void BatchCutterWindowController::initContentNoFileView(platform::View *left)
{
    const platform::Rect listFrame = fileListTableView()->frame();
    m_contentNoFileView = new platform::View(listFrame, left);
    m_list.setEmptyHint(m_contentNoFileView);
    const double w = listFrame.width();
    const double h = listFrame.height();
    auto *help = new PNQImageView(platform::makeRect(0, 0, w, h), m_contentNoFileView);
    help->setBackGroundColor(Qt::white);
    help->setBordColor(QColor(214, 212, 212));
    help->setCornerRadius(5);
    help->setBorderWidth(2);
    m_contentNofileTishiView = help;

    // The heading and the three steps, top down, each as tall as its text wrapped to the box's width:
    // some languages need two lines for a step.
    constexpr double kMargin = 16;
    const int width = int(w - 2 * kMargin);
    auto *texts = new platform::View(platform::makeRect(kMargin, 52, width, h - 52 - kMargin), help);
    int y = 0;
    auto paragraph = [texts, width, &y](const QString &value, const QFont &font) {
        auto *label = new QLabel(value, texts);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
        const int height = label->heightForWidth(width);
        label->setGeometry(0, y, width, height);
        y += height + 12;
        return label;
    };
    QFont heading = platform::FontAlias::systemFont(18);
    heading.setBold(true);
    m_gettingstatedlabel = paragraph(text("batch_desc"), heading);
    y += 4;
    const QFont step = platform::FontAlias::systemFont(16);
    m_joinner_descLabel1 = paragraph(QStringLiteral("1.") + text("batch_desc1"), step);
    m_joinner_descLabel3 = paragraph(QStringLiteral("2.") + text("batch_desc2"), step);
    m_joinner_descLabel4 = paragraph(QStringLiteral("3.") + text("batch_desc3"), step);

    m_emailIconView = ToolWidgets::emailButton(platform::makeRect(kMargin, 18, 24, 24), help);
    // One main-queue turn after the click, like the other buttons.
    m_mail = m_emailIconView->mouseDownAction;
    m_emailIconView->mouseDownAction = [this](PNQButton *) { dispatchOnMain([this] { emailAction(); }); };
    m_email_addressLabel = ToolWidgets::label(platform::makeRect(kMargin + 30, 18, w - 2 * kMargin - 30, 24),
                                              text("email_address"), help, 13);

    const double bw = (w - 24) / 4;
    std::array<platform::Rect, 4> frames;
    for (int i = 0; i < 4; ++i)
        frames[i] = platform::makeRect(8 + i * (8 + bw), 8, bw, 28);
    // Every list button hands its action to the main queue, one turn after the click.
    m_list.buildButtons(left, frames,
                        {[this] { dispatchOnMain([this] { removeAction(); }); },
                         [this] { dispatchOnMain([this] { clearAction(); }); },
                         [this] { dispatchOnMain([this] { upAction(); }); },
                         [this] { dispatchOnMain([this] { downAction(); }); }});
    for (PNQButton *button : m_list.buttons())
        button->setFont(platform::FontAlias::systemFont(12));
}

void BatchCutterWindowController::emailAction()
{
    if (m_mail)
        m_mail(m_emailIconView);
}

void BatchCutterWindowController::initContentRightBottomView(platform::View *right)
{
    const double w = right->frame().width();
    auto timeLabel = [right](double x, Qt::Alignment alignment) {
        auto *l = new TextLabel(platform::makeRect(x, 160, 100, 22), right);
        l->setText(HelpClass::returnTimeToStr(0));
        l->setTextFont(platform::FontAlias::systemFont(12));
        l->setAlignment(alignment);
        return l;
    };
    m_leftTimeLabel = timeLabel(0, Qt::AlignLeft);
    m_rightTimeLabel = timeLabel(w - 100, Qt::AlignRight);

    auto iconButton = [this, right](double x, const QString &stem, std::function<void()> action) {
        auto *b = new PNQButton(platform::makeRect(x, 157, 28, 28), right);
        b->setStateImages(stem);
        b->mouseDownAction = [this, action = std::move(action)](PNQButton *) { dispatchOnMain(action); };
        return b;
    };
    m_playBtn = iconButton(120, QStringLiteral("Join/btnPlay"),
                           [this] { m_transport.isPlaying() ? pause() : play(); });
    m_playBtn->setSelectedImage(image("Join/btnPause_Normal.png"));
    m_stopBtn = iconButton(152, QStringLiteral("Join/btnStop"), [this] { stop(); });
    m_cutCoverBtn = iconButton(194, QStringLiteral("Join/btnCapture"), [this] { actionCarameraBtn(); });
    m_cutcoverStyleBtn = iconButton(226, QStringLiteral("Join/btnCaptureSet"), [this] {
        if (m_preview.player())
            m_capturePopUp.toggle();
    });
    m_volumeBtn = iconButton(268, QStringLiteral("Cut/btnOpenVolume"), [this] {
        if (!fileList()->isEmpty())
            m_transport.setMuted(!m_transport.isMuted());
    });
    m_volumeSlider = new RDProgressSlider(platform::makeRect(300, 162, 120, 18), right);
    m_volumeSlider->setDelegate(this);
    m_volumeSlider->setProgress(0.5f);
    m_capturePopUp.build(m_cutcoverStyleBtn, m_volumeBtn, m_volumeSlider);
    m_capturePopUp.choiceBlock = [this](int index) { coverstyleAction(index); };
    PreviewTransport::Controls transport{m_playBtn,        nullptr,     m_cutProgressView, m_leftTimeLabel,
                                         m_rightTimeLabel, m_volumeBtn, m_volumeSlider};
    transport.tickBeforePlay = true;
    transport.pauseWaitMicroseconds = 50000;
    m_transport.setControls(transport);

    auto radio = [this, right](double x, const char *key) {
        auto *r = new RDRadioButton(platform::makeRect(x, 124, 200, 24), right);
        r->setTitle(text(key));
        r->setFont(platform::FontAlias::systemFont(13));
        r->setNormalColor(Qt::black);
        r->setSelectedColor(Qt::black);
        r->setDelegate(this);
        r->setSelected(false);
        return r;
    };
    m_selectTimeBtn = radio(0, VW_KEY("SelectTimeBtnTitle"));
    m_unSelectTimeBtn = radio(220, VW_KEY("UnSelectTimeBtnTitle"));
    setRadios(false);

    m_startCutTimeBtn =
        makeButton(platform::makeRect(0, 10, 36, 28), right, text("["), [this] { setStartTrimBtnTouchUp(); });
    m_stopCutTimeBtn =
        makeButton(platform::makeRect(42, 10, 36, 28), right, text("]"), [this] { setStopTrimBtnTouchUp(); });
    // The two range commands act at the click, as the radios do.
    m_resetCutterBtn = makeButton(platform::makeRect(w - 300, 10, 140, 28), right, text("ResetBtnTitle"), {});
    m_resetCutterBtn->mouseDownAction = [this](PNQButton *) { resetCutterItemAction(); };
    m_applytoallBtn =
        makeButton(platform::makeRect(w - 150, 10, 150, 28), right, text("ApplytoallBtnTitle"), {});
    m_applytoallBtn->mouseDownAction = [this](PNQButton *) { applytoallItemAction(); };
}

void BatchCutterWindowController::initPlayerBottom(platform::View *right)
{
    const double w = right->frame().width();
    m_timeSelectBackView = new platform::View(platform::makeRect(0, 52, w, 56), right);
    m_trim.buildGroupRow(m_timeSelectBackView, this, this);
    m_trim.setStepperMaxima(60, 100);
    // The panel's steppers keep the range in the trim panel; the selected file follows each step.
    for (bool start : {true, false}) {
        platform::Stepper *stepper = start ? m_trim.startStepper() : m_trim.stopStepper();
        stepper->action = [this, start](platform::Stepper &s) {
            if (start)
                m_trim.startStepperTouched(&s);
            else
                m_trim.stopStepperTouched(&s);
            storeRange();
            showSteppedRange();
            refreshList();
        };
    }
    // The length's caption and value, in the time fields' 11 points.
    ToolWidgets::label(platform::makeRect(88, 16, 60, 16), text("cutDurationLabelstringValue"), right, 11)
        ->setAlignment(Qt::AlignHCenter);
    m_cutDurationValueLabel =
        ToolWidgets::label(platform::makeRect(150, 16, 80, 16), QStringLiteral("00:00:00"), right, 11);
}

// ---- the list ----

std::shared_ptr<SimpleData> BatchCutterWindowController::selectedClip() const
{
    return m_list.selectedClip();
}

void BatchCutterWindowController::addFileAction()
{
    const QStringList urls = chooseMediaFiles(SourceProbe::allowedFileTypes(), true);
    if (!urls.isEmpty())
        addFiles(urls);
}

void BatchCutterWindowController::addFiles(const QStringList &paths)
{
    const SourceProbe::Batch batch = SourceProbe::probeAll(paths, std::nullopt);
    // The probe gives each file the whole file as its range, kept (the engine's microseconds).
    const QString refused = m_list.append(batch.accepted, batch.refused, {});
    if (!refused.isEmpty())
        showSimpleAlert(refused, 2);
    if (fileList()->isEmpty())
        return;
    // While a batch runs, its rows stay as shown: the file started last selected, every running one's bar.
    const ChainedExportJob *chain = runningChain();
    const int64_t row = chain ? chain->currentStep() : 0;
    JoinnerTableView *list = fileListTableView();
    list->setItems(fileList());
    list->setRowHeight(60);
    if (chain)
        list->setSelectedRow(row);
    // The window shows the selected file itself, as after a removal: a flag an earlier edit left on the
    // list would otherwise keep the edited file in the panel while another is selected.
    list->setDisabelSelectBlock(true);
    list->reloadData();
    if (chain)
        showExportRows(row);
    else
        initPlayer();
    fileListViewHidden(false);
    // Files may be added while a batch runs; the editing controls stay locked until it ends.
    if (chain)
        enableEdit(false);
}

void BatchCutterWindowController::removeAction()
{
    if (!m_list.removeSelected())
        return;
    fileListViewHidden(fileList()->isEmpty());
    // The preview and the range controls go to the file now selected (none for an empty list).
    initPlayer();
}

void BatchCutterWindowController::clearAction()
{
    m_list.clear();
    fileListViewHidden(true);
    initPlayer();
}

void BatchCutterWindowController::upAction()
{
    m_list.moveSelectedUp();
}

void BatchCutterWindowController::downAction()
{
    m_list.moveSelectedDown();
}

void BatchCutterWindowController::sortAction(int by)
{
    if (by == 1)
        m_list.sort(ClipListEditor::SortKey::Name);
    else if (by == 2)
        m_list.sort(ClipListEditor::SortKey::Duration);
}

void BatchCutterWindowController::fileListViewHidden(bool hidden)
{
    m_list.setHintShown(hidden);
    m_sortBtn->setHidden(hidden);
    for (QWidget *w : std::initializer_list<QWidget *>{m_startCutTimeBtn, m_stopCutTimeBtn, m_resetCutterBtn,
                                                       m_applytoallBtn, m_cutCoverBtn, m_cutcoverStyleBtn})
        w->setEnabled(!hidden);
    m_selectTimeBtn->setEnabled(!hidden);
    m_unSelectTimeBtn->setEnabled(!hidden);
    for (platform::TextField *field : m_trim.startGroup().fields() + m_trim.stopGroup().fields())
        field->setEnabled(!hidden);
    m_volumeSlider->setDisable(hidden);
    m_cutProgressView->setDisable(hidden);
    if (!hidden)
        return;
    m_trim.showEmpty();
    for (TextLabel *label : {m_cutDurationValueLabel.data(), m_leftTimeLabel.data(), m_rightTimeLabel.data()})
        label->setText(HelpClass::returnTimeToStr(0));
}

void BatchCutterWindowController::enableEdit(bool enable)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             removeBtn(), clearBtn(), upBtn(), downBtn(), m_sortBtn, m_playBtn, m_stopBtn, m_startCutTimeBtn,
             m_stopCutTimeBtn, m_resetCutterBtn, m_applytoallBtn, m_cutCoverBtn, m_cutcoverStyleBtn})
        w->setEnabled(enable);
    m_selectTimeBtn->setEnabled(enable);
    m_unSelectTimeBtn->setEnabled(enable);
    for (platform::TextField *field : m_trim.startGroup().fields() + m_trim.stopGroup().fields())
        field->setEnabled(enable);
    // The steppers stay usable: they act on the file exporting now, whose job has taken its range already.
    fileListTableView()->setEnabele(enable);
    m_cutProgressView->setDisable(!enable);
}

// ---- range commands ----

void BatchCutterWindowController::applytoallItemAction()
{
    const std::shared_ptr<SimpleData> selected = selectedClip();
    if (!selected)
        return;
    // The range as the bar shows it.
    m_list.applyRangeToOthers(*selected, m_cutProgressView->lowerValue(), m_cutProgressView->upperValue());
    refreshList();
}

void BatchCutterWindowController::resetCutterItemAction()
{
    const std::shared_ptr<SimpleData> clip = selectedClip();
    if (!clip)
        return;
    clip->setCutTimeRange_start(0);
    clip->setCutTimeRange_stop(microseconds(double(clip->sourceData()->duration())));
    clip->setIsTrimFanxuan(false);
    // The radios, the bar's look and the fields follow the file.
    setRadios(false);
    m_cutProgressView->setIsFanxuan(false);
    m_preview.seek(0);
    m_cutProgressView->setUpperValue(1.0f);
    m_cutProgressView->setLowerValue(0.0f);
    m_trim.range() = {0, double(clip->cutTimeRange_stop())};
    m_trim.showRange();
    showDurationLabel();
    refreshList();
}

void BatchCutterWindowController::setRadios(bool remove)
{
    m_selectTimeBtn->setSelected(!remove);
    m_unSelectTimeBtn->setSelected(remove);
}

// The mode changes the bar's look and the file's flag only: the handles, the position and the preview stay.
void BatchCutterWindowController::selectCurrentTimeRadioAction()
{
    setRadios(false);
    m_cutProgressView->setIsFanxuan(false);
    if (const auto clip = selectedClip())
        clip->setIsTrimFanxuan(false);
}

void BatchCutterWindowController::unSelectCurrentTimeRadioAction()
{
    setRadios(true);
    m_cutProgressView->setIsFanxuan(true);
    if (const auto clip = selectedClip())
        clip->setIsTrimFanxuan(true);
}

void BatchCutterWindowController::actionMouseUpForRDRadioButtonBlock(RDRadioButton *button)
{
    if (button == m_selectTimeBtn)
        selectCurrentTimeRadioAction();
    else if (button == m_unSelectTimeBtn)
        unSelectCurrentTimeRadioAction();
}

void BatchCutterWindowController::storeRange()
{
    if (const auto clip = selectedClip()) {
        clip->setCutTimeRange_start(int64_t(m_trim.range().start));
        clip->setCutTimeRange_stop(int64_t(m_trim.range().stop));
    }
}

void BatchCutterWindowController::refreshList()
{
    m_list.reloadKeepingSelection();
    // A reload enables the rows again; while a batch runs they stay frozen.
    if (convertstart())
        fileListTableView()->setEnabele(false);
}

void BatchCutterWindowController::showDurationLabel()
{
    if (const auto clip = selectedClip())
        m_cutDurationValueLabel->setText(HelpClass::returnTimeToStr(
            float(double(clip->cutTimeRange_stop() - clip->cutTimeRange_start()) / 1000000.0)));
}

void BatchCutterWindowController::showRangeOf(SimpleData &clip)
{
    setRadios(clip.isTrimFanxuan());
    m_cutProgressView->setIsFanxuan(clip.isTrimFanxuan());
    const double S = double(clip.cutTimeRange_start());
    const double E = double(clip.cutTimeRange_stop());
    const double Ds = double(clip.sourceData()->duration()) * 1000000.0;
    const double Dp = m_preview.duration();
    if (Ds > 0) {
        m_cutProgressView->setUpperValue(float(E / Ds));
        m_cutProgressView->setLowerValue(float(S / Ds));
    }
    m_cutProgressView->setProgress(Dp > 0 ? float(S / 1000000.0 / Dp) : 0.0f);
    // The range carried over to the player's time base when the probe and the player disagree on the
    // duration; rounded, so that the round trip through the fractions loses no microsecond. The probe keeps
    // its duration as a float: a player's duration that rounds to it is the same one, and carrying the
    // range over by the float's rounding alone would move it on every showing (a typed 1:00.00 read back
    // as 0:59.99).
    if (Ds > 0 && Dp > 0 && float(Dp) != clip.sourceData()->duration()) {
        clip.setCutTimeRange_start(std::llround(S / Ds * Dp * 1000000.0));
        clip.setCutTimeRange_stop(std::llround(Dp * (E / Ds) * 1000000.0));
    }
    m_preview.seek(S / 1000000.0);
    m_trim.range() = {S, E};
    m_trim.showRange();
    m_trim.range() = {double(clip.cutTimeRange_start()), double(clip.cutTimeRange_stop())};
    showDurationLabel();
}

// After a step or a typed time: the bar's handles and position and the preview at the range's start, and
// the length; the fields stay as the user left them (a stepper may show 60 seconds).
void BatchCutterWindowController::showSteppedRange()
{
    const auto clip = selectedClip();
    if (!clip)
        return;
    const double S = double(clip->cutTimeRange_start());
    const double E = double(clip->cutTimeRange_stop());
    const double Ds = double(clip->sourceData()->duration()) * 1000000.0;
    const double Dp = m_preview.duration();
    m_preview.seek(S / 1000000.0);
    m_cutProgressView->setProgress(Dp > 0 ? float(S / 1000000.0 / Dp) : 0.0f);
    if (Ds > 0) {
        m_cutProgressView->setUpperValue(float(E / Ds));
        m_cutProgressView->setLowerValue(float(S / Ds));
    }
    showDurationLabel();
}

void BatchCutterWindowController::setStartTrimBtnTouchUp()
{
    platform::log("%s", "-[BatchCutterWindowController setStartTrimBtnTouchUp:]");
    if (m_preview.player())
        changeCureentTime(m_preview.pictureTime());
}

void BatchCutterWindowController::changeCureentTime(double seconds)
{
    m_trim.changeStart(seconds);
    if (const double d = m_preview.duration(); d > 0)
        m_cutProgressView->setProgress(float(std::clamp(seconds / d, 0.0, 1.0)));
    storeRange();
    // The length follows too: a stale one would tell a range the file no longer has.
    showDurationLabel();
    refreshList();
}

void BatchCutterWindowController::setStopTrimBtnTouchUp()
{
    m_trim.setStopAtPlayhead();
    // The tick goes where the handle went: the picture on screen.
    if (const double d = m_preview.duration(); d > 0)
        m_cutProgressView->setProgress(float(std::clamp(m_preview.pictureTime() / d, 0.0, 1.0)));
    storeRange();
    showDurationLabel();
    refreshList();
}

void BatchCutterWindowController::actionMouseDownForTextFieldBlock(RDTextField *field)
{
    m_trim.primeStepper(field);
}

bool BatchCutterWindowController::controlTextShouldEndEditing(platform::TextField *field)
{
    const bool start = m_trim.startGroup().contains(field);
    const bool ours = start || m_trim.stopGroup().contains(field);
    const bool accepted =
        m_trim.fieldShouldEndEditing(field, [this](const char *key) { showSimpleAlert(text(key), 2); });
    if (ours && accepted) {
        // A typed time ends like a step to the typed value: the group's stepper takes the field's value,
        // the field reads it in two digits, and the preview goes to the range's start.
        platform::TextField *edited = m_trim.edittingField();
        if (edited)
            m_trim.setStepperValues(edited->intValue());
        if (edited && m_trim.range().stop > m_trim.range().start)
            edited->setStringValue(QString::asprintf("%02d", edited->intValue()));
        storeRange();
        showSteppedRange();
        refreshList();
    }
    return accepted;
}

void BatchCutterWindowController::actionMouseDownForCutProgressViewBlock(RDCutProgressView *view, float)
{
    if (view == m_cutProgressView && m_transport.isPlaying())
        pause();
}

void BatchCutterWindowController::actionMouseMovedForCutProgressViewBlock(RDCutProgressView *view,
                                                                          float start, float stop,
                                                                          int64_t handleType)
{
    if (view != m_cutProgressView)
        return;
    m_trim.handlesMoved(start, stop, handleType);
    storeRange();
    showDurationLabel();
}

void BatchCutterWindowController::actionMouseUpForCutProgressViewBlock(RDCutProgressView *view,
                                                                       float progress)
{
    if (view != m_cutProgressView)
        return;
    m_preview.seek(double(progress) * m_preview.duration());
    refreshList();
}

void BatchCutterWindowController::actionSeekToTimeForCutProgressViewBlock(RDCutProgressView *view,
                                                                          float progress)
{
    if (view != m_cutProgressView)
        return;
    const double t = double(progress) * m_preview.duration();
    m_preview.seek(t);
    platform::log("cureent:%f", t);
}

void BatchCutterWindowController::actionProgressForProgressSliderBlock(RDProgressSlider *, float progress)
{
    if (const auto clip = selectedClip())
        clip->setVolume(double(progress) * 2);
    if (m_preview.player())
        m_preview.player()->SetVolume(double(progress) * 2);
}

void BatchCutterWindowController::actionMouseUpForProgressSliderBlock(RDProgressSlider *, float progress)
{
    if (m_preview.player())
        m_preview.player()->SetVolume(double(progress) * 2);
}

// ---- preview ----

void BatchCutterWindowController::initPlayer()
{
    m_preview.close();
    m_transport.stopped();
    const std::shared_ptr<SimpleData> clip = selectedClip();
    if (!clip)
        return;
    // Each file plays at its own volume: a mute of the one before does not carry over, and the volume
    // button says so.
    if (m_transport.isMuted())
        m_transport.setMuted(false);
    QPointer<BatchCutterWindowController> self(this);
    if (m_preview.open(clip->path(), m_playerView, [self] {
            if (self && !self->isClosed())
                self->playerDidEnd();
        }))
        m_preview.player()->SetVolume(clip->volume());
    m_rightTimeLabel->setText(HelpClass::returnTimeToStr(float(m_preview.duration())));
    m_leftTimeLabel->setText(HelpClass::returnTimeToStr(0));
    if (clip->cutTimeRange_stop() == 0) {
        clip->setCutTimeRange_stop(microseconds(m_preview.duration()));
        clip->setCutTimeRange_start(0);
    }
    showRangeOf(*clip);
}

void BatchCutterWindowController::play()
{
    m_transport.play();
}

void BatchCutterWindowController::pause()
{
    m_transport.pause();
}

void BatchCutterWindowController::stop()
{
    if (fileList()->isEmpty() || !m_preview.player())
        return;
    const double at = m_preview.currentTime();
    m_transport.stopped();
    m_preview.player()->stop();
    // The player's stop goes back to the first frame; here the picture stays where the bar's mark and
    // the time label are.
    m_preview.seek(at);
}

void BatchCutterWindowController::playerDidEnd()
{
    m_transport.stopped();
    if (const auto clip = selectedClip(); clip && clip->cutTimeRange_stop() == 0) {
        clip->setCutTimeRange_start(0);
        clip->setCutTimeRange_stop(microseconds(m_preview.duration()));
    }
    m_preview.seek(0);
    m_cutProgressView->setProgress(0);
    m_leftTimeLabel->setText(HelpClass::retrnTimeToStr(0, 0, 0, 0));
    m_rightTimeLabel->setText(HelpClass::returnTimeToStr(float(m_preview.duration())));
}

void BatchCutterWindowController::coverstyleAction(int index)
{
    const QString style = FrameCapture::styleAt(index);
    if (style.isEmpty())
        return;
    m_coverStyle = style;
    m_capturePopUp.setShown(false);
}

QString BatchCutterWindowController::actionCarameraBtn()
{
    const std::shared_ptr<SimpleData> clip = selectedClip();
    if (!clip || !m_preview.player())
        return QString();
    const QString path = FrameCapture::capture(
        *m_preview.player(), FrameCapture::getVideoSizeForTrack(*clip), outputPath(),
        m_snapshotClock ? m_snapshotClock() : QDateTime::currentDateTime(), m_coverStyle);
    if (path.isEmpty())
        showSimpleAlert(text("snapshotSaveFailedString"), 2);
    return path;
}

// ---- export ----

QString BatchCutterWindowController::outputPath() const
{
    return m_folderChooser ? m_folderChooser->outputPath() : QString();
}

void BatchCutterWindowController::startBachCutterAction()
{
    if (m_transport.isPlaying())
        pause();
    if (convertstart()) {
        m_run->cancel();
        return;
    }
    if (fileList()->isEmpty())
        return;
    const QString folder = outputPath();
    // A kept range's conversion that fails ends the batch; a removal's join that fails does not. The
    // alert at the end tells the failure's code and cause and which files were written.
    auto reserved = std::make_shared<QSet<QString>>();
    auto chain = std::make_shared<const ChainedExportJob *>(nullptr);
    m_exportRows.clear();
    QPointer<BatchCutterWindowController> self(this);
    m_run->begin([self, folder, reserved, chain](ExportRunController::Progress progress,
                                                 ExportRunController::Finish finish) {
        // Each file is asked for as the run reaches it, so files added meanwhile are exported too.
        auto supply = [self, folder, reserved, chain, progress](int index, ChainedExportJob::Step &step) {
            if (!self || index >= self->fileList()->size())
                return false;
            const std::shared_ptr<SimpleData> clip = self->fileList()->at(index);
            step = BatchCutterExport::step(clip, folder, reserved, [self](int code) {
                if (self)
                    self->showSimpleAlert(ExportFailureText::text(code, MEDIA_CAUSE_NONE), 2);
            });
            step.configure = [self, index, configure = step.configure](MEDIA_HANDLE h) {
                if (self) {
                    self->m_exportRows.insert(index, 0.0f);
                    JoinnerTableView *list = self->fileListTableView();
                    list->setSelectedRow(index);
                    list->setDisabelSelectBlock(true);
                    list->reloadData();
                    list->setEnabele(false); // the rows stay frozen while the batch runs
                    list->setDisabelSelectBlock(false);
                    self->showExportRows(index);
                }
                return configure(h);
            };
            const bool convert = step.kind == ChainedExportJob::Kind::Convert;
            step.progress = [self, index, chain, progress, convert](double percent) {
                if (!self || !*chain)
                    return;
                const float p = float(percent / 100.0);
                if (convert)
                    platform::log("progress:%f", p);
                // Files that ended count whole, the running ones by their part done.
                progress((*chain)->stepsDone() / double(self->fileList()->size()));
                if (self->m_exportRows.contains(index))
                    self->m_exportRows[index] = p;
                self->fileListTableView()->setExportProgress(index, p);
            };
            step.ended = [self, index, convert, ended = step.ended](bool ok, int code) {
                ended(ok, code);
                if (self) {
                    self->m_exportRows.remove(index);
                    // The row of a conversion that failed, which ends the batch, keeps its bar where it
                    // stood.
                    if (ok || !convert)
                        self->fileListTableView()->hiddenProgress(index);
                }
            };
            return true;
        };
        auto job = std::make_unique<ChainedExportJob>(supply);
        *chain = job.get();
        return ExportRunController::startChain(
            std::move(job), [self, finish, chain](const ChainedExportJob::Outcome &outcome) {
                platform::log("转换结束");
                *chain = nullptr;
                if (self) {
                    // The files stopped by a cancel report no end: their rows lose their bars here, as
                    // nothing of them was written.
                    if (outcome.status == ChainedExportJob::Outcome::Cancelled)
                        for (auto row = self->m_exportRows.cbegin(); row != self->m_exportRows.cend(); ++row)
                            self->fileListTableView()->hiddenProgress(row.key());
                    self->m_exportRows.clear();
                }
                finish(outcome);
            });
    });
}

void BatchCutterWindowController::showExportRows(int64_t current)
{
    JoinnerTableView *list = fileListTableView();
    for (auto row = m_exportRows.cbegin(); row != m_exportRows.cend(); ++row)
        list->setExportProgress(row.key(), row.value());
    // Last: the selection fires the list's handler, which shows this file in the preview.
    list->showProgress(current);
}

void BatchCutterWindowController::showSimpleAlert(const QString &message, int tag, bool fromExportEnd)
{
    ToolWindowController::showSimpleAlert(message, tag, fromExportEnd);
}

QString BatchCutterWindowController::startButtonTitleKey() const
{
    return QStringLiteral(VW_KEY("StartExportTitle"));
}

QString BatchCutterWindowController::finishedMessageKey() const
{
    return QStringLiteral(VW_KEY("Cutterfinishedstring"));
}

void BatchCutterWindowController::windowWillClose()
{
    if (convertstart())
        startBachCutterAction();
    // Only a playing preview is torn down here; a paused one goes with the window.
    if (m_transport.isPlaying()) {
        m_preview.close();
        m_transport.stopped();
    }
}
