/*
 * Reads, rebuilds and compares H.264 decoder configuration records and their sequence and picture
 * parameter sets, and inspects or rewrites packets one NAL unit at a time. parse, parseAnnexB and
 * the addFrom methods fill m_sps, m_pps and the header, write and annexB turn them back into
 * bytes, and store places either form in FFmpeg codec parameters as extradata. readSequenceSet
 * decodes a sequence set through AvcBitReader as far as ids, frame coding and reordering;
 * sequenceSetId, readCoding, mismatch and withReorder build on it. The packet helpers walk units
 * through NalFraming, where a length size of 0 means start codes.
 */
#include "engine/AvcConfiguration.h"

#include "engine/AvcBitReader.h"
#include "engine/EngineLog.h"
#include "engine/NalFraming.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr int kNalSlice = 1;
constexpr int kNalIdr = 5;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
constexpr int kNalSpsExtension = 13;
constexpr int kNalSubsetSps = 15;
constexpr int kMaxIds = 32; // sequence set ids are 0..31

bool highProfile(unsigned profile)
{
    // These profiles code chroma format, bit depths and scaling matrices before
    // log2_max_frame_num; for every other profile the set goes straight to it.
    for (unsigned p : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
        if (p == profile)
            return true;
    return false;
}

// Reads a scaling list only to move past it. A delta is read only while the next scale is
// non-zero: with last 8 and a delta of -8, next becomes (8 - 8 + 256) % 256 = 0, and the remaining
// entries read no bits.
void skipScalingList(AvcBitReader &r, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0)
            next = (last + r.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

void skipHrd(AvcBitReader &r)
{
    // The count is the coded value plus one, capped at 32 so that a corrupt value cannot drive a
    // long loop; each entry is a bit rate, a buffer size and a constant-rate flag.
    const unsigned count = std::min(r.ue(), 31u) + 1;
    r.bits(8); // bit rate and buffer size scales
    for (unsigned i = 0; i < count; ++i) {
        r.ue();
        r.ue();
        r.bit();
    }
    r.bits(20); // delay and time offset lengths
}

// Reads the rest of a sequence set from direct_8x8_inference_flag on, up to the reordering its video
// usability information allows (left unknown where it says nothing).
void readReorder(AvcBitReader &r, AvcConfiguration::Coding &coding)
{
    r.bit(); // direct 8x8 inference
    if (r.bit())
        for (int i = 0; i < 4; ++i)
            r.ue(); // cropping
    if (!r.bit())
        return; // no video usability information
    // An indicator of 255 means that an explicit width and height follow, 16 bits each.
    if (r.bit() && r.bits(8) == 255)
        r.bits(32); // aspect ratio
    if (r.bit())
        r.bit(); // overscan
    if (r.bit()) {
        r.bits(4); // video format, full range
        if (r.bit())
            r.bits(24); // colour description
    }
    if (r.bit()) {
        r.ue(); // chroma sample locations
        r.ue();
    }
    if (r.bit()) {
        r.bits(32); // timing
        r.bits(32);
        r.bit();
    }
    const bool nalHrd = r.bit();
    if (nalHrd)
        skipHrd(r);
    const bool vclHrd = r.bit();
    if (vclHrd)
        skipHrd(r);
    if (nalHrd || vclHrd)
        r.bit(); // low delay
    r.bit(); // picture structure present
    // The ok() check also stops here when an earlier Exp-Golomb code was too long, because any
    // position after that one means nothing.
    if (!r.bit() || !r.ok())
        return; // no bitstream restriction
    r.bit();
    for (int i = 0; i < 4; ++i)
        r.ue(); // bytes and bits per macroblock, motion vector lengths
    // reorderAt is the payload bit offset of max_num_reorder_frames. These two numbers are the
    // last fields of the set, so withReorder copies the bits up to this offset and writes new
    // values from there.
    const size_t at = r.position();
    const unsigned reorder = r.ue(), buffering = r.ue();
    // Both values must be at most 16; otherwise the coding keeps what it held and the reordering
    // stays unknown.
    if (r.ok() && reorder <= 16 && buffering <= 16) {
        coding.reorderAt = int(at);
        coding.reorder = int(reorder);
        coding.decodeBuffering = int(buffering);
    }
}

// Calls `visit` with the header byte of each NAL unit of a packet while it answers true. Whether every
// unit was visited (and lengths fill the data exactly).
template <class Visit>
bool forEachLengthPrefixedNal(const uint8_t *data, size_t size, int nalLengthSize, Visit visit)
{
    return NalFraming::forEach(data, size, nalLengthSize, [&](uint8_t *nal, size_t) { return visit(*nal); });
}

} // namespace

bool AvcConfiguration::parse(const uint8_t *data, size_t size)
{
    m_sps.clear();
    m_pps.clear();
    m_rest.clear();
    // Seven bytes is the least a record can hold: four header bytes, the length byte, and the two
    // count bytes. The version byte must be 1, so start-code data fails here.
    if (!data || size < 7 || data[0] != 1)
        return false;
    for (int i = 0; i < 4; ++i)
        m_header[i] = data[i];
    // The low two bits hold the length size minus one: 0xff gives 4-byte lengths.
    m_nalLengthSize = (data[4] & 3) + 1;
    size_t at = 5;
    // Each set is a 16-bit big-endian length followed by that many bytes; a length that runs past
    // the end fails the whole parse.
    auto readSets = [&](int count, std::vector<Nal> &into) {
        for (int i = 0; i < count; ++i) {
            if (at + 2 > size)
                return false;
            size_t length = size_t(data[at]) << 8 | data[at + 1];
            at += 2;
            if (at + length > size)
                return false;
            into.emplace_back(data + at, data + at + length);
            at += length;
        }
        return true;
    };
    // The sequence set count is the low five bits of its byte (0xe1 means one set); the picture
    // set count uses the whole byte.
    if (!readSets(data[at++] & 0x1f, m_sps) || at >= size || !readSets(data[at++], m_pps))
        return false;
    // Whatever follows the picture sets is kept as raw bytes, so that write() reproduces it and
    // merge() can compare it.
    m_rest.assign(data + at, data + size);
    // A length size of 3 is reported as a failure, with the sets already filled.
    return m_nalLengthSize != 3;
}

bool AvcConfiguration::parseAnnexB(const uint8_t *data, size_t size)
{
    m_sps.clear();
    m_pps.clear();
    m_rest.clear();
    // A record built from start codes declares 4-byte lengths.
    m_nalLengthSize = 4;
    if (data && size > 0)
        addFromAnnexB(data, size);
    // The first sequence set must hold its header byte plus profile, constraints and level, since
    // those three bytes become the record's header after the version byte.
    if (m_sps.empty() || m_sps.front().size() < 4)
        return false;
    m_header[0] = 1;
    for (int i = 1; i < 4; ++i)
        m_header[i] = m_sps.front()[size_t(i)]; // profile, constraints, level
    return true;
}

// Every sequence set, then every picture set, each preceded by a start code.
std::vector<uint8_t> AvcConfiguration::annexB() const
{
    std::vector<uint8_t> out;
    for (const std::vector<Nal> *sets : {&m_sps, &m_pps})
        for (const Nal &nal : *sets)
            NalFraming::appendAnnexB(out, nal.data(), nal.size());
    return out;
}

void AvcConfiguration::addFromPacket(const uint8_t *data, size_t size, int nalLengthSize)
{
    NalFraming::forEach(data, size, nalLengthSize, [this](uint8_t *nal, size_t length) {
        const int type = nal[0] & 0x1f;
        // Only parameter sets are kept, and a set equal to one already held is skipped, so a set
        // that recurs in later packets is stored once.
        std::vector<Nal> *into = type == kNalSps ? &m_sps : type == kNalPps ? &m_pps : nullptr;
        Nal set(nal, nal + length);
        if (into && std::find(into->begin(), into->end(), set) == into->end())
            into->push_back(std::move(set));
        return true;
    });
}

bool AvcConfiguration::holdsSequenceSet(const uint8_t *data, size_t size, int nalLengthSize)
{
    bool found = false;
    forEachLengthPrefixedNal(data, size, nalLengthSize, [&](uint8_t header) {
        // The walk stops at the first sequence set, so found stays true only if one was met.
        found = (header & 0x1f) == kNalSps;
        return !found;
    });
    return found;
}

// Only H.264 streams with extradata qualify, and parse then requires the record form.
bool AvcConfiguration::parse(const AVCodecParameters *parameters)
{
    return parameters->codec_id == AV_CODEC_ID_H264 && parameters->extradata_size > 0 &&
           parse(parameters->extradata, size_t(parameters->extradata_size));
}

int AvcConfiguration::store(AVCodecParameters *parameters, bool startCodes) const
{
    std::vector<uint8_t> record = startCodes ? annexB() : write();
    // FFmpeg expects extradata to be followed by AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes, which
    // av_mallocz provides.
    auto *data = static_cast<uint8_t *>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!data)
        return MEDIA_ERR_NO_MEMORY;
    std::memcpy(data, record.data(), record.size());
    // The old extradata is freed only once the new buffer exists, so a failed allocation leaves
    // the parameters as they were.
    av_freep(&parameters->extradata);
    parameters->extradata = data;
    parameters->extradata_size = int(record.size());
    return MEDIA_OK;
}

