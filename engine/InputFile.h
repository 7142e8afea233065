#pragma once
// The demux stage: one opened media file, its streams, and the packets read from it.
//
// Times on the file's own timeline are microseconds counted from the file's start time, so a stream
// whose timestamps begin at 10 s still starts at 0. In a format that declares its timestamps
// discontinuous (MPEG-TS), a jump of the clock is taken out as the packets are read (TimestampJumps):
// the file has one continuous timeline, its length included, as players show it. A stop flag, when given,
// wakes blocked reads through FFmpeg's interrupt callback. The file is read through the descriptor opened
// first, never by its path again: a file renamed over it or deleted later does not change what is read.
#include "engine/FFmpeg.h"
#include "engine/TimestampJumps.h"

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class InputFile
{
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Opens and probes `path`. Refuses (MEDIA_ERR_INPUT), before opening it, anything that is not a
    // regular file (a FIFO or a device would block or never end), and after it a file FFmpeg cannot
    // open or one without a usable audio or video stream (known decoder, valid size or sample rate and
    // channels).
    int open(const std::string &path, const std::atomic<bool> *stop = nullptr);
    // Lets `stop` wake the blocked reads of a file opened without it (nullptr: nothing wakes them).
    void setStopFlag(const std::atomic<bool> *stop);
    // Nothing was read or sought since open(): the next packet is the file's first.
    bool atStart() const { return m_atStart; }

    AVFormatContext *context() const { return m_context.get(); }
    // The file's tags (title, artist, album, date...): an Ogg file keeps a song's comments with its
    // sound stream rather than with the file, so those of a file without pictures are its stream's.
    const AVDictionary *tags() const;
    const std::string &path() const { return m_path; }

    // The main video stream: the one the file marks default, as players choose it (-1 when none).
    int videoStream() const { return m_videoStream; }
    // Every usable video stream, and the audio streams, in file order.
    const std::vector<int> &videoStreams() const { return m_videoStreams; }
    const std::vector<int> &audioStreams() const { return m_audioStreams; }
    AVStream *stream(int index) const { return m_context->streams[index]; }

    // Duration in microseconds on the file's timeline, from its first timestamp to its end (0 when
    // unknown). Where the container does not state it (a WebM written as a stream, an unfinished
    // Matroska recording), or its timestamps jump, the end is measured from the file's last packets; in
    // a program stream too, whose last pictures may come without times (then each is counted a frame
    // on), so that a stream's length holds every picture. An MP3 whose first frame states the
    // encoder's delay and padding lasts as long as its song, without them.
    int64_t duration() const;
    // The stream's frame rate as FFmpeg guesses it; {0, 1} when unknown or implausible (above 240).
    AVRational frameRate(int streamIndex) const { return frameRateOf(stream(streamIndex)); }
    // The same for any stream. Where timestamps are on only some of the pictures (a program stream
    // packs several in one packet and times the first), FFmpeg's guess from them is a fraction of the
    // rate; the pictures counted over the stream's length then give it.
    static AVRational frameRateOf(const AVStream *stream);
    // How a player shows the stream's picture, as its display matrix says: mirrored left to right
    // first where the matrix reflects it (a front camera's picture, stored as the sensor saw it), then
    // turned clockwise by rotation() (0, 90, 180, 270). Without a matrix, neither.
    int rotation(int streamIndex) const;
    bool mirrored(int streamIndex) const;
    // Whether the picture is shown as stored (no turn, no mirror).
    bool storedUpright(int streamIndex) const { return rotation(streamIndex) == 0 && !mirrored(streamIndex); }
    // A timestamp of the stream (its time base) on the file's timeline, in microseconds.
    int64_t toFileTime(int streamIndex, int64_t ts) const;
    // The inverse: file-timeline microseconds to a timestamp of the stream.
    int64_t fromFileTime(int streamIndex, int64_t us) const;
    // The file time of the video key frame that a seek to `us` lands on (its presentation time), or
    // INT64_MIN when there is none. Moves the read position: seek again afterwards.
    int64_t keyFrameTimeFor(int64_t us);
    // The file time of the first picture of the video stream shown at or after `us`, or `us` when none is.
    // Moves the read position: seek again afterwards.
    int64_t firstPictureFrom(int64_t us);
    // Whether every picture of the stream is coded on its own (DV, Motion JPEG, ProRes...): a copy may
    // start and end on any of them, with no seam.
    bool intraOnly(int index) const;

    // A stream's bit rate: the one its file gives it, else a count its writer stored as a tag (Matroska
    // files give none per stream), else measured from its own packets over the file's first seconds
    // (which moves the read position: seek afterwards); 0 when unknown. Never another stream's or the
    // file's. An MPEG-1 or MPEG-2 sequence header's largest rate is the mark of a variable rate, not a
    // rate: such a stream's is measured.
    int64_t bitRate(int index);

    // File time (at or below 0) of the first video key frame, where an edit list shows the file from a
    // picture after it (what stream-copy cutters write: the pictures before the start are decoded but not
    // shown); 0 otherwise. A copy from the start begins there. Moves the read position: seek afterwards.
    int64_t leadIn();

    // Seeks every stream to the last key frame at or before `us` on the file timeline. Files without
    // an index (transport streams) land on the packet nearest the time, key frame or not: the seek
    // then steps back until the first video packet is such a key frame, or to the file's start. The
    // start (`us` at or before 0) is reached by reading the file afresh, since a seek may skip what is
    // stored before the first key frame (sound that starts before the picture, encoder delay); that
    // replaces the streams, so take stream() pointers anew after a seek.
    int seek(int64_t us);
    // Reads the next packet: 0, AVERROR_EOF at the end, or another error.
    int read(AVPacket *packet);

    // Whether the stream holds a packet that plays inside [start, end) (end 0 = to the file's end); for the
    // main video stream, a picture that starts there.
    // Moves the read position: seek again afterwards.
    bool holdsIn(int streamIndex, int64_t start, int64_t end);
    // Whether the sound stream changes its rate or channels inside [start, end) (end 0 = to the file's
    // end) where only its frames' own headers say so (ADTS AAC, MPEG audio in a transport or program
    // stream: a broadcast's programme boundary). Copied into a file that states one format for the
    // stream, such sound decodes wrongly or not at all. Reads the stream's packets alone. Moves the read
    // position: seek again afterwards. `format`, where given, gets a number that stands for the format
    // of the range's first frame (equal for frames alike; -1 where no header was read), so that ranges
    // joined one after the other can be compared.
    bool soundFormatChanges(int streamIndex, int64_t start, int64_t end, int *format = nullptr);
    // The rate and channel layout of the sound stream's first frame that plays at or after `start`: what
    // a range from there begins with, where a broadcast changes its sound's format part-way. A range from
    // the stream's start, or of a file that is no broadcast stream (one with timestamp discontinuities:
    // transport and program streams), takes the header's; later, the stream's packets from
    // the seek point on are decoded (the pictures' data skipped unread) until that frame comes out, and
    // the answer for the last stream and start asked is kept. The layout is of native or unspecified
    // order (nothing to free). Leaves the read position where seek(start) puts it.
    struct SoundFormat
    {
        int sampleRate = 0;
        AVChannelLayout layout{};
    };
    SoundFormat soundFormatAt(int streamIndex, int64_t start);
    // After read() gave AVERROR_EOF: the data ran out before `us` (0 = the file's end), although the
    // file promises it (its duration): the file is cut off or damaged. Counts what was read since the
    // last seek; a file whose duration is only guessed from its bit rate promises nothing.
    bool endedEarly(int64_t us) const;

    // The file's start time (its first timestamp, microseconds), where its own timeline begins.
    int64_t startTime() const;

private:
    // Finds the jumps of a discontinuous format and measures the end a container does not state (or, a
    // program stream, states short of its untimed last pictures); leaves the file read afresh from its
    // start.
    int measureTimeline();
    // Where the last packets of every stream end, read from the file's tail (packet times as read()
    // gives them, a picture without times decoded a frame after the one before); by stream index,
    // INT64_MIN where none was read.
    std::vector<int64_t> tailEnds(int64_t size);
    std::vector<int64_t> matroskaEnds(int64_t size) const;
    std::vector<int64_t> mp3SongEnds() const;
    // An Ogg Opus stream's end, as FFmpeg reads it, counts the pre-skip its decoder leaves out.
    void leaveOutPreSkips();
    // Gives the streams the lengths measured from the file (after every opening of the context).
    void applyMeasuredEnds();
    // av_read_frame, with the packet moved past the clock's jumps before it.
    int readPacket(AVPacket *packet);
    // A seek by bytes to the last key frame at or before `us`, for a file whose timestamps jump (its
    // stored times do not grow with the bytes, so FFmpeg's own search cannot be used).
    int seekOnTimeline(int64_t us);
    // Where the video and audio streams that give their lengths end on the file's timeline (INT64_MIN
    // when none does).
    int64_t usedStreamsEnd() const;
    int openStreams();
    // Bit/s of every stream over the first packets of the file (0 where too little was read).
    void measureRates();
    // The usable video stream a player would show: the default one, else the first.
    int chooseVideo() const;
    int seekNear(int64_t us);
    int rewind();
    // Reads up to the first video key frame, keeping what it read for read() but the pictures before
    // that key frame (a transport stream's seek lands on any); whether that key frame shows at or
    // before `us`.
    bool landedOnKeyFrameBefore(int64_t us);
    // The presentation time (stream time base) of `key`, a video key frame just read, or AV_NOPTS_VALUE.
    // An MPEG-4 Part 2 picture stored in AVI without one (coded before the B-pictures that show before
    // it) gets it as Mpeg4PictureTimes gives it: read on to the next such picture, keeping what is read
    // for read().
    int64_t keyShowsAt(const AVPacket *key);
    // H.264 in start codes: how many B-pictures follow `key` in decode order before the next other
    // picture (an open GOP's leading pictures, which show before it). Reads on to it, keeping what is
    // read for read().
    int leadingPictures(const AVPacket *key);
    // Reads the next packet for a look ahead, kept for read(); null at the end or on an error.
    const AVPacket *readAhead();

    // Frees a reader of the opened file: its buffer, its position and itself.
    struct ReaderDeleter
    {
        void operator()(AVIOContext *io) const;
    };
    using ReaderPtr = std::unique_ptr<AVIOContext, ReaderDeleter>;

    int m_file = -1;  // the descriptor every read goes through
    ReaderPtr m_reader; // the context's reader: it outlives the context
    InputFormatPtr m_context;
    std::string m_path;
    const std::atomic<bool> *m_stop = nullptr;
    unsigned m_openedStreams = 0; // the streams the file showed when it was opened
    int m_videoStream = -1;
    std::vector<int> m_videoStreams;
    std::vector<int> m_audioStreams;
    std::vector<int64_t> m_measuredRates; // by stream index; empty until measured
    std::deque<PacketPtr> m_pending; // read while checking a seek, handed out first
    int64_t m_reached = INT64_MIN;   // file time where the packets read since the seek end
    bool m_atStart = true;

    TimestampJumps m_jumps;
    int64_t m_lastPosition = 0;          // of the last packet read that said where it was stored
    std::vector<int64_t> m_measuredEnds; // by stream, file time; empty when nothing was measured
    int64_t m_measuredEnd = INT64_MIN;   // file time where the used streams' data ends, measured
    // The last soundFormatChanges() answer: a job plans each container it tries, and reads the range once.
    struct SoundScan
    {
        int stream = -1;
        int64_t start = 0, end = 0;
        bool changes = false;
        int format = -1;
    } m_soundScan;
    struct SoundLook
    {
        int stream = -1;
        int64_t start = 0;
        SoundFormat format;
    } m_soundLook; // the last soundFormatAt() answer that read the file
};

} // namespace engine
