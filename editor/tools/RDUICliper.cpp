/*
 * Implements the crop overlay. It keeps a stored crop rectangle, m_cliprect, in overlay points
 * against a reference frame, m_oFrame, and four half-transparent strips laid around the shown
 * rectangle. showRect lays the strips around a rectangle, and readBackShownRect takes the
 * rectangle back from them; every press and every drawing pass does the latter. A press picks a
 * hit zone. Each drag step then moves the rectangle, resizes it by a handle, or in mode 2 resizes
 * it from a corner at the video's aspect. After that the step re-lays the strips, redraws and
 * reports to the delegate.
 */
#include "editor/tools/RDUICliper.h"

#include "editor/tools/ClipRectGeometry.h"
#include "editor/tools/RDCropTmpView.h"
#include "platform/Log.h"

#include <QPainter>

#include <algorithm>

using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The colour of the handles and of the dashed outline, used at every drawing pass.
const QColor kHandleColor(90, 216, 238);
// The smallest side a handle drag leaves. The keep-aspect corner drag also uses it as the floor
// for each side.
constexpr double kMinDragSide = 20;

} // namespace

// The rectangle starts as the whole frame at origin zero, whatever the frame's position in its
// parent.
RDUICliper::RDUICliper(const Rect &frame, QWidget *parent)
    : View(frame, parent), m_oFrame(frame), m_cliprect(makeRect(0, 0, frame.width(), frame.height()))
{
    // The strips must exist before their frames are set below.
    createStrips();
    const double w = frame.width();
    const double h = frame.height();
    m_leftView->setFrame(makeRect(0, 0, 1, h));
    m_rightView->setFrame(makeRect(w - 1, 0, 1, h));
    m_bottomView->setFrame(makeRect(0, 0, w, 1));
    m_topView->setFrame(makeRect(0, h - 1, w, h));
}

RDUICliper::RDUICliper(platform::View *host, bool freedom)
    : RDUICliper(host ? host->bounds() : Rect{}, nullptr)
{
    m_freedom = freedom;
    // m_oFrame already holds the host's bounds from the delegated constructor, so the square is
    // centred in those bounds.
    m_cliprect = centredSquare();
    if (host)
        host->addSubview(this);
}

RDUICliper::~RDUICliper()
{
    platform::log("%s", "-[RDUICliper dealloc]");
}

void RDUICliper::createStrips()
{
    // Each strip is a child of this overlay. It dims the picture with black at alpha 128 of 255.
    for (RDCropTmpView **strip : {&m_leftView, &m_rightView, &m_topView, &m_bottomView}) {
        *strip = new RDCropTmpView(this);
        (*strip)->setBackgroundColor(QColor(0, 0, 0, 128));
    }
}

Rect RDUICliper::centredSquare() const
{
    return ClipRectGeometry::centredSquare(m_oFrame.size);
}

// Only the stored rectangle is reset; the strips stay. A drawing pass that reads them back brings
// the previously shown rectangle back, which is why callers follow with setClipRect().
void RDUICliper::setFrameRect(const Rect &rect)
{
    m_oFrame = rect;
    setFrame(rect);
    m_cliprect = centredSquare();
    display();
}

void RDUICliper::setVideoSize(Size size)
{
    m_videoSize = size;
    m_cliprect = centredSquare();
    display();
}

// Example: a 640×360 frame with type 5 gives a ratio of 1.78 > 0.5625. The width is then 9·360/16
// = 202.5 and the height 360, centred at x = (640 − 202.5)/2 = 218.75, y = 0.
void RDUICliper::setCropType(int type)
{
    m_crop_Type = type;
    const double W = m_oFrame.width();
    const double H = m_oFrame.height();
    // With a zero height the ratio is 0. Cases 4..7 then take their else branches, which size from
    // the width.
    const double ratio = H > 0 ? W / H : 0;
    float width = 0;
    float height = 0;
    switch (type) {
    case 1:
    case 3:
        width = height = float(std::min(W, H));
        break;
    case 2:
        width = float(W);
        height = float(H);
        break;
    case 4:
        // With exactly 16:9, such as 640×360, the test fails and the else branch gives 640 ×
        // 9·640/16 = 360, the whole frame.
        if (ratio > 1.7777777777777777)
            height = float(H), width = float(16 * H / 9);
        else
            width = float(W), height = float(9 * W / 16);
        break;
    case 5:
        if (ratio > 0.5625)
            width = float(9 * H / 16), height = float(H);
        else
            width = float(W), height = float(16 * W / 9);
        break;
    case 6:
        if (ratio > 1.3333333333333333)
            width = float(12 * H / 9), height = float(H);
        else
            width = float(W), height = float(9 * W / 12);
        break;
    case 7:
        if (ratio > 0.75)
            width = float(9 * H / 12), height = float(H);
        else
            width = float(W), height = float(12 * W / 9);
        break;
    // Types outside 1..7 keep the stored rectangle and only request a redraw.
    default:
        update();
        return;
    }
    m_cliprect = makeRect(float((W - width) / 2), float((H - height) / 2), width, height);
    update();
}

