/*
 * Reads an HEVC stream's parameter sets from an hvcC record or from start-code framed NAL units,
 * and gathers each VPS, SPS and PPS into one buffer. Each set is framed as the stream's packets
 * frame theirs: a big-endian length of m_nalLengthSize bytes, or a four-byte start code when that
 * size is 0. Every unit passed to addSet also goes to the HdrLight, so SEI light data is picked up
 * along the way. parse and parseAnnexB clear earlier state before reading, and addFromPacket
 * appends only until a sequence set has been seen. The static helpers work on packets directly:
 * they read SPS picture sizes, tell IDR pictures, retype CRA slices as broken links and splice
 * sets into a packet.
 */
#include "engine/HevcConfiguration.h"

#include "engine/AvcBitReader.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr int kNalBrokenLinkNoLeading = 18;
constexpr int kNalIdrWithLeading = 19;
constexpr int kNalIdrNoLeading = 20;
constexpr int kNalCleanRandomAccess = 21;
constexpr int kNalVps = 32;
constexpr int kNalSps = 33;
constexpr int kNalPps = 34;
// Byte 1 holds the tier flag (0x20), the low two bits of byte 21 hold the length size minus one,
// and byte 22 holds the number of arrays.
constexpr size_t kHeaderSize = 23; // up to and including numOfArrays

int nalType(uint8_t firstHeaderByte)
{
    return (firstHeaderByte >> 1) & 0x3f;
}

// Hands the first header byte of each NAL unit of a packet to `each` until it returns false; stops at a
// length that runs past the packet.
template <class Byte, class Each>
void forEachNal(Byte *data, size_t size, int nalLengthSize, Each each)
{
    // The unit's length is dropped; `each` returning false stops the walk.
    NalFraming::forEach(data, size, nalLengthSize, [&](uint8_t *nal, size_t) { return each(nal); });
}

} // namespace

bool HevcConfiguration::parse(const AVCodecParameters *parameters)
{
    m_sets.clear();
    m_hasSps = false;
    m_light = {};
    if (!parameters || parameters->codec_id != AV_CODEC_ID_HEVC)
        return false;
    // A negative extradata size is read as 0, which fails the header size check.
    return parse(parameters->extradata, size_t(std::max(parameters->extradata_size, 0)));
}

bool HevcConfiguration::parse(const uint8_t *data, size_t size)
{
    m_sets.clear();
    m_hasSps = false;
    m_light = {};
    // An hvcC record starts with version 1; start-code extradata starts with zero bytes.
    if (!data || size < kHeaderSize || data[0] != 1)
        return false;
    m_highTier = data[1] & 0x20;
    m_nalLengthSize = (data[21] & 3) + 1;
    // Only length sizes 1, 2 and 4 are accepted.
    if (m_nalLengthSize == 3)
        return false;
    size_t at = kHeaderSize;
    // Each array has a type byte (not checked here: addSet filters by the NAL header itself), a
    // 16-bit unit count, then each unit behind a 16-bit length.
    for (int array = 0; array < data[22]; ++array) {
        if (at + 3 > size)
            return false;
        const int count = (data[at + 1] << 8) | data[at + 2];
        at += 3;
        for (int i = 0; i < count; ++i) {
            if (at + 2 > size)
                return false;
            const size_t length = size_t((data[at] << 8) | data[at + 1]);
            at += 2;
            // Zero-length units are rejected because addSet reads the first header byte.
            if (at + length > size || length == 0)
                return false;
            // addSet would take the tier from an SPS, but the record's profile flag is kept
            // instead.
            const bool tier = m_highTier;
            addSet(data + at, length);
            m_highTier = tier; // the record's own
            at += length;
        }
    }
    return true;
}

void HevcConfiguration::parseAnnexB(const uint8_t *data, size_t size)
{
    m_sets.clear();
    m_hasSps = false;
    m_light = {};
    // A length size of 0 makes addSet frame sets with start codes and makes NalFraming scan for
    // start codes.
    m_nalLengthSize = 0;
    if (data && size > 0)
        addFromPacket(data, size);
}

void HevcConfiguration::addFromPacket(const uint8_t *data, size_t size)
{
    // Once a sequence set is held, later packets add nothing, so their sets are not gathered
    // twice.
    if (m_hasSps)
        return;
    NalFraming::forEach(data, size, m_nalLengthSize, [this](uint8_t *nal, size_t length) {
        addSet(nal, length);
        return true;
    });
}

void HevcConfiguration::addSet(const uint8_t *nal, size_t length)
{
    m_light.readSei(nal, length);
    const int type = nalType(nal[0]);
    if (type != kNalVps && type != kNalSps && type != kNalPps)
        return;
    if (m_nalLengthSize == 0)
        m_sets.insert(m_sets.end(), {0, 0, 0, 1});
    // Example: a 300-byte unit with a length size of 4 is prefixed with 00 00 01 2C.
    for (int b = m_nalLengthSize - 1; b >= 0; --b)
        m_sets.push_back(uint8_t(length >> (8 * b)));
    m_sets.insert(m_sets.end(), nal, nal + length);
    // The tier flag follows the two header bytes and the byte of ids and sub-layers (no emulation
    // prevention byte can come before it).
    if (type == kNalSps && length > 3)
        m_highTier = nal[3] & 0x20;
    m_hasSps |= type == kNalSps;
}

