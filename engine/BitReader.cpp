/*
 * Gathers bits one at a time, each byte's most significant bit first.
 */
#include "engine/BitReader.h"

namespace engine {

unsigned BitReader::read(int bits)
{
    unsigned v = 0;
    // Bits past the end read as zero yet still advance m_at, which overrun() detects.
    for (int i = 0; i < bits; ++i, ++m_at)
        v = v << 1 | (m_at / 8 < m_size ? (m_data[m_at / 8] >> (7 - m_at % 8)) & 1 : 0);
    return v;
}

} // namespace engine
