// The C entry points of libMediaCore: each looks its handle up in the job table and forwards to the
// object behind it. An unknown handle gets the call's failure value and nothing else happens.
#include "engine/ConversionJob.h"
#include "engine/EngineLog.h"
#include "engine/JobTable.h"
#include "engine/MediaProbe.h"
#include "engine/SubtitleCharset.h"
#include "engine/SubtitleCues.h"
#include "media/MediaEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

using engine::ConversionJob;
using engine::JobTable;
using engine::MediaProbe;

namespace {

// Lookups return shared ownership, so the object outlives the call even if Close drops its handle
// during the call.
std::shared_ptr<ConversionJob> job(MEDIA_HANDLE h)
{
    return JobTable::instance().find<ConversionJob>(h);
}

std::shared_ptr<MediaProbe> probe(MEDIA_HANDLE h)
{
    return JobTable::instance().find<MediaProbe>(h);
}

// Runs `call` on the job of `h`, keeping the cause of its failure, or answers MEDIA_ERR_HANDLE.
template <class Call> int withJob(MEDIA_HANDLE h, Call call)
{
    auto j = job(h);
    return j ? j->recordCause([&] { return call(*j); }) : MEDIA_ERR_HANDLE;
}

// Lists the audio streams of a probed file (see apiMediaConvertGetAudioStreamInfo).
int describeAudioStreams(MediaProbe &probe, int *count, AUDIO_STREAM_INFO *infos)
{
    if (!count)
        return MEDIA_ERR_ARGUMENT;
    // Entries follow InputFile's audio stream order and carry the stream index rather than the
    // position in this list.
    const std::vector<int> &streams = probe.input().audioStreams();
    // With `infos` null only the count is answered, so a caller can size its array and call again.
    if (!infos) {
        *count = int(streams.size());
        return MEDIA_OK;
    }
    // Fills the smaller of *count and the stream count, never fewer than 0. Three streams with
    // *count 5 fill and report 3, and a *count of -1 fills none.
    int filled = std::max(0, std::min(*count, int(streams.size())));
    for (int i = 0; i < filled; ++i)
        probe.describeAudio(streams[i], &infos[i]);
    *count = filled;
    return MEDIA_OK;
}

} // namespace

