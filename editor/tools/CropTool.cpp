/*
 * Runs the crop panel and keeps a single crop state, m_sourceCrop, in the source picture's
 * orientation; a zero rectangle means no crop. Every other form is derived on demand.
 * editVideoClipRect() maps the crop through CropMapping and the host's orientation to the picture
 * as shown, showFields() writes it into the four number fields, showOnOverlay() scales it to the
 * cliper overlay, and convertCropSize() turns it into engine margins. Edits arrive as overlay
 * drags through the cliper delegate callbacks or as typed fields through
 * controlTextShouldEndEditing(). Both paths go through setEditVideoClipRect() and then tell the
 * host. m_host supplies the picture size, orientation, overlay and clip record.
 */
#include "editor/tools/CropTool.h"

#include "editor/tools/CropMapping.h"

#include "controls/ImageView.h"
#include "controls/PNQButton.h"
#include "editor/EditorExportHost.h"
#include "editor/tools/RDUICliper.h"
#include "editor/tools/ToolPanel.h"
#include "model/EngineRecords.h"
#include "model/SimpleData.h"
#include "platform/Log.h"
#include "platform/View.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "toolkit/TimeFieldRules.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A field may not exist yet (before initCropView) or may be gone; a null one is skipped.
void setText(platform::TextField *field, const QString &text)
{
    if (field)
        field->setStringValue(text);
}

QImage image(const char *name)
{
    return ResourceService::imageWithfileName(QString::fromUtf8(name));
}

} // namespace

void CropTool::initCropView(platform::View *panel)
{
    using platform::makeRect;
    using ToolPanel::label;
    // Rows are laid from the panel's top downward by subtracting from its height. The views made
    // directly here are pinned to the top edge (MinYMargin), so the stack stays in place when the
    // panel changes height.
    const double w = panel->frame().width();
    const double top = panel->frame().height();
    ToolPanel::description(panel, makeRect(5, top - 85, w - 10, 80),
                           LanguageService::localizedStringForKey("descripationLabelstringValue"));
    auto separator = [&](double y) {
        auto *line = new ImageView(makeRect(5, y, w - 10, 2), panel);
        line->setImage(image("Resources/blankBkg.bmp"));
        line->setAutoresizingMask(platform::View::MinYMargin);
    };
    separator(top - 92);
    label(panel, makeRect(10, top - 122, w - 20, 20),
          LanguageService::localizedStringForKey("original_ratioLabel_string"));
    m_original_SizeLabel = new platform::TextField(makeRect(10, top - 146, w - 20, 20), panel);
    m_original_SizeLabel->setEditable(false);
    m_original_SizeLabel->setBordered(false);
    m_original_SizeLabel->setAutoresizingMask(platform::View::MinYMargin);
    // The label shows 0 x 0 until a size arrives through showSourceSize() or toolOpened().
    m_original_SizeLabel->setStringValue(QString::asprintf("%.f x %.f", 0.0, 0.0));
    label(panel, makeRect(10, top - 176, w - 20, 20),
          LanguageService::localizedStringForKey("crop_Area_SizeLabel_string"));
    m_cropWidthField = ToolPanel::numberField(panel, makeRect(10, top - 206, 80, 26), this);
    label(panel, makeRect(96, top - 206, 14, 26), QStringLiteral("x"));
    m_cropHeightField = ToolPanel::numberField(panel, makeRect(112, top - 206, 80, 26), this);

    m_keepAspectBtn = new PNQButton(makeRect(10, top - 240, w - 20, 24), panel);
    m_keepAspectBtn->setAutoresizingMask(platform::View::MinYMargin);
    m_keepAspectBtn->setIsCheckType(true);
    m_keepAspectBtn->setContentTitle(QStringLiteral("  ") +
                                     LanguageService::localizedStringForKey("KeepAspectRatiostring"));
    m_keepAspectBtn->setContentColor(Qt::black);
    m_keepAspectBtn->setContentImagePosition(1);
    m_keepAspectBtn->setNormalImage(image("Resources/checkNoFiles.png"));
    m_keepAspectBtn->setSelectedImage(image("Resources/checkFiles.png"));
    m_keepAspectBtn->setSelected(false);
    m_keepAspectBtn->setEnabled(false);
    // The toggle is handed to the host's queueOnMain() rather than run inside the mouse-down
    // handler.
    m_keepAspectBtn->mouseDownAction = [this](PNQButton *) {
        m_host.queueOnMain([this] { keepAspectAction(); });
    };

    separator(top - 250);
    label(panel, makeRect(10, top - 278, w - 20, 20),
          LanguageService::localizedStringForKey("positionLabelstringValue"));
    label(panel, makeRect(10, top - 308, 100, 26),
          LanguageService::localizedStringForKey("topLabelstringValue"));
    m_cropTopField = ToolPanel::numberField(panel, makeRect(112, top - 308, 80, 26), this);
    label(panel, makeRect(10, top - 340, 100, 26),
          LanguageService::localizedStringForKey("leftMarginLabelstringValue"));
    m_cropLeftField = ToolPanel::numberField(panel, makeRect(112, top - 340, 80, 26), this);

    // Kept hidden: nothing shows it, so the user never reaches it; it follows the editing state.
    m_edit_cropCancelBtn = new PNQButton(makeRect((w - 80) / 2, top - 380, 80, 28), panel);
    m_edit_cropCancelBtn->setAutoresizingMask(platform::View::MinYMargin);
    m_edit_cropCancelBtn->setCornerRadius(5);
    m_edit_cropCancelBtn->setStateBackgroundImages(QStringLiteral("About/btnOK"));
    m_edit_cropCancelBtn->setContentTitle(LanguageService::localizedStringForKey("ResetBtnTitle"));
    m_edit_cropCancelBtn->setEnabled(false);
    m_edit_cropCancelBtn->setHidden(true);
}

