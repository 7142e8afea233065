/*
 * A clickable view that draws a state background image or colour fill, a state image and a wrapped
 * title. Each part is picked from the enabled, hover, pressed and selected flags. The mouse
 * handlers set those flags and ask for a repaint, and drawRect reads them through chosen. A click
 * runs mouseDownAction only when a press inside the bounds is released inside them, and a
 * non-repeating Space press runs it too. The border and corner setters store their values and pass
 * them to the View layer through applyLayer.
 */
#include "controls/PNQButton.h"

#include "controls/ImageView.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "services/ResourceService.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

PNQButton::PNQButton(const platform::Rect &frame, QWidget *parent) : platform::View(frame, parent)
{
    setFont(platform::FontAlias::systemFont(13));
}

PNQButton::~PNQButton() = default;

void PNQButton::setStateImages(const QString &stem)
{
    // Each file name is the stem plus a state suffix, so a stem of "Play" loads "Play_Normal.png",
    // "Play_On.png" and so on. m_selectedImage is not set here, so drawRect falls back to the
    // normal image for a selected button.
    m_normalImage = ResourceService::imageWithfileName(stem + QStringLiteral("_Normal.png"));
    m_onImage = ResourceService::imageWithfileName(stem + QStringLiteral("_On.png"));
    m_downImage = ResourceService::imageWithfileName(stem + QStringLiteral("_Down.png"));
    m_disAbleImage = ResourceService::imageWithfileName(stem + QStringLiteral("_Disable.png"));
    update();
}

void PNQButton::setStateBackgroundImages(const QString &stem, const QString &extension)
{
    m_normalBackgroundImage =
        ResourceService::imageWithfileName(stem + QStringLiteral("_Normal") + extension);
    m_onBackgroundImage = ResourceService::imageWithfileName(stem + QStringLiteral("_On") + extension);
    m_downBackgroundImage = ResourceService::imageWithfileName(stem + QStringLiteral("_Down") + extension);
    // The selected background reuses the down image, so a selected button looks pressed while the
    // pointer is away.
    m_selectedBackgroundImage = m_downBackgroundImage;
    m_disAbleBackgroundImage =
        ResourceService::imageWithfileName(stem + QStringLiteral("_Disable") + extension);
    update();
}

void PNQButton::setBordColor(const QColor &color)
{
    m_bordColor = color;
    // Each setter reapplies all three values, so setting the colour or width before the radius
    // still takes effect once a positive radius arrives.
    applyLayer();
}

void PNQButton::setBorderWidth(double width)
{
    m_borderWidth = width;
    applyLayer();
}

void PNQButton::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    applyLayer();
}

// The layer look is the View's; a radius of 0 leaves the layer as it is.
void PNQButton::applyLayer()
{
    if (m_cornerRadius <= 0)
        return;
    // An invalid, default-constructed colour means no border: the width is forced to 0 even if
    // setBorderWidth gave a larger one.
    if (m_bordColor.isValid()) {
        View::setBorderColor(m_bordColor);
        View::setBorderWidth(m_borderWidth);
    } else {
        View::setBorderWidth(0);
    }
    View::setCornerRadius(m_cornerRadius);
}

void PNQButton::setContentTitle(const QString &title)
{
    m_contentTitle = title;
    update();
}

void PNQButton::setSelected(bool selected)
{
    m_selected = selected;
    repaint();
}

void PNQButton::mouseEntered(const platform::MouseEvent &)
{
    // m_isUp is set while the pointer is over the button, and chosen treats it as hover.
    m_isUp = true;
    if (isEnabled() && mouseEnteredCallback)
        mouseEnteredCallback(this);
    if (m_underLine)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    update();
}

void PNQButton::mouseExited(const platform::MouseEvent &)
{
    m_isUp = false;
    if (isEnabled() && mouseExitedCallback)
        mouseExitedCallback(this);
    setCursor(Qt::ArrowCursor);
    update();
}

void PNQButton::mouseDown(const platform::MouseEvent &)
{
    m_isDown = true;
    update();
}

void PNQButton::mouseUp(const platform::MouseEvent &event)
{
    // The press must have begun here and the release be over the button as it is now, so a button that
    // was moved or resized since it was made still clicks over its whole area.
    const bool click = m_isDown && bounds().contains(event.locationInView);
    // The pressed look is cleared whether or not the release counts as a click, so dragging off
    // before releasing cancels the click.
    m_isDown = false;
    update();
    if (click && isEnabled() && mouseDownAction)
        mouseDownAction(this);
}

void PNQButton::keyPressEvent(QKeyEvent *event)
{
    // Other keys and held-Space repeats go to View; the action fires on the press itself, once per
    // press.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        View::keyPressEvent(event);
        return;
    }
    if (isEnabled() && mouseDownAction)
        mouseDownAction(this);
}

void PNQButton::mouseDragged(const platform::MouseEvent &event)
{
    // Only logs; a drag changes no state, so m_isDown stays set until mouseUp.
    platform::log("%s x:%f", "-[PNQButton mouseDragged:]", event.locationInWindow.x);
}

