#include "editor/tools/QYTextFiledCenter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double kMargin = 2;

// How far the letters of `text` reach above (negative) and below the baseline, at least as far as a
// capital H and a g, so the height stays put while the user types ordinary letters.
std::pair<double, double> letterSpan(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const QRectF usual = metrics.tightBoundingRect(QStringLiteral("Hg"));
    const QRectF ink = text.trimmed().isEmpty() ? usual : metrics.tightBoundingRect(text);
    return {std::min(usual.top(), ink.top()), std::max(usual.bottom(), ink.bottom())};
}

// The space the font keeps above its letters' top, less the margin: the text is drawn that much higher.
double raiseOf(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).ascent() + letterSpan(text, font).first - kMargin;
}

} // namespace

QYTextFiledCenter::QYTextFiledCenter(QWidget *parent) : View(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QYTextFiledCenter::setStringValue(const QString &text)
{
    if (text == m_stringValue)
        return;
    m_stringValue = text;
    update();
}

void QYTextFiledCenter::setTextFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    update();
}

void QYTextFiledCenter::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    update();
}

void QYTextFiledCenter::drawContent(QPainter &painter, platform::Size size, bool opaque) const
{
    painter.save();
    painter.translate(0, size.height);
    painter.scale(1, -1);
    painter.setFont(m_font);
    QColor colour = m_textColor;
    if (opaque)
        colour.setAlpha(255);
    painter.setPen(colour);
    const double raise = raiseOf(m_stringValue, m_font);
    painter.drawText(QRectF(0, -raise, size.width, size.height + raise),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_stringValue);
    painter.restore();
}

void QYTextFiledCenter::drawRect(QPainter &painter, const platform::Rect &)
{
    drawContent(painter, bounds().size);
}

QSizeF QYTextFiledCenter::fittedSize(const QString &text, const QFont &font, double width, double height)
{
    if (text.isEmpty())
        return QSizeF(0, 2 * kMargin);
    const QFontMetricsF metrics(font);
    const QRectF lines = metrics.boundingRect(QRectF(0, 0, width, height), Qt::TextWordWrap, text);
    const int count = std::max(1, qRound(lines.height() / metrics.height()));
    const auto [top, bottom] = letterSpan(text, font);
    return QSizeF(lines.width(), (count - 1) * metrics.lineSpacing() + bottom - top + 2 * kMargin);
}
