#pragma once
// Where the data of a Matroska or WebM file ends, read from its last clusters: what a file written as a
// stream (a browser's or a screen recorder's WebM) or left unfinished (a recording cut off) gives instead
// of a stated length. Reads the file's last megabytes only, whatever its size (more only when its last
// cluster is longer); a block cut off by the file's end does not count.
#include <cstdint>
#include <map>
#include <vector>

namespace engine {

class MatroskaTail
{
public:
    // By track number, where its last whole block ends, in the
    // file's timestamp ticks; `frameTicks` gives, by track, how long a block lasts where the file says
    // nothing and no earlier block tells (0 when unknown). Empty when no cluster could be read.
    static std::map<int64_t, int64_t> ends(int file, int64_t size,
                                           const std::map<int64_t, int64_t> &frameTicks);
    // The track numbers of the file's tracks in the order they are described, as FFmpeg makes its streams
    // of them (empty when the description cannot be read from the file's first megabyte).
    static std::vector<int64_t> trackNumbers(int file);
};

} // namespace engine
