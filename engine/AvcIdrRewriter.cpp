#include "engine/AvcIdrRewriter.h"

#include "engine/AvcBitReader.h"
#include "engine/NalFraming.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace engine {

namespace {

// nal_unit_type values of the coded slices, SEI and parameter set NAL units the rewrite reads or
// writes.
constexpr int kNalSlice = 1;
constexpr int kNalIdr = 5;
constexpr int kNalSei = 6;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
// slice_type modulo 5; the readers map SP (3) onto kP and SI (4) onto kI.
constexpr int kP = 0, kB = 1, kI = 2;
// Of the IDR pictures written: differs from the seam encoder's (0), so that a seam of one picture and
// the copy's first picture are two IDR pictures a decoder tells apart.
constexpr int kIdrPicId = 1;

// Builds an RBSP most significant bit first, the order AvcBitReader reads; m_bit counts the bits
// written, and the last byte is partly filled until m_bit is a multiple of 8.
class Writer
{
public:
    // A zero byte is appended at each byte boundary, so a 0 bit only advances the count and a 1
    // bit is ORed in.
    void bit(unsigned b)
    {
        if (m_bit % 8 == 0)
            m_bytes.push_back(0);
        if (b)
            m_bytes.back() |= uint8_t(0x80 >> (m_bit % 8));
        ++m_bit;
    }
    // Writes the low `n` bits of `v`, highest first; `n` of 0 writes nothing.
    void bits(unsigned v, int n)
    {
        while (n-- > 0)
            bit((v >> n) & 1);
    }
    // Exp-Golomb: x = v + 1 written as `length` zeros and then its length + 1 bits. For v = 3, x =
    // 4 (100), length 2, giving 00100. 64 bits keep v = UINT_MAX from wrapping to 0.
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
    // Signed Exp-Golomb mapping: 1 to 1, -1 to 2, 2 to 3, 0 to 0; the 64-bit product keeps INT_MIN
    // from overflowing.
    void se(int v) { ue(v > 0 ? unsigned(2 * v - 1) : unsigned(-2 * int64_t(v))); }
    // Copies bits [from, to) of `source`; byte by byte where both sides are aligned alike.
    void copy(const std::vector<uint8_t> &source, size_t from, size_t to)
    {
        // Single bits until the output reaches a byte boundary; after that the source's offset
        // within its byte alone decides the path.
        while (from < to && m_bit % 8 != 0) {
            bit((source[from / 8] >> (7 - from % 8)) & 1);
            ++from;
        }
        const int shift = int(from % 8);
        // Source and output are both byte-aligned here, so whole bytes go across unchanged.
        if (shift == 0) {
            const size_t whole = (to - from) / 8;
            m_bytes.insert(m_bytes.end(), source.begin() + long(from / 8),
                           source.begin() + long(from / 8 + whole));
            m_bit += whole * 8;
            from += whole * 8;
        } else {
            // Unaligned: each byte from two source bytes.
            while (to - from >= 8) {
                // Each output byte takes the low bits of one source byte and the high bits of the
                // next. For shift 3 that is (src[at] << 3) | (src[at + 1] >> 5), and the uint8_t
                // cast drops what moves past the top. A missing next byte reads as 0.
                const size_t at = from / 8;
                const unsigned next = at + 1 < source.size() ? source[at + 1] : 0;
                m_bytes.push_back(uint8_t((source[at] << shift) | (next >> (8 - shift))));
                m_bit += 8;
                from += 8;
            }
        }
        // Whatever is left, fewer than 8 bits, goes bit by bit.
        for (; from < to; ++from)
            bit((source[from / 8] >> (7 - from % 8)) & 1);
    }
    size_t position() const { return m_bit; }
    std::vector<uint8_t> &bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bit = 0;
};

// Appends `rbsp` to `out`, keeping what `out` already holds (the NAL header byte), and inserts an
// emulation prevention byte 3 wherever two zero bytes come before a byte of 0 to 3. For example 00
// 00 01 becomes 00 00 03 01. The zero run restarts after the inserted byte.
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

// The recovery_frame_cnt of a recovery point SEI message among the packet's SEI NAL units; -1 when none.
int recoveryFrames(const AVPacket *packet, int nalLengthSize)
{
    int frames = -1;
    NalFraming::forEach(packet->data, size_t(packet->size), nalLengthSize, [&](const uint8_t *nal, size_t size) {
        // Units that are not SEI are passed over, and returning true lets the walk go on through
        // the whole packet.
        if ((nal[0] & 0x1f) != kNalSei)
            return true;
        const std::vector<uint8_t> rbsp = AvcBitReader::payload(nal, size);
        size_t at = 0;
        // Each SEI message is a payload type and then a payload size, each a sum of 0xff bytes
        // plus one final byte. The loop ends at the first recovery point found, or when fewer than
        // two bytes are left (the trailing bits).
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
            // A message longer than what remains ends the reading, leaving -1 unless an earlier
            // unit gave a count.
            if (at + size_t(length) > rbsp.size())
                break;
            // Payload type 6 is the recovery point, whose first field, recovery_frame_cnt, is
            // ue(v).
            if (type == 6) {
                const std::vector<uint8_t> payload(rbsp.begin() + long(at), rbsp.begin() + long(at) + length);
                AvcBitReader r(payload);
                const unsigned count = r.ue();
                // A count that does not read, or that is 65536 or more, is taken as no recovery
                // point.
                if (r.ok() && count < 65536)
                    frames = int(count);
            }
            at += size_t(length);
        }
        return true;
    });
    return frames;
}

