/*
 * Opens a media file with libavformat, picks the nth stream of a type while skipping attached
 * pictures, and decodes it through Input::decode. That one loop hands each frame with its time in
 * seconds to a callback that may stop early. The public helpers reduce those frames to what the
 * tests measure: RGB images converted by swscale with the frame's own range and matrix, stamped
 * indices, frame and packet times, channel-averaged RMS levels, per-packet MD5s and picture
 * metadata. decodeFrameAt seeks first and decodes again from the start when the seek lands past
 * the wanted time.
 */
#include "tests/support/ProbeDecoder.h"

#include "engine/FFmpeg.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/md5.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

namespace fixture {

namespace {

// Half a millisecond of slack, so a frame whose time-base rounding puts it just below the asked
// time still counts as at that time.
constexpr double kTimeSlack = 0.0005;

// An opened input with one chosen stream and its decoder.
class Input
{
public:
    // avformat_open_input frees the context and sets it to null on failure, so closing here is
    // also correct after a failed open. The decoder member is destroyed after this body runs.
    ~Input() { avformat_close_input(&m_format); }

    // The ordinal counts only streams of the given type that are not attached cover pictures, so
    // ordinal 0 is the first real video. Opening fails if the file cannot be read or has too few
    // such streams. Pass withDecoder false when only packets are needed.
    bool open(const std::string &path, AVMediaType type, int ordinal, bool withDecoder = true)
    {
        if (avformat_open_input(&m_format, path.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(m_format, nullptr) < 0)
            return false;
        int seen = 0;
        for (unsigned i = 0; i < m_format->nb_streams; ++i) {
            const AVStream *st = m_format->streams[i];
            if (st->codecpar->codec_type != type || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            if (seen++ == ordinal) {
                m_stream = m_format->streams[i];
                break;
            }
        }
        if (!m_stream)
            return false;
        return !withDecoder || openDecoder();
    }

    AVFormatContext *format() const { return m_format; }
    AVStream *stream() const { return m_stream; }
    AVCodecContext *decoder() const { return m_decoder.get(); }

    // Decodes the stream from the current position and hands each frame with its time in seconds to
    // `fn` until `fn` returns false or the stream ends. Packets a decoder refuses are skipped, as a
    // player would.
    void decode(const std::function<bool(AVFrame *, double)> &fn)
    {
        // When a frame has no timestamp, it gets the previous frame's time plus that frame's
        // length. For audio this is its samples over the rate: 1024 samples at 48000 Hz advance
        // the time by about 0.0213 s. For video it is the packet duration, or 0 when that is
        // unknown.
        engine::PacketPtr packet(av_packet_alloc());
        engine::FramePtr frame(av_frame_alloc());
        const double tb = av_q2d(m_stream->time_base);
        double nextTime = 0;
        auto drain = [&]() {
            while (avcodec_receive_frame(m_decoder.get(), frame.get()) == 0) {
                double t = nextTime;
                if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                    t = frame->best_effort_timestamp * tb;
                if (m_stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && frame->sample_rate > 0)
                    nextTime = t + double(frame->nb_samples) / frame->sample_rate;
                else
                    nextTime = t + (frame->pkt_duration > 0 ? frame->pkt_duration * tb : 0);
                const bool more = fn(frame.get(), t);
                av_frame_unref(frame.get());
                if (!more)
                    return false;
            }
            return true;
        };
        // Packets of other streams are dropped unread. A packet the decoder refuses is also
        // dropped, and reading goes on.
        while (av_read_frame(m_format, packet.get()) >= 0) {
            const bool ours = packet->stream_index == m_stream->index;
            const bool sent = ours && avcodec_send_packet(m_decoder.get(), packet.get()) >= 0;
            av_packet_unref(packet.get());
            if (sent && !drain())
                return;
        }
        // An empty packet puts the decoder into draining, which releases frames it still holds,
        // such as pictures delayed for reordering. Any stop the callback requests here simply ends
        // the drain.
        avcodec_send_packet(m_decoder.get(), nullptr);
        drain();
    }

private:
    bool openDecoder()
    {
        const AVCodec *codec = avcodec_find_decoder(m_stream->codecpar->codec_id);
        if (!codec)
            return false;
        m_decoder.reset(avcodec_alloc_context3(codec));
        if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar) < 0)
            return false;
        // Setting the packet time base lets the decoder fill best_effort_timestamp in the stream's
        // own units, which decode() multiplies by the same time base.
        m_decoder->pkt_timebase = m_stream->time_base;
        // (FFmpeg's MPEG-4 decoder gives interlaced B-pictures other pictures in frame threads.)
        m_decoder->thread_count = m_stream->codecpar->codec_id == AV_CODEC_ID_MPEG4 ? 1 : 0;
        return avcodec_open2(m_decoder.get(), codec, nullptr) >= 0;
    }

    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    engine::CodecContextPtr m_decoder;
};

// Turns decoded pictures into RGB, honouring their range and matrix.
class RgbConverter
{
public:
    // sws_getCachedContext reuses the context while size and format stay the same, so converting
    // every frame of a stream builds it only once.
    std::optional<Image> convert(const AVFrame *frame)
    {
        // The JPEG formats are their plain twins at full range; naming them so keeps swscale quiet.
        AVPixelFormat format = AVPixelFormat(frame->format);
        bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
        switch (format) {
        case AV_PIX_FMT_YUVJ420P: format = AV_PIX_FMT_YUV420P, fullRange = true; break;
        case AV_PIX_FMT_YUVJ422P: format = AV_PIX_FMT_YUV422P, fullRange = true; break;
        case AV_PIX_FMT_YUVJ444P: format = AV_PIX_FMT_YUV444P, fullRange = true; break;
        case AV_PIX_FMT_YUVJ440P: format = AV_PIX_FMT_YUV440P, fullRange = true; break;
        default: break;
        }
        // The source and output sizes are equal, so this only converts colour. SWS_FULL_CHR_H_INT
        // and accurate rounding keep the chroma at every pixel, which the level checks in the
        // tests depend on.
        m_sws = sws_getCachedContext(m_sws, frame->width, frame->height, format,
                                     frame->width, frame->height, AV_PIX_FMT_RGB24,
                                     SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                     nullptr);
        if (!m_sws)
            return std::nullopt;
        int *inverse, *table, srcRange, dstRange, brightness, contrast, saturation;
        if (sws_getColorspaceDetails(m_sws, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0) {
            // Only BT.709 tags select the 709 matrix. Untagged and all other pictures are
            // converted with BT.601. The output range and the picture adjustments keep the values
            // the context reports.
            const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
            srcRange = fullRange;
            sws_setColorspaceDetails(m_sws, sws_getCoefficients(matrix), srcRange, table, dstRange, brightness,
                                     contrast, saturation);
        }
        Image image(frame->width, frame->height);
        uint8_t *dst[1] = {image.rgb.data()};
        // Packed RGB24 has no row padding, so the stride is three bytes per pixel.
        const int dstStride[1] = {3 * image.width};
        sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        return image;
    }
    ~RgbConverter() { sws_freeContext(m_sws); }

private:
    SwsContext *m_sws = nullptr;
};

// seek=false decodes from the first frame. `overshot` is only ever set to true here, never reset.
std::optional<Image> frameAt(const std::string &path, double seconds, bool seek, bool *overshot)
{
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_VIDEO, 0))
        return std::nullopt;
    // (FFmpeg's decoder reads interlaced MPEG-4 after a seek with the field distances of the leading
    // B-pictures of the key frame it lands on, which refer to no picture it had: decoded from the start.)
    if (seek && in.stream()->codecpar->codec_id != AV_CODEC_ID_MPEG4) {
        // AVSEEK_FLAG_BACKWARD lands on a key frame at or before the wanted time. Decoding then
        // walks forward to it.
        const int64_t ts = std::llround(seconds / av_q2d(in.stream()->time_base));
        av_seek_frame(in.format(), in.stream()->index, ts, AVSEEK_FLAG_BACKWARD);
    }
    std::optional<Image> result;
    bool first = true;
    RgbConverter converter;
    in.decode([&](AVFrame *frame, double t) {
        // A seek that lands after the asked time misses the frame: the caller starts over without one.
        if (first && seek && t > seconds + kTimeSlack) {
            *overshot = true;
            return false;
        }
        first = false;
        // For example, asking for 1.01 s at 25 fps skips the 1.00 s frame and returns the 1.04 s
        // one.
        if (t + kTimeSlack < seconds)
            return true;
        result = converter.convert(frame);
        return false;
    });
    return result;
}

// The sum of squared sample values and how many were added. An empty level reads 0.
struct Level
{
    double sum = 0;
    int64_t count = 0;
    double rms() const { return count ? std::sqrt(sum / double(count)) : 0.0; }
};

// Planar formats keep one plane per channel, indexed by sample. Packed formats interleave
// channels, so sample i of channel c is at i * channels + c. Integers are scaled to [-1, 1):
// unsigned 8-bit is centred on 128, and signed formats are divided by 2 to the power of their bit
// width minus one. Floating formats pass through, and any other format reads as 0.
double sampleValue(const AVFrame *frame, int i, int c, int channels)
{
    const AVSampleFormat format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const uint8_t *base = frame->extended_data[planar ? c : 0];
    const int slot = planar ? i : i * channels + c;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: return (base[slot] - 128) / 128.0;
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t *>(base)[slot] / 32768.0;
    case AV_SAMPLE_FMT_S32: return reinterpret_cast<const int32_t *>(base)[slot] / 2147483648.0;
    case AV_SAMPLE_FMT_S64: return double(reinterpret_cast<const int64_t *>(base)[slot]) / 9.223372036854775808e18;
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float *>(base)[slot];
    case AV_SAMPLE_FMT_DBL: return reinterpret_cast<const double *>(base)[slot];
    default: return 0;
    }
}

