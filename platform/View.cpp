/*
 * Gives a Qt widget a frame measured from its parent's bottom-left corner, with y pointing up, and
 * keeps that frame in step with Qt's top-left geometry. setFrame stores the frame and
 * applyGeometry derives the widget geometry from it; readBackGeometry does the reverse when Qt
 * moves or resizes the widget. When a frame's size changes, each View child runs parentResized,
 * which spreads the change over the margins and size its autoresizing mask marks as flexible; a
 * parent that is not a View is watched through an event filter. paintEvent flips the painter so
 * drawRect works in y-up coordinates, and mouse events reach the view's handlers with y-up
 * positions.
 */
#include "platform/View.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace platform {

namespace {

// Spreads `delta` over the flexible parts of one axis (the margin before, the size, the margin after) in
// proportion to their current lengths; equally when they are all zero.
void distribute(double &position, double &length, double oldParentLength, double delta, bool minFlexible,
                bool sizeFlexible, bool maxFlexible)
{
    // Only the parts the mask marks as flexible share delta. Nothing stores the margin after: it
    // is whatever the new parent length leaves over.
    const int count = int(minFlexible) + int(sizeFlexible) + int(maxFlexible);
    if (count == 0 || delta == 0)
        return;
    // A negative position or length counts as zero, which keeps each share the same sign as delta.
    const double minPart = std::max(0.0, position);
    const double sizePart = std::max(0.0, length);
    const double maxPart = std::max(0.0, oldParentLength - position - length);
    // Example: position 10, length 80, old parent 100, delta 20, all three flexible. The parts are
    // 10, 80 and 10 (total 100), so position becomes 12, length becomes 96, and the margin after
    // grows to 12.
    const double total = (minFlexible ? minPart : 0) + (sizeFlexible ? sizePart : 0) + (maxFlexible ? maxPart : 0);
    // When every flexible part is zero, the shares are equal: a delta of 30 over three zero parts
    // moves position by 10 and grows length by 10.
    auto share = [&](double part) { return total > 0 ? delta * part / total : delta / count; };
    const double newPosition = position + (minFlexible ? share(minPart) : 0);
    const double newLength = length + (sizeFlexible ? share(sizePart) : 0);
    position = newPosition;
    // A shrink larger than the size stops the length at 0.
    length = std::max(0.0, newLength);
}

// Runs `draw` with the painter turned the right way up inside `rect`: (0, 0) is its top-left corner and
// y points down, as Qt draws text and images. The painter is restored afterwards.
template <typename Draw> void drawUpright(QPainter &painter, const Rect &rect, double opacity, Draw draw)
{
    // The painter is already flipped to y-up here. Moving to the rect's top edge and flipping
    // again puts the rect's top-left corner at (0, 0).
    painter.save();
    painter.translate(rect.minX(), rect.maxY());
    painter.scale(1, -1);
    // The opacity is multiplied, so the view's alphaValue set in paintEvent still applies.
    painter.setOpacity(painter.opacity() * opacity);
    draw(QRectF(0, 0, rect.width(), rect.height()));
    painter.restore();
}

} // namespace

View::View(QWidget *parent)
    : View(Rect{}, parent)
{
}

View::View(const Rect &frame, QWidget *parent)
    : QWidget(parent)
    , m_frame(frame)
{
    // The parent's resizes are hooked before the first geometry is applied. A view made with a
    // parent is shown at once; one made without a parent stays hidden.
    watchParent();
    applyGeometry();
    if (parent)
        show();
}

View::~View() = default;

Size View::parentSize() const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return Size{};
    // A View parent reports its unrounded frame size, so children lay out against the same
    // fractional size their parent was given. Other widgets report their pixel size.
    if (auto *view = qobject_cast<View *>(parent))
        return view->m_frame.size;
    return Size{double(parent->width()), double(parent->height())};
}

