/*
 * Keeps a rolling window of cloned packets read before a range and hands it over at the range's
 * first packet, trimmed to the warm-up count plus the last packet only where it plays into the
 * range.
 */
#include "engine/SoundLead.h"

#include "media/MediaEngine.h"

namespace engine {

int SoundLead::hold(const AVPacket *packet)
{
    if (m_packets <= 0)
        return MEDIA_OK;
    PacketPtr copy(av_packet_clone(packet));
    if (!copy)
        return MEDIA_ERR_NO_MEMORY;
    m_held.push_back(std::move(copy));
    // One extra is kept for take to decide on: with m_packets 3, the fifth packet pushes out the
    // first, leaving four.
    while (m_held.size() > size_t(m_packets) + 1)
        m_held.pop_front();
    return MEDIA_OK;
}

std::deque<PacketPtr> SoundLead::take(const std::function<bool(const AVPacket *)> &playsIntoRange)
{
    // An empty lead is never passed to playsIntoRange.
    const bool across = !m_held.empty() && playsIntoRange(m_held.back().get());
    while (m_held.size() > size_t(m_packets) + (across ? 1 : 0))
        m_held.pop_front();
    std::deque<PacketPtr> lead;
    // Swapping leaves m_held empty for the next range.
    lead.swap(m_held);
    return lead;
}

} // namespace engine
