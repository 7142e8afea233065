#include "toolkit/SourceProbe.h"

#include "media/MediaEngine.h"
#include "model/AudioStreamInfo.h"
#include "model/EngineRecords.h"
#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Log.h"
#include "platform/NumberScan.h"
#include "platform/UserDefaults.h"
#include "toolkit/EngineApi.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

using Title = EditorOutputSettings::Title;

// A title's leading number; an absent title, "Custom" or text without a number read as 0.
int intOf(const QString &title)
{
    return title.isNull() ? 0 : platform::scanInt(title);
}
double doubleOf(const QString &title)
{
    return title.isNull() ? 0 : platform::scanDouble(title);
}

} // namespace

SourceProbe::Titles SourceProbe::storedTitles()
{
    Titles titles;
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    for (int i = 0; i < EditorOutputSettings::TitleCount; ++i) {
        const QString key =
            EditorOutputSettings::keyForTitle(Title(i), EditorOutputSettings::KeyFamily::Editor);
        const QVariant value = defaults.value(key);
        titles[i] = value.isValid() ? value.toString() : QString();
        if (value.isValid() && titles[i].isNull())
            titles[i] = QLatin1String("");
    }
    return titles;
}

int SourceProbe::thumbnailWidth(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const float k = float(height) / float(thumbnailHeight);
    const double w = std::floor(double(float(width) / k));
    if (!(w >= 1))
        return 1;
    return w > maxThumbnailWidth ? maxThumbnailWidth : int(w);
}

QImage SourceProbe::imageFromBgra(const uchar *bgra, int width, int height)
{
    // Blue, green, red, alpha in memory is a little-endian 32-bit ARGB word.
    return QImage(bgra, width, height, width * 4, QImage::Format_ARGB32_Premultiplied).copy();
}

QList<std::shared_ptr<AudioStreamInfo>> SourceProbe::audioStreamsOf(MEDIA_HANDLE handle)
{
    const EngineApi::Probe &api = EngineApi::current().probe;
    QList<std::shared_ptr<AudioStreamInfo>> list;
    int count = 0;
    if (api.mediaGetAudioStreamInfo(handle, &count, nullptr) >= 0 && count > 0) {
        std::vector<AUDIO_STREAM_INFO> records(size_t(count), AUDIO_STREAM_INFO{});
        int filled = count;
        if (api.mediaGetAudioStreamInfo(handle, &filled, records.data()) >= 0) {
            // The engine says how many it filled; never read past that or past what was allocated.
            for (int i = 0; i < filled && i < count; ++i)
                list.append(EngineRecords::audioStreamInfo(records[size_t(i)]));
        }
    }
    return list;
}

namespace {

// A file as the engine describes it, whichever calls read the description.
struct Description
{
    int64_t duration = 0;
    AUDIO_STREAM_INFO audio{};
    VIDEO_STREAM_INFO video{};
    QList<std::shared_ptr<AudioStreamInfo>> audioStreams;
    std::vector<VIDEO_STREAM_INFO> videos; // every video stream (conversion-job route)
};

// A file with nothing to show or play (only subtitles or data, say), or a stream without a size, channels
// or a rate, is refused.
bool usable(const Description &d)
{
    const bool videoOk = d.video.exist == 0 || (d.video.width > 0 && d.video.height > 0);
    const bool audioOk = d.audio.exist == 0 || (d.audio.channels > 0 && d.audio.samplerate > 0);
    return videoOk && audioOk && (d.video.exist != 0 || d.audio.exist != 0);
}

// Reads the count of one kind of stream, then that many zeroed records; false when a call fails. A record
// array that cannot be had fails too.
template <class Record>
bool readStreams(int (*call)(MEDIA_HANDLE, int *, Record *), MEDIA_HANDLE job, std::vector<Record> &records)
{
    int count = 0;
    if (call(job, &count, nullptr) < 1)
        return false;
    if (count < 1)
        return true;
    try {
        records.assign(size_t(count), Record{});
    } catch (const std::bad_alloc &) {
        return false;
    }
    int filled = count;
    if (call(job, &filled, records.data()) < 1)
        return false;
    records.resize(size_t(std::clamp(filled, 0, count)));
    return true;
}

// The description through a conversion job given the file as its input: duration, then every audio
// stream, then every video stream. The first of each kind describes the file.
bool describeByJob(const EngineApi::Probe &api, MEDIA_HANDLE job, const QByteArray &path, Description &d)
{
    if (api.convertSetInputMedia(job, path.constData()) < 1)
        return false;
    d.duration = api.convertGetDuration(job);
    std::vector<AUDIO_STREAM_INFO> audios;
    if (!readStreams(api.convertGetAudioStreamInfo, job, audios) ||
        !readStreams(api.convertGetVideoStreamInfo, job, d.videos))
        return false;
    for (const AUDIO_STREAM_INFO &a : audios)
        d.audioStreams.append(EngineRecords::audioStreamInfo(a));
    if (!audios.empty())
        d.audio = audios.front();
    if (!d.videos.empty())
        d.video = d.videos.front();
    return true;
}

} // namespace

