#pragma once
// Reads the bits of a header that has no emulation prevention (MPEG-4 Part 2's, VP8's and VP9's), most
// significant first. Past the end it gives zeros and says so (overrun()), so a parser reads a cut-off
// header to its end and then refuses it once.
#include <cstdint>

namespace engine {

class BitReader
{
public:
    BitReader(const uint8_t *data, int size) : m_data(data), m_size(size) {}
    // The next `bits` bits (at most 32) as an unsigned number.
    unsigned read(int bits);
    // Whether more bits were read than `size` holds.
    bool overrun() const { return m_at > m_size * 8; }

private:
    const uint8_t *m_data;
    int m_size;
    int m_at = 0;
};

} // namespace engine
