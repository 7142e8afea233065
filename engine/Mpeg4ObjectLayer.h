#pragma once
// An MPEG-4 Part 2 stream's video object layer header, as the seams and the decoder read it: what it says
// that seams must code alike (or why they cannot), where its start codes and its low_delay flag are;
// and the type of a packet's picture.
#include "engine/FFmpeg.h"

#include <cstdint>

namespace engine {

struct Mpeg4ObjectLayer
{
    // Start codes: video object layers take 0x20-0x2f; a VOP (a picture) 0xb6.
    static constexpr uint8_t kFirst = 0x20;
    static constexpr uint8_t kLast = 0x2f;
    static constexpr uint8_t kVop = 0xb6;

    const char *unusable = nullptr; // why seams cannot code as it says; nullptr when they can
    int lowDelay = -1;              // whether pictures show as soon as they are decoded (no B-frames)
    int resolution = 0;             // vop_time_increment_resolution: ticks of a second
    bool interlaced = false;
    bool quarterPel = false;
    bool mpegQuantiser = false;

    // The first header in `data` before its first VOP (a stream's description, a key frame's packet).
    static Mpeg4ObjectLayer read(const uint8_t *data, int size);
    // Whether `source` is MPEG-4 whose description says its pictures are interlaced.
    static bool fieldCoded(const AVCodecParameters *source);
    // Whether the first picture in `packet` is a B-picture.
    static bool isBPicture(const AVPacket *packet);
    // The offset of the first start code 00 00 01 xx, with `first` <= xx <= `last`, before the first
    // VOP, or -1.
    static int findBeforeVop(const uint8_t *data, int size, uint8_t first, uint8_t last);
    // The bit offset, from the start code of the header at `at`, of its low_delay flag; -1 where the
    // header has none (no vol_control_parameters).
    static int lowDelayBit(const uint8_t *data, int size, int at);
};

} // namespace engine
