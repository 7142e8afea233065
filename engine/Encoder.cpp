/*
 * Picks and opens FFmpeg's encoders. find() and choose() settle on a software encoder the
 * container accepts, skipping experimental, hardware and hybrid ones. pictureFormat(),
 * pictureRange(), matchPicture() and setAudioFormat() fill the context that create() allocated.
 * open() then adds each library's defaults, quantiser bounds and HDR light levels. After open(),
 * send() and receive() pass frames and packets through FFmpeg. create() clears the quantiser
 * bound, the quiet-failure flag and the light levels, but not m_displayOrder.
 */
#include "engine/Encoder.h"

#include "engine/ContainerTable.h"
#include "engine/EngineLog.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace engine {

namespace {

// True only for a real encoder with no experimental, hardware or hybrid capability and no
// wrapper_name.
bool usable(const AVCodec *codec)
{
    return codec && av_codec_is_encoder(codec) &&
           !(codec->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID)) &&
           !codec->wrapper_name;
}

// The name must be longer than the suffix, so a name that is only "_qsv" does not match;
// "h264_nvenc" does.
bool isWrapperOfHardware(const AVCodec *codec)
{
    // Hardware wrappers that do not flag themselves: their names carry the API's suffix.
    static const char *const suffixes[] = {"_nvenc", "_qsv", "_vaapi", "_omx", "_v4l2m2m", "_amf", "_mf"};
    std::string name = codec->name;
    for (const char *suffix : suffixes) {
        std::string s = suffix;
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
            return true;
    }
    return false;
}

// Adds `key`=`value` to the library's parameters in `list` ("x264-params", "x265-params") unless they
// set `key` already.
void addParam(AVDictionary **options, const char *list, const std::string &key, const std::string &value)
{
    std::string params;
    if (const AVDictionaryEntry *given = av_dict_get(*options, list, nullptr, 0))
        params = given->value;
    // A key counts as already set only at the start of the list or right after a colon, so
    // "xqpmax=" does not hide "qpmax".
    if (params.rfind(key + "=", 0) == 0 || params.find(":" + key + "=") != std::string::npos)
        return;
    // For example "ref=4" with qpmax 51 becomes "ref=4:qpmax=51"; an empty list becomes
    // "qpmax=51".
    params += (params.empty() ? "" : ":") + key + "=" + value;
    av_dict_set(options, list, params.c_str(), 0);
}

// The coarsest quantiser scale of FFmpeg's MPEG-1, MPEG-2 and MPEG-4 encoders.
constexpr int kMpegCoarsestScale = 31;
// libvpx's coarsest quantiser under the bound, on its own 0-63 scale (VP8 and VP9): see boundQuantiser().
constexpr int kVpxCoarsestQuantiser = 52;

} // namespace

// Encoders that pass the filters but have a wrapper_name are kept only as a fallback. The first
// one seen is returned when no unwrapped encoder exists, and nullptr when there are none.
const AVCodec *Encoder::find(AVCodecID id)
{
    // External libraries (libx264...) set wrapper_name to nothing, so the first usable software encoder
    // in FFmpeg's own order wins, as avcodec_find_encoder would pick, minus experimental and hardware.
    void *it = nullptr;
    const AVCodec *fallback = nullptr;
    while (const AVCodec *codec = av_codec_iterate(&it)) {
        if (codec->id != id || !av_codec_is_encoder(codec) || isWrapperOfHardware(codec))
            continue;
        if (codec->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID))
            continue;
        if (!codec->wrapper_name)
            return codec;
        if (!fallback)
            fallback = codec;
    }
    return fallback;
}

// An encoder named but unusable (experimental, hardware) is replaced by the best encoder of its
// codec. A name that is no encoder is read as a codec name, such as "h264".
const AVCodec *Encoder::find(const std::string &name)
{
    const AVCodec *byName = avcodec_find_encoder_by_name(name.c_str());
    if (usable(byName) && !isWrapperOfHardware(byName))
        return byName;
    if (byName)
        return find(byName->id);
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(name.c_str());
    return descriptor ? find(descriptor->id) : nullptr;
}

