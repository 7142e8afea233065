/*
 * Turns a style name into an image format and a pop-up index into a style name, writes the
 * player's shown frame to disk, and reads a clip's display size. capture() checks the requested
 * size, allocates a 4-byte-per-pixel buffer of that size and lets the player fill it, then builds
 * a QImage from the BGRA bytes. It then makes the folder, picks a free time-stamped name, and
 * writes through QSaveFile. getVideoSizeForTrack() reads only the clip's source data and gives 0 x
 * 0 when that data is absent or marked as not existing.
 */
#include "toolkit/FrameCapture.h"

#include "media/RDMoviePlayer.h"
#include "model/FileData.h"
#include "model/HelpClass.h"
#include "model/SimpleData.h"
#include "platform/Log.h"
#include "toolkit/OutputNaming.h"
#include "toolkit/SourceProbe.h"

#include <QDir>
#include <QImageWriter>
#include <QSaveFile>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// The comparison is exact and case-sensitive, so "BMP" or "JPG" falls through to PNG.
const char *FrameCapture::formatFor(const QString &style)
{
    if (style == QLatin1String("bmp"))
        return "bmp";
    if (style == QLatin1String("jpg"))
        return "jpg";
    return "png";
}

QString FrameCapture::styleAt(int index)
{
    static const char *const styles[] = {"png", "jpg", "bmp"};
    // The index is checked before the array is read: 3 or -1 gives an empty string.
    return index >= 0 && index < 3 ? QString::fromLatin1(styles[index]) : QString();
}

QString FrameCapture::capture(RDMoviePlayer &player, platform::Size size, const QString &folder,
                              const QDateTime &when, const QString &style)
{
    // The buffer is made from sizes read from the file: bounded, so the product cannot overflow.
    constexpr double kMaxSide = 16384;
    // Written as a negation so that a NaN width or height is rejected too, since every comparison
    // with NaN is false.
    if (!(size.width >= 1 && size.height >= 1 && size.width <= kMaxSide && size.height <= kMaxSide))
        return QString();
    // Rounded to whole pixels, so 1023.6 becomes 1024. The wanted sizes are kept because Snapshot
    // writes the size it produced back into w and h.
    int w = int(std::lround(size.width));
    int h = int(std::lround(size.height));
    const int wantedW = w;
    const int wantedH = h;
    std::vector<uint8_t> buffer;
    try {
        // At most 16384 x 16384 x 4 = 1,073,741,824 bytes; an allocation failure returns an empty
        // path.
        buffer.resize(size_t(w) * size_t(h) * 4);
    } catch (const std::bad_alloc &) {
        return QString();
    }
    // A frame larger than the buffer that was sized from the wanted values is not used.
    if (!player.Snapshot(&w, &h, buffer.data()) || w < 1 || h < 1 || w > wantedW || h > wantedH)
        return QString();
    const QImage picture = SourceProbe::imageFromBgra(buffer.data(), w, h);

    QDir().mkpath(folder);
    const char *format = formatFor(style);
    // An earlier capture of the same second is kept: the new one takes the next free name.
    const QString path =
        OutputNaming::availablePath(folder, HelpClass::createFilename(when), QString::fromLatin1(format));
    // Written to a temporary file and renamed: a failed write leaves nothing behind.
    QSaveFile file(path);
    QImageWriter writer(&file, format);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         writer.write(picture.convertToFormat(QImage::Format_RGB32)) && file.commit();
    if (!written) {
        // Drops the temporary file, so a failed write leaves no file at `path`.
        file.cancelWriting();
        platform::log("Save Image: %d", 0);
        return QString();
    }
    platform::log("%s", "截取当前图片成功");
    return path;
}

platform::Size FrameCapture::getVideoSizeForTrack(const SimpleData &clip)
{
    const FileData *source = clip.sourceData().get();
    if (!source || source->exist() == 0)
        return platform::Size{};
    // The absolute values make a negative stored dimension give a positive size.
    return platform::Size{double(std::abs(source->shownWidth())), double(std::abs(source->height()))};
}