// Remainder in [0, m) for negative `v` as well: modulo(-3, 16) is 13, where % alone gives -3. `m`
// must be positive.
int modulo(int v, int m)
{
    return ((v % m) + m) % m;
}

} // namespace

// Keeps the reason and returns false so that callers can write `return fail(...)`. The methods
// that return packets call it and then return nullptr.
bool AvcIdrRewriter::fail(const std::string &why)
{
    m_why = why;
    return false;
}

// Must run before any packet. It takes the stream's one sequence set and its picture sets and
// records how packets are framed.
bool AvcIdrRewriter::setUp(const AvcConfiguration &configuration, int nalLengthSize)
{
    // assemble() writes 4-byte lengths or start codes, so no other length size is accepted.
    if (nalLengthSize != 0 && nalLengthSize != 4)
        return fail("NAL unit lengths of other than 4 bytes");
    m_nalLength = nalLengthSize;
    // Any count but one is refused, since every slice is read against a single set's fields.
    if (configuration.sequenceSets().size() != 1)
        return fail("more than one sequence parameter set");
    if (!takeSequenceSet(configuration.sequenceSets().front()))
        return false;
    // Picture sets are taken afresh; each must name the sequence set just taken.
    m_pps.clear();
    for (const AvcConfiguration::Nal &nal : configuration.pictureSets())
        if (!takePictureSet(nal))
            return false;
    return true;
}

// Reads a sequence set and refuses what pictureOrder() and the slice readers do not model: field
// or adaptive frame/field coding, and picture order count type 1.
bool AvcIdrRewriter::takeSequenceSet(const AvcConfiguration::Nal &nal)
{
    AvcConfiguration::SequenceFields sps;
    if (!AvcConfiguration::readSequenceSet(nal, sps))
        return fail("an unreadable sequence parameter set");
    if (!sps.framesOnly)
        return fail("interlaced coding");
    if (sps.pocType == 1)
        return fail("picture order count type 1");
    // When the id changes, the held picture sets become irrelevant, since they name the old set.
    if (sps.id != m_sps.id)
        m_pps.clear(); // (another set: the picture sets of the one before are gone with it)
    m_sps = sps;
    // Counter ranges: log2MaxFrameNum 4 gives 16 frame_num values, so frame_num 15 is followed by
    // 0.
    m_maxFrameNum = 1 << m_sps.log2MaxFrameNum;
    m_maxPocLsb = 1 << m_sps.log2MaxPocLsb;
    // max_num_ref_frames of 0 counts as 1, so mark()'s sliding window always has room for the
    // current picture.
    m_maxRefs = std::max(1, m_sps.maxRefFrames);
    return true;
}

// A set whose id is already held replaces it, as a decoder would; a new id is appended.
bool AvcIdrRewriter::takePictureSet(const AvcConfiguration::Nal &nal)
{
    AvcConfiguration::PictureFields pps;
    if (!AvcConfiguration::readPictureSet(nal, pps))
        return fail("an unreadable picture parameter set");
    if (pps.sequenceSet != m_sps.id)
        return fail("a picture parameter set of another sequence set");
    auto same = std::find_if(m_pps.begin(), m_pps.end(),
                             [&](const AvcConfiguration::PictureFields &p) { return p.id == pps.id; });
    if (same != m_pps.end())
        *same = pps;
    else
        m_pps.push_back(pps);
    return true;
}

// readSlice() followed by refusing any slice that uses a feature the tracking cannot follow, with
// that feature as the reason.
bool AvcIdrRewriter::parseSlice(const uint8_t *nal, size_t size, Slice &s)
{
    if (!readSlice(nal, size, s))
        return false;
    return !s.unfollowed || fail(s.unfollowed);
}

