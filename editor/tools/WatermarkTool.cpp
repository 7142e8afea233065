/*
 * Runs the editor's watermark panel: a list of WaterParam records (text, picture or video),
 * controls that edit the selected record, and an RDWaterView overlay on which that record is
 * placed over the preview. An edit changes the record in m_list, and refreshWaterTime shows it
 * again in the fields and on the overlay; steps, sizes, transparency, times, font, colour, adds
 * and deletes then call the host's editsChanged. refreshPlayerWaterMark walks the list into
 * PreviewSink, skipping the edited row while the overlay shows it. A place is kept both in overlay
 * pixels and as a fraction of the picture.
 */
#include "editor/tools/WatermarkTool.h"

#include "controls/PNQButton.h"
#include "controls/PNQScrollView.h"
#include "controls/PNQView.h"
#include "editor/tools/QYTextFiledCenter.h"
#include "editor/tools/RDWaterView.h"
#include "editor/tools/ToolPanel.h"
#include "editor/tools/WaterMarkCellItemView.h"
#include "media/RDMoviePlayer.h"
#include "model/HelpClass.h"
#include "model/SimpleData.h"
#include "model/WaterParam.h"
#include "platform/CMTime.h"
#include "platform/Dispatch.h"
#include "platform/FontAlias.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/Stepper.h"
#include "platform/View.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "toolkit/SourceProbe.h"
#include "toolkit/TimeFieldRules.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLayout>

#include <algorithm>
#include <cmath>

