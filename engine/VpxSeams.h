#pragma once
// What a smart cut of VP8 and VP9 video (screen recordings and web video in WebM) needs beside the other
// paths: whether libvpx can make seams the source's decoder plays through, the encoder matched to the
// stream (size, pixel format, so VP9's profile and bit depth, colour, frame rate and time base), and the
// size a key frame codes.
//
// Neither codec reorders pictures (a hidden alternate reference travels inside a shown picture's
// packet), every key frame resets all references, and neither carries parameter sets: a seam is the
// pictures from the cut start to the next key frame, coded by libvpx from a key picture of its own, and
// every packet from that key frame on is copied as it is. The stream's description stays the source's.
//
// Refused: a pixel format libvpx does not write here (VP9's 4:4:4 or high bit depth profiles where it was
// built without them), pictures with an alpha channel (WebM carries it beside each picture, which the
// seams would lose), and a key frame whose size is not the stream's (a size change mid-stream).
#include "engine/Encoder.h"
#include "engine/FFmpeg.h"

#include <cstdint>

namespace engine {

class VpxSeams
{
public:
    // Whether the stream is of a codec this class makes seams for.
    static bool handles(AVCodecID codec);
    // nullptr when libvpx can match `stream` (frame rate `rate`), else why not, for the trace.
    static const char *refusal(const AVStream *stream, AVRational rate);
    // Why a packet of the stream cannot be cut with seams (its alpha beside it, or a key frame of
    // another size than the stream's), or nullptr.
    static const char *packetRefusal(const AVPacket *packet, const AVCodecParameters *source);
    // The size a key frame `packet` codes; false where it is no key frame or cannot be read.
    static bool keyFrameSize(const AVPacket *packet, AVCodecID codec, int &width, int &height);
    // Opens `encoder` matched to the stream `source` describes (frame rate `rate`) on `threads` threads:
    // at about `bitRate` bit/s where it is above 0 (held under it where `rateIsCap`, at a high constant
    // quality otherwise).
    static int openEncoder(Encoder &encoder, const AVCodecParameters *source, AVRational rate, int threads,
                           int64_t bitRate, bool rateIsCap);
};

} // namespace engine