void CropTool::enableEdit(bool enable)
{
    ToolPanel::setEnabled({m_cropWidthField.data(), m_cropHeightField.data(), m_cropTopField.data(),
                           m_cropLeftField.data(), m_keepAspectBtn.data(), m_edit_cropCancelBtn.data()},
                          enable);
}

void CropTool::attachCliper(RDUICliper *cliper)
{
    // A newly attached overlay always starts with no crop. A ticked checkbox carries over by
    // putting the overlay into type 2.
    m_sourceCrop = platform::Rect{};
    if (!cliper)
        return;
    cliper->setDelegate(this);
    if (m_keepAspectBtn && m_keepAspectBtn->selected())
        cliper->setCrop_Type(2);
}

void CropTool::showSourceSize(int width, int height)
{
    setText(m_original_SizeLabel, QString::asprintf("%d x %d", width, height));
    setText(m_cropWidthField, QString::asprintf("%d", width));
    setText(m_cropHeightField, QString::asprintf("%d", height));
}

platform::Size CropTool::sourceSize() const
{
    return CropMapping::shownSize(m_host.videoSize(), m_host.orientation().angle);
}

platform::Rect CropTool::editVideoClipRect() const
{
    const platform::Size size = m_host.videoSize();
    // No crop reads as the whole picture at the origin, for example (0, 0, 1920, 1080).
    if (m_sourceCrop.isZero())
        return platform::Rect{platform::Point{}, size};
    const platform::Rect t = CropMapping::toShown(m_sourceCrop, sourceSize(), m_host.orientation());
    // The y axis is flipped within the picture: with height 1080, a mapped rectangle at y 200 that
    // is 400 high (maxY 600) becomes y 480.
    return platform::makeRect(t.minX(), size.height - t.maxY(), t.width(), t.height());
}

void CropTool::setEditVideoClipRect(const platform::Rect &c)
{
    const platform::Size size = m_host.videoSize();
    // The half-pixel tolerance absorbs rounding from the overlay. On 1920 x 1080, (0.3, 0.2,
    // 1919.8, 1079.9) ends at 1920.1 x 1080.1, counts as whole and clears the crop.
    const bool whole =
        c.minX() <= 0.5 && c.minY() <= 0.5 && c.maxX() >= size.width - 0.5 && c.maxY() >= size.height - 0.5;
    // A zero or empty rectangle, or an unknown picture size, also means no crop. Otherwise the y
    // flip is undone and the result is mapped back to the source orientation.
    if (c.isZero() || c.isEmpty() || whole || size.width <= 0 || size.height <= 0) {
        m_sourceCrop = platform::Rect{};
        return;
    }
    const platform::Rect t = platform::makeRect(c.minX(), size.height - c.maxY(), c.width(), c.height());
    m_sourceCrop = CropMapping::toSource(t, sourceSize(), m_host.orientation());
}

RECT CropTool::convertCropSize() const
{
    // No crop gives all-zero margins, which keptPart() also reads as no crop.
    if (m_sourceCrop.isZero())
        return RECT{0, 0, 0, 0};
    const platform::Size size = m_host.videoSize();
    return EngineRecords::cropMargins(editVideoClipRect(), size.width, size.height);
}

