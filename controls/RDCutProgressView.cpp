/*
 * A trim bar made of a back image and a tint image over the same bar, a start and an end handle,
 * and a tick that marks the playhead. The setters take values in 0…1 of the bar's width and move
 * the handles, the tint between their boundaries and the tick. The mouse handlers move the same
 * views and turn their positions back into values for the delegate. m_isFanxuan swaps the images
 * and flips which side of each boundary its handle sits on; m_type picks the image set and the
 * tick's size. frameDidChange rebuilds every position from the stored values.
 */
#include "controls/RDCutProgressView.h"

#include "services/ResourceService.h"
#include "controls/ImageView.h"
#include "platform/Log.h"

#include <QString>

#include <algorithm>

namespace {

// The bar is inset by handleWidth on each side, so a handle at either end of the bar still lies
// inside the view.
constexpr double handleWidth = 9;
constexpr double handleHeight = 12;

// Formats a rect as {{x, y}, {w, h}} for the log.
QString rectText(const platform::Rect &r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.minX()).arg(r.minY()).arg(r.width()).arg(r.height());
}

// Clamps before narrowing to float, so every value this file hands the delegate through it lies in
// 0…1.
float clamp01(double v)
{
    return float(std::clamp(v, 0.0, 1.0));
}

} // namespace

RDCutProgressView::RDCutProgressView(const platform::Rect &frame, QWidget *parent)
    : platform::View(frame, parent)
{
    // Every subview is placed by this class (frameDidChange), not by autoresizing.
    setAutoresizesSubviews(false);
    const platform::Rect bar = barRect();
    auto makeBarView = [&] {
        auto *view = new ImageView(bar, this);
        view->setImageScaling(ImageView::Scaling::AxesIndependently);
        view->setCornerRadius(5);
        return view;
    };
    m_progressBackView = makeBarView();
    m_progressTintView = makeBarView();
    // The tick's first frame is replaced once setIsFanxuan or frameDidChange sizes it for the
    // type.
    m_tickMarkView = new ImageView(platform::makeRect(0, frame.height() - 24, 15, 24), this);
    m_handLeftView = new ImageView(platform::makeRect(0, 0, handleWidth, handleHeight), this);
    // The end handle starts at the right end: bar.width + 9 equals the frame width minus
    // handleWidth, e.g. width 218 gives bar 200 and x 209.
    m_handRightView = new ImageView(platform::makeRect(bar.width() + 9, 0, handleWidth, handleHeight), this);
    applyImages();
}

RDCutProgressView::~RDCutProgressView()
{
    platform::log("%s", "-[RDCutProgressView dealloc]");
}

platform::Rect RDCutProgressView::barRect() const
{
    const platform::Size size = frame().size;
    // Example: a 218×30 view gives the bar {9, 10, 200, 10}, which is 9 in from each side and 10
    // high, centred vertically.
    return platform::makeRect(9, (size.height - 10) / 2, size.width - 18, 10);
}

void RDCutProgressView::setViewX(ImageView *view, double x)
{
    view->setFrameOrigin(platform::Point{x, view->frame().minY()});
}

void RDCutProgressView::applyImages()
{
    // Type 1 takes the Cut image set for the bar, and types 1 and 2 take the Cut tick image.
    // Remove mode swaps back with tint and the left handle image with the right, so the span
    // outside the handles shows the focus image and the span between them the plain one.
    const bool cutter = m_type == 1;
    const QString plain = cutter ? "Cut/imgBack.bmp" : "Resources/play_notplayed_bkg.png";
    const QString focus = cutter ? "Cut/imgTop.bmp" : "Resources/edit_trim_focus.png";
    const QString left = "Resources/edit_trimleft_normal.png";
    const QString right = "Resources/edit_trimright_normal.png";
    m_progressBackView->setImage(ResourceService::imageWithfileName(m_isFanxuan ? focus : plain));
    m_progressTintView->setImage(ResourceService::imageWithfileName(m_isFanxuan ? plain : focus));
    m_handLeftView->setImage(ResourceService::imageWithfileName(m_isFanxuan ? right : left));
    m_handRightView->setImage(ResourceService::imageWithfileName(m_isFanxuan ? left : right));
    m_tickMarkView->setImage(ResourceService::imageWithfileName(
        m_type == 1 || m_type == 2 ? "Cut/btnSlip_Normal.png" : "Resources/edit_trimknob_normal.png"));
}