bool HevcConfiguration::readSize(const uint8_t *sps, size_t length, Size &size)
{
    if (length < 3 || nalType(sps[0]) != kNalSps)
        return false;
    const std::vector<uint8_t> payload = AvcBitReader::payload(sps, length, 2);
    AvcBitReader r(payload);
    r.bits(4); // sps_video_parameter_set_id
    // This counts the sub-layer entries that profile_tier_level lists after the general part.
    const int subLayers = int(r.bits(3));
    r.bit(); // temporal id nesting
    // profile_tier_level: the general profile and level (96 bits), then what each sub-layer states.
    r.bits(32), r.bits(32), r.bits(32);
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < subLayers; ++i)
        profile[i] = r.bit(), level[i] = r.bit();
    // When there are any sub-layers, the flags are padded to eight entries with two bits each.
    // Example: 2 sub-layers give 4 flag bits plus 12 padding bits.
    for (int i = subLayers; subLayers > 0 && i < 8; ++i)
        r.bits(2);
    for (int i = 0; i < subLayers; ++i) {
        if (profile[i])
            r.bits(32), r.bits(32), r.bits(24);
        if (level[i])
            r.bits(8);
    }
    r.ue(); // sps_seq_parameter_set_id
    const unsigned chroma = r.ue();
    // The separate-planes flag is present only for chroma format 3. With it set, window offsets
    // are not scaled.
    const bool separatePlanes = chroma == 3 && r.bit();
    size.codedWidth = int(r.ue());
    size.codedHeight = int(r.ue());
    // The window's offsets count chroma samples.
    const bool halfWide = !separatePlanes && (chroma == 1 || chroma == 2);
    const bool halfHigh = !separatePlanes && chroma == 1;
    unsigned left = 0, right = 0, top = 0, bottom = 0;
    if (r.bit())
        left = r.ue(), right = r.ue(), top = r.ue(), bottom = r.ue();
    // The sums are taken in 64 bits so that large offsets cannot wrap around.
    const int64_t width = size.codedWidth - int64_t(left + int64_t(right)) * (halfWide ? 2 : 1);
    const int64_t height = size.codedHeight - int64_t(top + int64_t(bottom)) * (halfHigh ? 2 : 1);
    if (!r.ok() || chroma > 3 || size.codedWidth <= 0 || size.codedHeight <= 0 || width <= 0 || height <= 0)
        return false;
    size.width = int(width);
    size.height = int(height);
    return true;
}

std::vector<HevcConfiguration::Size> HevcConfiguration::sizes() const
{
    std::vector<Size> found;
    // The sets are walked with their own framing. Units other than an SPS fail readSize and are
    // skipped.
    NalFraming::forEach(m_sets.data(), m_sets.size(), m_nalLengthSize,
                        [&found](const uint8_t *nal, size_t length) {
                            Size size;
                            if (readSize(nal, length, size))
                                found.push_back(size);
                            return true;
                        });
    return found;
}

std::vector<HevcConfiguration::Size> HevcConfiguration::packetSizes(const AVPacket *packet, int nalLengthSize)
{
    HevcConfiguration inBand;
    inBand.m_nalLengthSize = nalLengthSize;
    // addFromPacket starts from an empty instance, so every sequence set in the packet is taken.
    inBand.addFromPacket(packet->data, size_t(std::max(packet->size, 0)));
    std::vector<Size> found = inBand.sizes();
    size_t size = 0;
    if (const uint8_t *extra = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &size)) {
        HevcConfiguration beside;
        if (!beside.parse(extra, size))
            beside.parseAnnexB(extra, size);
        const std::vector<Size> more = beside.sizes();
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

bool HevcConfiguration::holdsIdr(const uint8_t *data, size_t size, int nalLengthSize)
{
    bool idr = false;
    forEachNal(data, size, nalLengthSize, [&idr](const uint8_t *nal) {
        const int type = nalType(*nal);
        // Types from 32 upward (parameter sets, SEI and other non-slice units) are passed over.
        if (type >= 32)
            return true;
        // The first slice decides.
        idr = type == kNalIdrWithLeading || type == kNalIdrNoLeading;
        return false;
    });
    return idr;
}

void HevcConfiguration::markBrokenLink(uint8_t *data, size_t size, int nalLengthSize)
{
    forEachNal(data, size, nalLengthSize, [](uint8_t *nal) {
        // Every slice of the picture: the type is the six bits after the forbidden zero bit.
        if (nalType(*nal) == kNalCleanRandomAccess)
            *nal = uint8_t((*nal & 0x81) | (kNalBrokenLinkNoLeading << 1));
        return true;
    });
}

PacketPtr HevcConfiguration::withSets(const AVPacket *packet, const std::vector<uint8_t> &sets, size_t at)
{
    PacketPtr out = makePacket();
    // `at` is clamped to the packet size, so the three copies stay inside both buffers.
    at = std::min(at, size_t(packet->size));
    if (!out || av_new_packet(out.get(), int(sets.size()) + packet->size) < 0 ||
        av_packet_copy_props(out.get(), packet) < 0)
        return nullptr;
    std::memcpy(out->data, packet->data, at);
    std::memcpy(out->data + at, sets.data(), sets.size());
    std::memcpy(out->data + at + sets.size(), packet->data + at, size_t(packet->size) - at);
    out->stream_index = packet->stream_index;
    out->duration = packet->duration;
    return out;
}

} // namespace engine
