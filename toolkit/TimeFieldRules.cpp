#include "toolkit/TimeFieldRules.h"

#include "services/LanguageService.h"

#include "model/MusicInfo.h"
#include "model/WaterParam.h"

#include <algorithm>

namespace {
constexpr TimeFieldRules::Verdict kAccept{true, nullptr};
TimeFieldRules::Verdict refuse(const char *key)
{
    return {false, key};
}
} // namespace

TimeFieldRules::Verdict TimeFieldRules::trimStart(double start, double stop)
{
    return stop > start ? kAccept : refuse(VW_KEY("showmessageTime5"));
}

TimeFieldRules::Verdict TimeFieldRules::trimStop(double start, double stop, double duration)
{
    // A stop beyond the end is taken whenever it is after the start.
    if (stop > start)
        return kAccept;
    return refuse(stop > duration ? VW_KEY("showmessageTime2") : VW_KEY("showmessageTime3"));
}

TimeFieldRules::Verdict TimeFieldRules::watermarkStart(float value, float duration, WaterParam &water)
{
    if (value > duration)
        return refuse(VW_KEY("showmessageTime4"));
    if (value > duration - water.duration())
        water.setDuration(duration - value);
    water.setStartTime(value);
    return kAccept;
}

TimeFieldRules::Verdict TimeFieldRules::watermarkDuration(float value, float duration, WaterParam &water)
{
    // Tested before it is stored: a refused duration must not reach the export.
    if (value > duration - water.startTime())
        return refuse(VW_KEY("showmessageTime4"));
    water.setDuration(value);
    return kAccept;
}

TimeFieldRules::Verdict TimeFieldRules::watermarkFileStart(float value, WaterParam &water)
{
    if (value > water.fileDuration())
        return refuse(VW_KEY("showmessageTime4"));
    water.setFileStartTime(value);
    return kAccept;
}

TimeFieldRules::Verdict TimeFieldRules::watermarkFileEnd(float value, WaterParam &water)
{
    if (value > water.fileDuration())
        return refuse(VW_KEY("showmessageTime4"));
    water.setFileEndTime(value);
    return kAccept;
}

TimeFieldRules::Verdict TimeFieldRules::musicAccepted(MusicInfo &music)
{
    const float span = music.positionEnd() - music.positionStart();
    if (!music.prune()) {
        // No part chosen: the music plays from its start for the span, as far as it lasts. Cutting the
        // used length for good would keep a span that shrank and grew again short of music.
        music.setPruneDiration(std::max(0.0f, std::min(span, music.duration())));
    } else if (music.pruneDiration() > span) {
        music.setPruneDiration(span);
    }
    return kAccept;
}

TimeFieldRules::Verdict TimeFieldRules::musicPositionStart(float value, MusicInfo &music)
{
    if (value >= music.positionEnd())
        return refuse(nullptr);
    music.setPositionStart(value);
    return musicAccepted(music);
}

TimeFieldRules::Verdict TimeFieldRules::musicPositionEnd(float value, MusicInfo &music)
{
    if (music.positionStart() >= value)
        return refuse(VW_KEY("showmessageTime3"));
    music.setPositionEnd(value);
    return musicAccepted(music);
}

TimeFieldRules::Verdict TimeFieldRules::musicPruneStart(float value, float musicDuration, MusicInfo &music)
{
    const float end = music.pruneStart() + music.pruneDiration();
    // A start at or past the music's end would leave a used part of no length, or less.
    if (value >= end || value >= musicDuration)
        return refuse(VW_KEY("showmessageTime5"));
    music.setPruneStart(value);
    music.setPruneDiration(std::min(musicDuration - value, end - value));
    return musicAccepted(music);
}

TimeFieldRules::Verdict TimeFieldRules::musicPruneEnd(float value, MusicInfo &music)
{
    const double d = double(value) - double(music.pruneStart());
    if (d <= 0)
        return refuse(VW_KEY("showmessageTime6"));
    music.setPruneDiration(float(d));
    return musicAccepted(music);
}

platform::Rect TimeFieldRules::cropEdit(CropField field, double value, const platform::Rect &c, double W,
                                        double H)
{
    double x = c.minX(), y = c.minY(), w = c.width(), h = c.height();
    switch (field) {
    case CropField::Width:
        w = int(value);
        break;
    case CropField::Height:
        h = int(value);
        break;
    case CropField::Left:
        x = std::min(std::max(value, 0.0), W - w);
        break;
    case CropField::Top:
        y = std::min(std::max(H - h - value, 0.0), H - h);
        break;
    }
    // A typed size that would carry the rectangle past the right or top edge pulls it back inside. The
    // lower bound goes first: a picture under 2 pixels wide or high keeps its whole side.
    w = std::min(std::max(w, 2.0), W);
    h = std::min(std::max(h, 2.0), H);
    return platform::makeRect(std::min(x, W - w), std::min(y, H - h), w, h);
}
