#pragma once
// The packets a copied range's sound must start with before its own: a decoder that yields nothing for
// its first packets after a start (Decoder::warmUpPackets) is fed them before the range, so the range is
// heard from its start. A cut and a join hold them while reading up to the range, and write them, timed
// before it, ahead of its first packet.
#include "engine/FFmpeg.h"

#include <cstdint>
#include <deque>
#include <functional>

namespace engine {

class SoundLead
{
public:
    // How far before a range sound read alone is sought for its lead: three of WMA's longest packets,
    // 2048 samples at 8 kHz, or the nine MP3 frames of 8 kbit/s at 8 kHz.
    static constexpr int64_t kReach = 1000000;

    // Holds the last `packets` before the range, and the one before them where it plays into the
    // range; 0 holds nothing.
    void begin(int packets) { m_packets = packets; m_held.clear(); }
    bool active() const { return m_packets > 0; }
    // A packet before the range: kept while it may be one of those. MEDIA_OK or MEDIA_ERR_NO_MEMORY.
    int hold(const AVPacket *packet);
    // At the range's first packet: those to write before it, oldest first, the last held one kept only
    // where `playsIntoRange` says so (else it goes, and the warm-up is the packets before it). Empties
    // the lead.
    std::deque<PacketPtr> take(const std::function<bool(const AVPacket *)> &playsIntoRange);

private:
    int m_packets = 0;
    std::deque<PacketPtr> m_held;
};

} // namespace engine
