#pragma once
// Unpacks an MPEG-4 Part 2 stream whose B-frames are packed DivX style, as Xvid and DivX write AVI: a
// B-frame stored in the packet of the reference coded before it, and its own slot holding a
// placeholder (an N-VOP). FFmpeg's mpeg4_unpack_bframes filter puts each picture in a packet of its own,
// in decode order, as FFmpeg's own encoder writes them, so that copied pictures and seams form one
// stream; the pictures stay as they were coded. Each packet keeps the times of its slot, and a B-frame
// moved into a placeholder's slot gets the presentation time AVI gives a B-frame: its decode time.
#include "engine/FFmpeg.h"

namespace engine {

class Mpeg4Unpacker
{
public:
    // Whether MPEG-4 Part 2 headers (a stream's description, or a key frame's packet) say the B-frames
    // are packed: a DivX user data string ending in "p".
    static bool packed(const uint8_t *data, int size);
    static bool packed(const AVCodecParameters *source)
    {
        return packed(source->extradata, source->extradata_size);
    }
    // Whether `packet` carries two pictures (a P-frame with the B-frame shown before it). An encoder that
    // packs them writes one chunk for each picture it takes in: empty while it holds pictures back to
    // choose its B-frames (a scene change or two at the start holds it longer), an N-VOP where a packed
    // B-frame's slot falls. Every empty slot before its pictures is then one of its own, and a picture
    // that starts after the sound reaches it as pictures repeated over that sound, never as empty chunks.
    static bool holdsTwoPictures(const AVPacket *packet);
    // Whether headers hold any user data (where makers leave their marks).
    static bool holdsUserData(const uint8_t *data, int size);
    // Whether `packet` is too small to code a picture: a placeholder (an N-VOP, a start code and a few
    // bits), the bound FFmpeg's decoder tells them by. Packed B-frames leave one in each B-frame's slot.
    static bool isPlaceholder(const AVPacket *packet) { return packet->size <= kPlaceholderSize; }
    // Opens the filter for `source`. MEDIA_OK or below 0.
    int open(const AVCodecParameters *source);
    // Whether open() succeeded.
    bool active() const { return bool(m_filter); }
    // The source's description as the unpacked stream's: its packed mark taken out. After open().
    const AVCodecParameters *parameters() const { return m_filter->par_out; }
    // Replaces `packet` (the next of the stream, in file order) with the picture its slot holds once
    // unpacked. MEDIA_OK, 0 where the slot holds nothing (an empty packet: left out), or below 0.
    int unpack(AVPacket *packet);
    // Forgets a B-frame held for the next slot: before reading on from a seek.
    void reset();

private:
    static constexpr int kPlaceholderSize = 19;

    BitstreamFilterPtr m_filter;
};

} // namespace engine
