#pragma once
// One run of a conversion job. See the top of ConversionPipeline.cpp for how the stages talk.
#include "engine/CueConverter.h"
#include "engine/Decoder.h"
#include "engine/EditSettings.h"
#include "engine/Encoder.h"
#include "engine/FilterGraph.h"
#include "engine/FilterGraphBuilder.h"
#include "engine/InputFile.h"
#include "engine/OutputFile.h"
#include "engine/PictureLead.h"
#include "engine/SmartCut.h"
#include "engine/SoundLead.h"

#include <deque>
#include <memory>
#include <vector>

namespace engine {

class ConversionJob;

class ConversionPipeline
{
public:
    explicit ConversionPipeline(ConversionJob &job);
    // Runs the job's input through to its output. MEDIA_OK (the output is in place) or below 0 (nothing
    // is left behind).
    int run();
    // Removes the temporary output now, before the pipeline itself is freed.
    void discardOutput() { m_output.discard(); }

private:
    // One output stream and the stages that feed it.
    struct Track
    {
        int input = -1;     // input stream index; -1 = the source has none
        bool used = false;  // planned into the output
        bool copy = false;  // stream copy instead of decode -> filter -> encode
        bool smart = false; // video copy with encoded seams (m_smartCut)
        const AVCodec *encoderCodec = nullptr;
        Decoder decoder;
        FilterGraph graph;
        Encoder encoder;
        AVStream *output = nullptr;
        BitstreamFilterPtr bitstreamFilter; // copy: rewrites packets for containers that need it
        bool done = false;                  // past the cut end
        bool started = false;               // copy: the first packet at or after the cut start was seen
        bool cue = false;                   // a subtitle track: each packet shows for its duration
        CueConverter cues;                  // a text subtitle written in another text codec
        // Copied sound of a range: the packets before its first that its decoder must be fed first.
        SoundLead lead;
        // Packets written to the output.
        int64_t written = 0;
    };

    // A range where the picture holds nothing but the sound does (sound that runs past the picture) is
    // written with its sound only.
    void dropVideoOutsideRange();
    // MEDIA_ERR_INPUT when the subtitle to burn cannot be read as text or holds no cue (as
    // MediaCheckSubtitleCues says): a subtitle is never silently left out.
    int checkSubtitle() const;
    int plan(const AVOutputFormat *format, bool strict);
    int planVideo(const AVOutputFormat *format, bool strict);
    int planAudio(const AVOutputFormat *format, bool strict);
    // With no sound track chosen, every other sound, subtitle and data track that `format` takes goes
    // along, copied (their languages and titles with them); with a sound format asked, the subtitles
    // alone, where pictures are written.
    void planSideTracks(const AVOutputFormat *format);
    // The track that input stream `index` feeds, or nullptr.
    Track *trackOf(int index);
    // The track that writes output stream `index`.
    Track &trackOfOutput(int index);
    // Whether the sound tracks that go along have reached the cut end.
    bool sideSoundDone() const;
    int openVideo();
    // Builds the picture's graph for m_video.encoderCodec and opens that encoder; with `mayFail`, a
    // refusal of the pictures is only traced (MEDIA_ERR_ENCODER), for openVideo to try another.
    int openVideoEncoder(const VideoSource &source, bool mayFail);
    int openAudio();
    int openCopy(Track &track);
    // From the source's first picture to the first the output shows (the output's timecode is that
    // picture's), microseconds.
    int64_t keptSinceFirstPicture() const;
    void checkCopyCut();
    // Re-encoded, a range from the start of a file whose pictures show a little after it only for the
    // way they were coded begins at its first picture (PictureLead).
    void startFromPictures();
    // Plans a smart cut when no codec is asked for and a plain copy would not be exact.
    void planSmartCut();
    // Whether the picture must be re-encoded whatever the container (an edit, a size, rate or bit rate
    // asked for). A stored rotation alone is kept by a copy (see orientationKept).
    bool videoNeedsFilter() const;
    // Whether a copy into `format` shows the picture as the source does: it is neither turned nor
    // mirrored, or the container stores its display matrix. Elsewhere it is re-encoded upright.
    bool orientationKept(const AVOutputFormat *format) const;
    bool audioNeedsFilter() const;
    int buildAudioGraph();
    // The audio track is made from the music alone (no source audio feeds it).
    bool musicOnly() const { return m_audio.used && m_audio.input < 0; }

