#pragma once
// Where the timestamps of a file jump, in a format that declares them discontinuous (MPEG-TS, MPEG-PS): a
// recorder restarted, a broadcast splice, two recordings put together byte for byte. Players read such a
// file as one continuous timeline, and so does the engine: every packet stored after a jump moves by the
// jump's shift, so that it follows the packet before it as if the clock had run on.
//
// A jump is a step forward of more than 10 s, or any step back, between consecutive packets of one stream
// (in decode order). Small files are read
// whole; larger ones are sampled at evenly spread places, and only where the times between two samples
// are out of step with the bytes between them is the file read packet by packet, so finding the jumps of
// a long recording reads a few megabytes.
#include "engine/FFmpeg.h"

#include <cstdint>
#include <vector>

namespace engine {

class TimestampJumps
{
public:
    // Scans `context` (a file of `size` bytes) for jumps of the given streams, `reference` (the main
    // video, else the first audio) giving their shifts. Moves the read position: seek afterwards.
    void find(AVFormatContext *context, const std::vector<int> &streams, int reference, int64_t size);

    bool empty() const { return m_jumps.empty(); }
    // Microseconds to add to the times of a packet of `stream` stored at byte `pos`.
    int64_t shift(int stream, int64_t pos) const;

private:
    struct Jump
    {
        std::vector<int64_t> from;  // by stream: byte position of its first packet on the new clock
        std::vector<int64_t> shift; // by stream: microseconds added to its packets from there on
        std::vector<int64_t> own;   // by stream: what would make it follow on exactly (INT64_MIN: not seen)
    };
    // A stream's last packet on its own clock: where the next one is due (microseconds).
    struct Last
    {
        int64_t time = INT64_MIN;
        int64_t step = 0;
    };
    struct Sample
    {
        int64_t pos = -1;
        int64_t time = 0; // the reference stream's decode time there, as stored (microseconds)
    };

    // Reads packet by packet from byte `from` up to `to` (and a little past it, for the streams that jump a
    // moment later than the first), noting each jump.
    void scan(int64_t from, int64_t to);
    // The first packet of the reference stream at or after byte `pos`.
    Sample sampleAt(int64_t pos);
    // Whether the times from `a` to `b` show a jump, given the seconds a byte usually holds.
    bool outOfStep(const Sample &a, const Sample &b, double perByte) const;
    void narrow(const Sample &a, const Sample &b, double perByte, int depth);
    void note(int stream, int64_t pos, int64_t shift);

    AVFormatContext *m_context = nullptr;
    std::vector<bool> m_watched; // by stream index
    int m_reference = -1;
    std::vector<Jump> m_jumps; // in file order
};

} // namespace engine