// Hands every decoded sample's time and its square summed over channels, with the channel count.
bool forEachSample(const std::string &path, int ordinal, const std::function<void(double, double, int)> &fn)
{
    // Returns false only when the stream cannot be opened. A stream that decodes nothing still
    // returns true.
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_AUDIO, ordinal))
        return false;
    in.decode([&](AVFrame *frame, double t) {
        const int channels = frame->ch_layout.nb_channels;
        for (int i = 0; i < frame->nb_samples; ++i) {
            double squares = 0;
            for (int c = 0; c < channels; ++c) {
                const double v = sampleValue(frame, i, c, channels);
                squares += v * v;
            }
            // Each sample's time is the frame's time plus its offset: sample 480 of a 48000 Hz
            // frame at 1.0 s is at 1.01 s.
            fn(t + double(i) / frame->sample_rate, squares, channels);
        }
        return true;
    });
    return true;
}

AVMediaType mediaTypeNamed(const std::string &type)
{
    // Only video and audio are known here. eachPacket has its own mapping that also accepts
    // subtitle and data.
    return type == "video" ? AVMEDIA_TYPE_VIDEO : type == "audio" ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_UNKNOWN;
}

// `frame` run through `chain` (one picture in, one out).
engine::FramePtr filtered(const AVFrame *frame, AVRational timeBase, const std::string &chain)
{
    struct GraphFree
    {
        void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); }
    };
    std::unique_ptr<AVFilterGraph, GraphFree> graph(avfilter_graph_alloc());
    AVFilterContext *source = nullptr, *sink = nullptr;
    // The buffer source is described with the frame's size, pixel format (as its numeric value)
    // and time base, and square pixels.
    const std::string args = "video_size=" + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
                             ":pix_fmt=" + std::to_string(frame->format) + ":time_base=" +
                             std::to_string(timeBase.num) + "/" + std::to_string(timeBase.den) +
                             ":pixel_aspect=1/1";
    if (!graph ||
        avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr,
                                     graph.get()) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     graph.get()) < 0)
        return nullptr;
    // Unlabelled chain ends connect to the source's "in" output and the sink's "out" input.
    AVFilterInOut *outputs = avfilter_inout_alloc(), *inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const int parsed = avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0 || avfilter_graph_config(graph.get(), nullptr) < 0)
        return nullptr;
    engine::FramePtr in(av_frame_clone(frame)), out(av_frame_alloc());
    // The clone's references pass to the source. The empty frame after it marks the end, so
    // filters that hold a picture back release it before the single read from the sink. Any
    // failure returns null, and the graph is freed either way.
    if (!in || av_buffersrc_add_frame(source, in.get()) < 0 || av_buffersrc_add_frame(source, nullptr) < 0 ||
        av_buffersink_get_frame(sink, out.get()) < 0)
        return nullptr;
    return out;
}

