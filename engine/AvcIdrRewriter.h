#pragma once
// Makes an H.264 key frame that is not an IDR picture (an I picture at a recovery point: an open GOP)
// a clean start for the pictures copied after it, so that a stream cut there needs nothing before it.
//
// The key frame's slices become IDR slices (frame_num 0, picture order count 0). The pictures coded
// after it that show before it (its leading pictures, which may refer to the GOP before) are left out
// by the caller, and the pictures copied after it are renumbered: frame_num without the gaps those
// left, picture order counts from the key frame's. Until no picture from before the key frame or left
// out is held for reference any more, each copied slice's reference lists are written out in full
// (the same pictures at the same places as in the source: a slice data's reference indices keep their
// meaning) and its marking commands name what they named, less what was left out; from then on only
// the two counters change, by constant offsets, until the source's next IDR picture, after which
// packets pass as they are. CAVLC slice data follows the header bit by bit and is shifted; CABAC slice
// data starts byte-aligned and is copied; emulation prevention is redone.
//
// The key frame must carry a recovery point SEI message that puts the recovery point on it (so that no
// picture shown from it on refers to one before it), and no copied picture may have a leading picture
// in its reference lists (which a recovery point does not rule out).
//
// What the rewrite cannot follow while it rewrites reference lists is refused (why() says what):
// interlaced coding, picture order count type 1, slice groups, SP/SI slices, redundant slices,
// long-term references, memory commands other than freeing a short-term picture. Once settled it
// refuses nothing: those pass with the two counters changed (a command that ends every reference
// ends the rewriting, as an IDR picture does), and a slice whose header cannot be read passes as it
// came. So a caller that has followed the pictures until settled() knows the rest will go through.
//
// Feed every picture in decode order from the key frame the input was read from: pass() those before
// the copy's key frame (they tell which pictures are held for reference there), start() the key frame,
// drop() each picture left out after it, rewrite() each copied one. One picture a packet, its NAL units
// after 4-byte lengths (as mp4 and Matroska carry them) or start codes (as transport streams, program
// streams and AVI do); the packets written are framed alike. Parameter sets a packet carries in band
// are taken as they come.
#include "engine/AvcConfiguration.h"
#include "engine/FFmpeg.h"

#include <string>
#include <vector>

namespace engine {

class AvcIdrRewriter
{
public:
    // Reads the stream's parameter sets (its configuration, or the sets it carries in band) and the
    // framing of its packets (`nalLengthSize` 4, or 0 for start codes); false (see why()) when they
    // hold what the rewrite cannot follow.
    bool setUp(const AvcConfiguration &configuration, int nalLengthSize = 4);
    // Follows a picture decoded before the copy's key frame. False (see why()) when it cannot.
    bool pass(const AVPacket *packet);
    // The copy's key frame, rewritten as an IDR picture; null (see why()) when it cannot be.
    PacketPtr start(const AVPacket *packet);
    // Follows a picture coded after the key frame that is not copied.
    bool drop(const AVPacket *packet);
    // A copied picture after the key frame, renumbered; null (see why()) when it cannot be.
    PacketPtr rewrite(const AVPacket *packet);
    // Whether only the counters change from here on (no picture before the key frame or left out is
    // held any more), or a source IDR picture ended the rewriting.
    bool settled() const { return m_state == State::Settled || m_state == State::Through; }
    const std::string &why() const { return m_why; }