QList<std::shared_ptr<AudioStreamInfo>> SourceProbe::getAudioStreamInfomation(const QString &path)
{
    const EngineApi::Probe &api = EngineApi::current().probe;
    MEDIA_HANDLE job = api.convertCreate();
    if (!job)
        return {};
    QList<std::shared_ptr<AudioStreamInfo>> list;
    std::vector<AUDIO_STREAM_INFO> records;
    if (api.convertSetInputMedia(job, path.toUtf8().constData()) >= 1 &&
        readStreams(api.convertGetAudioStreamInfo, job, records)) {
        for (const AUDIO_STREAM_INFO &a : records)
            list.append(EngineRecords::audioStreamInfo(a));
    }
    api.convertClose(job);
    return list;
}

std::shared_ptr<SimpleData> SourceProbe::probe(const QString &path, const std::optional<Titles> &titles,
                                               Route route)
{
    return probe(path, titles, nullptr, route);
}

std::shared_ptr<SimpleData> SourceProbe::probe(const QString &path, const std::optional<Titles> &titles,
                                               int64_t *durationUs, Route route)
{
    platform::log("fileName:%@", path);
    const EngineApi::Probe &api = EngineApi::current().probe;
    const QByteArray utf8 = path.toUtf8();
    Description d;
    MEDIA_HANDLE job = nullptr;   // the conversion job that describes the file (its route)
    MEDIA_HANDLE media = nullptr; // the probe handle: the description (its route) and the thumbnail
    if (route == Route::ConversionJob) {
        job = api.convertCreate();
        if (!job)
            return nullptr;
        if (!describeByJob(api, job, utf8, d) || !usable(d)) {
            api.convertClose(job);
            return nullptr;
        }
    } else {
        media = api.mediaOpen(utf8.constData());
        if (!media)
            return nullptr;
        if (api.mediaGetInfo(media, &d.audio, &d.video) < 0 || !usable(d)) {
            api.mediaClose(media);
            return nullptr;
        }
        d.audioStreams = getAudioStreamInfomation(path);
        d.duration = api.mediaGetDuration(media);
    }
    if (route == Route::ConversionJob && d.video.exist != 0) {
        media = api.mediaOpen(utf8.constData());
        // Of several video streams, the one the engine shows and converts describes the file, as the
        // probe handle's own description names it.
        VIDEO_STREAM_INFO shown{};
        if (media && d.videos.size() > 1 && api.mediaGetInfo(media, nullptr, &shown) >= 0)
            for (const VIDEO_STREAM_INFO &v : d.videos)
                if (v.exist != 0 && v.index == shown.index)
                    d.video = v;
    }

    auto data = std::make_shared<SimpleData>();
    data->setAudioStreamInfos(d.audioStreams);
    FileData &source = *data->sourceData();
    FileData &target = *data->targetData();
    const QFileInfo info(path);
    if (durationUs)
        *durationUs = d.duration;
    const float seconds = float(double(d.duration) / 1000000.0);
    source.setDuration(seconds);
    target.setDuration(seconds);
    source.setFileSize(float(double(info.size()) / 1000000.0));
    EngineRecords::applyAudioStream(source, d.audio);
    data->setPath(path);
    data->setName(info.fileName());
    source.setExtension(info.suffix());
    if (!titles) {
        // The target starts as the source; a chosen output format changes it later.
        target.setFileSize(source.fileSize());
        target.setExtension(source.extension());
        EngineRecords::applyAudioStream(target, d.audio);
    }

    bool thumbnailMade = true;
    QImage thumbnail;
    if (d.video.exist != 0) {
        EngineRecords::applyVideoStream(source, d.video);
        if (!titles)
            EngineRecords::applyVideoStream(target, d.video);
        // At the picture's shape on screen, as the players show it.
        const int w = thumbnailWidth(source.shownWidth(), source.height());
        std::vector<uchar> buffer;
        try {
            buffer.resize(size_t(w) * thumbnailHeight * 4);
        } catch (const std::bad_alloc &) {
            thumbnailMade = false;
        }
        if (thumbnailMade && media) {
            api.mediaSnapshot(media, 0, w, thumbnailHeight, buffer.data(), 0);
            thumbnail = imageFromBgra(buffer.data(), w, thumbnailHeight);
        }
    }
    if (media)
        api.mediaClose(media);
    if (job)
        api.convertClose(job);
    if (!thumbnail.isNull())
        data->setThumbImage(thumbnail);
    if (!thumbnailMade || !titles)
        return data;

    fillTarget(*data, *titles);
    return data;
}

