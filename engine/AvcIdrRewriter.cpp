#include "engine/AvcIdrRewriter.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace engine {

namespace {

constexpr int kNalSlice = 1;
constexpr int kNalIdr = 5;
constexpr int kP = 0, kB = 1, kI = 2;
// Of the IDR pictures written: differs from the seam encoder's (0), so that a seam of one picture and
// the copy's first picture are two IDR pictures a decoder tells apart.
constexpr int kIdrPicId = 1;

class Reader
{
public:
    explicit Reader(const std::vector<uint8_t> &bytes) : m_bytes(bytes) {}
    bool ok() const { return m_bit <= m_bytes.size() * 8; }
    size_t position() const { return m_bit; }
    unsigned bit()
    {
        const size_t at = m_bit++;
        return at < m_bytes.size() * 8 ? (m_bytes[at / 8] >> (7 - at % 8)) & 1 : 0;
    }
    unsigned bits(int n)
    {
        unsigned v = 0;
        while (n-- > 0)
            v = v << 1 | bit();
        return v;
    }
    unsigned ue()
    {
        int zeros = 0;
        while (!bit() && ok() && zeros < 32)
            ++zeros;
        return zeros >= 32 ? UINT_MAX : (1u << zeros) - 1 + bits(zeros);
    }
    int se()
    {
        const unsigned v = ue();
        return v & 1 ? int((v + 1) / 2) : -int(v / 2);
    }

private:
    const std::vector<uint8_t> &m_bytes;
    size_t m_bit = 0;
};

class Writer
{
public:
    void bit(unsigned b)
    {
        if (m_bit % 8 == 0)
            m_bytes.push_back(0);
        if (b)
            m_bytes.back() |= uint8_t(0x80 >> (m_bit % 8));
        ++m_bit;
    }
    void bits(unsigned v, int n)
    {
        while (n-- > 0)
            bit((v >> n) & 1);
    }
    void ue(unsigned v)
    {
        const uint64_t x = uint64_t(v) + 1;
        int length = 0;
        while ((x >> length) > 1)
            ++length;
        bits(0, length);
        for (int i = length; i >= 0; --i)
            bit(unsigned(x >> i) & 1);
    }
    void se(int v) { ue(v > 0 ? unsigned(2 * v - 1) : unsigned(-2 * int64_t(v))); }
    // Copies bits [from, to) of `source`; byte by byte where both sides are aligned alike.
    void copy(const std::vector<uint8_t> &source, size_t from, size_t to)
    {
        while (from < to && m_bit % 8 != 0) {
            bit((source[from / 8] >> (7 - from % 8)) & 1);
            ++from;
        }
        const int shift = int(from % 8);
        if (shift == 0) {
            const size_t whole = (to - from) / 8;
            m_bytes.insert(m_bytes.end(), source.begin() + long(from / 8),
                           source.begin() + long(from / 8 + whole));
            m_bit += whole * 8;
            from += whole * 8;
        } else {
            // Unaligned: each byte from two source bytes.
            while (to - from >= 8) {
                const size_t at = from / 8;
                const unsigned next = at + 1 < source.size() ? source[at + 1] : 0;
                m_bytes.push_back(uint8_t((source[at] << shift) | (next >> (8 - shift))));
                m_bit += 8;
                from += 8;
            }
        }
        for (; from < to; ++from)
            bit((source[from / 8] >> (7 - from % 8)) & 1);
    }
    size_t position() const { return m_bit; }
    std::vector<uint8_t> &bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bit = 0;
};

std::vector<uint8_t> unescape(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    out.reserve(size);
    for (size_t i = 0, zeros = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
    return out;
}

void escapeInto(const std::vector<uint8_t> &rbsp, std::vector<uint8_t> &out)
{
    size_t zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
    if (!rbsp.empty() && rbsp.back() == 0)
        out.push_back(3); // a NAL unit may not end with a zero byte
}

// Calls `take` with each NAL unit of a packet with 4-byte lengths; false when the lengths do not fill it.
template <class Take> bool forEachNal(const AVPacket *packet, Take take)
{
    size_t at = 0;
    const size_t size = size_t(packet->size);
    while (at + 4 < size) {
        const size_t length = size_t(packet->data[at]) << 24 | size_t(packet->data[at + 1]) << 16 |
                              size_t(packet->data[at + 2]) << 8 | packet->data[at + 3];
        at += 4;
        if (length == 0 || at + length > size)
            return false;
        if (!take(packet->data + at, length))
            return false;
        at += length;
    }
    return at == size;
}

// The recovery_frame_cnt of a recovery point SEI message among the packet's SEI NAL units; -1 when none.
int recoveryFrames(const AVPacket *packet)
{
    int frames = -1;
    forEachNal(packet, [&](const uint8_t *nal, size_t size) {
        if ((nal[0] & 0x1f) != 6)
            return true;
        const std::vector<uint8_t> rbsp = unescape(nal + 1, size - 1);
        size_t at = 0;
        while (at + 2 <= rbsp.size() && frames < 0) {
            int type = 0, length = 0;
            while (at < rbsp.size() && rbsp[at] == 0xff)
                type += 255, ++at;
            if (at >= rbsp.size())
                break;
            type += rbsp[at++];
            while (at < rbsp.size() && rbsp[at] == 0xff)
                length += 255, ++at;
            if (at >= rbsp.size())
                break;
            length += rbsp[at++];
            if (at + size_t(length) > rbsp.size())
                break;
            if (type == 6) {
                const std::vector<uint8_t> payload(rbsp.begin() + long(at), rbsp.begin() + long(at) + length);
                Reader r(payload);
                const unsigned count = r.ue();
                if (r.ok() && count < 65536)
                    frames = int(count);
            }
            at += size_t(length);
        }
        return true;
    });
    return frames;
}

int modulo(int v, int m)
{
    return ((v % m) + m) % m;
}

} // namespace

bool AvcIdrRewriter::fail(const std::string &why)
{
    m_why = why;
    return false;
}

bool AvcIdrRewriter::setUp(const AvcConfiguration &configuration)
{
    if (configuration.sequenceSets().size() != 1)
        return fail("more than one sequence parameter set");
    if (!AvcConfiguration::readSequenceSet(configuration.sequenceSets().front(), m_sps))
        return fail("an unreadable sequence parameter set");
    if (!m_sps.framesOnly)
        return fail("interlaced coding");
    if (m_sps.pocType == 1)
        return fail("picture order count type 1");
    for (const AvcConfiguration::Nal &nal : configuration.pictureSets()) {
        AvcConfiguration::PictureFields pps;
        if (!AvcConfiguration::readPictureSet(nal, pps))
            return fail("an unreadable picture parameter set");
        if (pps.sliceGroups > 1)
            return fail("slice groups");
        if (pps.sequenceSet != m_sps.id)
            return fail("a picture parameter set of another sequence set");
        m_pps.push_back(pps);
    }
    m_maxFrameNum = 1 << m_sps.log2MaxFrameNum;
    m_maxPocLsb = 1 << m_sps.log2MaxPocLsb;
    m_maxRefs = std::max(1, m_sps.maxRefFrames);
    return true;
}

bool AvcIdrRewriter::parseSlice(const uint8_t *nal, size_t size, Slice &s)
{
    if (size < 2)
        return fail("an empty slice");
    s.nalRefIdc = (nal[0] >> 5) & 3;
    s.nalType = nal[0] & 0x1f;
    s.rbsp = unescape(nal + 1, size - 1);
    Reader r(s.rbsp);
    s.firstMb = int(r.ue());
    s.sliceType = int(r.ue());
    s.pictureSet = int(r.ue());
    auto pps = std::find_if(m_pps.begin(), m_pps.end(),
                            [&](const AvcConfiguration::PictureFields &p) { return p.id == s.pictureSet; });
    if (s.sliceType > 9 || pps == m_pps.end())
        return fail("a slice of an unknown picture parameter set");
    const int type = s.sliceType % 5;
    if (type > kI)
        return fail("SP or SI slices");
    if (m_sps.separateColourPlanes)
        s.colourPlane = int(r.bits(2));
    s.frameNum = int(r.bits(m_sps.log2MaxFrameNum));
    if (!m_sps.framesOnly && r.bit())
        return fail("field pictures");
    if (s.nalType == kNalIdr)
        s.idrPicId = int(r.ue());
    s.hasDeltaPocBottom = false;
    if (m_sps.pocType == 0) {
        s.pocLsb = int(r.bits(m_sps.log2MaxPocLsb));
        if (pps->bottomFieldPoc) {
            s.deltaPocBottom = r.se();
            s.hasDeltaPocBottom = true;
        }
    }
    if (pps->redundantPicCount && r.ue() != 0)
        return fail("redundant slices");
    if (type == kB)
        s.directSpatial = r.bit();
    s.overrideRefCount = false;
    s.refCount[0] = type == kI ? 0 : pps->refIdxDefault[0];
    s.refCount[1] = type == kB ? pps->refIdxDefault[1] : 0;
    if (type != kI) {
        s.overrideRefCount = r.bit();
        if (s.overrideRefCount) {
            s.refCount[0] = int(r.ue()) + 1;
            if (type == kB)
                s.refCount[1] = int(r.ue()) + 1;
        }
        if (s.refCount[0] > 32 || s.refCount[1] > 32)
            return fail("an unreadable slice header");
    }
    for (int list = 0; list < 2; ++list) {
        s.modifies[list] = false;
        s.modification[list].clear();
        if (type == kI || (list == 1 && type != kB))
            continue;
        s.modifies[list] = r.bit();
        while (s.modifies[list] && r.ok()) {
            const unsigned idc = r.ue();
            if (idc == 3)
                break;
            if (idc > 1)
                return fail("long-term reference pictures");
            s.modification[list].emplace_back(int(idc), int(r.ue()));
            if (s.modification[list].size() > 33)
                return fail("an unreadable slice header");
        }
    }
    s.weightsBegin = s.weightsEnd = r.position();
    if ((pps->weightedPred && type == kP) || (pps->weightedBipred == 1 && type == kB)) {
        const bool chroma = !m_sps.separateColourPlanes && m_sps.chromaFormat != 0;
        r.ue();
        if (chroma)
            r.ue();
        for (int list = 0; list < (type == kB ? 2 : 1); ++list)
            for (int i = 0; i < s.refCount[list]; ++i) {
                if (r.bit())
                    r.se(), r.se();
                if (chroma && r.bit())
                    r.se(), r.se(), r.se(), r.se();
            }
        s.weightsEnd = r.position();
    }
    s.adaptiveMarking = false;
    s.marking.clear();
    if (s.nalRefIdc != 0) {
        if (s.nalType == kNalIdr) {
            s.noOutputOfPriorPics = r.bit();
            s.longTermReference = r.bit();
            if (s.longTermReference)
                return fail("long-term reference pictures");
        } else {
            s.adaptiveMarking = r.bit();
            while (s.adaptiveMarking && r.ok()) {
                const unsigned op = r.ue();
                if (op == 0)
                    break;
                if (op != 1)
                    return fail("memory commands other than freeing a short-term picture");
                s.marking.emplace_back(1, int(r.ue()));
                if (s.marking.size() > 66)
                    return fail("an unreadable slice header");
            }
        }
    }
    s.markingEnd = s.headerEnd = s.dataStart = r.position();
    if (pps->cabac) {
        if (type != kI)
            r.ue(); // cabac_init_idc
        r.se();     // slice_qp_delta
        if (pps->deblockingControl && r.ue() != 1)
            r.se(), r.se();
        s.headerEnd = r.position();
        while (r.position() % 8 != 0)
            if (!r.bit())
                return fail("a slice without its CABAC alignment");
        s.dataStart = r.position();
    }
    if (!r.ok() || s.dataStart > s.rbsp.size() * 8)
        return fail("an unreadable slice header");
    return true;
}

std::vector<uint8_t> AvcIdrRewriter::writeSlice(const Slice &s) const
{
    const auto pps = std::find_if(m_pps.begin(), m_pps.end(), [&](const AvcConfiguration::PictureFields &p) {
        return p.id == s.pictureSet;
    });
    const int type = s.sliceType % 5;
    Writer w;
    w.ue(unsigned(s.firstMb));
    w.ue(unsigned(s.sliceType));
    w.ue(unsigned(s.pictureSet));
    if (m_sps.separateColourPlanes)
        w.bits(unsigned(s.colourPlane), 2);
    w.bits(unsigned(s.frameNum), m_sps.log2MaxFrameNum);
    if (!m_sps.framesOnly)
        w.bit(0);
    if (s.nalType == kNalIdr)
        w.ue(unsigned(s.idrPicId));
    if (m_sps.pocType == 0) {
        w.bits(unsigned(s.pocLsb), m_sps.log2MaxPocLsb);
        if (s.hasDeltaPocBottom)
            w.se(s.deltaPocBottom);
    }
    if (pps->redundantPicCount)
        w.ue(0);
    if (type == kB)
        w.bit(s.directSpatial);
    if (type != kI) {
        w.bit(s.overrideRefCount);
        if (s.overrideRefCount) {
            w.ue(unsigned(s.refCount[0] - 1));
            if (type == kB)
                w.ue(unsigned(s.refCount[1] - 1));
        }
    }
    for (int list = 0; list < 2; ++list) {
        if (type == kI || (list == 1 && type != kB))
            continue;
        w.bit(s.modifies[list]);
        if (!s.modifies[list])
            continue;
        for (auto [idc, value] : s.modification[list]) {
            w.ue(unsigned(idc));
            w.ue(unsigned(value));
        }
        w.ue(3);
    }
    w.copy(s.rbsp, s.weightsBegin, s.weightsEnd);
    if (s.nalRefIdc != 0) {
        if (s.nalType == kNalIdr) {
            w.bit(s.noOutputOfPriorPics);
            w.bit(s.longTermReference);
        } else {
            w.bit(s.adaptiveMarking);
            if (s.adaptiveMarking) {
                for (auto [op, value] : s.marking) {
                    w.ue(unsigned(op));
                    w.ue(unsigned(value));
                }
                w.ue(0);
            }
        }
    }
    if (pps->cabac) {
        w.copy(s.rbsp, s.markingEnd, s.headerEnd);
        while (w.position() % 8 != 0)
            w.bit(1);
        w.copy(s.rbsp, s.dataStart, s.rbsp.size() * 8);
    } else {
        // Up to and with the stop bit, then zeros to the byte's end.
        size_t last = s.rbsp.size();
        while (last > 0 && s.rbsp[last - 1] == 0)
            --last;
        size_t stop = last * 8; // one past the stop bit
        if (last > 0) {
            int low = 0;
            while (!((s.rbsp[last - 1] >> low) & 1))
                ++low;
            stop = last * 8 - size_t(low);
        }
        w.copy(s.rbsp, s.markingEnd, std::max(stop, s.markingEnd));
        while (w.position() % 8 != 0)
            w.bit(0);
    }
    std::vector<uint8_t> out{uint8_t((s.nalRefIdc << 5) | s.nalType)};
    out.reserve(w.bytes().size() + w.bytes().size() / 64 + 2);
    escapeInto(w.bytes(), out);
    return out;
}

bool AvcIdrRewriter::readPicture(const AVPacket *packet, std::vector<Slice> &slices)
{
    slices.clear();
    const bool whole = forEachNal(packet, [&](const uint8_t *nal, size_t size) {
        const int type = nal[0] & 0x1f;
        if (type != kNalSlice && type != kNalIdr)
            return true;
        slices.emplace_back();
        return parseSlice(nal, size, slices.back());
    });
    if (!whole)
        return m_why.empty() ? fail("a packet whose NAL unit lengths do not fill it") : false;
    if (slices.empty())
        return fail("a packet without a picture");
    for (const Slice &s : slices)
        if (s.nalType != slices[0].nalType || s.frameNum != slices[0].frameNum ||
            (s.nalRefIdc != 0) != (slices[0].nalRefIdc != 0) || s.pocLsb != slices[0].pocLsb)
            return fail("slices of one packet that differ in their picture");
    return true;
}

int AvcIdrRewriter::pictureOrder(const Slice &s, Counters &c, int frameNum) const
{
    const bool idr = s.nalType == kNalIdr;
    if (m_sps.pocType == 2) {
        if (idr)
            c.frameNumOffset = 0;
        else if (c.prevFrameNum > frameNum)
            c.frameNumOffset += m_maxFrameNum;
        c.prevFrameNum = frameNum;
        return idr ? 0 : 2 * (c.frameNumOffset + frameNum) - (s.nalRefIdc == 0 ? 1 : 0);
    }
    if (idr)
        c.prevPocMsb = c.prevPocLsb = 0;
    int msb = c.prevPocMsb;
    if (s.pocLsb < c.prevPocLsb && c.prevPocLsb - s.pocLsb >= m_maxPocLsb / 2)
        msb += m_maxPocLsb;
    else if (s.pocLsb > c.prevPocLsb && s.pocLsb - c.prevPocLsb > m_maxPocLsb / 2)
        msb -= m_maxPocLsb;
    if (s.nalRefIdc != 0) {
        c.prevPocMsb = msb;
        c.prevPocLsb = s.pocLsb;
    }
    const int top = msb + s.pocLsb;
    return s.hasDeltaPocBottom ? std::min(top, top + s.deltaPocBottom) : top;
}

std::vector<int> AvcIdrRewriter::sourceList(const Slice &s, int list, int poc, int unknown) const
{
    struct Entry
    {
        int id, picNum;
    };
    const int type = s.sliceType % 5;
    Dpb refs = m_source;
    for (Picture &p : refs)
        p.frameNumWrap = p.frameNum > s.frameNum ? p.frameNum - m_maxFrameNum : p.frameNum;
    std::vector<Entry> held; // the unknown ones: older than every picture known
    for (int k = 0; k < unknown; ++k)
        held.push_back({kHeld, INT_MIN / 2 - k});
    auto entries = [](const Dpb &pictures) {
        std::vector<Entry> out;
        for (const Picture &p : pictures)
            out.push_back({p.id, p.frameNumWrap});
        return out;
    };
    std::vector<Entry> init;
    if (type == kP) {
        std::sort(refs.begin(), refs.end(),
                  [](const Picture &a, const Picture &b) { return a.frameNumWrap > b.frameNumWrap; });
        init = entries(refs);
        init.insert(init.end(), held.begin(), held.end());
    } else {
        Dpb before, after;
        for (const Picture &p : refs)
            (p.poc < poc ? before : after).push_back(p);
        std::sort(before.begin(), before.end(),
                  [](const Picture &a, const Picture &b) { return a.poc > b.poc; });
        std::sort(after.begin(), after.end(),
                  [](const Picture &a, const Picture &b) { return a.poc < b.poc; });
        std::vector<Entry> l0 = entries(before), l1 = entries(after);
        l0.insert(l0.end(), held.begin(), held.end());
        std::vector<Entry> a = entries(after), b = entries(before);
        l0.insert(l0.end(), a.begin(), a.end());
        l1.insert(l1.end(), b.begin(), b.end());
        l1.insert(l1.end(), held.begin(), held.end());
        const bool same = l0.size() == l1.size() &&
                          std::equal(l0.begin(), l0.end(), l1.begin(),
                                     [](const Entry &x, const Entry &y) { return x.picNum == y.picNum; });
        if (same && l1.size() > 1)
            std::swap(l1[0], l1[1]);
        init = list == 0 ? l0 : l1;
    }
    init.resize(size_t(s.refCount[list]), Entry{kNone, INT_MIN});
    int pred = s.frameNum;
    size_t index = 0;
    for (auto [idc, value] : s.modification[list]) {
        int noWrap = idc == 0 ? pred - (value + 1) : pred + (value + 1);
        if (noWrap < 0)
            noWrap += m_maxFrameNum;
        else if (noWrap >= m_maxFrameNum)
            noWrap -= m_maxFrameNum;
        pred = noWrap;
        const int picNum = noWrap > s.frameNum ? noWrap - m_maxFrameNum : noWrap;
        auto named = std::find_if(refs.begin(), refs.end(),
                                  [&](const Picture &p) { return p.frameNumWrap == picNum; });
        if (index >= init.size())
            break;
        init.insert(init.begin() + long(index), Entry{named != refs.end() ? named->id : kHeld, picNum});
        ++index;
        for (size_t c = index; c < init.size();)
            if (init[c].picNum == picNum)
                init.erase(init.begin() + long(c));
            else
                ++c;
        init.resize(size_t(s.refCount[list]), Entry{kNone, INT_MIN});
    }
    std::vector<int> ids;
    for (const Entry &e : init)
        ids.push_back(e.id);
    return ids;
}

void AvcIdrRewriter::mark(Dpb &dpb, const Slice &s, const std::vector<int> &freed, const Picture &current,
                          bool countUnknown)
{
    if (s.nalRefIdc == 0)
        return;
    if (s.adaptiveMarking) {
        for (int id : freed) {
            if (id == kHeld && countUnknown)
                m_unknown = std::max(0, m_unknown - 1);
            dpb.erase(std::remove_if(dpb.begin(), dpb.end(), [&](const Picture &p) { return p.id == id; }),
                      dpb.end());
        }
    } else if (int(dpb.size()) >= m_maxRefs) {
        // The oldest goes (by frame_num, as the current picture's decoder sees them).
        auto wrap = [&](const Picture &p) {
            return p.frameNum > current.frameNum ? p.frameNum - m_maxFrameNum : p.frameNum;
        };
        auto oldest = std::min_element(dpb.begin(), dpb.end(),
                                       [&](const Picture &a, const Picture &b) { return wrap(a) < wrap(b); });
        dpb.erase(oldest);
        if (countUnknown)
            m_unknown = 0;
    }
    dpb.push_back(current);
    if (countUnknown)
        m_unknown = std::min(m_unknown, std::max(0, m_maxRefs - int(dpb.size())));
}

bool AvcIdrRewriter::follow(const std::vector<Slice> &slices, bool real)
{
    const Slice &s = slices[0];
    if (s.nalType == kNalIdr) {
        m_source.clear();
        m_unknown = 0;
    } else if (m_state == State::Idle) {
        // Read from a key frame that is not an IDR picture: what it holds for reference is not known.
        m_unknown = m_maxRefs;
        m_sourceCounters.prevPocLsb = s.pocLsb;
        m_sourceCounters.prevFrameNum = s.frameNum;
    }
    if (m_state == State::Idle)
        m_state = State::Passing;
    Picture current{m_nextId++, 0, s.frameNum, pictureOrder(s, m_sourceCounters, s.frameNum), real};
    std::vector<int> freed;
    for (auto [op, value] : s.marking) {
        const int picNum = s.frameNum - (value + 1);
        auto named = std::find_if(m_source.begin(), m_source.end(), [&](const Picture &p) {
            return (p.frameNum > s.frameNum ? p.frameNum - m_maxFrameNum : p.frameNum) == picNum;
        });
        if (named == m_source.end() && m_unknown == 0)
            return fail("a memory command that names no picture held");
        freed.push_back(named != m_source.end() ? named->id : kHeld);
    }
    mark(m_source, s, freed, current, true);
    return true;
}

bool AvcIdrRewriter::pass(const AVPacket *packet)
{
    std::vector<Slice> slices;
    return readPicture(packet, slices) && follow(slices, false);
}

bool AvcIdrRewriter::drop(const AVPacket *packet)
{
    if (m_state == State::Through)
        return true;
    std::vector<Slice> slices;
    if (!readPicture(packet, slices))
        return false;
    if (slices[0].nalType == kNalIdr)
        return fail("an IDR picture among the leading pictures");
    m_state = State::Rewriting; // what is left out breaks the numbering's constant offset
    m_dropped.push_back(m_nextId);
    return follow(slices, false);
}

PacketPtr AvcIdrRewriter::assemble(const AVPacket *packet,
                                   const std::vector<std::vector<uint8_t>> &slices) const
{
    size_t total = 0, next = 0;
    forEachNal(packet, [&](const uint8_t *nal, size_t size) {
        const int type = nal[0] & 0x1f;
        total += 4 + (type == kNalSlice || type == kNalIdr ? slices[next++].size() : size);
        return true;
    });
    PacketPtr out = makePacket();
    if (!out || av_new_packet(out.get(), int(total)) < 0 || av_packet_copy_props(out.get(), packet) < 0)
        return nullptr;
    uint8_t *to = out->data;
    next = 0;
    forEachNal(packet, [&](const uint8_t *nal, size_t size) {
        const int type = nal[0] & 0x1f;
        const uint8_t *from = nal;
        if (type == kNalSlice || type == kNalIdr) {
            from = slices[next].data();
            size = slices[next++].size();
        }
        for (int i = 0; i < 4; ++i)
            to[i] = uint8_t(size >> (24 - 8 * i));
        std::memcpy(to + 4, from, size);
        to += 4 + size;
        return true;
    });
    return out;
}

PacketPtr AvcIdrRewriter::start(const AVPacket *packet)
{
    std::vector<Slice> slices;
    if (!readPicture(packet, slices))
        return nullptr;
    const Slice &key = slices[0];
    if (key.nalType == kNalIdr) {
        m_state = State::Through; // already a clean start
        PacketPtr out = makePacket();
        return out && av_packet_ref(out.get(), packet) >= 0 ? std::move(out) : nullptr;
    }
    for (const Slice &s : slices)
        if (s.sliceType % 5 != kI || s.nalRefIdc == 0 || (s.hasDeltaPocBottom && s.deltaPocBottom < 0)) {
            fail("a key frame that is not an intra-coded reference frame");
            return nullptr;
        }
    // Only a recovery point right at the key frame promises that no picture shown from it on refers to
    // one before it.
    if (recoveryFrames(packet) != 0) {
        fail("a key frame that is not a recovery point of its own");
        return nullptr;
    }
    if (!follow(slices, true))
        return nullptr;
    m_keyPoc = m_source.back().poc;
    m_keyLsb = key.pocLsb;
    m_written.assign(1, Picture{m_source.back().id, 0, 0, 0, true});
    m_writtenCounters = Counters{};
    std::vector<std::vector<uint8_t>> written;
    for (Slice s : slices) {
        s.nalType = kNalIdr;
        s.frameNum = 0;
        s.idrPicId = kIdrPicId;
        s.pocLsb = 0;
        s.noOutputOfPriorPics = false;
        s.longTermReference = false;
        written.push_back(writeSlice(s));
    }
    m_state = State::Rewriting;
    checkSettled(modulo(key.frameNum, m_maxFrameNum));
    return assemble(packet, written);
}

PacketPtr AvcIdrRewriter::rewrite(const AVPacket *packet)
{
    auto unchanged = [packet] {
        PacketPtr out = makePacket();
        return out && av_packet_ref(out.get(), packet) >= 0 ? std::move(out) : nullptr;
    };
    if (m_state == State::Through)
        return unchanged();
    std::vector<Slice> slices;
    if (!readPicture(packet, slices))
        return nullptr;
    if (slices[0].nalType == kNalIdr) {
        m_state = State::Through; // the source starts afresh: nothing to renumber from here on
        return unchanged();
    }
    std::vector<std::vector<uint8_t>> written;
    if (m_state == State::Settled) {
        for (Slice s : slices) {
            s.frameNum = modulo(s.frameNum - m_frameOffset, m_maxFrameNum);
            s.pocLsb = modulo(s.pocLsb - m_keyLsb, m_maxPocLsb);
            written.push_back(writeSlice(s));
        }
        return assemble(packet, written);
    }
    if (m_state != State::Rewriting) {
        fail("a copied picture before the key frame");
        return nullptr;
    }
    // The source's view, before this picture's marking.
    const Slice &first = slices[0];
    Counters sourceCounters = m_sourceCounters;
    const int poc = pictureOrder(first, sourceCounters, first.frameNum);
    std::vector<std::vector<int>> lists; // per slice and list: the pictures the source's lists name
    for (const Slice &s : slices)
        for (int list = 0; list < 2; ++list) {
            std::vector<int> ids = sourceList(s, list, poc, 0);
            for (int u = 1; u <= m_unknown; ++u) {
                const std::vector<int> other = sourceList(s, list, poc, u);
                for (size_t i = 0; i < ids.size(); ++i)
                    if ((ids[i] >= 0 || other[i] >= 0) && ids[i] != other[i]) {
                        fail("reference lists that depend on pictures held from before the key frame");
                        return nullptr;
                    }
            }
            lists.push_back(std::move(ids));
        }
    // The rewritten picture's numbers.
    const int frameNum = (m_writtenCounters.prevRefFrameNum + 1) % m_maxFrameNum;
    Slice numbered = first;
    numbered.frameNum = frameNum;
    numbered.pocLsb = modulo(first.pocLsb - m_keyLsb, m_maxPocLsb);
    const int writtenPoc = pictureOrder(numbered, m_writtenCounters, frameNum);
    if (m_sps.pocType == 0 && writtenPoc != poc - m_keyPoc) {
        fail("picture order counts that do not follow on from the key frame");
        return nullptr;
    }
    auto writtenWrap = [&](const Picture &p) {
        return p.frameNum > frameNum ? p.frameNum - m_maxFrameNum : p.frameNum;
    };
    auto writtenPicture = [&](int id) {
        return std::find_if(m_written.begin(), m_written.end(), [&](const Picture &p) { return p.id == id; });
    };
    // The memory commands, less those that name a picture left out.
    std::vector<int> freedSource;
    std::vector<std::pair<int, int>> marking;
    for (auto [op, value] : first.marking) {
        const int picNum = first.frameNum - (value + 1);
        auto named = std::find_if(m_source.begin(), m_source.end(), [&](const Picture &p) {
            return (p.frameNum > first.frameNum ? p.frameNum - m_maxFrameNum : p.frameNum) == picNum;
        });
        if (named == m_source.end() && m_unknown == 0) {
            fail("a memory command that names no picture held");
            return nullptr;
        }
        freedSource.push_back(named != m_source.end() ? named->id : kHeld);
        auto mine = named != m_source.end() ? writtenPicture(named->id) : m_written.end();
        if (mine != m_written.end())
            marking.emplace_back(op, frameNum - writtenWrap(*mine) - 1);
    }
    size_t at = 0;
    for (Slice s : slices) {
        for (int list = 0; list < 2; ++list) {
            const std::vector<int> &ids = lists[at++];
            if (ids.empty())
                continue;
            // Each place names the source's picture; a place that names one the copy lacks (which the
            // slice's data never uses) names any picture held.
            s.modifies[list] = true;
            s.modification[list].clear();
            int pred = frameNum;
            for (int id : ids) {
                auto p = writtenPicture(id);
                // A recovery point keeps the pictures after it from the ones before it, not from its
                // leading pictures, which decode where those they refer to are at hand.
                if (std::find(m_dropped.begin(), m_dropped.end(), id) != m_dropped.end()) {
                    fail("a copied picture that may refer to a leading picture left out");
                    return nullptr;
                }
                if (id >= 0 && p == m_written.end()) {
                    fail("a reference picture missing from the copy");
                    return nullptr;
                }
                if (p == m_written.end())
                    p = m_written.begin();
                if (p == m_written.end()) {
                    fail("no reference picture held");
                    return nullptr;
                }
                const int wrap = writtenWrap(*p);
                const int noWrap = wrap < 0 ? wrap + m_maxFrameNum : wrap;
                if (noWrap < pred)
                    s.modification[list].emplace_back(0, pred - noWrap - 1);
                else if (noWrap > pred)
                    s.modification[list].emplace_back(1, noWrap - pred - 1);
                else
                    s.modification[list].emplace_back(0, m_maxFrameNum - 1);
                pred = noWrap;
            }
        }
        s.frameNum = frameNum;
        s.pocLsb = numbered.pocLsb;
        s.marking = marking;
        written.push_back(writeSlice(s));
    }
    // Both decoders mark the picture.
    m_sourceCounters = sourceCounters;
    const Picture current{m_nextId++, 0, first.frameNum, poc, true};
    mark(m_source, first, freedSource, current, true);
    std::vector<int> freedWritten;
    for (int id : freedSource)
        if (id >= 0 && writtenPicture(id) != m_written.end())
            freedWritten.push_back(id);
    Picture mine = current;
    mine.frameNum = frameNum;
    mine.poc = writtenPoc;
    Slice writtenFirst = first;
    writtenFirst.frameNum = frameNum;
    const int unknown = m_unknown;
    mark(m_written, writtenFirst, freedWritten, mine, false);
    m_unknown = unknown;
    if (first.nalRefIdc != 0)
        m_writtenCounters.prevRefFrameNum = frameNum;
    checkSettled(modulo(first.frameNum - frameNum, m_maxFrameNum));
    return assemble(packet, written);
}

bool AvcIdrRewriter::checkSettled(int frameOffset)
{
    if (m_unknown != 0 || m_source.size() != m_written.size())
        return false;
    for (size_t i = 0; i < m_source.size(); ++i) {
        const Picture &a = m_source[i], &b = m_written[i];
        if (!a.real || a.id != b.id || modulo(a.frameNum - b.frameNum, m_maxFrameNum) != frameOffset ||
            (m_sps.pocType == 0 && b.poc != a.poc - m_keyPoc))
            return false;
    }
    m_frameOffset = frameOffset;
    m_state = State::Settled;
    return true;
}

} // namespace engine
