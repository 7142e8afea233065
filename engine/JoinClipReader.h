#pragma once
// The decoding side of a re-encoded join: one clip's range, demuxed, decoded and brought to the join's
// output format, handed out frame by frame on the clip's own timeline (pts 0 = the range start, video
// in frames, audio in samples). It hands out exactly the number of frames and samples it was asked
// for: a stream that ends early is padded (the last picture held, silence), a missing stream is made
// up (black, silence), and what lies past the range is dropped, so sound and picture stay in sync at
// every seam. Sound before a file's first picture gets black pictures. A file whose data runs out before the length it promises (cut off, damaged) is not
// padded: reading it fails with MEDIA_ERR_INPUT. Where no seam needs it (Edges), nothing is made up for
// a stream the file has: pictures that start after the range start leave the slots before them out, and
// a stream that no later clip has ends where the file's does (readVideo or readAudio gives AVERROR_EOF
// early).
#include "engine/Decoder.h"
#include "engine/FilterGraph.h"
#include "engine/InputFile.h"
#include "engine/JoinGraphBuilder.h"
#include "engine/JoinJob.h"
#include "engine/PictureLead.h"

#include <deque>
#include <functional>
#include <memory>

namespace engine {

class JoinClipReader
{
public:
    struct Edges
    {
        bool pictureMayStartLate = false; // no transition blends into the clip
        bool pictureMayEndEarly = false;  // no later clip has pictures
        bool soundMayEndEarly = false;    // no later clip has sound
    };

    // Takes the clip's opened input, placed at the range start, and prepares to hand out `frames` video
    // frames and `samples` audio samples (0 for a stream the output lacks). A look at the sound's format
    // at the range start (InputFile::soundFormatAt) leaves the input placed so. MEDIA_OK or below 0.
    int open(const JoinJob::Clip &clip, std::shared_ptr<InputFile> input, const JoinFormat &format,
             int64_t frames, int64_t samples, Edges edges, const std::atomic<bool> *stop);

    // Before open(): the caller reads the clip's file and hands over its sound packets (feedAudio), for
    // a join that copies the pictures and encodes the sound on its own; only the sound is then handed
    // out, and readAudio() gives AVERROR(EAGAIN) while it waits for packets.
    void setFed() { m_fed = true; }
    // Before open(): the file's pictures are placed by `lead` (PictureLead::rangeStart gave it), so
    // that those read from its start show one slot after another from its first.
    void setStartupLead(int64_t lead) { m_startupLead = lead; }

    // Before open(): packets of the file's other streams (neither the picture nor the sound it decodes)
    // go to `sink` as they are read; a result below 0 stops the reading.
    void setOtherPackets(std::function<int(AVPacket *)> sink) { m_otherPackets = std::move(sink); }
    // Fed: decodes a packet of the clip's sound stream (nullptr: the file's packets ended).
    int feedAudio(const AVPacket *packet);
    // Whether the sound stream's input has ended (its range was decoded, or the file ended).
    bool audioInputDone() const { return m_audioInputDone; }

    // The next frame: 0 with one, AVERROR_EOF once all were handed out, or a MediaResult below 0. Its
    // pts is its slot: slots left out before the first picture are skipped.
    int readVideo(AVFrame *frame);
    // The next audio, at most `limit` samples (a longer frame is split and its rest kept).
    int readAudio(AVFrame *frame, int64_t limit);
    // How many were handed out so far.
    int64_t videoRead() const { return m_videoRead; }
    int64_t audioRead() const { return m_audioRead; }
    // The file gave nothing in the range so far: no picture where it has video (else no sound; for the
    // last clip, no picture and no sound), everything handed out was made up. Not where the output
    // takes none of the file's streams (sound alone, from a clip without any): its range's length of
    // silence is then all the clip gives, as under the pictures of a join with video.
    bool foundNothing() const
    {
        if (m_videoStream < 0 && m_audioStream < 0)
            return false;
        const bool pictures = m_videoQueued > m_skippedSlots + m_blackSlots;
        const bool sound = m_audioStream >= 0 && m_audioQueued > 0;
        if (m_videoStream >= 0 && !(m_edges.pictureMayEndEarly && m_edges.soundMayEndEarly))
            return !pictures && !(m_picturesStartAfter && sound);
        return !pictures && !sound;
    }

private:
    int openVideo();
    int openAudio();
    int pump();
    int decode(Decoder &decoder, const AVPacket *packet, bool video);
    int filterVideo(AVFrame *frame);
    int filterAudio(AVFrame *frame);
    int pushAudio(AVFrame *frame);
    int releaseSound();
    int endVideo();
    int endAudio();
    int pullVideo();
    int pullAudio();
    int makeBlack(AVFrame *frame);
    int makeSilence(AVFrame *frame, int samples);

    const JoinJob::Clip *m_clip = nullptr;
    std::shared_ptr<InputFile> m_input;
    JoinFormat m_format;
    const std::atomic<bool> *m_stop = nullptr;
    bool m_fed = false;     // see setFed()
    std::function<int(AVPacket *)> m_otherPackets;
    int m_videoStream = -1; // -1 = not decoded (absent or not wanted)
    int m_audioStream = -1;
    int m_audioRate = 0; // what the sound's graph takes
    int m_audioChannels = 0;
    int m_audioFormat = -1;
    Decoder m_videoDecoder;
    Decoder m_audioDecoder;
    FilterGraph m_videoGraph;
    FilterGraph m_audioGraph;
    bool m_videoInputDone = true;
    bool m_audioInputDone = true;
    int64_t m_frames = 0;
    int64_t m_samples = 0;
    int64_t m_videoRead = 0;
    int64_t m_audioRead = 0;
    Edges m_edges;
    int64_t m_videoQueued = 0;  // slots that came out of the graph so far (skipped ones included)
    int64_t m_leadingSlots = 0; // slots before the first picture, when it starts late
    int64_t m_skippedSlots = 0;
    // Sound plays before the first picture: the slots before it are black (queued as frames without
    // data, drawn as they are read), never left out.
    bool m_blackLead = false;
    int64_t m_blackSlots = 0;
    bool m_picturesStartAfter = false; // the first picture comes after the range: it is all black
    bool m_videoPushed = false;
    int64_t m_videoOrigin = 0; // the stream time of slot 0: the pictures move back to sit on the slots
    int64_t m_startupLead = 0; // see setStartupLead()
    PictureLead m_pictureLead;
    int64_t m_audioQueued = 0; // samples likewise, silence put into gaps included
    // Where sample 0 lies past the range start: where slot 0 of the pictures does (they are moved back
    // onto the slots by as much as they start past one), so the sound stays in step with them.
    int64_t m_soundOrigin = 0;
    // Sound decoded before the first picture has placed the slots: held until it has (a few frames; at
    // most kSoundWaitReach past the range start, where the sound goes on from the range start).
    std::deque<FramePtr> m_soundWaiting;
    bool m_soundPlaced = false; // sound went into the graph: its origin stays
    std::deque<FramePtr> m_videoQueue;
    std::deque<FramePtr> m_audioQueue;
    FramePtr m_lastVideo;          // held to pad a picture stream that ends early
    bool m_videoGraphDone = false; // the graph gave its last picture
    FramePtr m_frame;
    FramePtr m_filtered;
    PacketPtr m_packet;
};

} // namespace engine