SourceProbe::Batch SourceProbe::probeAll(const QStringList &paths, const std::optional<Titles> &titles)
{
    Batch batch;
    for (const QString &path : paths) {
        int64_t microseconds = 0;
        if (auto record = probe(path, titles, &microseconds, Route::ConversionJob)) {
            // A list tool's clip starts with the whole file as its range, as the engine counts it.
            record->setCutTimeRange_stop(microseconds);
            batch.accepted.append(record);
        } else
            batch.refused.append(path);
    }
    return batch;
}

void SourceProbe::fillTarget(SimpleData &data, const Titles &titles)
{
    const FileData &source = *data.sourceData();
    FileData &target = *data.targetData();
    if (source.exist() != 0) {
        target.setDuration(source.duration());
        const QStringList size = titles[Title::FrameSize].split(u'x');
        const int width = intOf(size.first());
        const int height = intOf(size.last());
        target.setWidth(width != 0 ? width : source.width());
        target.setHeight(height != 0 ? height : source.height());
        const int bitrate = intOf(titles[Title::VideoBitRate]);
        target.setBitrate(bitrate != 0 ? bitrate : source.bitrate());
        const double audioRate = doubleOf(titles[Title::AudioBitRate]);
        target.setA_bitrate(int(audioRate) != 0 ? int(audioRate) : source.a_bitrate());
        const double fps = doubleOf(titles[Title::FrameRate]);
        target.setFps(fps != 0 ? fps : source.fps());
        const double audioKbit = audioRate != 0 ? audioRate : double(source.a_bitrate());
        target.setFileSize(float(std::trunc(double(source.duration()) * (target.bitrate() + audioKbit) / 8)));
    } else {
        target.setFileSize(0);
    }
    target.setMetadata_vcodec(titles[Title::VideoCodec]);
    target.setExtension(titles[Title::ExtName].isNull() ? source.extension() : titles[Title::ExtName]);
}

QStringList SourceProbe::allowedFileTypes()
{
    return {QStringLiteral("mov"), "qt", "mp4", "m4v", "flv", "ts", "m2ts", "mts", "mkv", "mka", "mpg",
            "mpeg", "mpa", "m2v", "mpv", "dat", "avi", "divx", "3gp", "3g2", "vob", "mxf", "tp", "trp", "nut",
            "h261", "h264", "mod", "tod", "wmv", "mp3", "mp2", "m4a", "m4r", "flac", "wav", "wma", "ogg",
            "aac", "ac3",
            // What the shipped profiles write beyond the list above: the tools take their own output.
            "webm", "opus"};
}