bool AvcConfiguration::merge(const AvcConfiguration &other)
{
    // Two records merge only when their header, length size and trailing bytes agree exactly.
    if (std::memcmp(m_header, other.m_header, sizeof m_header) != 0 ||
        m_nalLengthSize != other.m_nalLengthSize || m_rest != other.m_rest)
        return false;
    // Sets are matched by id. A new id is appended, and an equal set under a taken id is skipped.
    // A different set under a taken id, or an unreadable set, fails. On a failure, sets appended
    // before it stay in place, including sequence sets when the picture sets fail.
    auto mergeSets = [](std::vector<Nal> &into, const std::vector<Nal> &from, int (*idOf)(const Nal &)) {
        for (const Nal &set : from) {
            int id = idOf(set);
            if (id < 0)
                return false;
            auto same = std::find_if(into.begin(), into.end(), [&](const Nal &n) { return idOf(n) == id; });
            if (same == into.end())
                into.push_back(set);
            else if (*same != set)
                return false;
        }
        return true;
    };
    return mergeSets(m_sps, other.m_sps, sequenceSetId) && mergeSets(m_pps, other.m_pps, pictureSetId);
}

std::vector<uint8_t> AvcConfiguration::write() const
{
    std::vector<uint8_t> out(m_header, m_header + 4);
    // The six reserved bits are written as ones: a length size of 4 gives 0xff.
    out.push_back(uint8_t(0xfc | (m_nalLengthSize - 1)));
    auto writeSets = [&out](const std::vector<Nal> &sets) {
        for (const Nal &nal : sets) {
            out.push_back(uint8_t(nal.size() >> 8));
            out.push_back(uint8_t(nal.size()));
            out.insert(out.end(), nal.begin(), nal.end());
        }
    };
    // Three reserved bits are written as ones above the sequence set count: one set gives 0xe1.
    out.push_back(uint8_t(0xe0 | m_sps.size()));
    writeSets(m_sps);
    out.push_back(uint8_t(m_pps.size()));
    writeSets(m_pps);
    // The trailing bytes that parse() kept go back unchanged.
    out.insert(out.end(), m_rest.begin(), m_rest.end());
    return out;
}

