#include "engine/VpxSeams.h"

#include "engine/BitReader.h"
#include "engine/EngineLog.h"
#include "media/MediaEngine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace engine {

namespace {

// The seams' constant quality (libvpx's 0-63 scale): close to the source around them.
constexpr const char *kSeamQuality = "10";
// Where no rate is asked, VP8 (which libvpx codes at a constant quality only under a rate) gets this
// many bits per pixel of a second as its ceiling: far above what the quality asks of ordinary pictures.
constexpr double kCeilingBitsPerPixel = 1.0;
// A VP8 key frame starts with its three-byte tag, then this start code, then its size.
constexpr uint8_t kVp8StartCode[] = {0x9d, 0x01, 0x2a};
// A VP9 key frame's sync code, and the colour space that marks RGB pictures (no colour range follows).
constexpr unsigned kVp9SyncCode = 0x498342;
constexpr unsigned kVp9Rgb = 7;

const char *encoderName(AVCodecID codec)
{
    return codec == AV_CODEC_ID_VP8 ? "libvpx" : "libvpx-vp9";
}

bool vp9KeyFrameSize(const uint8_t *data, int size, int &width, int &height)
{
    BitReader b(data, size);
    if (b.read(2) != 2) // frame marker
        return false;
    const unsigned low = b.read(1);
    const unsigned profile = b.read(1) << 1 | low;
    if (profile == 3)
        b.read(1);
    if (b.read(1) || b.read(1)) // a shown earlier frame, or no key frame
        return false;
    b.read(2); // show_frame, error_resilient_mode
    if (b.read(24) != kVp9SyncCode)
        return false;
    if (profile >= 2)
        b.read(1); // ten or twelve bits
    if (b.read(3) != kVp9Rgb) {
        b.read(1); // colour range
        if (profile == 1 || profile == 3)
            b.read(3); // subsampling, reserved
    } else if (profile == 1 || profile == 3) {
        b.read(1);
    }
    width = int(b.read(16)) + 1;
    height = int(b.read(16)) + 1;
    return !b.overrun();
}

} // namespace

bool VpxSeams::handles(AVCodecID codec)
{
    return codec == AV_CODEC_ID_VP8 || codec == AV_CODEC_ID_VP9;
}

const char *VpxSeams::refusal(const AVStream *stream, AVRational rate)
{
    const AVCodecParameters *p = stream->codecpar;
    if (!handles(p->codec_id))
        return "not VP8 or VP9 video";
    const AVCodec *encoder = Encoder::find(encoderName(p->codec_id));
    if (!encoder || std::strcmp(encoder->name, encoderName(p->codec_id)) != 0)
        return p->codec_id == AV_CODEC_ID_VP8 ? "no libvpx encoder" : "no libvpx-vp9 encoder";
    // WebM stores the alpha plane beside each picture; FFmpeg's decoders do not read it.
    if (const AVDictionaryEntry *alpha = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
        alpha && std::strcmp(alpha->value, "0") != 0)
        return "an alpha channel, which the seams would lose";
    bool formatFits = false;
    for (const AVPixelFormat *f = encoder->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        formatFits |= *f == p->format;
    if (!formatFits)
        return p->codec_id == AV_CODEC_ID_VP8 ? "a pixel format libvpx does not write"
                                              : "a pixel format (VP9 profile or bit depth) libvpx-vp9 does not write here";
    if (rate.num <= 0 || rate.den <= 0)
        return "no frame rate";
    if (p->width <= 0 || p->height <= 0)
        return "no picture size";
    return nullptr;
}

const char *VpxSeams::packetRefusal(const AVPacket *packet, const AVCodecParameters *source)
{
    if (av_packet_get_side_data(packet, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, nullptr))
        return "an alpha channel, which the seams would lose";
    int width = 0, height = 0;
    if ((packet->flags & AV_PKT_FLAG_KEY) && keyFrameSize(packet, source->codec_id, width, height) &&
        (width != source->width || height != source->height))
        return "a picture size that changes mid-stream";
    return nullptr;
}

bool VpxSeams::keyFrameSize(const AVPacket *packet, AVCodecID codec, int &width, int &height)
{
    const uint8_t *d = packet->data;
    if (!d)
        return false;
    if (codec == AV_CODEC_ID_VP9)
        return vp9KeyFrameSize(d, packet->size, width, height);
    if (packet->size < 10 || (d[0] & 1) || std::memcmp(d + 3, kVp8StartCode, sizeof kVp8StartCode) != 0)
        return false;
    width = (d[6] | d[7] << 8) & 0x3fff;
    height = (d[8] | d[9] << 8) & 0x3fff;
    return true;
}

int VpxSeams::openEncoder(Encoder &encoder, const AVCodecParameters *p, AVRational rate, int threads,
                          int64_t bitRate, bool rateIsCap)
{
    const bool vp8 = p->codec_id == AV_CODEC_ID_VP8;
    int r = encoder.create(Encoder::find(encoderName(p->codec_id)));
    if (r < 0)
        return r;
    AVCodecContext *c = encoder.context();
    // The pixel format sets VP9's profile and bit depth; the colour goes into each key frame.
    Encoder::matchPicture(c, p);
    // libvpx's rate control counts one tick of its time base a picture: it counts in pictures, and
    // the seam gets the stream's own times back (see SeamEncoder).
    c->time_base = av_inv_q(rate);
    c->framerate = rate;
    // One key picture at the seam's start; the copied key frame after it resets every reference.
    c->gop_size = INT16_MAX;
    AVDictionary *options = nullptr;
    // A seam is a few seconds: the fastest settings keep its look at a high quality, and libvpx's
    // real-time mode codes each picture as it comes (no look-ahead to fill first).
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "lag-in-frames", "0", 0);
    av_dict_set(&options, "threads", std::to_string(std::max(1, threads)).c_str(), 0);
    if (!vp8) {
        av_dict_set(&options, "row-mt", "1", 0);
        // libvpx's real-time mode, tuned for camera content, codes a picture that changes whole (a
        // flash, the picture after it) mostly from the picture before: it came out in grey blocks of
        // that picture, 19-21 dB, at the source's rate, at twice it, or with the quantiser held to 40.
        // Tuned for screen content, where whole pictures change at once, it codes them afresh, for about
        // the same size and time (measured on 720p seams of flashes: 37 dB at worst, 40 on average).
        av_dict_set(&options, "tune-content", "screen", 0);
    }
    if (bitRate > 0 && !rateIsCap) {
        c->bit_rate = bitRate; // held to the source's rate
    } else {
        // A constant quality: under the cap (libvpx's constrained quality), else free (VP9), or under a
        // ceiling no ordinary picture reaches (VP8 codes a quality only under a rate).
        av_dict_set(&options, "crf", kSeamQuality, 0);
        const double ceiling = double(p->width) * p->height * av_q2d(rate) * kCeilingBitsPerPixel;
        c->bit_rate = bitRate > 0 ? bitRate : vp8 ? int64_t(ceiling) : 0;
    }
    if (bitRate > 0)
        encoder.boundQuantiser();
    engineTrace("%s seams: %dx%d %s, %d/%d fps, %d threads, %lld bit/s%s", vp8 ? "VP8" : "VP9", c->width,
                c->height, av_get_pix_fmt_name(c->pix_fmt) ? av_get_pix_fmt_name(c->pix_fmt) : "?", rate.num,
                rate.den, threads, (long long)c->bit_rate, bitRate > 0 && !rateIsCap ? "" : " at most");
    r = encoder.open(false, options);
    av_dict_free(&options);
    return r < 0 ? r : MEDIA_OK;
}

} // namespace engine
