#include "engine/MpegVideoSeams.h"

#include "engine/EngineLog.h"
#include "media/MediaEngine.h"

#include <algorithm>
#include <climits>
#include <cstring>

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

bool isInterlaced(AVFieldOrder order)
{
    return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}

} // namespace

bool MpegVideoSeams::handles(AVCodecID codec)
{
    return codec == AV_CODEC_ID_MPEG2VIDEO;
}

const char *MpegVideoSeams::refusal(const AVStream *stream, AVRational rate)
{
    const AVCodecParameters *p = stream->codecpar;
    if (!handles(p->codec_id))
        return "not MPEG-2 video";
    const AVCodec *encoder = Encoder::find("mpeg2video");
    if (!encoder)
        return "no MPEG-2 encoder";
    if (p->format != AV_PIX_FMT_YUV420P && p->format != AV_PIX_FMT_YUV422P)
        return "a chroma format the MPEG-2 encoder does not write";
    // The frame rates a sequence header can state.
    static const AVRational rates[] = {{24000, 1001}, {24, 1}, {25, 1},    {30000, 1001},
                                       {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    if (std::none_of(std::begin(rates), std::end(rates), [&](AVRational r) { return av_cmp_q(r, rate) == 0; }))
        return "a frame rate MPEG-2 does not code";
    if (!p->extradata || findBeforePicture(p->extradata, p->extradata_size, kSequenceHeader) != 0)
        return "no sequence header in the stream's description";
    return nullptr;
}

int MpegVideoSeams::openEncoder(Encoder &encoder, const AVStream *stream, AVRational rate, int gop,
                                int64_t bitRate, bool rateIsCap)
{
    const AVCodecParameters *p = stream->codecpar;
    int r = encoder.create(Encoder::find("mpeg2video"));
    if (r < 0)
        return r;
    AVCodecContext *c = encoder.context();
    c->width = p->width;
    c->height = p->height;
    c->pix_fmt = AVPixelFormat(p->format);
    c->sample_aspect_ratio = p->sample_aspect_ratio.num > 0 ? p->sample_aspect_ratio : AVRational{1, 1};
    c->color_range = p->color_range;
    c->color_primaries = p->color_primaries;
    c->color_trc = p->color_trc;
    c->colorspace = p->color_space;
    c->chroma_sample_location = p->chroma_location;
    // The encoder counts in pictures: the sequence header states the rate from its time base.
    c->time_base = av_inv_q(rate);
    c->framerate = rate;
    if (p->profile != FF_PROFILE_UNKNOWN)
        c->profile = p->profile;
    if (p->level != FF_LEVEL_UNKNOWN)
        c->level = p->level;
    // One closed GOP per seam, no longer than the source's, with no B-pictures.
    c->max_b_frames = 0;
    c->gop_size = std::max(1, gop);
    c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    if (isInterlaced(p->field_order)) {
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        c->field_order = p->field_order;
    }
    size_t size = 0;
    const auto *buffer =
        reinterpret_cast<const AVCPBProperties *>(av_stream_get_side_data(stream, AV_PKT_DATA_CPB_PROPERTIES, &size));
    const bool knownBuffer = buffer && size >= sizeof(AVCPBProperties) && buffer->buffer_size > 0;
    if (bitRate > 0) {
        // Rate control in the source's own limits: its peak rate and its decoder's buffer.
        // Under a cap, the seam may spend up to twice the average where the peak allows it, as the
        // source's own encoder did on the pictures it found hard.
        const int64_t peak = knownBuffer ? buffer->max_bitrate : 0;
        c->bit_rate = rateIsCap && peak > bitRate ? std::min(peak * 3 / 4, 2 * bitRate) : bitRate;
        if (peak > c->bit_rate) {
            c->rc_max_rate = buffer->max_bitrate;
            c->rc_buffer_size = int(std::min<int64_t>(buffer->buffer_size, INT32_MAX));
        }
    } else {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * kSeamQuantiser;
    }
    // A seam is one closed GOP: no key picture of its own choosing inside it.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "sc_threshold", "1000000000", 0);
    engineTrace("MPEG-2 seams: %dx%d, GOP %d, %s, %lld bit/s (peak %lld, buffer %d)", c->width, c->height,
                c->gop_size, (c->flags & AV_CODEC_FLAG_INTERLACED_DCT) ? "interlaced" : "progressive",
                (long long)c->bit_rate, (long long)c->rc_max_rate, c->rc_buffer_size);
    r = encoder.open(false, options);
    av_dict_free(&options);
    return r < 0 ? r : MEDIA_OK;
}

PacketPtr MpegVideoSeams::cleanStart(const AVPacket *packet, const AVCodecParameters *source)
{
    const bool hasHeader = findBeforePicture(packet->data, packet->size, kSequenceHeader) >= 0;
    const int extra = hasHeader ? 0 : source->extradata_size;
    PacketPtr out = makePacket();
    if (!out || av_new_packet(out.get(), packet->size + extra) < 0 || av_packet_copy_props(out.get(), packet) < 0)
        return nullptr;
    if (extra > 0)
        std::memcpy(out->data, source->extradata, size_t(extra));
    std::memcpy(out->data + extra, packet->data, size_t(packet->size));
    const int group = findBeforePicture(out->data, out->size, kGroupStart);
    if (group >= 0 && group + 7 < out->size)
        out->data[group + 7] |= kClosedGop;
    return out;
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