void RDCutProgressView::layoutBar()
{
    const platform::Rect bar = barRect();
    m_progressBackView->setFrame(bar);
    m_progressTintView->setFrame(bar);
}

double RDCutProgressView::startBoundary() const
{
    // The start value's x is the start handle's right edge in normal mode and its left edge in
    // remove mode.
    return m_handLeftView->frame().minX() + (m_isFanxuan ? 0 : handleWidth);
}

double RDCutProgressView::endBoundary() const
{
    // The end value's x is the end handle's left edge in normal mode and its right edge in remove
    // mode.
    return m_handRightView->frame().minX() + (m_isFanxuan ? handleWidth : 0);
}

void RDCutProgressView::layoutTint()
{
    // Keeps the bar's y and height, and spans the tint from the start boundary to the end
    // boundary.
    platform::Rect tint = m_progressTintView->frame();
    tint.origin.x = startBoundary();
    tint.size.width = endBoundary() - tint.origin.x;
    m_progressTintView->setFrame(tint);
}

float RDCutProgressView::tickValue() const
{
    const platform::Rect bar = barRect();
    const platform::Rect tick = m_tickMarkView->frame();
    // The tick's centre as a fraction of the bar, unclamped, and 0 when the bar has no width.
    // Example: bar {9, …, 200} and a 12-wide tick at x 103 give (103 + 6 − 9) / 200 = 0.5.
    return bar.width() > 0 ? float((tick.minX() + tick.width() / 2 - bar.minX()) / bar.width()) : 0.0f;
}

void RDCutProgressView::setProgress(float progress)
{
    m_progress = progress;
    const platform::Rect bar = barRect();
    const double tw = m_tickMarkView->frame().width();
    // Centres the tick on the value and caps only its right edge at the view's width. Example: bar
    // start 9, width 200, tw 12, progress 0.5 gives x 103.
    setViewX(m_tickMarkView, std::min(bar.minX() + progress * bar.width() - tw / 2, frame().width() - tw));
}

void RDCutProgressView::setLowerValue(float value)
{
    m_handleType = 1;
    const platform::Rect bar = barRect();
    // The start boundary goes to bar.minX + value × bar.width, with the offset kept at 0 or more
    // and at most the end handle's x. In normal mode the handle shifts left by handleWidth so that
    // its right edge is the boundary.
    const double x = bar.minX() +
                     std::min(std::max(0.0, value * bar.width()), m_handRightView->frame().minX()) -
                     (m_isFanxuan ? 0 : handleWidth);
    setViewX(m_handLeftView, x);
    layoutTint();
    m_lowerValue = value;
    // The tick follows the start value, so setting the start also moves the playhead mark.
    setProgress(value);
}

void RDCutProgressView::placeEndHandle(float value)
{
    const platform::Rect bar = barRect();
    const double tw = m_tickMarkView->frame().width();
    // The end boundary goes to bar.minX + value × bar.width, kept half a tick inside the view's
    // edges. Example: width 218, tw 12, value 1 gives 209, so the handle spans 209–218, or 200–209
    // in remove mode.
    const double x = std::min(std::max(tw / 2, bar.minX() + value * bar.width()), frame().width() - tw / 2) -
                     (m_isFanxuan ? handleWidth : 0);
    setViewX(m_handRightView, x);
}

void RDCutProgressView::setUpperValue(float value)
{
    m_handleType = 2;
    placeEndHandle(value);
    layoutTint();
    m_upperValue = value;
    setProgress(value);
}

void RDCutProgressView::setLowerValueUpperValue(float lower, float upper)
{
    layoutBar();
    platform::log("_progressBackView.frame:%@", rectText(m_progressBackView->frame()));
    // An end of 0 is taken as the whole bar.
    if (upper == 0)
        upper = 1.0f;
    m_handleType = 1;
    // The end handle is placed first because the start handle's cap reads its x.
    placeEndHandle(upper);
    m_upperValue = upper;
    // The start handle goes where setLowerValue() puts it, so that the next drag of either handle reads
    // back the same start value.
    const platform::Rect bar = barRect();
    const double x = bar.minX() +
                     std::min(std::max(0.0, lower * bar.width()), m_handRightView->frame().minX()) -
                     (m_isFanxuan ? 0 : handleWidth);
    setViewX(m_handLeftView, x);
    layoutTint();
    m_lowerValue = lower;
    setProgress(lower);
}

