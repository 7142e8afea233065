/*
 * Builds the media files the tests run on from a Spec. Writer adds a stream for each asked video
 * size and audio, subtitle and data track, plus an optional cover, then writes the header. It then
 * repeatedly encodes the next frame of whichever video or audio track is furthest behind in time,
 * first writing the cues and data packets due by that moment so the muxer gets them in order.
 * generate wraps Writer, quieting FFmpeg's info logging and deleting the file on failure. copyCut,
 * truncateCopy, damageCopy and makeGarbageFile derive cut, shortened, corrupted or meaningless
 * files, and describe turns a Spec into a key for cached fixtures.
 */
#include "tests/support/MediaFixture.h"

#include "engine/FFmpeg.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace fixture {

namespace {

using engine::CodecContextPtr;
using engine::FramePtr;
using engine::PacketPtr;

// Deleter for the swscale context a video Track keeps, so the converter is freed with the track.
struct SwsFree
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
// Deleter that frees an option dictionary; av_dict_free takes the pointer's address, so it is
// given the address of this copy.
struct DictionaryFree
{
    void operator()(AVDictionary *d) const { av_dict_free(&d); }
};

// Turns an FFmpeg error code into its message; the zeroed buffer gives an empty string if
// av_strerror writes nothing.
std::string avError(int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// Looks the name up first as an encoder (such as libx264), then as a codec (such as h264), taking
// that codec's default encoder. An encoder of the wrong media type counts as none, so asking for
// an audio codec as video fails in addVideo.
const AVCodec *findEncoder(const std::string &name, AVMediaType type)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) {
        if (const AVCodecDescriptor *d = avcodec_descriptor_get_by_name(name.c_str()))
            codec = avcodec_find_encoder(d->id);
    }
    return codec && codec->type == type ? codec : nullptr;
}

AVPixelFormat choosePixelFormat(const AVCodec *codec)
{
    // JPEG-family encoders only take full-range 4:2:0 without lowering their compliance.
    const AVPixelFormat wanted = codec->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // An encoder that lists no formats is assumed to take the wanted one.
    if (!codec->pix_fmts)
        return wanted;
    // The wanted format when the encoder lists it; otherwise the encoder's first listed format,
    // rather than one it would refuse.
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == wanted)
            return wanted;
    }
    return codec->pix_fmts[0];
}

// True for the mov family's muxers, matched by the muxer's short name; these need the handler_name
// and use_metadata_tags handling done elsewhere in Writer.
bool isMovFamily(const AVOutputFormat *format)
{
    for (const char *name : {"mov", "mp4", "ipod", "3gp", "3g2", "psp", "ismv", "f4v"}) {
        if (std::strcmp(format->name, name) == 0)
            return true;
    }
    return false;
}

// Settings that keep the stamp readable and the encoders fast (and quiet where they chatter).
void setVideoQuality(AVCodecContext *enc, const Spec &spec, AVDictionary **opts)
{
    // The encoder's own name picks the option set. Options go into the dictionary that openEncoder
    // hands to avcodec_open2, while bit rate and quantiser go straight into the context.
    const std::string name = enc->codec->name;
    if (name == "libx264") {
        av_dict_set(opts, "preset", spec.x264Preset.c_str(), 0);
        // Key frames only where asked, so a long GOP stays long.
        const std::string params = std::string("log=-1:scenecut=0") + (spec.openGop ? ":open-gop=1" : "") +
                                   (spec.cavlc ? ":cabac=0" : "");
        av_dict_set(opts, "x264-params", params.c_str(), 0);
    } else if (name == "libx265") {
        av_dict_set(opts, "preset", "ultrafast", 0);
        // As for H.264: key frames only where asked, open GOPs and B-frames only where asked.
        std::string params = std::string("log-level=none:scenecut=0:open-gop=") + (spec.openGop ? "1" : "0") +
                             ":bframes=" + std::to_string(spec.bFrames);
        // HDR10's data in the bitstream too, as phones write it (the light data addLight stores).
        if (spec.hdr10Light)
            params += ":hdr10=1:master-display=G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)"
                      "L(10000000,50):max-cll=1000,400";
        av_dict_set(opts, "x265-params", params.c_str(), 0);
    } else if (name == "libvpx" || name == "libvpx-vp9") {
        // The realtime deadline, a high cpu-used and row threads trade quality for encoding speed.
        av_dict_set(opts, "deadline", "realtime", 0);
        av_dict_set(opts, "cpu-used", "8", 0);
        av_dict_set(opts, "row-mt", "1", 0);
        if (enc->pix_fmt == AV_PIX_FMT_YUVA420P) // libvpx codes alpha only without hidden references
            av_dict_set(opts, "auto-alt-ref", "0", 0);
    } else if (name == "dnxhd") {
        // DNxHR, which takes any size from 256 x 120 on (DNxHD takes only broadcast sizes and rates).
        av_dict_set(opts, "profile", "dnxhr_lb", 0);
    }
    // An explicit bit rate wins: it is set and no quality target is added.
    if (spec.videoBitrate > 0) {
        enc->bit_rate = spec.videoBitrate;
        return;
    }
    // Otherwise a constant-quality target: CRF 20 for x264 and x265, CRF 30 for VPx, whose
    // bit_rate is zeroed so the CRF alone governs.
    if (name == "libx264" || name == "libx265") {
        av_dict_set(opts, "crf", "20", 0);
    } else if (name == "libvpx" || name == "libvpx-vp9") {
        av_dict_set(opts, "crf", "30", 0);
        enc->bit_rate = 0;
    } else {
        // Every other encoder gets a fixed quantiser of 3, because global_quality is in lambda
        // units, hence FF_QP2LAMBDA times 3. The bit-rate floor is width x height x 3, at least
        // 400000: 640x360 gives 691200, and 160x120 gives 57600, so it gets 400000.
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * 3;
        // Encoders that ignore a quantiser still get enough bits for flat pictures.
        enc->bit_rate = std::max<int64_t>(400000, int64_t(enc->width) * enc->height * 3);
    }
}

// Clicks: the sound of the first 20 ms of each `clickEvery` seconds (0: all of it).
constexpr double kClickSeconds = 0.02;

