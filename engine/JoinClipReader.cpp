#include "engine/JoinClipReader.h"

#include "engine/EngineLog.h"

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {

constexpr int kSilenceChunk = 1024;
// Pictures drawn from the rate filter ahead of being read.
constexpr size_t kQueuedPictures = 4;
// Microseconds by which a picture may come before a slot's time and still be on it (time-base rounding).
constexpr int64_t kOnSlot = 1000;
// Sound may be stamped up to a packet later than its samples follow on without a pause: a program
// stream stamps an LPCM packet by the first sound frame that starts in it (10 ms off at 48 kHz). A gap
// below this is no pause; being measured from every sample handed out, what it leaves never adds up.
constexpr int kSoundJitterMs = 20;
// Sound waits for the first picture to place the slots no further than this past the range start: a
// picture that comes later starts that late anyway, and the sound's memory stays bounded.
constexpr int64_t kSoundWaitReach = 1000000;
} // namespace

int JoinClipReader::open(const JoinJob::Clip &clip, std::shared_ptr<InputFile> input,
                         const JoinFormat &format, int64_t frames, int64_t samples, Edges edges,
                         const std::atomic<bool> *stop)
{
    m_clip = &clip;
    m_edges = edges;
    m_input = std::move(input);
    m_format = format;
    m_stop = stop;
    m_frames = format.video ? frames : 0;
    m_samples = format.audio ? samples : 0;
    m_frame = makeFrame();
    m_filtered = makeFrame();
    m_lastVideo = makeFrame();
    m_packet = makePacket();
    if (!m_frame || !m_filtered || !m_lastVideo || !m_packet)
        return MEDIA_ERR_NO_MEMORY;
    int r = MEDIA_OK;
    if (m_frames > 0 && m_input->videoStream() >= 0 && (r = openVideo()) < 0)
        return r;
    if (m_samples > 0 && !m_input->audioStreams().empty() && (r = openAudio()) < 0)
        return r;
    return MEDIA_OK;
}

int JoinClipReader::openVideo()
{
    int index = m_input->videoStream();
    AVStream *in = m_input->stream(index);
    // An output that keeps alpha gets it from every clip that has it.
    int r = m_videoDecoder.open(in, 0, m_format.pixelFormat == AV_PIX_FMT_YUVA420P);
    if (r < 0)
        return r;
    m_videoDecoder.repairRepeatedTimes();
    VideoSource source = FilterGraphBuilder::videoSource(*m_input, index, m_videoDecoder.context());
    const ColourDescription colour =
        ColourDescription::of(in->codecpar).resolved(source.height, source.format);
    if ((r = JoinGraphBuilder::buildClipVideo(source, m_format, m_videoGraph, colour)) < 0)
        return r;
    m_videoStream = index;
    m_videoInputDone = false;
    m_pictureLead.begin(*m_input, m_startupLead);
    return MEDIA_OK;
}

int JoinClipReader::openAudio()
{
    int index = m_input->audioStreams().front();
    int r = m_audioDecoder.open(m_input->stream(index));
    if (r < 0)
        return r;
    AudioSource source;
    FilterGraphBuilder::audioSource(m_audioDecoder.context(), source);
    // The clip's sound as it is at its range's start (a broadcast may have changed it since the file's):
    // the graph takes it so, and converts only what differs.
    const InputFile::SoundFormat start = m_input->soundFormatAt(index, m_clip->start);
    if (start.sampleRate > 0 && start.layout.nb_channels > 0) {
        source.sampleRate = start.sampleRate;
        av_channel_layout_uninit(&source.layout);
        av_channel_layout_copy(&source.layout, &start.layout);
    }
    m_audioRate = source.sampleRate;
    m_audioChannels = source.layout.nb_channels;
    m_audioFormat = source.format;
    r = JoinGraphBuilder::buildClipAudio(source, m_clip->volume, m_format, m_audioGraph);
    av_channel_layout_uninit(&source.layout);
    if (r < 0)
        return r;
    m_audioStream = index;
    m_audioInputDone = false;
    return MEDIA_OK;
}