extern "C" {

MEDIA_HANDLE MediaOpen(const char *path)
{
    // The probe enters the table only after open succeeds, so a bad or empty path leaves no handle
    // behind.
    if (!path || !*path)
        return nullptr;
    auto p = std::make_shared<MediaProbe>();
    if (p->open(path) < 0)
        return nullptr;
    return JobTable::instance().add(p);
}

int MediaGetInfo(MEDIA_HANDLE h, AUDIO_STREAM_INFO *audio, VIDEO_STREAM_INFO *video)
{
    auto p = probe(h);
    if (!p)
        return MEDIA_ERR_HANDLE;
    engine::InputFile &in = p->input();
    // Only the first audio stream and the chosen video stream are described. A structure whose
    // stream is absent is left as it was, and the call still answers MEDIA_OK.
    if (audio && !in.audioStreams().empty())
        p->describeAudio(in.audioStreams().front(), audio);
    if (video && in.videoStream() >= 0)
        p->describeVideo(in.videoStream(), video);
    return MEDIA_OK;
}

int MediaGetAudioStreamInfo(MEDIA_HANDLE h, int *count, AUDIO_STREAM_INFO *infos)
{
    auto p = probe(h);
    return p ? describeAudioStreams(*p, count, infos) : MEDIA_ERR_HANDLE;
}

int64_t MediaGetDuration(MEDIA_HANDLE h)
{
    auto p = probe(h);
    // An unknown handle reads as a duration of 0, the same as an input with no duration.
    return p ? p->duration() : 0;
}

// `flags` is ignored, and the picture always comes out as BGRA at the requested size.
int MediaSnapshot(MEDIA_HANDLE h, int64_t time, int width, int height, uint8_t *buffer, int flags)
{
    (void)flags;
    auto p = probe(h);
    return p ? p->snapshot(time, width, height, buffer) : MEDIA_ERR_HANDLE;
}

int MediaClose(MEDIA_HANDLE h)
{
    // The probe lives on only while some call still holds it.
    return JobTable::instance().remove<MediaProbe>(h) ? MEDIA_OK : MEDIA_ERR_HANDLE;
}

int MediaGetSubtitleText(const char *path, char *charset, int charsetSize, char *text, int *size)
{
    if (!path || !*path || !size)
        return MEDIA_ERR_ARGUMENT;
    engine::SubtitleCharset::Text read;
    // The whole file is read and converted on every call, so the size query and the copy each read
    // it.
    if (int r = engine::SubtitleCharset::readFile(path, read); r < 0)
        return r;
    // snprintf cuts the name to charsetSize - 1 bytes and always ends it with a NUL.
    if (charset && charsetSize > 0)
        snprintf(charset, size_t(charsetSize), "%s", read.charset.c_str());
    // With `text` null *size receives the UTF-8 length. Otherwise at most *size bytes are copied
    // with no NUL added, and *size becomes the number copied.
    if (!text) {
        *size = int(read.utf8.size());
        return MEDIA_OK;
    }
    const int copied = std::max(0, std::min(*size, int(read.utf8.size())));
    memcpy(text, read.utf8.data(), size_t(copied));
    *size = copied;
    return MEDIA_OK;
}

int MediaCheckSubtitleCues(const char *path)
{
    return path && *path ? engine::SubtitleCues::check(path) : MEDIA_ERR_ARGUMENT;
}

// A failed allocation gives a null handle instead of letting the exception leave through the C
// interface.
MEDIA_HANDLE apiMediaConvertCreate(void)
{
    try {
        return JobTable::instance().add(std::make_shared<ConversionJob>());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

int apiMediaConvertSetInputMedia(MEDIA_HANDLE h, const char *path)
{
    return withJob(h,
                   [&](ConversionJob &j) { return path && *path ? j.setInput(path) : MEDIA_ERR_ARGUMENT; });
}

int64_t apiMediaConvertGetDuration(MEDIA_HANDLE h)
{
    auto j = job(h);
    // Bypasses withJob, so no cause is recorded, and a job without an input reads as 0, like an
    // unknown handle.
    return j && j->hasInput() ? j->probe().duration() : 0;
}

int apiMediaConvertGetAudioStreamInfo(MEDIA_HANDLE h, int *count, AUDIO_STREAM_INFO *infos)
{
    return withJob(h, [&](ConversionJob &j) {
        // An input must be set first; the int cast gives both branches of the conditional one
        // type.
        return j.hasInput() ? describeAudioStreams(j.probe(), count, infos) : int(MEDIA_ERR_ARGUMENT);
    });
}

int apiMediaConvertGetVideoStreamInfo(MEDIA_HANDLE h, int *count, VIDEO_STREAM_INFO *infos)
{
    return withJob(h, [&](ConversionJob &j) {
        // Each return is cast to int because every return of a lambda must give the same type.
        if (!j.hasInput() || !count)
            return int(MEDIA_ERR_ARGUMENT);
        const std::vector<int> &streams = j.probe().input().videoStreams();
        if (!infos) {
            *count = int(streams.size());
            return int(MEDIA_OK);
        }
        // Applies describeAudioStreams' counting rule to the video streams.
        int filled = std::max(0, std::min(*count, int(streams.size())));
        for (int i = 0; i < filled; ++i)
            j.probe().describeVideo(streams[size_t(i)], &infos[i]);
        *count = filled;
        return int(MEDIA_OK);
    });
}

int apiMediaConvertSetVcodec(MEDIA_HANDLE h, const char *name)
{
    // The codec name goes through as given, null included, and the output settings decide what
    // they accept.
    return withJob(h, [&](ConversionJob &j) { return j.output().setVideoCodec(name); });
}

int apiMediaConvertSetAcodec(MEDIA_HANDLE h, const char *name)
{
    return withJob(h, [&](ConversionJob &j) { return j.output().setAudioCodec(name); });
}

int apiMediaConvertSetVideoFrameSize(MEDIA_HANDLE h, int width, int height)
{
    return withJob(h, [&](ConversionJob &j) { return j.output().setFrameSize(width, height); });
}

int apiMediaConvertSetVideoFps(MEDIA_HANDLE h, double fps)
{
    return withJob(h, [&](ConversionJob &j) { return j.output().setFps(fps); });
}

int apiMediaConvertSetVideoBitrate(MEDIA_HANDLE h, int kbps)
{
    return withJob(h, [&](ConversionJob &j) { return j.output().setVideoBitrate(kbps); });
}

int apiMediaConvertSetAudioBitrate(MEDIA_HANDLE h, int kbps)
{
    return withJob(h, [&](ConversionJob &j) { return j.output().setAudioBitrate(kbps); });
}

int apiMediaConvertSetAudioEncodeContext(MEDIA_HANDLE h, int channels, int sampleRate)
{
    return withJob(h,
                   [&](ConversionJob &j) { return j.output().setAudioEncodeContext(channels, sampleRate); });
}

int apiMediaConvertSetAudioIndex(MEDIA_HANDLE h, int index)
{
    return withJob(h, [&](ConversionJob &j) { return j.setAudioIndex(index); });
}

int apiMediaConvertSetMaineAudioVolume(MEDIA_HANDLE h, double volume)
{
    return withJob(h, [&](ConversionJob &j) { return j.setMainAudioVolume(volume); });
}

int apiMediaConvertDisableMainAudio(MEDIA_HANDLE h)
{
    return withJob(h, [&](ConversionJob &j) { return j.disableMainAudio(); });
}

// Takes no handle and does not go through withJob, so no job records a cause for it.
void apiMediaConvertSetDrawTextCallback(MEDIA_DRAW_TEXT_CALLBACK callback)
{
    ConversionJob::setDrawTextCallback(callback);
}

int apiMediaConvertHFlipStatus(MEDIA_HANDLE h, int on)
{
    return withJob(h, [&](ConversionJob &j) { return j.setHFlip(on); });
}

int apiMediaConvertVFlipStatus(MEDIA_HANDLE h, int on)
{
    return withJob(h, [&](ConversionJob &j) { return j.setVFlip(on); });
}

int apiMediaConvertSetRotateAngle(MEDIA_HANDLE h, int degrees)
{
    return withJob(h, [&](ConversionJob &j) { return j.setRotation(degrees); });
}

int apiMediaConvertAdjustBCS(MEDIA_HANDLE h, int brightness, int contrast, int saturation)
{
    return withJob(h, [&](ConversionJob &j) { return j.adjustColour(brightness, contrast, saturation); });
}

int apiMediaConvertAddImageEffect(MEDIA_HANDLE h, int effectId)
{
    return withJob(h, [&](ConversionJob &j) { return j.addEffect(effectId); });
}

int apiMediaConvertSetCropSize(MEDIA_HANDLE h, RECT margins)
{
    return withJob(h, [&](ConversionJob &j) { return j.setCrop(margins); });
}

int apiMediaConvertSetSubtitle(MEDIA_HANDLE h, SUBTITLE_PARAM subtitle)
{
    return withJob(h, [&](ConversionJob &j) { return j.setSubtitle(subtitle); });
}

int apiMediaConvertAddImageWatermask(MEDIA_HANDLE h, IMAGE_WATERMARK_PARAM watermark)
{
    return withJob(h, [&](ConversionJob &j) { return j.addImageWatermark(watermark); });
}

int apiMediaConvertAddVideoWatermark(MEDIA_HANDLE h, VIDEO_WATERMARK_PARAM watermark)
{
    return withJob(h, [&](ConversionJob &j) { return j.addVideoWatermark(watermark); });
}

int apiMediaConvertAddTextWatermask(MEDIA_HANDLE h, TEXT_WATERMARK_PARAM watermark)
{
    return withJob(h, [&](ConversionJob &j) { return j.addTextWatermark(watermark); });
}

int apiMediaConvertAddDubbingMusic(MEDIA_HANDLE h, const char *path, int64_t sourceStart, int64_t sourceEnd,
                                   int64_t timelineStart, int64_t timelineEnd, int fadeIn, int fadeOut,
                                   double volume)
{
    return withJob(h, [&](ConversionJob &j) {
        // The path check runs inside the recorded call, while the times, fades and volume go to
        // the job unchecked.
        if (!path || !*path)
            return int(MEDIA_ERR_ARGUMENT);
        return j.addMusic(path, sourceStart, sourceEnd, timelineStart, timelineEnd, fadeIn, fadeOut, volume);
    });
}

int apiMediaConvertSetCutTime(MEDIA_HANDLE h, int64_t start, int64_t end)
{
    return withJob(h, [&](ConversionJob &j) { return j.setCutTime(start, end); });
}

int apiMediaConvertSetLimitFileSize(MEDIA_HANDLE h, int64_t bytes)
{
    return withJob(h, [&](ConversionJob &j) { return j.setSizeLimit(bytes); });
}

int apiMediaConvertSetOutputPath(MEDIA_HANDLE h, const char *path)
{
    // Only a null path is refused here; an empty one goes on to the output settings.
    return withJob(
        h, [&](ConversionJob &j) { return path ? j.output().setOutputPath(path) : MEDIA_ERR_ARGUMENT; });
}

int apiMediaConvertStart(MEDIA_HANDLE h)
{
    auto j = job(h);
    // Calls recordCause directly so that it can pass the extra `true` argument, which withJob
    // never passes.
    return j ? j->recordCause([&] { return j->start(); }, true) : MEDIA_ERR_HANDLE;
}

int apiMediaConvertGetErrorCause(MEDIA_HANDLE h)
{
    auto j = job(h);
    // An unknown handle reports MEDIA_CAUSE_NONE, as if nothing had failed.
    return j ? j->errorCause() : MEDIA_CAUSE_NONE;
}

int apiMediaConvertGetProgress(MEDIA_HANDLE h)
{
    auto j = job(h);
    // Both progress and end time read 0 for an unknown or closed handle.
    return j ? j->progress() : 0;
}

int64_t apiMediaConvertGetEndTime(MEDIA_HANDLE h)
{
    auto j = job(h);
    return j ? j->endTime() : 0;
}

int apiMediaConvertStop(MEDIA_HANDLE h)
{
    // Answers MEDIA_OK for any known job, whatever stop does.
    return withJob(h, [&](ConversionJob &j) {
        j.stop();
        return int(MEDIA_OK);
    });
}

int apiMediaConvertClose(MEDIA_HANDLE h)
{
    // Removing the entry first makes every later lookup of the handle fail, so no new call reaches
    // the job while it stops.
    auto j = JobTable::instance().remove<ConversionJob>(h);
    if (!j)
        return MEDIA_ERR_HANDLE;
    j->stop(); // a Start still running on another thread returns; it holds the job until then
    return MEDIA_OK;
}

} // extern "C"