// Fills every sample of `frame` with a sine of `toneHz` at `amplitude`, numbered from sample
// `first` of the track so that consecutive frames join without a phase jump. In click mode only
// the first 20 ms of each period sounds: clickEvery 0.5 at 48000 Hz sounds samples 0..959,
// 24000..24959 and so on.
void writeSamples(AVFrame *frame, int64_t first, double toneHz, double amplitude, double clickEvery = 0)
{
    // Packed and planar variants share a sample type; the planar flag only decides where each
    // value goes.
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    const int channels = frame->ch_layout.nb_channels;
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double t = double(first + i) / frame->sample_rate;
        const bool sounds = clickEvery <= 0 || std::fmod(t, clickEvery) < kClickSeconds;
        const double v =
            sounds ? amplitude * std::sin(2 * M_PI * toneHz * double(first + i) / frame->sample_rate) : 0.0;
        for (int c = 0; c < channels; ++c) {
            // Planar formats have one plane per channel, with sample i at index i. Packed formats
            // interleave the channels in plane 0, so stereo sample 10, channel 1, sits at index
            // 21.
            const int slot = planar ? i : i * channels + c;
            uint8_t *base = frame->data[planar ? c : 0];
            switch (packed) {
            // Unsigned 8-bit samples are centred on 128; the signed formats scale the value to
            // their full range.
            case AV_SAMPLE_FMT_U8: base[slot] = uint8_t(std::lround(v * 127 + 128)); break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t *>(base)[slot] = int16_t(std::lround(v * 32767)); break;
            case AV_SAMPLE_FMT_S32:
                reinterpret_cast<int32_t *>(base)[slot] = int32_t(std::llround(v * 2147483647.0));
                break;
            case AV_SAMPLE_FMT_S64:
                // 9.2e18 is just below INT64_MAX (about 9.22e18), so a value of 1.0 still fits
                // after rounding.
                reinterpret_cast<int64_t *>(base)[slot] = std::llround(v * 9.2e18);
                break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float *>(base)[slot] = float(v); break;
            case AV_SAMPLE_FMT_DBL: reinterpret_cast<double *>(base)[slot] = v; break;
            // Other sample formats are left unwritten.
            default: break;
            }
        }
    }
}

// One encoder feeding one output stream.
struct Track
{
    // Owns the encoder; the stream it feeds is owned by the format context.
    CodecContextPtr enc;
    AVStream *stream = nullptr;
    int64_t next = 0;  // pts of the next frame, in the encoder's time base
    int64_t total = 0; // frames (video) or samples (audio) to write
    int frameSize = 0; // samples per audio frame
    int drawn = 0;     // video: pictures drawn so far (times may step by more than one)
    std::optional<int64_t> shift; // priming undone: added to packet times, in the encoder's time base
    // Audio only: the tone, level and click period copied from the AudioTrack for writeSamples.
    double toneHz = 0;
    double amplitude = 0;
    double clickEvery = 0;
    // Video: the picture drawn, the frame it is converted into and the converter.
    Image picture;
    // Allocated once and reused for every picture, which is why encodeVideoFrame makes it writable
    // first.
    FramePtr frame;
    std::unique_ptr<SwsContext, SwsFree> scaler;
};

// The plain YUV twin of a JPEG (full-range) format; the format itself otherwise.
AVPixelFormat plainTwin(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    default: return format;
    }
}

// Picks swscale's coefficient table for the encoder's matrix: BT.709 and both BT.2020 variants get
// their own tables, and anything else, unspecified included, gets BT.601.
int swsMatrix(AVColorSpace matrix)
{
    switch (matrix) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
    }
}

// Writes one fixture file from a Spec, holding the output context and every track until
// destruction. run() builds and writes the whole file in one call, and when it returns false,
// error() holds the reason.
class Writer
{
public:
    // Keeps a reference to `spec`, which must outlive the Writer.
    Writer(const std::string &path, const Spec &spec) : m_path(path), m_spec(spec) {}
    // Closes the file (when the muxer did not open its own) and frees the context with its
    // streams, whether or not run() succeeded; tracks free their encoders themselves.
    ~Writer()
    {
        if (m_format) {
            if (m_format->pb && !(m_format->oformat->flags & AVFMT_NOFILE))
                avio_closep(&m_format->pb);
            avformat_free_context(m_format);
        }
    }

    bool run()
    {
        // At least one video or audio stream is needed; subtitle or data tracks alone are refused.
        if (!m_spec.hasVideo && m_spec.audio.empty())
            return fail("no streams asked for");
        // With no format given, the container is guessed from the file name, so the path's
        // extension decides the muxer.
        int err = avformat_alloc_output_context2(&m_format, nullptr, nullptr, m_path.c_str());
        if (err < 0 || !m_format)
            return fail("no container for this file name: " + avError(err));
        // Every stream must exist before the header is written, so all the add calls come first;
        // the extra video sizes are only added alongside the main video.
        if (m_spec.hasVideo && !addVideo(m_spec.width, m_spec.height))
            return false;
        for (const auto &[width, height] : m_spec.moreVideoSizes)
            if (m_spec.hasVideo && !addVideo(width, height))
                return false;
        // File-level tags; com.apple. keys also need the mov muxer flag set below.
        for (const auto &[key, value] : m_spec.tags)
            av_dict_set(&m_format->metadata, key.c_str(), value.c_str(), 0);
        for (const AudioTrack &track : m_spec.audio) {
            if (!addAudio(track))
                return false;
        }
        for (const SubtitleTrack &track : m_spec.subtitles)
            if (!addSubtitle(track))
                return false;
        for (const DataTrack &track : m_spec.data)
            if (!addData(track))
                return false;
        if (m_spec.cover && !addCover())
            return false;
        // Muxers flagged AVFMT_NOFILE open their own output, so only the others get an AVIO handle
        // here.
        if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
            if ((err = avio_open(&m_format->pb, m_path.c_str(), AVIO_FLAG_WRITE)) < 0)
                return fail("cannot open for writing: " + avError(err));
        }
        // Negative timestamps asked for stay negative instead of shifting every stream.
        if (m_spec.startTime + std::min(m_spec.audioOffset, 0.0) < 0)
            m_format->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
        // use_metadata_tags is set once any com.apple. tag is asked for in a mov-family file, so
        // the muxer writes such keys. The Spec's own muxer options go in afterwards and can
        // replace it.
        AVDictionary *muxerOptions = nullptr;
        for (const auto &tag : m_spec.tags)
            if (isMovFamily(m_format->oformat) && tag.first.rfind("com.apple.", 0) == 0)
                av_dict_set(&muxerOptions, "movflags", "use_metadata_tags", 0);
        for (const auto &[key, value] : m_spec.muxerOptions)
            av_dict_set(&muxerOptions, key.c_str(), value.c_str(), 0);
        // The header may change each stream's time base, which is why encode() rescales packets
        // from the encoder's base to the stream's.
        err = avformat_write_header(m_format, &muxerOptions);
        av_dict_free(&muxerOptions);
        if (err < 0)
            return fail("container refused the streams: " + avError(err));
        // Before the sound: the mp3 and flac muxers hold it back until their pictures have come.
        if (m_cover && (err = av_interleaved_write_frame(m_format, m_cover.get())) < 0)
            return fail("cannot write the cover: " + avError(err));
        // Each turn, the track furthest behind in time encodes its next frame, after every cue and
        // data packet due by that time has been written. The loop ends when every track has
        // reached its total.
        while (Track *track = nextTrack()) {
            const double at = av_q2d(track->enc->time_base) * double(track->next);
            if (!writeCuesUpTo(at) || !writeDataUpTo(at))
                return false;
            if (!(track->enc->codec_type == AVMEDIA_TYPE_VIDEO ? encodeVideoFrame(*track) : encodeAudioFrame(*track)))
                return false;
        }
        // The cues and data packets still due after the last frame, up to the full duration.
        if (!writeCuesUpTo(m_spec.duration) || !writeDataUpTo(m_spec.duration))
            return false;
        // Drains each encoder (nullptr marks the end of input) so that packets held back for
        // B-frames or look-ahead are written before the trailer.
        for (Track *track : allTracks()) {
            if (!encode(*track, nullptr))
                return false;
        }
        if ((err = av_write_trailer(m_format)) < 0)
            return fail("cannot finish the file: " + avError(err));
        return true;
    }

    const std::string &error() const { return m_error; }