    // A memory management control operation, with its one or two numbers (op 5 has none).
    struct Command
    {
        int op = 0;
        int first = 0;  // difference_of_pic_nums_minus1, long_term_pic_num or a long-term index
        int second = 0; // op 3: long_term_frame_idx
    };
    // One slice header: what a rewrite reads and writes of it.
    struct Slice
    {
        int nalRefIdc = 0;
        int nalType = 0;
        int firstMb = 0;
        int sliceType = 0; // 0..9 as coded
        int pictureSet = 0;
        int colourPlane = 0;
        int frameNum = 0;
        size_t frameNumAt = 0; // bits of the RBSP before frame_num
        int idrPicId = 0;
        int pocLsb = 0;
        size_t pocLsbAt = 0; // before pic_order_cnt_lsb
        int deltaPocBottom = 0;
        bool hasDeltaPocBottom = false;
        bool directSpatial = false;
        bool overrideRefCount = false;
        int refCount[2] = {0, 0}; // num_ref_idx_lX_active
        // ref_pic_list_modification: (idc, value) pairs without the ending 3.
        bool modifies[2] = {false, false};
        std::vector<std::pair<int, int>> modification[2];
        size_t weightsBegin = 0, weightsEnd = 0; // pred_weight_table, in bits of the RBSP
        bool noOutputOfPriorPics = false;
        bool longTermReference = false;
        bool adaptiveMarking = false;
        std::vector<Command> marking;
        bool resets = false; // a command 5: every reference ends, the counters start again
        size_t markingEnd = 0;                    // bits of the RBSP up to here are the above
        size_t headerEnd = 0;                     // CABAC: the header's end, before the alignment
        size_t dataStart = 0;                     // bits: where the slice data starts
        std::vector<uint8_t> rbsp;                // the NAL unit without its header and emulation bytes
        // Read up to its slice data (not where its picture set is unknown or codes slice groups: up
        // to its picture order count only).
        bool complete = false;
        const char *unfollowed = nullptr; // what of it the rewrite of reference lists cannot follow
    };
    // Parses a slice NAL unit (with its header byte, emulation bytes in place); false when unreadable
    // or beyond what the rewrite of reference lists follows.
    bool parseSlice(const uint8_t *nal, size_t size, Slice &slice);
    // Writes `slice` (read up to its data) again as a NAL unit (header byte and emulation bytes), its
    // data moved after it; empty for one not read so far.
    std::vector<uint8_t> writeSlice(const Slice &slice) const;

private:
    enum class State { Idle, Passing, Rewriting, Settled, Through };
    struct Picture
    {
        int id = 0;
        int frameNumWrap = 0; // set before building a list
        int frameNum = 0;
        int poc = 0;
        bool real = false; // also in the rewritten stream
    };
    struct Counters // the picture-order and frame_num state of a decoder
    {
        int prevPocMsb = 0;
        int prevPocLsb = 0;
        int prevRefFrameNum = 0;
        int frameNumOffset = 0; // type 2
        int prevFrameNum = 0;   // type 2
    };
    using Dpb = std::vector<Picture>;
    // An entry of a reference list: a picture's id, or kHeld for one held that is not known (held
    // since before the first picture passed), or kNone.
    static constexpr int kHeld = -1;
    static constexpr int kNone = -2;

    bool fail(const std::string &why);
    bool takeSequenceSet(const AvcConfiguration::Nal &nal);
    bool takePictureSet(const AvcConfiguration::Nal &nal);
    // Takes the parameter sets a packet carries; false when a sequence set the rewrite cannot follow
    // takes effect.
    bool learnSets(const AVPacket *packet);
    // Reads a slice as far as it can: false only where even its counters cannot be read.
    bool readSlice(const uint8_t *nal, size_t size, Slice &slice);
    bool readPicture(const AVPacket *packet, std::vector<Slice> &slices);
    bool holdsIdr(const AVPacket *packet) const;
    // Settled: the packet with its counters moved by the constant offsets.
    PacketPtr renumber(const AVPacket *packet);
    int pictureOrder(const Slice &slice, Counters &counters, int frameNum) const;
    // The reference list `list` of `slice` as the source's decoder builds it, with `unknown` pictures
    // held that are older than all others.
    std::vector<int> sourceList(const Slice &slice, int list, int poc, int unknown) const;
    void mark(Dpb &dpb, const Slice &slice, const std::vector<int> &freed, const Picture &current,
              bool countUnknown);
    PacketPtr assemble(const AVPacket *packet, const std::vector<std::vector<uint8_t>> &slices) const;
    bool follow(const std::vector<Slice> &slices, bool real);
    // Settles where both decoders hold the same pictures, numbered `frameOffset` apart.
    bool checkSettled(int frameOffset);

    int m_nalLength = 4; // 0: start codes
    AvcConfiguration::SequenceFields m_sps;
    std::vector<AvcConfiguration::PictureFields> m_pps;
    int m_maxFrameNum = 16;
    int m_maxPocLsb = 16;
    int m_maxRefs = 1;
    State m_state = State::Idle;
    std::string m_why;
    int m_nextId = 0;
    Dpb m_source;      // the source decoder's reference pictures
    int m_unknown = 0; // at most this many more, held since before the first picture passed
    Counters m_sourceCounters;
    Dpb m_written; // the rewritten stream's decoder's
    Counters m_writtenCounters;
    int m_keyPoc = 0;           // the key frame's picture order count in the source
    int m_keyLsb = 0;           // and its pic_order_cnt_lsb
    int m_frameOffset = 0;      // settled: source frame_num - written frame_num
    std::vector<int> m_dropped; // the pictures left out after the key frame
};

} // namespace engine