void CropTool::toolOpened()
{
    const platform::Size size = m_host.videoSize();
    // Nothing is shown until the host knows the picture size.
    if (size.width > 0)
        setText(m_original_SizeLabel, QString::asprintf("%d x %d", int(size.width), int(size.height)));
    if (size.width > 0) {
        showFields();
        // Opened, the tool shows the size unpadded (a turn pads it to two digits).
        const platform::Rect c = editVideoClipRect();
        setText(m_cropWidthField, QString::asprintf("%.f", c.width()));
        setText(m_cropHeightField, QString::asprintf("%.f", c.height()));
    }
}

bool CropTool::hasCrop() const
{
    return !m_sourceCrop.isZero();
}

void CropTool::layOverlay(const platform::Rect &r)
{
    // Without an overlay, only the fields are refreshed.
    if (RDUICliper *cliper = m_host.cliper()) {
        cliper->setVideoSize(m_host.displaySize());
        cliper->setFrameRect(r);
        showOnOverlay();
    }
    showFields();
}

void CropTool::resetToWholePicture(const platform::Rect &r)
{
    // Clearing the crop, setting type 1 and unticking the checkbox all happen before layOverlay(),
    // so the overlay is drawn over the whole picture.
    m_sourceCrop = platform::Rect{};
    if (RDUICliper *cliper = m_host.cliper())
        cliper->setCropType(1);
    if (m_keepAspectBtn)
        m_keepAspectBtn->setSelected(false);
    layOverlay(r);
}

// The held crop on the overlay, in its points.
void CropTool::showOnOverlay()
{
    RDUICliper *cliper = m_host.cliper();
    const platform::Size size = m_host.videoSize();
    if (!cliper || size.width <= 0 || size.height <= 0)
        return;
    // Pixels become overlay points by fractions of the picture. The crop (480, 270, 960, 540) on
    // 1920 x 1080 with a 640 x 360 overlay frame gives (160, 90, 320, 180).
    const platform::Rect F = cliper->frame();
    const platform::Rect c = editVideoClipRect();
    cliper->setClipRect(platform::makeRect(
        float(c.minX() / size.width) * F.width(), float(c.minY() / size.height) * F.height(),
        float(c.width() / size.width) * F.width(), float(c.height() / size.height) * F.height()));
}

void CropTool::actionMovedForRDUICliperBlock(RDUICliper *cliper, const platform::Rect &clipRect)
{
    // Reports from any overlay other than the host's current one are ignored.
    if (cliper && cliper == m_host.cliper())
        cropFromOverlayRect(clipRect);
}

void CropTool::actionMoveEndForRDUICliperBlock(RDUICliper *cliper, const platform::Rect &)
{
    // The release reports fractions; the shown rectangle in points is the one to map.
    if (cliper && cliper == m_host.cliper()) {
        cropFromOverlayRect(cliper->getclipRectFrame());
        m_host.editsChanged();
    }
}

void CropTool::cropFromOverlayRect(const platform::Rect &r)
{
    RDUICliper *cliper = m_host.cliper();
    if (!cliper)
        return;
    // This is the reverse of showOnOverlay(): overlay points become fractions of its frame, then
    // pixels. A frame with no size leaves the crop untouched.
    const platform::Rect F = cliper->frame();
    const platform::Size size = m_host.videoSize();
    const double W = size.width;
    const double H = size.height;
    if (F.width() <= 0 || F.height() <= 0)
        return;
    // Every report is mapped: one point of the overlay may be several pixels of a large picture. Only
    // what lies within half a pixel of the whole picture is no crop (setEditVideoClipRect).
    const float fx = float(r.minX() / F.width());
    const float fy = float(r.minY() / F.height());
    const float fw = float(r.width() / F.width());
    const float fh = float(r.height() / F.height());
    setEditVideoClipRect(platform::makeRect(float(fx * W), float(fy * H), float(fw * W), float(fh * H)));
    // The crop is read back through the mapping, so the fields and the record show what is
    // actually held, including a snap to no crop.
    const platform::Rect c = editVideoClipRect();
    platform::log("v_x: %f v_y: %f v_w: %f v_h: %f", c.minX(), c.minY(), c.width(), c.height());
    showFields();
    // The clip's record follows every drag step.
    if (SimpleData *clip = m_host.clipRecord()) {
        clip->setClipRect(c);
        clip->setConvertCropSize(convertCropSize());
    }
}