private:
    // Records the reason and returns false, so callers can write return fail(...).
    bool fail(const std::string &what)
    {
        m_error = what;
        return false;
    }

    // Opens the encoder with `opts`, taking ownership of the dictionary, and adds its stream. The
    // global-header flag must be set before opening, so that the encoder puts its parameter sets
    // in extradata for containers that want them there.
    bool openEncoder(Track &track, const AVCodec *codec, AVDictionary *opts)
    {
        std::unique_ptr<AVDictionary, DictionaryFree> options(opts);
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            track.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // avcodec_open2 swaps in a dictionary of the options it did not use; taking it back into
        // `options` frees whichever one remains on return.
        AVDictionary *raw = options.release();
        const int err = avcodec_open2(track.enc.get(), codec, &raw);
        options.reset(raw);
        if (err < 0)
            return fail(std::string("cannot open encoder ") + codec->name + ": " + avError(err));
        // The stream copies the opened encoder's parameters, extradata included, and starts with
        // its time base.
        track.stream = avformat_new_stream(m_format, nullptr);
        if (!track.stream || avcodec_parameters_from_context(track.stream->codecpar, track.enc.get()) < 0)
            return fail("cannot add a stream");
        track.stream->time_base = track.enc->time_base;
        return true;
    }

    // Adds a video encoder and stream of `width` x `height` at the Spec's rate. It also sets up
    // the RGB picture, the YUV frame and the converter, which encodeVideoFrame reuses for every
    // frame.
    bool addVideo(int width, int height)
    {
        const Spec &s = m_spec;
        if (width <= 0 || height <= 0 || s.fpsNum <= 0 || s.fpsDen <= 0 || s.duration <= 0)
            return fail("invalid picture size, frame rate or duration");
        const AVCodec *codec = findEncoder(s.videoCodec, AVMEDIA_TYPE_VIDEO);
        if (!codec)
            return fail("no video encoder named " + s.videoCodec);
        auto track = std::make_unique<Track>();
        track->enc.reset(avcodec_alloc_context3(codec));
        AVCodecContext *enc = track->enc.get();
        enc->width = width;
        enc->height = height;
        // One tick per nominal frame: pts counts frames, and stepAfter may advance it by more than
        // one.
        enc->time_base = {s.fpsDen, s.fpsNum};
        enc->framerate = {s.fpsNum, s.fpsDen};
        enc->gop_size = s.gopSize;
        if (s.bFrames > 0)
            enc->max_b_frames = s.bFrames;
        if (s.interlaced) {
            enc->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            enc->field_order = s.bottomFieldFirst ? AV_FIELD_BB : AV_FIELD_TT;
        }
        // A slow-down factor below 1 would step time backwards or not at all, so it is refused.
        if (s.slowFromFrame >= 0 && s.slowFactor < 1)
            return fail("invalid slow-down");
        // A named pixel format wins over the encoder's choice; an unknown name yields
        // AV_PIX_FMT_NONE and fails below.
        enc->pix_fmt = s.pixelFormat.empty() ? choosePixelFormat(codec) : av_get_pix_fmt(s.pixelFormat.c_str());
        if (enc->pix_fmt == AV_PIX_FMT_NONE)
            return fail("no pixel format named " + s.pixelFormat);
        if (!setColour(enc))
            return false;
        enc->sample_aspect_ratio = {s.pixelAspectNum, s.pixelAspectDen};
        // Threads only pay off on large pictures (and some encoders refuse many slices of small ones).
        enc->thread_count = width * height >= 640 * 360 ? 0 : 1;
        AVDictionary *opts = nullptr;
        setVideoQuality(enc, s, &opts);
        if (!openEncoder(*track, codec, opts))
            return false;
        AVStream *stream = track->stream;
        stream->avg_frame_rate = enc->framerate;
        stream->sample_aspect_ratio = enc->sample_aspect_ratio;
        // This video's position among the file's videos; only the one matching defaultVideo is
        // marked default, so when none match, no video is.
        const int ordinal = int(m_videos.size());
        stream->disposition = ordinal == s.defaultVideo ? AV_DISPOSITION_DEFAULT : 0;
        for (const auto &[key, value] : s.videoTags)
            av_dict_set(&stream->metadata, key.c_str(), value.c_str(), 0);
        // A four-character codec tag overrides the muxer's choice; a tag of any other length is
        // ignored.
        if (s.videoCodecTag.size() == 4) {
            const std::string &t = s.videoCodecTag;
            stream->codecpar->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
        }
        // Frames to write, at least one: 2 s at 30000/1001 gives 59.94, rounded to 60.
        track->total = std::max<int64_t>(1, std::llround(s.duration * s.fpsNum / s.fpsDen));
        // A display matrix is stored only for a turn that is not a multiple of 360 degrees, or for
        // a mirror, so plain files carry no such side data.
        if (s.displayRotation % 360 != 0 || s.displayMirror) {
            auto *matrix = reinterpret_cast<int32_t *>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (!matrix)
                return fail("cannot store the display rotation");
            // Takes the clockwise angle; ffprobe then reports it negated (its angle counts anticlockwise).
            av_display_rotation_set(matrix, double(s.displayRotation));
            // Negates the output's x: the mirror comes after the turn.
            av_display_matrix_flip(matrix, s.displayMirror, 0);
        }
        if (s.hdr10Light && !addLight(stream))
            return false;

        track->frame.reset(av_frame_alloc());
        track->frame->format = enc->pix_fmt;
        track->frame->width = width;
        track->frame->height = height;
        // Alignment 0 lets FFmpeg pick the buffer alignment.
        if (av_frame_get_buffer(track->frame.get(), 0) < 0)
            return fail("out of memory");
        track->picture = Image(width, height);
        // yuvj formats are their plain twins at full range; naming them so keeps swscale from warning.
        const AVPixelFormat plain = plainTwin(enc->pix_fmt);
        // Full range applies to yuvj formats and to an explicit JPEG range; swscale must be told,
        // since the plain twin it converts to says nothing of range.
        const bool fullRange = plain != enc->pix_fmt || enc->color_range == AVCOL_RANGE_JPEG;
        track->scaler.reset(sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, plain,
                                           SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (!track->scaler)
            return fail("cannot convert pictures to " + std::string(av_get_pix_fmt_name(enc->pix_fmt)));
        // The same matrix is used on both sides, with source range 1 because RGB is full range;
        // brightness is 0, and contrast and saturation are 1.0 in swscale's 16.16 fixed point.
        const int *matrix = sws_getCoefficients(swsMatrix(enc->colorspace));
        sws_setColorspaceDetails(track->scaler.get(), matrix, 1, matrix, fullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
        m_videos.push_back(std::move(track));
        return true;
    }

    // Applies the Spec's colour names to the encoder. An unknown name records an error, but the
    // remaining names are still applied, and the result reports whether any failed.
    bool setColour(AVCodecContext *enc)
    {
        const Spec &s = m_spec;
        auto named = [&](const std::string &name, int value, const char *what) {
            if (value < 0)
                fail(std::string("no colour ") + what + " named " + name);
            return value;
        };
        if (!s.colourPrimaries.empty())
            enc->color_primaries = AVColorPrimaries(
                named(s.colourPrimaries, av_color_primaries_from_name(s.colourPrimaries.c_str()), "primaries"));
        if (!s.colourTransfer.empty())
            enc->color_trc = AVColorTransferCharacteristic(
                named(s.colourTransfer, av_color_transfer_from_name(s.colourTransfer.c_str()), "transfer"));
        if (!s.colourMatrix.empty())
            enc->colorspace =
                AVColorSpace(named(s.colourMatrix, av_color_space_from_name(s.colourMatrix.c_str()), "matrix"));
        if (!s.colourRange.empty())
            enc->color_range =
                AVColorRange(named(s.colourRange, av_color_range_from_name(s.colourRange.c_str()), "range"));
        return m_error.empty();
    }

    // HDR10's mastering display (BT.2020 primaries, D65, 0.005..1000 nits) and light levels.
    bool addLight(AVStream *stream)
    {
        // Both blocks are side data owned by the stream and written with it; the values are
        // rationals, with chromaticities over 50000 and minimum luminance over 10000.
        auto *display = reinterpret_cast<AVMasteringDisplayMetadata *>(av_stream_new_side_data(
            stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, sizeof(AVMasteringDisplayMetadata)));
        auto *light = reinterpret_cast<AVContentLightMetadata *>(
            av_stream_new_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, sizeof(AVContentLightMetadata)));
        if (!display || !light)
            return fail("out of memory");
        const int primaries[3][2] = {{35400, 14600}, {8500, 39850}, {6550, 2300}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                display->display_primaries[i][j] = {primaries[i][j], 50000};
        display->white_point[0] = {15635, 50000};
        display->white_point[1] = {16450, 50000};
        display->min_luminance = {50, 10000};
        display->max_luminance = {1000, 1};
        // Marks both parts as present; unset, the fields would count as absent.
        display->has_primaries = display->has_luminance = 1;
        light->MaxCLL = 1000;
        light->MaxFALL = 400;
        return true;
    }

    // Adds an audio encoder and stream for one AudioTrack; the samples are generated later, frame
    // by frame, in encodeAudioFrame.
    bool addAudio(const AudioTrack &t)
    {
        if (t.sampleRate <= 0 || t.channels <= 0 || m_spec.duration <= 0)
            return fail("invalid sample rate, channels or duration");
        const AVCodec *codec = findEncoder(t.codec, AVMEDIA_TYPE_AUDIO);
        if (!codec)
            return fail("no audio encoder named " + t.codec);
        auto track = std::make_unique<Track>();
        track->enc.reset(avcodec_alloc_context3(codec));
        AVCodecContext *enc = track->enc.get();
        // Uses the encoder's first listed sample format, so writeSamples must handle whatever that
        // is; float planar is used when none are listed.
        enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        enc->sample_rate = t.sampleRate;
        // The default layout for that many channels, e.g. 2 gives stereo.
        av_channel_layout_default(&enc->ch_layout, t.channels);
        enc->time_base = {1, t.sampleRate};
        // The default bit rate is 64 kb/s per channel, capped at 320 kb/s: stereo gets 128000 and
        // six channels get 320000.
        enc->bit_rate = t.bitRate > 0 ? t.bitRate : std::min(64000 * t.channels, 320000);
        if (!openEncoder(*track, codec, nullptr))
            return false;
        if (!t.title.empty()) {
            av_dict_set(&track->stream->metadata, "title", t.title.c_str(), 0);
            // The mov family keeps no track title that FFmpeg reads back; its handler name survives.
            if (isMovFamily(m_format->oformat))
                av_dict_set(&track->stream->metadata, "handler_name", t.title.c_str(), 0);
        }
        if (!t.language.empty())
            av_dict_set(&track->stream->metadata, "language", t.language.c_str(), 0);
        // Encoders with a fixed frame size get exactly that many samples per frame (the last frame
        // may be shorter); variable-size or unsized encoders get 1024.
        const bool variable = codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
        track->frameSize = enc->frame_size > 0 && !variable ? enc->frame_size : 1024;
        // A track may be shorter than the file, and 0 means the whole duration; at 48000 Hz, 2 s
        // gives 96000 samples.
        const double seconds = t.duration > 0 ? t.duration : m_spec.duration;
        track->total = std::max<int64_t>(1, std::llround(seconds * t.sampleRate));
        track->toneHz = t.toneHz;
        track->amplitude = t.amplitude;
        track->clickEvery = t.clickEvery;
        m_audio.push_back(std::move(track));
        return true;
    }

    // Adds a subtitle stream for a codec named by its descriptor. Text codecs get their packets
    // written directly, while DVD and DVB bitmap codecs get an encoder kept in m_bitmapEncoders.
    bool addSubtitle(const SubtitleTrack &t)
    {
        const AVCodecDescriptor *d = avcodec_descriptor_get_by_name(t.codec.c_str());
        if (!d || d->type != AVMEDIA_TYPE_SUBTITLE)
            return fail("no subtitle codec named " + t.codec);
        AVStream *stream = avformat_new_stream(m_format, nullptr);
        if (!stream)
            return fail("cannot add a subtitle stream");
        stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        stream->codecpar->codec_id = d->id;
        // Milliseconds, the unit writeCuesUpTo works in; the muxer may still choose its own at the
        // header.
        stream->time_base = {1, 1000};
        if (!t.title.empty()) {
            av_dict_set(&stream->metadata, "title", t.title.c_str(), 0);
            if (isMovFamily(m_format->oformat))
                av_dict_set(&stream->metadata, "handler_name", t.title.c_str(), 0);
        }
        if (!t.language.empty())
            av_dict_set(&stream->metadata, "language", t.language.c_str(), 0);
        if (d->id == AV_CODEC_ID_ASS) {
            // Its header with one style, which each cue names; the cues are bold by an override.
            static const char header[] = "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
                                         "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                                         "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                                         "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                                         "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                                         "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,"
                                         "1,1,0,2,10,10,10,0\n\n[Events]\nFormat: Layer, Start, End, Style, "
                                         "Name, MarginL, MarginR, MarginV, Effect, Text\n";
            // Extradata needs padding after it; av_mallocz zeroes the padding, and the string's
            // final NUL is left out of the size.
            stream->codecpar->extradata =
                static_cast<uint8_t *>(av_mallocz(sizeof header + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!stream->codecpar->extradata)
                return fail("out of memory");
            std::memcpy(stream->codecpar->extradata, header, sizeof header - 1);
            stream->codecpar->extradata_size = int(sizeof header - 1);
        }
        if (d->id == AV_CODEC_ID_DVD_SUBTITLE || d->id == AV_CODEC_ID_DVB_SUBTITLE) {
            // Pictures, not text: encoded by FFmpeg's own encoder from a small bar.
            const AVCodec *codec = avcodec_find_encoder(d->id);
            engine::CodecContextPtr enc(codec ? avcodec_alloc_context3(codec) : nullptr);
            if (!enc)
                return fail("no encoder for " + t.codec);
            enc->time_base = {1, 1000};
            // The bitmap encoders take the video's size, which is also where bitmapCue places its
            // bar.
            enc->width = m_spec.width;
            enc->height = m_spec.height;
            if (int err = avcodec_open2(enc.get(), codec, nullptr); err < 0)
                return fail("cannot open the " + t.codec + " encoder: " + avError(err));
            if (avcodec_parameters_from_context(stream->codecpar, enc.get()) < 0)
                return fail("cannot describe the " + t.codec + " stream");
            // Keyed by stream index, which writeCuesUpTo uses to send that stream's cues through
            // bitmapCue.
            m_bitmapEncoders[stream->index] = std::move(enc);
        }
        m_subtitles.push_back(stream);
        return true;
    }

    // Cue `n` as a bitmap subtitle codec's packet: a bar n + 1 blocks long near the picture's bottom.
    std::string bitmapCue(AVCodecContext *enc, int n)
    {
        // Draws a single 8-row bar, at most 64 pixels wide, starting 16 rows above the bottom.
        // Colour index 1 goes where x / 4 <= n, so cue 0 lights 4 pixels, cue 2 lights 12, and cue
        // 15 or later lights the full 64.
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        rect.w = std::min(64, m_spec.width);
        rect.h = 8;
        rect.x = 0;
        rect.y = std::max(0, m_spec.height - 16);
        rect.nb_colors = 4;
        std::vector<uint8_t> pixels(size_t(rect.w * rect.h));
        for (int y = 0; y < rect.h; ++y)
            for (int x = 0; x < rect.w; ++x)
                pixels[size_t(y * rect.w + x)] = x / 4 <= n ? 1 : 0;
        // Only the first four entries are used (nb_colors is 4); the rest of the table stays zero.
        uint32_t palette[256] = {0x00000000, 0xffffffff, 0xff000000, 0xff808080};
        rect.data[0] = pixels.data();
        rect.data[1] = reinterpret_cast<uint8_t *>(palette);
        rect.linesize[0] = rect.w;
        AVSubtitleRect *rects[] = {&rect};
        AVSubtitle sub{};
        // Shown for 800 ms, matching the packet duration that writeCuesUpTo gives every cue.
        sub.end_display_time = 800;
        sub.num_rects = 1;
        sub.rects = rects;
        // 64 KiB holds an 8-row bar; a negative return leaves an empty string, which the caller
        // turns into a failure.
        std::string out(65536, '\0');
        const int size =
            avcodec_encode_subtitle(enc, reinterpret_cast<uint8_t *>(out.data()), int(out.size()), &sub);
        out.resize(size_t(std::max(size, 0)));
        return out;
    }

    // Writes every cue that starts before `seconds` (the text as the codec's packets hold it).
    bool writeCuesUpTo(double seconds)
    {
        // Cue n starts at n seconds and lasts 800 ms, and only whole seconds below the duration
        // get cues: a 2.5 s file gets cues 0, 1 and 2, each written once the main loop reaches its
        // time.
        for (; m_nextCue < m_spec.duration && m_nextCue <= seconds; ++m_nextCue) {
            for (AVStream *stream : m_subtitles) {
                const std::string text = "cue " + std::to_string(m_nextCue);
                std::string data = text;
                // mov_text packets start with the text length as a big-endian 16-bit number.
                if (stream->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT) // a 16-bit length first
                    data = std::string(1, char(text.size() >> 8)) + char(text.size() & 0xff) + text;
                if (stream->codecpar->codec_id == AV_CODEC_ID_ASS) // an event line less its times
                    data = std::to_string(m_nextCue) + ",0,Default,,0,0,0,,{\\b1}" + text + "{\\b0}";
                // Bitmap codecs replace the text with the encoded bar.
                if (const auto bitmap = m_bitmapEncoders.find(stream->index);
                    bitmap != m_bitmapEncoders.end())
                    data = bitmapCue(bitmap->second.get(), int(m_nextCue));
                if (data.empty())
                    return fail("cannot encode a cue");
                PacketPtr packet(av_packet_alloc());
                if (!packet || av_new_packet(packet.get(), int(data.size())) < 0)
                    return fail("out of memory");
                std::memcpy(packet->data, data.data(), data.size());
                // Cue times are counted in milliseconds and rescaled into whatever time base the
                // stream ended up with after the header.
                packet->pts = packet->dts = av_rescale_q(m_nextCue * 1000, {1, 1000}, stream->time_base);
                packet->duration = av_rescale_q(800, {1, 1000}, stream->time_base);
                packet->flags |= AV_PKT_FLAG_KEY;
                packet->stream_index = stream->index;
                if (int err = av_interleaved_write_frame(m_format, packet.get()); err < 0)
                    return fail("cannot write a cue: " + avError(err));
            }
        }
        return true;
    }

    // Adds a timed-data stream tagged with four characters; writeDataUpTo makes its packets.
    bool addData(const DataTrack &t)
    {
        if (t.tag.size() != 4 || t.interval <= 0)
            return fail("a data track needs a four-letter tag and an interval");
        const uint32_t tag = MKTAG(t.tag[0], t.tag[1], t.tag[2], t.tag[3]);
        AVStream *stream = avformat_new_stream(m_format, nullptr);
        if (!stream)
            return fail("cannot add a data stream");
        stream->codecpar->codec_type = AVMEDIA_TYPE_DATA;
        stream->codecpar->codec_id = AV_CODEC_ID_BIN_DATA;
        stream->codecpar->codec_tag = tag;
        stream->time_base = {1, 1000};
        if (!t.title.empty())
            av_dict_set(&stream->metadata, "handler_name", t.title.c_str(), 0);
        m_data.push_back({stream, t.interval, 0});
        return true;
    }

    // Writes every data packet that starts at or before `seconds`.
    bool writeDataUpTo(double seconds)
    {
        for (DataStream &d : m_data) {
            // Packet n runs from n x interval seconds to the next packet's start or the end. The
            // 1e-9 keeps a packet starting exactly at the duration out despite rounding. An
            // interval of 0.75 over 2 s gives 0-750, 750-1500 and 1500-2000 ms.
            for (; d.next * d.interval < m_spec.duration - 1e-9 && d.next * d.interval <= seconds; ++d.next) {
                const std::string text = "data " + std::to_string(d.next);
                PacketPtr packet(av_packet_alloc());
                if (!packet || av_new_packet(packet.get(), int(text.size())) < 0)
                    return fail("out of memory");
                std::memcpy(packet->data, text.data(), text.size());
                const int64_t from = std::llround(d.next * d.interval * 1000);
                const int64_t to = std::llround(std::min((d.next + 1) * d.interval, m_spec.duration) * 1000);
                packet->pts = packet->dts = av_rescale_q(from, {1, 1000}, d.stream->time_base);
                packet->duration = av_rescale_q(to - from, {1, 1000}, d.stream->time_base);
                packet->flags |= AV_PKT_FLAG_KEY;
                packet->stream_index = d.stream->index;
                if (int err = av_interleaved_write_frame(m_format, packet.get()); err < 0)
                    return fail("cannot write a data packet: " + avError(err));
            }
        }
        return true;
    }

    // Encodes a small JPEG once and keeps the packet in m_cover; run() writes it right after the
    // header, and its stream is marked as an attached picture.
    bool addCover()
    {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!codec)
            return fail("no JPEG encoder for the cover");
        CodecContextPtr enc(avcodec_alloc_context3(codec));
        enc->width = enc->height = 64;
        enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
        enc->time_base = {1, 90000};
        FramePtr frame(av_frame_alloc());
        frame->format = enc->pix_fmt;
        frame->width = frame->height = 64;
        if (avcodec_open2(enc.get(), codec, nullptr) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
            return fail("cannot make the cover");
        for (int plane = 0; plane < 3; ++plane) // a red picture
            for (int y = 0; y < (plane ? 32 : 64); ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane],
                            plane == 0   ? 76
                            : plane == 1 ? 85
                                         : 255,
                            plane ? 32 : 64);
        frame->pts = 0;
        m_cover.reset(av_packet_alloc());
        // Sending nullptr ends the input, so the encoder must hand out its single packet now.
        if (avcodec_send_frame(enc.get(), frame.get()) < 0 || avcodec_send_frame(enc.get(), nullptr) < 0 ||
            avcodec_receive_packet(enc.get(), m_cover.get()) < 0)
            return fail("cannot encode the cover");
        AVStream *stream = avformat_new_stream(m_format, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, enc.get()) < 0)
            return fail("cannot add the cover's stream");
        stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
        stream->time_base = enc->time_base;
        m_cover->stream_index = stream->index;
        m_cover->pts = m_cover->dts = 0;
        return true;
    }

    // Videos first, then audio; nextTrack's tie-break and the final drain both follow this order.
    std::vector<Track *> allTracks()
    {
        std::vector<Track *> tracks;
        for (auto &v : m_videos)
            tracks.push_back(v.get());
        for (auto &a : m_audio)
            tracks.push_back(a.get());
        return tracks;
    }

    // The track whose next frame comes first in time, so the muxer gets them interleaved.
    Track *nextTrack()
    {
        // Tracks that have reached their total are skipped; with none left, the result is nullptr
        // and run's loop ends. Times are compared across bases: video at tick 3 of 1/25 is 0.12 s,
        // audio at sample 4096 of 1/48000 is about 0.085 s, so audio goes first.
        Track *best = nullptr;
        for (Track *t : allTracks()) {
            if (t->next >= t->total)
                continue;
            // Strict less-than keeps the earlier track of allTracks on a tie, so video precedes
            // audio at equal times.
            if (!best || av_compare_ts(t->next, t->enc->time_base, best->next, best->enc->time_base) < 0)
                best = t;
        }
        return best;
    }

    // The time step (in frames of the nominal rate) from the picture at `tick` to the next.
    int64_t stepAfter(int64_t tick) const
    {
        // Time is slowed from tick slowFromFrame for slowForFrames pictures (negative means to the
        // end), each held slowFactor ticks. With from 10, factor 4 and for 3, ticks 10, 14 and 18
        // step by 4. Tick 22 reaches 10 + 3 x 4 and steps by 1 again.
        const bool slow = m_spec.slowFromFrame >= 0 && tick >= m_spec.slowFromFrame &&
                          (m_spec.slowForFrames < 0 ||
                           tick < m_spec.slowFromFrame + int64_t(m_spec.slowForFrames) * m_spec.slowFactor);
        return slow ? m_spec.slowFactor : 1;
    }

    // Two fields of one picture half a picture apart: the bar in the lower half moves between them.
    static void weaveFieldMotion(Image &picture, int index, bool bottomFirst)
    {
        // Only the lower half changes: rows of the first field take the earlier bar position, and
        // rows of the second sit 8 pixels further on. For index 2 on a 100-wide top-first picture,
        // even rows get x 32 and odd rows x 40.
        const int y0 = picture.height / 2, barWidth = 8;
        for (int y = y0; y < picture.height; ++y) {
            const int field = (y + bottomFirst) % 2; // the first field's rows are the earlier moment
            const int x = (16 * index + 8 * field) % std::max(1, picture.width - barWidth);
            picture.fill(x, y, barWidth, 1, Rgb{255, 255, 255});
        }
    }

    // Draws picture number `drawn`, converts it into the reused frame and encodes it at time
    // `next`. During a slow-down the two part ways, as the picture count grows by one while time
    // grows by stepAfter.
    bool encodeVideoFrame(Track &track)
    {
        const int index = track.drawn++;
        Image &picture = track.picture;
        drawFixtureFrame(picture, index, m_spec.background.value_or(kNeutralGrey), m_spec.stamp, m_spec.marker);
        if (m_spec.interlaced && m_spec.fieldMotion)
            weaveFieldMotion(picture, index, m_spec.bottomFieldFirst);
        // From noiseFromFrame on, the lower half's bytes are replaced by noise seeded from the
        // picture number, the same on every run but different for each picture.
        if (m_spec.noiseFromFrame >= 0 && index >= m_spec.noiseFromFrame) {
            uint32_t seed = 2654435761u * uint32_t(index + 1);
            // Byte offset of the lower half's first row in the packed RGB buffer, at 3 bytes per
            // pixel.
            const size_t half = size_t(picture.height / 2) * picture.width * 3;
            for (size_t i = half; i < picture.rgb.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                picture.rgb[i] = uint8_t(seed >> 24);
            }
        }
        AVFrame *frame = track.frame.get();
        // The encoder may still reference the buffer of the previous frame; this gives the frame a
        // buffer of its own before it is overwritten.
        if (av_frame_make_writable(frame) < 0)
            return fail("out of memory");
        const uint8_t *src[1] = {picture.rgb.data()};
        const int srcStride[1] = {3 * picture.width};
        sws_scale(track.scaler.get(), src, srcStride, 0, picture.height, frame->data, frame->linesize);
        // Alpha stripe: the left quarter of the alpha plane is transparent and the rest opaque;
        // only for yuva420p, whose fourth plane is alpha.
        if (m_spec.alphaStripe && frame->format == AV_PIX_FMT_YUVA420P)
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < frame->width; ++x)
                    frame->data[3][y * frame->linesize[3] + x] = x < frame->width / 4 ? 0 : 255;
        frame->pts = track.next;
        // Advances the clock by this picture's step, e.g. 4 ticks inside a slow stretch.
        track.next += stepAfter(track.next);
        // No forced picture type, so the encoder places key frames by its GOP settings.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        if (m_spec.interlaced) {
            frame->interlaced_frame = 1;
            frame->top_field_first = !m_spec.bottomFieldFirst;
        }
        return encode(track, frame);
    }

    // Makes a fresh frame per call holding the next frameSize samples, fewer for the last: 48000
    // samples at 1024 per frame gives 46 full frames and a last one of 896.
    bool encodeAudioFrame(Track &track)
    {
        FramePtr frame(av_frame_alloc());
        AVCodecContext *enc = track.enc.get();
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        frame->nb_samples = static_cast<int>(std::min<int64_t>(track.frameSize, track.total - track.next));
        if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
            return fail("out of memory");
        // Samples are numbered from the track's start, which keeps the tone continuous across
        // frames.
        writeSamples(frame.get(), track.next, track.toneHz, track.amplitude, track.clickEvery);
        frame->pts = track.next;
        track.next += frame->nb_samples;
        return encode(track, frame.get());
    }

    // Sends one frame (or the end, with nullptr) and writes every packet that comes out.
    bool encode(Track &track, AVFrame *frame)
    {
        // Send, then receive: one frame may give no packet, because the encoder buffers it, or
        // several.
        int err = avcodec_send_frame(track.enc.get(), frame);
        if (err < 0)
            return fail(std::string("encoding failed: ") + avError(err));
        PacketPtr packet(av_packet_alloc());
        while ((err = avcodec_receive_packet(track.enc.get(), packet.get())) >= 0) {
            // Without a duration the last video frame would have none, and the file would be a frame short.
            if (track.enc->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0)
                packet->duration = packet->pts != AV_NOPTS_VALUE ? stepAfter(packet->pts) : 1;
            // Encoder priming gives the first audio packets negative times; a container that cannot
            // hold them would shift every stream, video included, off 0. Start the audio at 0 there.
            if (!track.shift) {
                // The shift is decided once, from the first packet out. An audio packet whose dts
                // is -1024, in a container without AVFMT_TS_NEGATIVE, gives a shift of 1024,
                // moving every packet of that track 1024 samples later; video and allowed cases
                // get 0.
                const bool negative = packet->dts != AV_NOPTS_VALUE && packet->dts < 0;
                const bool allowed = m_format->oformat->flags & AVFMT_TS_NEGATIVE;
                const bool audio = track.enc->codec_type == AVMEDIA_TYPE_AUDIO;
                track.shift = negative && !allowed && audio ? -packet->dts : 0;
            }
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += *track.shift;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += *track.shift;
            // Converted into the stream's time base before the start is added, since the start is
            // computed in that base.
            av_packet_rescale_ts(packet.get(), track.enc->time_base, track.stream->time_base);
            // The start in the stream's own time base, finer than a frame: a picture may start part of a
            // frame into the file.
            const bool audio = track.enc->codec_type == AVMEDIA_TYPE_AUDIO;
            const double seconds = m_spec.startTime + (audio ? m_spec.audioOffset : 0.0);
            // startTime, plus audioOffset for audio, as microseconds rescaled: 0.5 s with an audio
            // offset of -0.1 s gives 400000 us, which is 19200 ticks of 1/48000.
            const int64_t start = av_rescale_q(std::llround(seconds * 1000000), AV_TIME_BASE_Q, track.stream->time_base);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += start;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += start;
            packet->stream_index = track.stream->index;
            if ((err = av_interleaved_write_frame(m_format, packet.get())) < 0)
                return fail("cannot write a packet: " + avError(err));
        }
        // EAGAIN means the encoder wants more input and EOF means it is drained; both end the loop
        // normally.
        return err == AVERROR(EAGAIN) || err == AVERROR_EOF ? true : fail("encoding failed: " + avError(err));
    }

    std::string m_path;
    // A reference, so the Spec given to generate must live as long as the Writer.
    const Spec &m_spec;
    // Owned, and freed in the destructor together with every stream it holds.
    AVFormatContext *m_format = nullptr;
    std::vector<std::unique_ptr<Track>> m_videos;
    std::vector<std::unique_ptr<Track>> m_audio;
    // The encoded cover, kept from addCover until run() writes it after the header.
    PacketPtr m_cover;
    // The text and bitmap subtitle streams; each gets every cue.
    std::vector<AVStream *> m_subtitles;
    std::map<int, engine::CodecContextPtr> m_bitmapEncoders; // by stream: dvd_subtitle, dvb_subtitle
    // Number of the next cue, which is also its start in seconds.
    int m_nextCue = 0;
    struct DataStream
    {
        AVStream *stream;
        double interval;
        // Index of the next packet; its start is next x interval seconds.
        int next;
    };
    std::vector<DataStream> m_data;
    std::string m_error;
};

} // namespace

