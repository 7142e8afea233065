#pragma once
// A frame-exact cut of an H.264 or HEVC stream that re-encodes only what it must: the pictures from the
// cut start to the next key frame (the head) and from the last key frame to the cut end (the tail), with
// libx264 or libx265 matched to the source; every packet between is copied as it is. Where the tail's
// packets, in decode order, hold no picture shown after the cut end before the last one kept (no picture
// coded out of order across the end), nothing kept can refer to what is left out: the tail is copied too.
// Where some are, the tail's packets are copied up to the last point where every picture before it is
// complete and shown, and only the few pictures after it are encoded.
//
// Each part is decoded and encoded on threads of its own (SeamEncoder), by an encoder sized for a few
// seconds of pictures; the head's decoder starts on the packets plan() reads, while the encoder opens
// and the conversion sets up its output. The copy goes on once the head's packets are written (reading
// ahead meanwhile was measured to gain nothing: writing is most of a copy's cost, and the held packets
// cost twice their size in memory). A head is one run of pictures, not closed segments encoded side by
// side: each segment's key picture spends what the rate cap leaves the seam (a near-still 1080p head
// in two segments ran half a buffer over the cap) and each segment's decoder and encoder hold ~45 MB
// at 1080p, for no measured gain on a busy machine. Both parts' encoders have the same settings, so they carry
// one pair of parameter sets of their own, with an id the source does not use, in the output's codec
// configuration after the source's (so its stream description stands) and repeated in-band on each part's key
// frame. One decoder thus plays through both seams, and pieces cut from one source carry the same sets.
// HEVC seams carry their sets in band under the source's ids instead (see HevcConfiguration), and the
// source's sets are put back in band on the first copied key frame after a seam.
//
// An H.264 copy that starts on a key frame that is not an IDR picture (an I picture at a recovery point:
// an open GOP) makes it one, and renumbers the pictures copied after it (see AvcIdrRewriter), whether
// the stream's sets are in its configuration or in band; its leading pictures are encoded with the
// head, as HEVC's.
// A stream with its sets in band (start codes, as MPEG-TS, program streams and AVI carry H.264 and HEVC)
// is cut alike: its packets are copied as they came, the seams keep their encoder's start codes and sets,
// and the description gets the source's sets (and the seams') after start codes, from which mp4 and
// Matroska writers make their records and turn every packet into lengths. Where the stream's
// configuration holds no sets, they are read from its first key frame; the first copied key frame after
// a seam gets them in band where it does not carry them itself.
//
// MPEG-1, MPEG-2 and MPEG-4 Part 2 seams are made by FFmpeg's own encoders matched to the stream (see
// MpegVideoSeams): the stream carries its headers in band, so its description stays the source's. An
// MPEG-4 stream in AVI whose B-frames are packed DivX style is unpacked as it is read (see
// Mpeg4Unpacker): the cut plans, copies and encodes the unpacked stream, and its description loses the
// packed mark. The B-pictures that follow the copy's first key frame but show before it are encoded
// with the head. An MPEG-4 picture stored in AVI without a presentation time (one coded before
// B-pictures that show before it) waits for the next such picture, whose decode time is its
// presentation time (see Mpeg4PictureTimes). H.264 stored without presentation times (AVI with
// B-frames; a program stream's pictures that share a packet) gets them from its pictures' order (see
// AvcPictureTimes): each packet waits until its time is known.
//
// VP8 and VP9 seams are made by libvpx matched to the stream (see VpxSeams): neither codec reorders its
// pictures or carries parameter sets, and each key frame resets every reference, so only the head is
// encoded (the tail's packets are copied up to the last picture kept) and the description stays the
// source's.
//
// plan() decides, before anything is written, whether the cut can be made so, and logs why not: the
// caller then re-encodes the whole range as before. After plan() succeeded, the caller seeks to the
// cut start and hands every packet of the video stream to handle(), in file order, then calls finish().
#include "engine/AvcConfiguration.h"
#include "engine/AvcIdrRewriter.h"
#include "engine/AvcPictureTimes.h"
#include "engine/Encoder.h"
#include "engine/FFmpeg.h"
#include "engine/HevcConfiguration.h"
#include "engine/InputFile.h"
#include "engine/Mpeg4PictureTimes.h"
#include "engine/Mpeg4Unpacker.h"
#include "engine/MpegVideoSeams.h"
#include "engine/NalFraming.h"
#include "engine/SeamEncoder.h"
#include "engine/VpxSeams.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SmartCut
{
public:
    // Writes one output packet: its timestamps are the input stream's, on the input's own timeline.
    using WriteFunction = std::function<int(AVPacket *)>;

    // `write` takes the video's packets; `stop` (may be null) ends the seams' work and the waits for it.
    SmartCut(InputFile &input, int videoStream, WriteFunction write, const std::atomic<bool> *stop = nullptr)
        : m_input(input), m_stream(videoStream), m_write(std::move(write)), m_stop(stop)
    {
    }

    // Whether the range [cutStart, cutEnd) of the video (file time, microseconds; cutEnd 0 = to the end)
    // can be cut smartly: an H.264 (progressive or interlaced) or progressive HEVC stream with readable
    // parameter sets (in its configuration or in band), key frames that are IDR pictures (with no pictures
    // shown before them) where the copy starts and stops, or open GOPs the copy can make a clean start of,
    // and seam encoders that open with the source's profile, level, size, pixel format (chroma and bit
    // depth), interlacing and colour; H.264 stored without presentation times only where its pictures'
    // order gives them (see AvcPictureTimes); MPEG-2, MPEG-4, VP8 and VP9 streams that their classes'
    // encoders match (see MpegVideoSeams, VpxSeams). A range with no key frame inside is encoded whole by the matched encoder (so pieces of one source stay joinable
    // by copy). Reads the input (seek again afterwards). A refusal is logged with its reason.
    bool plan(int64_t cutStart, int64_t cutEnd);
    // Before plan(): the seams are encoded at about `bitsPerSecond` (the source's own rate) instead of
    // at a constant high quality, where their size matters more than their look (a size-limited piece,
    // whose seam may be most of it). 0 = the constant quality.
    void setBitRate(int64_t bitsPerSecond) { m_bitRate = bitsPerSecond, m_rateIsCap = false; }
    // Before plan(): the seams keep their high quality but never run above about `bitsPerSecond` (the
    // source's own rate), so that no piece is much larger than the part of the source it holds.
    void setRateCap(int64_t bitsPerSecond) { m_bitRate = bitsPerSecond, m_rateIsCap = true; }
    // Before plan(): plan() only decides, starting nothing (no seam threads, no encoder kept open), for
    // a job that plans several cuts before it writes any of them; begin() starts this one when its turn
    // comes, after which the caller seeks to the cut start and hands its packets as after plan().
    void setDeferred() { m_deferred = true; }
    // Starts a deferred cut. MEDIA_OK or below 0.
    int begin();
    // Before plan(): where the next picture comes more than a frame after the cut start (a still of a
    // variable-rate recording), the cut starts with the picture on screen there, which the head encodes;
    // its timestamp stays its own (before the cut start), for the caller to place at the cut start.
    void setHoldsPictureOnScreen() { m_holdsOnScreen = true; }
    // After plan(): whether the cut starts with such a held picture (firstFrameTime() before the start).
    bool holdsPicture() const { return m_held; }
    // Whether streams of `codec` are cut so at all (H.264, HEVC, MPEG-1, MPEG-2, MPEG-4 Part 2, VP8, VP9).
    static bool cuts(AVCodecID codec);
    // Why a stream of a codec cuts() does not take is re-encoded whole: said alike by every job.
    static const char *const kOtherCodecs;
    // Whether `format` carries the merged parameter sets (mp4, mov, m4v, 3GP, Matroska, FLV).
    static bool fits(const AVOutputFormat *format);
    // Whether `format` carries seams of the `source` stream: MPEG-1, MPEG-2 and MPEG-4 bring their headers in
    // band, and VP8 and VP9 need none, so every container that takes the codec does; H.264 and HEVC with
    // their sets in band (start codes) go on so in MPEG-TS (and M2TS), AVI and program streams too.
    static bool fits(const AVOutputFormat *format, const AVCodecParameters *source);
    // Whether an H.264 or HEVC stream's packets carry start codes with the parameter sets in band (no
    // configuration record): as MPEG-TS, program streams and AVI carry them.
    static bool setsInBand(const AVCodecParameters *source);

    // Threads for the seams' decoder and encoder (chosen by plan()).
    struct Threads
    {
        int decoder = 1;
        int encoder = 1;
    };

    // The file time and timestamp of the first picture kept: the output's time 0.
    int64_t firstFrameTime() const;
    int64_t firstFrameTs() const { return m_firstKept; }

    // Puts the merged codec configuration into a copy of the source's stream parameters.
    int describe(AVCodecParameters *parameters) const;
    // Takes the next packet of the video stream and writes what it completes.
    int handle(AVPacket *packet);
    // Past the cut end: the caller may stop reading the video.
    bool done() const { return m_phase == Phase::Done; }
    // At the end of the input: writes what the seam encoders still hold.
    int finish();

private:
    enum class Phase { Head, Leading, Copy, Tail, Done };
    struct KeyFrame
    {
        int64_t pts = AV_NOPTS_VALUE;
        bool idr = false;
    };

    // What the plan reads of a video packet.
    struct ScannedPacket
    {
        int64_t pts = AV_NOPTS_VALUE;
        int64_t decodeTs = AV_NOPTS_VALUE; // dts, else pts
        int64_t decodedFrom = AV_NOPTS_VALUE; // no later than its decoding (see decodedFrom())
        bool key = false;
        bool idr = false;
        int size = 0; // bytes
    };

    bool refuse(const char *reason) const;
    // Reads on to the next packet of the video stream (moved to the end of `keep`, if given); false at
    // the end or on an error.
    // The seams' parameter sets (`sets`, start codes) as the output carries them: their sequence sets
    // saying the reordering the source's say. Notes the rewritten ones for the seams' packets; false
    // when one cannot be rewritten.
    bool matchReorder(const AvcConfiguration &source, const AvcConfiguration &seams, std::vector<uint8_t> &sets);
    // A seam encoder's picture, colour and timing as the source's, with no reordering.
    void matchSource(AVCodecContext *c) const;
    // Sets a seam encoder's rate control; true where it codes at the seams' constant quality (under the
    // cap, if one is set), false where it is held to the source's rate.
    bool holdRate(AVCodecContext *c) const;
    // The seams' rate-control buffer under a rate cap (bits).
    int64_t capBuffer() const;
    bool readVideo(ScannedPacket &scanned, std::vector<PacketPtr> *keep = nullptr);
    bool checkStream();
    bool scanStart();
    bool scanEnd();
    // Sets m_tailCopied and m_tailFrom from the pictures of the tail's packets in decode order, of which
    // the first `limit` may be copied.
    void copiedTailRun(const std::vector<int64_t> &order, size_t limit);
    // Opens a seam encoder; `sets` gets its parameter sets (start codes; HEVC: none, they are in band).
    // Runs on a part's encoding thread: it reads the source as plan() found it (m_source), never the
    // input, which the caller's thread reads on meanwhile.
    int openEncoder(Encoder &encoder, std::vector<uint8_t> &sets);
    int openHevcEncoder(Encoder &encoder);
    bool checkHevcStream();
    // Reads the parameter sets from the stream's first key frame, where its configuration holds none.
    void learnSets();
    // H.264: why a key frame's sequence sets (in band, or new ones beside the packet) refuse the cut: a
    // coded size other than the source's, which the seams' encoder is not opened for; nullptr if none.
    const char *avcPacketRefusal(const AVPacket *packet) const;
    // HEVC: the same, of a key frame's sequence sets against the source's first (its coded size and
    // conformance window).
    const char *hevcPacketRefusal(const AVPacket *packet) const;
    bool checkMpegStream();
    bool checkVpxStream();
    // H.264, the codec whose parameter sets and reference pictures the cut follows itself.
    bool avc() const { return !m_hevc && !m_mpeg && !m_vpx; }
    // MPEG-4: whether the first key frame's own headers say its B-frames are packed, where the stream's
    // description holds no user data. Reads the input (and may open it afresh: take stream() anew).
    bool packedInBand();
    // MPEG-4 (see Mpeg4PictureTimes), and H.264 timed by its pictures' order (see AvcPictureTimes): takes
    // a video packet in decode order (nullptr: the input's end). 0 where it passes on, 1 where it waits
    // for its time (or for one before it to get its), below 0 on an error; the packets whose times are
    // known then wait in m_timed.
    int timeUntimed(const AVPacket *packet);
    void forgetUntimed();
    // MPEG-4 with packed B-frames: unpacks a packet as it is read (see Mpeg4Unpacker). MEDIA_OK, 0 where
    // the packet is left out, or below 0.
    int unpack(AVPacket *packet);
    // The source's stream description; MPEG-4 unpacked: the unpacked stream's.
    const AVCodecParameters *sourceParameters() const;
    // Whether packets wait for their times.
    bool untimedWaiting() const { return m_mpeg4Times.holds() || m_pictureTimes.holds(); }
    // H.264 whose packets may come without presentation times (AVI with reordering, program streams):
    // times them by their pictures' order where it can be read, else notes why not.
    void checkPictureTimes();
    // Refuses a stream whose packets come without timestamps, with the reason they cannot be derived.
    // Whether the stream's first pictures include one without a presentation time (reads from the
    // start; the caller seeks afterwards).
    bool untimedAtStart();
    // Reads the stream from its start and hands its video packets, in file order, to `look` while it
    // returns true (within the scan's limit). The caller seeks afterwards.
    void scanFromStart(const std::function<bool(const AVPacket *)> &look);
    bool refuseUntimed() const;
    // Handles the packets m_timed holds, then `packet` (may be null).
    int handleWaited(AVPacket *packet);
    int handleTimed(AVPacket *packet);
    // finish() once the packets waiting for a time are handled.
    int finishParts();
    // Whether a packet holds an IDR picture.
    bool holdsIdr(const AVPacket *packet) const;
    // Writes a copied key frame that follows a seam: HEVC gets the source's parameter sets back first.
    int writeKeyAfterSeam(AVPacket *packet);
    // H.264: checks, from the packets read since the seek, that the copy can start on the key frame
    // `key` (not an IDR picture) and renumber what it copies after it; `leading` are its leading
    // pictures, `next` (may be null) the first picture after them. Reads on until the renumbering
    // settles, after which the rewriter refuses nothing: the copy then never fails on a picture the
    // check did not read. Keeps the rewriter as it was before the key frame, for the copy.
    bool checkIdrRewrite(AvcIdrRewriter &scanner, const PacketPtr &key, std::vector<PacketPtr> &leading,
                         const AVPacket *next);
    // MPEG-2, MPEG-4: the copy's first key frame waits while the pictures after it that show before it go to the
    // head; the first that shows after it ends the head, which is written before the key frame.
    int holdKey(AVPacket *packet);
    int releaseKey();
    // Gives a packet without a presentation time the one its place in its GOP implies (MPEG-2), or its
    // decode time (a stream without reordering).
    void fillTime(AVPacket *packet);
    // Writes a copied packet (the copy's first key frame as writeKeyAfterSeam does).
    int writeCopied(AVPacket *packet);
    // Ends the leading pictures of the key frame the copy starts on, and goes on with that key frame.
    int endLeading();
    // Handles a packet from the key frame the copy starts on (Copy and Tail phases).
    int handleCopied(AVPacket *packet, bool lastSent);
    // Starts the decoding of an encoded part (the head, or the tail).
    int startPart(bool head);
    // Starts its encoding, with the encoder plan() opened if it is still unused, else with another
    // opened on the part's encoding thread.
    int startEncoding();
    // Hands `packet` to the part being encoded and writes the packets it has ready.
    int feed(const AVPacket *packet);
    // Writes one seam packet, with its decode time and duration.
    int writeSeam(AVPacket *packet);
    // Ends the input of an encoded part, which finishes on its own threads.
    int drainPart();
    // Waits for the part drained last (if any) and writes its packets.
    int completePart();
    // Whether a picture at `ts` is at or after the cut end.
    bool pastEnd(int64_t ts) const;
    // A time no later than the packet's decoding: its dts, else (the first packets after a seek in a
    // container that stores presentation times only, as Matroska does) its pts less the longest reorder
    // a stream may have, since a picture shown after the end may still come before one shown inside.
    int64_t decodedFrom(const AVPacket *packet) const;
    int64_t fileTime(int64_t ts) const { return m_input.toFileTime(m_stream, ts); }

    InputFile &m_input;
    int m_stream;
    WriteFunction m_write;
    const std::atomic<bool> *m_stop;
    int64_t m_cutStart = 0;
    int64_t m_cutEnd = 0;
    int m_nalLength = 4; // of the source's packets (0: start codes)
    AvcConfiguration m_configuration; // the source's parameter sets and the seams'
    AvcConfiguration m_sourceConfiguration; // the source's parameter sets
    bool m_hevc = false;
    bool m_interlaced = false; // H.264 coded in fields or frame/field adaptive macroblocks
    HevcConfiguration m_hevcConfiguration;  // HEVC: the source's parameter sets
    bool m_mpeg = false;                    // MPEG-1, MPEG-2 or MPEG-4 Part 2 video
    bool m_mpeg4 = false;                   // MPEG-4 Part 2
    bool m_vpx = false;                     // VP8 or VP9
    std::string m_packetWhy;                // why a packet the scans read refuses the cut
    Mpeg4Unpacker m_unpacker;               // MPEG-4 with packed B-frames: unpacks them as they are read
    Mpeg4PictureTimes m_mpeg4Times;         // MPEG-4: packets waiting for a presentation time
    std::deque<PacketPtr> m_timed;          // MPEG-4, H.264: packets given theirs, to be handled
    bool m_timesByOrder = false;            // H.264: presentation times from the pictures' order
    AvcPictureTimes m_pictureTimes;         // for that, the packets waiting for them
    std::string m_untimedWhy;               // why a stream that may lack them is not timed so
    int m_gop = 0;                          // MPEG-2, MPEG-4: the source's pictures from one key frame to the next
    PacketPtr m_heldKey;                    // MPEG-2, MPEG-4: the copy's first key frame, made a clean start
    int m_gopIndex = -1; // MPEG-2: the packet's place in decode order from the last key frame (-1: none)
    int64_t m_firstKept = AV_NOPTS_VALUE;   // timestamps of the input stream
    int64_t m_copyStart = AV_NOPTS_VALUE;   // the key frame the copy starts on (none: all is encoded)
    int64_t m_copyEnd = AV_NOPTS_VALUE;     // the key frame the copy stops before, or the tail's copied run
                                            // starts on (none: to the cut end)
    bool m_headNeeded = false;              // pictures before m_copyStart are kept
    bool m_leadingKept = false;             // some of them are coded after it (an open GOP)
    PacketPtr m_key;                        // m_copyStart's packet, held while its leading pictures pass
    bool m_rewritesIdr = false;             // H.264: m_copyStart is not an IDR picture and becomes one
    AvcIdrRewriter m_idr;                   // for that, what the copy writes
    PacketPtr m_cleanKey;                   // m_copyStart made an IDR picture, until written (m_key stays
                                            // the source's, for the tail's decoder)
    PacketPtr m_scanned;                    // H.264: the last video packet the scan read
    bool m_tail = false;                    // pictures from m_tailFrom to the cut end are encoded
    int64_t m_tailFrom = AV_NOPTS_VALUE;    // the first picture the tail encodes
    int m_tailCopied = 0;                   // packets from m_copyEnd on copied before the tail's encoding
    int m_tailToCopy = 0;                   // of those, still to come
    int64_t m_lastTailDts = AV_NOPTS_VALUE; // the last written after the tail's copied run began
    int64_t m_headDelay = 0;                // pts - dts of the key frame the copy starts on
    int64_t m_frameTicks = 1;               // one frame in stream ticks
    Phase m_phase = Phase::Head;
    int64_t m_delay = 0; // pts - dts of the key frame next to the part being encoded
    Threads m_threads;
    int64_t m_bitRate = 0;                // the seams' rate; 0 = constant quality
    int64_t m_keyBits = 0;                // the largest source key picture the scans met, in bits
    bool m_rateIsCap = false;             // m_bitRate caps a constant quality
    int m_setId = 1;                      // of the seams' parameter sets
    std::vector<uint8_t> m_sets;          // the seams' parameter sets (start codes)
    // The seams' sequence sets as their encoder writes them, and as the output carries them.
    std::vector<std::pair<AvcConfiguration::Nal, AvcConfiguration::Nal>> m_reorderedSets;
    Encoder m_opened;                     // opened by plan(), for the first part encoded
    std::vector<PacketPtr> m_prefeed;     // the head's packets read by the plan's scan
    std::vector<int64_t> m_prefed;        // the timestamps of those handed to the head's decoder
    size_t m_prefedAt = 0;                // of those, handed again by the caller
    // The stream's description, time base and frame rate as plan() found them, for the seams' encoders
    // (a program stream's reader may add streams as it reads, and a rewind opens the file anew).
    CodecParametersPtr m_source;
    AVCPBProperties m_sourceBuffer{}; // its decoder buffer (buffer_size 0: not stated)
    HdrLight m_light;                 // its HDR10 light data
    AVRational m_sourceTimeBase{0, 1};
    AVRational m_sourceRate{0, 1};
    bool m_finishing = false;             // a part's input has ended; its packets are still to come
    bool m_encoding = false;
    bool m_deferred = false; // see setDeferred()
    bool m_holdsOnScreen = false; // see setHoldsPictureOnScreen()
    bool m_held = false;          // see holdsPicture()
    PacketPtr m_packet;
    // The part being encoded (a tail starts with a key picture). Last, so that it is destroyed first: its
    // threads, which read the members above (the encoder opens on one), are joined before those go.
    std::unique_ptr<SeamEncoder> m_seams;
};

} // namespace engine