namespace {

// An encoder with no list of formats lists none.
bool listed(const AVCodec *codec, AVPixelFormat format)
{
    for (const AVPixelFormat *p = codec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
        if (*p == format)
            return true;
    return false;
}

// Full range is judged only by FFmpeg's deprecated "yuvj" formats.
bool fullRangeFormat(AVPixelFormat format)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
    return d && std::string(d->name).rfind("yuvj", 0) == 0;
}

} // namespace

AVPixelFormat Encoder::pictureFormat(const AVCodec *codec, AVPixelFormat source)
{
    if (!codec->pix_fmts)
        return source;
    if (codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_HEVC) {
        // 4:2:2 and 4:4:4 (a camera's MJPEG, DV, RGB screen captures) would give profiles that phones,
        // browsers and TVs refuse.
        const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(source);
        const int depth = d ? d->comp[0].depth : 8;
        // Deepest first: the first 4:2:0 format no deeper than the source that the encoder lists
        // wins, and 8-bit yuv420p is taken at any depth. A 10-bit 4:2:2 source skips yuv420p12 and
        // gets yuv420p10 if listed. Otherwise it gets yuv420p.
        for (AVPixelFormat format : {AV_PIX_FMT_YUV420P12, AV_PIX_FMT_YUV420P10, AV_PIX_FMT_YUV420P}) {
            const int formatDepth = av_pix_fmt_desc_get(format)->comp[0].depth;
            if ((formatDepth <= depth || format == AV_PIX_FMT_YUV420P) && listed(codec, format))
                return format;
        }
    }
    // Reached by other codecs, and by H.264 or HEVC encoders that list none of the three 4:2:0
    // formats.
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source, 0, nullptr);
}

AVColorRange Encoder::pictureRange(AVPixelFormat source, AVColorRange range, AVPixelFormat output)
{
    if (fullRangeFormat(output))
        return AVCOL_RANGE_JPEG;
    // RGB pictures are made limited-range YUV, as are those of a full-range format.
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(source);
    const bool rgb = d && (d->flags & AV_PIX_FMT_FLAG_RGB);
    // Otherwise the source's own range is kept, including unspecified.
    return fullRangeFormat(source) || rgb ? AVCOL_RANGE_MPEG : range;
}

void Encoder::matchPicture(AVCodecContext *c, const AVCodecParameters *source)
{
    c->width = source->width;
    c->height = source->height;
    c->pix_fmt = AVPixelFormat(source->format);
    // An unknown or invalid aspect ratio becomes 0/1, FFmpeg's "unspecified".
    c->sample_aspect_ratio = source->sample_aspect_ratio.num > 0 && source->sample_aspect_ratio.den > 0
                                 ? source->sample_aspect_ratio
                                 : AVRational{0, 1};
    c->color_range = source->color_range;
    c->color_primaries = source->color_primaries;
    c->color_trc = source->color_trc;
    c->colorspace = source->color_space;
    c->chroma_sample_location = source->chroma_location;
}

int Encoder::create(const AVCodec *codec)
{
    m_codec = codec;
    m_boundQuantiser = false;
    m_failsQuietly = false;
    m_light = {};
    m_context.reset(avcodec_alloc_context3(codec));
    return m_context ? MEDIA_OK : MEDIA_ERR_NO_MEMORY;
}

// A named encoder is taken or refused as it is, never swapped. Otherwise the source's codec is
// tried, then `fallback` when the source's has no encoder. With `strict` only that one is checked
// against the container. Without it, `fallback` and then the container's default are tried.
const AVCodec *Encoder::choose(const AVOutputFormat *format, const std::string &asked, AVCodecID source,
                               AVCodecID fallback, AVCodecID containerDefault, bool strict)
{
    if (!asked.empty()) {
        const AVCodec *codec = find(asked);
        return codec && ContainerTable::accepts(format, codec->id) ? codec : nullptr;
    }
    const AVCodec *codec = find(source);
    if (!codec)
        codec = find(fallback);
    if (codec && ContainerTable::accepts(format, codec->id))
        return codec;
    if (strict)
        return nullptr;
    for (AVCodecID id : {fallback, containerDefault}) {
        codec = find(id);
        if (codec && ContainerTable::accepts(format, id))
            return codec;
    }
    return nullptr;
}

