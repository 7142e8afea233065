/*
 * Builds the copies an export works from. clip() makes a fresh SimpleData field by field from a
 * live record, and watermarks() makes fresh WaterParam records from a live list. clip() sends its
 * single watermark through watermarks(), so both paths copy a watermark the same way.
 */
#include "editor/ExportSnapshot.h"

#include "model/SimpleData.h"
#include "model/WaterParam.h"

std::shared_ptr<SimpleData> ExportSnapshot::clip(const SimpleData &c)
{
    auto s = std::make_shared<SimpleData>();
    s->setDefaultFormat(c.defaultFormat());
    s->setThumbImage(c.thumbImage());
    s->setName(c.name());
    s->setPath(c.path());
    s->setSourceData(c.sourceData());
    s->setTargetData(c.targetData());
    s->setExportStatues(c.exportStatues());
    s->setCutTimeRange_start(c.cutTimeRange_start());
    s->setCutTimeRange_stop(c.cutTimeRange_stop());
    s->setClipRect(c.clipRect());
    s->setConvertCropSize(c.convertCropSize());
    s->setConvertRateAngle(c.convertRateAngle());
    s->setKeepAspectratio(c.keepAspectratio());
    s->setIsTrimFanxuan(c.isTrimFanxuan());
    s->setBrightness(c.brightness());
    s->setContrast(c.contrast());
    s->setSaturation(c.saturation());
    s->setVolume(c.volume());
    s->setHFlip(c.hFlip());
    s->setVFlip(c.vFlip());
    s->setEffectTypes(c.effectTypes());
    // The one watermark goes through watermarks() as a one-item list, and a null watermark stays
    // null.
    s->setWaterParam(c.waterParam() ? watermarks({c.waterParam()}).first() : nullptr);
    s->setSubtitleParam(c.subtitleParam());
    s->setExportPath(c.exportPath());
    s->setExportbeforPath(c.exportbeforPath());
    s->setExportbehandPath(c.exportbehandPath());
    s->setTransitionEffect(c.transitionEffect());
    s->setSelected(c.selected());
    s->setAudioStreamInfos(c.audioStreamInfos());
    return s;
}

QList<std::shared_ptr<WaterParam>> ExportSnapshot::watermarks(const QList<std::shared_ptr<WaterParam>> &list)
{
    QList<std::shared_ptr<WaterParam>> copies;
    for (const auto &item : list) {
        // A null entry stays null in its place. The copies therefore keep the input's length and
        // positions, which WatermarkWalk uses for file names and skipIndex.
        if (!item) {
            copies << nullptr;
            continue;
        }
        // copy() carries the placement and look; the rest is what an export also reads.
        auto w = item->copy();
        w->setWaterImage(item->waterImage());
        w->setSelected(item->selected());
        w->setIsVideo(item->isVideo());
        w->setKeepaspectRatio(item->keepaspectRatio());
        w->setFileDuration(item->fileDuration());
        w->setFileStartTime(item->fileStartTime());
        w->setFileEndTime(item->fileEndTime());
        w->setStartTime(item->startTime());
        w->setDuration(item->duration());
        copies << w;
    }
    return copies;
}
