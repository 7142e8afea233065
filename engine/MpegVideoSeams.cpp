#include "engine/MpegVideoSeams.h"

#include "engine/EngineLog.h"
#include "engine/Mpeg4ObjectLayer.h"
#include "media/MediaEngine.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

namespace {

constexpr uint8_t kPictureStart = 0x00;
constexpr uint8_t kSequenceHeader = 0xb3;
constexpr uint8_t kGroupStart = 0xb8;
// In the byte after a GOP header's time code: its closed_gop flag.
constexpr uint8_t kClosedGop = 0x40;
// The seams' quantiser where the source's rate is unknown: a high quality, as the other seams have.
constexpr int kSeamQuantiser = 2;

// The offset of the first start code 00 00 01 `code` in `data` before the first picture, or -1.
int findBeforePicture(const uint8_t *data, int size, uint8_t code)
{
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (data[i + 3] == code)
            return i;
        if (data[i + 3] == kPictureStart)
            return -1;
    }
    return -1;
}

using Layer = Mpeg4ObjectLayer;

// MPEG-4 start codes beside the object layer's and the VOP's.
constexpr uint8_t kGroupOfVops = 0xb3;
constexpr uint8_t kUserData = 0xb2;
// In the byte two after a group-of-VOPs start code's: its closed_gov flag (after an 18-bit time code).
constexpr uint8_t kClosedGov = 0x20;
// Xvid builds up to this one wrote streams FFmpeg's decoder reads with rounding of their own.
constexpr int kLastQuirkyXvid = 32;

bool isInterlaced(AVFieldOrder order)
{
    return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}


// Why FFmpeg's decoder would read the seams of a stream whose header is `data` otherwise than they are
// coded (the makers' marks in its user data, by which it picks its quirks), or nullptr.
const char *decoderQuirk(const uint8_t *data, int size, uint32_t tag)
{
    if (tag == MKTAG('X', 'V', 'I', 'X') || tag == MKTAG('U', 'M', 'P', '4'))
        return "a stream FFmpeg's decoder reads with its maker's quirks";
    bool divx = false, xvid = false, lavc = false;
    for (int i = 0; i + 4 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || data[i + 3] != kUserData)
            continue;
        int end = i + 4;
        while (end < size && data[end] != 0)
            ++end;
        const std::string text(reinterpret_cast<const char *>(data + i + 4), size_t(end - i - 4));
        if (text.rfind("DivX", 0) == 0) {
            divx = true;
        } else if (text.rfind("XviD", 0) == 0) {
            xvid = true;
            if (std::atoi(text.c_str() + 4) <= kLastQuirkyXvid)
                return "an early Xvid stream, which FFmpeg's decoder reads with rounding of its own";
        }
        lavc |= text.rfind("Lavc", 0) == 0;
    }
    // FFmpeg's decoder takes an unmarked "DIVX" stream for DivX 4, and reads DivX with DivX's rounding.
    if ((divx && !xvid) || (!divx && !xvid && !lavc && (tag == MKTAG('D', 'I', 'V', 'X') || tag == MKTAG('d', 'i', 'v', 'x'))))
        return "a DivX stream, which FFmpeg's decoder reads with DivX's own rounding";
    return nullptr;
}

// The seams' time base: a frame in ticks of the source's time resolution, or {0, 1} where the encoder
// cannot keep that resolution (it states its time base's denominator, reduced).
AVRational objectLayerTimeBase(int resolution, AVRational rate)
{
    const int64_t ticks = int64_t(resolution) * rate.den;
    if (rate.num <= 0 || ticks % rate.num != 0)
        return {0, 1};
    const int frame = int(ticks / rate.num);
    return std::gcd(frame, resolution) == 1 ? AVRational{frame, resolution} : AVRational{0, 1};
}