void RDCutProgressView::setIsFanxuan(bool on)
{
    m_isFanxuan = on;
    const platform::Rect bar = barRect();
    const double x = m_tickMarkView->frame().minX();
    // Types 1 and 2 get a 12×12 tick centred on the bar's middle; the others get a 17×17 one at
    // the bar's minY. x is kept in both cases.
    if (m_type == 1 || m_type == 2)
        m_tickMarkView->setFrame(platform::makeRect(x, bar.midY() - 6, 12, 12));
    else
        m_tickMarkView->setFrame(platform::makeRect(x, bar.minY(), 17, 17));
    applyImages();
    // The end is set before the start because setLowerValue caps the start against the end handle.
    // Its setProgress runs last, so the tick ends on the start value.
    setUpperValue(m_upperValue);
    setLowerValue(m_lowerValue);
    update();
}

void RDCutProgressView::setType(int64_t type)
{
    m_type = type;
    // Rerunning setIsFanxuan resizes the tick and reloads the images for the new type.
    setIsFanxuan(m_isFanxuan);
}

void RDCutProgressView::frameDidChange()
{
    // Rebuilds everything from the stored values: bar, tick at x 0, handles at both ends, then the
    // values. The setProgress inside the final setLowerValue leaves the tick and m_progress on the
    // start value.
    layoutBar();
    const platform::Rect bar = barRect();
    if (m_type == 1 || m_type == 2)
        m_tickMarkView->setFrame(platform::makeRect(0, bar.midY() - 6, 12, 12));
    else
        m_tickMarkView->setFrame(platform::makeRect(0, frame().height() - 17, 17, 17));
    m_handLeftView->setFrame(platform::makeRect(0, 0, handleWidth, handleHeight));
    m_handRightView->setFrame(platform::makeRect(bar.width() + 9, 0, handleWidth, handleHeight));
    setProgress(m_progress);
    setUpperValue(m_upperValue);
    setLowerValue(m_lowerValue);
}

void RDCutProgressView::setDisable(bool disable)
{
    m_disable = disable;
    // Every call, whether it enables or disables, sets m_tickMark, which mouseDragged needs before
    // the tick can be dragged. The handles are hidden while the view is disabled.
    m_tickMark = true;
    m_handLeftView->setHidden(disable);
    m_handRightView->setHidden(disable);
    update();
}

void RDCutProgressView::setTickHidden(bool hidden)
{
    m_tickHidden = hidden;
    m_tickMarkView->setHidden(hidden);
}

void RDCutProgressView::mouseDown(const platform::MouseEvent &event)
{
    if (m_disable)
        return;
    platform::log("%s", "-[RDCutProgressView mouseDown:]");
    m_handtick = false;
    const platform::Point p = event.locationInView;
    const platform::Rect bar = barRect();
    const double lowerHalf = bar.minY() + bar.height() / 2;
    const double left = m_handLeftView->frame().minX();
    const double right = m_handRightView->frame().minX();
    // A handle is hit strictly inside its x range and on the handles' side of the bar's middle
    // line, since they sit at y 0–12. Any other press goes to the tick.
    if (left < p.x && p.x < left + handleWidth && p.y < lowerHalf) {
        m_handLeft = true;
        m_handRight = false;
    } else if (right < p.x && p.x < right + handleWidth && p.y < lowerHalf) {
        m_handRight = true;
        m_handLeft = false;
    } else {
        m_handLeft = m_handRight = false;
        m_handtick = true;
        const double tw = m_tickMarkView->frame().width();
        // The tick's centre goes to the pointer, clamped to 0…bar.maxX. Example: bar {9, …, 200},
        // tw 12 and a click at 109 give tick x 103 and seek (103 − 9) / 188 = 0.5.
        const double x = std::min(std::max(p.x, 0.0), bar.maxX()) - tw / 2;
        setViewX(m_tickMarkView, x);
        // Clamped like the drag's seek: a click near the ends must not seek outside the media.
        const double span = bar.width() - tw;
        const float seek = span > 0 ? clamp01(std::max(0.0, x - bar.minX()) / span) : 0.0f;
        if (m_delegate)
            m_delegate->actionSeekToTimeForCutProgressViewBlock(this, seek);
    }
    // Every press reports the tick's place, including a handle press, which leaves the tick where
    // it was.
    const float value = tickValue();
    platform::log("progress : %f", value);
    if (m_delegate)
        m_delegate->actionMouseDownForCutProgressViewBlock(this, value);
}

