#pragma once
// The picture of a custom profile's tile in the format chooser: the shipped profile pictures' look with
// the profile's name on it, so that custom profiles can be told apart. The name is wrapped, and drawn
// smaller where it needs to be, until all of it fits on the tile. Needs a GUI application (fonts).
#include <QImage>
#include <QString>

class CustomProfileTile
{
public:
    // Pixels on a side, as the shipped pictures.
    static constexpr int Size = 80;

    static QImage draw(const QString &name);
    // Writes draw(name) as a PNG at `path`, all at once: a failed write leaves what was there. Returns
    // whether it was written.
    static bool write(const QString &name, const QString &path);
};