// The four fields from the held crop on the picture as shown: size, left margin and top margin.
void CropTool::showFields(bool typed)
{
    const platform::Size size = m_host.videoSize();
    const platform::Rect c = editVideoClipRect();
    // The top margin is measured from the picture's top: height 1080 with a crop at y 480 that is
    // 400 high gives 200.
    const double top = size.height - (c.height() + c.minY());
    // %02.f rounds and pads to at least two digits, so 5 shows as 05.
    setText(m_cropWidthField, QString::asprintf("%02.f", c.width()));
    setText(m_cropHeightField, QString::asprintf("%02.f", c.height()));
    // All four after any edit: a new height moves the top margin, a new width can move the left one.
    setText(m_cropLeftField,
            typed ? QString::asprintf("%02.f", c.minX()) : QString::asprintf("%i", int(c.minX())));
    // Without `typed`, the margins are truncated, so 12.7 shows as 12. After a typed edit they are
    // rounded and padded, so it shows as 13.
    setText(m_cropTopField, typed ? QString::asprintf("%02.f", top) : QString::asprintf("%i", int(top)));
}

bool CropTool::controlTextShouldEndEditing(platform::TextField *field)
{
    using Crop = TimeFieldRules::CropField;
    const struct
    {
        platform::TextField *field;
        Crop kind;
    } crops[] = {{m_cropWidthField, Crop::Width},
                 {m_cropHeightField, Crop::Height},
                 {m_cropLeftField, Crop::Left},
                 {m_cropTopField, Crop::Top}};
    // Only the four crop fields are handled here. Any other field, or a null one, ends editing
    // freely.
    for (const auto &crop : crops) {
        if (!field || crop.field != field)
            continue;
        const platform::Size size = m_host.videoSize();
        const double W = size.width;
        const double H = size.height;
        // With no picture size there is nothing to check against, so editing ends and nothing
        // changes.
        if (W <= 0 || H <= 0)
            return true;
        // A width or height without a number would read as 0, and one under 2 pixels would leave a sliver
        // of the picture: both are refused, the crop stays as it is and the fields show it again (so
        // leaving the field does not bring the alert back). An empty or wordy margin is a margin of 0.
        static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\.?\\d"));
        const bool isSize = crop.kind == Crop::Width || crop.kind == Crop::Height;
        // For example, "abc" fails the pattern, and "1.5" passes it but is under 2; both are
        // refused.
        if (isSize && (!number.match(field->stringValue()).hasMatch() || field->doubleValue() < 2)) {
            showFields();
            m_host.showToolAlert(LanguageService::localizedStringForKey("CropFieldValueMessage"));
            return false;
        }
        // cropEdit() builds the new rectangle from this one field's value and the current crop.
        // setEditVideoClipRect() then applies the same whole-picture and mapping rules as a drag.
        setEditVideoClipRect(
            TimeFieldRules::cropEdit(crop.kind, field->doubleValue(), editVideoClipRect(), W, H));
        showOnOverlay();
        // A typed value reaches the preview and the export exactly as a drag does.
        showFields(true);
        m_host.editsChanged();
        return true;
    }
    return true;
}

void CropTool::keepAspectAction()
{
    if (!m_keepAspectBtn)
        return;
    // The tick flips first, so the checks below see its new state.
    m_keepAspectBtn->setSelected(!m_keepAspectBtn->selected());
    RDUICliper *cliper = m_host.cliper();
    if (!cliper)
        return;
    if (!m_keepAspectBtn->selected()) {
        cliper->setCropType(1);
        return;
    }
    // Ticking while the overlay is in another type resets the crop to the whole picture before
    // switching to type 2. If it is already type 2, only the type is set again.
    if (cliper->crop_Type() != 2) {
        // Over the picture (an overlay made without a player covers the player's whole view); its
        // reference frame stays as it was.
        const platform::Rect picture = m_host.pictureRect();
        if (!picture.isEmpty())
            cliper->setFrame(picture);
        m_sourceCrop = platform::Rect{};
        cliper->setVideoSize(m_host.displaySize());
        const platform::Rect F = cliper->frame();
        cliper->setClipRect(platform::makeRect(0, 0, F.width(), F.height()));
        showFields();
        m_host.editsChanged();
    }
    cliper->setCropType(2);
}

void CropTool::exportInto(ExportEditState &state) const
{
    // Both values are computed from the crop held at the moment of the call.
    state.editVideoClipRect = editVideoClipRect();
    state.convertCropSize = convertCropSize();
}

platform::Rect CropTool::keptPart() const
{
    const platform::Size v = m_host.videoSize();
    // These are the fractions of the picture left inside the margins. Margins of 480 left and
    // right and 270 top and bottom on 1920 x 1080 give (0.25, 0.25, 0.5, 0.5); the y fraction
    // comes from the bottom margin.
    const RECT m = convertCropSize();
    if (v.width <= 0 || v.height <= 0 || (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0))
        return {};
    return platform::makeRect(m.left / v.width, m.bottom / v.height, (v.width - m.left - m.right) / v.width,
                              (v.height - m.top - m.bottom) / v.height);
}
