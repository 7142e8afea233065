#pragma once
// What a smart cut of MPEG-1 video (VCDs), MPEG-2 video (DVDs, broadcast recordings) and of MPEG-4 Part 2
// video (older AVI files) needs beside the H.264 and HEVC paths: whether FFmpeg's own encoder can make seams
// the source's decoder plays through, the encoder matched to the stream (size, aspect, rate, chroma,
// interlacing and field order, profile and level (MPEG-2), the length of its GOPs, its rate and buffer;
// MPEG-4: the time resolution, quarter-pel motion and quantiser type of its video object layer), and copied
// key frames made clean starts.
//
// These codecs carry their headers in band, so a seam brings its own (an MPEG-4 seam: its object layer,
// which codes its pictures as the source's does, so that a decoder reading only the stream's
// description reads them too) and any container that takes the codec carries the result. The source's
// header is put back in front of the first copied key frame. Each seam is one closed GOP with no
// B-pictures (its decode times then fit below the copied key frame's); a copied key frame of an open GOP
// loses the B-pictures after it that show before it (they refer to the GOP before, which is not copied:
// the head encodes them).
//
// MPEG-4 is refused where the seams would not decode as the source's decoder is told to read it: sprites
// and global motion compensation (which the encoder does not write), shapes, partitioned data, and a
// DivX stream (FFmpeg's decoder reads DivX with its own rounding). Packed B-frames (DivX-style AVI: a
// B-frame stored in its reference's packet, its own slot left a placeholder) are unpacked before
// anything here sees them (see Mpeg4Unpacker).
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
    // MPEG-4 is read from the object layer header in the stream's description.
    static const char *refusal(const AVStream *stream, AVRational rate);
    // Opens `encoder` matched to the stream `source` describes (its decoder buffer `buffer`, may be null;
    // frame rate `rate`): GOPs of at most `gop` pictures, at about `bitRate` bit/s where it is above 0
    // (held under it where `rateIsCap`, at a high constant quality otherwise).
    static int openEncoder(Encoder &encoder, const AVCodecParameters *source, const AVCPBProperties *buffer,
                           AVRational rate, int gop, int64_t bitRate, bool rateIsCap);
    // A copy of the key frame `packet` that a decoder can start on after a seam: the source's sequence
    // (MPEG-4: object layer) header in front where the picture has none, and its GOP marked closed (its leading B-pictures are
    // not copied). nullptr when out of memory.
    static PacketPtr cleanStart(const AVPacket *packet, const AVCodecParameters *source);
    // MPEG-4: gives the object layer header a seam's key `packet` carries the source's B-frame delay:
    // a decoder shows a seam's pictures a picture late as it does the source's, so none is shown twice
    // or lost where the delay would change. MEDIA_OK or below 0.
    static int matchObjectLayer(AVPacket *packet, const AVCodecParameters *source);
    // Whether MPEG-1 or MPEG-2 streams `a` and `b` (pieces a smart cut made of one source, say) play on
    // from one into the other when copied one after the other: each carries its sequence headers in
    // band, so they need the same sequence header but for its rate and buffer (which a seam's header
    // states its own).
    static bool joinable(const AVCodecParameters *a, const AVCodecParameters *b);
    // The temporal reference of the packet's (MPEG-1, MPEG-2) picture (its place in display order within its
    // GOP), or -1 when it holds no picture header. A program stream gives no presentation time to a picture
    // that starts in the same pack as the one before: its place in the GOP gives it.
    static int temporalReference(const AVPacket *packet);
};

} // namespace engine
