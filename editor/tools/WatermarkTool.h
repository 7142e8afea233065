#pragma once
// The watermark tool: a list of text, picture and video watermarks (check-box rows with an editable
// title for text), add and delete, and the panel of the edited row: when it shows (start and duration),
// which part of a video file plays (file start and end), transparency, keep-aspect, then the kind's own
// group in one place: size (pictures and videos), or, for text, the text, font and colour (through the
// font and colour panels); with no row edited the text group shows. The default button does nothing.
//
// It holds the list and the edited index, is the delegate of its rows, fields and of the overlay
// (RDWaterView) the window lays over the picture, and shows the edited row in that overlay. The preview
// draws the ticked watermarks through WatermarkWalk, the export's own walk, with the edited one left to
// the overlay; previewRecords() gives what the preview was last handed. Each row's place and size are
// held as fractions of the picture (what preview and export read); the overlay follows them through
// resizes and turns, and the size fields show and take video pixels. Main thread only.
#include "controls/PNQScrollView.h"
#include "controls/RDProgressSlider.h"
#include "editor/WatermarkWalk.h"
#include "editor/tools/EditToolHost.h"
#include "editor/tools/RDWaterViewDelegate.h"
#include "platform/TextField.h"
#include "toolkit/TimeFieldGroup.h"

#include <QList>
#include <QPointer>
#include <QSlider>

#include <functional>
#include <memory>
#include <vector>

class PNQButton;
class PNQView;
class RDWaterView;
class WaterMarkCellItemView;
class WaterParam;

namespace platform {
class Stepper;
class View;
} // namespace platform

