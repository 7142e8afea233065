#pragma once
// One run of a join job. See the top of JoinPipeline.cpp for how the stages talk.
#include "engine/CueConverter.h"
#include "engine/Encoder.h"
#include "engine/FilterGraph.h"
#include "engine/InputFile.h"
#include "engine/JoinClipReader.h"
#include "engine/JoinGraphBuilder.h"
#include "engine/JoinJob.h"
#include "engine/OutputFile.h"
#include "engine/SmartCut.h"
#include "engine/SoundLead.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class JoinPipeline
{
public:
    explicit JoinPipeline(JoinJob &job);
    // The clips' files outlive the pipeline (the job keeps them): they stop following its stop flag.
    ~JoinPipeline();
    // Joins the job's clips into its output. MEDIA_OK (the output is in place) or below 0 (nothing is
    // left behind).
    int run();
    // Removes the temporary output now, before the pipeline itself is freed.
    void discardOutput() { m_output.discard(); }

private:
    // Where a clip lies on the output timeline, in output units (frames when the output has video,
    // else samples).
    struct Segment
    {
        int64_t start = 0;
        int64_t units = 0;
        int64_t overlap = 0; // units shared with the next clip (its transition)
    };

    // Where the clip being copied goes on the output: its packets are shifted from `origin` (file time)
    // to `offset` (output microseconds).
    struct Placement
    {
        int64_t origin = 0;
        int64_t offset = 0;
        int64_t reached = 0;                   // the clip's length as written
        int64_t firstPicture = AV_NOPTS_VALUE; // the presentation time of the clip's first picture
        int64_t undated = 0;                   // pictures so far that came without a decode time
        bool copied = false;                   // a picture (else a sound) of the range was written
        bool holds = false; // the seams may start with the picture on screen at the origin, shown before it
        int64_t soundLead = 0; // the sound starts this much before the origin (see soundLead())
        int64_t soundFrom = AV_NOPTS_VALUE; // copied sound: where its first packet starts on the output (us)
        int64_t soundSamples = 0;           // and the samples its packets decode to
    };

    // A further sound, subtitle or data track of every clip (see SideTracks), copied beside the join's
    // own streams in a copied and a re-encoded join alike.
    struct SideTrack
    {
        AVStream *output = nullptr;
        bool cue = false;        // a subtitle track
        bool data = false;       // a data track
        CueConverter cues;       // a text subtitle written in another text codec
        int64_t end = INT64_MIN; // output microseconds where what was written of it ends (data: starts)
    };

    // Adds the side tracks (with a sound format asked for, the subtitles alone, where pictures are
    // written) when every clip has the same ones: further sound and subtitle tracks where the main sound
    // is written (as many, of the same codecs and formats), data tracks (as many, of the same codecs and sample entries, in the same order). Where
    // the clips' differ, none of that kind is joined, and the trace says why.
    int openSideTracks(const AVOutputFormat *format);
    bool hasDataTracks() const;
    // Writes a packet of clip `index`'s side track, the clip placed from its range start at `offset`
    // (output microseconds). Packets of other streams are left alone. MEDIA_OK or below 0.
    int writeSide(size_t index, AVPacket *packet, int64_t offset);
    // Where clip `index` starts on the re-encoded output, microseconds.
    int64_t segmentStartTime(size_t index) const;

    // Stream copy.
    bool canCopy(const AVOutputFormat *format);
    // Plans the seams of a clip whose range does not start and end on key frames: its video is copied
    // between key frames and encoded at the range's edges (SmartCut). False when that cannot be done.
    bool planSeams(size_t index, const AVOutputFormat *format);
    int runCopy(const AVOutputFormat *format);
    // How much before its range the first clip's copied sound starts, the clip placed that much later:
    // pictures copied into AVI show as many slots late as the stream reorders (PictureLead::shownLateIn),
    // their first packet on the first slot, while the sound plays from its first byte. Every clip after
    // keeps to it, since each sound follows the one before. 0 for the other clips and containers.
    int64_t soundLead(size_t index) const;
    // Opens the output file in `format`, for either way of joining.
    int openOutput(const AVOutputFormat *format);
    // Gives `out` (the copied video stream's parameters) the parameter sets of every clip and of their
    // seams (smart-cut pieces of one source). Below 0 when one stream cannot carry them all.
    int mergeVideoConfigurations(AVCodecParameters *out);
    // Whether the clip's pictures before its file's start (see InputFile::leadIn) can be copied.
    bool leadInCopies(size_t index, const AVOutputFormat *format);
    // Whether sound plays in the clip's range a frame or more before the file's first picture: black
    // pictures go under it, which a copy cannot give.
    bool soundBeforePictures(size_t index) const;
    // How much earlier than `offset` (where the pictures before end) a clip copied from its file's start
    // is placed, so that its sound, which starts before its first picture (the reordering of a
    // fragmented MP4's B-frames), follows the sound before as it is played (m_soundPlayedEnd): a player
    // plays the sound one packet after the other, and would hear the whole clip that much early beside
    // its pictures. Never so far that its pictures would come before the ones before them. Below 0
    // (placed later) where the sound before plays on a little past `offset`.
    int64_t soundGapBefore(size_t index, int64_t offset) const;
    // Where the copied sound written so far ends as played (m_soundFrom); INT64_MIN before any.
    int64_t soundPlayedTo(int sampleRate) const;
    int copyClip(size_t index, int64_t &offset);
    // Moves a packet of the clip being copied (of its stream `index`) to its place on the output and
    // writes it.
    int writePlaced(InputFile &in, int index, AVPacket *packet, bool isVideo);
    // A video packet of a clip cut with seams (its input's timestamps).
    int writeSeamed(size_t index, AVPacket *packet);

    // Sound encoded on its own beside the copied pictures: the clip's reader, fed by copyClip.
    int openSound(size_t index, std::unique_ptr<JoinClipReader> &sound);
    // Encodes the clip's sound up to where its pictures written so far reach, or, at the clip's end
    // (`clipEnded`), to where they end (the last clip with sound: or its sound). A clip without sound
    // gives silence.
    int encodeSound(JoinClipReader &sound, bool clipEnded);
    // Output microseconds to samples of the output's sound.
    int64_t toSamples(int64_t us) const;

    // Re-encode.
    int plan(const AVOutputFormat *format, bool strict);
    int openEncoders();
    // Opens the video encoder m_videoCodec for the output's pictures (m_out); with `mayFail`, a refusal
    // of them is only traced (MEDIA_ERR_ENCODER), for openEncoders to try another.
    int openVideoEncoder(bool mayFail);
    int openAudioEncoder();
    // The output's colour description, and whether clips are converted to it.
    void planColour();
    void planTimeline();
    int64_t samplesAt(int64_t unit) const;
    // The last clip with sound: the output's sound ends in it.
    size_t lastClipWithSound() const;
    // Puts the clip's input at its range start.
    int rewind(size_t index);
    int openReader(size_t index, std::unique_ptr<JoinClipReader> &reader);
    // The clip's length on the output: the last clip keeps the sound past its pictures.
    int64_t lengthOf(size_t index) const;
    int runEncode();
    int encodeBody(size_t index, JoinClipReader &reader);
    int encodeTransition(size_t index, JoinClipReader &from, JoinClipReader &to);
    int writeVideo(AVFrame *frame);
    int writeAudio(AVFrame *frame);
    int pullAudio();
    int encode(Encoder &encoder, AVStream *stream, AVFrame *frame);
    int write(AVPacket *packet, bool leading);
    int flush();
    // Re-encoded, a clip from the start of a file whose pictures show a little after it only for the way
    // they were coded begins at its first picture (PictureLead).
    void startFromPictures();
    // Logs that a clip's range held nothing readable; MEDIA_ERR_NOTHING_IN_RANGE.
    int nothingInRange(size_t index) const;

    JoinJob &m_job;
    std::vector<JoinJob::Clip> m_clips; // the job's; re-encoded, a clip from a file's start begins at its pictures
    std::vector<int64_t> m_startupLeads; // by clip, see startFromPictures()
    std::vector<std::shared_ptr<InputFile>> m_inputs;
    int m_videoRef = -1; // the first clip with a picture, the first with sound
    int m_audioRef = -1;
    OutputFile m_output;
    const AVOutputFormat *m_format = nullptr;
    JoinFormat m_out;
    const AVCodec *m_videoCodec = nullptr;
    const AVCodec *m_audioCodec = nullptr;
    Encoder m_videoEncoder;
    Encoder m_audioEncoder;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
    FilterGraph m_audioChunker;                        // hands the encoder frames of its frame size
    int m_soundPriming = 0; // samples of silence the encoded sound starts with before 0 (openAudioEncoder)
    // Samples of the encoder's lead-in left out of the sound's start where AVI plays it (openAudioEncoder).
    int m_encoderLead = 0;
    std::unique_ptr<JoinClipReader> m_current, m_next; // the clips being read
    std::vector<Segment> m_segments;
    int64_t m_totalUnits = 1;
    int64_t m_plannedDuration = 1; // microseconds of output
    int64_t m_videoPackets = 0;    // re-encode: pictures written
    FramePtr m_frame;
    FramePtr m_other;
    FramePtr m_filtered;
    PacketPtr m_packet;
    std::vector<SideTrack> m_sides;
    std::vector<std::vector<int>> m_sideInputs; // per clip, the input stream of each side track
    std::vector<std::unique_ptr<SmartCut>> m_cuts; // stream copy: per clip, its seams (none: copied whole)
    Placement m_placement;                         // stream copy: of the clip being copied
    int64_t m_leadIn = 0;                          // stream copy: the first clip's pictures before its start
    bool m_soundEncoded = false;                   // stream copy: the sound is encoded on its own
    std::string m_noCopy;                          // why canCopy() refused, for the trace
    JoinJob::Clip m_soundClip;                     // its clip, from where its copied pictures start
    int64_t m_soundStart = 0;                      // its first sample on the output
    int64_t m_soundWritten = 0;                    // samples of sound handed to the encoder
    bool m_soundIsLast = false;                    // its clip is the last with sound
    int64_t m_soundLength = 0;                     // the length its sound reaches at the clip's end
    // Stream copy: where the sound written so far ends as a player plays it, one sample after the other
    // from the first packet's time across every clip, whatever the packets' times say (a packet stated
    // shorter than it decodes to, where a clip's sound overlaps the one before, still plays whole).
    int64_t m_soundFrom = INT64_MIN; // us
    int64_t m_soundSamplesPlayed = 0;
    // Stream copy: the packets the output's sound starts with before its first clip's range, whose
    // decoder yields nothing for its first ones (held where that range starts inside its file).
    SoundLead m_soundLead;
    // Stream copy: where the last clip's sound ends as a player plays it, one sample after the other
    // from its first packet's time (us). A fragmented MP4 may state its first sound packet longer than
    // it decodes to, so this may come before the end its packets' times state.
    int64_t m_soundPlayedEnd = INT64_MIN;
};

} // namespace engine