// Hands each packet of the `ordinal`th stream of `type` ("video", "audio", "subtitle" or "data") in `path` to
// `fn`, in file order; none when the file or the stream cannot be opened.
void eachPacket(const std::string &path, const std::string &type, int ordinal,
                const std::function<void(const AVPacket *, const AVStream *)> &fn)
{
    const AVMediaType mediaType = type == "video"      ? AVMEDIA_TYPE_VIDEO
                                  : type == "audio"    ? AVMEDIA_TYPE_AUDIO
                                  : type == "subtitle" ? AVMEDIA_TYPE_SUBTITLE
                                  : type == "data"     ? AVMEDIA_TYPE_DATA
                                                       : AVMEDIA_TYPE_UNKNOWN;
    Input in;
    // Packets are only read here, so no decoder is opened.
    if (mediaType == AVMEDIA_TYPE_UNKNOWN || !in.open(path, mediaType, ordinal, false))
        return;
    engine::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(in.format(), packet.get()) >= 0) {
        if (packet->stream_index == in.stream()->index)
            fn(packet.get(), in.stream());
        av_packet_unref(packet.get());
    }
}

} // namespace

// This decodes from the first frame without seeking, and only the first frame not before `seconds`
// goes through the chain. If the chain fails, the result is empty even though a frame was found.
std::optional<Image> decodeFrameAt(const std::string &path, double seconds, const std::string &filterChain)
{
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_VIDEO, 0))
        return std::nullopt;
    std::optional<Image> result;
    RgbConverter converter;
    in.decode([&](AVFrame *frame, double t) {
        if (t + kTimeSlack < seconds)
            return true;
        if (engine::FramePtr picture = filtered(frame, in.stream()->time_base, filterChain))
            result = converter.convert(picture.get());
        return false;
    });
    return result;
}