// Writes the fixture described by `spec` to `path`. On failure the partial file is removed, and
// `error`, when given, gets the path and the reason. Returns whether the file was written.
bool generate(const std::string &path, const Spec &spec, std::string *error)
{
    // Encoders announce themselves at FFmpeg's default level, and tests make fixtures by the dozen.
    const int logLevel = av_log_get_level();
    // Only FFmpeg's default level is lowered and later restored; a level the caller set is left
    // alone.
    if (logLevel == AV_LOG_INFO)
        av_log_set_level(AV_LOG_WARNING);
    bool ok;
    std::string message;
    {
        // Scoped so that the Writer closes the file before a failed one is removed.
        Writer writer(path, spec);
        ok = writer.run();
        message = writer.error();
    }
    if (logLevel == AV_LOG_INFO)
        av_log_set_level(logLevel);
    if (!ok) {
        std::error_code ignored;
        // Removal errors are ignored, as the file may never have been created.
        std::filesystem::remove(path, ignored);
        if (error)
            *error = path + ": " + message;
    }
    return ok;
}

// Copies `src` into `dst` without re-encoding, starting at `seconds`: video from the key frame at
// or before the cut, other streams from the cut itself, with every time shifted so the cut lands
// at 0.
bool copyCut(const std::string &src, const std::string &dst, double seconds, std::string *error)
{
    struct InputClose
    {
        void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
    };
    struct OutputClose
    {
        void operator()(AVFormatContext *c) const
        {
            if (c->pb)
                avio_closep(&c->pb);
            avformat_free_context(c);
        }
    };
    // Reports the failure as the destination, `what` and FFmpeg's message, then deletes the
    // partial output.
    auto failed = [&](const std::string &what, int err) {
        if (error)
            *error = dst + ": " + what + " " + avError(err);
        std::error_code ignored;
        std::filesystem::remove(dst, ignored);
        return false;
    };
    AVFormatContext *raw = nullptr;
    int err = avformat_open_input(&raw, src.c_str(), nullptr, nullptr);
    if (err < 0)
        return failed("cannot open the source:", err);
    std::unique_ptr<AVFormatContext, InputClose> in(raw);
    if ((err = avformat_find_stream_info(in.get(), nullptr)) < 0)
        return failed("cannot read the source's streams:", err);
    // Reused for the output context; `in` now owns the input.
    raw = nullptr;
    if ((err = avformat_alloc_output_context2(&raw, nullptr, nullptr, dst.c_str())) < 0)
        return failed("no container for this name:", err);
    std::unique_ptr<AVFormatContext, OutputClose> out(raw);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(out.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) < 0)
            return failed("cannot add a stream", AVERROR(ENOMEM));
        // The source container's codec tag may not fit the new one; 0 lets the muxer pick its own.
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
    }
    // The pictures before the cut keep their negative times: the muxer hides them with an edit list.
    out->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    if ((err = avio_open(&out->pb, dst.c_str(), AVIO_FLAG_WRITE)) < 0 ||
        (err = avformat_write_header(out.get(), nullptr)) < 0)
        return failed("cannot start the output:", err);
    // The cut in AV_TIME_BASE units: with stream -1, av_seek_frame takes that base, and BACKWARD
    // lands on a key frame at or before it.
    const int64_t cut = std::llround(seconds * AV_TIME_BASE);
    if ((err = av_seek_frame(in.get(), -1, cut, AVSEEK_FLAG_BACKWARD)) < 0)
        return failed("cannot seek:", err);
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        const AVStream *stream = in->streams[packet->stream_index];
        // The cut in this stream's base: 2 s in 1/90000 is 180000, so a key frame at 1.5 s
        // (135000) becomes -45000.
        const int64_t shift = av_rescale_q(cut, AV_TIME_BASE_Q, stream->time_base);
        const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        // Video from the key frame the seek landed on; sound from the cut.
        if (!video && packet->pts != AV_NOPTS_VALUE && packet->pts < shift) {
            // av_read_frame gives a fresh reference each time; dropped packets are released here,
            // while written ones pass to the muxer.
            av_packet_unref(packet.get());
            continue;
        }
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        // Byte positions refer to the source file, so they are cleared.
        packet->pos = -1;
        if ((err = av_interleaved_write_frame(out.get(), packet.get())) < 0)
            return failed("cannot write a packet:", err);
    }
    if ((err = av_write_trailer(out.get())) < 0)
        return failed("cannot finish the output:", err);
    return true;
}

