/*
 * Finds, by Matroska track number, the time at which each track's last complete block ends,
 * parsing EBML from the file's tail, and lists track numbers from its head. ends() reads ever
 * larger tails with readAt. endsIn() passes every offset holding the four-byte cluster ID to
 * readCluster(), which walks that cluster through Reader and updates one per-track map in file
 * order, so later blocks overwrite earlier ones. trackNumbers() walks the first Tracks element it
 * can size in the first megabyte. Reader bounds every read by the buffer, so data cut off at the
 * end stops a walk instead of being read past.
 */
#include "engine/MatroskaTail.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kTimestamp = 0xE7;
constexpr uint32_t kSimpleBlock = 0xA3;
constexpr uint32_t kBlockGroup = 0xA0;
constexpr uint32_t kBlock = 0xA1;
constexpr uint32_t kBlockDuration = 0x9B;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kTrackNumber = 0xD7;
// The value Reader::number gives for a size whose data bits are all ones; a cluster with such a
// size runs to the buffer's end.
constexpr uint64_t kUnknownSize = ~uint64_t(0);

// The tail read first, then larger ones while it holds no whole cluster start.
constexpr int64_t kFirstTail = 1 << 20;
// ends() multiplies the tail by 4 starting from kFirstTail, so it tries 1, 4, 16, 64 and 256 MiB
// and stops at this bound.
constexpr int64_t kLongestTail = 256 << 20;

// True for the IDs that end readCluster's walk: a following cluster or any other top-level element
// means the cluster's own children are over.
bool levelOne(uint32_t id)
{
    switch (id) {
    case kCluster:
    case 0x1C53BB6B: // Cues
    case 0x1254C367: // Tags
    case 0x1043A770: // Chapters
    case 0x1941A469: // Attachments
    case 0x114D9B74: // SeekHead
    case 0x1549A966: // Info
    case 0x1654AE6B: // Tracks
        return true;
    default:
        return false;
    }
}

// Reads the tail of an EBML stream: every read is checked against the end of what was read.
class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    // A variable-length number at `pos`: its value (with the length marker when `keepMarker`, as element
    // ids keep it), moving `pos` past it; false past the end or for an invalid first byte.
    bool number(size_t &pos, bool keepMarker, uint64_t &value) const
    {
        if (pos >= m_size || m_data[pos] == 0)
            return false;
        // A first byte whose highest set bit is bit 7-k has 24+k leading zeros as a 32-bit value,
        // so the length is k+1: 0x81 gives 1, 0x42 gives 2, kCluster's 0x1F gives 4 and 0x01 gives
        // 8.
        const int length = __builtin_clz(uint32_t(m_data[pos])) - 23;
        if (pos + size_t(length) > m_size)
            return false;
        const uint8_t marker = uint8_t(0x80 >> (length - 1));
        // Sizes drop the marker bit, so bytes 0x42 0x10 give 0x02 then 0x0210 = 528; IDs keep it,
        // so the same bytes give 0x4210.
        value = keepMarker ? m_data[pos] : (m_data[pos] & (marker - 1));
        bool allOnes = (m_data[pos] & (marker - 1)) == marker - 1;
        for (int i = 1; i < length; ++i) {
            value = (value << 8) | m_data[pos + size_t(i)];
            allOnes = allOnes && m_data[pos + size_t(i)] == 0xFF;
        }
        // A single 0xFF byte has all of mask 0x7F set, so it reads as kUnknownSize.
        if (!keepMarker && allOnes)
            value = kUnknownSize;
        pos += size_t(length);
        return true;
    }
    uint64_t unsignedAt(size_t pos, uint64_t length) const
    {
        uint64_t value = 0;
        for (uint64_t i = 0; i < length && pos + i < m_size; ++i)
            value = (value << 8) | m_data[pos + i];
        return value;
    }
    size_t size() const { return m_size; }
    uint8_t at(size_t pos) const { return m_data[pos]; }

private:
    const uint8_t *m_data;
    size_t m_size;
};

// One track as the tail shows it: the timestamps of its last two blocks, INT64_MIN while unseen,
// and the last block's duration.
struct Track
{
    int64_t last = INT64_MIN;
    int64_t before = INT64_MIN; // the block before the last one
    int64_t length = -1;        // the last block's stated duration, -1 when none
};