// Averages (max - min) / max over the middle half in each direction. Black pixels count as 0, grey
// is 0 and pure red is 1. For a 160x90 image, columns 40 to 119 and rows 22 to 66 are used.
double centreSaturation(const Image &image)
{
    double sum = 0;
    int count = 0;
    for (int y = image.height / 4; y < image.height * 3 / 4; ++y) {
        for (int x = image.width / 4; x < image.width * 3 / 4; ++x) {
            const uint8_t *p = &image.rgb[(size_t(y) * image.width + x) * 3];
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            sum += high > 0 ? double(high - low) / high : 0;
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// Times come in decoder output order, which is presentation order.
std::vector<double> decodeFrameTimes(const std::string &path)
{
    std::vector<double> times;
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_VIDEO, 0))
        return times;
    in.decode([&](AVFrame *, double t) {
        times.push_back(t);
        return true;
    });
    return times;
}

// Bits over the span from the earliest pts to the latest pts plus duration. For example, 50
// packets of 1000 bytes spanning 2 s give 200000 bit/s. Packets without pts are left out, and an
// empty or zero span gives 0.
double packetBitRate(const std::string &path, const std::string &type, int ordinal)
{
    Input in;
    const AVMediaType mediaType = mediaTypeNamed(type);
    if (mediaType == AVMEDIA_TYPE_UNKNOWN || !in.open(path, mediaType, ordinal, false))
        return 0;
    engine::PacketPtr packet(av_packet_alloc());
    int64_t bytes = 0, first = INT64_MAX, end = INT64_MIN;
    while (av_read_frame(in.format(), packet.get()) >= 0) {
        if (packet->stream_index == in.stream()->index && packet->pts != AV_NOPTS_VALUE) {
            bytes += packet->size;
            first = std::min(first, packet->pts);
            end = std::max(end, packet->pts + std::max<int64_t>(packet->duration, 0));
        }
        av_packet_unref(packet.get());
    }
    const double seconds = end > first ? double(end - first) * av_q2d(in.stream()->time_base) : 0;
    return seconds > 0 ? double(bytes) * 8 / seconds : 0;
}

// Computed over every RGB byte. Identical pictures give 100, and different sizes or empty pictures
// give 0. An MSE of 1 gives 10 * log10(65025), about 48.1 dB.
double psnr(const Image &a, const Image &b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.rgb.size());
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::optional<Image> decodeFrameAt(const std::string &path, double seconds)
{
    bool overshot = false;
    // Time 0 never seeks. If the seek overshot, the retry decodes from the start, which is slower
    // but cannot miss the frame.
    std::optional<Image> image = frameAt(path, seconds, seconds > 0, &overshot);
    if (overshot)
        image = frameAt(path, seconds, false, &overshot);
    return image;
}

// A frame that fails to convert, or whose stamp cannot be read, is recorded as -1 in its position,
// so the list stays one entry per decoded frame.
std::vector<int> decodeAllFrameIndices(const std::string &path)
{
    std::vector<int> indices;
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_VIDEO, 0))
        return indices;
    RgbConverter converter;
    in.decode([&](AVFrame *frame, double) {
        const std::optional<Image> image = converter.convert(frame);
        indices.push_back(image ? readFrameIndex(*image) : -1);
        return true;
    });
    return indices;
}

