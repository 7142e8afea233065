#include "engine/Mpeg4PictureTimes.h"

#include "engine/Mpeg4Unpacker.h"

namespace engine {

bool Mpeg4PictureTimes::push(const AVPacket *packet)
{
    const bool untimed = packet->pts == AV_NOPTS_VALUE;
    // The next picture coded without a time gives the waiting one its own decode time.
    if (untimed && !Mpeg4Unpacker::isPlaceholder(packet))
        release(packet->dts);
    PacketPtr held = makePacket();
    if (!held || av_packet_ref(held.get(), packet) < 0)
        return false;
    if (packet->dts != AV_NOPTS_VALUE)
        m_lastDts = packet->dts;
    // A timed packet with nothing waiting before it passes at once.
    const bool passes = !untimed && m_released == m_queue.size();
    m_queue.push_back(std::move(held));
    if (passes)
        ++m_released;
    return true;
}

void Mpeg4PictureTimes::flush(int64_t frameTicks)
{
    release(m_lastDts != AV_NOPTS_VALUE ? m_lastDts + frameTicks : AV_NOPTS_VALUE);
}

void Mpeg4PictureTimes::release(int64_t pts)
{
    if (m_released == m_queue.size())
        return;
    m_queue[m_released]->pts = pts;
    m_released = m_queue.size();
}

PacketPtr Mpeg4PictureTimes::pop()
{
    if (m_released == 0)
        return nullptr;
    PacketPtr packet = std::move(m_queue.front());
    m_queue.pop_front();
    --m_released;
    return packet;
}

void Mpeg4PictureTimes::reset()
{
    m_queue.clear();
    m_released = 0;
    m_lastDts = AV_NOPTS_VALUE;
}

} // namespace engine
