#pragma once
// An H.264 stream's codec configuration (the avcC record that mp4 and Matroska keep as the stream's
// extradata): its sequence and picture parameter sets, what the smart cut needs to know of them, and
// the packet rewriting between start codes and length prefixes.
#include "engine/FFmpeg.h"
#include "engine/NalFraming.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class AvcConfiguration
{
public:
    using Nal = std::vector<uint8_t>;

    // Reads an avcC record; false when `data` is not one (for example start-code extradata).
    bool parse(const uint8_t *data, size_t size);
    // Reads a stream's extradata: false when the stream is not H.264 with an avcC record.
    bool parse(const AVCodecParameters *parameters);
    // Reads parameter sets framed by start codes (the extradata of a stream that carries its sets in
    // band), as a record of 4-byte lengths whose profile and level are its first sequence set's. False
    // when there is no sequence set.
    bool parseAnnexB(const uint8_t *data, size_t size);
    // The record again, with every parameter set added since parse().
    std::vector<uint8_t> write() const;
    // The parameter sets, each after a start code.
    std::vector<uint8_t> annexB() const;
    // Stores the record (or with `startCodes`, the sets after start codes, for a stream whose packets
    // carry start codes) as the extradata of `parameters`. MEDIA_OK or MEDIA_ERR_NO_MEMORY.
    int store(AVCodecParameters *parameters, bool startCodes = false) const;
    // Adds the parameter sets of `other` that this one lacks; false (this one then partly merged) when
    // the records differ in their profile or length size, or one id names two different sets.
    bool merge(const AvcConfiguration &other);

    // Bytes of the length before each NAL unit in the stream's packets (1, 2 or 4).
    int nalLengthSize() const { return m_nalLengthSize; }
    const std::vector<Nal> &sequenceSets() const { return m_sps; }
    const std::vector<Nal> &pictureSets() const { return m_pps; }
    // Adds the parameter sets found in start-code data (an encoder's global header).
    void addFromAnnexB(const uint8_t *data, size_t size);
    // Adds the parameter sets a packet carries in band (`nalLengthSize` 0: start codes) that this one
    // does not hold yet.
    void addFromPacket(const uint8_t *data, size_t size, int nalLengthSize);

    // The id of a sequence or picture parameter set NAL (-1 when unreadable).
    static int sequenceSetId(const Nal &sps);
    static int pictureSetId(const Nal &pps);
    // What a sequence parameter set says of the pictures a decoder makes of it.
    struct Coding
    {
        int profile = 0;        // profile_idc
        int chroma = 1;         // chroma_format_idc: 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
        int lumaDepth = 8;      // bits
        int chromaDepth = 8;
        bool framesOnly = true; // no field pictures and no frame/field adaptive macroblocks
        bool adaptiveFields = false; // frame/field adaptive macroblocks (MBAFF)
        int widthInMbs = 0;          // the coded size: macroblocks across, and map units down
        int heightInMapUnits = 0;
        // The pictures a decoder must hold back to show them in order, and the pictures it keeps, as the
        // video usability information says (-1: it does not say); where the first is written, in bits
        // of the payload.
        int reorder = -1;
        int decodeBuffering = -1;
        int reorderAt = -1;
    };
    // Reads `sps`; false when unreadable.
    static bool readCoding(const Nal &sps, Coding &coding);
    // Whether a sequence parameter set codes frames only (no fields, no frame/field adaptive coding);
    // false when unreadable.
    static bool framesOnly(const Nal &sps);
    // What a slice header's syntax depends on, of a sequence parameter set.
    struct SequenceFields
    {
        int id = -1;
        int chromaFormat = 1; // chroma_format_idc
        bool separateColourPlanes = false;
        int log2MaxFrameNum = 4;  // bits of frame_num
        int pocType = 0;          // pic_order_cnt_type
        int log2MaxPocLsb = 4;    // bits of pic_order_cnt_lsb (type 0)
        int maxRefFrames = 0;     // max_num_ref_frames
        bool gapsAllowed = false; // gaps_in_frame_num_value_allowed_flag
        bool framesOnly = false;  // frame_mbs_only_flag
        Coding coding;            // the rest of what it says of the pictures
    };
    // What a slice header's syntax depends on, of a picture parameter set.
    struct PictureFields
    {
        int id = -1;
        int sequenceSet = -1;
        bool cabac = false;          // entropy_coding_mode_flag
        bool bottomFieldPoc = false; // bottom_field_pic_order_in_frame_present_flag
        int sliceGroups = 1;
        int refIdxDefault[2] = {1, 1}; // num_ref_idx_l0/l1_default_active
        bool weightedPred = false;
        int weightedBipred = 0;
        bool deblockingControl = false; // deblocking_filter_control_present_flag
        bool redundantPicCount = false; // redundant_pic_cnt_present_flag
    };
    // Read a parameter set's fields; false when unreadable.
    static bool readSequenceSet(const Nal &sps, SequenceFields &fields);
    static bool readPictureSet(const Nal &pps, PictureFields &fields);

    // `sps` saying that a decoder holds back `reorder` pictures to show them in order (and keeps at least
    // as many); empty when it says nothing of reordering, or is unreadable.
    static Nal withReorder(const Nal &sps, int reorder);
    // Why one decoder could not play from pictures of the `source` set into those of the `seam` set
    // (another chroma format or bit depth, interlaced against progressive coding); nullptr when it can.
    static const char *mismatch(const Nal &source, const Nal &seam);
    // The ids used by any sequence or picture set: a free one is safe for a new pair.
    std::vector<bool> usedIds() const;

    // Whether a packet holds an IDR picture (`nalLengthSize` 0: start codes, here and below).
    static bool holdsIdr(const uint8_t *data, size_t size, int nalLengthSize);
    // Whether a packet carries a sequence parameter set in band.
    static bool holdsSequenceSet(const uint8_t *data, size_t size, int nalLengthSize);
    // Whether a length-prefixed packet holds a picture no other refers to (its slices' nal_ref_idc is
    // 0) and no parameter set: a decoder may pass it by where its picture is not wanted.
    static bool disposable(const uint8_t *data, size_t size, int nalLengthSize);
    // Replaces, in a packet framed by `nalLengthSize`-byte lengths (0: start codes), each NAL unit equal
    // to a pair's first with its second. False when out of memory.
    static bool replaceUnits(AVPacket *packet, int nalLengthSize, const std::vector<std::pair<Nal, Nal>> &replacements);
    // Turns a packet of start-code data into length-prefixed NAL units (`nalLengthSize` bytes each): in
    // place where every start code is as long as a length (as an encoder writes most pictures), else into
    // a new buffer; a packet that does not begin with a start code is left as it is. False when out of
    // memory.
    static bool toLengthPrefixed(AVPacket *packet, int nalLengthSize);

private:
    uint8_t m_header[4] = {};
    int m_nalLengthSize = 4;
    std::vector<Nal> m_sps;
    std::vector<Nal> m_pps;
    std::vector<uint8_t> m_rest; // the profile extension after the picture sets, kept as it was
};

} // namespace engine