QImage PNQButton::chosen(const QImage &normal, const QImage &on, const QImage &down, const QImage &selected,
                         const QImage &disabled) const
{
    // Disabled beats everything and hover beats selected, so a selected button under the pointer
    // shows on or down. Enabled, selected, not hovered and not pressed gives the selected image.
    if (!isEnabled())
        return disabled;
    if (m_isUp)
        return m_isDown ? down : on;
    if (m_selected)
        return selected;
    return m_isDown ? down : normal;
}

void PNQButton::drawRect(QPainter &painter, const platform::Rect &)
{
    const platform::Rect area = bounds();
    const platform::Size b = area.size;

    QImage image = chosen(m_normalImage, m_onImage, m_downImage, m_selectedImage, m_disAbleImage);
    // A state with no loaded file, such as a missing _On image, would otherwise draw no image at
    // all.
    if (image.isNull())
        image = m_selected && !m_selectedImage.isNull() ? m_selectedImage : m_normalImage;

    const QImage background = chosen(m_normalBackgroundImage, m_onBackgroundImage, m_downBackgroundImage,
                                     m_selectedBackgroundImage, m_disAbleBackgroundImage);
    // A background image wins over the fill, and an invalid fill colour paints nothing.
    if (!background.isNull()) {
        drawImageUpright(painter, area, background);
    } else {
        const QColor fill = isEnabled() ? m_backGroundColor : m_disAblebackGroundColor;
        if (fill.isValid())
            painter.fillRect(platform::toQRectF(area), fill);
    }

    const platform::Size i = ImageView::imageSize(image);
    double titleWidth = 0;
    // The blanks that open a title keep it off an image at the left edge. A title read right to left
    // would put them at its right end, so they become a gap of their width before it.
    QString title = m_contentTitle;
    QString gap;
    // Position 1 puts the image at x = 0, which is the only layout where the leading blanks
    // matter.
    if (m_contentImagePosition == 1 && !image.isNull() && title.isRightToLeft()) {
        qsizetype blanks = 0;
        while (blanks < title.size() && title.at(blanks) == u' ')
            ++blanks;
        gap = title.left(blanks);
        title = title.mid(blanks);
    }
    if (!title.isEmpty()) {
        if (!m_contentColor.isValid())
            m_contentColor = Qt::white;
        const QColor color = isEnabled() ? m_contentColor : QColor(173, 173, 173);
        // A title too long for the room beside the image is drawn smaller (never under 10 px).
        const double gapWidth = gap.isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(gap);
        // With width 100, a 20-wide image, no left icon and no gap, the title gets 80 of room.
        const double room = image.isNull() && m_leftIconWidth == 0
                                ? b.width - m_titleRightMargin
                                : b.width - i.width - m_leftIconWidth - gapWidth;
        const QFont titleFont = fittingFont(font(), title, QSizeF(room, b.height), Qt::TextWordWrap);
        const QRectF measured =
            QFontMetricsF(titleFont).boundingRect(QRectF(0, 0, room, b.height), Qt::TextWordWrap, title);
        const double w = measured.width();
        const double h = measured.height();
        const double y = (b.height - h) / 2;
        double x = 0;
        if (image.isNull() && m_leftIconWidth == 0) {
            if (!m_titlePosition) {
                // Centred, but pulled left to keep the right margin and never below 0. With width
                // 100, w 60 and margin 30: min(20, 10) gives x = 10.
                x = std::max(0.0, std::min((b.width - w) / 2, b.width - m_titleRightMargin - w));
            } else {
                x = std::max(0.0, measured.x());
                if (m_titlePosition->left() != 0)
                    x += m_titlePosition->left();
                if (m_titlePosition->right() != 0)
                    x += b.width - w - m_titlePosition->right();
            }
        } else {
            double group = w + i.width;
            if (m_leftIconWidth > 0)
                group += m_leftIconWidth;
            // Position 1 puts the title right after the image and gap. Otherwise the group of
            // title, image and icon is centred. With width 100, w 40 and a 20-wide image, the
            // group is 60, and the default case gives x = 20 + 20 = 40.
            if (m_contentImagePosition == 1)
                x = i.width + gapWidth;
            else if (m_contentImagePosition == 2)
                x = (b.width - group) / 2;
            else
                x = (b.width - group) / 2 + i.width + m_leftIconWidth;
        }
        const platform::Rect titleRect = platform::makeRect(x, y, w, h);
        drawTextUpright(painter, titleRect, title, titleFont, color, Qt::TextWordWrap);
        if (m_underLine) {
            // Under the text: the bottom edge of its rectangle, y being upwards here.
            painter.save();
            painter.setPen(QPen(color, 1));
            painter.drawLine(QPointF(x, y), QPointF(x + w, y));
            painter.restore();
        }
        // The default image position centres title and image together. With no title this stays 0,
        // so the image is centred alone.
        titleWidth = w;
    }

    if (!image.isNull()) {
        double x = 0;
        if (m_contentImagePosition == 1)
            x = 0;
        else if (m_contentImagePosition == 2)
            x = b.width - i.width;
        else
            x = (b.width - (titleWidth + i.width)) / 2;
        drawImageUpright(painter, platform::makeRect(x, (b.height - i.height) / 2, i.width, i.height), image);
    }
}