// Parses a slice header in syntax order and records bit positions in `s.rbsp` (frameNumAt,
// pocLsbAt, the weight table, the end of the marking, the end of the header and the start of the
// data), so that writeSlice() and renumber() can copy the untouched ranges. It returns false only
// when the header is unreadable. A slice it can read but not follow returns true with `unfollowed`
// set, so that renumber() can still patch its counters.
bool AvcIdrRewriter::readSlice(const uint8_t *nal, size_t size, Slice &s)
{
    s = Slice{};
    if (size < 2)
        return fail("an empty slice");
    // Keeps the first reason only, so that the earliest unfollowed feature is the one reported.
    auto beyond = [&s](const char *why) {
        if (!s.unfollowed)
            s.unfollowed = why;
    };
    s.nalRefIdc = (nal[0] >> 5) & 3;
    s.nalType = nal[0] & 0x1f;
    s.rbsp = AvcBitReader::payload(nal, size);
    AvcBitReader r(s.rbsp);
    s.firstMb = int(r.ue());
    const unsigned sliceType = r.ue();
    // The id is clamped to 256, above the largest valid id, so a wild value matches no picture
    // set.
    s.pictureSet = int(std::min(r.ue(), 256u));
    if (!r.ok() || sliceType > 9)
        return fail("an unreadable slice header");
    s.sliceType = int(sliceType);
    // SP slices are read as P slices, SI slices as I slices.
    const int type = s.sliceType % 5 == 3 ? kP : s.sliceType % 5 == 4 ? kI : s.sliceType % 5;
    if (s.sliceType % 5 > kI)
        beyond("SP or SI slices");
    if (m_sps.separateColourPlanes)
        s.colourPlane = int(r.bits(2));
    // Recorded before frame_num, so that renumber() can replace exactly log2MaxFrameNum bits here.
    s.frameNumAt = r.position();
    s.frameNum = int(r.bits(m_sps.log2MaxFrameNum));
    // field_pic_flag exists only without frame_mbs_only_flag; takeSequenceSet() refuses such sets.
    if (!m_sps.framesOnly && r.bit())
        return fail("field pictures");
    if (s.nalType == kNalIdr)
        s.idrPicId = int(r.ue());
    // Recorded for type 2 as well, where nothing is written here; renumber() then copies across it
    // with zero width.
    s.pocLsbAt = r.position();
    if (m_sps.pocType == 0)
        s.pocLsb = int(r.bits(m_sps.log2MaxPocLsb));
    if (!r.ok())
        return fail("an unreadable slice header");
    // The rest depends on the picture set; the numbers above do not.
    auto pps = std::find_if(m_pps.begin(), m_pps.end(),
                            [&](const AvcConfiguration::PictureFields &p) { return p.id == s.pictureSet; });
    // Without the picture set, or with slice groups, the rest of the header cannot be parsed. The
    // numbers above are kept, but `complete` stays false, so writeSlice() will not rebuild this
    // slice.
    if (pps == m_pps.end() || pps->sliceGroups > 1) {
        beyond(pps == m_pps.end() ? "a slice of an unknown picture parameter set" : "slice groups");
        return true;
    }
    if (m_sps.pocType == 0 && pps->bottomFieldPoc) {
        s.deltaPocBottom = r.se();
        s.hasDeltaPocBottom = true;
    }
    // A nonzero redundant_pic_cnt marks a redundant slice; writeSlice() writes 0 here.
    if (pps->redundantPicCount && r.ue() != 0)
        beyond("redundant slices");
    if (type == kB)
        s.directSpatial = r.bit();
    s.refCount[0] = type == kI ? 0 : pps->refIdxDefault[0];
    s.refCount[1] = type == kB ? pps->refIdxDefault[1] : 0;
    if (type != kI) {
        s.overrideRefCount = r.bit();
        if (s.overrideRefCount) {
            // num_ref_idx_active_minus1 is clamped, so an absurd value gives 33, which the check
            // below refuses.
            s.refCount[0] = int(std::min(r.ue(), 32u)) + 1;
            if (type == kB)
                s.refCount[1] = int(std::min(r.ue(), 32u)) + 1;
        }
        if (s.refCount[0] > 32 || s.refCount[1] > 32)
            return fail("an unreadable slice header");
    }
    // ref_pic_list_modification: idc 0 and 1 subtract or add abs_diff_pic_num_minus1 + 1, idc 2
    // names a long-term picture, and idc 3 ends the list.
    for (int list = 0; list < 2; ++list) {
        if (type == kI || (list == 1 && type != kB))
            continue;
        s.modifies[list] = r.bit();
        while (s.modifies[list] && r.ok()) {
            const unsigned idc = r.ue();
            if (idc == 3)
                break;
            // More than 33 modifications for a list of at most 32 places is taken as corrupt.
            if (idc > 2 || s.modification[list].size() > 32)
                return fail("an unreadable slice header");
            if (idc == 2)
                beyond("long-term reference pictures");
            s.modification[list].emplace_back(int(idc), int(std::min(r.ue(), unsigned(INT_MAX))));
        }
    }
    // pred_weight_table is skipped, and only its extent is kept. writeSlice() copies it bit for
    // bit, which holds because its length depends on refCount, and refCount is left unchanged.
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
    // dec_ref_pic_marking exists only for reference pictures: IDR slices carry two flags, and
    // others may carry adaptive memory commands.
    if (s.nalRefIdc != 0) {
        if (s.nalType == kNalIdr) {
            s.noOutputOfPriorPics = r.bit();
            s.longTermReference = r.bit();
            if (s.longTermReference)
                beyond("long-term reference pictures");
        } else {
            s.adaptiveMarking = r.bit();
            while (s.adaptiveMarking && r.ok()) {
                Command c;
                // The op is clamped to 7, so any value above 6 is refused below; more than 67
                // commands is also taken as corrupt.
                c.op = int(std::min(r.ue(), 7u));
                if (c.op == 0)
                    break;
                if (c.op > 6 || s.marking.size() > 66)
                    return fail("an unreadable slice header");
                // Every op but 5 carries one number; for op 1, which is the only op followed, it
                // is difference_of_pic_nums_minus1.
                if (c.op != 5)
                    c.first = int(std::min(r.ue(), unsigned(INT_MAX)));
                if (c.op == 3)
                    c.second = int(std::min(r.ue(), unsigned(INT_MAX)));
                // Op 5 ends every reference and resets both counters; renumber() uses this to
                // switch to Through.
                s.resets |= c.op == 5;
                if (c.op != 1)
                    beyond("memory commands other than freeing a short-term picture");
                s.marking.push_back(c);
            }
        }
    }
    // Under CAVLC the header's last fields and the data are copied together from markingEnd, so
    // all three positions coincide.
    s.markingEnd = s.headerEnd = s.dataStart = r.position();
    // Under CABAC the remaining fields are skipped to reach cabac_alignment_one_bits. writeSlice()
    // must pad again, because the rewritten header changes length, and the alignment bits must all
    // be 1.
    if (pps->cabac) {
        if (type != kI)
            r.ue(); // cabac_init_idc
        r.se();     // slice_qp_delta
        if (s.sliceType % 5 == 3)
            r.bit(); // sp_for_switch_flag
        if (s.sliceType % 5 > kI)
            r.se(); // slice_qs_delta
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
    // Only a fully read header is complete; writeSlice() returns nothing for any other.
    s.complete = true;
    return true;
}

// Writes a slice NAL unit from `s`'s fields up to the end of dec_ref_pic_marking, then copies the
// rest of the source payload bit for bit. It returns an empty unit for a slice whose picture set
// is unknown or whose header was not fully read.
std::vector<uint8_t> AvcIdrRewriter::writeSlice(const Slice &s) const
{
    const auto pps = std::find_if(m_pps.begin(), m_pps.end(), [&](const AvcConfiguration::PictureFields &p) {
        return p.id == s.pictureSet;
    });
    if (pps == m_pps.end() || !s.complete)
        return {};
    const int type = s.sliceType % 5 == 3 ? kP : s.sliceType % 5 == 4 ? kI : s.sliceType % 5;
    Writer w;
    w.ue(unsigned(s.firstMb));
    w.ue(unsigned(s.sliceType));
    w.ue(unsigned(s.pictureSet));
    if (m_sps.separateColourPlanes)
        w.bits(unsigned(s.colourPlane), 2);
    w.bits(unsigned(s.frameNum), m_sps.log2MaxFrameNum);
    // Coded frames only: field_pic_flag is always 0 here.
    if (!m_sps.framesOnly)
        w.bit(0);
    if (s.nalType == kNalIdr)
        w.ue(unsigned(s.idrPicId));
    if (m_sps.pocType == 0) {
        w.bits(unsigned(s.pocLsb), m_sps.log2MaxPocLsb);
        if (s.hasDeltaPocBottom)
            w.se(s.deltaPocBottom);
    }
    // Redundant slices were refused, so the count written is 0.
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
        // Each list's modifications end with idc 3.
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
        // A source slice turned into an IDR slice by start() gets these two flags in place of its
        // adaptive marking, so its memory commands are dropped.
        if (s.nalType == kNalIdr) {
            w.bit(s.noOutputOfPriorPics);
            w.bit(s.longTermReference);
        } else {
            w.bit(s.adaptiveMarking);
            if (s.adaptiveMarking) {
                for (const Command &c : s.marking) {
                    w.ue(unsigned(c.op));
                    if (c.op != 5)
                        w.ue(unsigned(c.first));
                    if (c.op == 3)
                        w.ue(unsigned(c.second));
                }
                // Op 0 ends the memory commands.
                w.ue(0);
            }
        }
    }
    // Rest of the header, then cabac_alignment_one_bits up to a byte boundary, then the
    // byte-aligned data through to the end.
    if (pps->cabac) {
        w.copy(s.rbsp, s.markingEnd, s.headerEnd);
        while (w.position() % 8 != 0)
            w.bit(1);
        w.copy(s.rbsp, s.dataStart, s.rbsp.size() * 8);
    } else {
        // Up to and with the stop bit, then zeros to the byte's end.
        size_t last = s.rbsp.size();
        // Trailing zero bytes are passed over; the stop bit is the lowest set bit of the last
        // nonzero byte.
        while (last > 0 && s.rbsp[last - 1] == 0)
            --last;
        size_t stop = last * 8; // one past the stop bit
        if (last > 0) {
            int low = 0;
            while (!((s.rbsp[last - 1] >> low) & 1))
                ++low;
            // For a last nonzero byte 0x80 at index 9, low is 7 and stop is 80 - 7 = 73, one past
            // bit 72, which is the stop bit.
            stop = last * 8 - size_t(low);
        }
        // The maximum keeps the range from being reversed when no stop bit lies after markingEnd.
        w.copy(s.rbsp, s.markingEnd, std::max(stop, s.markingEnd));
        while (w.position() % 8 != 0)
            w.bit(0);
    }
    // The header byte is rebuilt from the fields, which lets start() turn a non-IDR slice into
    // type 5.
    std::vector<uint8_t> out{uint8_t((s.nalRefIdc << 5) | s.nalType)};
    // The reservation leaves room for emulation prevention bytes and the two extra bytes.
    out.reserve(w.bytes().size() + w.bytes().size() / 64 + 2);
    escapeInto(w.bytes(), out);
    return out;
}