std::string pictureFields(const std::string &path)
{
    std::string fields;
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_VIDEO, 0))
        return fields;
    in.decode([&](AVFrame *frame, double) {
        // One character per decoded frame: p for progressive, t for top field first, b for bottom
        // field first.
        fields += !frame->interlaced_frame ? 'p' : frame->top_field_first ? 't' : 'b';
        return true;
    });
    return fields;
}

std::vector<PictureColour> pictureColours(const std::string &path, int limit)
{
    std::vector<PictureColour> pictures;
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_VIDEO, 0))
        return pictures;
    // A colour value that has no name becomes an empty string.
    auto name = [](const char *text) { return std::string(text ? text : ""); };
    in.decode([&](AVFrame *frame, double) {
        PictureColour c;
        c.primaries = name(av_color_primaries_name(frame->color_primaries));
        c.transfer = name(av_color_transfer_name(frame->color_trc));
        c.matrix = name(av_color_space_name(frame->colorspace));
        c.range = name(av_color_range_name(frame->color_range));
        c.masteringDisplay = av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        c.lightLevel = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
        pictures.push_back(c);
        // Decoding stops once `limit` pictures are stored. The check comes after the push, so a
        // limit of 0 or less still records one picture.
        return int(pictures.size()) < limit;
    });
    return pictures;
}

// -1 means no video stream could be opened, which is distinct from a readable stream with 0
// frames.
int countVideoFrames(const std::string &path)
{
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_VIDEO, 0))
        return -1;
    int count = 0;
    in.decode([&](AVFrame *, double) {
        ++count;
        return true;
    });
    return count;
}

int64_t countAudioSamples(const std::string &path, int ordinal)
{
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_AUDIO, ordinal))
        return -1;
    int64_t count = 0;
    in.decode([&](AVFrame *frame, double) {
        count += frame->nb_samples;
        return true;
    });
    return count;
}