void RDCutProgressView::mouseDragged(const platform::MouseEvent &event)
{
    if (m_disable)
        return;
    // A tick drag goes on only while m_tickMark is set.
    if (m_handtick && !m_tickMark)
        return;
    const platform::Point p = event.locationInView;
    const platform::Rect bar = barRect();
    const double tw = m_tickMarkView->frame().width();
    if (m_handtick) {
        // The pointer sets the tick's left edge, kept so that its centre stays on the bar.
        // Example: p.x 150 with bar {9, …, 200} and tw 12 gives 141 / 188 = 0.75. m_progress is
        // stored unclamped and can pass 1 slightly at the right end; only the delegate gets it
        // clamped.
        const double x = std::min(std::max(bar.minX() - tw / 2, p.x), bar.maxX() - tw / 2);
        setViewX(m_tickMarkView, x);
        const double span = bar.width() - tw;
        m_progress = span > 0 ? float(std::max(0.0, x - bar.minX()) / span) : 0.0f;
        platform::log("%s ：touchPoint.x : %f touchPoint.y : %f progress:%f",
                      "-[RDCutProgressView mouseDragged:]", p.x, p.y, m_progress);
        if (m_delegate)
            m_delegate->actionSeekToTimeForCutProgressViewBlock(this, clamp01(m_progress));
        return;
    }
    if (!m_handLeft && !m_handRight)
        return;
    if (m_handLeft) {
        // The end handle's bound wins: in remove mode with a tiny end value it lies left of the bar's
        // start, and the handles then touch there (std::clamp would be handed reversed bounds).
        const double centre = std::min(std::max(p.x, bar.minX() - handleWidth / 2),
                                       m_handRightView->frame().minX() - handleWidth / 2);
        setViewX(m_handLeftView, centre - handleWidth / 2);
        setViewX(m_tickMarkView, startBoundary() - tw / 2);
        m_handleType = 1;
    } else {
        // The pointer is the handle's centre, and x stays between the start handle's right edge
        // and bar.width + 9. Example: width 218 and pointer 215 give min(215, 213.5) − 4.5 = 209,
        // the right end.
        const double x = std::max(m_handLeftView->frame().minX() + handleWidth,
                                  std::min(p.x, bar.width() + 1.5 * handleWidth) - handleWidth / 2);
        setViewX(m_handRightView, x);
        setViewX(m_tickMarkView, endBoundary() - tw / 2);
        m_handleType = 2;
    }
    layoutTint();
    // Both values are read back from the boundaries, so a drag reports where the handles really
    // are. The last argument names the dragged handle, 1 for start and 2 for end.
    m_lowerValue = bar.width() > 0 ? clamp01((startBoundary() - bar.minX()) / bar.width()) : 0.0f;
    m_upperValue = bar.width() > 0 ? clamp01((endBoundary() - bar.minX()) / bar.width()) : 0.0f;
    if (m_delegate)
        m_delegate->actionMouseMovedForCutProgressViewBlock(this, m_lowerValue, m_upperValue,
                                                            m_handLeft ? 1 : 2);
}

void RDCutProgressView::mouseUp(const platform::MouseEvent &)
{
    if (m_disable)
        return;
    // Ends any drag and reports the tick's place as the release value.
    m_handLeft = m_handRight = m_handtick = false;
    const float value = tickValue();
    platform::log("progress : %f", value);
    if (m_delegate)
        m_delegate->actionMouseUpForCutProgressViewBlock(this, value);
}

void RDCutProgressView::mouseMoved(const platform::MouseEvent &)
{
    platform::log("%s", "-[RDCutProgressView mouseMoved:]");
}
