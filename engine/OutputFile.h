#pragma once
// The mux stage: writes one output file under a hidden temporary name beside its final path, and
// renames it there only when the job succeeds. A file already at the final path is never touched.
// Keeps a running estimate of the finished file's size, so a job can stop before a size limit.
//
// The temporary file has an unpredictable name and is created by us, exclusively and without
// following links, inside the output folder (held open, so a folder renamed meanwhile changes
// nothing); the muxer writes to it through our own AVIOContext, and it is published under the final
// name without following or replacing anything there. While it is written it holds a lock, so that
// the next job in the folder can tell it from the leftover of a killed job (which it removes), and
// writing fails within a second once the folder or the temporary file has been deleted.
#include "engine/FFmpeg.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace engine {

class InputFile;

class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile(); // removes the temporary file unless finish() succeeded
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Whether `path` may be written: no file there yet, its folder exists, and the folder's file system
    // takes a name that long. MEDIA_OK or MEDIA_ERR_OUTPUT.
    static int checkPath(const std::string &path);

    // Allocates the muxer for `format` and opens the temporary file. The stop flag wakes blocked writes.
    int open(const std::string &path, const AVOutputFormat *format, const std::atomic<bool> *stop);
    AVFormatContext *context() const { return m_context.get(); }

    // Adds a stream that the opened `encoder` fills (its parameters, time base and frame rate).
    int addStream(const AVCodecContext *encoder, AVStream *&stream);
    // Adds a stream that copies the packets of `input` (its parameters, time base and frame rate; in AVI,
    // whose pictures each take a slot of one length, the pictures' rate as the time base), with
    // what it carries beside them: its sample entry (see keepSampleEntry) and every tag of its own (its
    // title and language, the mov family's handler name, the flag of a VP8/VP9 alpha channel, whose
    // pictures ride in the packets' side data). Elsewhere the muxer picks its tag.
    int addCopiedStream(const AVStream *input, AVStream *&stream);
    // Makes a copied sound `stream` state the rate and channels of its first frame, where the source's
    // header states another (a range of a broadcast that changed its sound's format part-way). Before
    // writeHeader().
    static void stateSoundFormat(AVStream *stream, int sampleRate, const AVChannelLayout &layout);
    // Keeps `from`'s sample entry (hvc1 or hev1, avc1 or avc3) for `to` of the same codec in the mov
    // family, whose muxer would otherwise write its own default (hev1 for HEVC, which some players
    // refuse); an H.264 stream with an avcC record gets avc1 (never an AVC-Intra entry, which would
    // leave its parameter sets out: `to`'s pixel format is left unsaid). Before writeHeader().
    void keepSampleEntry(const AVStream *from, AVStream *to) const;
    // Keeps the timecode of the source's video `from` (the stream's, else the file's) for `to`, moved on
    // to the first picture at or after `since` (microseconds after `from`'s first picture), so that the
    // output's first picture carries its own. The mov family writes it as a timecode track. Before
    // writeHeader().
    static void carryTimecode(const AVFormatContext *source, const AVStream *from, AVStream *to,
                              int64_t since);
    // Keeps `picture`, a source's cover (an attached picture stream), where the container holds one: as
    // an attached picture in mp3, mp4, m4a and FLAC, as an image attachment in Matroska; elsewhere
    // nothing is added. Before writeHeader(), which writes it.
    int addCover(const AVStream *picture);
    // The same for the first cover `source` holds, if any.
    int addCoverOf(const AVFormatContext *source);
    // Keeps the chapters of `source` that play within [from, to) of its timeline (microseconds, `to` 0
    // = to its end), placed from `at` on the output's: one begun before `from` starts at `at`, each ends
    // at `to` at the latest, and their titles go with them. Called for each range the output holds, in
    // order, before writeHeader(); a chapter that goes on across a seam of one file (a removal inside
    // it) stays one. The mov family and Matroska store them when the file is finished, cut at its written
    // end (a piece of a split by size ends before its range does); other muxers that take chapters get
    // them in the header, the rest none.
    void keepChapters(const InputFile &source, int64_t from, int64_t to, int64_t at);
    // Keeps a source's container tags (recording date, place, title, artist, album...), less those that
    // describe the source file itself (its brands, the program that wrote it) and its timecode, which
    // goes with the video (carryTimecode). Before writeHeader().
    void copyTags(const AVDictionary *tags);
    // Keeps what a stream's tags say of its recording and its content: its creation time, language and
    // title (a track named "Commentary" still holds the commentary once encoded).
    static void copyStreamTags(const AVStream *from, AVStream *to);
    // A stream's extradata less what a muxer writes anew for it: a timed-text (mov_text) entry's bit-rate
    // boxes, which the mp4 family's reader hands on and its writer adds again (so two copies of one
    // track compare alike, and a copy does not gather one more box each time). Other streams' as is.
    static std::vector<uint8_t> ownExtradata(const AVCodecParameters *p);
    // Keeps a stream's mastering-display and light-level data (HDR10), which the container carries: its
    // side data, or what its HEVC configuration's SEI messages state (see HdrLight).
    static int copyLight(const AVStream *from, AVStream *to);
    // Keeps a copied picture's stored orientation (its display matrix), for a container that carries it.
    static int copyOrientation(const AVStream *from, AVStream *to);
    // Whether the container stores a picture's orientation (the QuickTime family's display matrix), so
    // that a turned picture may be copied as it is stored.
    static bool carriesOrientation(const AVOutputFormat *format);
    // Whether the container hides pictures placed before the start (an edit list), so that a copy may
    // start on a key frame before the first picture shown.
    static bool hidesLeadIn(const AVOutputFormat *format);
    // Whether the container stores each sound packet's time, so that sound may start before the
    // pictures' 0 and stay beside them (not AVI, whose sound plays from its first byte on).
    static bool timesSoundPackets(const AVOutputFormat *format);
    // Whether a player hears the sound encoder's lead-in (its initial padding) before the sound: where
    // packets carry no times, unless the file states the delay for the decoder to skip, as an MP3's
    // header does (its writer takes it from the stream's initial padding).
    static bool playsEncoderLead(const AVOutputFormat *format);
    // Whether packets of `sound` timed before the pictures' 0 can be written beside them: ASF keeps
    // their times (keepTimesBeforeStart); elsewhere the muxer moves every stream on past them. In AVI,
    // whose sound plays from its first byte, the muxer holds its first picture over them and shows the
    // next on the following whole frame (unless keepFirstSlot turned that shift off): measured for WMA
    // only, so only WMA starts there before 0. Opus and AAC, whose decoders yield sound from their first
    // packet (wrong at first), start before 0 only where it is hidden: behind mp4's and mov's edit list,
    // and for Opus in Matroska behind its pre-skip (see stateOpusDelay).
    // MP3 in its own file does, behind the delay its header states (stateMp3Gaps).
    static bool takesSoundBeforeStart(const AVOutputFormat *format, AVCodecID sound);
    // Where the output's sound ends (microseconds on its timeline; 0 = where its packets do), for a
    // container that can state it (MP3: stateMp3Gaps; the mp4 family: endSoundThere).
    void setSoundEnd(int64_t us) { m_soundEnd = us; }
    // Lets packets timed before 0 keep their times where the container can store them (ASF, within
    // its preroll), so the pictures still start at 0; elsewhere the muxer moves every stream on past
    // them. Before writeHeader().
    void keepTimesBeforeStart();
    // AVI times pictures by their slots and sound by its bytes: the muxer's shift of every stream past
    // sound timed before 0 (an encoder's priming, a copied packet that plays across the range start: a
    // part of a frame) would leave the pictures an empty slot after the first. Turns that shift off in
    // AVI, whose sound starts where its bytes do, negative times or not. Before writeHeader().
    void keepFirstSlot();
    // AVI plays its sound from its first byte, whatever its packets' times, and shows each picture on
    // its slot: makes copied `sound` start where its first packet is timed instead, by stating it in the
    // stream's header, where readers place that packet (FFmpeg's and the player's; to the stream's own
    // unit there, a sound frame). Where that is before the file's start (a packet timed before 0, such
    // as an encoder's priming, which AVI plays), the pictures (startLater()) start as much later
    // instead, on their own slots. The sound's packets go to the muxer from 0. For the compressed
    // sound whose frames each stand alone in a chunk (MP3, MP2, AAC, AC-3, DTS): the stream is then
    // written without a fixed sample size, which FFmpeg's reader would multiply the start by. Elsewhere
    // nothing (false). Before writeHeader().
    bool startAtFirstTime(AVStream *sound);
    // The sound of startAtFirstTime() starts `later` microseconds after its first packet's time; the
    // other way round, `pictures` start later. After writeHeader(), before write().
    void startLater(int64_t later, const AVStream *pictures);
    // Whether the muxer writes the chapters it is given when the file is finished (when none came with
    // the header): the mov family and Matroska.
    static bool writesChaptersLast(const AVOutputFormat *format);
    // Whether the muxer is the QuickTime one (mp4, mov, 3gp and their kin), with its own options.
    static bool movFamily(const AVOutputFormat *format);
    int writeHeader();
    // Writes one packet (its time stamps in the stream's time base), taking its data. Decode times that
    // do not increase (a demuxer that gives two packets one time, a seam that meets the copy) are moved
    // on, as players read them; a packet the muxer still refuses fails with MEDIA_ERR_GENERIC, since
    // the disk is not at fault.
    int write(AVPacket *packet);
    // The estimated size of the finished file if a packet of `bytes` were written now.
    int64_t sizeWith(int64_t bytes) const;

    // Writes the trailer, closes the file and moves it to its final path. MEDIA_OK or below 0; on
    // failure nothing is left behind.
    int finish();

    // Closes and removes the temporary file now (the destructor would do it later). Idempotent.
    void discard();

