/*
 * Strips the emulation-prevention bytes from a NAL unit, then reads its bits most significant
 * first. ue() counts leading zeros and reads that many more bits; se() maps that number onto
 * alternating signs.
 */
#include "engine/AvcBitReader.h"

#include <climits>

namespace engine {

std::vector<uint8_t> AvcBitReader::payload(const uint8_t *nal, size_t size, size_t headerBytes)
{
    std::vector<uint8_t> out;
    out.reserve(size);
    for (size_t i = headerBytes, zeros = 0; i < size; ++i) {
        // A 3 after two zeros is an emulation-prevention byte: it is dropped and the zero count
        // restarts, so 00 00 03 00 yields 00 00 00.
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        out.push_back(nal[i]);
    }
    return out;
}

unsigned AvcBitReader::bit()
{
    const size_t at = m_bit++;
    return at < m_bytes.size() * 8 ? (m_bytes[at / 8] >> (7 - at % 8)) & 1 : 0;
}

unsigned AvcBitReader::bits(int n)
{
    unsigned v = 0;
    while (n-- > 0)
        v = v << 1 | bit();
    return v;
}

unsigned AvcBitReader::ue()
{
    int zeros = 0;
    while (!bit() && ok()) {
        if (++zeros > 31) {
            m_corrupt = true;
            return UINT_MAX;
        }
    }
    // Example: bits 00101 give two zeros, then bits(2) reads 01, so the value is 3 + 1 = 4.
    return (1u << zeros) - 1 + bits(zeros);
}

int AvcBitReader::se()
{
    const unsigned v = ue();
    if (!ok())
        return 0;
    return v & 1 ? int((v + 1) / 2) : -int(v / 2);
}

} // namespace engine
