#pragma once
// An HEVC stream's codec configuration (the hvcC record that mp4 and Matroska keep as the stream's
// extradata): its parameter sets, the picture size they code, and what the smart cut needs to know of a
// stream's packets.
//
// The smart cut's seams carry parameter sets of their own encoder in band, under the ids the source's
// use (libx265 picks none other): a decoder takes them in place of the source's at the seam's first
// picture, an IDR picture that starts a new coded sequence. The source's sets are put back in band in
// front of the first copied key frame after a seam, which starts a new coded sequence too (an open GOP's
// key frame is marked a broken link, its leading pictures left to the seam before it).
#include "engine/FFmpeg.h"
#include "engine/HdrLight.h"
#include "engine/NalFraming.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class HevcConfiguration
{
public:
    // Reads a stream's extradata: false when the stream is not HEVC with an hvcC record.
    bool parse(const AVCodecParameters *parameters);
    // Reads an hvcC record; false when `data` is not one (for example start-code extradata).
    bool parse(const uint8_t *data, size_t size);
    // Reads parameter sets framed by start codes (the extradata of a stream that carries its sets in
    // band); the packets are then taken to carry start codes too (a length size of 0).
    void parseAnnexB(const uint8_t *data, size_t size);
    // Adds the parameter sets a packet of the stream carries in band, where none were read yet (a
    // stream whose configuration holds none).
    void addFromPacket(const uint8_t *data, size_t size);

    // Bytes of the length before each NAL unit in the stream's packets (1, 2 or 4; 0: start codes).
    int nalLengthSize() const { return m_nalLengthSize; }
    // Whether the record's profile is of the high tier.
    bool highTier() const { return m_highTier; }
    // The video, sequence and picture parameter sets, each framed as the stream's packets frame their
    // NAL units.
    const std::vector<uint8_t> &parameterSets() const { return m_sets; }
    bool hasSequenceSet() const { return m_hasSps; }
    // HDR10's light data, as the SEI messages read with the sets state it.
    const HdrLight &light() const { return m_light; }

    // The picture size a sequence parameter set codes, in luma samples: the coded picture's, and the
    // part its conformance window shows.
    struct Size
    {
        int codedWidth = 0;
        int codedHeight = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Size &) const = default;
    };
    // Reads a sequence parameter set NAL unit (`length` bytes, its two header bytes first); false when
    // unreadable.
    static bool readSize(const uint8_t *sps, size_t length, Size &size);
    // The sizes the readable sequence sets read so far code, in their order.
    std::vector<Size> sizes() const;
    // The sizes the readable sequence sets of a packet code: those it carries in band (framed as
    // `nalLengthSize` says), then those of a new configuration beside it (an hvcC record, or sets after
    // start codes), as a demuxer hands a change of sample description.
    static std::vector<Size> packetSizes(const AVPacket *packet, int nalLengthSize);

    // Whether a packet (`nalLengthSize` 0: start codes, here and below) holds an IDR picture (a random access point that nothing before
    // it is needed for, with no pictures that depend on what precedes it).
    static bool holdsIdr(const uint8_t *data, size_t size, int nalLengthSize);
    // A new packet holding `sets` followed by `packet`'s data (the sets after the first `at` bytes: an
    // access unit delimiter stays first), with its timestamps and flags; nullptr when out of memory.
    static PacketPtr withSets(const AVPacket *packet, const std::vector<uint8_t> &sets, size_t at = 0);
    // Marks the clean random access picture of a packet (writable) as a broken link with
    // no leading pictures: a decoder that meets it after other pictures (a seam) starts afresh there, as
    // at an IDR picture, and expects none of the pictures it would refer back to. A packet holding no
    // such picture is left as it is.
    static void markBrokenLink(uint8_t *data, size_t size, int nalLengthSize);

private:
    // Takes one parameter set NAL unit (others are passed by, but for the light data of SEI messages);
    // reads the tier from a sequence set.
    void addSet(const uint8_t *nal, size_t length);

    int m_nalLengthSize = 4;
    bool m_highTier = false;
    bool m_hasSps = false;
    std::vector<uint8_t> m_sets;
    HdrLight m_light;
};

} // namespace engine