void View::applyGeometry()
{
    // While m_applying is set, readBackGeometry ignores the move and resize events that
    // setGeometry sends during this call. Events that arrive later are caught by
    // readBackGeometry's own comparison.
    m_applying = true;
    // A view with no parent, or one that is a window, takes only its size from the frame; the
    // origin is not used.
    if (!parentWidget() || isWindow()) {
        resize(int(std::lround(m_frame.size.width)), int(std::lround(m_frame.size.height)));
    } else {
        const Size parent = parentSize();
        // Round the edges, not the size, so that views sharing an edge in the frame share it on screen.
        const long left = std::lround(m_frame.minX());
        const long right = std::lround(m_frame.maxX());
        const long top = std::lround(parent.height - m_frame.maxY());
        const long bottom = std::lround(parent.height - m_frame.minY());
        setGeometry(int(left), int(top), int(std::max(0L, right - left)), int(std::max(0L, bottom - top)));
        // This is the parent size the frame was laid out against; parentResized measures the next
        // change from it.
        m_parentSize = parent;
        m_hasParentSize = true;
    }
    m_applying = false;
}

void View::setFrame(const Rect &frame)
{
    const Size oldSize = m_frame.size;
    m_frame = frame;
    applyGeometry();
    // Children and frameDidChange hear only about size changes: a move alone leaves children's
    // parent-relative frames unchanged.
    if (oldSize != m_frame.size) {
        for (View *child : subviews())
            child->parentResized();
        frameDidChange();
    }
    update();
}

void View::setFrameOrigin(Point origin)
{
    setFrame(Rect{origin, m_frame.size});
}

void View::setFrameSize(Size size)
{
    setFrame(Rect{m_frame.origin, size});
}

void View::parentResized()
{
    const Size now = parentSize();
    // On the first layout against a parent, or when its size is unchanged, the frame is only
    // placed again. The parent's height still decides where the view sits in Qt coordinates.
    if (!m_hasParentSize || now == m_parentSize) {
        applyGeometry();
        return;
    }
    const View *parent = superview();
    Rect frame = m_frame;
    // When the View parent has autoresizing off, the frame stays as it is. setFrame then keeps its
    // distance from the parent's bottom edge, because the y conversion uses the new height.
    if (!parent || parent->autoresizesSubviews()) {
        const int mask = m_autoresizingMask;
        distribute(frame.origin.x, frame.size.width, m_parentSize.width, now.width - m_parentSize.width,
                   mask & MinXMargin, mask & WidthSizable, mask & MaxXMargin);
        distribute(frame.origin.y, frame.size.height, m_parentSize.height, now.height - m_parentSize.height,
                   mask & MinYMargin, mask & HeightSizable, mask & MaxYMargin);
    }
    setFrame(frame); // also re-derives the Qt geometry against the new parent height
}

void View::readBackGeometry()
{
    if (m_applying)
        return;
    Rect frame = m_frame;
    const QRect g = geometry();
    if (!parentWidget() || isWindow()) {
        frame.size = Size{double(g.width()), double(g.height())};
    } else {
        const Size parent = parentSize();
        const long left = std::lround(m_frame.minX());
        const long right = std::lround(m_frame.maxX());
        const long top = std::lround(parent.height - m_frame.maxY());
        const long bottom = std::lround(parent.height - m_frame.minY());
        // A geometry equal to what the frame rounds to is this view's own placement coming back.
        // Reading it back would replace the fractional frame with whole pixels.
        if (g == QRect(int(left), int(top), int(right - left), int(bottom - top)))
            return;
        // Converts top-left to bottom-left: with parent height 100, a widget at y 70 and height 20
        // gets frame y 10.
        frame = makeRect(g.x(), parent.height - g.y() - g.height(), g.width(), g.height());
        m_parentSize = parent;
        m_hasParentSize = true;
    }
    if (frame == m_frame)
        return;
    const Size oldSize = m_frame.size;
    m_frame = frame;
    if (oldSize != m_frame.size) {
        for (View *child : subviews())
            child->parentResized();
        frameDidChange();
    }
}

