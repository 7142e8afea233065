#pragma once
// The two ways H.264 and HEVC packets frame their NAL units: start codes (Annex B, as transport and
// program streams and AVI carry them, with the parameter sets in band) or a length before each unit (as
// mp4 and Matroska carry them, the parameter sets in the stream's configuration). A length size of 0
// stands for start codes throughout.
#include "engine/FFmpeg.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class NalFraming
{
public:
    // Called with each NAL unit (its header byte first) and its length; false stops the walk.
    using Visit = std::function<bool(uint8_t *nal, size_t length)>;

    // Walks the NAL units of a packet framed by `nalLengthSize`-byte lengths (0: start codes). Whether
    // every unit was visited and, for lengths, they fill the data exactly (a length running past the
    // data ends the walk).
    static bool forEach(const uint8_t *data, size_t size, int nalLengthSize, const Visit &visit);
    // Whether `data` starts with a start code (three or four bytes).
    static bool startsWithStartCode(const uint8_t *data, size_t size);
    // Appends one NAL unit to `out` with a four-byte start code.
    static void appendAnnexB(std::vector<uint8_t> &out, const uint8_t *nal, size_t length);
    // Bytes at the start of a packet (framed by `nalLengthSize`) taken by an access unit delimiter, which
    // must stay the first unit of the picture (0 where there is none). `hevc` picks the NAL type.
    static size_t delimiterSize(const uint8_t *data, size_t size, int nalLengthSize, bool hevc);
};

} // namespace engine