// Unlike addFromPacket, this keeps every parameter set it meets, duplicates included, in stream
// order.
void AvcConfiguration::addFromAnnexB(const uint8_t *data, size_t size)
{
    NalFraming::forEach(data, size, 0, [this](uint8_t *nal, size_t length) {
        int type = nal[0] & 0x1f;
        if (type == kNalSps)
            m_sps.emplace_back(nal, nal + length);
        else if (type == kNalPps)
            m_pps.emplace_back(nal, nal + length);
        return true;
    });
}

bool AvcConfiguration::readSequenceSet(const Nal &sps, SequenceFields &f)
{
    // The header byte plus profile, constraints and level must be there before any Exp-Golomb
    // field.
    if (sps.size() < 4)
        return false;
    // payload() drops the header byte and the emulation bytes, so the first bits read are the
    // profile.
    const std::vector<uint8_t> payload = AvcBitReader::payload(sps);
    AvcBitReader r(payload);
    Coding &coding = f.coding;
    unsigned profile = r.bits(8);
    coding.profile = int(profile);
    r.bits(16); // constraint flags, level
    f.id = int(r.ue());
    f.chromaFormat = coding.chroma = 1; // 4:2:0 at 8 bits, unless a high profile says otherwise
    coding.lumaDepth = coding.chromaDepth = 8;
    f.separateColourPlanes = false;
    if (highProfile(profile)) {
        f.chromaFormat = coding.chroma = int(r.ue());
        if (f.chromaFormat > 3)
            return false;
        if (f.chromaFormat == 3)
            f.separateColourPlanes = r.bit();
        // Each depth is 8 plus the coded value, capped at 16 so that a corrupt value stays in
        // range.
        coding.lumaDepth = 8 + int(std::min(r.ue(), 8u));
        coding.chromaDepth = 8 + int(std::min(r.ue(), 8u));
        r.bit(); // lossless transform bypass
        if (r.bit()) {
            // There are 8 scaling matrix flags, or 12 for 4:4:4. The first six lists have 16
            // entries (4x4) and the rest 64 (8x8).
            for (int i = 0; i < (f.chromaFormat == 3 ? 12 : 8); ++i)
                if (r.bit())
                    skipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    // The coded value plus 4: a 0 gives 4, so frame numbers wrap at 16.
    f.log2MaxFrameNum = int(r.ue()) + 4;
    f.pocType = int(r.ue());
    // Only type 0 carries the length of the order count's low bits. Type 1 carries offsets that
    // are read only to move past them, and more than 255 cycle entries are refused.
    if (f.pocType == 0) {
        f.log2MaxPocLsb = int(r.ue()) + 4;
    } else if (f.pocType == 1) {
        r.bit();
        r.se();
        r.se();
        unsigned cycle = r.ue();
        if (cycle > 255)
            return false;
        for (unsigned i = 0; i < cycle; ++i)
            r.se();
    }
    f.maxRefFrames = int(r.ue());
    f.gapsAllowed = r.bit();
    // Width in macroblocks and height in map units are each the coded value plus one; a map unit
    // is a frame or a field row of macroblocks, depending on frames-only.
    coding.widthInMbs = int(r.ue()) + 1;
    coding.heightInMapUnits = int(r.ue()) + 1;
    f.framesOnly = coding.framesOnly = r.bit() == 1;
    // The adaptive frame/field flag is present only when frames-only is off, and the && keeps it
    // from being read otherwise.
    coding.adaptiveFields = !coding.framesOnly && r.bit() == 1;
    // The checks come after all the fixed fields, so a single ok() check covers every read; the id
    // must fit the 32 sequence set ids.
    if (!r.ok() || f.id < 0 || f.id >= kMaxIds || f.log2MaxFrameNum > 16 || f.pocType > 2 ||
        f.log2MaxPocLsb > 16)
        return false;
    // Reordering is optional: the set still counts as read when its video usability information is
    // missing or malformed.
    readReorder(r, coding);
    return true;
}

bool AvcConfiguration::readPictureSet(const Nal &pps, PictureFields &f)
{
    if (pps.size() < 2)
        return false;
    const std::vector<uint8_t> payload = AvcBitReader::payload(pps);
    AvcBitReader r(payload);
    f.id = int(r.ue());
    f.sequenceSet = int(r.ue());
    f.cabac = r.bit();
    f.bottomFieldPoc = r.bit();
    // The coded value plus one; only one slice group lets the fields below be read.
    f.sliceGroups = int(r.ue()) + 1;
    if (f.sliceGroups > 1)
        return r.ok(); // the rest depends on the slice group map, which no caller reads past
    // The default number of active references for each list, each coded minus one; at most 32 is
    // accepted.
    f.refIdxDefault[0] = int(r.ue()) + 1;
    f.refIdxDefault[1] = int(r.ue()) + 1;
    f.weightedPred = r.bit();
    f.weightedBipred = int(r.bits(2));
    r.se(); // pic_init_qp
    r.se(); // pic_init_qs
    r.se(); // chroma_qp_index_offset
    f.deblockingControl = r.bit();
    r.bit(); // constrained_intra_pred
    f.redundantPicCount = r.bit();
    // Picture set ids must be below 256 and referenced sequence set ids below 32.
    return r.ok() && f.id < 256 && f.sequenceSet < kMaxIds && f.refIdxDefault[0] <= 32 &&
           f.refIdxDefault[1] <= 32;
}

// -1 for a set that does not parse.
int AvcConfiguration::sequenceSetId(const Nal &sps)
{
    SequenceFields fields;
    return readSequenceSet(sps, fields) ? fields.id : -1;
}

bool AvcConfiguration::framesOnly(const Nal &sps)
{
    SequenceFields fields;
    return readSequenceSet(sps, fields) && fields.framesOnly;
}

bool AvcConfiguration::readCoding(const Nal &sps, Coding &coding)
{
    SequenceFields fields;
    if (!readSequenceSet(sps, fields))
        return false;
    coding = fields.coding;
    return true;
}

AvcConfiguration::Nal AvcConfiguration::withReorder(const Nal &sps, int reorder)
{
    Coding coding;
    // Only a set whose reordering position was read can be rewritten; an empty result means it
    // could not.
    if (!readCoding(sps, coding) || coding.reorderAt < 0 || reorder < 0 || reorder > 16)
        return {};
    // The payload's bits up to the reordering, the two numbers again, and the trailing bits.
    const std::vector<uint8_t> bytes = AvcBitReader::payload(sps);
    std::vector<uint8_t> payload;
    int bits = 0;
    // put appends one bit, most significant first, and opens a new zeroed byte every eight bits.
    auto put = [&](unsigned bit) {
        if (bits % 8 == 0)
            payload.push_back(0);
        payload.back() |= uint8_t(bit << (7 - bits % 8));
        ++bits;
    };
    // putUe writes value + 1 in binary, preceded by one zero for each bit after its first: 3 gives
    // code 4 (100), written as 00100.
    auto putUe = [&](unsigned value) {
        const unsigned code = value + 1;
        int length = 0;
        while (code >> (length + 1))
            ++length;
        for (int i = 0; i < length; ++i)
            put(0);
        for (int i = length; i >= 0; --i)
            put((code >> i) & 1);
    };
    // bytes also starts after the header, so reorderAt indexes it directly.
    for (int i = 0; i < coding.reorderAt; ++i)
        put((bytes[size_t(i) / 8] >> (7 - i % 8)) & 1);
    putUe(unsigned(reorder));
    // The decode buffering is raised to the new reordering when it is smaller, since the buffer
    // must hold the frames that wait to be reordered.
    putUe(unsigned(std::max(reorder, coding.decodeBuffering)));
    // The trailing bits: a 1, then zeros up to a byte boundary.
    put(1);
    while (bits % 8)
        put(0);
    // Back into a NAL unit: its header, and an emulation-prevention byte wherever two zeros come before
    // a byte of 3 or less.
    Nal out(1, sps[0]);
    int zeros = 0;
    for (uint8_t b : payload) {
        // Example: the payload 00 00 01 becomes 00 00 03 01.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Returns null when seams coded with the `seam` sequence set can join the source's stream, else a
// message naming the first difference found.
const char *AvcConfiguration::mismatch(const Nal &source, const Nal &seam)
{
    Coding a, b;
    if (!readCoding(source, a) || !readCoding(seam, b))
        return "an unreadable sequence parameter set";
    if (a.chroma != b.chroma)
        return "the seams' chroma format differs from the source's";
    if (a.lumaDepth != b.lumaDepth || a.chromaDepth != b.chromaDepth)
        return "the seams' bit depth differs from the source's";
    if (a.framesOnly != b.framesOnly)
        return a.framesOnly ? "the seams are interlaced, the source is not" : "the seams are not interlaced";
    // Field pictures (a source coded field by field) and frame/field adaptive macroblocks both decode
    // to interlaced frames: the seams' own set tells the decoder which its pictures use.
    if (a.adaptiveFields && !b.adaptiveFields)
        return "the seams do not code frame/field adaptive macroblocks";
    // (The profiles themselves may differ: libx264 names the least one its tools need, and every
    // decoder of the source's profile takes it.)
    return nullptr;
}

// Reads only the first Exp-Golomb field, so it gives an id even for picture sets that
// readPictureSet refuses.
int AvcConfiguration::pictureSetId(const Nal &pps)
{
    if (pps.size() < 2)
        return -1;
    const std::vector<uint8_t> payload = AvcBitReader::payload(pps);
    AvcBitReader r(payload);
    unsigned id = r.ue();
    return r.ok() && id < 256 ? int(id) : -1;
}

// Sequence and picture set ids share one table of 32, so an id taken by either kind is marked;
// picture ids of 32 and above are left out.
std::vector<bool> AvcConfiguration::usedIds() const
{
    std::vector<bool> used(kMaxIds, false);
    for (const Nal &nal : m_sps)
        if (int id = sequenceSetId(nal); id >= 0)
            used[id] = true;
    for (const Nal &nal : m_pps)
        if (int id = pictureSetId(nal); id >= 0 && id < kMaxIds)
            used[id] = true;
    return used;
}

// True when a unit is an IDR slice; the walk stops there.
bool AvcConfiguration::holdsIdr(const uint8_t *data, size_t size, int nalLengthSize)
{
    bool idr = false;
    forEachLengthPrefixedNal(data, size, nalLengthSize, [&](uint8_t header) {
        idr = (header & 0x1f) == kNalIdr;
        return !idr;
    });
    return idr;
}

bool AvcConfiguration::disposable(const uint8_t *data, size_t size, int nalLengthSize)
{
    bool slice = false;
    const bool whole = forEachLengthPrefixedNal(data, size, nalLengthSize, [&](uint8_t header) {
        const int type = header & 0x1f;
        // A packet that carries any kind of sequence or picture set is never disposable.
        if (type == kNalSps || type == kNalPps || type == kNalSpsExtension || type == kNalSubsetSps)
            return false;
        // Non-zero reference bits mean that other pictures may refer to this slice, so dropping
        // the packet would break their decoding.
        if (type >= kNalSlice && type <= kNalIdr) {
            if (header & 0x60) // referred to
                return false;
            slice = true;
        }
        return true;
    });
    // Disposable only when the walk covered the whole packet and the packet held at least one
    // slice, none of them referred to.
    return whole && slice;
}

bool AvcConfiguration::replaceUnits(AVPacket *packet, int nalLengthSize, const std::vector<std::pair<Nal, Nal>> &replacements)
{
    std::vector<uint8_t> out;
    bool replaced = false;
    const bool walked = NalFraming::forEach(packet->data, size_t(packet->size), nalLengthSize,
                                            [&](uint8_t *nal, size_t length) {
                                                // Each unit is compared whole with every `from`, and
                                                // the first equal one is swapped for its `to`.
                                                Nal unit(nal, nal + length);
                                                for (const auto &[from, to] : replacements)
                                                    if (unit == from) {
                                                        unit = to;
                                                        replaced = true;
                                                        break;
                                                    }
                                                if (nalLengthSize == 0) {
                                                    NalFraming::appendAnnexB(out, unit.data(), unit.size());
                                                } else {
                                                    // The length is written big-endian in nalLengthSize
                                                    // bytes: 300 in 4 bytes gives 00 00 01 2c.
                                                    for (int i = nalLengthSize - 1; i >= 0; --i)
                                                        out.push_back(uint8_t(unit.size() >> (8 * i)));
                                                    out.insert(out.end(), unit.begin(), unit.end());
                                                }
                                                return true;
                                            });
    // Not framed as said: left as it is.
    if (!replaced || !walked)
        return true;
    // The new packet copies the old one's properties, such as timestamps, flags and side data,
    // before it takes its place.
    AVPacket *rewritten = av_packet_alloc();
    if (!rewritten || av_new_packet(rewritten, int(out.size())) < 0 || av_packet_copy_props(rewritten, packet) < 0) {
        av_packet_free(&rewritten);
        return false;
    }
    std::memcpy(rewritten->data, out.data(), out.size());
    // The caller's packet keeps its handle: its own buffer is released and the rewritten one is
    // moved in, which leaves rewritten empty for av_packet_free.
    av_packet_unref(packet);
    av_packet_move_ref(packet, rewritten);
    av_packet_free(&rewritten);
    return true;
}

bool AvcConfiguration::toLengthPrefixed(AVPacket *packet, int nalLengthSize)
{
    const uint8_t *data = packet->data;
    const size_t size = size_t(packet->size);
    // A packet that does not begin with a start code is taken as length-prefixed already and left
    // alone.
    if (!NalFraming::startsWithStartCode(data, size))
        return true;
    std::vector<std::pair<size_t, size_t>> nals; // offset, length
    NalFraming::forEach(data, size, 0, [&](uint8_t *nal, size_t length) {
        nals.emplace_back(size_t(nal - data), length);
        return true;
    });
    // The conversion happens in place when every start code is exactly nalLengthSize bytes and the
    // last unit ends the packet; each start code is then overwritten with its unit's length.
    // Example: with 4-byte lengths, 00 00 00 01 before a 20-byte unit becomes 00 00 00 14.
    size_t total = 0, end = 0;
    bool inPlace = true;
    for (auto [offset, length] : nals) {
        inPlace &= offset - end == size_t(nalLengthSize);
        end = offset + length;
        total += size_t(nalLengthSize) + length;
    }
    inPlace &= end == size;
    auto putLength = [nalLengthSize](uint8_t *to, size_t length) {
        for (int i = 0; i < nalLengthSize; ++i)
            to[i] = uint8_t(length >> (8 * (nalLengthSize - 1 - i)));
    };
    if (inPlace) {
        // Writing in place needs a buffer that this packet alone owns; av_packet_make_writable
        // copies a shared one first.
        if (av_packet_make_writable(packet) < 0)
            return false;
        for (auto [offset, length] : nals)
            putLength(packet->data + offset - nalLengthSize, length);
        return true;
    }
    // Otherwise, for example with 3-byte start codes or bytes between units, a new packet of the
    // summed size is built.
    AVPacket *out = av_packet_alloc();
    if (!out || av_new_packet(out, int(total)) < 0 || av_packet_copy_props(out, packet) < 0) {
        av_packet_free(&out);
        return false;
    }
    uint8_t *to = out->data;
    for (auto [offset, length] : nals) {
        putLength(to, length);
        std::memcpy(to + nalLengthSize, data + offset, length);
        to += nalLengthSize + length;
    }
    av_packet_unref(packet);
    av_packet_move_ref(packet, out);
    av_packet_free(&out);
    return true;
}

} // namespace engine
