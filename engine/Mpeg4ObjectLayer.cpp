/*
 * Parses MPEG-4 Part 2 headers by scanning for 00 00 01 start codes and reading the video object
 * layer bit by bit with BitReader, starting just past its four-byte start code. read() finds the
 * header with findBeforeVop and takes the low_delay flag from the byte that lowDelayBit points to.
 * It then walks the fields in order and stores the first reason the seams cannot code alike in
 * unusable. fieldCoded and isBPicture apply the same scans to a stream's description and to a
 * packet.
 */
#include "engine/Mpeg4ObjectLayer.h"

#include "engine/BitReader.h"

namespace engine {

int Mpeg4ObjectLayer::findBeforeVop(const uint8_t *data, int size, uint8_t first, uint8_t last)
{
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (data[i + 3] >= first && data[i + 3] <= last)
            return i;
        // This is checked after the range, so a VOP ends the search only when its code is not
        // itself in the range.
        if (data[i + 3] == kVop)
            return -1;
    }
    return -1;
}

int Mpeg4ObjectLayer::lowDelayBit(const uint8_t *data, int size, int at)
{
    BitReader b(data + at + 4, size - at - 4);
    // Counted from the start code: its 32 bits, random_accessible_vol, the 8-bit type and the
    // identifier flag. With no identifier and an aspect code other than 15 the result is 42 + 4 +
    // 3 = 49, which is byte 6 under mask 0x40.
    int bit = 32 + 1 + 8 + 1;
    b.read(1 + 8);
    if (b.read(1)) {
        b.read(7);
        bit += 7;
    }
    bit += 4;
    if (b.read(4) == 15) {
        b.read(16);
        bit += 16;
    }
    if (!b.read(1) || b.overrun())
        return -1;
    // Past the vol_control_parameters flag and the 2-bit chroma_format, the next bit is low_delay.
    return bit + 1 + 2;
}

Mpeg4ObjectLayer Mpeg4ObjectLayer::read(const uint8_t *data, int size)
{
    Mpeg4ObjectLayer layer;
    const int at = findBeforeVop(data, size, kFirst, kLast);
    if (at < 0) {
        layer.unusable = "no video object layer header in the stream's description";
        return layer;
    }
    // Without control parameters the parse still goes on, so the other fields are filled in.
    if (const int bit = lowDelayBit(data, size, at); bit >= 0 && bit / 8 < size)
        layer.lowDelay = (data[at + bit / 8] >> (7 - bit % 8)) & 1;
    else
        layer.unusable = "no B-frame delay in its video object layer header";
    BitReader b(data + at + 4, size - at - 4);
    b.read(1 + 8); // random_accessible_vol, video_object_type_indication
    int version = 1;
    if (b.read(1)) {
        version = int(b.read(4));
        b.read(3);
    }
    if (b.read(4) == 15) // extended pixel aspect ratio
        b.read(16);
    if (b.read(1)) { // vol_control_parameters
        if (b.read(2) != 1)
            layer.unusable = "a chroma format other than 4:2:0";
        b.read(1); // low_delay
        if (b.read(1))
            b.read(79); // VBV parameters
    }
    const unsigned shape = b.read(2);
    b.read(1);
    layer.resolution = int(b.read(16));
    b.read(1);
    if (b.read(1)) { // fixed_vop_rate
        int bits = 1;
        // vop_time_increment takes as many bits as it needs to count to the resolution, at least
        // one: 25 needs 5 and 30000 needs 15.
        while (layer.resolution > (1 << bits))
            ++bits;
        b.read(bits);
    }
    if (shape != 0) {
        layer.unusable = "a shaped video object";
        return layer;
    }
    b.read(1 + 13 + 1 + 13 + 1); // width and height between markers
    layer.interlaced = b.read(1);
    b.read(1); // obmc_disable
    // sprite_enable is one bit in version 1 and two bits after it.
    if (b.read(version == 1 ? 1 : 2) != 0)
        layer.unusable = "sprites or global motion compensation, which FFmpeg's encoder does not write";
    if (b.read(1))
        layer.unusable = "a sample depth other than 8 bits";
    layer.mpegQuantiser = b.read(1);
    // Once the first matrix flag is set, the second is not read; an earlier reason is kept.
    if (layer.mpegQuantiser && (b.read(1) || b.read(1)))
        layer.unusable = layer.unusable ? layer.unusable : "quantiser matrices of its own";
    // After a refused field the positions of the later fields cannot be relied on, so nothing more
    // is read.
    if (layer.unusable)
        return layer;
    if (version != 1)
        layer.quarterPel = b.read(1);
    if (!b.read(1))
        layer.unusable = "complexity estimation headers";
    b.read(1); // resync_marker_disable: the seams have no resync markers, which reads either way
    if (b.read(1))
        layer.unusable = "partitioned data";
    // newpred_enable and reduced_resolution_vop_enable exist only after version 1, and are read
    // only while the layer is still usable.
    if (!layer.unusable && version != 1 && (b.read(1) || b.read(1)))
        layer.unusable = "NEWPRED or reduced-resolution pictures";
    if (!layer.unusable && b.read(1))
        layer.unusable = "a scalable stream";
    if (!layer.unusable && (b.overrun() || layer.resolution <= 0))
        layer.unusable = "an unreadable video object layer header";
    return layer;
}

bool Mpeg4ObjectLayer::fieldCoded(const AVCodecParameters *source)
{
    return source->codec_id == AV_CODEC_ID_MPEG4 && source->extradata &&
           read(source->extradata, source->extradata_size).interlaced;
}

bool Mpeg4ObjectLayer::isBPicture(const AVPacket *packet)
{
    const uint8_t *d = packet->data;
    for (int i = 0; i + 4 < packet->size; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == kVop)
            return d[i + 4] >> 6 == 2; // vop_coding_type
    return false;
}

} // namespace engine