class WatermarkTool : public RDWaterViewDelegate,
                      public RDProgressSliderDelegate,
                      public platform::TextFieldDelegate
{
public:
    // Takes the first picture of a video file and its length in seconds (a null picture and 0 when it
    // has none). The probe unless replaced; tests replace it to count how often a file is opened.
    using FrameGrabber = std::function<QImage(const QString &path, float &duration)>;
    static void setFrameGrabber(FrameGrabber grabber);
    static QImage getWaterImageWithPath(const QString &path, float &duration);

    // What the preview player was handed at the last refresh, in order.
    struct PreviewRecords
    {
        std::vector<IMAGE_WATERMARK_PARAM> images;
        std::vector<VIDEO_WATERMARK_PARAM> videos;
        std::vector<TEXT_WATERMARK_PARAM> texts;
        bool overlayShown = false;
    };

    // `waterParam` is the controller's own watermark record (may be null): the text field writes it too.
    WatermarkTool(EditToolHost &host, std::shared_ptr<WaterParam> &waterParam)
        : m_host(host), m_waterParam(waterParam)
    {
    }
    ~WatermarkTool() override;

    // Builds the panel into `panel` once.
    void initWaterView(platform::View *panel);
    // The overlay the window made over the picture: it shows the edited row.
    void attachOverlay(RDWaterView *overlay);

    // A file counts as a picture by its extension ("png", "jpg", "tiff", "jpeg", "gif", any case).
    static bool isPictureFile(const QString &path);

    // The buttons' work (the buttons queue it one turn later). addFileAction asks for files and adds
    // the last one chosen; addFile adds `path` (false, with an alert, when it cannot be used).
    void addTextAction();
    void addFileAction();
    bool addFile(const QString &path);
    // Removes the edited row; the next row (or the new last) becomes the edited one.
    void deleteAction();
    void keepAspectAction();
    // Row reports.
    void selectEditWaterItem(int row);
    void checkRow(bool checked, int row);
    void editRowText(const QString &text, int row);

    // Rebuilds the rows from the list; fills the panel and overlay from the edited row.
    void refresWaterMarkListView();
    void refreshWaterTime();
    // The panel's enabling table; `enable` is the editing state (a clip loaded, not playing, no export
    // running): the list buttons too need a player.
    void enableWaterChildView(bool enable);

    // The steppers' actions. A time group's last clicked field takes its stepper's value and the row the
    // group's time; transparency, width and height take their stepper's value.
    void wmStartStepAction();
    void wmDurationStepAction();
    void wmfStartStepAction();
    void wmfEndStepAction();
    void wmAlphaStepAction();
    void wmWidthStepAction();
    void wmHeightStepAction();
    void setTransparency(double percent);
    // The edited picture's size in video pixels (as the size fields show it), kept inside the picture.
    // With keep aspect on, the side not `given` follows the picture's shape.
    enum class Side { Width, Height };
    void setSize(double width, double height, Side given);
    // The font and colour panels for the edited text row, and what they answer: the text's rectangle
    // takes a new font's measured size (10 points wider), the row its font or colour.
    void actionwaterFontBtn();
    void actionColorBtn();
    void changeWaterFont(const QFont &font);
    void changeColor(const QColor &color);
    // The add and delete buttons, together (off while the preview plays).
    void waterEnAbeld(bool enable);

    // Puts the ticked watermarks into the preview through the export's walk; `editing` leaves the edited
    // row to the overlay. Nothing without a player. The window calls it from its edit-state routine
    // (EditToolHost::editsChanged), which every change here goes through.
    void refreshPlayerWaterMark(bool editing);
    const PreviewRecords &previewRecords() const { return m_preview; }

    // A new clip or the rotate tool's reset: the list empties.
    void clear();

    QList<std::shared_ptr<WaterParam>> waterMarkList() const { return m_list; }
    void setWaterMarkList(const QList<std::shared_ptr<WaterParam>> &list) { m_list = list; }
    QList<std::shared_ptr<WaterParam>> waterMarkSelecteds() const;
    int selectedWaterMarkIndex() const { return m_selectedWaterMarkIndex; }
    void setSelectedWaterMarkIndex(int index) { m_selectedWaterMarkIndex = index; }
    WaterParam *editedItem() const;

    // The time groups: start, duration, file start, file end.
    enum Group { Start = 0, Duration = 1, FileStart = 2, FileEnd = 3 };
    const TimeFieldGroup &timeGroup(int group) const { return m_groups[group]; }
    platform::Stepper *timeStepper(int group) const { return m_steppers[group]; }
    // The same by name: each group's hours, minutes, seconds and hundredths fields, its stepper, and the
    // field of the group clicked last (the one its stepper steps; null before a click).
    platform::TextField *wmStartHourField() const { return timeField(Start, 0); }
    platform::TextField *wmStartMinuteField() const { return timeField(Start, 1); }
    platform::TextField *wmStartSecondsField() const { return timeField(Start, 2); }
    platform::TextField *wmStartMioSecondsField() const { return timeField(Start, 3); }
    platform::TextField *wmDurationHourField() const { return timeField(Duration, 0); }
    platform::TextField *wmDurationMinuteField() const { return timeField(Duration, 1); }
    platform::TextField *wmDurationSecondsField() const { return timeField(Duration, 2); }
    platform::TextField *wmDurationMioSecondsField() const { return timeField(Duration, 3); }
    platform::TextField *wmfStartHourField() const { return timeField(FileStart, 0); }
    platform::TextField *wmfStartMinuteField() const { return timeField(FileStart, 1); }
    platform::TextField *wmfStartSecondsField() const { return timeField(FileStart, 2); }
    platform::TextField *wmfStartMioSecondsField() const { return timeField(FileStart, 3); }
    platform::TextField *wmfEndHourField() const { return timeField(FileEnd, 0); }
    platform::TextField *wmfEndMinuteField() const { return timeField(FileEnd, 1); }
    platform::TextField *wmfEndSecondsField() const { return timeField(FileEnd, 2); }
    platform::TextField *wmfEndMioSecondsField() const { return timeField(FileEnd, 3); }
    platform::Stepper *wmStartStepperBtn() const { return m_steppers[Start]; }
    platform::Stepper *wmDurationStepperBtn() const { return m_steppers[Duration]; }
    platform::Stepper *wmfStartStepperBtn() const { return m_steppers[FileStart]; }
    platform::Stepper *wmfEndStepperBtn() const { return m_steppers[FileEnd]; }
    platform::TextField *wmEditStartField() const { return m_editFields[Start]; }
    platform::TextField *wmEditDurationField() const { return m_editFields[Duration]; }
    platform::TextField *wmfEditStartField() const { return m_editFields[FileStart]; }
    platform::TextField *wmfEditEndField() const { return m_editFields[FileEnd]; }
    // Remembers `field` as its group's stepped field and primes the stepper (59, or 99 for hundredths).
    void primeTimeStepper(platform::TextField *field);

    QList<WaterMarkCellItemView *> cells() const;
    PNQButton *textmarkBtn() const { return m_textmarkBtn; }
    PNQScrollView *waterMarkListScrollView() const { return m_waterMarkListScrollView; }
    platform::View *waterMarkScrollDocumentView() const { return m_waterMarkScrollDocumentView; }
    PNQButton *imagemarkBtn() const { return m_imagemarkBtn; }
    PNQButton *deletedmarkBtn() const { return m_deletedmarkBtn; }
    PNQButton *keepAspectBtn() const { return m_wmkeepaspectRatioBtn; }
    PNQButton *fontBtn() const { return m_waterFontBtn; }
    PNQButton *colorBtn() const { return m_waterColorBtn; }
    platform::TextField *alphaField() const { return m_wmAlphaField; }
    platform::TextField *widthField() const { return m_wmWidthField; }
    platform::TextField *heightField() const { return m_wmHeightField; }
    // The transparency slider (0..1 of 100 %), driven through its mouse handlers.
    RDProgressSlider *alphaSlider() const { return m_wmAlphaProgressView; }
    // The editor's own record's transparency (a control of the window that the panel does not show):
    // its action sets the record and the overlay; a resize of the window sets it from the record.
    QSlider *waterAlphSlider() const { return m_waterAlphSlider; }
    void actionWaterAlphSlider();
    void windowDidResize();
    platform::Stepper *alphaStepper() const { return m_wmAlphaStepperBtn; }
    platform::Stepper *widthStepper() const { return m_wmWidthStepperBtn; }
    platform::Stepper *heightStepper() const { return m_wmHeightStepperBtn; }
    platform::View *fileGroupView() const { return m_watermarkContent3View; }
    // The kind's groups: the size of a picture or video, the text, font and colour of a text (shown
    // also while no row is edited).
    PNQView *sizeGroupView() const { return m_wmsizeBackgroundView; }
    PNQView *fontGroupView() const { return m_wmfontStyleBackView; }
    PNQButton *defaultBtn() const { return m_watermarkDefaultBtn; }
    // The list's frame, and the frames of the field groups (the four time rows and transparency).
    PNQView *watermarkFileListView() const { return m_watermarkFileListView; }
    QList<PNQView *> groupFrames() const;
    platform::TextField *waterContentTextField() const { return m_waterContentTextField; }

    // TextFieldDelegate: typed times go through the time rules, typed transparency and size apply.
    bool controlTextShouldEndEditing(platform::TextField *field) override;
    // Live edit of the text field: the overlay shows the text, fitted, and the edited text row and the
    // controller's own record take it.
    void controlTextDidChange(platform::TextField *field) override;
    // RDWaterViewDelegate: the overlay's moves and rendered text go into the edited row.
    void actionMouseMovedForWaterViewBlock(RDWaterView *view, const platform::Rect &waterRect) override;
    void actionMouseMoveEndForWaterViewBlock(RDWaterView *view, const platform::Rect &waterRect) override;
    void DreawwaterImage(const QImage &image) override;
    // RDProgressSliderDelegate, the transparency slider: press, every move and release set the edited
    // row's transparency (progress x 100).
    void actionMouseDownForProgressSliderBlock(RDProgressSlider *slider, float progress) override;
    void actionProgressForProgressSliderBlock(RDProgressSlider *slider, float progress) override;
    void actionMouseUpForProgressSliderBlock(RDProgressSlider *slider, float progress) override;

private:
    // The picture a file row shows: taken from its file once (a video's first frame) and kept with the
    // row, taken again only when the row names another file.
    QImage stillOf(WaterParam &item) const;
    // The height the list shows, in its frame's room: right while the panel is hidden too, where the
    // list itself keeps its unlaid size until shown.
    double listViewHeight() const;
    void append(const std::shared_ptr<WaterParam> &item);
    void showFileGroup(bool show);
    void showKindGroup(bool text);
    void stepTime(int group);
    platform::TextField *timeField(int group, int index) const
    {
        return m_groups[group].fields().value(index);
    }
    // The size fields and their steppers show the row's size in video pixels.
    void showSizeFields(const WaterParam &item);
    void storeOverlayRect(WaterParam &item);
    // The overlay's rectangle takes the measured size of its text (extraWidth points wider), within the
    // overlay; the item takes the rectangle and the font.
    void fitTextRect(WaterParam &item, double extraWidth = 0);
    // Where a new watermark goes: inside the part of the picture the crop keeps (overlay points).
    platform::Rect keptOverlayRect() const;
    // The item's size in video pixels, and its rectangle on the overlay, both from its fractions.
    platform::Size pixelSize(const WaterParam &item) const;
    platform::Rect overlayRect(const WaterParam &item) const;
    bool fitsRecord(const QString &text);
    double mediaDuration() const;

    EditToolHost &m_host;
    QList<std::shared_ptr<WaterParam>> m_list;
    int m_selectedWaterMarkIndex = 0;
    PreviewRecords m_preview;
    QPointer<RDWaterView> m_overlay;
    QList<QPointer<WaterMarkCellItemView>> m_waterMarkTableCells;
    QPointer<PNQScrollView> m_waterMarkListScrollView;
    // The list's document view; the watermark file's part (its two time rows, shown for a video
    // watermark only); the groups below it, which move up when the file's part hides.
    QPointer<platform::View> m_waterMarkScrollDocumentView, m_watermarkContent3View, m_watermarkContent4View;
    TimeFieldGroup m_groups[4];
    QPointer<platform::Stepper> m_steppers[4];
    QPointer<platform::TextField> m_editFields[4];
    QPointer<platform::TextField> m_wmAlphaField, m_wmWidthField, m_wmHeightField;
    QPointer<platform::Stepper> m_wmAlphaStepperBtn, m_wmWidthStepperBtn, m_wmHeightStepperBtn;
    QPointer<RDProgressSlider> m_wmAlphaProgressView;
    QPointer<QSlider> m_waterAlphSlider;
    QPointer<PNQView> m_wmsizeBackgroundView, m_wmfontStyleBackView, m_watermarkFileListView;
    QList<QPointer<PNQView>> m_groupFrames;
    QPointer<platform::TextField> m_waterContentTextField;
    std::shared_ptr<WaterParam> &m_waterParam;
    double m_panelWidth = 0;
    QPointer<PNQButton> m_textmarkBtn, m_imagemarkBtn, m_deletedmarkBtn, m_wmkeepaspectRatioBtn,
        m_waterFontBtn, m_waterColorBtn, m_watermarkDefaultBtn;
    bool m_enabled = false;
};