std::vector<std::pair<int, int>> soundFormats(const std::string &path, int ordinal)
{
    std::vector<std::pair<int, int>> formats;
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_AUDIO, ordinal))
        return formats;
    in.decode([&](AVFrame *frame, double) {
        const std::pair<int, int> format{frame->sample_rate, frame->ch_layout.nb_channels};
        // Only changes are kept: frames at 48000/2, 48000/2 and then 44100/1 give two entries.
        if (formats.empty() || formats.back() != format)
            formats.push_back(format);
        return true;
    });
    return formats;
}

double audioRms(const std::string &path, double from, double to, int audioStreamOrdinal)
{
    Level level;
    const bool ok = forEachSample(path, audioStreamOrdinal, [&](double t, double squares, int channels) {
        // The window is half-open, [from, to). The 1e-9 nudge keeps a sample computed as a hair
        // below `from` inside the window. Level counts channel samples, so the RMS averages over
        // all channels.
        if (t + 1e-9 >= from && t + 1e-9 < to) {
            level.sum += squares;
            level.count += channels;
        }
    });
    return ok ? level.rms() : -1.0;
}

std::vector<double> channelRms(const std::string &path, double from, double to, int audioStreamOrdinal)
{
    std::vector<Level> levels;
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_AUDIO, audioStreamOrdinal))
        return {};
    in.decode([&](AVFrame *frame, double t) {
        const int channels = frame->ch_layout.nb_channels;
        // The level list grows to the largest channel count seen, so a channel missing from some
        // frames averages only the samples it had.
        levels.resize(std::max<size_t>(levels.size(), size_t(channels)));
        for (int i = 0; i < frame->nb_samples; ++i) {
            const double at = t + double(i) / frame->sample_rate;
            if (at + 1e-9 < from || at + 1e-9 >= to)
                continue;
            for (int c = 0; c < channels; ++c) {
                const double v = sampleValue(frame, i, c, channels);
                levels[size_t(c)].sum += v * v;
                ++levels[size_t(c)].count;
            }
        }
        return true;
    });
    std::vector<double> result;
    for (const Level &level : levels)
        result.push_back(level.rms());
    return result;
}

std::vector<double> clickTimes(const std::string &path, int ordinal)
{
    std::vector<double> clicks;
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_AUDIO, ordinal))
        return clicks;
    // Time is counted from the first frame's timestamp plus one sample period per sample, ignoring
    // the timestamps of later frames.
    bool started = false;
    double played = 0, lastLoud = -1e9;
    in.decode([&](AVFrame *frame, double t) {
        if (!started)
            played = t, started = true;
        const int channels = frame->ch_layout.nb_channels;
        for (int i = 0; i < frame->nb_samples; ++i, played += 1.0 / frame->sample_rate) {
            double loudest = 0;
            for (int c = 0; c < channels; ++c)
                loudest = std::max(loudest, std::abs(sampleValue(frame, i, c, channels)));
            // A sample is loud when any channel reaches 0.1. A click is recorded only when the
            // last loud sample is more than 0.2 s back, so a burst gives one time, at its start.
            if (loudest < 0.1)
                continue;
            if (played - lastLoud > 0.2)
                clicks.push_back(played);
            lastLoud = played;
        }
        return true;
    });
    return clicks;
}

