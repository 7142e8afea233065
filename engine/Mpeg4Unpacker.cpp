#include "engine/Mpeg4Unpacker.h"

#include "engine/EngineLog.h"
#include "media/MediaEngine.h"

#include <cstring>
#include <string>

namespace engine {

namespace {

constexpr uint8_t kUserData = 0xb2;
constexpr uint8_t kVop = 0xb6;
constexpr int kIVop = 0; // vop_coding_type
constexpr int kBVop = 2;

// The coding type of the packet's first VOP, or -1.
int firstVopType(const AVPacket *packet)
{
    const uint8_t *d = packet->data;
    for (int i = 0; i + 4 < packet->size; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == kVop)
            return d[i + 4] >> 6;
    return -1;
}

// The offset of the "p" ending a DivX user data string in `d`, or -1.
int packedMark(const uint8_t *d, int size)
{
    size = d ? size : 0;
    for (int i = 0; i + 4 < size; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        if (d[i + 3] == kVop)
            break; // headers come before the picture
        if (d[i + 3] != kUserData)
            continue;
        int end = i + 4;
        while (end < size && d[end] != 0)
            ++end;
        const std::string text(reinterpret_cast<const char *>(d + i + 4), size_t(end - i - 4));
        if (text.rfind("DivX", 0) == 0 && text.back() == 'p')
            return end - 1;
    }
    return -1;
}

} // namespace

bool Mpeg4Unpacker::packed(const uint8_t *d, int size)
{
    return packedMark(d, size) >= 0;
}

bool Mpeg4Unpacker::holdsTwoPictures(const AVPacket *packet)
{
    const uint8_t *d = packet->data;
    int pictures = 0;
    for (int i = 0; i + 3 < packet->size; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == kVop && ++pictures == 2)
            return true;
    return false;
}

bool Mpeg4Unpacker::holdsUserData(const uint8_t *d, int size)
{
    for (int i = 0; d && i + 3 < size; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == kUserData)
            return true;
    return false;
}

int Mpeg4Unpacker::open(const AVCodecParameters *source)
{
    const AVBitStreamFilter *filter = av_bsf_get_by_name("mpeg4_unpack_bframes");
    if (!filter)
        return MEDIA_ERR_GENERIC;
    AVBSFContext *raw = nullptr;
    int err = av_bsf_alloc(filter, &raw);
    BitstreamFilterPtr made(raw);
    if (err >= 0)
        err = avcodec_parameters_copy(made->par_in, source);
    if (err >= 0)
        err = av_bsf_init(made.get());
    if (err < 0)
        return mediaError(err, "opening the filter that unpacks B-frames");
    m_filter = std::move(made);
    return MEDIA_OK;
}

int Mpeg4Unpacker::unpack(AVPacket *packet)
{
    if (packet->size <= 0)
        return MEDIA_OK; // an empty slot (a dropped picture) is no VOP, and would end the filter's input
    // One packet in, one out: the filter holds at most the B-frame packed with the last reference.
    int err = av_bsf_send_packet(m_filter.get(), packet);
    if (err >= 0)
        err = av_bsf_receive_packet(m_filter.get(), packet);
    if (err == AVERROR(EAGAIN))
        return 0;
    if (err < 0)
        return mediaError(err, "unpacking B-frames", MEDIA_ERR_INPUT);
    if (packet->size <= 0)
        return 0;
    // AVI stores decode times only; a B-frame shows when it is decoded. A slot keeps its flags, but the
    // placeholder after a key frame is marked key too: only a key frame's own picture is.
    const int type = firstVopType(packet);
    if (packet->pts == AV_NOPTS_VALUE && type == kBVop)
        packet->pts = packet->dts;
    if (type != kIVop || isPlaceholder(packet))
        packet->flags &= ~AV_PKT_FLAG_KEY;
    // The filter leaves the packed mark in a key frame's headers where a B-frame was packed with it.
    if (const int mark = packedMark(packet->data, packet->size); mark >= 0) {
        if (av_packet_make_writable(packet) < 0)
            return MEDIA_ERR_NO_MEMORY;
        packet->data[mark] = 0;
    }
    return MEDIA_OK;
}

void Mpeg4Unpacker::reset()
{
    if (m_filter)
        av_bsf_flush(m_filter.get());
}

} // namespace engine