// Unlike the resets above, this also lays the strips, so the next drawing pass reads back the same
// rectangle.
void RDUICliper::setClipRect(const Rect &rect)
{
    m_cliprect = ClipRectGeometry::withSideLimits(rect, frame().size, 60);
    showRect(m_cliprect);
    update();
}

// These are fractions of frame(), the current size, which can differ from the reference frame
// m_oFrame.
Rect RDUICliper::getPercentClipRect() const
{
    return ClipRectGeometry::fractionOf(m_cliprect, frame().size);
}

double RDUICliper::getclipRectScale() const
{
    // A non-positive reference width gives 0 rather than a division by zero.
    if (m_oFrame.width() <= 0)
        return 0;
    // Example: a 1920-wide video in a 640-point reference frame gives 3 video pixels per point,
    // rounded to single precision.
    return float(m_videoSize.width / m_oFrame.width());
}

Rect RDUICliper::getclipRect() const
{
    return ClipRectGeometry::scaled(m_cliprect, getclipRectScale());
}

void RDUICliper::setclipEDGE(const Rect &rect)
{
    m_cliprect = rect;
    update();
}

void RDUICliper::ChangeclipEDGE(float dx1, float dx2, float dy1, float dy2)
{
    bool clamped = false;
    // movedEdges reports through `clamped` whether it had to pull the rectangle back inside
    // m_oFrame.size.
    m_cliprect = ClipRectGeometry::movedEdges(m_cliprect, dx1, dx2, dy1, dy2, m_oFrame.size, &clamped);
    if (!clamped)
        update();
}

// Lays the strips only. Callers store m_cliprect themselves.
void RDUICliper::showRect(const Rect &rect)
{
    RDCropTmpView::layAround(rect, frame().size, m_leftView, m_rightView, m_topView, m_bottomView);
}

void RDUICliper::readBackShownRect()
{
    m_cliprect = RDCropTmpView::rectBetween(m_leftView, m_rightView, m_topView, m_bottomView);
}

int RDUICliper::zoneAt(Point p) const
{
    // The crop handles are easier to catch than the watermark's: 30 points above and below an edge, and
    // 20 either side of an edge's centre. The pointer is judged in single precision.
    return ClipRectGeometry::zoneAt(m_cliprect, Point{float(p.x), float(p.y)}, 30, 20);
}

void RDUICliper::mouseDown(const platform::MouseEvent &event)
{
    // The delegate hears of the press with an empty rectangle.
    if (m_delegate)
        m_delegate->actionMoveBeginForRDUICliperBlock(this, Rect{});
    const Point p = event.locationInView;
    m_touchBeginPoint = p;
    // The user grabs what is on screen, even when a reset of the stored rectangle has not been drawn yet.
    readBackShownRect();
    const int zone = zoneAt(p);
    // A press outside every zone keeps the zone as mouseUp left it, 0.
    if (zone != 0)
        m_cropTouchPoint = zone;
    // For a move, stores the grip offset from the bottom-left corner. Example: a press at (150,
    // 120) on a rectangle at (100, 100) stores 50 and 20.
    if (zone == 9) {
        m_left = float(float(p.x) - m_cliprect.minX());
        m_bottom = float(float(p.y) - m_cliprect.minY());
    }
    platform::log("RDUICliper press: frame %.1f x %.1f, zone %d, rect %.1f %.1f %.1f %.1f", frame().width(),
                  frame().height(), m_cropTouchPoint, m_cliprect.minX(), m_cliprect.minY(),
                  m_cliprect.width(), m_cliprect.height());
}