int JoinClipReader::pump()
{
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        return MEDIA_ERR_STOPPED;
    int err = m_input->read(m_packet.get());
    if (err == AVERROR_EOF) {
        // A clip is never padded out to a length its file promises but has lost.
        if ((!m_videoInputDone || !m_audioInputDone) && m_input->endedEarly(m_clip->end)) {
            engineLog("%s ends before the clip's range does: the file is cut off or damaged",
                      m_input->path().c_str());
            return MEDIA_ERR_INPUT;
        }
        int r = MEDIA_OK;
        if (!m_videoInputDone && ((r = decode(m_videoDecoder, nullptr, true)) < 0 || (r = endVideo()) < 0))
            return r;
        if (!m_audioInputDone && ((r = decode(m_audioDecoder, nullptr, false)) < 0 || (r = endAudio()) < 0))
            return r;
        return MEDIA_OK;
    }
    if (err < 0)
        return mediaError(err, ("reading " + m_input->path()).c_str(), MEDIA_ERR_INPUT);
    int r = MEDIA_OK;
    if (m_packet->stream_index == m_videoStream && !m_videoInputDone)
        r = decode(m_videoDecoder, m_packet.get(), true);
    else if (m_packet->stream_index == m_audioStream && !m_audioInputDone)
        r = decode(m_audioDecoder, m_packet.get(), false);
    else if (m_otherPackets && m_packet->stream_index != m_videoStream && m_packet->stream_index != m_audioStream)
        r = m_otherPackets(m_packet.get());
    av_packet_unref(m_packet.get());
    return r;
}

int JoinClipReader::feedAudio(const AVPacket *packet)
{
    if (m_audioInputDone)
        return MEDIA_OK;
    int r = decode(m_audioDecoder, packet, false);
    return r < 0 || packet ? r : endAudio();
}

int JoinClipReader::decode(Decoder &decoder, const AVPacket *packet, bool video)
{
    int r = decoder.send(packet);
    if (r < 0)
        return r;
    for (;;) {
        int err = decoder.receive(m_frame.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, ("decoding " + m_input->path()).c_str(), MEDIA_ERR_INPUT);
        r = video ? filterVideo(m_frame.get()) : filterAudio(m_frame.get());
        av_frame_unref(m_frame.get());
        if (r < 0)
            return r;
    }
}

int JoinClipReader::filterVideo(AVFrame *frame)
{
    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE || m_videoInputDone)
        return MEDIA_OK;
    ts = m_pictureLead.place(ts);
    int64_t local = m_input->toFileTime(m_videoStream, ts) - m_clip->start;
    AVRational rate = m_format.frameRate;
    const AVRational timeBase = m_input->stream(m_videoStream)->time_base;
    const int64_t rangeEnd = av_rescale(m_frames, int64_t(1000000) * rate.den, rate.num);
    // A range that is not a whole number of pictures long may take a slot more than the pictures that
    // start in it: a picture from its end on was cut away, and the picture before stays on screen.
    if (m_videoPushed && m_clip->end > 0 && local >= m_clip->end - m_clip->start - kOnSlot)
        return endVideo();
    if (!m_videoPushed && local >= rangeEnd) {
        // The range lies before the file's first picture: what it holds is sound, under black.
        m_picturesStartAfter = true;
        return endVideo();
    }
    if (!m_videoPushed) {
        // Pictures that start part of a slot after the range start (a file whose picture starts a little
        // into it) are moved onto the slots: rounded to the nearest, the first would take the second
        // slot and the last before the range the first, so a seam lost one picture and showed one that
        // was cut away.
        const int64_t slot = av_rescale(int64_t(rate.den), 1000000, rate.num);
        // How far past a slot the pictures start, a picture within a millisecond before one counting as
        // on it.
        const int64_t phase = slot > 0 ? (((local + kOnSlot) % slot) + slot) % slot - kOnSlot : 0;
        // The picture's slot is reckoned in microseconds and rounded once into the stream's time base:
        // the range start and the phase each rounded there (half a tick both, in AVI's frames when a
        // range starts between two pictures) would put the first picture a slot early, where the rate
        // filter drops it.
        m_videoOrigin = ts - av_rescale_q(local - phase, AV_TIME_BASE_Q, timeBase);
        // The rate filter repeats a first picture that starts late back to the range start; where no
        // seam needs those repeats, they are left out.
        // Sound before the first picture keeps its place with black under it.
        m_blackLead = m_audioStream >= 0;
        if ((m_edges.pictureMayStartLate || m_blackLead) && local - phase > 0)
            m_leadingSlots =
                av_rescale_rnd(local - phase, rate.num, int64_t(rate.den) * 1000000, AV_ROUND_NEAR_INF);
        if (!m_soundPlaced)
            m_soundOrigin = phase;
    }
    const bool first = !m_videoPushed;
    m_videoPushed = true;
    frame->pts = ts - m_videoOrigin;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    int r = m_videoGraph.push(frame);
    if (r < 0 || (r = pullVideo()) < 0 || (first && (r = releaseSound()) < 0))
        return r;
    // A picture at or past the range end closes the graph: the rate filter then fills up to it.
    if (local >= rangeEnd)
        return endVideo();
    return MEDIA_OK;
}

