#include "engine/MediaProbe.h"

#include "engine/Decoder.h"
#include "engine/EngineLog.h"
#include "engine/FilterGraphBuilder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

void copyText(char *field, size_t size, const char *text)
{
    snprintf(field, size, "%s", text ? text : "");
}

const char *tag(const AVStream *s, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(s->metadata, key, nullptr, 0);
    return entry ? entry->value : "";
}

// A rate is measured over the file's first packets, so that adding a large file stays quick: this many
// packets or bytes at most, up to this much time of one stream (microseconds); a stream seen for less
// than the shortest span gets no rate (0, unknown).
constexpr int kMeasuredPackets = 20000;
constexpr int64_t kMeasuredBytes = 32 << 20;
constexpr int64_t kMeasuredSpan = 10000000;
constexpr int64_t kShortestMeasure = 200000;

} // namespace

int MediaProbe::open(const std::string &path)
{
    return m_input.open(path);
}

int64_t MediaProbe::bitrate(int streamIndex)
{
    const AVStream *s = m_input.stream(streamIndex);
    if (s->codecpar->bit_rate > 0)
        return s->codecpar->bit_rate;
    // Matroska files leave per-stream rates out (the file's rate covers every stream together); some
    // writers store their own count of a stream's rate as a tag.
    const char *counted = tag(s, "BPS");
    if (*counted && std::atoll(counted) > 0)
        return std::atoll(counted);
    if (m_measured.empty())
        measureRates();
    return size_t(streamIndex) < m_measured.size() ? m_measured[size_t(streamIndex)] : 0;
}

void MediaProbe::measureRates()
{
    const size_t count = m_input.context()->nb_streams;
    m_measured.assign(count, 0);
    std::vector<int64_t> bytes(count, 0), first(count, INT64_MAX), last(count, INT64_MIN);
    PacketPtr packet = makePacket();
    if (!packet || m_input.seek(0) < 0)
        return;
    int64_t total = 0;
    for (int packets = 0;
         packets < kMeasuredPackets && total < kMeasuredBytes && m_input.read(packet.get()) >= 0; ++packets) {
        total += packet->size;
        const size_t i = size_t(packet->stream_index);
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (i < count && ts != AV_NOPTS_VALUE) {
            const int64_t t = m_input.toFileTime(int(i), ts);
            bytes[i] += packet->size;
            first[i] = std::min(first[i], t);
            last[i] =
                std::max(last[i], m_input.toFileTime(int(i), ts + std::max<int64_t>(packet->duration, 0)));
        }
        av_packet_unref(packet.get());
        if (ts != AV_NOPTS_VALUE && i < count && last[i] - first[i] > kMeasuredSpan)
            break;
    }
    for (size_t i = 0; i < count; ++i)
        if (last[i] != INT64_MIN && last[i] - first[i] >= kShortestMeasure)
            m_measured[i] = av_rescale(bytes[i] * 8, 1000000, last[i] - first[i]);
    m_input.seek(0);
}

void MediaProbe::describeAudio(int streamIndex, AUDIO_STREAM_INFO *info)
{
    const int64_t bits = bitrate(streamIndex); // may read the file afresh: streams are taken after it
    const AVStream *s = m_input.stream(streamIndex);
    const AVCodecParameters *p = s->codecpar;
    info->exist = 1;
    info->index = streamIndex;
    copyText(info->codec, sizeof info->codec, avcodec_get_name(p->codec_id));
    info->samplerate = p->sample_rate;
    info->channels = p->ch_layout.nb_channels;
    info->bitrate = int32_t(std::min<int64_t>(bits, INT32_MAX));
    info->fmt = p->format;
    copyText(info->lang, sizeof info->lang, tag(s, "language"));
    copyText(info->title, sizeof info->title, tag(s, "title"));
}