const AVCodec *Encoder::insteadOf(const AVCodec *refused, const AVOutputFormat *format)
{
    const AVCodec *codec = choose(format, "", AV_CODEC_ID_H264, AV_CODEC_ID_H264, format->video_codec, false);
    // Null when the replacement would be the same codec that was refused, or nothing was refused.
    return codec && refused && codec->id != refused->id ? codec : nullptr;
}

bool Encoder::cutsByEncoding(AVCodecID codec)
{
    const AVCodecDescriptor *d = avcodec_descriptor_get(codec);
    // True only for audio codecs that are lossless and not also lossy, and only when an encoder
    // for them exists.
    return d && d->type == AVMEDIA_TYPE_AUDIO && (d->props & AV_CODEC_PROP_LOSSLESS) &&
           !(d->props & AV_CODEC_PROP_LOSSY) && find(codec);
}

void Encoder::setAudioFormat(int sampleRate, int channels, AVSampleFormat sourceFormat)
{
    AVCodecContext *enc = m_context.get();
    int rate = sampleRate;
    if (m_codec->supported_samplerates) {
        int best = m_codec->supported_samplerates[0];
        // Nearest supported rate, the earlier one on a tie. For 22050 among 48000, 44100 and 32000
        // the gaps are 25950, 22050 and 10050, so 32000 is used.
        for (const int *p = m_codec->supported_samplerates; *p; ++p)
            if (std::abs(*p - rate) < std::abs(best - rate))
                best = *p;
        rate = best;
    }
    enc->sample_rate = rate;
    av_channel_layout_uninit(&enc->ch_layout);
    // The default layout for the count stays only when the encoder lists no layouts. Otherwise its
    // layout with the nearest channel count replaces it.
    av_channel_layout_default(&enc->ch_layout, channels);
    if (m_codec->ch_layouts) {
        const AVChannelLayout *best = &m_codec->ch_layouts[0];
        for (const AVChannelLayout *p = m_codec->ch_layouts; p->nb_channels; ++p)
            if (std::abs(p->nb_channels - channels) < std::abs(best->nb_channels - channels))
                best = p;
        av_channel_layout_uninit(&enc->ch_layout);
        av_channel_layout_copy(&enc->ch_layout, best);
    }
    // The source's sample format when the encoder takes it, else the encoder's first.
    enc->sample_fmt = m_codec->sample_fmts ? m_codec->sample_fmts[0] : sourceFormat;
    if (m_codec->sample_fmts)
        for (const AVSampleFormat *p = m_codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
            if (*p == sourceFormat)
                enc->sample_fmt = *p;
    enc->time_base = {1, rate};
}

int Encoder::open(bool globalHeader, const AVDictionary *extra)
{
    AVCodecContext *c = m_context.get();
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // 0 lets FFmpeg pick the thread count.
    c->thread_count = 0;
    AVDictionary *options = nullptr;
    std::string name = m_codec->name;
    if (name == "libx264" || name == "libx265") {
        av_dict_set(&options, "preset", "veryfast", 0);
        if (c->bit_rate <= 0)
            av_dict_set(&options, "crf", "20", 0);
    } else if (name == "libvpx-vp9" || name == "libvpx") {
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "5", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        if (c->bit_rate <= 0)
            av_dict_set(&options, "crf", "32", 0);
        // libvpx codes alpha only without hidden reference pictures.
        if (c->pix_fmt == AV_PIX_FMT_YUVA420P)
            av_dict_set(&options, "auto-alt-ref", "0", 0);
    } else if (name == "libaom-av1") {
        // Its own default (cpu-used 1, one thread) takes an hour for a minute of 720p.
        av_dict_set(&options, "cpu-used", "6", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        if (c->bit_rate <= 0)
            av_dict_set(&options, "crf", "32", 0);
    } else if (c->codec_type == AVMEDIA_TYPE_VIDEO && c->bit_rate <= 0) {
        // Encoders without a constant-quality mode: a rate that keeps ordinary pictures clean.
        c->bit_rate = std::max<int64_t>(400000, int64_t(c->width) * c->height * 4);
    }
    if (c->codec_type == AVMEDIA_TYPE_AUDIO && c->bit_rate <= 0 &&
        !(m_codec->capabilities & AV_CODEC_CAP_LOSSLESS) && m_codec->id != AV_CODEC_ID_FLAC &&
        m_codec->id != AV_CODEC_ID_PCM_S16LE)
        c->bit_rate = 64000 * std::max(1, std::min(c->ch_layout.nb_channels, 2));
    // The caller's options overwrite these defaults. Keys the caller puts in x264-params or
    // x265-params also win over those added below.
    av_dict_copy(&options, extra, 0);
    if (m_boundQuantiser && name == "libx264") {
        const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(c->pix_fmt);
        const int extraBits = format ? std::max(0, format->comp[0].depth - 8) : 0;
        // Each bit of depth beyond 8 widens x264's quantiser scale by 6, so a 10-bit picture's
        // bound is 12 above the 8-bit one.
        addParam(&options, "x264-params", "qpmax", std::to_string(kCoarsestQuantiser + 6 * extraBits));
    } else if (m_boundQuantiser && name == "libx265") {
        addParam(&options, "x265-params", "qpmax", std::to_string(kCoarsestQuantiser));
    } else if (m_boundQuantiser && (name == "mpeg1video" || name == "mpeg2video" || name == "mpeg4")) {
        // Only lowers a qmax the caller set coarser; a finer one stays.
        c->qmax = std::min(c->qmax, kMpegCoarsestScale);
    } else if (m_boundQuantiser && (name == "libvpx" || name == "libvpx-vp9")) {
        // (Its wrapper's qmax is unset, -1, unless given: libvpx's own, 63.)
        c->qmax = c->qmax >= 0 ? std::min(c->qmax, kVpxCoarsestQuantiser) : kVpxCoarsestQuantiser;
    }
    if (m_displayOrder) {
        // With no B-frames, packets leave the encoder in display order.
        c->max_b_frames = 0;
        if (name == "libx265")
            addParam(&options, "x265-params", "bframes", "0");
    }
    if (name == "libx265" || name == "libx264") {
        const bool x265 = name == "libx265";
        const char *list = x265 ? "x265-params" : "x264-params";
        if (const std::string display = m_light.displayParam(); !display.empty())
            addParam(&options, list, x265 ? "master-display" : "mastering-display", display);
        if (const std::string level = m_light.levelParam(); !level.empty())
            addParam(&options, list, x265 ? "max-cll" : "cll", level);
    }
    // libx265 prints to standard error by itself, not through FFmpeg's log: it is told to print only
    // its errors unless the engine's trace is on.
    if (name == "libx265" && !traceShown())
        addParam(&options, "x265-params", "log-level", "error");
    // FFmpeg's own errors become trace lines only while avcodec_open2 runs.
    std::optional<FfmpegErrorsAsTrace> quiet; // its list of what it would take, where another is tried
    if (m_failsQuietly)
        quiet.emplace();
    int err = avcodec_open2(c, m_codec, &options);
    quiet.reset();
    av_dict_free(&options);
    // Where the caller tries another setup after a refusal, the failure is traced, not logged.
    if (err < 0 && m_failsQuietly) {
        engineTrace("the encoder %s does not open with these pictures (%d x %d, %lld bit/s)", m_codec->name,
                    c->width, c->height, (long long)c->bit_rate);
        return MEDIA_ERR_ENCODER;
    }
    if (err < 0)
        return mediaError(err, (std::string("opening the encoder ") + m_codec->name).c_str(), MEDIA_ERR_ENCODER);
    return MEDIA_OK;
}

int Encoder::send(const AVFrame *frame)
{
    int err = avcodec_send_frame(m_context.get(), frame);
    // AVERROR_EOF only means the encoder was already drained, so it is not reported.
    if (err < 0 && err != AVERROR_EOF)
        return mediaError(err, "encoding a frame");
    return MEDIA_OK;
}

int Encoder::receive(AVPacket *packet)
{
    // FFmpeg's codes pass through as they are: AVERROR(EAGAIN) when it needs more frames,
    // AVERROR_EOF once drained.
    return avcodec_receive_packet(m_context.get(), packet);
}

} // namespace engine
