#pragma once
// What an export works from: copies of the clip record and of the watermark list taken at its start. The
// crop overlay and the watermark panel stay usable while an export runs and write their records at every
// step; a part set up later (the part behind a deleted section) must get what the first part got, or the
// picture changes at the seam and the copy join fails. Main thread only.
#include <QList>

#include <memory>

class SimpleData;
class WaterParam;

class ExportSnapshot
{
public:
    // A new record with every field of `clip`; the descriptions, stream list and subtitle are shared
    // (the format chooser and the subtitle pop-up are off, or hand copies, while an export runs).
    static std::shared_ptr<SimpleData> clip(const SimpleData &clip);
    // New records with every field of each watermark, the picture, the flags and the times included.
    static QList<std::shared_ptr<WaterParam>> watermarks(const QList<std::shared_ptr<WaterParam>> &list);
};