int JoinClipReader::filterAudio(AVFrame *frame)
{
    const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE || m_audioInputDone || frame->sample_rate <= 0)
        return MEDIA_OK;
    frame->pts = ts;
    const bool reached = m_input->toFileTime(m_audioStream, ts) - m_clip->start > kSoundWaitReach;
    if (m_videoStream >= 0 && !m_videoPushed && !m_videoInputDone && !reached) {
        FramePtr waiting = makeFrame();
        if (!waiting)
            return MEDIA_ERR_NO_MEMORY;
        av_frame_move_ref(waiting.get(), frame);
        m_soundWaiting.push_back(std::move(waiting));
        return MEDIA_OK;
    }
    const int r = releaseSound();
    return r < 0 ? r : pushAudio(frame);
}

int JoinClipReader::pushAudio(AVFrame *frame)
{
    // The frame's pts is its time as decoded, in the stream's time base.
    if (m_audioInputDone)
        return MEDIA_OK;
    const int64_t origin = m_clip->start + m_soundOrigin;
    int64_t local = m_input->toFileTime(m_audioStream, frame->pts) - origin;
    if (local >= av_rescale(m_samples, 1000000, m_format.sampleRate))
        return endAudio();
    // A seek lands inside a frame of sound, and the decoder may take what follows for a frame of
    // another kind (an MPEG audio header found by chance): before the range nothing is needed of it.
    if (local < 0 && (frame->sample_rate != m_audioRate || frame->ch_layout.nb_channels != m_audioChannels ||
                      frame->format != m_audioFormat))
        return MEDIA_OK;
    m_soundPlaced = true;
    AVRational timeBase = m_input->stream(m_audioStream)->time_base;
    frame->pts = av_rescale_q(frame->pts - m_input->fromFileTime(m_audioStream, origin), timeBase,
                              AVRational{1, frame->sample_rate});
    int r = m_audioGraph.push(frame);
    return r < 0 ? r : pullAudio();
}

int JoinClipReader::releaseSound()
{
    while (!m_soundWaiting.empty()) {
        FramePtr frame = std::move(m_soundWaiting.front());
        m_soundWaiting.pop_front();
        const int r = pushAudio(frame.get());
        if (r < 0)
            return r;
    }
    return MEDIA_OK;
}

int JoinClipReader::endVideo()
{
    if (m_videoInputDone)
        return MEDIA_OK;
    int r = m_videoGraph.push(nullptr);
    if (r >= 0)
        r = pullVideo();
    m_videoInputDone = true;
    return r < 0 ? r : releaseSound();
}