// Returns false only when a sequence set is refused. A sequence set with another id is ignored,
// and a repeat of the current one is taken only in a packet holding an IDR picture.
bool AvcIdrRewriter::learnSets(const AVPacket *packet)
{
    // A sequence set takes effect at an IDR picture (until then its repeats are the same); a picture
    // set at the next picture that names it.
    bool idr = false;
    std::vector<AvcConfiguration::Nal> sequenceSets, pictureSets;
    NalFraming::forEach(packet->data, size_t(packet->size), m_nalLength, [&](const uint8_t *nal, size_t size) {
        const int type = nal[0] & 0x1f;
        idr |= type == kNalIdr;
        if (type == kNalSps)
            sequenceSets.emplace_back(nal, nal + size);
        else if (type == kNalPps)
            pictureSets.emplace_back(nal, nal + size);
        return true;
    });
    if (idr)
        for (const AvcConfiguration::Nal &sps : sequenceSets)
            if (AvcConfiguration::sequenceSetId(sps) == m_sps.id && !takeSequenceSet(sps))
                return false;
    // A picture set that cannot be taken is removed, so a later slice naming it is refused as one
    // of an unknown set and is not read with stale fields.
    for (const AvcConfiguration::Nal &pps : pictureSets)
        if (!takePictureSet(pps)) {
            // Not one the rewrite reads: a slice that names it is refused.
            const int id = AvcConfiguration::pictureSetId(pps);
            m_pps.erase(std::remove_if(m_pps.begin(), m_pps.end(),
                                       [id](const AvcConfiguration::PictureFields &p) { return p.id == id; }),
                        m_pps.end());
        }
    // Refused picture sets leave a reason behind; it is cleared because they do not fail the
    // packet.
    m_why.clear();
    return true;
}

