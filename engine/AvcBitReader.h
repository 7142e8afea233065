#pragma once
// Reads the bits of an H.264 or HEVC NAL unit's payload (its RBSP: the header bytes and the
// emulation-prevention bytes taken out), as parameter sets and slice headers code them. Reading past the
// end yields zeros and makes ok() false; so does an Exp-Golomb code longer than 32 bits, which no valid
// stream holds: a parser that checks ok() before it uses what it read refuses corrupt data instead of
// indexing with it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class AvcBitReader
{
public:
    // The payload of a NAL unit (`size` bytes, its header first: one byte in H.264, two in HEVC), without
    // the emulation bytes.
    static std::vector<uint8_t> payload(const uint8_t *nal, size_t size, size_t headerBytes = 1);
    static std::vector<uint8_t> payload(const std::vector<uint8_t> &nal) { return payload(nal.data(), nal.size()); }

    // Reads `bytes`, which must outlive the reader.
    explicit AvcBitReader(const std::vector<uint8_t> &bytes) : m_bytes(bytes) {}
    // Whether everything read so far was there and well-formed.
    bool ok() const { return !m_corrupt && m_bit <= m_bytes.size() * 8; }
    // Bits read so far.
    size_t position() const { return m_bit; }
    unsigned bit();
    unsigned bits(int n); // n <= 32
    // An unsigned Exp-Golomb code; UINT_MAX (and ok() false) when it is longer than 32 bits.
    unsigned ue();
    // A signed one; 0 (and ok() false) when it is longer than 32 bits.
    int se();

private:
    const std::vector<uint8_t> &m_bytes;
    size_t m_bit = 0;
    bool m_corrupt = false;
};

} // namespace engine