int JoinClipReader::endAudio()
{
    if (m_audioInputDone)
        return MEDIA_OK;
    int r = releaseSound(); // (which may reach the range's end, and end the sound itself)
    if (r < 0 || m_audioInputDone)
        return r;
    r = m_audioGraph.push(nullptr);
    if (r >= 0)
        r = pullAudio();
    m_audioInputDone = true;
    return r;
}

int JoinClipReader::pullVideo()
{
    // Only as many as are about to be handed out: the rate filter fills a gap between pictures with
    // repeats of the one before it, as many as the gap holds, and those are drawn one by one as they
    // are read rather than all kept at once.
    m_videoGraphDone = m_videoGraphDone || !m_videoGraph.isValid();
    while (m_videoQueue.size() < kQueuedPictures && !m_videoGraphDone) {
        int err = m_videoGraph.pull(m_filtered.get());
        m_videoGraphDone = err == AVERROR_EOF;
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, "filtering the video");
        if (m_videoQueued < m_frames && m_blackLead && m_blackSlots < m_leadingSlots) {
            m_videoQueue.push_back(makeFrame()); // drawn black as it is read
            if (!m_videoQueue.back())
                return MEDIA_ERR_NO_MEMORY;
            ++m_blackSlots;
            ++m_videoQueued;
        } else if (m_videoQueued < m_frames && !m_blackLead && m_skippedSlots < m_leadingSlots) {
            ++m_skippedSlots;
            ++m_videoQueued;
        } else if (m_videoQueued < m_frames) {
            FramePtr queued = makeFrame();
            if (!queued)
                return MEDIA_ERR_NO_MEMORY;
            av_frame_move_ref(queued.get(), m_filtered.get());
            m_videoQueue.push_back(std::move(queued));
            ++m_videoQueued;
        }
        av_frame_unref(m_filtered.get());
    }
    return MEDIA_OK;
}

int JoinClipReader::pullAudio()
{
    const int64_t tolerance = int64_t(m_format.sampleRate) * kSoundJitterMs / 1000;
    for (;;) {
        int err = m_audioGraph.pull(m_filtered.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, "filtering the audio");
        // Sound that starts late, or pauses, is given silence in the gap so it stays on time.
        int64_t gap = m_filtered->pts != AV_NOPTS_VALUE ? m_filtered->pts - m_audioQueued : 0;
        // The silence is counted here and made as it is read: a long gap would take gigabytes.
        if (gap > tolerance && m_audioQueued < m_samples) {
            FramePtr silence = makeFrame();
            if (!silence)
                return MEDIA_ERR_NO_MEMORY;
            silence->nb_samples = int(std::min<int64_t>({gap, m_samples - m_audioQueued, INT32_MAX}));
            m_audioQueued += silence->nb_samples;
            m_audioQueue.push_back(std::move(silence));
        }
        if (m_audioQueued < m_samples) {
            FramePtr queued = makeFrame();
            if (!queued)
                return MEDIA_ERR_NO_MEMORY;
            av_frame_move_ref(queued.get(), m_filtered.get());
            m_audioQueued += queued->nb_samples;
            m_audioQueue.push_back(std::move(queued));
        }
        av_frame_unref(m_filtered.get());
    }
}

int JoinClipReader::readVideo(AVFrame *frame)
{
    if (m_videoRead >= m_frames)
        return AVERROR_EOF;
    while (m_videoQueue.empty() && !(m_videoInputDone && m_videoGraphDone)) {
        int r = m_videoInputDone ? MEDIA_OK : pump();
        if (r >= 0)
            r = pullVideo();
        if (r < 0)
            return r;
    }
    m_videoRead = std::max(m_videoRead, m_skippedSlots);
    if (m_videoRead >= m_frames || (m_videoQueue.empty() && m_videoStream >= 0 && m_edges.pictureMayEndEarly))
        return AVERROR_EOF;
    int r = MEDIA_OK;
    if (!m_videoQueue.empty() && !m_videoQueue.front()->buf[0]) {
        m_videoQueue.pop_front();
        r = makeBlack(frame);
    } else if (!m_videoQueue.empty()) {
        av_frame_move_ref(frame, m_videoQueue.front().get());
        m_videoQueue.pop_front();
        av_frame_unref(m_lastVideo.get());
        if (av_frame_ref(m_lastVideo.get(), frame) < 0)
            return MEDIA_ERR_NO_MEMORY;
    } else if (m_lastVideo->buf[0]) {
        r = av_frame_ref(frame, m_lastVideo.get()) < 0 ? MEDIA_ERR_NO_MEMORY : MEDIA_OK;
    } else {
        r = makeBlack(frame);
    }
    if (r < 0)
        return r;
    frame->pts = m_videoRead++;
    return 0;
}