void View::watchParent()
{
    QWidget *parent = parentWidget();
    if (m_watchedParent == parent)
        return;
    // The filter is removed from the old parent first, so a view that has been moved to another
    // parent stops reacting to the old parent's resizes.
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = nullptr;
    // A View parent tells its subviews itself; any other widget is watched for its resizes.
    if (parent && !qobject_cast<View *>(parent)) {
        parent->installEventFilter(this);
        m_watchedParent = parent;
    }
}

bool View::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        parentResized();
    // The resize still reaches the parent; the filter only listens.
    return QWidget::eventFilter(watched, event);
}

bool View::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        watchParent();
        // With m_hasParentSize cleared, the new parent's size becomes the baseline and is not
        // taken as a resize of the old parent.
        m_hasParentSize = false;
        applyGeometry();
    }
    return QWidget::event(event);
}

void View::addSubview(QWidget *child)
{
    if (!child)
        return;
    // A child that was hidden explicitly stays hidden. Reparenting hides a widget, so every other
    // child is shown again after it.
    const bool hiddenOnPurpose = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (child->parentWidget() != this)
        child->setParent(this);
    // The subview added last is drawn on top.
    child->raise();
    if (!hiddenOnPurpose)
        child->show();
}

void View::removeFromSuperview()
{
    if (parentWidget())
        setParent(nullptr);
}

View *View::superview() const
{
    return qobject_cast<View *>(parentWidget());
}

QList<View *> View::subviews() const
{
    // Only direct children that are Views are listed, so plain widgets placed inside are never
    // autoresized.
    return findChildren<View *>(QString(), Qt::FindDirectChildrenOnly);
}

void View::setNeedsDisplay(bool needed)
{
    // false does nothing; it does not cancel an update that is already pending.
    if (needed)
        update();
}

void View::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void View::setBorderWidth(double width)
{
    m_borderWidth = width;
    update();
}

void View::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void View::setAlphaValue(double alpha)
{
    m_alphaValue = std::clamp(alpha, 0.0, 1.0);
    update();
}

Point View::convertPointFromWindow(Point windowPoint) const
{
    const QWidget *top = window();
    // Window points are y-up from the window's bottom edge: in a window 400 high, (10, 50) becomes
    // Qt's (10, 350).
    const QPointF inTop(windowPoint.x, top->height() - windowPoint.y);
    return fromQt(mapFrom(top, inTop));
}

Point View::convertPointToWindow(Point viewPoint) const
{
    const QWidget *top = window();
    const QPointF inTop = mapTo(top, toQt(viewPoint));
    return Point{inTop.x(), top->height() - inTop.y()};
}

Point View::convertPoint(Point point, const View *fromView) const
{
    // A null view means the point is already in window coordinates. Otherwise the conversion goes
    // through the window.
    if (!fromView)
        return convertPointFromWindow(point);
    return convertPointFromWindow(fromView->convertPointToWindow(point));
}

QRectF View::toQt(const Rect &r) const
{
    // Example: in a view 100 high, a rect at y 10 with height 20 has its Qt top at 70.
    return QRectF(r.minX(), height() - r.maxY(), r.width(), r.height());
}

namespace {

std::function<void(const View::DrawnText &)> &drawnTextObserver()
{
    // One observer serves every View. Setting a new one replaces the old, and an empty function
    // turns reporting off.
    static std::function<void(const View::DrawnText &)> observer;
    return observer;
}

} // namespace

QFont View::fittingFont(const QFont &font, const QString &text, const QSizeF &room, int flags,
                        int smallestPixelSize)
{
    QFont fitted = font;
    const QRectF area(QPointF(0, 0), room);
    // Half a pixel of slack for rounding.
    auto fits = [&](const QFont &f) {
        const QRectF need = QFontMetricsF(f).boundingRect(area, flags, text);
        return need.width() <= room.width() + 0.5 && need.height() <= room.height() + 0.5;
    };
    // The pixel size drops one step at a time until the text fits, but never below
    // smallestPixelSize, which is returned even if the text still does not fit. Example: start 14,
    // smallest 9, fits at 12 → 12.
    for (int size = QFontInfo(font).pixelSize(); size > smallestPixelSize && !fits(fitted); --size)
        fitted.setPixelSize(size - 1);
    return fitted;
}