// Reads every slice of a packet after taking its parameter sets. It refuses a packet whose slices
// cannot all be followed, or whose slices disagree about the picture, since the tracking treats
// one packet as one picture, described by slices[0].
bool AvcIdrRewriter::readPicture(const AVPacket *packet, std::vector<Slice> &slices)
{
    slices.clear();
    if (!learnSets(packet))
        return false;
    m_why.clear();
    const bool whole =
        NalFraming::forEach(packet->data, size_t(packet->size), m_nalLength, [&](const uint8_t *nal, size_t size) {
            const int type = nal[0] & 0x1f;
            if (type != kNalSlice && type != kNalIdr)
                return true;
            slices.emplace_back();
            return parseSlice(nal, size, slices.back());
        });
    if (!whole)
        return m_why.empty() ? fail("a packet whose NAL units do not fill it") : false;
    if (slices.empty())
        return fail("a packet without a picture");
    for (const Slice &s : slices)
        if (s.nalType != slices[0].nalType || s.frameNum != slices[0].frameNum ||
            (s.nalRefIdc != 0) != (slices[0].nalRefIdc != 0) || s.pocLsb != slices[0].pocLsb)
            return fail("slices of one packet that differ in their picture");
    return true;
}

// Stops at the first IDR unit.
bool AvcIdrRewriter::holdsIdr(const AVPacket *packet) const
{
    bool idr = false;
    NalFraming::forEach(packet->data, size_t(packet->size), m_nalLength, [&](const uint8_t *nal, size_t) {
        idr |= (nal[0] & 0x1f) == kNalIdr;
        return !idr;
    });
    return idr;
}