int JoinClipReader::readAudio(AVFrame *frame, int64_t limit)
{
    if (m_audioRead >= m_samples || limit <= 0)
        return AVERROR_EOF;
    while (m_audioQueue.empty() && !m_audioInputDone) {
        if (m_fed)
            return AVERROR(EAGAIN);
        int r = pump();
        if (r < 0)
            return r;
    }
    if (m_audioQueue.empty() && m_audioStream >= 0 && m_edges.soundMayEndEarly)
        return AVERROR_EOF;
    int64_t left = std::min(limit, m_samples - m_audioRead);
    if (!m_audioQueue.empty() && !m_audioQueue.front()->buf[0]) { // a gap: silence, made as it is read
        AVFrame *gap = m_audioQueue.front().get();
        const int length = int(std::min<int64_t>({left, kSilenceChunk, gap->nb_samples}));
        if ((gap->nb_samples -= length) == 0)
            m_audioQueue.pop_front();
        int r = makeSilence(frame, length);
        if (r < 0)
            return r;
    } else if (!m_audioQueue.empty()) {
        av_frame_move_ref(frame, m_audioQueue.front().get());
        m_audioQueue.pop_front();
    } else {
        int r = makeSilence(frame, int(std::min<int64_t>(left, kSilenceChunk)));
        if (r < 0)
            return r;
    }
    if (frame->nb_samples > left) {
        // Keep the rest for the next call: a seam or a transition may fall inside a frame.
        int rest = frame->nb_samples - int(left);
        FramePtr tail = makeFrame();
        if (!tail || makeSilence(tail.get(), rest) < 0)
            return MEDIA_ERR_NO_MEMORY;
        av_samples_copy(tail->extended_data, frame->extended_data, 0, int(left), rest,
                        frame->ch_layout.nb_channels, AVSampleFormat(frame->format));
        m_audioQueue.push_front(std::move(tail));
        frame->nb_samples = int(left); // the buffer stays; only the count shrinks
    }
    frame->pts = m_audioRead;
    m_audioRead += frame->nb_samples;
    return 0;
}

int JoinClipReader::makeBlack(AVFrame *frame)
{
    frame->format = m_format.pixelFormat;
    frame->width = m_format.width;
    frame->height = m_format.height;
    if (av_frame_get_buffer(frame, 0) < 0)
        return MEDIA_ERR_NO_MEMORY;
    ptrdiff_t linesizes[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], frame->linesize[3]};
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(m_format.pixelFormat));
    bool full = desc && std::string(desc->name).rfind("yuvj", 0) == 0;
    int err =
        av_image_fill_black(frame->data, linesizes, AVPixelFormat(m_format.pixelFormat),
                            full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG, m_format.width, m_format.height);
    return err < 0 ? mediaError(err, "drawing a black picture") : MEDIA_OK;
}

int JoinClipReader::makeSilence(AVFrame *frame, int samples)
{
    frame->format = m_format.sampleFormat;
    frame->sample_rate = m_format.sampleRate;
    frame->nb_samples = samples;
    av_channel_layout_copy(&frame->ch_layout, &m_format.layout);
    if (av_frame_get_buffer(frame, 0) < 0)
        return MEDIA_ERR_NO_MEMORY;
    av_samples_set_silence(frame->extended_data, 0, samples, frame->ch_layout.nb_channels,
                           AVSampleFormat(m_format.sampleFormat));
    return MEDIA_OK;
}

} // namespace engine