void View::setDrawnTextObserver(std::function<void(const DrawnText &)> observer)
{
    drawnTextObserver() = std::move(observer);
}

void View::drawTextUpright(QPainter &painter, const Rect &rect, const QString &text, const QFont &font,
                           const QColor &color, int flags)
{
    drawUpright(painter, rect, 1.0, [&](const QRectF &area) {
        // Not the widget's own direction: "auto" lets the text decide, so Arabic reads right to left and
        // a text with no right-to-left letter (a bracket, a time) left to right, in any surroundings.
        const Qt::LayoutDirection before = painter.layoutDirection();
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        if (drawnTextObserver()) {
            Qt::LayoutDirection direction = painter.layoutDirection();
            // The reported direction follows the layout: a forcing flag wins; otherwise the auto
            // direction is resolved from the text's own letters.
            if (flags & Qt::TextForceLeftToRight)
                direction = Qt::LeftToRight;
            else if (flags & Qt::TextForceRightToLeft)
                direction = Qt::RightToLeft;
            else if (direction == Qt::LayoutDirectionAuto)
                direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
            // The area is mapped through both flips, so the observer gets where the text lands on
            // the device. The widget is null when the painter is not drawing on a widget.
            drawnTextObserver()(DrawnText{text, font, painter.worldTransform().mapRect(area), flags,
                                          dynamic_cast<const QWidget *>(painter.device()), direction});
        }
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(area, flags, text);
        painter.setLayoutDirection(before);
    });
}

void View::drawImageUpright(QPainter &painter, const Rect &rect, const QImage &image, double opacity)
{
    if (image.isNull())
        return;
    drawUpright(painter, rect, opacity, [&](const QRectF &area) { painter.drawImage(area, image); });
}

void View::drawImageUpright(QPainter &painter, const Rect &rect, const QPixmap &pixmap, double opacity)
{
    if (pixmap.isNull())
        return;
    drawUpright(painter, rect, opacity,
                [&](const QRectF &area) { painter.drawPixmap(area, pixmap, QRectF(pixmap.rect())); });
}

// Does nothing here; a subclass draws its content in y-up coordinates and gets the area that needs
// repainting.
void View::drawRect(QPainter &, const Rect &)
{
}

void View::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // alphaValue dims the background, the content and the border, but not the focus ring.
    painter.setOpacity(m_alphaValue);
    const QRectF area(rect());
    QPainterPath shape;
    if (m_cornerRadius > 0)
        shape.addRoundedRect(area, m_cornerRadius, m_cornerRadius);
    else
        shape.addRect(area);
    if (m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0)
        painter.fillPath(shape, m_backgroundColor);

    painter.save();
    // The content is clipped only when the corners are rounded.
    if (m_cornerRadius > 0)
        painter.setClipPath(shape);
    painter.translate(0, height());
    painter.scale(1, -1);
    const QRect dirty = event->rect();
    // Example: in a view 100 high, a dirty Qt rect at y 0 with height 10 becomes y 90.
    drawRect(painter, makeRect(dirty.x(), height() - dirty.y() - dirty.height(), dirty.width(), dirty.height()));
    painter.restore();

    // The border lies on top of the content, inside the bounds, as a layer border does.
    if (m_borderWidth > 0 && m_borderColor.isValid()) {
        const double half = m_borderWidth / 2;
        // A stroke is centred on its path, so insetting by half the width keeps the whole stroke
        // inside the bounds. Width 4 covers pixels 0 to 4, and the corner radius shrinks by the
        // same half.
        const QRectF inner = area.adjusted(half, half, -half, -half);
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        if (m_cornerRadius > 0)
            painter.drawRoundedRect(inner, std::max(0.0, m_cornerRadius - half), std::max(0.0, m_cornerRadius - half));
        else
            painter.drawRect(inner);
    }

    // A view the Tab key reaches shows that it has the keyboard: a dark ring inside its bounds, seen on
    // the blue buttons and the grey panels alike.
    if (hasFocus() && (focusPolicy() & Qt::TabFocus)) {
        // The ring is drawn at full opacity whatever the view's alphaValue.
        painter.setOpacity(1.0);
        painter.setPen(QPen(QColor(20, 20, 20, 220), 2));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = area.adjusted(1, 1, -1, -1);
        const double radius = std::max(0.0, m_cornerRadius - 1);
        painter.drawRoundedRect(ring, radius, radius);
    }
}