// The blocks of the cluster at `start`; false when it is no cluster start with blocks after it.
bool readCluster(const Reader &r, size_t start, std::map<int64_t, Track> &tracks)
{
    size_t pos = start;
    uint64_t id = 0, size = 0;
    if (!r.number(pos, true, id) || id != kCluster || !r.number(pos, false, size))
        return false;
    // The body ends where its size says but never past the buffer; with an unknown or overlong
    // size the walk runs to the buffer's end or the next top-level ID.
    const size_t end = size == kUnknownSize || pos + size > r.size() ? r.size() : size_t(pos + size);
    bool timed = false;
    int64_t clusterTime = 0;
    // Blocks are recorded on a copy that is committed only when one was read, so a false or empty
    // match leaves the map unchanged.
    std::map<int64_t, Track> found = tracks;
    bool any = false;
    auto block = [&](size_t from, size_t to, int64_t length) {
        size_t p = from;
        uint64_t track = 0;
        // A block counts only after the cluster's Timestamp, and it needs its track number plus
        // three more bytes: the 16-bit relative time and a flags byte.
        if (!timed || !r.number(p, false, track) || p + 3 > to)
            return;
        // The relative time is signed: cluster time 5000 with bytes 0xFF 0xF6 gives -10, so the
        // block is at 4990.
        const auto relative = int16_t(uint16_t(r.at(p) << 8 | r.at(p + 1)));
        Track &t = found[int64_t(track)];
        // The previous last block moves into `before` even when it came from an earlier cluster.
        t.before = t.last;
        t.last = clusterTime + relative;
        t.length = length;
        any = true;
    };
    while (pos < end) {
        size_t body = pos;
        if (!r.number(body, true, id) || levelOne(uint32_t(id)) || !r.number(body, false, size) ||
            size == kUnknownSize || body + size > end)
            break; // the next cluster, or an element the file's end cut off
        const size_t next = body + size_t(size);
        if (id == kTimestamp) {
            clusterTime = int64_t(r.unsignedAt(body, size));
            timed = true;
        } else if (id == kSimpleBlock) {
            block(body, next, -1);
        } else if (id == kBlockGroup) {
            size_t inner = body, blockFrom = 0, blockTo = 0;
            int64_t length = -1;
            while (inner < next) {
                uint64_t innerId = 0, innerSize = 0;
                size_t data = inner;
                if (!r.number(data, true, innerId) || !r.number(data, false, innerSize) ||
                    data + innerSize > next)
                    break;
                if (innerId == kBlock) {
                    blockFrom = data;
                    blockTo = data + size_t(innerSize);
                } else if (innerId == kBlockDuration) {
                    length = int64_t(r.unsignedAt(data, innerSize));
                }
                inner = data + size_t(innerSize);
            }
            if (blockTo > 0)
                block(blockFrom, blockTo, length);
        }
        pos = next;
    }
    if (any)
        tracks = found;
    return any;
}

std::map<int64_t, int64_t> endsIn(const Reader &r, const std::map<int64_t, int64_t> &frameTicks)
{
    std::map<int64_t, Track> tracks;
    std::vector<size_t> starts;
    // A match inside block data is only a candidate, and readCluster's checks decide whether it
    // yields blocks.
    for (size_t i = 0; i + 4 <= r.size(); ++i)
        if (r.unsignedAt(i, 4) == kCluster)
            starts.push_back(i);
    // Every cluster that starts in the tail: the last blocks of each track may lie in different ones.
    for (size_t start : starts)
        readCluster(r, start, tracks);
    std::map<int64_t, int64_t> ends;
    for (const auto &[number, t] : tracks) {
        if (t.last == INT64_MIN)
            continue;
        int64_t length = t.length;
        // The length is the stated duration, else the positive gap between the last two blocks,
        // else frameTicks, else 0. For example, last 4990 and before 4957 with no duration give
        // 33, so the end is 5023.
        if (length < 0 && t.before != INT64_MIN && t.last > t.before)
            length = t.last - t.before;
        if (length < 0) {
            const auto known = frameTicks.find(number);
            length = known != frameTicks.end() ? known->second : 0;
        }
        ends[number] = t.last + std::max<int64_t>(length, 0);
    }
    return ends;
}

// The loop retries on EINTR and stops at end of file or any other error; the vector shrinks to
// what was read, and a negative size gives an empty one.
std::vector<uint8_t> readAt(int file, int64_t from, int64_t size)
{
    std::vector<uint8_t> data(size_t(std::max<int64_t>(size, 0)));
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = pread(file, data.data() + got, data.size() - got, off_t(from + int64_t(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    data.resize(got);
    return data;
}

} // namespace

std::vector<int64_t> MatroskaTail::trackNumbers(int file)
{
    const std::vector<uint8_t> head = readAt(file, 0, kFirstTail);
    const Reader r(head.data(), head.size());
    std::vector<int64_t> numbers;
    // Walks the first Tracks match whose size parses; a match whose size fails is skipped for the
    // next one.
    for (size_t i = 0; i + 4 <= r.size(); ++i) {
        if (r.unsignedAt(i, 4) != kTracks)
            continue;
        size_t pos = i + 4;
        uint64_t size = 0;
        if (!r.number(pos, false, size))
            continue;
        const size_t end = size == kUnknownSize ? r.size() : std::min(r.size(), size_t(pos + size));
        while (pos < end) {
            uint64_t id = 0, length = 0;
            if (!r.number(pos, true, id) || !r.number(pos, false, length) || length == kUnknownSize ||
                pos + length > end)
                break;
            // Only TrackEntry children are opened, and each TrackNumber in them is appended, so
            // the numbers follow the entries' order.
            if (id == kTrackEntry) {
                for (size_t inner = pos; inner < pos + length;) {
                    uint64_t innerId = 0, innerLength = 0;
                    if (!r.number(inner, true, innerId) || !r.number(inner, false, innerLength) ||
                        inner + innerLength > pos + length)
                        break;
                    if (innerId == kTrackNumber)
                        numbers.push_back(int64_t(r.unsignedAt(inner, innerLength)));
                    inner += size_t(innerLength);
                }
            }
            pos += size_t(length);
        }
        break;
    }
    return numbers;
}

std::map<int64_t, int64_t> MatroskaTail::ends(int file, int64_t size,
                                              const std::map<int64_t, int64_t> &frameTicks)
{
    for (int64_t tail = kFirstTail;; tail *= 4) {
        // For a 10 MiB file the reads start at 9 MiB, then 6 MiB, then 0, and the loop stops there
        // even when nothing was found.
        const int64_t from = std::max<int64_t>(0, size - tail);
        const std::vector<uint8_t> data = readAt(file, from, size - from);
        std::map<int64_t, int64_t> found = endsIn(Reader(data.data(), data.size()), frameTicks);
        if (!found.empty() || from == 0 || tail >= kLongestTail)
            return found;
    }
}

} // namespace engine
