#include "profiles/CustomProfileTile.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

namespace {

const QRectF kBadge(4, 4, 72, 72);
// Where the name goes: under the small gear band, inside the badge's rounded corners.
const QRectF kNameArea(9, 24, 62, 48);

struct NameLayout
{
    QFont font;
    int flags = 0;
};

// The largest bold size, 15 pixels at most, at which the whole name fits the area with its words whole;
// a word too long for the area even at the smallest size is broken where it must be.
NameLayout fittedName(const QString &name)
{
    NameLayout layout;
    layout.font = QFont(QStringLiteral("DejaVu Sans"));
    layout.font.setBold(true);
    for (const int wrap : {int(Qt::TextWordWrap), int(Qt::TextWrapAnywhere)}) {
        layout.flags = int(Qt::AlignCenter) | wrap;
        for (int pixels = 15; pixels >= 6; --pixels) {
            layout.font.setPixelSize(pixels);
            const QRectF needed = QFontMetricsF(layout.font).boundingRect(kNameArea, layout.flags, name);
            if (needed.width() <= kNameArea.width() && needed.height() <= kNameArea.height())
                return layout;
        }
    }
    return layout;
}

} // namespace

QImage CustomProfileTile::draw(const QString &name)
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient back(kBadge.topLeft(), kBadge.bottomLeft());
    back.setColorAt(0, QColor(0x4f, 0xc3, 0xf1));
    back.setColorAt(1, QColor(0x15, 0x89, 0xba));
    QPainterPath badge;
    badge.addRoundedRect(kBadge, 12, 12);
    painter.fillPath(badge, back);

    // A band with three slider knobs: a profile of the user's own settings.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(QRectF(14, 9, 52, 12), 3, 3);
    painter.setBrush(QColor(0x1e, 0xa3, 0xdc));
    for (int i = 0; i < 3; ++i) {
        painter.drawRect(QRectF(19 + 16 * i, 14.5, 12, 1.5));
        painter.drawEllipse(QPointF(21 + 16 * i + 4 * (i % 2), 15.25), 2.5, 2.5);
    }

    const NameLayout layout = fittedName(name);
    painter.setPen(Qt::white);
    painter.setFont(layout.font);
    painter.drawText(kNameArea, layout.flags, name);
    painter.end();
    return image;
}

bool CustomProfileTile::write(const QString &name, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!draw(name).save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
