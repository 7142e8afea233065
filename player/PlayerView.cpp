/*
 * Draws the latest decoded picture in the view: setPicture() keeps it and asks for a repaint,
 * pictureRect() fits its display shape into the bounds, and drawRect() paints the frame's BGRA
 * bytes into that rectangle.
 */
#include "player/PlayerView.h"

#include "platform/Geometry.h"

#include <QPainter>

namespace player {

PlayerView::PlayerView(const platform::Rect &frame, QWidget *parent) : platform::View(frame, parent)
{
    setBackgroundColor(Qt::black);
    setAutoresizingMask(WidthSizable | HeightSizable);
}

void PlayerView::setPicture(std::shared_ptr<const Picture> picture)
{
    m_picture = std::move(picture);
    setNeedsDisplay();
}

platform::Rect PlayerView::pictureRect() const
{
    if (!m_picture || m_picture->width() <= 0 || m_picture->height() <= 0)
        return {};
    const AVRational sar = m_picture->frame->sample_aspect_ratio;
    // A 720x576 frame with a sample aspect ratio of 16/15 is fitted as 768x576; an unset ratio
    // such as 0/1 falls back to 1.0, which means square pixels.
    const double shape = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    return platform::aspectFitRect(platform::Size{m_picture->width() * shape, double(m_picture->height())},
                                   bounds());
}

void PlayerView::drawRect(QPainter &painter, const platform::Rect &)
{
    const platform::Rect target = pictureRect();
    // With no picture or a zero size, nothing is drawn and the black background shows.
    if (target.isEmpty())
        return;
    const AVFrame *f = m_picture->frame.get();
    // BGRA bytes are Qt's ARGB32 on little-endian machines; the frame is opaque, so premultiplied too.
    QImage image(f->data[0], f->width, f->height, f->linesize[0], QImage::Format_ARGB32_Premultiplied);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawImageUpright(painter, target, image);
}

} // namespace player