    int handlePacket(AVPacket *packet);
    int copyPacket(Track &track, AVPacket *packet);
    // How late a player shows the encoded pictures (see PictureLead::encodedShownLate); 0 for copies.
    int64_t encodedShownLate() const;
    // Copied pictures that AVI shows late, of a range with no sound before it to start from: the copied
    // sound waits for them by as much as they show later than in the source (where an AVI source shows
    // them as late already, by nothing). Encoded pictures that AVI shows late: by as much.
    void planSoundDelay();
    // Where the copied sound of `track` starts, on the file's timeline: with the output (m_offset), or
    // where AVI is told when the main sound starts, with the range itself.
    int64_t soundFrom(const Track &track) const;
    // Copied sound before the range: kept while it may be the decoder's warm-up (Track::lead).
    int holdLead(Track &track, const AVPacket *packet);
    // At the range's first sound packet: its warm-up, and the packet that plays across the start,
    // written before it (times before 0).
    int writeLead(Track &track);
    // Moves a copied packet's times onto the output's timeline and writes it.
    int writeShifted(Track &track, AVPacket *packet);
    // Whether a subtitle packet of `track` at file time `t` shows within the range; when it does, puts
    // it within the range (a cue on screen at the cut start shows from there).
    bool keepCue(const Track &track, AVPacket *packet, int64_t t) const;
    // Writes a copied packet whose timestamps are already on the output's timeline.
    int writeCopied(Track &track, AVPacket *packet);
    // A packet of the smart cut: moved to the output's timeline and written.
    int writeSmart(AVPacket *packet);
    // Music alone follows the copied picture (`ts` a video timestamp) as it follows an encoded one.
    int followPicture(int64_t ts);
    // A packet's length in microseconds (0 when the file does not say).
    int64_t packetLength(const Track &track, const AVPacket *packet) const;
    int openBitstreamFilter(Track &track);
    // Decodes one packet of the track (nullptr = drain) and filters what comes out.
    int decode(Track &track, const AVPacket *packet);
    int filterVideo(AVFrame *frame);
    int filterAudio(AVFrame *frame);
    // Puts a frame of the range on the output's timeline and through the audio graph.
    int pushAudio(AVFrame *frame);
    int pullVideo();
    int pullAudio();
    int encode(Track &track, AVFrame *frame);
    int writePacket(Track &track, AVPacket *packet);
    // Size-limited output with pictures: see the top of ConversionPipeline.cpp.
    int writeLimited(Track &track, AVPacket *packet);
    int commitPictures(bool atEnd);
    int releaseSound(bool atEnd);
    // Whether the sound read so far reaches output time `end` (or never will, or there is none).
    bool soundReaches(int64_t end) const;
    void endAtLimit();
    // Fixes the output's time 0 (`videoTs`: the same moment as a video timestamp, if known) and lets
    // the waiting audio through.
    int startTimeline(int64_t offset, int64_t videoTs);
    // Starts the output's timeline for a first kept picture at file time `picture` (timestamp `ts`).
    // Before copied pictures that a player shows late (AVI's reordering), the sound starts as much
    // earlier, so that they play together as in the source.
    int startTimelineAtPicture(int64_t picture, int64_t ts);
    // Re-encoding, before the first picture goes out: starts the timeline at the cut start with the
    // picture on screen there (the last decoded before it), where the next comes more than a frame
    // later or not at all in the range. MEDIA_OK when there is none.
    int holdPictureOnScreen();
    int flush();
    // MEDIA_ERR_ARGUMENT when a size limit let nothing through; MEDIA_ERR_NOTHING_IN_RANGE when a
    // planned track got nothing from the input.
    int checkWritten() const;

    ConversionJob &m_job;
    EditSettings m_edits;
    InputFile &m_input; // the job's probed input, read from here on
    OutputFile m_output;
    const AVOutputFormat *m_format = nullptr;
    Track m_video;
    Track m_audio;
    std::vector<std::unique_ptr<Track>> m_side; // planned by planSideTracks
    int64_t m_cutStart = 0; // re-encoded from a file's start: its first picture (PictureLead)
    int64_t m_cutEnd = 0;              // 0 = to the end of the file
    int64_t m_plannedDuration = 0;     // microseconds of output the job should write
    InputFile::SoundFormat m_soundStart; // of the sound that plays at the range's start (openAudio)
    int64_t m_offset = AV_NOPTS_VALUE; // file time that becomes the output's time 0
    int64_t m_videoOffsetTs = 0;       // the same time as a timestamp of the video stream
    int64_t m_videoZeroTs = 0;         // the video timestamp of file time 0: the graph runs on file time
    int64_t m_videoReached = 0;        // output microseconds of the last video frame encoded
    int64_t m_lastVideoPts = AV_NOPTS_VALUE; // of the last video frame encoded, encoder time base
    bool m_flushing = false;
    int64_t m_startKey = INT64_MIN;         // file time of the video key frame the cut start lands on
    int64_t m_copyFrom = INT64_MAX;         // file time of the key frame a video copy starts on
    bool m_copyIsExact = false;             // copying the video would start and end exactly on the cut
    std::unique_ptr<SmartCut> m_smartCut;   // planned when copying would not be exact
    PictureLead m_pictureLead;              // places the re-encoded pictures from a file's start
    int64_t m_shownLate = 0; // copied pictures: how late a player shows them (PictureLead::shownLateIn)
    // Copied sound: how much later than its time it starts, to wait for pictures AVI shows late with no
    // sound before them to start from (a range from the file's start; see planSoundDelay()).
    int64_t m_soundDelay = 0;
    // The copied main sound goes where its first packet is timed (OutputFile::startAtFirstTime: AVI),
    // so it needs no sound before the range to stand beside pictures shown late (see soundFrom()).
    bool m_soundStartsAtTime = false;
    FramePtr m_onScreen;                    // re-encoding: the last picture before the cut start
    int64_t m_onScreenEnd = 0;              // and where it ends, file time (its length, else a frame's)
    bool m_picturesStarted = false;         // re-encoding: a picture went to the filter graph
    bool m_heldPlaced = false;              // smart cut: the held picture was lifted onto the start
    std::deque<FramePtr> m_waitingAudio;    // decoded before the output's time 0 was known
    std::deque<PacketPtr> m_waitingPackets; // audio to copy, read before the output's time 0 was known
    bool m_limitReached = false;
    int64_t m_writtenEnd = 0;                // output microseconds up to which the leading track is written
    std::deque<PacketPtr> m_pendingPictures; // size limit: pictures waiting until they leave no gap
    std::deque<PacketPtr> m_heldSound;       // size limit: sound waiting until the pictures reach it
    int64_t m_soundRead = 0;                 // size limit: output microseconds the sound read reaches
    FramePtr m_frame;
    FramePtr m_filtered;
    PacketPtr m_packet;
    PacketPtr m_encoded;
};

} // namespace engine
