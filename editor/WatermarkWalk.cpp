/*
 * Fills one engine record per usable watermark through EngineRecords, hands each to the sink and
 * counts every record passed on. The sink's default pathTooLong() only logs a warning. A text
 * item's rendered picture is saved to disk before its record is filled. The saved path is then
 * written back onto the item itself, so walk() changes the items of the list it is given.
 */
#include "editor/WatermarkWalk.h"

#include "editor/RenderCallbacks.h"
#include "model/EngineRecords.h"
#include "model/WaterParam.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Workspace.h"

#include <QColor>
#include <QDir>

void WatermarkWalk::Sink::pathTooLong(const QString &path)
{
    platform::logWarning("watermark path too long: %@", path);
}

QString WatermarkWalk::defaultWaterFolder()
{
    return platform::Workspace::standardFolder(platform::StandardFolder::Movies) + QStringLiteral("/Water");
}

int WatermarkWalk::walk(const QList<std::shared_ptr<WaterParam>> &list, platform::Size videoSize,
                        double overlayWidth, const QString &waterFolder, Sink &sink, int skipIndex,
                        double pixelAspect)
{
    const double w = videoSize.width;
    const double h = videoSize.height;
    int added = 0;
    for (int i = 0; i < list.size(); ++i) {
        WaterParam *item = list[i].get();
        // Null, unticked and skipped entries yield nothing, but i still advances, so file names
        // and skipIndex follow the list's own positions.
        if (!item || !item->selected() || i == skipIndex)
            continue;
        // Both times are converted once per item and shared by the picture and text records below.
        const int64_t start = EngineRecords::microseconds(item->startTime());
        const int64_t end = EngineRecords::microseconds(item->startTime() + item->duration());

        if (item->waterType() == WaterParam::File && !item->waterImagePath().isEmpty()) {
            if (item->isVideo()) {
                VIDEO_WATERMARK_PARAM record;
                if (EngineRecords::fillVideoWatermark(record, *item, w, h)) {
                    sink.addVideo(record);
                    ++added;
                } else {
                    sink.pathTooLong(item->waterImagePath());
                }
            } else {
                IMAGE_WATERMARK_PARAM record;
                if (EngineRecords::fillImageWatermark(record, *item, w, h, start, end)) {
                    sink.addImage(record);
                    ++added;
                } else {
                    sink.pathTooLong(item->waterImagePath());
                }
            }
        }
        // A File item reaches this line after its record and stops here; only Text items go on.
        if (item->waterType() != WaterParam::Text)
            continue;
        if (!item->waterImage().isNull()) {
            // The folder, with any missing parents, is made before each save.
            QDir().mkpath(waterFolder);
            const QString path = platform::qformat("%@/waterImage_%d.png", waterFolder, i);
            if (!RenderCallbacks::saveImage(item->waterImage(), path)) {
                sink.saveFailed(path);
                continue;
            }
            item->setWaterImagePath(path);
            IMAGE_WATERMARK_PARAM record;
            if (EngineRecords::fillImageWatermark(record, *item, w, h, start, end)) {
                sink.addImage(record);
                ++added;
            } else {
                sink.pathTooLong(path);
            }
        } else if (!item->waterText().isEmpty()) {
            if (!item->waterFontColor().isValid())
                item->setWaterFontColor(Qt::white);
            // Worked size: a 1920-wide picture, pixelAspect 1, a 640-point overlay and font size
            // 24 give scale 3 and size 72. A size that is not above 0 and below a million, NaN
            // included, is passed as 0.
            const double shownWidth = pixelAspect > 0 ? w * pixelAspect : w;
            const double scale = overlayWidth > 0 ? shownWidth / overlayWidth : 1.0;
            const double size = scale * item->waterFontSize();
            TEXT_WATERMARK_PARAM record;
            EngineRecords::fillTextWatermark(record, *item, w, h, size > 0 && size < 1e6 ? int(size) : 0,
                                             start, end);
            sink.addText(record);
            ++added;
        }
    }
    return added;
}