MouseEvent View::makeMouseEvent(const QPointF &localPos, const QPointF &windowPos, Qt::MouseButton button,
                                Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int clicks) const
{
    MouseEvent e;
    e.locationInView = fromQt(localPos);
    e.locationInWindow = Point{windowPos.x(), window()->height() - windowPos.y()};
    e.button = button;
    e.buttons = buttons;
    e.modifiers = modifiers;
    e.clickCount = clicks;
    return e;
}

void View::deliverButtonEvent(QMouseEvent *event, void (View::*handler)(const MouseEvent &), int clicks)
{
    // The flag is cleared first, so the event counts as accepted unless the handler sets
    // m_passEventOn during this call. An event that is not accepted goes on to the parent widget.
    m_passEventOn = false;
    (this->*handler)(makeMouseEvent(event->position(), event->scenePosition(), event->button(), event->buttons(),
                                    event->modifiers(), clicks));
    event->setAccepted(!m_passEventOn);
}

void View::mousePressEvent(QMouseEvent *event)
{
    deliverButtonEvent(event, &View::mouseDown, 1);
}

void View::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends press, release, double-click, release, so a double click reaches the view as
    // mouseDown(1), mouseUp, mouseDown(2), mouseUp.
    deliverButtonEvent(event, &View::mouseDown, 2);
}

void View::mouseReleaseEvent(QMouseEvent *event)
{
    deliverButtonEvent(event, &View::mouseUp, 1);
}

void View::mouseMoveEvent(QMouseEvent *event)
{
    m_passEventOn = false;
    const MouseEvent e = makeMouseEvent(event->position(), event->scenePosition(), Qt::NoButton,
                                        event->buttons(), event->modifiers(), 1);
    // With a button held the move is a drag. Without one, Qt delivers moves only when mouse
    // tracking is on.
    if (event->buttons() != Qt::NoButton)
        mouseDragged(e);
    else
        mouseMoved(e);
    event->setAccepted(!m_passEventOn);
}

void View::enterEvent(QEnterEvent *event)
{
    mouseEntered(makeMouseEvent(event->position(), event->scenePosition(), Qt::NoButton, event->buttons(),
                                event->modifiers(), 0));
}

void View::leaveEvent(QEvent *)
{
    // A leave event carries no position, so the cursor's current position is used; it may lie
    // outside the view.
    const QPointF local = mapFromGlobal(QCursor::pos());
    const QPointF inWindow = mapTo(window(), local);
    mouseExited(makeMouseEvent(local, inWindow, Qt::NoButton, Qt::NoButton, Qt::NoModifier, 0));
}

void View::wheelEvent(QWheelEvent *event)
{
    scrollWheel(event);
}

void View::resizeEvent(QResizeEvent *event)
{
    // Catches size changes made by Qt, layouts or the user, so the frame follows them.
    readBackGeometry();
    QWidget::resizeEvent(event);
}

void View::moveEvent(QMoveEvent *event)
{
    readBackGeometry();
    QWidget::moveEvent(event);
}

void View::changeEvent(QEvent *event)
{
    // Repaints on an enable or disable, so drawing that depends on the enabled state is refreshed.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace platform
