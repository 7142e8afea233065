#pragma once
// A text subtitle track written in another text codec, for an output whose container cannot take its
// own (timed text into Matroska or WebM, SubRip or ASS into the mp4 family): each cue is decoded and
// encoded again by FFmpeg's own subtitle coders, one packet for one, with the times and flags it came
// with. Styling the target cannot hold is dropped by its encoder; the text stays. SideTracks picks the
// target and opens one per track; the job's thread alone uses it.
#include "engine/FFmpeg.h"

#include <cstdint>
#include <vector>

namespace engine {

class CueConverter
{
public:
    // Opens the decoder for text subtitle stream `input` and the encoder of `target`, which gets the
    // styles the decoder states. MEDIA_OK, or MEDIA_ERR_ENCODER where FFmpeg has either coder missing
    // or refuses to open it.
    int open(const AVStream *input, AVCodecID target);
    // Whether open() succeeded: the track's packets go through convert().
    bool active() const { return m_encoder != nullptr; }
    // The opened encoder, whose parameters describe the output stream.
    const AVCodecContext *encoder() const { return m_encoder.get(); }
    // Rewrites `packet` (one cue of the input stream, already timed for the output) as the same cue in
    // the target codec; its times, length and flags stay. MEDIA_OK; 0 when the cue is left out (it
    // shows no text, or cannot be read: traced); MEDIA_ERR_NO_MEMORY.
    int convert(AVPacket *packet);

private:
    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    std::vector<uint8_t> m_buffer; // the encoder's output for one cue
};

} // namespace engine