std::vector<double> soundSamples(const std::string &path, double from, double seconds, int ordinal)
{
    std::vector<double> samples;
    Input in;
    if (!in.open(path, AVMEDIA_TYPE_AUDIO, ordinal))
        return samples;
    bool started = false;
    double first = 0;
    int64_t played = 0;
    in.decode([&](AVFrame *frame, double t) {
        if (!started)
            first = t, started = true;
        const int channels = frame->ch_layout.nb_channels;
        // `begin` is the wanted start as a sample count from the first frame. With the 0.5 below,
        // the nearest sample is taken: from 1.0 s at 48000 Hz starts at sample 48000. Only channel
        // 0 is kept.
        const double begin = (from - first) * frame->sample_rate;
        const size_t wanted = size_t(std::lround(seconds * frame->sample_rate));
        for (int i = 0; i < frame->nb_samples && samples.size() < wanted; ++i, ++played)
            if (double(played) >= begin - 0.5)
                samples.push_back(sampleValue(frame, i, 0, channels));
        // Decoding stops as soon as enough samples are gathered.
        return samples.size() < wanted;
    });
    return samples;
}

std::vector<double> audioRmsWindows(const std::string &path, double windowSeconds, int audioStreamOrdinal)
{
    std::vector<Level> windows;
    if (windowSeconds <= 0)
        return {};
    const bool ok = forEachSample(path, audioStreamOrdinal, [&](double t, double squares, int channels) {
        // Samples before time 0, such as early sound, are dropped.
        if (t + 1e-9 < 0)
            return;
        // Window k holds times from k * windowSeconds up to the next window: with 0.5 s windows,
        // 1.9999 s goes to window 3. Windows skipped over stay empty and read 0.
        const size_t k = static_cast<size_t>((t + 1e-9) / windowSeconds);
        if (k >= windows.size())
            windows.resize(k + 1);
        windows[k].sum += squares;
        windows[k].count += channels;
    });
    std::vector<double> result;
    if (!ok)
        return result;
    for (const Level &w : windows)
        result.push_back(w.rms());
    return result;
}

std::vector<std::string> packetHashes(const std::string &path, const std::string &type, int ordinal)
{
    std::vector<std::string> hashes;
    eachPacket(path, type, ordinal, [&hashes](const AVPacket *packet, const AVStream *) {
        uint8_t digest[16];
        // Each packet's payload gives an MD5 printed as 32 lowercase hex digits, high nibble
        // first.
        av_md5_sum(digest, packet->data, packet->size);
        static const char hex[] = "0123456789abcdef";
        std::string text;
        for (uint8_t byte : digest) {
            text += hex[byte >> 4];
            text += hex[byte & 15];
        }
        hashes.push_back(text);
    });
    return hashes;
}

std::vector<double> packetDecodeTimes(const std::string &path, const std::string &type, int ordinal)
{
    std::vector<double> times;
    eachPacket(path, type, ordinal, [&times](const AVPacket *packet, const AVStream *stream) {
        // Decode timestamps in seconds, in file order. A packet without one gives NaN.
        times.push_back(packet->dts == AV_NOPTS_VALUE ? std::nan("") : double(packet->dts) * av_q2d(stream->time_base));
    });
    return times;
}

double combing(const Image &image, Rect area)
{
    const int x0 = std::max(area.x, 0), x1 = std::min(area.x + area.width, image.width);
    // Rows are kept one pixel inside the picture so every row has a neighbour above and below.
    const int y0 = std::max(area.y, 1), y1 = std::min(area.y + area.height, image.height - 1);
    if (x1 <= x0 || y1 <= y0)
        return 0;
    auto luma = [&](int x, int y) {
        const Rgb p = image.pixel(x, y);
        return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
    };
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += std::fabs(luma(x, y) - (luma(x, y - 1) + luma(x, y + 1)) / 2);
    return sum / (double(x1 - x0) * (y1 - y0));
}

double pictureTime(const std::string &path, int index, double from)
{
    // The file is decoded twice, and entries are paired by position, since both lists come from
    // the same decode order.
    const std::vector<int> indices = decodeAllFrameIndices(path);
    const std::vector<double> times = decodeFrameTimes(path);
    // The result is the time of the first frame with the stamp at or after `from`, or NaN when
    // there is none.
    for (size_t i = 0; i < std::min(indices.size(), times.size()); ++i)
        if (indices[i] == index && times[i] >= from)
            return times[i];
    return NAN;
}

} // namespace fixture