void RDUICliper::moveTo(Point p)
{
    // The new origin is the pointer minus the grip offset; movedWithin keeps it inside the
    // overlay.
    m_cliprect = ClipRectGeometry::movedWithin(m_cliprect, Point{p.x - m_left, p.y - m_bottom}, frame().size);
}

void RDUICliper::mouseDragged(const platform::MouseEvent &event)
{
    const Size size = frame().size;
    // The pointer is clamped first, so dragging outside acts as if on the nearest side.
    const Point p{std::clamp(event.locationInView.x, 0.0, size.width),
                  std::clamp(event.locationInView.y, 0.0, size.height)};
    // Mode 2 routes every zone through mouseMove instead.
    if (m_crop_Type == 2) {
        mouseMove(p);
        return;
    }
    if (m_cropTouchPoint == 9)
        moveTo(p);
    else
        m_cliprect = ClipRectGeometry::resizedByHandle(m_cliprect, m_cropTouchPoint, p, kMinDragSide);
    finishDragStep();
}

void RDUICliper::mouseMove(Point p)
{
    const Size size = frame().size;
    // Without a video size the overlay's own shape stands in (it is laid over the picture's aspect).
    float ratio = 1;
    if (m_videoSize.width > 0 && m_videoSize.height > 0)
        ratio = float(m_videoSize.width) / float(m_videoSize.height);
    else if (size.width > 0 && size.height > 0)
        ratio = float(size.width / size.height);

    const int zone = m_cropTouchPoint;
    // By the flags below, zone 1 is the top-left corner, 2 top-right, 3 bottom-left and 4
    // bottom-right. Edge middles change nothing here but still redraw and report.
    if (zone >= 1 && zone <= 4) {
        const bool top = zone == 1 || zone == 2;
        const bool leftSide = zone == 1 || zone == 3;
        // The height is measured from the fixed opposite side. A pointer past that side gives a
        // negative height, which the floor below lifts.
        float hgt = float(top ? p.y - m_cliprect.minY() : m_cliprect.maxY() - p.y);
        // The width follows the height; the height is limited so that the moving side stays inside.
        const double room = leftSide ? m_cliprect.maxX() : size.width - m_cliprect.minX();
        // Example: at ratio 16/9 with maxX 300 and a left corner dragged to height 200, the width
        // would be 355.6. The height becomes 300/1.78 = 168.75 and the width 300.
        if (ratio * hgt > room)
            hgt = float(room / ratio);
        const float wid = ratio * hgt;
        // The floors apply to each side separately, so near the minimum size the aspect is not
        // kept.
        m_cliprect = ClipRectGeometry::resizedFromCorner(
            m_cliprect, zone, std::max(double(wid), kMinDragSide), std::max(double(hgt), kMinDragSide));
    } else if (zone == 9) {
        moveTo(p);
    }
    finishDragStep();
}

void RDUICliper::finishDragStep()
{
    // Lays the strips first, so the shown rectangle matches the stored one before the redraw and
    // the report.
    showRect(m_cliprect);
    update();
    platform::log("RDUICliper drag: zone %d, rect %.1f %.1f %.1f %.1f", m_cropTouchPoint, m_cliprect.minX(),
                  m_cliprect.minY(), m_cliprect.width(), m_cliprect.height());
    if (m_delegate)
        m_delegate->actionMovedForRDUICliperBlock(this, m_cliprect);
}

void RDUICliper::mouseUp(const platform::MouseEvent &event)
{
    m_cropTouchPoint = 0;
    platform::log("RDUICliper release: rect %.1f %.1f %.1f %.1f", m_cliprect.minX(), m_cliprect.minY(),
                  m_cliprect.width(), m_cliprect.height());
    // The end report goes only for file type 1 and a release exactly on the press point, as
    // fractions of the overlay.
    if (m_fileType == 1 && event.locationInView == m_touchBeginPoint && m_delegate)
        m_delegate->actionMoveEndForRDUICliperBlock(this, getPercentClipRect());
}

void RDUICliper::drawRect(QPainter &painter, const Rect &)
{
    // Reads back first, so the handles and outline trace what the strips show even after a
    // stored-only reset.
    readBackShownRect();
    // Edge-middle handles are drawn in every mode but 2.
    ClipRectGeometry::drawHandles(painter, m_cliprect, kHandleColor, m_crop_Type != 2);
    ClipRectGeometry::drawOutline(painter, m_cliprect, kHandleColor);
}
