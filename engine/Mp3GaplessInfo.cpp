#include "engine/Mp3GaplessInfo.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <cstring>
#include <unistd.h>

namespace engine {

namespace {

// Far enough to find the first frame after a tag's stated end (some writers leave junk or zeros).
constexpr int kSearch = 4096;

} // namespace

std::optional<Mp3GaplessInfo> Mp3GaplessInfo::read(int file)
{
    unsigned char tag[10];
    int64_t at = 0;
    // ID3v2 tags before the sound: their size is stored 7 bits to a byte, the footer flagged.
    while (pread(file, tag, sizeof tag, at) == sizeof tag && std::memcmp(tag, "ID3", 3) == 0)
        at += 10 + ((tag[6] & 0x7f) << 21 | (tag[7] & 0x7f) << 14 | (tag[8] & 0x7f) << 7 | (tag[9] & 0x7f)) +
              (tag[5] & 0x10 ? 10 : 0);
    unsigned char data[kSearch];
    const ssize_t got = pread(file, data, sizeof data, at);
    for (ssize_t i = 0; i + 4 <= got; ++i) {
        const unsigned char *h = data + i;
        const int version = (h[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0 || version == 1 || ((h[1] >> 1) & 3) != 1 ||
            (h[2] >> 4) == 15 || ((h[2] >> 2) & 3) == 3)
            continue; // not the header of a layer III frame
        const bool mono = (h[3] >> 6) == 3;
        const int sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        // The Xing fields, then (from an encoder that writes them) its name and the delay and padding
        // in the 22nd to 24th bytes after it: the same place in every layout.
        const unsigned char *x = h + 4 + sideInfo;
        if (x + 8 > data + got || (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0))
            return std::nullopt;
        const uint32_t flags = AV_RB32(x + 4);
        if (!(flags & 1))
            return std::nullopt;
        const unsigned char *p = x + 8;
        Mp3GaplessInfo info;
        info.frames = AV_RB32(p);
        p += 4 + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
        if (p + 24 > data + got)
            return std::nullopt;
        if (std::memcmp(p, "LAME", 4) != 0 && std::memcmp(p, "Lavf", 4) != 0 &&
            std::memcmp(p, "Lavc", 4) != 0)
            return std::nullopt;
        const uint32_t gaps = AV_RB24(p + 21);
        info.delay = int(gaps >> 12);
        info.padding = int(gaps & 0xfff);
        info.samplesPerFrame = version == 3 ? 1152 : 576;
        if (info.frames <= 0 || info.soundSamples() <= 0)
            return std::nullopt;
        return info;
    }
    return std::nullopt;
}

} // namespace engine