namespace {
// Each list row is 24 high; the list's document is at least the number of rows × 24 high.
constexpr double kRowHeight = 24;
// Labels left, the fields after them: four time fields and a stepper fit the narrowest panel.
constexpr double kLabelWidth = 82;
// Labels start at x 5 and are 82 wide, ending at 87, so fields start one pixel after them.
constexpr double kFieldX = 88;
// The engine's records hold 259 bytes of UTF-8 and the terminating zero.
constexpr int kRecordTextBytes = 259;

// Hands each record to the preview player and keeps a copy for previewRecords().
class PreviewSink : public WatermarkWalk::Sink
{
public:
    // The sink holds only references: the player and the records must outlive it, and
    // refreshPlayerWaterMark keeps it on its stack for one walk.
    PreviewSink(RDMoviePlayer &player, WatermarkTool::PreviewRecords &records)
        : m_player(player), m_records(records)
    {
    }
    void addImage(const IMAGE_WATERMARK_PARAM &r) override
    {
        // A file named as a picture that is none would make the player's whole picture chain fail, so
        // the preview would stop showing every other edit; it is logged as not taken, as a missing one.
        if (!QImageReader(QString::fromUtf8(r.path)).canRead()) {
            platform::log("suc:%d", 0);
            return;
        }
        // Only readable pictures are recorded, so previewRecords lists what the player was
        // actually given.
        m_records.images.push_back(r);
        platform::log("suc:%d", int(m_player.AddImageWatermask(r)));
    }
    void addVideo(const VIDEO_WATERMARK_PARAM &r) override
    {
        // Videos and texts are recorded whatever the player's result; only the log shows a failed
        // add.
        m_records.videos.push_back(r);
        platform::log("suc:%d", int(m_player.AddVideoWatermask(r)));
    }
    void addText(const TEXT_WATERMARK_PARAM &r) override
    {
        m_records.texts.push_back(r);
        platform::log("suc:%d", int(m_player.AddTextWatermask(r)));
    }

private:
    RDMoviePlayer &m_player;
    WatermarkTool::PreviewRecords &m_records;
};

// A blue, rounded button with a black title and a grey fill when disabled. It starts disabled and
// runs `action` one main-queue turn after a press.
PNQButton *textButton(platform::View *panel, const platform::Rect &frame, const QString &title,
                      std::function<void()> action)
{
    auto *button = new PNQButton(frame, panel);
    button->setAutoresizingMask(platform::View::MinYMargin);
    button->setContentTitle(title);
    button->setContentColor(Qt::black);
    button->setBordColor(QColor(33, 176, 235));
    button->setBackGroundColor(QColor(33, 176, 235));
    button->setDisAblebackGroundColor(QColor(221, 221, 221));
    button->setCornerRadius(4);
    button->setEnabled(false);
    // A press on a disabled button is dropped before anything is dispatched.
    button->mouseDownAction = [action = std::move(action)](PNQButton *b) {
        if (b->isEnabled())
            platform::dispatchMain(action);
    };
    return button;
}

// A button drawn by the images of `stem` ("_Normal", "_On", "_Down"; the hover image also when
// disabled); `tip` names it.
PNQButton *imageButton(platform::View *panel, const platform::Rect &frame, const char *stem,
                       const QString &tip, std::function<void()> action)
{
    auto *button = new PNQButton(frame, panel);
    button->setAutoresizingMask(platform::View::MinYMargin);
    // Each image name is the stem plus a state suffix, such as
    // "SubFun/btnAddTextWaterMark_Normal.png".
    const auto image = [stem](const char *state) {
        return ResourceService::imageWithfileName(QString::fromUtf8(stem) + QString::fromUtf8(state));
    };
    button->setNormalImage(image("_Normal.png"));
    button->setOnImage(image("_On.png"));
    button->setDownImage(image("_Down.png"));
    button->setDisAbleImage(image("_On.png"));
    button->setBorderWidth(0);
    button->setToolTip(tip);
    button->setEnabled(false);
    button->mouseDownAction = [action = std::move(action)](PNQButton *b) {
        if (b->isEnabled())
            platform::dispatchMain(action);
    };
    return button;
}

// A field group's frame: a thin light-grey border with rounded corners.
PNQView *groupFrame(platform::View *parent, const platform::Rect &frame)
{
    auto *view = new PNQView(frame, parent);
    view->setAutoresizingMask(platform::View::MinYMargin);
    view->setBordColor(QColor(214, 212, 212));
    view->setBorderWidth(1);
    view->setCornerRadius(2);
    return view;
}

// Layout units: one point is one pixel.
double fontSize(const QFont &font)
{
    // A 13-point font gives 13, as does a font set at 13 pixels.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

// The record's font at its size (the system font when the name is unknown).
QFont fontOf(const WaterParam &item)
{
    // An unknown family falls back to the system font, and setPlatformSize then applies the
    // record's size to whichever font was chosen.
    QFont font = platform::FontAlias::fontNamed(item.waterFontName(), item.waterFontSize())
                     .value_or(platform::FontAlias::systemFont(item.waterFontSize()));
    platform::FontAlias::setPlatformSize(font, item.waterFontSize());
    return font;
}

// A picture file; an empty name (nothing chosen) is no picture, without Qt's warning on the terminal.
QImage pictureFile(const QString &path)
{
    return path.isEmpty() ? QImage() : QImage(path);
}

WatermarkTool::FrameGrabber &frameGrabber()
{
    // One grabber per process, empty until setFrameGrabber sets it.
    static WatermarkTool::FrameGrabber grabber;
    return grabber;
}

QImage firstFrameOf(const QString &path, float &duration)
{
    const auto &grabber = frameGrabber();
    // A grabber, once set, takes the place of the probe for every first frame and length taken in
    // this file.
    return grabber ? grabber(path, duration) : WatermarkTool::getWaterImageWithPath(path, duration);
}

// A text row is a text row whatever path its rendered picture was given; a file row's kind goes by its
// extension.
int rowType(const WaterParam &item)
{
    // The type alone decides for text: the image path a text row may hold is not looked at.
    if (item.waterType() == WaterParam::Text)
        return WaterMarkCellItemView::TextRow;
    static const QStringList listed{"jpeg", "png", "bmp", "tiff"};
    // Only these four extensions, in any case, make a picture row: "photo.JPEG" gives PictureRow,
    // while "clip.mp4" or "logo.gif" gives OtherFileRow.
    return listed.contains(QFileInfo(item.waterImagePath()).suffix().toLower())
               ? WaterMarkCellItemView::PictureRow
               : WaterMarkCellItemView::OtherFileRow;
}

// The file a row's still was taken from, kept in the picture itself.
const QString kStillSource = QStringLiteral("vw-still-source");
} // namespace

void WatermarkTool::setFrameGrabber(FrameGrabber grabber)
{
    // An empty grabber makes firstFrameOf probe the file again.
    frameGrabber() = std::move(grabber);
}

QImage WatermarkTool::getWaterImageWithPath(const QString &path, float &duration)
{
    // The one probe gives the still and the length; a file without a picture gives neither.
    const auto record = SourceProbe::probe(path, SourceProbe::Titles{});
    // A failed probe, or one with no source data, gives a length of 0; addFile treats 0 as "not a
    // video".
    duration = record && record->sourceData() ? record->sourceData()->duration() : 0;
    return record ? record->thumbImage() : QImage();
}

QImage WatermarkTool::stillOf(WaterParam &item) const
{
    const QString path = item.waterImagePath();
    QImage still = item.waterImage();
    // The stored still is reused only while it carries the tag naming the current path; a changed
    // path or an untagged image makes it load again.
    if (!still.isNull() && still.text(kStillSource) == path)
        return still;
    float length = 0;
    // A video gives its first frame (its length is not used here), anything else is read as a
    // picture. A failed read returns a null image and leaves the record's image as it was.
    still = item.isVideo() ? firstFrameOf(path, length) : pictureFile(path);
    if (!still.isNull()) {
        still.setText(kStillSource, path);
        item.setWaterImage(still);
    }
    return still;
}

WatermarkTool::~WatermarkTool()
{
    // These fields hold the tool as their delegate. Clearing that stops them from calling a
    // destroyed tool; fields already gone read as null and are skipped.
    for (const auto &field : {m_wmAlphaField, m_wmWidthField, m_wmHeightField, m_waterContentTextField})
        if (field)
            field->setDelegate(nullptr);
    for (const TimeFieldGroup &group : m_groups)
        for (platform::TextField *field : group.fields())
            if (field)
                field->setDelegate(nullptr);
    // The overlay's delegate is cleared only while it is still this tool, so a delegate set by
    // others stays.
    if (m_overlay && m_overlay->delegate() == this)
        m_overlay->setDelegate(nullptr);
}

bool WatermarkTool::isPictureFile(const QString &path)
{
    // Here jpg and gif count as pictures, though rowType lists them as other files. Everything
    // else, such as mov, mp4 or webm, is taken as a video by addFile.
    static const QStringList pictures{"png", "jpg", "tiff", "jpeg", "gif"};
    return pictures.contains(QFileInfo(path).suffix().toLower());
}

void WatermarkTool::initWaterView(platform::View *panel)
{
    using platform::makeRect;
    const double w = panel->frame().width();
    m_panelWidth = w;
    // Coordinates count up from the panel's bottom: building starts 30 below the top, and each
    // block is placed lower by making y smaller.
    double y = panel->frame().height() - 30;

    // The three list buttons above the list: add text, add a picture or video, delete.
    m_textmarkBtn =
        imageButton(panel, makeRect(5, y, 26, 26), "SubFun/btnAddTextWaterMark",
                    LanguageService::localizedStringForKey("wmAddTextBtnTitle"), [this] { addTextAction(); });
    m_imagemarkBtn =
        imageButton(panel, makeRect(37, y, 26, 26), "SubFun/btnAddPicWaterMark",
                    LanguageService::localizedStringForKey("wmAddFileBtnTitle"), [this] { addFileAction(); });
    // The delete button sits at the right edge: w - 31 leaves 5 pixels beside its 26-pixel width.
    m_deletedmarkBtn =
        imageButton(panel, makeRect(w - 31, y, 26, 26), "SubFun/btnDeleteWaterMark",
                    LanguageService::localizedStringForKey("wmDeleteBtnTitle"), [this] { deleteAction(); });

    const double listHeight = 80;
    // The 80-high list sits 4 pixels under the buttons.
    y -= listHeight + 4;
    // The list: white, in a thin light-grey frame with rounded corners.
    auto *listFrame = new PNQView(makeRect(5, y, w - 10, listHeight), panel);
    listFrame->setAutoresizingMask(platform::View::MinYMargin);
    listFrame->setBackGroundColor(Qt::white);
    listFrame->setBordColor(QColor(214, 212, 212));
    listFrame->setBorderWidth(1);
    listFrame->setCornerRadius(4);
    m_watermarkFileListView = listFrame;
    m_waterMarkListScrollView = new PNQScrollView;
    m_waterMarkListScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_waterMarkListScrollView->setWidgetResizable(false);
    m_waterMarkListScrollView->setFrameShape(QFrame::NoFrame);
    // The scroll view is put inside the list's frame, filling it.
    ToolPanel::hosted(listFrame, makeRect(0, 0, w - 10, listHeight), m_waterMarkListScrollView, 2);
    // The document's first size is only a start; refresWaterMarkListView resizes it to the rows.
    m_waterMarkScrollDocumentView = new platform::View(makeRect(0, 0, w - 30, listHeight - 12));
    m_waterMarkListScrollView->setWidget(m_waterMarkScrollDocumentView);

    // The four time groups: a label, four fields and a stepper each.
    const char *keys[] = {VW_KEY("watermarkStartTimeLabelstringValue"),
                          VW_KEY("watermarkDurationLabelstringValue"),
                          VW_KEY("wmFileStartTimeLabelstringValue"), VW_KEY("wmFileEndTimeLabelstringValue")};
    // Lays out one time group at rowY: its label, a frame, four number fields and a stepper,
    // stored under the group's index (Start, Duration, FileStart or FileEnd).
    auto timeRow = [&](platform::View *parent, double rowY, int group) {
        ToolPanel::label(parent, makeRect(5, rowY, kLabelWidth, 20),
                         LanguageService::localizedStringForKey(keys[group]));
        // The four fields and their stepper in a frame of their own, made first so it lies under them.
        m_groupFrames.append(groupFrame(parent, makeRect(kFieldX - 2, rowY - 4, 4 * 30 + 23, 27)));
        platform::TextField *f[4];
        for (int i = 0; i < 4; ++i) {
            // The fields are 28 wide at 30-pixel spacing, at x 88, 118, 148 and 178.
            f[i] = ToolPanel::numberField(parent, makeRect(kFieldX + i * 30, rowY - 2, 28, 24), this);
            // A press on a field first points the group's stepper at that field, so the stepper
            // changes the field that was pressed last.
            f[i]->mouseDownHandler = [this](platform::TextField &field) {
                primeTimeStepper(&field);
                return false;
            };
        }
        // The four fields are kept in order; seconds() later reads them together as one time.
        m_groups[group] = TimeFieldGroup(f[0], f[1], f[2], f[3]);
        auto *stepper = new platform::Stepper(makeRect(kFieldX + 4 * 30, rowY - 4, 19, 27), parent);
        stepper->setAutoresizingMask(platform::View::MinYMargin);
        stepper->setEnabled(false);
        // The stepper turns its group's index into that group's step action; FileEnd is handled by
        // the default case.
        stepper->action = [this, group](platform::Stepper &) {
            switch (group) {
            case Start:
                wmStartStepAction();
                break;
            case Duration:
                wmDurationStepAction();
                break;
            case FileStart:
                wmfStartStepAction();
                break;
            default:
                wmfEndStepAction();
                break;
            }
        };
        m_steppers[group] = stepper;
    };
    // Each row stands 26 below the one above it.
    y -= 26;
    ToolPanel::label(panel, makeRect(5, y, w - 10, 20),
                     LanguageService::localizedStringForKey("timeRangeofDisplayLabelstringValue"));
    y -= 26;
    timeRow(panel, y, Start);
    y -= 26;
    timeRow(panel, y, Duration);

    // The part of a video file, shown only for a video row; the lower groups move up in its place.
    y -= 84;
    // The file part is 80 high, and its children sit at its own y 54, 28 and 2. It starts hidden;
    // showFileGroup shows it.
    m_watermarkContent3View = new platform::View(makeRect(0, y, w, 80), panel);
    m_watermarkContent3View->setAutoresizingMask(platform::View::MinYMargin);
    ToolPanel::label(m_watermarkContent3View, makeRect(5, 54, w - 10, 20),
                     LanguageService::localizedStringForKey("selectaportionofClipLabelstringValue"));
    timeRow(m_watermarkContent3View, 28, FileStart);
    timeRow(m_watermarkContent3View, 2, FileEnd);
    m_watermarkContent3View->setVisible(false);

    // Transparency and keep-aspect, then the kind's own group in one place: the size of a picture or
    // video, or the text, font and colour of a text.
    const double lowerHeight = 138;
    // The lower block is 138 high, and its top is placed at the file part's top (y + 80), so at
    // first it fills the file part's place; showFileGroup moves it.
    m_watermarkContent4View = new platform::View(makeRect(0, y + 80 - lowerHeight, w, lowerHeight), panel);
    m_watermarkContent4View->setAutoresizingMask(platform::View::MinYMargin);
    platform::View *lower = m_watermarkContent4View;
    ToolPanel::label(lower, makeRect(5, 114, kLabelWidth, 20),
                     LanguageService::localizedStringForKey("wmTransparenceLabelstringValue"));
    // The transparency frame runs from x 86 to w - 5.
    m_groupFrames.append(groupFrame(lower, makeRect(kFieldX - 2, 108, w - kFieldX - 3, 30)));
    m_wmAlphaField = ToolPanel::numberField(lower, makeRect(kFieldX, 112, 34, 24), this);
    m_wmAlphaStepperBtn = new platform::Stepper(makeRect(kFieldX + 36, 110, 19, 27), lower);
    // The stepper goes from 0 to 100 without wrapping, the same range setTransparency clamps to.
    m_wmAlphaStepperBtn->setMaxValue(100);
    m_wmAlphaStepperBtn->setValueWraps(false);
    m_wmAlphaStepperBtn->action = [this](platform::Stepper &) { wmAlphaStepAction(); };
    // The slider fills the rest of the row, up to w - 5.
    m_wmAlphaProgressView = new RDProgressSlider(makeRect(kFieldX + 58, 114, w - kFieldX - 63, 21), lower);
    m_wmAlphaProgressView->setAutoresizingMask(platform::View::MinYMargin);
    m_wmAlphaProgressView->setDelegate(this);
    m_wmAlphaProgressView->setDisable(true);
    // The slider and the keep-aspect box are reached by Tab in reading order (their order of making);
    // a click leaves the focus where it is, as the steppers' does.
    m_wmAlphaProgressView->setFocusPolicy(Qt::TabFocus);
    // The editor's own record's transparency: a control of the window, not laid out in the panel.
    m_waterAlphSlider = new QSlider(Qt::Horizontal, panel);
    // The value is a percent from 0 to 100. The slider is hidden, and windowDidResize sets it from
    // the editor's record.
    m_waterAlphSlider->setRange(0, 100);
    m_waterAlphSlider->hide();
    // Every change of value runs actionWaterAlphSlider, including changes made in code;
    // windowDidResize blocks the signal for that reason.
    QObject::connect(m_waterAlphSlider, &QSlider::valueChanged, m_waterAlphSlider,
                     [this] { actionWaterAlphSlider(); });

    m_wmkeepaspectRatioBtn = new PNQButton(makeRect(5, 84, w - 10, 22), lower);
    m_wmkeepaspectRatioBtn->setNormalImage(
        ResourceService::imageWithfileName(QStringLiteral("Join/CheckBox_NoCheck.bmp")));
    m_wmkeepaspectRatioBtn->setSelectedImage(
        ResourceService::imageWithfileName(QStringLiteral("Join/CheckBox_Checked.bmp")));
    m_wmkeepaspectRatioBtn->setContentImagePosition(1);
    m_wmkeepaspectRatioBtn->setFocusPolicy(Qt::TabFocus);
    m_wmkeepaspectRatioBtn->setContentColor(Qt::black);
    m_wmkeepaspectRatioBtn->setContentTitle(
        QStringLiteral("  ") + LanguageService::localizedStringForKey("wmkeepaspectRatioBtnTitle"));
    // The box toggles one main-queue turn after the press, and only while enabled.
    m_wmkeepaspectRatioBtn->mouseDownAction = [this](PNQButton *b) {
        if (b->isEnabled())
            platform::dispatchMain([this] { keepAspectAction(); });
    };

    // The size group (y 52 to 82) and the text group (y 0 to 82) share a place; showKindGroup
    // shows just one of them.
    m_wmsizeBackgroundView = groupFrame(lower, makeRect(2, 52, w - 4, 30));
    platform::View *size = m_wmsizeBackgroundView;
    ToolPanel::label(size, makeRect(3, 5, kLabelWidth, 20),
                     LanguageService::localizedStringForKey("wmSizeLabelstringValue"));
    // Each field shows a four-digit size (a 1080 or 3840 picture) whole.
    m_wmWidthField = ToolPanel::numberField(size, makeRect(kFieldX - 2, 3, 45, 24), this);
    m_wmWidthStepperBtn = new platform::Stepper(makeRect(kFieldX + 45, 1, 19, 27), size);
    m_wmHeightField = ToolPanel::numberField(size, makeRect(kFieldX + 67, 3, 45, 24), this);
    m_wmHeightStepperBtn = new platform::Stepper(makeRect(kFieldX + 114, 1, 19, 27), size);
    // The steppers go up to 100000 without wrapping; setSize then limits the result to the video's
    // size.
    for (platform::Stepper *s : {m_wmWidthStepperBtn.data(), m_wmHeightStepperBtn.data()}) {
        s->setMaxValue(100000);
        s->setValueWraps(false);
    }
    m_wmWidthStepperBtn->action = [this](platform::Stepper &) { wmWidthStepAction(); };
    m_wmHeightStepperBtn->action = [this](platform::Stepper &) { wmHeightStepAction(); };

    m_wmfontStyleBackView = groupFrame(lower, makeRect(2, 0, w - 4, 82));
    platform::View *font = m_wmfontStyleBackView;
    ToolPanel::label(font, makeRect(3, 58, w - 12, 20),
                     LanguageService::localizedStringForKey("wmFontStyleLabelstringValue"));
    m_waterContentTextField = new platform::TextField(makeRect(3, 32, w - 12, 24), font);
    m_waterContentTextField->setAutoresizingMask(platform::View::MinYMargin);
    m_waterContentTextField->setDelegate(this);
    m_waterContentTextField->setEnabled(false);
    // The font and colour buttons share one row, each (w - 15) / 2 wide, with 5 pixels between
    // them (x 3 and 8 + (w - 15) / 2).
    m_waterFontBtn = textButton(font, makeRect(3, 3, (w - 15) / 2, 26),
                                LanguageService::localizedStringForKey("waterFontBtntitle"),
                                [this] { actionwaterFontBtn(); });
    m_waterColorBtn = textButton(font, makeRect(8 + (w - 15) / 2, 3, (w - 15) / 2, 26),
                                 LanguageService::localizedStringForKey("waterColorBtntitle"),
                                 [this] { actionColorBtn(); });

    // Its action is empty: there is nothing given for it to restore.
    m_watermarkDefaultBtn = new PNQButton(makeRect((w - 80) / 2, 5, 80, 30), panel);
    m_watermarkDefaultBtn->setAutoresizingMask(platform::View::MinYMargin);
    m_watermarkDefaultBtn->setStateBackgroundImages(QStringLiteral("About/btnOK"));
    m_watermarkDefaultBtn->setCornerRadius(5);
    m_watermarkDefaultBtn->setBordColor(QColor(33, 176, 235));
    m_watermarkDefaultBtn->setContentTitle(
        LanguageService::localizedStringForKey("watermarkDefaultBtnTitle"));
    m_watermarkDefaultBtn->setEnabled(false);
    // With an empty list the refresh shows zeros and hides the file part.
    // enableWaterChildView(false) turns every row control off, while the list buttons follow
    // whether a player exists.
    refreshWaterTime();
    enableWaterChildView(false);
}

void WatermarkTool::attachOverlay(RDWaterView *overlay)
{
    // As delegate, the tool receives the overlay's move callbacks.
    m_overlay = overlay;
    if (overlay)
        overlay->setDelegate(this);
}

WaterParam *WatermarkTool::editedItem() const
{
    // The index can be out of range, for example 0 after clear() has emptied the list, so every
    // user goes through this check.
    if (m_selectedWaterMarkIndex < 0 || m_selectedWaterMarkIndex >= m_list.size())
        return nullptr;
    return m_list.at(m_selectedWaterMarkIndex).get();
}

QList<std::shared_ptr<WaterParam>> WatermarkTool::waterMarkSelecteds() const
{
    QList<std::shared_ptr<WaterParam>> ticked;
    // Collects the ticked rows: selected() is the check box, not the list's selection.
    for (const auto &item : m_list)
        if (item->selected())
            ticked.append(item);
    return ticked;
}

QList<WaterMarkCellItemView *> WatermarkTool::cells() const
{
    QList<WaterMarkCellItemView *> cells;
    // Rows already deleted read as null and are left out.
    for (const auto &cell : m_waterMarkTableCells)
        if (cell)
            cells.append(cell);
    return cells;
}

double WatermarkTool::mediaDuration() const
{
    const auto &player = m_host.rdPlayer();
    if (!player)
        return 0;
    const double d = platform::CMTimeGetSeconds(player->duration());
    // No player, or a duration that is not positive, gives 0.
    return d > 0 ? d : 0;
}

bool WatermarkTool::fitsRecord(const QString &text)
{
    // The limit is counted in UTF-8 bytes: 100 CJK characters take 300 bytes and are refused,
    // though they are only 100 characters.
    if (text.toUtf8().size() <= kRecordTextBytes)
        return true;
    m_host.showToolAlert(LanguageService::localizedStringForKey("wmTooLongString"));
    return false;
}

void WatermarkTool::addTextAction()
{
    // A new text row gets the localised default text in white.
    auto item = std::make_shared<WaterParam>();
    item->setWaterType(WaterParam::Text);
    item->setWaterText(LanguageService::localizedStringForKey("watermarkstringValue"));
    item->setWaterFontColor(Qt::white);
    append(item);
}

void WatermarkTool::addFileAction()
{
    platform::OpenPanelRequest request;
    request.cancelTitle = LanguageService::localizedStringForKey("OpenPanelCancelTitle");
    request.prompt = LanguageService::localizedStringForKey("OpenPanelOpenTitle");
    request.message = LanguageService::localizedStringForKey("MessageSelectafile");
    request.allowsMultipleSelection = true;
    request.canCreateDirectories = true;
    // Only files with these extensions can be picked, whatever the case of "JPEG".
    request.allowedExtensions = {"jpg", "png", "JPEG", "tiff", "mov", "mp4", "gif", "webm"};
    const QStringList paths = platform::Panels::instance().runOpenPanel(request);
    for (const QString &path : paths)
        platform::log("%@", path);
    // Several files can be picked, and all are logged, but only the last is added.
    if (!paths.isEmpty())
        addFile(paths.last());
}

bool WatermarkTool::addFile(const QString &path)
{
    // The path goes into the same 259-byte record field, so a long path is refused like a long
    // text.
    if (!fitsRecord(path))
        return false;
    auto item = std::make_shared<WaterParam>();
    item->setWaterType(WaterParam::File);
    item->setWaterImagePath(path);
    item->setKeepaspectRatio(true);
    // A file that is not a picture must give a first frame and a length above 0; otherwise an
    // alert shows and no row is added.
    if (!isPictureFile(path)) {
        float length = 0;
        QImage still = firstFrameOf(path, length);
        if (still.isNull() || length <= 0) {
            m_host.showToolAlert(LanguageService::localizedStringForKey("Pleaseselectedvideo'sfilestring"));
            return false;
        }
        // The frame taken for the check is the row's still: the file is not opened again for it.
        still.setText(kStillSource, path);
        item->setWaterImage(still);
        item->setIsVideo(true);
        item->setFileDuration(length);
        // The file's end is its whole length, so the whole clip is used.
        item->setFileEndTime(length);
    }
    append(item);
    return true;
}

void WatermarkTool::append(const std::shared_ptr<WaterParam> &item)
{
    // A new row starts ticked, spans the whole media, and becomes the edited row: the index is set
    // to the list's size before the append, which is the new row's index.
    item->setSelected(true);
    item->setDuration(float(mediaDuration()));
    m_selectedWaterMarkIndex = int(m_list.size());
    if (m_overlay) {
        // The overlay starts at transparency 0; refreshWaterTime later sets the record's value.
        m_overlay->setWaterMarkAlph(0);
        m_overlay->setMarkWaterType(int(item->waterType()));
        if (item->waterType() == WaterParam::File) {
            const QImage picture = stillOf(*item);
            m_overlay->setScale_Type(3);
            m_overlay->setWaterMarkString(QString());
            m_overlay->setWaterMark(picture);
            // At its own size, made smaller (shape kept) where it does not fit the part the crop keeps,
            // and placed in that part: what the file shows of it is what the overlay shows.
            const platform::Rect kept = keptOverlayRect();
            double w = picture.width(), h = picture.height();
            if (w > 0 && h > 0) {
                // A scale of at most 1 only shrinks the picture. For example, 800×600 in a kept
                // part of 400×400 gives min(1, 0.5, 0.667) = 0.5, so 400×300 at the kept part's
                // corner.
                const double scale = std::min({1.0, kept.width() / w, kept.height() / h});
                w *= scale;
                h *= scale;
            }
            m_overlay->setClipRect(platform::makeRect(kept.minX(), kept.minY(), w, h));
            // The overlay's rectangle, in pixels and as a fraction, goes into the new record.
            storeOverlayRect(*item);
        } else {
            m_overlay->setWaterMark(QImage());
            m_overlay->setWaterMarkString(item->waterText());
            m_overlay->setWaterMarkColor(item->waterFontColor());
            m_overlay->setWaterMarkFont(fontOf(*item));
            // Its place starts inside the part the crop keeps.
            const platform::Rect kept = keptOverlayRect();
            const platform::Rect r = m_overlay->getclipRectFrame();
            if (!kept.isEmpty() && !kept.contains(r.origin))
                m_overlay->setClipRect(platform::makeRect(kept.minX(), kept.minY(), r.width(), r.height()));
            m_list.append(item);
            fitTextRect(*item);
            m_list.removeLast();
        }
        m_overlay->setVisible(true);
    }
    // The row is appended after the overlay work; the rebuild then shows its fields, as it is the
    // selected row.
    m_list.append(item);
    refresWaterMarkListView();
    m_host.editsChanged();
}

void WatermarkTool::deleteAction()
{
    if (!editedItem())
        return;
    // The selection stays at the same index, clamped to the new end: deleting row 2 of 3 selects
    // row 1, and deleting row 0 selects the row that followed it.
    m_list.removeAt(m_selectedWaterMarkIndex);
    if (!m_list.isEmpty())
        m_selectedWaterMarkIndex = std::min<int>(m_selectedWaterMarkIndex, int(m_list.size()) - 1);
    refresWaterMarkListView();
    m_host.editsChanged();
    if (m_list.isEmpty()) {
        // With no rows left, the overlay's picture, text and rectangle are cleared.
        if (m_overlay) {
            m_overlay->setWaterMark(QImage());
            m_overlay->setWaterMarkString(QString());
            m_overlay->setClipRect(platform::Rect{});
        }
        refreshWaterTime();
    }
}

void WatermarkTool::clear()
{
    m_list.clear();
    // The index goes back to 0; editedItem treats it as "no row" while the list is empty. The host
    // is not told here.
    m_selectedWaterMarkIndex = 0;
    if (m_overlay) {
        m_overlay->setWaterMark(QImage());
        m_overlay->setWaterMarkString(QString());
    }
    refresWaterMarkListView();
}

void WatermarkTool::keepAspectAction()
{
    WaterParam *item = editedItem();
    if (!item)
        return;
    item->setKeepaspectRatio(!item->keepaspectRatio());
    m_wmkeepaspectRatioBtn->setSelected(item->keepaspectRatio());
    if (!m_overlay)
        return;
    // The overlay's scale type follows the box: 3 while ticked, 1 when not.
    m_overlay->setScale_Type(item->keepaspectRatio() ? 3 : 1);
    // Ticked, a stretched picture takes its own shape again: the row, its fields and the file follow.
    if (item->waterType() == WaterParam::File) {
        // Only file rows take the overlay's rectangle again; a text row keeps its place.
        storeOverlayRect(*item);
        refreshWaterTime();
        m_host.editsChanged();
    }
}

void WatermarkTool::selectEditWaterItem(int row)
{
    platform::log("%s", "-[EditVideoWindowController selectEditWaterItem:]");
    if (row < 0 || row >= m_list.size())
        return;
    m_selectedWaterMarkIndex = row;
    // Only the chosen row stays selected; deselecting the others ends any title edit they had
    // open.
    for (WaterMarkCellItemView *cell : cells())
        cell->setSelected(cell->row() == row);
    refreshWaterTime();
    // The enabled states are set again, because which controls are on depends on the new row's
    // kind.
    enableWaterChildView(m_enabled);
    m_host.editsChanged();
}

void WatermarkTool::checkRow(bool checked, int row)
{
    if (row < 0 || row >= m_list.size())
        return;
    // A tick changes only the record; the preview follows through editsChanged.
    m_list.at(row)->setSelected(checked);
    m_host.editsChanged();
}

void WatermarkTool::editRowText(const QString &text, int row)
{
    if (row < 0 || row >= m_list.size())
        return;
    if (!fitsRecord(text)) {
        // Refused where it is typed: the row shows the stored text again.
        for (WaterMarkCellItemView *cell : cells())
            if (cell->row() == row)
                cell->setTitleStringValue(m_list.at(row)->waterText());
        return;
    }
    WaterParam &item = *m_list.at(row);
    item.setWaterText(text);
    // The panel's text field mirrors the row only when it is the edited one.
    if (row == m_selectedWaterMarkIndex && m_waterContentTextField)
        m_waterContentTextField->setStringValue(text);
    // Only the edited row is shown on the overlay, so only its text there changes and is fitted
    // again.
    if (m_overlay && row == m_selectedWaterMarkIndex) {
        m_overlay->setWaterMarkString(text);
        fitTextRect(item);
    }
}

double WatermarkTool::listViewHeight() const
{
    if (!m_waterMarkListScrollView)
        return 0;
    const QWidget *box = m_waterMarkListScrollView->parentWidget();
    if (!box || !box->layout())
        return m_waterMarkListScrollView->height();
    // The box's layout margins are taken off: a box 80 high with margins of 2 at the top and 2 at
    // the bottom gives 76.
    const QMargins margins = box->layout()->contentsMargins();
    return box->height() - margins.top() - margins.bottom();
}

void WatermarkTool::refresWaterMarkListView()
{
    // Every row is deleted and made again; rows already gone read as null, and deleting null does
    // nothing.
    for (const auto &cell : m_waterMarkTableCells)
        delete cell.data();
    m_waterMarkTableCells.clear();
    if (!m_list.isEmpty())
        m_selectedWaterMarkIndex = std::min<int>(m_selectedWaterMarkIndex, int(m_list.size()) - 1);
    if (m_waterMarkScrollDocumentView) {
        const double width = m_waterMarkScrollDocumentView->frame().width();
        const double height =
            // Never shorter than the list's view, and no taller than its rows: it shrinks after a delete.
            std::max(listViewHeight(), kRowHeight * m_list.size());
        m_waterMarkScrollDocumentView->setFrame(platform::makeRect(0, 0, width, height));
        for (int i = 0; i < m_list.size(); ++i) {
            const WaterParam &item = *m_list.at(i);
            // Row i is placed at height - (i + 1) × 24, so row 0 is at the top: with a height of
            // 120, row 0 is at y 96 and row 4 at y 0.
            auto *cell = new WaterMarkCellItemView(
                platform::makeRect(0, height - (i + 1) * kRowHeight, width, kRowHeight),
                m_waterMarkScrollDocumentView);
            cell->setRow(i);
            cell->setNormalTextColor(QColor(90, 216, 238));
            cell->setSelectTextColor(Qt::white);
            cell->setSelectedBackgroundColor(QColor(105, 168, 219));
            cell->setType(rowType(item));
            cell->setCheck(item.selected());
            cell->setTitleStringValue(item.waterType() == WaterParam::Text ? item.waterText()
                                                                           : item.waterImagePath());
            cell->setSelected(i == m_selectedWaterMarkIndex);
            cell->setEnabledRow(m_enabled);
            cell->CheckWateMarkBlock = [this](bool checked, int row) { checkRow(checked, row); };
            cell->EditWaterTextBlock = [this](const QString &text, int row) { editRowText(text, row); };
            // A click acts one main-queue turn later, as the buttons do.
            cell->SelectBlock = [this](int row) {
                // The row's index is captured; selectEditWaterItem checks its range again, since
                // the list can change before the queued call runs.
                m_host.queueOnMain([this, row] { selectEditWaterItem(row); });
            };
            cell->show();
            m_waterMarkTableCells.append(cell);
        }
    }
    // Rows are laid from the document's top: its origin, at the bottom, holds the row added last.
    if (m_waterMarkListScrollView)
        m_waterMarkListScrollView->scrollToOrigin();
    // The fields and enabled states follow the rebuilt list's selection.
    refreshWaterTime();
    enableWaterChildView(m_enabled);
}

void WatermarkTool::refreshWaterTime()
{
    WaterParam *item = editedItem();
    if (!item) {
        // With no row, every field shows zero, the file part is hidden and the text group is
        // shown.
        for (const TimeFieldGroup &group : m_groups)
            group.showZero();
        for (const auto &field : {m_wmAlphaField, m_wmWidthField, m_wmHeightField})
            if (field)
                field->setStringValue(platform::qformat("%02i", 0));
        showFileGroup(false);
        showKindGroup(true);
        return;
    }
    // Each group shows its time from the record, in seconds.
    m_groups[Start].show(item->startTime());
    m_groups[Duration].show(item->duration());
    m_groups[FileStart].show(item->fileStartTime());
    m_groups[FileEnd].show(item->fileEndTime());
    if (m_wmWidthField) {
        showSizeFields(*item);
        // Field, stepper and slider show the record, so the next step starts from it.
        m_wmAlphaField->setStringValue(platform::qformat("%02i", int(item->waterAlph())));
        m_wmAlphaStepperBtn->setIntValue(int(item->waterAlph()));
        m_wmAlphaProgressView->setProgress(float(item->waterAlph() / 100.0));
        m_wmkeepaspectRatioBtn->setSelected(item->keepaspectRatio());
    }
    // The file part is shown only for a video whose length is known.
    showFileGroup(item->isVideo() && item->fileDuration() > 0);
    showKindGroup(item->waterType() == WaterParam::Text);
    if (m_waterContentTextField && item->waterType() == WaterParam::Text)
        m_waterContentTextField->setStringValue(item->waterText());
    if (!m_overlay)
        return;
    // The overlay takes the record's transparency, scale type, kind and colour.
    m_overlay->setWaterMarkAlph(int(item->waterAlph()));
    m_overlay->setScale_Type(item->keepaspectRatio() ? 3 : 1);
    m_overlay->setMarkWaterType(int(item->waterType()));
    m_overlay->setWaterMarkColor(item->waterFontColor());
    if (item->waterType() == WaterParam::Text) {
        // The row keeps the font's name and size; a font of that name and size already shown (a bold
        // one chosen in the font panel, say) stays as it is.
        const QFont shown = m_overlay->waterMarkFont();
        // The font is replaced only when the family or the size (compared as floats) differs from
        // the record's.
        if (shown.family() != item->waterFontName() || float(fontSize(shown)) != item->waterFontSize())
            m_overlay->setWaterMarkFont(fontOf(*item));
        m_overlay->setWaterMark(QImage());
        m_overlay->setWaterMarkString(item->waterText());
        // A stored place is put back; with none, the overlay keeps its current rectangle.
        if (!overlayRect(*item).isEmpty())
            m_overlay->setClipRect(overlayRect(*item));
        // Measured again in its font: the row takes back the fitted rectangle and the font.
        if (!item->waterText().isEmpty() && !m_overlay->frame().isEmpty())
            fitTextRect(*item);
    } else {
        m_overlay->setWaterMarkString(QString());
        const QImage picture = stillOf(*item);
        m_overlay->setWaterMark(picture);
        platform::Rect r = overlayRect(*item);
        const platform::Size F = m_overlay->frame().size;
        if (r.isEmpty() && !picture.isNull()) {
            // A row with no place yet: the picture at its own size (made smaller, shape kept, where it
            // does not fit), centred; the row takes that place, so the file gets it where it shows.
            const platform::Size size =
                m_overlay->getCheckClipRect(platform::makeRect(0, 0, picture.width(), picture.height())).size;
            // The place is centred: on a 640×360 overlay, a size of 200×100 starts at (220, 130).
            m_overlay->setClipRect(platform::makeRect((F.width - size.width) / 2,
                                                      (F.height - size.height) / 2, size.width, size.height));
            storeOverlayRect(*item);
            showSizeFields(*item);
            return;
        }
        // A place that runs past the right edge is moved left: with a width of 640, x 600 and a
        // width of 100 it becomes x 540.
        if (r.minX() + r.width() > F.width)
            r = platform::makeRect(F.width - r.width(), r.minY(), r.width(), r.height());
        m_overlay->setClipRect(r);
    }
}

void WatermarkTool::showFileGroup(bool show)
{
    if (!m_watermarkContent3View || !m_watermarkContent4View)
        return;
    // The lower groups sit directly under the file part, or in its place.
    m_watermarkContent3View->setVisible(show);
    const platform::Rect file = m_watermarkContent3View->frame();
    const platform::Rect lower = m_watermarkContent4View->frame();
    // Since y counts up, the lower block's top goes to the file part's bottom (minY) while that
    // part shows, or to its top (maxY) while it is hidden.
    const double top = show ? file.minY() : file.maxY();
    m_watermarkContent4View->setFrame(
        platform::makeRect(lower.minX(), top - lower.height(), lower.width(), lower.height()));
}

void WatermarkTool::showKindGroup(bool text)
{
    // A text row shows the font group; any other row shows the size group.
    if (m_wmfontStyleBackView)
        m_wmfontStyleBackView->setVisible(text);
    if (m_wmsizeBackgroundView)
        m_wmsizeBackgroundView->setVisible(!text);
}

void WatermarkTool::enableWaterChildView(bool enable)
{
    m_enabled = enable;
    // Adding and deleting rows only needs a preview, also during an export: it works from its own copy of
    // the list.
    const bool player = m_host.rdPlayer() != nullptr;
    // The list buttons depend only on whether a preview player exists, not on `enable`.
    ToolPanel::setEnabled({m_textmarkBtn.data(), m_imagemarkBtn.data(), m_deletedmarkBtn.data()}, player);
    const WaterParam *item = editedItem();
    // The row controls need both the enabled state and an edited row.
    const bool e = enable && item;
    QList<QWidget *> timeControls;
    for (int g = 0; g < 4; ++g) {
        for (platform::TextField *f : m_groups[g].fields())
            ToolPanel::setEnabled({f}, e);
        ToolPanel::setEnabled({m_steppers[g].data()}, e);
    }
    ToolPanel::setEnabled({m_wmAlphaField.data(), m_wmAlphaStepperBtn.data(), m_wmkeepaspectRatioBtn.data(),
                           m_watermarkDefaultBtn.data()},
                          e);
    if (m_wmAlphaProgressView) {
        m_wmAlphaProgressView->setDisable(!e);
        m_wmAlphaProgressView->setEnabled(e);
    }
    // The hidden slider edits the editor's own record, so it needs `enable` alone, with or without
    // a row.
    ToolPanel::setEnabled({m_waterAlphSlider.data()}, enable);
    // The size controls are on only for file rows, and the font, colour and text controls only for
    // text rows.
    const bool file = e && item->waterType() == WaterParam::File;
    ToolPanel::setEnabled({m_wmWidthField.data(), m_wmHeightField.data(), m_wmWidthStepperBtn.data(),
                           m_wmHeightStepperBtn.data()},
                          file);
    const bool text = e && item->waterType() == WaterParam::Text;
    ToolPanel::setEnabled({m_waterFontBtn.data(), m_waterColorBtn.data(), m_waterContentTextField.data()},
                          text);
    // Every row also follows `enable`: a disabled row ignores its check box and does not select.
    for (WaterMarkCellItemView *cell : cells())
        cell->setEnabledRow(enable);
}

void WatermarkTool::primeTimeStepper(platform::TextField *field)
{
    // Remembers which field the group's stepper changes, sets the limit to 99 for a hundredths
    // field or 59 otherwise, and starts from the field's value; a minutes field showing 45 gives a
    // stepper at 45 with a maximum of 59.
    for (int g = 0; g < 4; ++g) {
        if (!m_groups[g].contains(field))
            continue;
        m_editFields[g] = field;
        if (m_steppers[g]) {
            m_steppers[g]->setMaxValue(m_groups[g].isHundredths(field) ? 99 : 59);
            m_steppers[g]->setIntValue(field->intValue());
        }
    }
}

void WatermarkTool::stepTime(int group)
{
    WaterParam *item = editedItem();
    // Nothing happens until a field of the group has been pressed and has primed the stepper.
    if (!item || !m_editFields[group] || !m_steppers[group])
        return;
    // The stepper's value goes into the primed field, and the group's four fields are then read
    // together as seconds.
    m_editFields[group]->setIntValue(m_steppers[group]->intValue());
    const float t = m_groups[group].seconds();
    switch (group) {
    case Start:
        item->setStartTime(t);
        break;
    case Duration:
        item->setDuration(t);
        break;
    case FileStart:
        item->setFileStartTime(t);
        break;
    default:
        item->setFileEndTime(t);
        break;
    }
    // The whole panel shows the record again.
    refreshWaterTime();
    m_host.editsChanged();
}

void WatermarkTool::wmStartStepAction()
{
    stepTime(Start);
}

void WatermarkTool::wmDurationStepAction()
{
    stepTime(Duration);
}

void WatermarkTool::wmfStartStepAction()
{
    stepTime(FileStart);
}

void WatermarkTool::wmfEndStepAction()
{
    stepTime(FileEnd);
}

void WatermarkTool::wmAlphaStepAction()
{
    setTransparency(m_wmAlphaStepperBtn->intValue());
}

void WatermarkTool::wmWidthStepAction()
{
    // The width step keeps the exact current height, not the rounded value its field shows.
    if (WaterParam *item = editedItem())
        setSize(m_wmWidthStepperBtn->intValue(), pixelSize(*item).height, Side::Width);
}

void WatermarkTool::wmHeightStepAction()
{
    if (WaterParam *item = editedItem())
        setSize(pixelSize(*item).width, m_wmHeightStepperBtn->intValue(), Side::Height);
}

void WatermarkTool::setTransparency(double percent)
{
    WaterParam *item = editedItem();
    if (!item)
        return;
    // A value outside 0 to 100 is clamped: 130 becomes 100.
    item->setWaterAlph(std::clamp(percent, 0.0, 100.0));
    refreshWaterTime();
    // The other watermarks stay in the preview: they are handed again, not only cleared.
    m_host.editsChanged();
}

void WatermarkTool::setSize(double width, double height, Side given)
{
    WaterParam *item = editedItem();
    const platform::Size v = m_host.videoSize();
    // Only a file row can be sized, and only while the video's size is known.
    if (!item || item->waterType() != WaterParam::File || v.width < 1 || v.height < 1)
        return;
    // Each side is at least 1 pixel.
    width = std::max(width, 1.0);
    height = std::max(height, 1.0);
    const QImage picture = stillOf(*item);
    if (item->keepaspectRatio() && picture.width() > 0 && picture.height() > 0) {
        // The given side stands; the other follows the picture's shape on screen (in video pixels that
        // may be wider than tall), and both shrink together where the picture is too small to hold them.
        const double shape = double(picture.width()) / picture.height() / m_host.pixelAspect();
        if (given == Side::Width)
            height = width / shape;
        else
            width = height * shape;
        const double scale = std::min({1.0, v.width / width, v.height / height});
        width = std::max(1.0, width * scale);
        height = std::max(1.0, height * scale);
    }
    // Video pixels, as the crop fields take them; the record keeps fractions, which preview and export
    // read, and the overlay follows them.
    const platform::Rect p = item->waterPercentClipRect();
    // The fractions run from one pixel to the whole picture: 320 of 640 gives 0.5.
    const double fw = std::clamp(width / v.width, 1.0 / v.width, 1.0);
    const double fh = std::clamp(height / v.height, 1.0 / v.height, 1.0);
    // The corner is pulled back so the rectangle stays inside: x 0.8 with a width of 0.5 becomes
    // 0.5.
    item->setWaterPercentClipRect(
        platform::makeRect(std::min(p.minX(), 1.0 - fw), std::min(p.minY(), 1.0 - fh), fw, fh));
    if (m_overlay)
        item->setWaterRect(overlayRect(*item));
    refreshWaterTime();
    m_host.editsChanged();
}

platform::Size WatermarkTool::pixelSize(const WaterParam &item) const
{
    const platform::Size v = m_host.videoSize();
    const platform::Rect p = item.waterPercentClipRect();
    // A fraction times the video's size: 0.25 of 1920 is 480.
    return platform::Size{p.width() * v.width, p.height() * v.height};
}

platform::Rect WatermarkTool::overlayRect(const WaterParam &item) const
{
    const platform::Rect p = item.waterPercentClipRect();
    // With no overlay, or no fraction stored, the record's pixel rectangle is used as it is.
    if (!m_overlay || p.isEmpty())
        return item.waterRect();
    const platform::Size F = m_overlay->frame().size;
    // The fraction is scaled to the overlay's size: 0.5 of a 640-wide overlay is 320.
    return platform::makeRect(p.minX() * F.width, p.minY() * F.height, p.width() * F.width,
                              p.height() * F.height);
}

void WatermarkTool::actionwaterFontBtn()
{
    WaterParam *item = editedItem();
    if (!item || item->waterType() != WaterParam::Text)
        return;
    platform::log("%@", item->waterFontName());
    // Nothing changes unless the panel returns a font.
    if (const auto font = platform::Panels::instance().runFontPanel(fontOf(*item)))
        changeWaterFont(*font);
}

void WatermarkTool::changeWaterFont(const QFont &font)
{
    WaterParam *item = editedItem();
    // The family name goes into a limited record field too, so a name that is too long is refused.
    if (!item || item->waterType() != WaterParam::Text || !fitsRecord(font.family()))
        return;
    item->setWaterFontName(font.family());
    // The size is stored in pixels when the font has a pixel size, else in points.
    item->setWaterFontSize(float(fontSize(font)));
    platform::log("%@", font.toString());
    if (m_overlay) {
        // The measured bounds are only logged; fitTextRect below sets the rectangle.
        const QRectF b = HelpClass::getHeightOfText(m_overlay->waterMarkString(), m_overlay->frame().width(),
                                                    m_overlay->frame().height(), font);
        platform::log("wr:%@",
                      platform::qformat("{{%g, %g}, {%g, %g}}", b.x(), b.y(), b.width(), b.height()));
        m_overlay->setWaterMarkFont(font);
        // A new font gets 10 points of room beside its measured text.
        fitTextRect(*item, 10);
    }
    m_host.editsChanged();
}

void WatermarkTool::actionColorBtn()
{
    WaterParam *item = editedItem();
    if (!item || item->waterType() != WaterParam::Text)
        return;
    // Nothing changes unless the panel returns a colour.
    if (const auto color = platform::Panels::instance().runColorPanel(item->waterFontColor()))
        changeColor(*color);
}

void WatermarkTool::changeColor(const QColor &color)
{
    platform::log("color:%@", color.name());
    WaterParam *item = editedItem();
    if (!item)
        return;
    // The colour is stored in the edited row whatever its kind.
    item->setWaterFontColor(color);
    if (m_overlay) {
        m_overlay->setWaterMarkColor(color);
        m_overlay->update();
    }
    m_host.editsChanged();
}

void WatermarkTool::waterEnAbeld(bool enable)
{
    // Only the three list buttons follow `enable`; the row controls are left as they are.
    ToolPanel::setEnabled({m_textmarkBtn.data(), m_imagemarkBtn.data(), m_deletedmarkBtn.data()}, enable);
}

void WatermarkTool::refreshPlayerWaterMark(bool editing)
{
    const auto &player = m_host.rdPlayer();
    if (!player)
        return;
    // All watermarks are cleared, and the whole list is handed to the player again each time.
    player->ClearWatermask();
    m_preview = PreviewRecords{};
    // While editing, the edited row is skipped, because the overlay shows it; -1 skips no row.
    const int skip = editing ? m_selectedWaterMarkIndex : -1;
    const WaterParam *edited = editedItem();
    // The overlay shows the edited row only where the file gets it: a deleted or unticked row is gone.
    m_preview.overlayShown = editing && edited && edited->selected() && m_overlay;
    if (m_overlay) {
        m_overlay->setVisible(m_preview.overlayShown);
        // The overlay is told which part the crop keeps.
        m_overlay->setKeptPart(m_host.keptPart());
    }
    PreviewSink sink(*player, m_preview);
    // With no overlay the walk gets a width of 0.
    const double overlayWidth = m_overlay ? m_overlay->frame().width() : 0.0;
    WatermarkWalk::walk(m_list, m_host.videoSize(), overlayWidth, WatermarkWalk::defaultWaterFolder(), sink,
                        skip, m_host.pixelAspect());
}

bool WatermarkTool::controlTextShouldEndEditing(platform::TextField *field)
{
    WaterParam *item = editedItem();
    if (!item)
        return true;
    if (field == m_wmAlphaField) {
        // The transparency typed is applied and clamped as a step would be.
        setTransparency(field->intValue());
        return true;
    }
    if (field == m_wmWidthField || field == m_wmHeightField) {
        // The other side keeps its exact size, not the whole pixels its field shows.
        const platform::Size now = pixelSize(*item);
        if (field == m_wmWidthField)
            setSize(field->intValue(), now.height, Side::Width);
        else
            setSize(now.width, field->intValue(), Side::Height);
        return true;
    }
    for (int g = 0; g < 4; ++g) {
        if (!m_groups[g].contains(field))
            continue;
        // V is the typed time and D the media's length; each group has its own rule, and the
        // file's part is checked against the record alone.
        const float V = m_groups[g].seconds();
        const float D = float(mediaDuration());
        const TimeFieldRules::Verdict v = g == Start       ? TimeFieldRules::watermarkStart(V, D, *item)
                                          : g == Duration  ? TimeFieldRules::watermarkDuration(V, D, *item)
                                          : g == FileStart ? TimeFieldRules::watermarkFileStart(V, *item)
                                                           : TimeFieldRules::watermarkFileEnd(V, *item);
        if (!v.accepted) {
            if (v.alertKey)
                m_host.showToolAlert(LanguageService::localizedStringForKey(v.alertKey));
            // Returning false keeps the field open with the refused value, after any alert.
            return false;
        }
        // A start may have shortened the duration: every field shows the record again.
        refreshWaterTime();
        m_host.editsChanged();
        return true;
    }
    // Fields that are not handled here always end their edit.
    return true;
}

void WatermarkTool::controlTextDidChange(platform::TextField *field)
{
    // Only the panel's text field acts here, and only while an overlay exists.
    if (field != m_waterContentTextField || !m_overlay)
        return;
    const QString text = field->stringValue();
    WaterParam *item = editedItem();
    const bool textRow = item && item->waterType() == WaterParam::Text;
    // A text that is too long is replaced in the field by the stored one.
    if (textRow && !fitsRecord(text)) {
        field->setStringValue(item->waterText());
        return;
    }
    m_overlay->setWaterMarkString(text);
    // The edited text row takes the text as well: the overlay's picture of it is what the file gets,
    // so its text, its row and its picture stay one.
    WaterParam scratch;
    // For a row that is not text, the fitted place goes into a throwaway record, so that row keeps
    // its own place.
    WaterParam &fitted = textRow ? *item : scratch;
    fitTextRect(fitted);
    if (textRow) {
        item->setWaterText(text);
        for (WaterMarkCellItemView *cell : cells())
            if (cell->row() == m_selectedWaterMarkIndex)
                cell->setTitleStringValue(text);
    }
    // The editor's own record, when it exists, mirrors the overlay's place, text and font as well.
    if (m_waterParam) {
        m_waterParam->setWaterPercentClipRect(m_overlay->getPercentTextClipRect());
        m_waterParam->setWaterRect(m_overlay->getclipRectFrame());
        m_waterParam->setWaterText(text);
        m_waterParam->setWaterFontSize(float(fontSize(m_overlay->waterMarkFont())));
        m_waterParam->setWaterFontName(m_overlay->waterMarkFont().family());
        m_waterParam->setWaterViewFrameWidth(float(m_panelWidth));
    }
    // The overlay is hidden while playing and while the text is empty.
    m_overlay->setVisible(!m_host.isPlaying() && !text.isEmpty());
}

void WatermarkTool::storeOverlayRect(WaterParam &item)
{
    // Needs an overlay. The fraction comes from the image or the text method, according to the
    // overlay's kind.
    item.setWaterRect(m_overlay->getclipRectFrame());
    item.setWaterPercentClipRect(m_overlay->markWaterType() == int(WaterParam::File)
                                     ? m_overlay->getPercentImageClipRect()
                                     : m_overlay->getPercentTextClipRect());
}

void WatermarkTool::fitTextRect(WaterParam &item, double extraWidth)
{
    const double W = m_overlay->frame().width();
    const double H = m_overlay->frame().height();
    const QSizeF b =
        QYTextFiledCenter::fittedSize(m_overlay->waterMarkString(), m_overlay->shownFont(), W, H);
    const platform::Rect r = m_overlay->getclipRectFrame();
    // The measured size plus extraWidth is limited to the overlay's size.
    const double width = std::min(W, b.width() + extraWidth);
    const double height = std::min(H, b.height());
    // A rectangle that would run past the right edge is moved left: W 640, width 210, x 500 gives
    // x 430.
    const double x = r.minX() + width > W ? W - width : r.minX();
    m_overlay->setClipRect(platform::makeRect(x, r.minY(), width, height));
    item.setWaterRect(m_overlay->getclipRectFrame());
    item.setWaterPercentClipRect(m_overlay->getPercentImageClipRect());
    item.setWaterFontSize(float(fontSize(m_overlay->waterMarkFont())));
    item.setWaterFontName(m_overlay->waterMarkFont().family());
    // The panel's width is stored along with the place.
    item.setWaterViewFrameWidth(float(m_panelWidth));
}

platform::Rect WatermarkTool::keptOverlayRect() const
{
    const platform::Size F = m_overlay->frame().size;
    const platform::Rect k = m_host.keptPart();
    // An empty kept part means the whole overlay.
    if (k.isEmpty())
        return platform::makeRect(0, 0, F.width, F.height);
    // The kept fractions are scaled to the overlay: (0.1, 0, 0.8, 1) over 640×360 gives (64, 0,
    // 512, 360).
    return platform::makeRect(k.minX() * F.width, k.minY() * F.height, k.width() * F.width,
                              k.height() * F.height);
}

void WatermarkTool::actionMouseDownForProgressSliderBlock(RDProgressSlider *slider, float progress)
{
    // A press sets the value in the same way as a move.
    actionProgressForProgressSliderBlock(slider, progress);
}

void WatermarkTool::actionProgressForProgressSliderBlock(RDProgressSlider *slider, float progress)
{
    // Only the transparency slider acts here, and only while the list has rows.
    if (slider != m_wmAlphaProgressView || m_list.isEmpty())
        return;
    // The slider's value in whole percent, its fraction dropped. The slider shows a stored percent as a
    // float a hair under it (29 % as 0.28999…), which is no fraction: the release must not drop a percent.
    setTransparency(std::floor(std::clamp(double(progress), 0.0, 1.0) * 100 + 1e-4));
}

void WatermarkTool::actionMouseUpForProgressSliderBlock(RDProgressSlider *slider, float progress)
{
    // The release applies the final value in the same way.
    actionProgressForProgressSliderBlock(slider, progress);
}

void WatermarkTool::actionWaterAlphSlider()
{
    if (!m_waterAlphSlider)
        return;
    // The value goes to the editor's own record and to the overlay.
    const int alph = m_waterAlphSlider->value();
    if (m_waterParam)
        m_waterParam->setWaterAlph(alph);
    if (m_overlay) {
        m_overlay->setWaterMarkAlph(alph);
        m_overlay->update();
    }
    // While paused, the player's watermarks are cleared and the picture is refreshed; while
    // playing, the player is left alone.
    if (const auto &player = m_host.rdPlayer(); player && !m_host.isPlaying()) {
        player->ClearWatermask();
        player->Refresh();
    }
}

void WatermarkTool::windowDidResize()
{
    if (!m_waterAlphSlider)
        return;
    // The blocker keeps this setting from running actionWaterAlphSlider, which would clear the
    // player's watermarks.
    const QSignalBlocker quiet(m_waterAlphSlider);
    m_waterAlphSlider->setValue(m_waterParam ? int(m_waterParam->waterAlph()) : 0);
    if (m_overlay)
        m_overlay->setWaterMarkAlph(m_waterAlphSlider->value());
}

void WatermarkTool::actionMouseMovedForWaterViewBlock(RDWaterView *view, const platform::Rect &)
{
    WaterParam *item = editedItem();
    // Callbacks from any other view, or with no edited row, are ignored.
    if (view != m_overlay || !item)
        return;
    // While dragging, the record and the size fields follow, but the host is told only when the
    // drag ends.
    storeOverlayRect(*item);
    showSizeFields(*item);
}

void WatermarkTool::showSizeFields(const WaterParam &item)
{
    if (!m_wmWidthField)
        return;
    const platform::Size pixels = pixelSize(item);
    // "%.f" shows whole pixels, and the steppers take the rounded values: 479.6 shows and steps as
    // 480.
    m_wmWidthField->setStringValue(platform::qformat("%.f", pixels.width));
    m_wmHeightField->setStringValue(platform::qformat("%.f", pixels.height));
    m_wmWidthStepperBtn->setIntValue(int(std::lround(pixels.width)));
    m_wmHeightStepperBtn->setIntValue(int(std::lround(pixels.height)));
}

void WatermarkTool::actionMouseMoveEndForWaterViewBlock(RDWaterView *, const platform::Rect &)
{
    WaterParam *item = editedItem();
    if (!item || !m_overlay)
        return;
    storeOverlayRect(*item);
    showSizeFields(*item);
    // At the end of a drag, the host is told so the preview picks up the new place.
    m_host.editsChanged();
}

void WatermarkTool::DreawwaterImage(const QImage &image)
{
    // An image without the path tag makes stillOf read the file again the next time it needs the
    // still.
    if (!image.isNull())
        if (WaterParam *item = editedItem())
            item->setWaterImage(image);
}

QList<PNQView *> WatermarkTool::groupFrames() const
{
    QList<PNQView *> frames;
    // Frames already deleted read as null and are left out.
    for (const auto &frame : m_groupFrames)
        if (frame)
            frames.append(frame);
    return frames;
}