// Settled state: each slice keeps everything but frame_num and pic_order_cnt_lsb, which shift by
// the constant offsets. With maxFrameNum 16 and m_frameOffset 5, frame_num 3 becomes 14. Parameter
// sets are still learned, but a refused one does not stop the packet.
PacketPtr AvcIdrRewriter::renumber(const AVPacket *packet)
{
    learnSets(packet);
    // Each slice's two counters in place (their widths are fixed, so nothing else moves); a slice whose
    // header cannot be read goes as it came, for a decoder to fail on as on the source's.
    std::vector<std::vector<uint8_t>> written;
    bool resets = false;
    NalFraming::forEach(packet->data, size_t(packet->size), m_nalLength, [&](const uint8_t *nal, size_t size) {
        const int type = nal[0] & 0x1f;
        if (type != kNalSlice && type != kNalIdr)
            return true;
        Slice s;
        if (!readSlice(nal, size, s)) {
            written.emplace_back(nal, nal + size);
            return true;
        }
        resets |= s.resets;
        Writer w;
        w.copy(s.rbsp, 0, s.frameNumAt);
        w.bits(unsigned(modulo(s.frameNum - m_frameOffset, m_maxFrameNum)), m_sps.log2MaxFrameNum);
        w.copy(s.rbsp, s.frameNumAt + size_t(m_sps.log2MaxFrameNum), s.pocLsbAt);
        if (m_sps.pocType == 0)
            w.bits(unsigned(modulo(s.pocLsb - m_keyLsb, m_maxPocLsb)), m_sps.log2MaxPocLsb);
        const size_t rest = s.pocLsbAt + size_t(m_sps.pocType == 0 ? m_sps.log2MaxPocLsb : 0);
        w.copy(s.rbsp, rest, s.rbsp.size() * 8);
        // The source's NAL header byte is kept; the rewritten payload is escaped again after it.
        written.push_back({nal[0]});
        escapeInto(w.bytes(), written.back());
        return true;
    });
    m_why.clear();
    // A command that ends every reference (and both counters) leaves the two decoders alike.
    if (resets)
        m_state = State::Through;
    return assemble(packet, written);
}

// Derives picture order count as a decoder does for types 0 and 2, advancing `c`. Type 2: with
// maxFrameNum 16, frame_num going from 15 to 1 adds 16 to the offset, giving POC 34 for a
// reference picture and 33 for a non-reference one. Type 0: with maxPocLsb 16, a previous lsb of
// 14 and a current lsb of 2 differ by 12, at least 8, so msb grows by 16 and POC is 18.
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
    // Only reference pictures set the previous msb and lsb that the next picture is measured
    // against.
    if (s.nalRefIdc != 0) {
        c.prevPocMsb = msb;
        c.prevPocLsb = s.pocLsb;
    }
    const int top = msb + s.pocLsb;
    return s.hasDeltaPocBottom ? std::min(top, top + s.deltaPocBottom) : top;
}

