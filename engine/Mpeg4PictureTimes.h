#pragma once
// Presentation times for MPEG-4 Part 2 pictures stored in AVI without them. AVI stores decode times only;
// FFmpeg gives a B-picture its decode time as its presentation time (it shows when it is decoded), but
// not a picture coded before the B-pictures that show before it: that one shows when the next such
// picture is decoded, and gets that packet's decode time (at the input's end: the last decode time read,
// a frame on). A packed B-frame's placeholder (see Mpeg4Unpacker::isPlaceholder) is no picture and
// times nothing.
//
// Feed video packets in decode order with push(); take them, in the same order, from pop(): a picture
// without a presentation time, and every packet after it, wait until its time is known. After a seek,
// reset().
#include "engine/FFmpeg.h"

#include <cstddef>
#include <deque>

namespace engine {

class Mpeg4PictureTimes
{
public:
    // Takes the next packet (a reference to it). False when it cannot be held (no memory).
    bool push(const AVPacket *packet);
    // At the input's end (or where the caller stops reading): the waiting picture shows a frame
    // (`frameTicks`, stream time base) after the last decode time read.
    void flush(int64_t frameTicks);
    // The next packet in decode order whose picture's time is known; null while it waits (or none is held).
    PacketPtr pop();
    // Whether packets are held.
    bool holds() const { return !m_queue.empty(); }
    // Forgets the packets held.
    void reset();

private:
    void release(int64_t pts);

    std::deque<PacketPtr> m_queue; // in decode order
    size_t m_released = 0;         // of those, how many at the front pop() may give
    int64_t m_lastDts = AV_NOPTS_VALUE;
};

} // namespace engine