void MediaProbe::describeVideo(int streamIndex, VIDEO_STREAM_INFO *info)
{
    const int64_t bits = bitrate(streamIndex); // may read the file afresh: streams are taken after it
    AVStream *s = m_input.stream(streamIndex);
    const AVCodecParameters *p = s->codecpar;
    info->exist = 1;
    info->index = streamIndex;
    copyText(info->codec, sizeof info->codec, avcodec_get_name(p->codec_id));
    if (p->codec_tag) {
        char fourcc[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(fourcc, p->codec_tag);
        copyText(info->codec_tag, sizeof info->codec_tag, fourcc);
    }
    int rotation = m_input.rotation(streamIndex);
    bool quarter = rotation == 90 || rotation == 270;
    info->width = quarter ? p->height : p->width;
    info->height = quarter ? p->width : p->height;
    AVRational rate = av_guess_frame_rate(m_input.context(), s, nullptr);
    info->fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    info->bitrate = int32_t(std::min<int64_t>(bits, INT32_MAX));
    AVRational sar = p->sample_aspect_ratio.num > 0 ? p->sample_aspect_ratio : AVRational{1, 1};
    if (quarter)
        sar = av_inv_q(sar);
    int darNum = 0, darDen = 0;
    av_reduce(&darNum, &darDen, int64_t(info->width) * sar.num, int64_t(info->height) * sar.den, 1 << 16);
    info->aspect_ratio = darDen > 0 ? double(darNum) / darDen : 0.0;
    if (darNum > 0 && darDen > 0)
        snprintf(info->aspect, sizeof info->aspect, "%d:%d", darNum, darDen);
    info->rotate = 0; // the engine shows every picture upright
    copyText(info->lang, sizeof info->lang, tag(s, "language"));
    copyText(info->title, sizeof info->title, tag(s, "title"));
}

int MediaProbe::snapshot(int64_t time, int width, int height, uint8_t *buffer)
{
    if (width <= 0 || height <= 0 || !buffer || time < 0)
        return MEDIA_ERR_ARGUMENT;
    for (int64_t i = 0; i < int64_t(width) * height; ++i) { // opaque black until a picture is drawn
        uint8_t *pixel = buffer + i * 4;
        pixel[0] = pixel[1] = pixel[2] = 0;
        pixel[3] = 255;
    }
    int videoIndex = m_input.videoStream();
    if (videoIndex < 0)
        return MEDIA_ERR_INPUT;
    // Seeking to the start may open the file afresh: take the stream after it.
    int result = m_input.seek(time);
    if (result < 0)
        return result;
    AVStream *stream = m_input.stream(videoIndex);
    Decoder decoder;
    if ((result = decoder.open(stream, 1)) < 0)
        return result;

    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    FramePtr chosen = makeFrame();
    if (!packet || !frame || !chosen)
        return MEDIA_ERR_NO_MEMORY;
    bool haveFrame = false;
    bool draining = false;
    // The first frame at or after `time`; near the end, the last frame there is.
    while (true) {
        int err = decoder.receive(frame.get());
        if (err == 0) {
            int64_t ts = frame->best_effort_timestamp;
            int64_t at = ts == AV_NOPTS_VALUE ? time : m_input.toFileTime(videoIndex, ts);
            av_frame_unref(chosen.get());
            av_frame_move_ref(chosen.get(), frame.get());
            haveFrame = true;
            if (at + 1000 >= time)
                break;
            continue;
        }
        if (err == AVERROR_EOF || (err != AVERROR(EAGAIN)))
            break;
        if (draining)
            break;
        err = m_input.read(packet.get());
        if (err < 0) {
            draining = true;
            decoder.send(nullptr);
            continue;
        }
        if (packet->stream_index == videoIndex && (result = decoder.send(packet.get())) < 0) {
            av_packet_unref(packet.get());
            return result;
        }
        av_packet_unref(packet.get());
    }
    if (!haveFrame) {
        engineLog("no picture to snapshot in %s", m_input.path().c_str());
        return MEDIA_ERR_INPUT;
    }

    VideoSource source;
    source.width = chosen->width;
    source.height = chosen->height;
    source.format = chosen->format;
    source.timeBase = stream->time_base;
    source.sampleAspectRatio = chosen->sample_aspect_ratio;
    source.storedRotation = m_input.rotation(videoIndex);
    VideoSettings settings;
    settings.fitWidth = width;
    settings.fitHeight = height;
    settings.format = AV_PIX_FMT_BGRA;
    FilterGraph graph;
    if ((result = FilterGraphBuilder::buildVideo(source, settings, graph)) < 0)
        return result;
    if ((result = graph.push(chosen.get())) < 0 || (result = graph.push(nullptr)) < 0)
        return result;
    FramePtr picture = makeFrame();
    if (!picture)
        return MEDIA_ERR_NO_MEMORY;
    int err = graph.pull(picture.get());
    if (err < 0)
        return mediaError(err, "drawing the snapshot");
    for (int row = 0; row < height; ++row)
        std::memcpy(buffer + size_t(row) * width * 4, picture->data[0] + size_t(row) * picture->linesize[0],
                    size_t(width) * 4);
    return MEDIA_OK;
}

} // namespace engine
