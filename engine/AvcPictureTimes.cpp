#include "engine/AvcPictureTimes.h"

#include "engine/NalFraming.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

constexpr int kNalSlice = 1;
constexpr int kNalIdr = 5;
// Frames a packet's timestamps may be misplaced by (see push()); beyond that they jump.
constexpr int kMisplaced = 3;

} // namespace

bool AvcPictureTimes::fail(const std::string &why)
{
    m_why = why;
    return false;
}

bool AvcPictureTimes::setUp(const AvcConfiguration &configuration, int nalLengthSize, int delay,
                            int64_t frameTicks)
{
    if (!m_reader.setUp(configuration))
        return fail(m_reader.why());
    AvcConfiguration::SequenceFields sps;
    if (!AvcConfiguration::readSequenceSet(configuration.sequenceSets().front(), sps))
        return fail("an unreadable sequence parameter set");
    m_pocType = sps.pocType;
    m_maxPocLsb = 1 << sps.log2MaxPocLsb;
    m_nalLength = nalLengthSize;
    m_delay = std::max(0, delay);
    m_frameTicks = std::max<int64_t>(1, frameTicks);
    reset();
    return true;
}

void AvcPictureTimes::reset()
{
    m_queue.clear();
    m_waiting.clear();
    m_lastDts = AV_NOPTS_VALUE;
    m_period = -1;
    m_prevPocMsb = m_prevPocLsb = 0;
    m_decodeIndex = 0;
    m_lastOut = {INT64_MIN, INT64_MIN};
}

bool AvcPictureTimes::push(const AVPacket *packet)
{
    if (!m_why.empty())
        return false;
    Held held;
    held.packet = makePacket();
    if (!held.packet || av_packet_ref(held.packet.get(), packet) < 0)
        return fail("out of memory");
    AVPacket *p = held.packet.get();
    held.given = p->pts;
    const int64_t next = m_lastDts != AV_NOPTS_VALUE ? m_lastDts + m_frameTicks : AV_NOPTS_VALUE;
    const int64_t off = p->dts != AV_NOPTS_VALUE && next != AV_NOPTS_VALUE ? std::llabs(p->dts - next) : 0;
    if (held.given != AV_NOPTS_VALUE && off > m_frameTicks / 4 && off <= kMisplaced * m_frameTicks) {
        // A program stream's demuxer gives a packet that holds the end of one picture and the start of
        // the next the next one's times: that picture's come again with it.
        held.given = p->pts = p->dts = AV_NOPTS_VALUE;
    }
    if (p->dts == AV_NOPTS_VALUE)
        p->dts = next != AV_NOPTS_VALUE ? next : p->pts;
    if (p->dts == AV_NOPTS_VALUE)
        return fail("a picture without a decode time after a seek");
    m_lastDts = p->dts;

    // The first slice says the picture's order.
    AvcIdrRewriter::Slice slice;
    bool found = false, readable = true;
    NalFraming::forEach(p->data, size_t(p->size), m_nalLength, [&](uint8_t *nal, size_t size) {
        const int type = nal[0] & 0x1f;
        if (type != kNalSlice && type != kNalIdr)
            return true;
        found = true;
        readable = m_reader.parseSlice(nal, size, slice);
        return false;
    });
    if (!readable)
        return fail(m_reader.why());
    if (!found) {
        // No picture (parameter sets alone): nothing is shown, it goes on with its decode time.
        p->pts = held.given != AV_NOPTS_VALUE ? held.given : p->dts;
        held.timed = true;
        m_queue.push_back(std::move(held));
        return true;
    }
    const bool idr = slice.nalType == kNalIdr;
    if (idr || m_period < 0) {
        ++m_period;
        m_prevPocMsb = 0;
        m_prevPocLsb = idr ? 0 : slice.pocLsb;
        m_decodeIndex = 0;
    }
    held.period = m_period;
    if (m_pocType == 2) {
        held.order = m_decodeIndex++;
    } else {
        int msb = m_prevPocMsb;
        if (slice.pocLsb < m_prevPocLsb && m_prevPocLsb - slice.pocLsb >= m_maxPocLsb / 2)
            msb += m_maxPocLsb;
        else if (slice.pocLsb > m_prevPocLsb && slice.pocLsb - m_prevPocLsb > m_maxPocLsb / 2)
            msb -= m_maxPocLsb;
        if (slice.nalRefIdc != 0) {
            m_prevPocMsb = msb;
            m_prevPocLsb = slice.pocLsb;
        }
        const int top = msb + slice.pocLsb;
        held.order = slice.hasDeltaPocBottom ? std::min(top, top + slice.deltaPocBottom) : top;
    }
    m_queue.push_back(std::move(held));
    m_waiting.push_back(&m_queue.back());
    const int64_t dts = p->dts;
    while (int(m_waiting.size()) > m_delay)
        if (!letOut(dts, true))
            return false;
    return true;
}

bool AvcPictureTimes::letOut(int64_t ts, bool checked)
{
    auto first = std::min_element(m_waiting.begin(), m_waiting.end(), [](const Held *a, const Held *b) {
        return std::make_pair(a->period, a->order) < std::make_pair(b->period, b->order);
    });
    Held *held = *first;
    m_waiting.erase(first);
    const std::pair<int64_t, int64_t> order{held->period, held->order};
    if (order < m_lastOut)
        return fail("pictures reordered further than the stream says");
    m_lastOut = order;
    if (held->given != AV_NOPTS_VALUE) {
        // Its own time, where the derived one is within rounding of it (a rate of 24000 / 1001 fills
        // missing decode times a tick off).
        if (checked && std::llabs(held->given - ts) > m_frameTicks / 4)
            return fail("presentation times that are not the pictures' order");
        ts = held->given;
    }
    held->packet->pts = ts;
    held->timed = true;
    return true;
}

void AvcPictureTimes::flush()
{
    // Past the end, no packet lets the rest out: they follow a frame apart, where they do not bring
    // their own times (the caller may stop before the input's end).
    int64_t ts = m_lastDts;
    while (!m_waiting.empty() && m_why.empty())
        letOut(ts += m_frameTicks, false);
    if (!m_why.empty())
        reset(); // nothing held can be timed

}

PacketPtr AvcPictureTimes::pop()
{
    if (m_queue.empty() || !m_queue.front().timed)
        return nullptr;
    PacketPtr packet = std::move(m_queue.front().packet);
    m_queue.pop_front();
    return packet;
}

} // namespace engine
