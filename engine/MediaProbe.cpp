/*
 * Answers questions about one opened media file on top of InputFile. describeAudio and
 * describeVideo fill the caller's C structures from a stream's codec parameters, tags and measured
 * bit rate. snapshot decodes the first picture at a given time and scales it into the caller's
 * BGRA buffer through a filter graph. Each method reads its streams from m_input, so open must
 * have succeeded first.
 */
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
    // A null text becomes an empty field, and snprintf cuts the text to the field's size and
    // always ends it with a NUL.
    snprintf(field, size, "%s", text ? text : "");
}

const char *tag(const AVStream *s, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(s->metadata, key, nullptr, 0);
    // A missing tag yields an empty field rather than leaving the caller's contents.
    return entry ? entry->value : "";
}

} // namespace

int MediaProbe::open(const std::string &path)
{
    return m_input.open(path);
}

void MediaProbe::describeAudio(int streamIndex, AUDIO_STREAM_INFO *info)
{
    const int64_t bits = m_input.bitRate(streamIndex); // may read the file: streams are taken after it
    const AVStream *s = m_input.stream(streamIndex);
    const AVCodecParameters *p = s->codecpar;
    info->exist = 1;
    info->index = streamIndex;
    copyText(info->codec, sizeof info->codec, avcodec_get_name(p->codec_id));
    info->samplerate = p->sample_rate;
    info->channels = p->ch_layout.nb_channels;
    // Bit rates above INT32_MAX are clamped to fit the 32-bit field.
    info->bitrate = int32_t(std::min<int64_t>(bits, INT32_MAX));
    info->fmt = p->format;
    copyText(info->lang, sizeof info->lang, tag(s, "language"));
    copyText(info->title, sizeof info->title, tag(s, "title"));
}

void MediaProbe::describeVideo(int streamIndex, VIDEO_STREAM_INFO *info)
{
    const int64_t bits = m_input.bitRate(streamIndex); // may read the file: streams are taken after it
    AVStream *s = m_input.stream(streamIndex);
    const AVCodecParameters *p = s->codecpar;
    info->exist = 1;
    info->index = streamIndex;
    copyText(info->codec, sizeof info->codec, avcodec_get_name(p->codec_id));
    // The fourcc is written only when the stream has a codec tag; otherwise the field keeps what
    // the caller put there.
    if (p->codec_tag) {
        char fourcc[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(fourcc, p->codec_tag);
        copyText(info->codec_tag, sizeof info->codec_tag, fourcc);
    }
    int rotation = m_input.rotation(streamIndex);
    // A stored rotation of 90 or 270 degrees swaps width and height and inverts the pixel shape,
    // so the values describe the upright picture.
    bool quarter = rotation == 90 || rotation == 270;
    info->width = quarter ? p->height : p->width;
    info->height = quarter ? p->width : p->height;
    AVRational rate = av_guess_frame_rate(m_input.context(), s, nullptr);
    // fps is 0 when no rate can be guessed.
    info->fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    info->bitrate = int32_t(std::min<int64_t>(bits, INT32_MAX));
    AVRational sar = p->sample_aspect_ratio.num > 0 ? p->sample_aspect_ratio : AVRational{1, 1};
    if (quarter)
        sar = av_inv_q(sar);
    int darNum = 0, darDen = 0;
    // The display ratio is width*sar.num : height*sar.den, reduced with terms of at most 65536.
    // For example, 1920x1080 with square pixels gives 16:9 and about 1.778, and the same stream
    // stored at 90 degrees gives 9:16.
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
    // The buffer must hold width*height*4 bytes. Because it is blackened first, every failure
    // below still leaves an opaque black picture.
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
            // A frame without a timestamp counts as being at `time`, so it is accepted at once.
            int64_t at = ts == AV_NOPTS_VALUE ? time : m_input.toFileTime(videoIndex, ts);
            av_frame_unref(chosen.get());
            av_frame_move_ref(chosen.get(), frame.get());
            haveFrame = true;
            // A frame is accepted once its time is at most 1000 toFileTime units before `time`;
            // each earlier frame is kept only as a fallback.
            if (at + 1000 >= time)
                break;
            continue;
        }
        if (err == AVERROR_EOF || (err != AVERROR(EAGAIN)))
            break;
        if (draining)
            break;
        // When reading fails, an empty packet makes the decoder drain its held frames, and the
        // last of them is used when none reaches `time`.
        err = m_input.read(packet.get());
        if (err < 0) {
            draining = true;
            decoder.send(nullptr);
            continue;
        }
        // Packets of other streams are dropped, and a send error ends the snapshot.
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

    VideoSource source = VideoSource::of(chosen.get(), stream->time_base);
    source.storedRotation = m_input.rotation(videoIndex);
    source.storedMirror = m_input.mirrored(videoIndex);
    // The pixel shape the description reports and the players show: the container's where it states one
    // (InputFile puts it into the stream's parameters), else the picture's own.
    const AVRational shape = stream->codecpar->sample_aspect_ratio;
    if (shape.num > 0 && shape.den > 0)
        source.sampleAspectRatio = shape;
    VideoSettings settings;
    settings.fitWidth = width;
    settings.fitHeight = height;
    settings.format = AV_PIX_FMT_BGRA;
    FilterGraph graph;
    if ((result = FilterGraphBuilder::buildVideo(source, settings, graph)) < 0)
        return result;
    // Pushing null after the frame flushes the graph so that its one picture can be pulled at
    // once.
    if ((result = graph.push(chosen.get())) < 0 || (result = graph.push(nullptr)) < 0)
        return result;
    FramePtr picture = makeFrame();
    if (!picture)
        return MEDIA_ERR_NO_MEMORY;
    int err = graph.pull(picture.get());
    if (err < 0)
        return mediaError(err, "drawing the snapshot");
    // Rows are copied one at a time because the picture's linesize may include padding, while the
    // caller's rows are exactly width*4 bytes.
    for (int row = 0; row < height; ++row)
        std::memcpy(buffer + size_t(row) * width * 4, picture->data[0] + size_t(row) * picture->linesize[0],
                    size_t(width) * 4);
    return MEDIA_OK;
}

} // namespace engine