// The peak rate and decoder buffer an MPEG-1 sequence header at the start of `data` states (its rate
// field 18 bits after the size and the rate codes, a marker bit, then the buffer in units of 16 kbit),
// or none where the rate is the mark of a variable one.
AVCPBProperties headerBuffer(const uint8_t *data, int size)
{
    AVCPBProperties buffer{};
    if (!data || size < 12 || findBeforePicture(data, size, kSequenceHeader) != 0)
        return buffer;
    const uint32_t bits =
        uint32_t(data[8]) << 24 | uint32_t(data[9]) << 16 | uint32_t(data[10]) << 8 | data[11];
    const int64_t rate = int64_t(bits >> 14) * 400;
    const int64_t units = (bits >> 3) & 0x3ff;
    if (rate > 0 && rate != int64_t(0x3ffff) * 400 && units > 0) {
        buffer.max_bitrate = rate;
        buffer.buffer_size = units * 16384;
    }
    return buffer;
}

// Rate control in the source's own limits: its peak rate and its decoder's buffer, else a high constant
// quality where no rate is asked.
void setRate(AVCodecContext *c, const AVCPBProperties *buffer, int64_t bitRate, bool rateIsCap)
{
    const bool knownBuffer = buffer && buffer->buffer_size > 0;
    if (bitRate > 0) {
        // Under a cap, the seam may spend up to twice the average where the peak allows it, as the
        // source's own encoder did on the pictures it found hard.
        const int64_t peak = knownBuffer ? buffer->max_bitrate : 0;
        c->bit_rate = rateIsCap && peak > bitRate ? std::min(peak * 3 / 4, 2 * bitRate) : bitRate;
        // (A constant rate, as a VCD's, is its own peak: the seams keep to its buffer too.)
        if (peak > c->bit_rate || (peak > 0 && peak == c->bit_rate)) {
            c->rc_max_rate = buffer->max_bitrate;
            c->rc_buffer_size = int(std::min<int64_t>(buffer->buffer_size, INT32_MAX));
        }
    } else {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * kSeamQuantiser;
    }
}

} // namespace

bool MpegVideoSeams::handles(AVCodecID codec)
{
    return codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO || codec == AV_CODEC_ID_MPEG4;
}