private:
    int createTemporary();
    // Removes the temporary files that killed jobs left in the folder: names of our pattern only,
    // regular files of this user, untouched for a minute, and held by no running job.
    void removeLeftovers() const;
    // MEDIA_ERR_OUTPUT once the folder or the temporary file is gone (checked a few times a second).
    int checkStillThere();
    // The temporary name still holds the regular file we created.
    bool isOurs() const;
    // Moves the temporary file to the final name; never replaces what is there.
    int publish();
    // Detaches and frees our AVIOContext; false when a write or the last flush failed.
    bool closeIo();
    int64_t overheadPerPacket(int64_t bytes) const;
    // Puts the packet's decode time after the last one of its stream, and no later than its
    // presentation time where the two disagree.
    void orderTimes(AVPacket *packet);
    // Matroska: the muxer states an Opus stream's pre-skip (its CodecDelay) but stores the packets'
    // times as given, while readers take the pre-skip off them; it is put on here, so that the sound
    // is read back at the times it was written with, beside the pictures.
    void addCodecDelay(AVPacket *packet) const;
    // Matroska: a copied Opus stream's pre-skip is made what its first packet plays before 0 (the
    // stream's own pre-skip from its start; a cut's warm-up packets), so that the decoder drops exactly
    // those samples and the sound is heard from 0 on. The header is written before that packet is
    // known, so it states a placeholder of the same size, which finish() overwrites (without the
    // muxer's checksums, which would then be wrong).
    // The muxer also counts that pre-skip into the durations it states (the file's, the track's tag):
    // finish() takes it off them again, from the ends the packets were written with (m_ends).
    void stateOpusDelay(const AVPacket *packet);
    // An MP3 file states how many samples at its start and its end a player leaves out (the encoder's
    // delay and padding: the muxer writes them from the first and the last packet's skip counts). Sound
    // written before 0 (the frames a copied cut's decoder needs first) and past the end set by
    // setSoundEnd is left out so, and the file plays its range to the sample. 1 to write the packet,
    // 0 to leave it out (before 0 by more than the header can state), or below 0.
    int stateMp3Gaps(AVPacket *packet);
    // The mp4 family states where a track ends by its last sample's length (its edit list ends there):
    // a sound packet that plays past the end set by setSoundEnd is made to last up to it.
    void endSoundThere(AVPacket *packet) const;
    int correctOpusDelay();
    int correctDurations(std::vector<uint8_t> &header);
    // FLAC: what the muxer's stream header says (the stream's description, then what the encoder's last
    // packet brought), and the samples written; finish() makes the header's count true.
    void followFlacHeader(const AVPacket *packet);
    int correctFlacLength();
    // startAtFirstTime: takes the stream's start off its packets, and writes it into its header.
    void takeStart(AVPacket *packet);
    int stateStarts();
    // Gives the muxer the kept chapters that start before `end` (output microseconds), ending there at
    // the latest.
    int putChapters(int64_t end);

    OutputFormatPtr m_context;
    PacketPtr m_cover; // written right after the header
    std::vector<int64_t> m_lastDts; // per stream: the decode time last written
    // startAtFirstTime: the sound stream, its pictures', the delay asked, and once the sound's first
    // packet came, its time (microseconds) and what is taken off its packets' times (its time base).
    int m_startSound = -1;
    int m_startPictures = -1;
    int64_t m_startLater = 0;
    int64_t m_soundFirst = AV_NOPTS_VALUE;
    int64_t m_soundShift = 0;
    struct OpusDelay
    {
        int stream;
        int64_t samples; // at 48 kHz; -1 until the first packet
        int64_t stated;  // the source's pre-skip, for a stream that gets no packet
    };
    std::vector<OpusDelay> m_opusDelays; // see stateOpusDelay()
    std::vector<int64_t> m_ends;         // per stream: the latest packet end, in its time base, as given
    struct Chapter
    {
        int64_t start; // output microseconds
        int64_t end;
        std::vector<std::pair<std::string, std::string>> tags;
        std::string source; // the path and index of the source's chapter, to join one across a seam
        int index;
    };
    std::vector<Chapter> m_chapters;  // see keepChapters()
    int64_t m_writtenEnd = INT64_MIN; // microseconds where the packets written so far end
    int64_t m_soundEnd = 0;           // see setSoundEnd()
    int64_t m_mp3Delay = -1;          // the first MP3 packet's skip count, once it is written
    std::vector<uint8_t> m_flacInfo;
    int64_t m_flacSamples = 0;
    std::string m_path;
    std::string m_name;                   // the final file name inside the folder
    std::string m_temporaryName;          // likewise, the temporary one
    int m_folder = -1;                    // the output folder, open
    int m_file = -1;                      // the temporary file, open for writing
    std::pair<dev_t, ino_t> m_identity{}; // of the temporary file
    AVIOContext *m_io = nullptr;
    int64_t m_headerBytes = 0;
    int64_t m_packetBytes = 0;
    int64_t m_packets = 0;
    bool m_finished = false;
    int64_t m_lastCheck = 0; // steady-clock microseconds of the last checkStillThere()
};

} // namespace engine