// Rebuilds the source decoder's reference list `list` for slice `s` by the standard's
// initialisation and its modifications, and returns each place's picture id. kHeld marks a picture
// from before the key frame that is not tracked, and kNone an empty place. `unknown` adds that
// many untracked pictures, older than every known one, so that rewrite() can test whether a list
// depends on them.
std::vector<int> AvcIdrRewriter::sourceList(const Slice &s, int list, int poc, int unknown) const
{
    struct Entry
    {
        int id, picNum;
    };
    const int type = s.sliceType % 5;
    Dpb refs = m_source;
    // picNum of each picture as seen from the current frame_num; a larger frame_num lies before a
    // wrap.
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
    // P lists run from the highest picNum down. B lists put POCs below the current one first
    // (descending) in list 0, and POCs above it first (ascending) in list 1; untracked pictures
    // sit after the lower POCs.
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
        // The standard's rule: when list 1 equals list 0 and has more than one entry, its first
        // two are swapped.
        if (same && l1.size() > 1)
            std::swap(l1[0], l1[1]);
        init = list == 0 ? l0 : l1;
    }
    // Cut or padded to the active count before the modifications are applied.
    init.resize(size_t(s.refCount[list]), Entry{kNone, INT_MIN});
    int pred = s.frameNum;
    size_t index = 0;
    for (auto [idc, value] : s.modification[list]) {
        // With frame_num 5, maxFrameNum 16, idc 0 and value 6: 5 - 7 = -2 wraps to 14, and as 14 >
        // 5, picNum is -2.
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
        // The named picture goes to the next place, and its later copy is removed, as the
        // standard's modification process does.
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

// Applies the current picture's reference marking to `dpb`. With adaptive marking it frees the ids
// given (only short-term freeing is followed); otherwise a full window loses its oldest picture.
// `countUnknown` also keeps m_unknown, the untracked count, for the source's buffer.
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
        // The known pictures alone fill the window, so no untracked picture can still be held.
        if (countUnknown)
            m_unknown = 0;
    }
    dpb.push_back(current);
    if (countUnknown)
        m_unknown = std::min(m_unknown, std::max(0, m_maxRefs - int(dpb.size())));
}

