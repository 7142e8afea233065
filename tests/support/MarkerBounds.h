#pragma once
// Where the fixture's green corner marker lies in a picture the application drew or wrote (a snapshot,
// a thumbnail): its bounds, whose shape tells the pixel shape the picture was drawn at.
#include <QColor>
#include <QImage>
#include <QRect>

inline QRect markerBounds(const QImage &picture)
{
    QRect found;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.green() > 180 && c.red() < 90 && c.blue() < 90)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}