const char *MpegVideoSeams::refusal(const AVStream *stream, AVRational rate)
{
    const AVCodecParameters *p = stream->codecpar;
    if (!handles(p->codec_id))
        return "not MPEG-1, MPEG-2 or MPEG-4 video";
    if (p->codec_id == AV_CODEC_ID_MPEG4) {
        if (!Encoder::find("mpeg4"))
            return "no MPEG-4 encoder";
        if (p->format != AV_PIX_FMT_YUV420P)
            return "a pixel format the MPEG-4 encoder does not write";
        const Layer layer = Layer::read(p->extradata, p->extradata ? p->extradata_size : 0);
        if (layer.unusable)
            return layer.unusable;
        if (const char *quirk = decoderQuirk(p->extradata, p->extradata_size, p->codec_tag))
            return quirk;
        if (objectLayerTimeBase(layer.resolution, rate).num == 0)
            return "a time resolution the MPEG-4 encoder cannot keep at the stream's frame rate";
        return nullptr;
    }
    const bool mpeg1 = p->codec_id == AV_CODEC_ID_MPEG1VIDEO;
    if (!Encoder::find(mpeg1 ? "mpeg1video" : "mpeg2video"))
        return mpeg1 ? "no MPEG-1 encoder" : "no MPEG-2 encoder";
    if (mpeg1 && p->format != AV_PIX_FMT_YUV420P)
        return "a pixel format the MPEG-1 encoder does not write";
    if (p->format != AV_PIX_FMT_YUV420P && p->format != AV_PIX_FMT_YUV422P)
        return "a chroma format the MPEG-2 encoder does not write";
    // The frame rates a sequence header can state.
    static const AVRational rates[] = {{24000, 1001}, {24, 1}, {25, 1},    {30000, 1001},
                                       {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    if (std::none_of(std::begin(rates), std::end(rates), [&](AVRational r) { return av_cmp_q(r, rate) == 0; }))
        return mpeg1 ? "a frame rate MPEG-1 does not code" : "a frame rate MPEG-2 does not code";
    if (!p->extradata || findBeforePicture(p->extradata, p->extradata_size, kSequenceHeader) != 0)
        return "no sequence header in the stream's description";
    return nullptr;
}

int MpegVideoSeams::openEncoder(Encoder &encoder, const AVCodecParameters *p, const AVCPBProperties *buffer,
                                AVRational rate, int gop, int64_t bitRate, bool rateIsCap)
{
    const bool mpeg4 = p->codec_id == AV_CODEC_ID_MPEG4;
    const bool mpeg1 = p->codec_id == AV_CODEC_ID_MPEG1VIDEO;
    int r = encoder.create(Encoder::find(mpeg4 ? "mpeg4" : mpeg1 ? "mpeg1video" : "mpeg2video"));
    if (r < 0)
        return r;
    AVCodecContext *c = encoder.context();
    Encoder::matchPicture(c, p);
    // The encoder counts in pictures: the sequence header states the rate from its time base. MPEG-4
    // states the time base's denominator as the object layer's resolution, which the source's pictures
    // are read with: a frame in the source's own ticks.
    const Layer layer = mpeg4 ? Layer::read(p->extradata, p->extradata_size) : Layer{};
    c->time_base = mpeg4 ? objectLayerTimeBase(layer.resolution, rate) : av_inv_q(rate);
    if (c->time_base.num == 0)
        return MEDIA_ERR_ENCODER;
    c->framerate = rate;
    // (MPEG-1 has neither profiles nor levels.)
    if (p->profile != FF_PROFILE_UNKNOWN && !mpeg1)
        c->profile = p->profile;
    if (p->level != FF_LEVEL_UNKNOWN && !mpeg1)
        c->level = p->level;
    // One closed GOP per seam, no longer than the source's, with no B-pictures.
    c->max_b_frames = 0;
    c->gop_size = std::max(1, gop);
    c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    // MPEG-1 codes frames only.
    const bool interlaced = mpeg4 ? layer.interlaced : !mpeg1 && isInterlaced(p->field_order);
    if (interlaced) {
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        c->field_order = p->field_order;
    }
    AVDictionary *options = nullptr;
    if (mpeg4) {
        // Coded as the source's object layer says, so that its header reads the seams' pictures too;
        // no maker's mark in the seams' header, which would change how a decoder reads the source's.
        c->flags |= AV_CODEC_FLAG_BITEXACT;
        if (layer.quarterPel)
            c->flags |= AV_CODEC_FLAG_QPEL;
        av_dict_set(&options, "mpeg_quant", layer.mpegQuantiser ? "1" : "0", 0);
        // Slice threads would add resync markers the source's header may say it has none of.
        av_dict_set(&options, "threads", "1", 0);
    }
    // MPEG-1 states its peak rate and buffer in its sequence header only.
    const AVCPBProperties stated = mpeg1 ? headerBuffer(p->extradata, p->extradata_size) : AVCPBProperties{};
    setRate(c, buffer && buffer->buffer_size > 0 ? buffer : &stated, bitRate, rateIsCap);
    // A seam is one closed GOP: no key picture of its own choosing inside it.
    av_dict_set(&options, "sc_threshold", "1000000000", 0);
    engineTrace("%s seams: %dx%d, GOP %d, %s, time base %d/%d, %lld bit/s (peak %lld, buffer %d)",
                mpeg4   ? "MPEG-4"
                : mpeg1 ? "MPEG-1"
                        : "MPEG-2",
                c->width, c->height, c->gop_size,
                (c->flags & AV_CODEC_FLAG_INTERLACED_DCT) ? "interlaced" : "progressive", c->time_base.num,
                c->time_base.den, (long long)c->bit_rate, (long long)c->rc_max_rate, c->rc_buffer_size);
    r = encoder.open(false, options);
    av_dict_free(&options);
    if (r >= 0 && mpeg4 && c->time_base.den != layer.resolution)
        return MEDIA_ERR_ENCODER; // it would state another resolution
    return r < 0 ? r : MEDIA_OK;
}

PacketPtr MpegVideoSeams::cleanStart(const AVPacket *packet, const AVCodecParameters *source)
{
    const bool mpeg4 = source->codec_id == AV_CODEC_ID_MPEG4;
    const bool hasHeader = mpeg4 ? Layer::findBeforeVop(packet->data, packet->size, Layer::kFirst, Layer::kLast) >= 0
                                 : findBeforePicture(packet->data, packet->size, kSequenceHeader) >= 0;
    const int extra = hasHeader ? 0 : source->extradata_size;
    PacketPtr out = makePacket();
    if (!out || av_new_packet(out.get(), packet->size + extra) < 0 || av_packet_copy_props(out.get(), packet) < 0)
        return nullptr;
    if (extra > 0)
        std::memcpy(out->data, source->extradata, size_t(extra));
    std::memcpy(out->data + extra, packet->data, size_t(packet->size));
    if (mpeg4) {
        const int group = Layer::findBeforeVop(out->data, out->size, kGroupOfVops, kGroupOfVops);
        if (group >= 0 && group + 6 < out->size)
            out->data[group + 6] |= kClosedGov;
        return out;
    }
    const int group = findBeforePicture(out->data, out->size, kGroupStart);
    if (group >= 0 && group + 7 < out->size)
        out->data[group + 7] |= kClosedGop;
    return out;
}

int MpegVideoSeams::matchObjectLayer(AVPacket *packet, const AVCodecParameters *source)
{
    const int at = Layer::findBeforeVop(packet->data, packet->size, Layer::kFirst, Layer::kLast);
    const int bit = at >= 0 ? Layer::lowDelayBit(packet->data, packet->size, at) : -1;
    const Layer layer = Layer::read(source->extradata, source->extradata_size);
    if (bit < 0 || at + bit / 8 >= packet->size || layer.lowDelay < 0)
        return MEDIA_OK; // no header here
    if (av_packet_make_writable(packet) < 0)
        return MEDIA_ERR_NO_MEMORY;
    uint8_t &byte = packet->data[at + bit / 8];
    const uint8_t mask = uint8_t(0x80 >> (bit % 8));
    byte = layer.lowDelay ? byte | mask : byte & ~mask;
    return MEDIA_OK;
}

bool MpegVideoSeams::joinable(const AVCodecParameters *a, const AVCodecParameters *b)
{
    // A sequence header's size (12 + 12 bits), aspect and frame rate codes (4 + 4 bits) follow its start
    // code; its rate, buffer size and matrices come after.
    constexpr int kShape = 8;
    auto shape = [](const AVCodecParameters *p) {
        return (p->codec_id == AV_CODEC_ID_MPEG1VIDEO || p->codec_id == AV_CODEC_ID_MPEG2VIDEO) &&
               p->extradata && p->extradata_size >= kShape &&
               findBeforePicture(p->extradata, p->extradata_size, kSequenceHeader) == 0;
    };
    if (a->codec_id != b->codec_id || !shape(a) || !shape(b) || a->extradata_size != b->extradata_size ||
        a->extradata_size < kShape + 4 || std::memcmp(a->extradata, b->extradata, kShape) != 0)
        return false;
    // The rate (18 bits), a marker, the buffer size (10) and the constrained-parameters flag fill the
    // next 30 bits; the matrices and extensions after them must be the same, or a piece whose pictures
    // take their header from the description would be decoded with the other's.
    constexpr uint8_t kRateAndBuffer[4] = {0xff, 0xff, 0xff, 0xfc};
    for (int i = 0; i < 4; ++i)
        if ((a->extradata[kShape + i] ^ b->extradata[kShape + i]) & ~kRateAndBuffer[i])
            return false;
    return std::memcmp(a->extradata + kShape + 4, b->extradata + kShape + 4, size_t(a->extradata_size - kShape - 4)) == 0;
}

int MpegVideoSeams::temporalReference(const AVPacket *packet)
{
    const uint8_t *d = packet->data;
    for (int i = 0; i + 5 < packet->size; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == kPictureStart)
            return d[i + 4] << 2 | d[i + 5] >> 6;
    return -1;
}

} // namespace engine
