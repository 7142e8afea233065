#pragma once
// What a smart cut of MPEG-2 video (DVDs, broadcast recordings) needs beside the H.264 and HEVC paths:
// whether FFmpeg's own encoder can make seams the source's decoder plays through, the encoder matched to
// the stream (size, aspect, rate, chroma, interlacing and field order, profile and level, the length of
// its GOPs, its rate and buffer), and copied key frames made clean starts.
//
// An MPEG-2 stream carries its sequence header in band, so a seam brings its own and any container that
// takes MPEG-2 carries the result. Each seam is one closed GOP with no B-pictures (its decode times then
// fit below the copied key frame's); a copied key frame of an open GOP loses the B-pictures after it
// that show before it (they refer to the GOP before, which is not copied: the head encodes them).
#include "engine/Encoder.h"
#include "engine/FFmpeg.h"

#include <cstdint>

namespace engine {

class MpegVideoSeams
{
public:
    // Whether the stream is of a codec this class makes seams for.
    static bool handles(AVCodecID codec);
    // nullptr when the encoder can match `stream` (frame rate `rate`), else why not, for the trace.
    static const char *refusal(const AVStream *stream, AVRational rate);
    // Opens `encoder` matched to `stream`: GOPs of at most `gop` pictures, at about `bitRate` bit/s where
    // it is above 0 (held under it where `rateIsCap`, at a high constant quality otherwise).
    static int openEncoder(Encoder &encoder, const AVStream *stream, AVRational rate, int gop, int64_t bitRate,
                           bool rateIsCap);
    // A copy of the key frame `packet` that a decoder can start on after a seam: the source's sequence
    // header in front where the picture has none, and its GOP marked closed (its leading B-pictures are
    // not copied). nullptr when out of memory.
    static PacketPtr cleanStart(const AVPacket *packet, const AVCodecParameters *source);
    // The temporal reference of the packet's picture (its place in display order within its GOP), or
    // -1 when it holds no picture header. A program stream gives no presentation time to a picture
    // that starts in the same pack as the one before: its place in the GOP gives it.
    static int temporalReference(const AVPacket *packet);
};

} // namespace engine