// Writes the first `fraction` of `src`'s bytes, clamped to 0..1, to `dst`; 0.5 of 1001 bytes keeps
// 500, as the count is truncated. Returns false if the source cannot be opened or the write fails.
bool truncateCopy(const std::string &src, const std::string &dst, double fraction)
{
    std::ifstream in(src, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double kept = std::clamp(fraction, 0.0, 1.0) * double(bytes.size());
    std::ofstream out(dst, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(kept));
    return bool(out);
}

// Copies `src` to `dst` with `bytes` bytes overwritten by fixed noise, starting at the file
// position of the first packet whose time is at or after `seconds`. Returns false when there is no
// such packet or the damage would run past the end; zero bytes gives an unchanged copy.
bool damageCopy(const std::string &src, const std::string &dst, double seconds, int64_t bytes)
{
    int64_t at = -1;
    {
        AVFormatContext *raw = nullptr;
        if (avformat_open_input(&raw, src.c_str(), nullptr, nullptr) < 0)
            return false;
        PacketPtr packet(av_packet_alloc());
        // Stops at the first packet that qualifies; packets without a time or a file position are
        // passed over.
        while (at < 0 && av_read_frame(raw, packet.get()) >= 0) {
            const AVStream *stream = raw->streams[packet->stream_index];
            if (packet->pts != AV_NOPTS_VALUE && packet->pos >= 0 &&
                av_q2d(stream->time_base) * double(packet->pts) >= seconds)
                at = packet->pos;
            av_packet_unref(packet.get());
        }
        avformat_close_input(&raw);
    }
    std::ifstream in(src, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (at < 0 || at + bytes > int64_t(data.size()))
        return false;
    // xorshift64 with a fixed seed, so the same bytes are damaged the same way on every run; each
    // byte is the state's top 8 bits.
    uint64_t state = 0x2545F4914F6CDD1Dull;
    for (int64_t i = 0; i < bytes; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        data[size_t(at + i)] = static_cast<char>(state >> 56);
    }
    std::ofstream out(dst, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return bool(out);
}

// Writes `bytes` bytes of fixed pseudo-random noise to `path`, stopping at the first write error.
// Returns the stream's state, so 0 bytes gives an empty file and true.
bool makeGarbageFile(const std::string &path, int64_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int64_t i = 0; i < bytes && out; ++i) {
        // xorshift64: the same noise on every run.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out.put(static_cast<char>(state >> 56));
    }
    return bool(out);
}

// Turns every field of a Spec into a text key: equal specs give equal keys, and a changed field
// changes the key.
std::string describe(const Spec &spec)
{
    // A field added to Spec must be written here too, or two different fixtures would share a cache entry.
    static_assert(sizeof(Spec) == 568 && sizeof(AudioTrack) == 144 && sizeof(SubtitleTrack) == 96 &&
                      sizeof(DataTrack) == 72,
                  "describe() must write every field of Spec");
    std::ostringstream out;
    // 17 significant digits tell any two doubles apart, so nearby durations or rates never share a
    // key.
    out.precision(17);
    // Writes each pair of a list as [a=b] and ends the list with ';'.
    auto pairs = [&out](const auto &list) {
        for (const auto &[a, b] : list)
            out << '[' << a << '=' << b << ']';
        out << ';';
    };
    out << spec.width << 'x' << spec.height << ';' << spec.fpsNum << '/' << spec.fpsDen << ';' << spec.duration << ';'
        << spec.videoCodec << ';' << spec.hasVideo << ';';
    for (const AudioTrack &a : spec.audio)
        out << '{' << a.sampleRate << ',' << a.channels << ',' << a.toneHz << ',' << a.amplitude << ',' << a.title
            << ',' << a.language << ',' << a.codec << ',' << a.duration << ',' << a.bitRate << ',' << a.clickEvery << '}';
    out << ';' << spec.displayRotation << ';' << spec.gopSize << ';' << spec.bFrames << ';' << spec.openGop << ';' << spec.cavlc << ';'
        << spec.interlaced << ';' << spec.bottomFieldFirst << ';' << spec.fieldMotion << ';' << spec.slowFromFrame << ';' << spec.slowFactor << ';'
        << spec.slowForFrames << ';' << spec.videoBitrate << ';';
    // With no background nothing is written between the separators, unlike a background of 0,0,0.
    if (spec.background)
        out << int(spec.background->r) << ',' << int(spec.background->g) << ',' << int(spec.background->b);
    out << ';' << spec.stamp << ';' << spec.marker << ';' << spec.noiseFromFrame << ';' << spec.startTime << ';'
        << spec.pixelFormat << ';' << spec.colourPrimaries << ';' << spec.colourTransfer << ';' << spec.colourMatrix
        << ';' << spec.colourRange << ';' << spec.hdr10Light << ';';
    pairs(spec.tags);
    pairs(spec.videoTags);
    pairs(spec.moreVideoSizes);
    out << spec.defaultVideo << ';' << spec.audioOffset << ';';
    pairs(spec.muxerOptions);
    if (spec.displayMirror) // only where set, so the other fixtures keep their cached files
        out << "mirror;";
    out << spec.cover << ';' << spec.x264Preset << ';' << spec.videoCodecTag << ';' << spec.alphaStripe << ';';
    for (const SubtitleTrack &t : spec.subtitles)
        out << '{' << t.codec << ',' << t.title << ',' << t.language << '}';
    for (const DataTrack &t : spec.data)
        out << "[data " << t.tag << ',' << t.interval << ',' << t.title << ']';
    // Only a shape other than square is written, so the files made before it keep their names.
    if (spec.pixelAspectNum != 1 || spec.pixelAspectDen != 1)
        out << ";sar=" << spec.pixelAspectNum << ':' << spec.pixelAspectDen;
    return out.str();
}

} // namespace fixture