// Advances m_source as the source's decoder would after this picture. `real` records whether the
// picture reaches the copy, which checkSettled() requires of every picture held.
bool AvcIdrRewriter::follow(const std::vector<Slice> &slices, bool real)
{
    const Slice &s = slices[0];
    if (s.nalType == kNalIdr) {
        m_source.clear();
        m_unknown = 0;
    } else if (m_state == State::Idle) {
        // Read from a key frame that is not an IDR picture: what it holds for reference is not known.
        m_unknown = m_maxRefs;
        // The counters start from this picture, so pictureOrder() measures its wraps from here and
        // not from zero.
        m_sourceCounters.prevPocLsb = s.pocLsb;
        m_sourceCounters.prevFrameNum = s.frameNum;
    }
    if (m_state == State::Idle)
        m_state = State::Passing;
    Picture current{m_nextId++, 0, s.frameNum, pictureOrder(s, m_sourceCounters, s.frameNum), real};
    std::vector<int> freed;
    // A command names picNum = frame_num - (difference + 1). With frame_num 2, a difference of 3
    // and maxFrameNum 16, picNum is -2, which is the picture with frame_num 14.
    for (const Command &c : s.marking) {
        const int picNum = s.frameNum - (c.first + 1);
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

// A picture before the key frame: it is not copied, but it is followed so that the key frame's
// reference state is known.
bool AvcIdrRewriter::pass(const AVPacket *packet)
{
    std::vector<Slice> slices;
    return readPicture(packet, slices) && follow(slices, false);
}

// A picture after the key frame that is left out. Its id is the one follow() is about to give it,
// so that rewrite() can refuse any copied picture whose lists name it.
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
    // Each unit after a 4-byte length or start code; the slices from `slices`, the others as they are.
    std::vector<uint8_t> data;
    data.reserve(size_t(packet->size) + 64);
    size_t next = 0;
    NalFraming::forEach(packet->data, size_t(packet->size), m_nalLength, [&](const uint8_t *nal, size_t size) {
        const int type = nal[0] & 0x1f;
        // Replacements are consumed in the order of the slice units; slices beyond them keep their
        // own bytes.
        if ((type == kNalSlice || type == kNalIdr) && next < slices.size()) {
            nal = slices[next].data();
            size = slices[next++].size();
        }
        if (m_nalLength == 0) {
            NalFraming::appendAnnexB(data, nal, size);
        } else {
            // Big-endian 4-byte length.
            for (int i = 0; i < 4; ++i)
                data.push_back(uint8_t(size >> (24 - 8 * i)));
            data.insert(data.end(), nal, nal + size);
        }
        return true;
    });
    PacketPtr out = makePacket();
    // The copy carries the source packet's properties, such as timestamps and flags; nullptr when
    // allocation fails.
    if (!out || av_new_packet(out.get(), int(data.size())) < 0 || av_packet_copy_props(out.get(), packet) < 0)
        return nullptr;
    std::memcpy(out->data, data.data(), data.size());
    return out;
}

// Turns the key frame into an IDR picture and starts both buffers from it. An IDR key frame is
// passed on as it is, and nothing later needs rewriting.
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
    // Every slice must be an intra-coded reference slice, and no bottom field may come before the
    // top.
    for (const Slice &s : slices)
        if (s.sliceType % 5 != kI || s.nalRefIdc == 0 || (s.hasDeltaPocBottom && s.deltaPocBottom < 0)) {
            fail("a key frame that is not an intra-coded reference frame");
            return nullptr;
        }
    // Only a recovery point right at the key frame promises that no picture shown from it on refers to
    // one before it.
    if (recoveryFrames(packet, m_nalLength) != 0) {
        fail("a key frame that is not a recovery point of its own");
        return nullptr;
    }
    if (!follow(slices, true))
        return nullptr;
    // The key frame's POC and lsb become the origins subtracted from every later picture's.
    m_keyPoc = m_source.back().poc;
    m_keyLsb = key.pocLsb;
    // The copy's decoder holds only the key frame, at frame_num 0 and POC 0, under the same id as
    // in the source.
    m_written.assign(1, Picture{m_source.back().id, 0, 0, 0, true});
    m_writtenCounters = Counters{};
    std::vector<std::vector<uint8_t>> written;
    // Each slice becomes an IDR slice with frame_num 0 and lsb 0; its source memory commands give
    // way to the two IDR flags.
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
    // The copy's key frame has frame_num 0, so the frame_num offset is the source's frame_num;
    // settling here needs no untracked pictures.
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
    // An IDR picture empties both decoders alike, so nothing after it needs rewriting.
    if (holdsIdr(packet)) {
        m_state = State::Through; // the source starts afresh: nothing to renumber from here on
        return unchanged();
    }
    if (m_state == State::Settled)
        return renumber(packet);
    std::vector<Slice> slices;
    if (!readPicture(packet, slices))
        return nullptr;
    std::vector<std::vector<uint8_t>> written;
    if (m_state != State::Rewriting) {
        fail("a copied picture before the key frame");
        return nullptr;
    }
    // The source's view, before this picture's marking.
    const Slice &first = slices[0];
    // A copy of the counters, so that nothing is committed until the picture has been rewritten.
    Counters sourceCounters = m_sourceCounters;
    const int poc = pictureOrder(first, sourceCounters, first.frameNum);
    std::vector<std::vector<int>> lists; // per slice and list: the pictures the source's lists name
    // Each place that names a known picture must name the same one with 0 to m_unknown untracked
    // pictures added; otherwise the list depends on pictures the copy never had. The lists are
    // stored slice by slice, two per slice, in the order the loop below reads them.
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
    // Type 0 pictures must keep the same POC distance from the key frame; otherwise display order
    // would change. Type 2 derives POC from frame_num and is not compared.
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
    std::vector<Command> marking;
    // Each command is restated in the copy's numbering, and a command for a picture the copy lacks
    // is dropped. With frameNum 3 and a written picture at frame_num 1, the difference written is
    // 1, naming picNum 3 - 2 = 1.
    for (const Command &c : first.marking) {
        const int picNum = first.frameNum - (c.first + 1);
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
            marking.push_back({c.op, frameNum - writtenWrap(*mine) - 1, 0});
    }
    size_t at = 0;
    // Every place is stated explicitly as a step from `pred` to the picture's written frame_num.
    // From 5, target 2 gives idc 0 and value 2, target 7 gives idc 1 and value 1, and target 5
    // gives idc 0 and value maxFrameNum - 1, since 5 - 16 wraps back to 5.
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
                // A known picture that the copy lacks (one before the key frame) would change the
                // decoded result.
                if (id >= 0 && p == m_written.end()) {
                    fail("a reference picture missing from the copy");
                    return nullptr;
                }
                // A place with an untracked or no picture takes the copy's first picture held.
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
        // Only the numbers and the marking change; refCount is kept, so the explicit modifications
        // fill exactly the active places.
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
    // The copy frees only the pictures it holds, under the same ids.
    for (int id : freedSource)
        if (id >= 0 && writtenPicture(id) != m_written.end())
            freedWritten.push_back(id);
    // The copy's picture keeps the source's id, so that later lists map across.
    Picture mine = current;
    mine.frameNum = frameNum;
    mine.poc = writtenPoc;
    Slice writtenFirst = first;
    writtenFirst.frameNum = frameNum;
    const int unknown = m_unknown;
    mark(m_written, writtenFirst, freedWritten, mine, false);
    m_unknown = unknown;
    // frame_num advances only after reference pictures, as a decoder expects.
    if (first.nalRefIdc != 0)
        m_writtenCounters.prevRefFrameNum = frameNum;
    checkSettled(modulo(first.frameNum - frameNum, m_maxFrameNum));
    return assemble(packet, written);
}

// Settles when no untracked picture remains and both buffers hold the same real pictures in the
// same order, with one frame_num offset and, for type 0, POCs that differ by the key frame's. With
// maxFrameNum 16, source frame_nums 7 and 8 against written 0 and 1 give offset 7.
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
