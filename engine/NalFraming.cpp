/*
 * Finds the NAL units of H.264 and HEVC packet data, either after length prefixes or between Annex
 * B start codes, and passes each to a callback. It also appends units with four-byte start codes
 * and measures a leading access unit delimiter, which it does by cutting forEach short after the
 * first unit.
 */
#include "engine/NalFraming.h"

namespace engine {

namespace {

constexpr int kAvcDelimiter = 9;
constexpr int kHevcDelimiter = 35;

} // namespace

bool NalFraming::startsWithStartCode(const uint8_t *data, size_t size)
{
    return size >= 3 && data[0] == 0 && data[1] == 0 &&
           (data[2] == 1 || (size >= 4 && data[2] == 0 && data[3] == 1));
}

bool NalFraming::forEach(const uint8_t *data, size_t size, int nalLengthSize, const Visit &visit)
{
    auto *bytes = const_cast<uint8_t *>(data);
    if (nalLengthSize > 0) {
        size_t at = 0;
        // The loop needs a whole length field plus one byte; shorter leftovers end it with at !=
        // size, so the walk reports false.
        while (at + size_t(nalLengthSize) < size) {
            size_t length = 0;
            for (int i = 0; i < nalLengthSize; ++i)
                length = length << 8 | data[at + size_t(i)];
            at += size_t(nalLengthSize);
            if (length == 0 || at + length > size || !visit(bytes + at, length))
                return false;
            at += length;
        }
        return at == size;
    }
    // Start codes: a unit runs to the next start code, less the zero bytes before it (the next code's
    // leading zero, or trailing zeros).
    size_t start = SIZE_MAX;
    auto emit = [&](size_t end) {
        // The zeros trimmed here are the next four-byte code's leading zero and any trailing
        // padding.
        while (end > start && data[end - 1] == 0)
            --end;
        // Bytes before the first start code are skipped, and so are empty units, without stopping
        // the walk.
        return start == SIZE_MAX || end <= start || visit(bytes + start, end - start);
    };
    for (size_t i = 0; i + 3 <= size;) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (!emit(i))
                return false;
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    return emit(size);
}

void NalFraming::appendAnnexB(std::vector<uint8_t> &out, const uint8_t *nal, size_t length)
{
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), nal, nal + length);
}

size_t NalFraming::delimiterSize(const uint8_t *data, size_t size, int nalLengthSize, bool hevc)
{
    size_t end = 0;
    forEach(data, size, nalLengthSize, [&](uint8_t *nal, size_t length) {
        const int type = hevc ? (nal[0] >> 1) & 0x3f : nal[0] & 0x1f;
        if (type == (hevc ? kHevcDelimiter : kAvcDelimiter))
            end = size_t(nal - data) + length;
        // Stopping makes forEach return false, which is ignored. With length framing, end also
        // counts the length prefix.
        return false; // only the first unit
    });
    return end;
}

} // namespace engine
