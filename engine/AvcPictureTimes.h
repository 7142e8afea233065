#pragma once
// Presentation times for H.264 pictures whose packets come without them: AVI stores only decode times
// (in decode order, one picture a frame), and a program stream times only the first picture that starts
// in each of its packets, so small pictures come with neither time.
//
// A decoder shows a stream's pictures in picture-order-count order, holding back as many as the stream
// says it reorders (`delay`) and letting the next one out as each later picture is decoded; FFmpeg gives
// the picture let out the decode time of the packet that let it out, and the player, the preview and a
// re-encoding job show it then. The same times are derived here from the slice headers: within each IDR
// period the pictures' order is their picture order count (type 0: pic_order_cnt_lsb with its most
// significant part followed; type 2: the decode order), and each takes the decode time of the packet
// `delay` places after its place in that order (after the input's end: a frame more each). A missing
// decode time is the one before it a frame on. A picture that carries its own presentation time keeps
// it, and must be given the same one, save where its times are a few frames off its place in decode
// order: a program stream's demuxer gives a packet that holds the end of one picture and the start of
// the next the next one's times, and those are dropped. Type 1, interlaced coding, slice headers the
// reader does not follow (see AvcIdrRewriter), and a picture that comes more than `delay` places
// before one already let out are refused (why() says what).
//
// Feed every video packet in decode order from a key frame with push(); take the packets, in the same
// order, with their times, from pop(). After a seek, reset().
#include "engine/AvcConfiguration.h"
#include "engine/AvcIdrRewriter.h"
#include "engine/FFmpeg.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class AvcPictureTimes
{
public:
    // The stream's parameter sets, its packets' framing (`nalLengthSize` 0: start codes), the pictures
    // a decoder holds back and one frame in stream ticks. False (see why()) when the order cannot be read.
    bool setUp(const AvcConfiguration &configuration, int nalLengthSize, int delay, int64_t frameTicks);
    // Takes the next packet (a reference to it). False (see why()) when its order cannot be read, or its
    // own times disagree with the derived ones.
    bool push(const AVPacket *packet);
    // At the input's end (or where the caller stops reading): every packet held gets its time.
    void flush();
    // The next packet in decode order whose times are known; null when it waits (or none is held).
    PacketPtr pop();
    // Whether packets are held.
    bool holds() const { return !m_queue.empty(); }
    // Forgets the packets held and the order followed (the input seeks).
    void reset();
    const std::string &why() const { return m_why; }

private:
    struct Held
    {
        PacketPtr packet;
        int64_t given = AV_NOPTS_VALUE; // the presentation time it came with
        int64_t period = 0;             // of IDR pictures since the reset
        int64_t order = 0;              // picture order count in its period
        bool timed = false;
    };
    bool fail(const std::string &why);
    // Lets the first picture in presentation order out at `ts`, or at its own time; `checked`: which
    // must be within rounding of `ts`.
    bool letOut(int64_t ts, bool checked);

    AvcIdrRewriter m_reader; // reads the slice headers
    int m_nalLength = 0;
    int m_delay = 0;
    int64_t m_frameTicks = 1;
    int m_pocType = 0;
    int m_maxPocLsb = 16;
    std::deque<Held> m_queue;     // in decode order
    std::vector<Held *> m_waiting; // of those, not yet let out (a deque's elements stay where they are)
    int64_t m_lastDts = AV_NOPTS_VALUE;
    int64_t m_period = -1;
    int m_prevPocMsb = 0, m_prevPocLsb = 0; // type 0
    int64_t m_decodeIndex = 0;              // type 2: pictures since the IDR picture
    std::pair<int64_t, int64_t> m_lastOut{INT64_MIN, INT64_MIN};
    std::string m_why;
};

} // namespace engine
