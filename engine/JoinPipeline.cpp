/*
 * How a join runs. The caller of Start owns every context of the job, on its own thread.
 *
 * Stream copy, when it is exact (see canCopy): the clips' packets go one file after the other straight
 * into the OutputFile, each clip shifted to start where the previous one's pictures ended.
 *
 * Re-encode, otherwise:
 *
 *   clip i:   InputFile -> Decoder -> clip graph --\                       /--> video Encoder --\
 *                                                   >-- body or transition                       >-->
 * OutputFile clip i+1: InputFile -> Decoder -> clip graph --/   (xfade, acrossfade) \--> audio chunker
 *                                                                              -> audio Encoder --/
 *
 * planTimeline() lays the clips on the output timeline in output units (frames when there is video,
 * else samples): clip i covers [start, start + units), and overlaps the next clip by its transition.
 * Each clip's JoinClipReader hands out exactly its share of frames and samples, already in the output
 * format, so picture and sound meet at every seam. A clip's body (outside any overlap) goes to the
 * encoders in timestamp order; an overlap reads both clips and sends the blend. Only two clips are
 * open at once, during a transition.
 *
 * Stopping: the job's stop flag is tested per frame and packet and wakes blocked reads and writes
 * through the interrupt callbacks; the temporary output is then removed.
 */
#include "engine/JoinPipeline.h"

#include "engine/AvcConfiguration.h"
#include "engine/ContainerTable.h"
#include "engine/Decoder.h"
#include "engine/EngineLog.h"
#include "engine/FilterGraphBuilder.h"
#include "engine/HdrLight.h"
#include "engine/HevcConfiguration.h"
#include "engine/JoinTransitionGraph.h"
#include "engine/Mpeg4Unpacker.h"
#include "engine/PictureLead.h"
#include "engine/SideTracks.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Timestamps that differ by less than this are the same moment (microsecond rounding of time bases).
constexpr int64_t kSameTime = 1000;
// Sound that starts this much before a file's first picture, or more, has black pictures under it,
// which a copy cannot give: the join is re-encoded. Less is what phones and cameras write.
constexpr int64_t kShortSoundLead = 100000;
// Sound decoded past a clip's range when it is encoded beside the copied pictures, which may end a part
// of a frame after the range.
constexpr int64_t kSoundBeyondRange = 500000;
// How far the packets read may come past a range's end before every data packet of the range is read:
// containers interleave their streams by about a second.
constexpr int64_t kDataInterleave = 2000000;

bool sameExtradata(const AVCodecParameters *a, const AVCodecParameters *b)
{
    return a->extradata_size == b->extradata_size &&
           (a->extradata_size == 0 ||
            std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0);
}

// An H.264 stream's parameter sets: its configuration record, or the start-code sets of a stream that
// carries them in band.
bool readConfiguration(AvcConfiguration &configuration, const AVCodecParameters *p)
{
    return configuration.parse(p) || (SmartCut::setsInBand(p) && p->extradata_size > 0 &&
                                      configuration.parseAnnexB(p->extradata, size_t(p->extradata_size)));
}

// H.264 pieces that smart cuts made from one source differ only by the seams' parameter sets, whose ids
// are their own: one stream carries them all.
bool joinableConfiguration(const AVCodecParameters *a, const AVCodecParameters *b)
{
    AvcConfiguration first, second;
    return readConfiguration(first, a) && readConfiguration(second, b) && first.merge(second);
}

AVRational squareIfUnset(AVRational sar)
{
    return sar.num > 0 && sar.den > 0 ? sar : AVRational{1, 1};
}

// Pictures of two colour descriptions are never put under one: such clips are converted (planColour).
bool sameColour(const AVCodecParameters *a, const AVCodecParameters *b)
{
    return ColourDescription::of(a).resolved(a->height, a->format) ==
           ColourDescription::of(b).resolved(b->height, b->format);
}

// How a clip's pictures differ from the first clip's so that one stream cannot carry both; nullptr
// when they do not.
const char *videoDifference(const AVCodecParameters *a, const AVCodecParameters *b)
{
    if (a->codec_id != b->codec_id)
        return "another codec";
    if (a->width != b->width || a->height != b->height)
        return "another picture size";
    if (a->format != b->format)
        return "another pixel format";
    if (!sameColour(a, b))
        return "another colour description";
    if (av_cmp_q(squareIfUnset(a->sample_aspect_ratio), squareIfUnset(b->sample_aspect_ratio)) != 0)
        return "another pixel shape";
    if (!sameExtradata(a, b) && !joinableConfiguration(a, b) && !MpegVideoSeams::joinable(a, b))
        return "parameter sets that cannot share one stream";
    return nullptr;
}

bool sameAudio(const AVCodecParameters *a, const AVCodecParameters *b)
{
    return a->codec_id == b->codec_id && a->sample_rate == b->sample_rate &&
           a->ch_layout.nb_channels == b->ch_layout.nb_channels && sameExtradata(a, b);
}

bool isCopyOrUnset(const std::string &codec)
{
    return codec.empty() || codec == "copy";
}

// Matroska stores no decode times: the demuxer derives them from the presentation times, all but those
// of the first pictures after the start or a seek, as many as the stream holds back for reordering.
// Those are given the times they stand for, one frame apart, ending a frame before the first derived
// one (the clip's first presentation time). Without them the muxer guesses from the clip before the
// seam, and steps back in time.
int64_t decodeTimeOf(InputFile &in, int index, const AVPacket &packet, int64_t firstPicture, int64_t undated)
{
    const AVStream *stream = in.stream(index);
    int64_t step = packet.duration;
    if (step <= 0 && in.frameRate(index).num > 0)
        step = av_rescale_q(1, av_inv_q(in.frameRate(index)), stream->time_base);
    step = std::max<int64_t>(step, 1);
    const int64_t held = std::max<int64_t>(stream->codecpar->video_delay, undated + 1);
    return std::min(packet.pts, firstPicture - (held - undated) * step);
}

// Moves a copied packet's times from its input onto the output, the range start `origin` (file time) to
// `offset` (output time, microseconds), rounded once, into the output's time base: the range start
// rounded into a coarse input time base first (AVI's frames, where 7.3 s is 182.5 of them) moved the
// whole clip by up to half a frame against the one before and its own sound.
void placeTimes(const InputFile &in, int index, AVPacket *packet, int64_t origin, int64_t offset,
                AVRational outBase)
{
    for (int64_t *ts : {&packet->pts, &packet->dts})
        if (*ts != AV_NOPTS_VALUE)
            *ts = av_rescale_q(in.toFileTime(index, *ts) - origin + offset, AV_TIME_BASE_Q, outBase);
    if (packet->duration > 0)
        packet->duration = av_rescale_q(packet->duration, in.stream(index)->time_base, outBase);
}

// With no bit rate picked, the rate that squeezes no clip: the most bits per pixel any clip of the
// output's codec spends, at the output's size and rate (a near-still title card first must not starve
// the footage after it). 0, the encoder's quality mode, when a clip does not say its rate.
int64_t richestVideoRate(const std::vector<std::shared_ptr<InputFile>> &inputs, AVCodecID codec,
                         const JoinFormat &out)
{
    double bitsPerPixel = 0;
    for (const std::shared_ptr<InputFile> &in : inputs) {
        if (in->videoStream() < 0)
            continue;
        const int64_t bitRate = in->bitRate(in->videoStream()); // first: it may read the file afresh
        const AVCodecParameters *p = in->stream(in->videoStream())->codecpar;
        const AVRational rate = in->frameRate(in->videoStream());
        const double pixels = double(p->width) * p->height * (rate.num > 0 ? av_q2d(rate) : 0.0);
        if (p->codec_id != codec || bitRate <= 0 || pixels <= 0)
            return 0;
        bitsPerPixel = std::max(bitsPerPixel, double(bitRate) / pixels);
    }
    const int64_t rate = std::llround(bitsPerPixel * out.width * out.height * av_q2d(out.frameRate));
    // Encoders count in whole kbit/s: a rate below one would read as "none asked" and fail to open.
    return rate >= 1000 ? rate : 0;
}

// The same for the sound: the highest rate of the clips' sound in the output's codec.
int64_t richestAudioRate(const std::vector<std::shared_ptr<InputFile>> &inputs, AVCodecID codec)
{
    int64_t best = 0;
    for (const std::shared_ptr<InputFile> &in : inputs) {
        if (in->audioStreams().empty())
            continue;
        const AVCodecParameters *p = in->stream(in->audioStreams().front())->codecpar;
        if (p->codec_id != codec || p->bit_rate <= 0)
            return 0;
        best = std::max(best, p->bit_rate);
    }
    return best;
}

} // namespace

JoinPipeline::JoinPipeline(JoinJob &job) : m_job(job), m_clips(job.clips()) {}

JoinPipeline::~JoinPipeline()
{
    // A stopped pipeline is freed on the release thread, maybe after its job: the flag may be gone.
    for (const std::shared_ptr<InputFile> &input : m_inputs)
        input->setStopFlag(nullptr);
}

int JoinPipeline::run()
{
    const JoinJob::Settings &s = m_job.settings();
    m_frame = makeFrame();
    m_other = makeFrame();
    m_filtered = makeFrame();
    m_packet = makePacket();
    if (!m_frame || !m_other || !m_filtered || !m_packet)
        return MEDIA_ERR_NO_MEMORY;
    for (size_t i = 0; i < m_clips.size(); ++i) {
        // Each clip was probed when it was added; its file is read from there on.
        std::shared_ptr<InputFile> input = m_clips[i].input;
        input->setStopFlag(&m_job.stopFlag());
        if (lengthOf(i) <= 0) {
            engineLog("the length of %s is unknown; give the clip an end", m_clips[i].path.c_str());
            return MEDIA_ERR_INPUT;
        }
        if (m_videoRef < 0 && input->videoStream() >= 0)
            m_videoRef = int(i);
        if (m_audioRef < 0 && !input->audioStreams().empty())
            m_audioRef = int(i);
        m_inputs.push_back(input);
    }

    std::vector<const AVOutputFormat *> formats = ContainerTable::candidates(s.outputPath);
    if (isCopyOrUnset(s.videoCodec))
        for (const AVOutputFormat *format : formats)
            if (canCopy(format))
                return runCopy(format);
    if (s.videoCodec == "copy" || s.audioCodec == "copy")
        engineTrace("the clips cannot be joined by stream copy (%s); they are re-encoded",
                    m_noCopy.empty() ? "no container for the output takes them" : m_noCopy.c_str());
    startFromPictures();

    auto planFor = [this](const AVOutputFormat *format, bool strict) { return plan(format, strict); };
    int r = ContainerTable::choose(s.outputPath, planFor, m_format);
    if (r < 0)
        return r;
    engineTrace("joining %zu clips into %s (%s): video %s, audio %s", m_clips.size(), s.outputPath.c_str(),
                m_format->name, m_videoCodec ? m_videoCodec->name : "none",
                m_audioCodec ? m_audioCodec->name : "none");
    if ((r = openOutput(m_format)) < 0)
        return r;
    m_output.copyTags(m_inputs.front()->tags());
    // The first clip's cover, as a cut keeps it.
    if ((r = openEncoders()) < 0 || (r = openSideTracks(m_format)) < 0 ||
        (r = m_output.addCoverOf(m_inputs.front()->context())) < 0)
        return r;
    planTimeline();
    for (size_t i = 0; i < m_clips.size(); ++i)
        m_output.keepChapters(*m_inputs[i], m_clips[i].start, m_clips[i].start + lengthOf(i),
                              segmentStartTime(i));
    if ((r = m_output.writeHeader()) < 0)
        return r;
    if ((r = runEncode()) < 0 || (r = flush()) < 0)
        return r;
    if (m_job.stopFlag())
        return MEDIA_ERR_STOPPED;
    if (m_out.video && m_videoPackets == 0) {
        engineLog("the join wrote no picture although its clips have them");
        return MEDIA_ERR_GENERIC;
    }
    return m_output.finish();
}

// ---- Side tracks -----------------------------------------------------------------------------------

namespace {

// Whether every clip's tracks in `tracks` (by clip, input stream indices) match the first clip's one by
// one, as `alike` compares two; else the number of the first clip that differs (from 1), in `differs`.
template <typename Alike>
bool sameTracks(const std::vector<std::shared_ptr<InputFile>> &inputs, const std::vector<std::vector<int>> &tracks,
                Alike alike, size_t &differs)
{
    for (size_t i = 1; i < inputs.size(); ++i) {
        bool same = tracks[i].size() == tracks[0].size();
        for (size_t k = 0; same && k < tracks[i].size(); ++k)
            same = alike(inputs[0]->stream(tracks[0][k])->codecpar, inputs[i]->stream(tracks[i][k])->codecpar);
        if (!same) {
            differs = i + 1;
            return false;
        }
    }
    return true;
}

} // namespace

int JoinPipeline::openSideTracks(const AVOutputFormat *format)
{
    m_sides.clear();
    m_sideInputs.clear();
    // A sound format asked for is the main sound's alone; the subtitles still go with the pictures.
    const bool soundAsked = m_job.settings().asksSoundFormat();
    if (soundAsked && !m_videoStream)
        return MEDIA_OK;
    // Further sound and subtitle tracks go where the main sound is written; data tracks (a camera's
    // telemetry) wherever the container takes them.
    std::vector<std::vector<int>> further, data;
    for (const std::shared_ptr<InputFile> &input : m_inputs) {
        InputFile &in = *input;
        const int sound = in.audioStreams().empty() ? -1 : in.audioStreams().front();
        further.emplace_back();
        data.emplace_back();
        for (int index : SideTracks::choose(in, format, in.videoStream(), sound)) {
            const AVMediaType type = in.stream(index)->codecpar->codec_type;
            if (soundAsked && type != AVMEDIA_TYPE_SUBTITLE)
                continue;
            if (type == AVMEDIA_TYPE_DATA)
                data.back().push_back(index);
            else if (m_audioStream)
                further.back().push_back(index);
        }
    }
    // One output stream takes the track of every clip: they must be alike.
    size_t differs = 0;
    const auto sameSound = [](const AVCodecParameters *a, const AVCodecParameters *b) {
        return a->codec_type == b->codec_type &&
               (a->codec_type == AVMEDIA_TYPE_AUDIO
                    ? sameAudio(a, b)
                    : a->codec_id == b->codec_id && OutputFile::ownExtradata(a) == OutputFile::ownExtradata(b));
    };
    if (!sameTracks(m_inputs, further, sameSound, differs)) {
        engineTrace("clip %zu has other sound or subtitle tracks than the first: only the main sound is joined",
                    differs);
        for (std::vector<int> &tracks : further)
            tracks.clear();
    }
    const auto sameData = [](const AVCodecParameters *a, const AVCodecParameters *b) {
        return a->codec_id == b->codec_id && a->codec_tag == b->codec_tag;
    };
    if (!sameTracks(m_inputs, data, sameData, differs)) {
        engineTrace("clip %zu has other data tracks than the first: the join keeps none", differs);
        for (std::vector<int> &tracks : data)
            tracks.clear();
    }
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        m_sideInputs.push_back(further[i]);
        m_sideInputs.back().insert(m_sideInputs.back().end(), data[i].begin(), data[i].end());
    }
    const InputFile &first = *m_inputs.front();
    for (int index : m_sideInputs.front()) {
        const AVStream *in = first.stream(index);
        SideTrack side;
        side.cue = in->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
        side.data = in->codecpar->codec_type == AVMEDIA_TYPE_DATA;
        if (int r = SideTracks::addStream(in, m_output, side.cues, side.output); r < 0)
            return r;
        m_sides.push_back(std::move(side));
    }
    if (!m_sides.empty())
        engineTrace("%zu further sound, subtitle or data tracks joined along", m_sides.size());
    return MEDIA_OK;
}

bool JoinPipeline::hasDataTracks() const
{
    return std::any_of(m_sides.begin(), m_sides.end(), [](const SideTrack &side) { return side.data; });
}

int JoinPipeline::writeSide(size_t index, AVPacket *packet, int64_t offset)
{
    if (index >= m_sideInputs.size())
        return MEDIA_OK;
    const std::vector<int> &inputs = m_sideInputs[index];
    const auto found = std::find(inputs.begin(), inputs.end(), packet->stream_index);
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (found == inputs.end() || ts == AV_NOPTS_VALUE)
        return MEDIA_OK;
    SideTrack &side = m_sides[size_t(found - inputs.begin())];
    const JoinJob::Clip &clip = m_clips[index];
    InputFile &in = *m_inputs[index];
    const int stream = packet->stream_index;
    const AVRational base = in.stream(stream)->time_base;
    int64_t t = in.toFileTime(stream, ts);
    const int64_t length = side.cue               ? SideTracks::cueLength(in, stream, packet)
                           : packet->duration > 0 ? av_rescale_q(packet->duration, base, AV_TIME_BASE_Q)
                                                  : 0;
    if (side.cue) {
        if (!SideTracks::trimCue(in, stream, packet, t, length, clip.start, clip.end))
            return MEDIA_OK;
        if (side.cues.active()) {
            if (int r = side.cues.convert(packet); r <= 0)
                return r < 0 ? r : MEDIA_OK;
        }
        t = in.toFileTime(stream, packet->pts);
    } else if (side.data) {
        // A data packet goes with the range its start lies in, as the pictures around it, so that one
        // is neither lost nor written twice where ranges of one file meet. Only where clips overlap (a
        // transition) does one start before what was written of the track: it is left out.
        if ((clip.start > 0 && t < clip.start - kSameTime) || (clip.end > 0 && t >= clip.end - kSameTime) ||
            t - clip.start + offset < side.end)
            return MEDIA_OK;
        side.end = t - clip.start + offset;
    } else {
        // As the main sound when it is copied: from the packet that plays at the range start to the
        // last that starts before its end, leaving to the clip before what would mostly play over its
        // own last sound.
        const int64_t from = clip.start - (index == 0 ? m_placement.soundLead : 0);
        if ((from > 0 && t + length <= from + kSameTime) || (clip.end > 0 && t >= clip.end) ||
            (side.end != INT64_MIN && t - clip.start + offset + length / 2 < side.end))
            return MEDIA_OK;
    }
    if (!side.data)
        side.end = std::max(side.end, t - clip.start + offset + length);
    placeTimes(in, stream, packet, clip.start, offset, side.output->time_base);
    packet->stream_index = side.output->index;
    packet->pos = -1;
    return m_output.write(packet);
}

int JoinPipeline::openOutput(const AVOutputFormat *format)
{
    int r = m_output.open(m_job.settings().outputPath, format, &m_job.stopFlag());
    if (r < 0)
        return r;
    m_output.keepFirstSlot();
    return MEDIA_OK;
}

int64_t JoinPipeline::segmentStartTime(size_t index) const
{
    const AVRational unitRate = m_out.video ? m_out.frameRate : AVRational{m_out.sampleRate, 1};
    return av_rescale(m_segments[index].start, int64_t(unitRate.den) * 1000000, unitRate.num);
}

// ---- Stream copy -----------------------------------------------------------------------------------

namespace {

// From the clip's first picture to its range start `start` (file time), microseconds.
int64_t keptSinceFirstPicture(InputFile &in, int64_t start)
{
    const AVStream *video = in.stream(in.videoStream());
    return start - (video->start_time != AV_NOPTS_VALUE ? in.toFileTime(in.videoStream(), video->start_time) : 0);
}

} // namespace

bool JoinPipeline::canCopy(const AVOutputFormat *format)
{
    const JoinJob::Settings &s = m_job.settings();
    // Why the join is not copied, for the trace (the last container tried says it).
    const auto refuse = [this](std::string why) {
        m_noCopy = std::move(why);
        return false;
    };
    const auto clipSays = [](size_t i, const std::string &says) {
        return "clip " + std::to_string(i + 1) + says;
    };
    if (s.videoKbps > 0)
        return refuse("a video bit rate is asked for");
    bool video = m_videoRef >= 0 && ContainerTable::holdsVideo(format, !m_job.settings().asksSoundOnly());
    bool audio = m_audioRef >= 0 && ContainerTable::holdsAudio(format);
    if (!video && !audio)
        return refuse(std::string(format->name) + " holds neither the pictures nor the sound");
    const AVCodecParameters *refVideo = nullptr;
    const AVCodecParameters *refAudio = nullptr;
    int refRotation = 0;
    bool refMirrored = false;
    if (video) {
        InputFile &ref = *m_inputs[size_t(m_videoRef)];
        refVideo = ref.stream(ref.videoStream())->codecpar;
        AVRational rate = av_guess_frame_rate(ref.context(), ref.stream(ref.videoStream()), nullptr);
        // Pictures stored turned (or mirrored) are copied as stored, with their display matrix, where
        // the container keeps it (a size asked for is the picture's as shown); elsewhere they are made
        // upright.
        refRotation = ref.rotation(ref.videoStream());
        refMirrored = ref.mirrored(ref.videoStream());
        const bool turned = refRotation % 180 != 0;
        const int width = turned ? refVideo->height : refVideo->width;
        const int height = turned ? refVideo->width : refVideo->height;
        if (!ContainerTable::accepts(format, refVideo->codec_id) ||
            ContainerTable::needsStartCodes(format, refVideo))
            return refuse(std::string(format->name) + " does not take the video as it is stored");
        if (!ref.storedUpright(ref.videoStream()) && !OutputFile::carriesOrientation(format))
            return refuse(std::string(format->name) + " keeps no stored rotation");
        if (s.width > 0 && (s.width != width || s.height != height))
            return refuse("another picture size is asked for");
        if (s.fps > 0 && (rate.num <= 0 || std::fabs(av_q2d(rate) - s.fps) > 0.01))
            return refuse("another frame rate is asked for");
    }
    m_soundEncoded = false;
    if (audio) {
        InputFile &ref = *m_inputs[size_t(m_audioRef)];
        refAudio = ref.stream(ref.audioStreams().front())->codecpar;
        m_soundEncoded = !isCopyOrUnset(s.audioCodec) || s.audioKbps > 0 ||
                         !ContainerTable::accepts(format, refAudio->codec_id) ||
                         Encoder::cutsByEncoding(refAudio->codec_id) ||
                         (s.channels > 0 && s.channels != refAudio->ch_layout.nb_channels) ||
                         (s.sampleRate > 0 && s.sampleRate != refAudio->sample_rate);
    }
    for (size_t i = 0; i < m_clips.size(); ++i) {
        const JoinJob::Clip &clip = m_clips[i];
        InputFile &in = *m_inputs[i];
        if (i + 1 < m_clips.size() && clip.transition != 0)
            return refuse(clipSays(i, " has a transition"));
        if (video && in.videoStream() < 0)
            return refuse(clipSays(i, " has no pictures"));
        if (video &&
            (in.rotation(in.videoStream()) != refRotation || in.mirrored(in.videoStream()) != refMirrored))
            return refuse(clipSays(i, " is stored turned otherwise than the first"));
        if (const char *why =
                video ? videoDifference(in.stream(in.videoStream())->codecpar, refVideo) : nullptr)
            return refuse(clipSays(i, std::string("'s pictures differ from the first clip's: ") + why));
        // A clip without sound before a later clip's sound gets silence over its range, as a re-encode
        // gives it, so the sound stays beside the pictures after it: the sound is encoded on its own.
        // After the last clip with sound the sound has simply ended. (Sound alone is re-encoded.)
        if (audio && in.audioStreams().empty()) {
            if (!video) {
                engineTrace("clip %zu has no sound: the sound is re-encoded, with silence for its range", i + 1);
                return refuse(clipSays(i, " has no sound"));
            }
            m_soundEncoded = m_soundEncoded || i < lastClipWithSound();
            continue;
        }
        if (audio &&
            (clip.volume != 1 || !sameAudio(in.stream(in.audioStreams().front())->codecpar, refAudio)))
            m_soundEncoded = true;
        if (video && audio && soundBeforePictures(i)) {
            engineTrace("clip %zu has sound before its first picture: the join is re-encoded", i + 1);
            return refuse(clipSays(i, " has sound before its first picture"));
        }
    }
    // Sound that cannot be copied as it is (a codec the container does not take, lossless sound whose
    // packets would end far from the range's edges, another rate, layout or volume, or frames whose format
    // changes part-way or from clip to clip) is encoded on its own beside the copied pictures; "copy"
    // asked for it means the source's codec, as a re-encoded join takes it. (A look at the frames may
    // open a file afresh: the reference is taken again after it.)
    int reference = -1; // the format of the first clip whose frames say theirs
    for (size_t i = 0; audio && !m_soundEncoded && i < m_clips.size(); ++i) {
        InputFile &in = *m_inputs[i];
        if (in.audioStreams().empty())
            continue;
        int format = -1;
        m_soundEncoded =
            in.soundFormatChanges(in.audioStreams().front(), m_clips[i].start, m_clips[i].end, &format) ||
            (format >= 0 && reference >= 0 && format != reference);
        if (reference < 0)
            reference = format;
    }
    if (audio) {
        InputFile &ref = *m_inputs[size_t(m_audioRef)];
        refAudio = ref.stream(ref.audioStreams().front())->codecpar;
    }
    if (m_soundEncoded) {
        if (!video)
            return refuse("sound alone must be encoded");
        m_audioCodec = Encoder::choose(format, isCopyOrUnset(s.audioCodec) ? "" : s.audioCodec,
                                       refAudio->codec_id, AV_CODEC_ID_AAC, format->audio_codec, false);
        if (!m_audioCodec)
            return refuse(std::string("no sound encoder for ") + format->name);
    }
    // The pieces must start and end on key frames, or the copy would show the wrong pictures; a piece
    // that does not is copied between its key frames and its edges are encoded. (Last, since a seek may
    // open a file afresh, which replaces the parameters compared above.)
    m_cuts.clear();
    m_cuts.resize(m_clips.size());
    for (size_t i = 0; video && i < m_clips.size(); ++i) {
        JoinJob::Clip &clip = m_clips[i];
        InputFile &in = *m_inputs[i];
        // Pictures each coded on their own are copied from the first one a range shows to its last: the
        // range is moved onto them, its sound with it, so no edge needs encoding.
        if (in.intraOnly(in.videoStream())) {
            clip.start = clip.start > 0 ? in.firstPictureFrom(clip.start) : 0;
            clip.end = clip.end > 0 ? in.firstPictureFrom(clip.end) : 0;
        }
        // (A file that holds no key frame there, a damaged or unfinished one, has none to copy from.)
        const auto onKeyFrame = [&in](int64_t t) {
            const int64_t key = in.keyFrameTimeFor(t);
            return key != INT64_MIN && std::llabs(key - t) <= kSameTime;
        };
        bool exact = clip.start == 0 ? leadInCopies(i, format) : onKeyFrame(clip.start);
        exact = exact && (clip.end == 0 || onKeyFrame(clip.end));
        // An HEVC key frame at an edge may have leading pictures that refer back across it (an open GOP):
        // the seams' plan finds them. Where it cannot plan, the edges are copied as they are.
        if (exact && (clip.start > 0 || clip.end > 0) && SmartCut::fits(format) &&
            in.stream(in.videoStream())->codecpar->codec_id == AV_CODEC_ID_HEVC) {
            planSeams(i, format);
        } else if (!exact && !planSeams(i, format)) {
            m_cuts.clear();
            return refuse(clipSays(i, "'s edges cannot be encoded to match it"));
        }
    }
    const bool seams = std::any_of(m_cuts.begin(), m_cuts.end(), [](const auto &cut) { return bool(cut); });
    // A cut unpacks packed B-frames (see SmartCut): a clip of such a stream copied whole beside it must be
    // unpacked too, so one decoder reads them all.
    for (size_t i = 0; video && seams && i < m_clips.size(); ++i) {
        const InputFile &in = *m_inputs[i];
        const AVCodecParameters *p = in.stream(in.videoStream())->codecpar;
        if (!m_cuts[i] && p->codec_id == AV_CODEC_ID_MPEG4 && Mpeg4Unpacker::packed(p) &&
            !planSeams(i, format)) {
            m_cuts.clear();
            return refuse(clipSays(i, "'s packed B-frames cannot be unpacked beside the seams"));
        }
    }
    if (video && seams) {
        // The seams' parameter sets must fit beside every clip's in the one stream.
        // (The planning sought, which may have replaced the reference's parameters.)
        InputFile &ref = *m_inputs[size_t(m_videoRef)];
        std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters *)> scratch(
            avcodec_parameters_alloc(), [](AVCodecParameters *p) { avcodec_parameters_free(&p); });
        if (!scratch || avcodec_parameters_copy(scratch.get(), ref.stream(ref.videoStream())->codecpar) < 0 ||
            mergeVideoConfigurations(scratch.get()) < 0) {
            engineTrace("the clips' seams cannot share one stream's parameter sets: the join is re-encoded");
            m_cuts.clear();
            return refuse("the seams' parameter sets cannot share one stream");
        }
    }
    return true;
}

bool JoinPipeline::soundBeforePictures(size_t index) const
{
    const JoinJob::Clip &clip = m_clips[index];
    const InputFile &in = *m_inputs[index];
    const int video = in.videoStream();
    if (video < 0 || in.audioStreams().empty())
        return false;
    const int audio = in.audioStreams().front();
    const AVStream *pictures = in.stream(video);
    const AVStream *sound = in.stream(audio);
    const AVRational rate = in.frameRate(video);
    if (pictures->start_time == AV_NOPTS_VALUE || sound->start_time == AV_NOPTS_VALUE || rate.num <= 0)
        return false;
    const int64_t firstPicture = in.toFileTime(video, pictures->start_time);
    const int64_t soundFrom = std::max(clip.start, in.toFileTime(audio, sound->start_time));
    const int64_t frame = av_rescale(1000000, rate.den, rate.num);
    // Pictures that show late only by their own reordering (a fragmented MP4, which has no edit list to
    // hide it) are decoded from the sound's start: the sound is not before them.
    const int64_t reorder = int64_t(pictures->codecpar->video_delay) * frame;
    // Sound that a phone or camera starts a few tens of milliseconds ahead is copied as the file plays
    // it: the picture before stays on screen over it (at the output's start, none shows yet).
    const int64_t ahead = firstPicture - soundFrom;
    return ahead - reorder >= frame - kSameTime && ahead >= kShortSoundLead &&
           (clip.end == 0 || clip.end > soundFrom);
}

bool JoinPipeline::planSeams(size_t index, const AVOutputFormat *format)
{
    const JoinJob::Clip &clip = m_clips[index];
    InputFile &in = *m_inputs[index];
    const AVCodecParameters *source = in.stream(in.videoStream())->codecpar;
    if (!SmartCut::cuts(source->codec_id)) {
        engineTrace("clip %zu cannot be cut with seams (%s): the join is re-encoded", index + 1,
                    SmartCut::kOtherCodecs);
        return false;
    }
    if (!SmartCut::fits(format, source)) {
        engineTrace("%s cannot carry the seams' parameter sets: the join is re-encoded", format->name);
        return false;
    }
    auto cut = std::make_unique<SmartCut>(
        in, in.videoStream(), [this, index](AVPacket *p) { return writeSeamed(index, p); },
        &m_job.stopFlag());
    cut->setDeferred();
    cut->setHoldsPictureOnScreen();
    cut->setRateCap(in.bitRate(in.videoStream())); // the seams run at most at the clip's own rate
    if (!cut->plan(clip.start, clip.end)) {
        engineTrace("clip %zu cannot be cut with seams: the join is re-encoded", index + 1);
        return false;
    }
    m_cuts[index] = std::move(cut);
    return true;
}

int JoinPipeline::runCopy(const AVOutputFormat *format)
{
    m_format = format;
    const JoinJob::Settings &s = m_job.settings();
    const auto seams = std::count_if(m_cuts.begin(), m_cuts.end(), [](const auto &cut) { return bool(cut); });
    engineTrace("joining %zu clips into %s (%s) by stream copy, %d of them with encoded seams",
                m_clips.size(), s.outputPath.c_str(), format->name, int(seams));
    int r = openOutput(format);
    if (r < 0)
        return r;
    m_output.copyTags(m_inputs.front()->tags());
    if (m_videoRef >= 0 && ContainerTable::holdsVideo(format, !m_job.settings().asksSoundOnly())) {
        InputFile &ref = *m_inputs[size_t(m_videoRef)];
        AVStream *in = ref.stream(ref.videoStream());
        if ((r = m_output.addCopiedStream(in, m_videoStream)) < 0 ||
            (r = mergeVideoConfigurations(m_videoStream->codecpar)) < 0 ||
            (r = OutputFile::copyLight(in, m_videoStream)) < 0 ||
            (r = OutputFile::copyOrientation(in, m_videoStream)) < 0)
            return r;
        OutputFile::carryTimecode(ref.context(), in, m_videoStream, keptSinceFirstPicture(ref, m_clips[size_t(m_videoRef)].start));
    }
    if (m_soundEncoded) {
        m_out.audio = true;
        if ((r = openAudioEncoder()) < 0)
            return r;
    } else if (m_audioRef >= 0 && ContainerTable::holdsAudio(format)) {
        InputFile &ref = *m_inputs[size_t(m_audioRef)];
        const int sound = ref.audioStreams().front();
        const InputFile::SoundFormat start = ref.soundFormatAt(sound, m_clips[size_t(m_audioRef)].start);
        AVStream *in = ref.stream(sound);
        if ((r = m_output.addCopiedStream(in, m_audioStream)) < 0)
            return r;
        OutputFile::stateSoundFormat(m_audioStream, start.sampleRate, start.layout);
        // As a cut's: the first clip with sound starts with the packets its decoder needs first, timed
        // before its range, where the container keeps their times (not AVI: a join keeps its first slot
        // there, see openOutput, so sound before 0 would play ahead of the pictures).
        if (m_clips[size_t(m_audioRef)].start > 0 && OutputFile::timesSoundPackets(format) &&
            OutputFile::takesSoundBeforeStart(format, in->codecpar->codec_id))
            m_soundLead.begin(Decoder::warmUpPackets(in->codecpar));
        if (m_soundLead.active())
            m_output.keepTimesBeforeStart();
    }
    // Pictures copied into AVI from a file that times them (a program stream, mp4, Matroska) show as
    // many slots late as the stream reorders. A first clip from its file's start has no sound before its
    // range to lead with: its sound is stated to start that much later instead, as a cut's is.
    const InputFile &first = *m_inputs.front();
    const bool soundLater =
        m_videoStream && m_audioStream && m_videoRef == 0 && m_audioRef == 0 && m_clips.front().start == 0 &&
        std::strcmp(first.context()->iformat->name, "avi") != 0 &&
        PictureLead::shownLateIn(first, format) > 0 && m_output.startAtFirstTime(m_audioStream);
    m_plannedDuration = 0;
    for (size_t i = 0; i < m_clips.size(); ++i) {
        // Each clip follows where the pictures of the one before end: after its planned length.
        m_output.keepChapters(*m_inputs[i], m_clips[i].start, m_clips[i].start + lengthOf(i),
                              m_plannedDuration);
        m_plannedDuration += lengthOf(i);
    }
    if ((r = openSideTracks(format)) < 0 || (r = m_output.addCoverOf(m_inputs.front()->context())) < 0 ||
        (r = m_output.writeHeader()) < 0)
        return r;
    if (soundLater) // the muxer's slots are known now
        m_output.startLater(PictureLead::shownLateIn(first, format, m_videoStream), m_videoStream);
    m_plannedDuration = std::max<int64_t>(m_plannedDuration, 1);

    int64_t offset = 0;
    for (size_t i = 0; i < m_clips.size(); ++i)
        if ((r = copyClip(i, offset)) < 0)
            return r;
    if (m_soundEncoded && (r = flush()) < 0)
        return r;
    if (m_job.stopFlag())
        return MEDIA_ERR_STOPPED;
    return m_output.finish();
}

int JoinPipeline::mergeVideoConfigurations(AVCodecParameters *out)
{
    std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters *)> clip(
        avcodec_parameters_alloc(), [](AVCodecParameters *p) { avcodec_parameters_free(&p); });
    if (!clip)
        return MEDIA_ERR_NO_MEMORY;
    AvcConfiguration merged;
    bool differ = false;
    // Unpacked MPEG-4 clips describe the unpacked stream (see SmartCut::describe()): the output is one.
    const bool unpacked = out->codec_id == AV_CODEC_ID_MPEG4 && Mpeg4Unpacker::packed(out);
    for (size_t i = 0; unpacked && i < m_cuts.size(); ++i) {
        if (!m_cuts[i])
            continue;
        if (int r = m_cuts[i]->describe(out); r < 0)
            return r;
        break;
    }
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        InputFile &in = *m_inputs[i];
        if (in.videoStream() < 0)
            continue;
        // The clip's own configuration, with its seams' parameter sets where it has seams.
        if (avcodec_parameters_copy(clip.get(), in.stream(in.videoStream())->codecpar) < 0)
            return MEDIA_ERR_NO_MEMORY;
        if (i < m_cuts.size() && m_cuts[i]) {
            if (int r = m_cuts[i]->describe(clip.get()); r < 0)
                return r;
        }
        // (MPEG-1 and MPEG-2 pieces bring their own sequence headers in band: the first one describes all.)
        if (sameExtradata(clip.get(), out) || MpegVideoSeams::joinable(clip.get(), out))
            continue;
        AvcConfiguration piece;
        if ((!differ && !readConfiguration(merged, out)) || !readConfiguration(piece, clip.get()) ||
            !merged.merge(piece))
            return MEDIA_ERR_GENERIC;
        differ = true;
    }
    return differ ? merged.store(out, SmartCut::setsInBand(out)) : MEDIA_OK;
}

bool JoinPipeline::leadInCopies(size_t index, const AVOutputFormat *format)
{
    // Pictures an edit list hides before a file's start can be hidden again only at the output's start,
    // and only by a container with edit lists.
    const int64_t leadIn = m_inputs[index]->leadIn();
    if (index == 0)
        m_leadIn = leadIn;
    return leadIn == 0 || (index == 0 && OutputFile::hidesLeadIn(format));
}

namespace {

// The samples a sound packet's file marks to be skipped from its start on (an edit list's hidden
// warm-up); they may reach into the packets after it.
int64_t samplesSkipped(const AVPacket *packet)
{
    size_t size = 0;
    const uint8_t *skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 4)
        return 0;
    return AV_RL32(skip);
}

// The samples a sound packet lasts (0: unknown).
int64_t samplesOf(const AVPacket *packet, const AVStream *stream)
{
    if (stream->codecpar->sample_rate <= 0 || packet->duration <= 0)
        return 0;
    return av_rescale_q(packet->duration, stream->time_base, AVRational{1, stream->codecpar->sample_rate});
}

} // namespace

int JoinPipeline::copyClip(size_t index, int64_t &offset)
{
    const JoinJob::Clip &clip = m_clips[index];
    SmartCut *cut = index < m_cuts.size() ? m_cuts[index].get() : nullptr;
    // Sound alone is read from a little before the range for its lead; with pictures, from their key
    // frame on.
    const bool lead = index == size_t(m_audioRef) && m_soundLead.active();
    int r = cut ? cut->begin() : MEDIA_OK;
    if (r < 0 || (r = lead && !m_videoStream ? m_inputs[index]->seek(std::max<int64_t>(clip.start - SoundLead::kReach, 0))
                                             : rewind(index)) < 0)
        return r;
    InputFile &in = *m_inputs[index];
    const int video = m_videoStream ? in.videoStream() : -1;
    const bool hasSound = !in.audioStreams().empty();
    const int audio = m_audioStream && !m_soundEncoded && hasSound ? in.audioStreams().front() : -1;
    bool videoStarted = false, audioStarted = false;
    bool videoDone = video < 0, audioDone = audio < 0;
    int64_t hiddenLeft = -1; // samples of the file's hidden warm-up not yet passed (-1: not yet read)
    m_placement = Placement();
    m_placement.soundLead = soundLead(index);
    m_placement.offset = offset - soundGapBefore(index, offset) + m_placement.soundLead;
    // Every picture keeps its own time after the range start, where the output's clip starts.
    m_placement.origin = clip.start;
    m_placement.holds = cut != nullptr;
    std::unique_ptr<JoinClipReader> &sound = m_current;
    // A clip without sound is given silence (see canCopy), up to the last clip with sound.
    const bool encodesSound = m_soundEncoded && index <= lastClipWithSound();
    const int soundStream = encodesSound && hasSound ? in.audioStreams().front() : -1;
    if (encodesSound && (r = openSound(index, sound)) < 0)
        return r;
    const size_t clipIndex = index;
    const bool hevcSeams = video >= 0 && in.stream(video)->codecpar->codec_id == AV_CODEC_ID_HEVC &&
                           std::any_of(m_cuts.begin(), m_cuts.end(), [](const auto &c) { return bool(c); });

    // Data packets may be stored a little after the pictures and sound that end the range (containers
    // interleave by about a second): the file is read on until a packet comes that far past it.
    bool sidesDone = clip.end <= 0 || !hasDataTracks();
    // Sound encoded on its own is read on to the end of its range, which its packets may reach after the
    // pictures'.
    while (!videoDone || !audioDone || !sidesDone || (sound && !sound->audioInputDone())) {
        if (m_job.stopFlag())
            return MEDIA_ERR_STOPPED;
        int err = in.read(m_packet.get());
        if (err == AVERROR_EOF && in.endedEarly(clip.end)) {
            engineLog("%s ends before the clip's range does: the file is cut off or damaged",
                      in.path().c_str());
            return MEDIA_ERR_INPUT;
        }
        if (err == AVERROR_EOF)
            break;
        if (err < 0)
            return mediaError(err, ("reading " + in.path()).c_str(), MEDIA_ERR_INPUT);
        AVPacket *packet = m_packet.get();
        const int index = packet->stream_index;
        if (const int64_t stored = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            !sidesDone && stored != AV_NOPTS_VALUE)
            sidesDone = in.toFileTime(index, stored) >= clip.end + kDataInterleave;
        const bool isVideo = index == video && !videoDone;
        const bool isAudio = index == audio && !audioDone;
        if (!isVideo && !isAudio && index != soundStream) {
            r = writeSide(clipIndex, packet, m_placement.offset);
            av_packet_unref(packet);
            if (r < 0)
                return r;
            continue;
        }
        if (index == soundStream) {
            r = sound->feedAudio(packet);
            av_packet_unref(packet);
            if (r < 0 || (r = encodeSound(*sound, false)) < 0)
                return r;
            continue;
        }
        int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // (A cut gives pictures stored without times theirs.)
        if ((!isVideo && !isAudio) || (ts == AV_NOPTS_VALUE && !(isVideo && cut))) {
            av_packet_unref(packet);
            continue;
        }
        if (isVideo && cut) {
            r = cut->handle(packet);
            videoDone = cut->done();
            av_packet_unref(packet);
            if (r < 0 || (sound && (r = encodeSound(*sound, false)) < 0))
                return r;
            continue;
        }
        int64_t t = in.toFileTime(index, ts);
        bool key = packet->flags & AV_PKT_FLAG_KEY;
        bool &started = isVideo ? videoStarted : audioStarted;
        const bool firstPicture = isVideo && !started;
        // Video starts on the key frame at the range start; sound with the packet that plays there (from
        // a file's start, its encoder-delay packets too).
        const int64_t from =
            index == 0 && clip.start == 0 && !cut ? std::min<int64_t>(0, m_leadIn) : clip.start;
        const int64_t length = av_rescale_q(packet->duration, in.stream(index)->time_base, AV_TIME_BASE_Q);
        // Sound that would mostly play over the previous clip's last sound is left to it: a player
        // plays one after the other, and each seam would put the rest that much later. Where that is
        // measured as played, not as stamped, a seam's shift does not add to the next one's.
        const int64_t soundEnd = isAudio ? soundPlayedTo(in.stream(index)->codecpar->sample_rate) : INT64_MIN;
        const bool overlaps = clip.start > 0 && soundEnd != INT64_MIN &&
                              t - clip.start + m_placement.offset + length / 2 < soundEnd;
        const int64_t soundFrom = clip.start - m_placement.soundLead;
        // Sound that a later clip's file hides before its start (an encoder's delay, a cut's warm-up
        // that an edit list skips) would play twice at the seam: it is left out as sound before a range is.
        // A warm-up that reaches part of the way into a packet (a split point inside one) leaves that
        // packet to the clip before where it mostly plays over what that clip's sound played: pieces of
        // one file end on the very packet the next piece starts with.
        bool hidden = false, playsOver = false;
        if (clipIndex > 0 && clip.start == 0 && isAudio && !started) {
            if (hiddenLeft < 0)
                hiddenLeft = samplesSkipped(packet);
            const int64_t samples = samplesOf(packet, in.stream(index));
            hidden = samples > 0 && hiddenLeft >= samples;
            playsOver = !hidden && hiddenLeft > 0 && m_soundPlayedEnd != INT64_MIN &&
                        t - clip.start + m_placement.offset + length / 2 < m_soundPlayedEnd;
            hiddenLeft = std::max<int64_t>(hiddenLeft - samples, 0);
        }
        bool before = isVideo ? !(key && t >= from - kSameTime)
                              : (soundFrom > 0 && t + length <= soundFrom + kSameTime) || overlaps || hidden || playsOver;
        if (!started && before) {
            r = isAudio && lead && !overlaps ? m_soundLead.hold(packet) : MEDIA_OK;
            av_packet_unref(packet);
            if (r < 0)
                return r;
            continue;
        }
        const bool firstSound = isAudio && !started;
        started = true;
        if (clip.end > 0) {
            int64_t decodeTime = packet->dts != AV_NOPTS_VALUE ? in.toFileTime(index, packet->dts) : t;
            bool past =
                isVideo ? (key && t >= clip.end - kSameTime) || decodeTime >= clip.end : t >= clip.end;
            if (past) {
                (isVideo ? videoDone : audioDone) = true;
                av_packet_unref(packet);
                continue;
            }
        }
        // HEVC seams carry their parameter sets in band, in place of the source's: a clip copied whole
        // after one gets its own back first.
        if (firstPicture && clipIndex > 0 && hevcSeams) {
            HevcConfiguration configuration;
            const AVCodecParameters *p = in.stream(index)->codecpar;
            bool read = configuration.parse(p);
            if (!read && SmartCut::setsInBand(p)) {
                configuration.parseAnnexB(p->extradata, size_t(std::max(p->extradata_size, 0)));
                read = configuration.hasSequenceSet();
            }
            if (read) {
                const size_t at = NalFraming::delimiterSize(packet->data, size_t(packet->size),
                                                            configuration.nalLengthSize(), true);
                PacketPtr withSets = HevcConfiguration::withSets(packet, configuration.parameterSets(), at);
                if (!withSets)
                    return MEDIA_ERR_NO_MEMORY;
                av_packet_unref(packet);
                av_packet_move_ref(packet, withSets.get());
            }
        }
        // The range's first sound packet is the one that plays across its start: the lead is what its
        // decoder needs before it.
        if (firstSound && lead) {
            for (PacketPtr &held : m_soundLead.take([](const AVPacket *) { return false; }))
                if ((r = writePlaced(in, index, held.get(), false)) < 0)
                    return r;
        }
        r = writePlaced(in, index, packet, isVideo);
        av_packet_unref(packet);
        if (r < 0 || (sound && (r = encodeSound(*sound, false)) < 0))
            return r;
    }
    if (cut && !cut->done() && (r = cut->finish()) < 0)
        return r;
    if (!m_placement.copied)
        return nothingInRange(index);
    if (sound && ((r = sound->feedAudio(nullptr)) < 0 || (r = encodeSound(*sound, true)) < 0))
        return r;
    sound.reset();
    const int rate = audio >= 0 ? in.stream(audio)->codecpar->sample_rate : 0;
    if (m_placement.soundFrom != AV_NOPTS_VALUE && rate > 0)
        m_soundPlayedEnd = m_placement.soundFrom + av_rescale(m_placement.soundSamples, 1000000, rate);
    // The next clip starts where this one's range ends, so its pictures keep their times too; what
    // was written sets the length only where the range runs to the file's end.
    offset = m_placement.offset + (m_videoStream && clip.end > 0 ? lengthOf(index) : m_placement.reached);
    // There the sound may play on well past the last picture (a screen recording that ends on a still,
    // whose last picture stays on screen to the end): the next clip starts after it, or its pictures
    // would come that much before its sound. A sound's last packet running a little past (its padding)
    // is left to soundGapBefore(), as before.
    if (m_videoStream && clip.end <= 0 && m_placement.soundFrom != AV_NOPTS_VALUE &&
        m_soundPlayedEnd - offset > kShortSoundLead)
        offset = m_soundPlayedEnd;
    return MEDIA_OK;
}

int64_t JoinPipeline::soundPlayedTo(int sampleRate) const
{
    if (m_soundFrom == INT64_MIN || sampleRate <= 0)
        return INT64_MIN;
    return m_soundFrom + av_rescale(m_soundSamplesPlayed, 1000000, sampleRate);
}

int64_t JoinPipeline::soundLead(size_t index) const
{
    // From its file's start a clip is copied as that file plays.
    const JoinJob::Clip &clip = m_clips[index];
    InputFile &in = *m_inputs[index];
    if (index != 0 || clip.start <= 0 || !m_videoStream || (!m_audioStream && !m_soundEncoded) ||
        in.videoStream() < 0)
        return 0;
    const int64_t late = PictureLead::shownLateIn(in, m_format);
    if (late <= 0)
        return 0;
    // The first picture (one on screen at the range start is moved onto it) is placed that late, its
    // first packet on the output's first slot, and the sound starts under that slot.
    const SmartCut *cut = index < m_cuts.size() ? m_cuts[index].get() : nullptr;
    const int64_t first = cut ? std::max(cut->firstFrameTime(), clip.start) : clip.start;
    return std::max<int64_t>(late - (first - clip.start), 0);
}

int64_t JoinPipeline::soundGapBefore(size_t index, int64_t offset) const
{
    const InputFile &in = *m_inputs[index];
    if (index == 0 || m_clips[index].start != 0 || !m_videoStream || !m_audioStream || m_soundEncoded ||
        m_soundPlayedEnd == INT64_MIN || in.videoStream() < 0 || in.audioStreams().empty())
        return 0;
    const AVStream *pictures = in.stream(in.videoStream());
    const AVStream *sound = in.stream(in.audioStreams().front());
    if (pictures->start_time == AV_NOPTS_VALUE || sound->start_time == AV_NOPTS_VALUE)
        return 0;
    const int64_t soundFrom = std::max<int64_t>(in.toFileTime(in.audioStreams().front(), sound->start_time), 0);
    const int64_t ahead = in.toFileTime(in.videoStream(), pictures->start_time) - soundFrom;
    if (ahead <= 0)
        return 0;
    // The sound before may as well play on a little past where its pictures end (its last packet, or
    // a last picture its file times short): the clip then goes that much later.
    return m_soundPlayedEnd < offset ? std::min(ahead, offset - m_soundPlayedEnd)
                                     : -std::min(m_soundPlayedEnd - offset, kShortSoundLead);
}

int JoinPipeline::openSound(size_t index, std::unique_ptr<JoinClipReader> &sound)
{
    // The clip's sound from where its pictures start on the output, so that both meet at every seam.
    m_soundClip = m_clips[index];
    m_soundClip.start = m_placement.origin - m_placement.soundLead;
    m_soundStart = m_soundWritten;
    // Read past the range by a little: the pictures as copied may end a part of a frame after it.
    const int64_t samples = toSamples(lengthOf(index) + kSoundBeyondRange);
    m_soundIsLast = index == lastClipWithSound();
    // The next clip starts where this one's range ends: its sound reaches there too.
    m_soundLength = m_soundIsLast || m_clips[index].end > 0 ? lengthOf(index) : 0;
    JoinClipReader::Edges edges;
    edges.soundMayEndEarly = m_soundIsLast;
    sound = std::make_unique<JoinClipReader>();
    sound->setFed();
    return sound->open(m_soundClip, m_inputs[index], m_out, 0, samples, edges, &m_job.stopFlag());
}

int JoinPipeline::encodeSound(JoinClipReader &sound, bool clipEnded)
{
    // Up to where the pictures written so far reach; at the clip's end, to where its range ends, where
    // the next clip's pictures start (the last clip: or its sound, if later).
    int64_t reached = m_placement.offset + m_placement.reached;
    if (clipEnded)
        reached = std::max(reached, m_placement.offset + m_soundLength);
    // The last picture copied may show a part of a frame past the range end, but the next clip starts at
    // the range end: sound written past it would start the next clip's sound that much after its pictures.
    if (!m_soundIsLast && m_soundClip.end > 0)
        reached = std::min(reached, m_placement.offset + m_soundLength);
    const int64_t upTo = toSamples(reached) - m_soundStart;
    while (sound.audioRead() < upTo) {
        int r = sound.readAudio(m_frame.get(), upTo - sound.audioRead());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return MEDIA_OK;
        if (r < 0)
            return r;
        m_frame->pts += m_soundStart;
        m_soundWritten = m_frame->pts + m_frame->nb_samples;
        r = writeAudio(m_frame.get());
        av_frame_unref(m_frame.get());
        if (r < 0)
            return r;
    }
    return MEDIA_OK;
}

int64_t JoinPipeline::toSamples(int64_t us) const
{
    return av_rescale_rnd(us, m_out.sampleRate, 1000000, AV_ROUND_NEAR_INF);
}

int JoinPipeline::writeSeamed(size_t index, AVPacket *packet)
{
    InputFile &in = *m_inputs[index];
    return writePlaced(in, in.videoStream(), packet, true);
}

int JoinPipeline::writePlaced(InputFile &in, int index, AVPacket *packet, bool isVideo)
{
    const bool leading = isVideo || !m_videoStream;
    const AVRational inBase = in.stream(index)->time_base;
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const int64_t t = in.toFileTime(index, ts);
    int64_t length = av_rescale_q(packet->duration, inBase, AV_TIME_BASE_Q);
    // A picture whose length the demuxer does not give lasts one frame, or the next clip would start
    // on top of it.
    if (length <= 0 && isVideo && in.frameRate(index).num > 0)
        length = av_rescale_q(1, av_inv_q(in.frameRate(index)), AV_TIME_BASE_Q);
    Placement &place = m_placement;
    const bool lifted = isVideo && place.holds && place.firstPicture == AV_NOPTS_VALUE &&
                        packet->pts != AV_NOPTS_VALUE && t < place.origin;
    if (lifted) {
        // The picture on screen at the range start shows from there until the next one.
        const int64_t lift = in.fromFileTime(index, place.origin) - packet->pts;
        packet->pts += lift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += lift;
    }
    if (leading)
        place.reached = std::max(place.reached, t - place.origin + length);
    if (!isVideo) {
        if (place.soundFrom == AV_NOPTS_VALUE)
            place.soundFrom = t - place.origin + place.offset;
        if (m_soundFrom == INT64_MIN)
            m_soundFrom = t - place.origin + place.offset;
        // What the packet decodes to, which its stated length may not be (see m_soundPlayedEnd).
        AVCodecParameters *p = in.stream(index)->codecpar;
        const int decoded = av_get_audio_frame_duration2(p, packet->size);
        const int64_t samples = decoded > 0 || p->sample_rate <= 0
                                    ? decoded
                                    : av_rescale_q(packet->duration, inBase, {1, p->sample_rate});
        place.soundSamples += samples;
        m_soundSamplesPlayed += samples;
    }

    if (isVideo && packet->pts != AV_NOPTS_VALUE) {
        if (place.firstPicture == AV_NOPTS_VALUE)
            place.firstPicture = packet->pts;
        if (packet->dts == AV_NOPTS_VALUE)
            packet->dts = decodeTimeOf(in, index, *packet, place.firstPicture, place.undated++);
    }

    AVStream *out = isVideo ? m_videoStream : m_audioStream;
    // (A seam where one clip's sound overhangs its pictures steps back in time: the output moves it on.)
    placeTimes(in, index, packet, place.origin, place.offset, out->time_base);
    if (lifted) {
        // Exactly at the clip's start, which the input's time base may not hold.
        const int64_t lift = av_rescale_q(place.offset, AV_TIME_BASE_Q, out->time_base) - packet->pts;
        packet->pts += lift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += lift;
    }
    packet->stream_index = out->index;
    packet->pos = -1;
    place.copied |= leading;
    return write(packet, leading);
}

// ---- Re-encode ---------------------------------------------------------------------------------

int JoinPipeline::plan(const AVOutputFormat *format, bool strict)
{
    const JoinJob::Settings &s = m_job.settings();
    m_out.video = m_videoRef >= 0 && ContainerTable::holdsVideo(format, !m_job.settings().asksSoundOnly());
    m_out.audio = m_audioRef >= 0 && ContainerTable::holdsAudio(format);
    m_videoCodec = m_audioCodec = nullptr;
    if (!m_out.video && !m_out.audio) {
        // Sound alone from clips that have none: there is nothing to write.
        if (m_audioRef < 0 && ContainerTable::holdsAudio(format)) {
            engineLog("none of the clips has sound for the sound alone that %s holds", format->name);
            return MEDIA_ERR_NOTHING_IN_RANGE;
        }
        engineLog("%s holds none of the clips' streams", format->name);
        return MEDIA_ERR_ENCODER;
    }
    if (m_out.video) {
        InputFile &ref = *m_inputs[size_t(m_videoRef)];
        m_videoCodec = Encoder::choose(format, isCopyOrUnset(s.videoCodec) ? "" : s.videoCodec,
                                       ref.stream(ref.videoStream())->codecpar->codec_id, AV_CODEC_ID_H264,
                                       format->video_codec, strict);
        if (!m_videoCodec)
            return MEDIA_ERR_ENCODER;
    }
    if (m_out.audio) {
        InputFile &ref = *m_inputs[size_t(m_audioRef)];
        m_audioCodec = Encoder::choose(format, isCopyOrUnset(s.audioCodec) ? "" : s.audioCodec,
                                       ref.stream(ref.audioStreams().front())->codecpar->codec_id,
                                       AV_CODEC_ID_AAC, format->audio_codec, strict);
        if (!m_audioCodec)
            return MEDIA_ERR_ENCODER;
    }
    return MEDIA_OK;
}

int JoinPipeline::openEncoders()
{
    const JoinJob::Settings &s = m_job.settings();
    if (m_out.video) {
        // With no codec asked, the first clip's own encoder may not code the output's pictures (H.263 and
        // DNxHD take only their own sizes, DNxHD only its own rates): they are written in another codec.
        const AVCodec *instead = isCopyOrUnset(s.videoCodec) ? Encoder::insteadOf(m_videoCodec, m_format) : nullptr;
        int r = openVideoEncoder(instead != nullptr);
        if (r == MEDIA_ERR_ENCODER && instead) {
            engineTrace("the first clip's codec cannot be written with these pictures: %s is written instead",
                        instead->name);
            m_videoCodec = instead;
            r = openVideoEncoder(false);
        }
        if (r < 0)
            return r;
    }
    return m_out.audio ? openAudioEncoder() : MEDIA_OK;
}

int JoinPipeline::openVideoEncoder(bool mayFail)
{
    const JoinJob::Settings &s = m_job.settings();
    const bool keepCodec = isCopyOrUnset(s.videoCodec);
    InputFile &ref = *m_inputs[size_t(m_videoRef)];
    AVStream *in = ref.stream(ref.videoStream());
    const AVCodecParameters *p = in->codecpar;
    int width = s.width, height = s.height;
    if (width <= 0 || height <= 0) {
        // The first clip's picture as shown: square pixels, upright.
        AVRational sar = squareIfUnset(p->sample_aspect_ratio);
        width = int(std::lround(p->width * av_q2d(sar)));
        height = p->height;
        int rotation = ref.rotation(ref.videoStream());
        if (rotation == 90 || rotation == 270)
            std::swap(width, height);
    }
    m_out.width = std::max(2, width & ~1);
    m_out.height = std::max(2, height & ~1);
    AVRational rate = s.fps > 0 ? av_d2q(s.fps, 1001000) : ref.frameRate(ref.videoStream());
    m_out.frameRate = rate.num > 0 ? rate : AVRational{25, 1};
    AVPixelFormat source = Decoder::carriesAlpha(in)  ? AV_PIX_FMT_YUVA420P
                           : p->format >= 0 ? AVPixelFormat(p->format)
                                            : AV_PIX_FMT_YUV420P;
    m_out.pixelFormat = Encoder::pictureFormat(m_videoCodec, source);
    planColour();

    int r = m_videoEncoder.create(m_videoCodec);
    if (r < 0)
        return r;
    AVCodecContext *enc = m_videoEncoder.context();
    enc->width = m_out.width;
    enc->height = m_out.height;
    enc->pix_fmt = AVPixelFormat(m_out.pixelFormat);
    enc->sample_aspect_ratio = {1, 1};
    enc->framerate = m_out.frameRate;
    enc->time_base = av_inv_q(m_out.frameRate);
    enc->color_primaries = AVColorPrimaries(m_out.colour.primaries);
    enc->color_trc = AVColorTransferCharacteristic(m_out.colour.transfer);
    enc->colorspace = AVColorSpace(m_out.colour.matrix);
    enc->color_range = AVColorRange(m_out.colour.range);
    // The first clip's light data, as the output takes its description.
    m_videoEncoder.setLight(HdrLight::of(in));
    if (s.videoKbps > 0) {
        // Held to the picked rate over every two seconds: the clips' costs differ too much for the
        // average alone to land near it.
        enc->bit_rate = int64_t(s.videoKbps) * 1000;
        enc->rc_max_rate = enc->bit_rate;
        enc->rc_buffer_size = int(std::min<int64_t>(enc->bit_rate * 2, INT_MAX));
    } else if (keepCodec) {
        // The richest clip's rate, no picture coded coarser than a seam (see the conversion's).
        enc->bit_rate = richestVideoRate(m_inputs, m_videoCodec->id, m_out);
        m_videoEncoder.boundQuantiser();
        in = ref.stream(ref.videoStream()); // a rate measured may have read the file afresh
    }
    if (!ContainerTable::storesDisplayTimes(m_format))
        m_videoEncoder.codeInDisplayOrder();
    if (mayFail)
        m_videoEncoder.setFailsQuietly();
    if ((r = m_videoEncoder.open(m_format->flags & AVFMT_GLOBALHEADER)) < 0)
        return r;
    if ((r = m_output.addStream(enc, m_videoStream)) < 0 ||
        (r = OutputFile::copyLight(in, m_videoStream)) < 0)
        return r;
    OutputFile::copyStreamTags(in, m_videoStream);
    if (keepCodec)
        m_output.keepSampleEntry(in, m_videoStream);
    OutputFile::carryTimecode(ref.context(), in, m_videoStream, keptSinceFirstPicture(ref, m_clips[size_t(m_videoRef)].start));
    return MEDIA_OK;
}

int JoinPipeline::openAudioEncoder()
{
    const JoinJob::Settings &s = m_job.settings();
    InputFile &ref = *m_inputs[size_t(m_audioRef)];
    // The output takes the format of the sound at its first clip's start, where a broadcast may have
    // changed it since the file's start.
    const int sound = ref.audioStreams().front();
    const InputFile::SoundFormat start = ref.soundFormatAt(sound, m_clips[size_t(m_audioRef)].start);
    const AVCodecParameters *p = ref.stream(sound)->codecpar;
    const AVCodec *codec = m_audioCodec;
    int r = m_audioEncoder.create(codec);
    if (r < 0)
        return r;
    AVCodecContext *enc = m_audioEncoder.context();
    m_audioEncoder.setAudioFormat(s.sampleRate > 0 ? s.sampleRate : start.sampleRate,
                                  s.channels > 0 ? s.channels : start.layout.nb_channels, AVSampleFormat(p->format));
    if (s.audioKbps > 0)
        enc->bit_rate = int64_t(s.audioKbps) * 1000;
    else if (isCopyOrUnset(s.audioCodec))
        enc->bit_rate = richestAudioRate(m_inputs, codec->id);
    if ((r = m_audioEncoder.open(m_format->flags & AVFMT_GLOBALHEADER)) < 0)
        return r;
    m_out.sampleRate = enc->sample_rate;
    m_out.sampleFormat = enc->sample_fmt;
    av_channel_layout_copy(&m_out.layout, &enc->ch_layout);
    if (m_out.layout.order != AV_CHANNEL_ORDER_NATIVE) {
        av_channel_layout_uninit(&m_out.layout);
        av_channel_layout_default(&m_out.layout, enc->ch_layout.nb_channels);
    }
    // Where sound plays from its first byte (AVI), the encoder's lead-in is heard first: as much of the
    // sound's start is left out and the rest moved back by it, as a conversion does, and the packets
    // are timed from 0 (encode()), so that the decoded sound stays beside the pictures.
    m_encoderLead = OutputFile::playsEncoderLead(m_format) ? std::max(enc->initial_padding, 0) : 0;
    if ((r = m_audioChunker.create(false, JoinGraphBuilder::audioSourceArgs(m_out),
                                   FilterGraphBuilder::encoderLeadTrim(m_encoderLead))) < 0)
        return r;
    if (!(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0)
        m_audioChunker.setFrameSize(enc->frame_size);
    if ((r = m_output.addStream(enc, m_audioStream)) < 0)
        return r;
    OutputFile::copyStreamTags(ref.stream(ref.audioStreams().front()), m_audioStream);
    // WMA's decoder yields nothing for its first packets even at the stream's start (an MP3 encoder's
    // first frame has no reservoir before it, so MP3 needs no warm-up there): silence before 0 fills
    // those beyond the encoder's own padding, so the first clip is heard from its start, where the
    // container keeps their times (not AVI, whose joins keep their first slot: see openOutput).
    const bool wma = codec->id == AV_CODEC_ID_WMAV1 || codec->id == AV_CODEC_ID_WMAV2;
    const int warmUp = wma ? Decoder::warmUpPackets(m_audioStream->codecpar) * std::max(enc->frame_size, 0) -
                                 enc->initial_padding
                           : 0;
    m_soundPriming = OutputFile::timesSoundPackets(m_format) ? std::max(warmUp, 0) : 0;
    // Pictures that a player shows late (MPEG-1 in AVI) have as much silence before their sound.
    const int64_t late =
        m_videoStream ? PictureLead::encodedShownLate(m_videoEncoder.context(), m_format) : 0;
    m_soundPriming += int(av_rescale(late, enc->sample_rate, 1000000));
    if (m_soundPriming > 0)
        m_output.keepTimesBeforeStart();
    return MEDIA_OK;
}

void JoinPipeline::planColour()
{
    // The first clip's description (the one whose size, rate and depth the output takes); clips described
    // otherwise are converted to it. Untagged clips alone stay as they are.
    InputFile &ref = *m_inputs[size_t(m_videoRef)];
    const AVCodecParameters *p = ref.stream(ref.videoStream())->codecpar;
    const ColourDescription own = ColourDescription::of(p);
    const ColourDescription resolved = own.resolved(p->height, p->format);
    m_out.colour = own;
    m_out.convertColour = false;
    bool tagged = false, differ = false;
    for (const auto &input : m_inputs) {
        if (input->videoStream() < 0)
            continue;
        const AVCodecParameters *c = input->stream(input->videoStream())->codecpar;
        const ColourDescription clip = ColourDescription::of(c);
        tagged |= clip.tagged();
        differ |= !(clip.resolved(c->height, c->format) == resolved);
    }
    if (tagged && differ) {
        m_out.colour = resolved;
        m_out.convertColour = true;
    }
    // Full-range pictures become limited in a plain YUV format, and the other way.
    const AVPixelFormat out = AVPixelFormat(m_out.pixelFormat);
    if (m_out.convertColour)
        m_out.colour.range = Encoder::pictureRange(AV_PIX_FMT_NONE, AVColorRange(resolved.range), out);
    else
        m_out.colour.range = Encoder::pictureRange(AVPixelFormat(p->format), AVColorRange(own.range), out);
}

void JoinPipeline::planTimeline()
{
    // Units per second: frames when there is video, else samples.
    AVRational unitRate = m_out.video ? m_out.frameRate : AVRational{m_out.sampleRate, 1};
    auto toUnits = [&](int64_t us) {
        return av_rescale_rnd(us, unitRate.num, int64_t(unitRate.den) * 1000000, AV_ROUND_NEAR_INF);
    };
    std::vector<int64_t> units;
    for (size_t i = 0; i < m_clips.size(); ++i)
        units.push_back(std::max<int64_t>(1, toUnits(lengthOf(i))));
    int64_t start = 0, incoming = 0;
    for (size_t i = 0; i < m_clips.size(); ++i) {
        Segment segment;
        segment.start = start;
        segment.units = units[i];
        const JoinJob::Clip &clip = m_clips[i];
        if (i + 1 < m_clips.size() && clip.transition != 0 && clip.transitionLength > 0) {
            // Longer than what is left of either clip: shortened to fit.
            segment.overlap = std::max<int64_t>(
                0, std::min({toUnits(clip.transitionLength), units[i] - incoming, units[i + 1]}));
        }
        m_segments.push_back(segment);
        start += segment.units - segment.overlap;
        incoming = segment.overlap;
    }
    m_totalUnits = std::max<int64_t>(1, m_segments.back().start + m_segments.back().units);
    m_plannedDuration =
        std::max<int64_t>(1, av_rescale(m_totalUnits, int64_t(unitRate.den) * 1000000, unitRate.num));
}

int64_t JoinPipeline::samplesAt(int64_t unit) const
{
    if (!m_out.video)
        return unit;
    return av_rescale_rnd(unit, int64_t(m_out.sampleRate) * m_out.frameRate.den, m_out.frameRate.num,
                          AV_ROUND_NEAR_INF);
}

int JoinPipeline::rewind(size_t index)
{
    return m_inputs[index]->seek(m_clips[index].start);
}

void JoinPipeline::startFromPictures()
{
    m_startupLeads.assign(m_clips.size(), 0);
    for (size_t i = 0; i < m_clips.size(); ++i)
        m_clips[i].start = PictureLead::rangeStart(*m_inputs[i], m_clips[i].start, m_clips[i].end, m_startupLeads[i]);
}

int JoinPipeline::openReader(size_t index, std::unique_ptr<JoinClipReader> &reader)
{
    const Segment &segment = m_segments[index];
    int r = rewind(index);
    if (r < 0)
        return r;
    reader = std::make_unique<JoinClipReader>();
    int64_t frames = m_out.video ? segment.units : 0;
    int64_t samples = m_out.audio ? samplesAt(segment.start + segment.units) - samplesAt(segment.start) : 0;
    // Seams are met by both streams, except where none is: before a clip that no transition blends into,
    // its pictures may start late, and the sound ends where the file's does in the last clip that has it
    // (no transition blending out of it): nothing is made up after it. The pictures run to the end of the
    // output, black where a clip has none, as a clip with no picture between others is shown.
    const bool blendedIn = index > 0 && m_segments[index - 1].overlap > 0;
    const bool blendsOut = segment.overlap > 0;
    // Sound alone has no pictures to run on: every clip after the last with sound is its length of
    // silence, so the output lasts as long as the clips.
    const size_t lastVideo = m_clips.size() - 1, lastAudio = m_out.video ? lastClipWithSound() : lastVideo;
    if (index > lastAudio && !blendedIn)
        samples = 0;
    reader->setStartupLead(m_startupLeads[index]);
    if (!m_sides.empty())
        reader->setOtherPackets(
            [this, index](AVPacket *packet) { return writeSide(index, packet, segmentStartTime(index)); });
    JoinClipReader::Edges edges;
    edges.pictureMayStartLate = !blendedIn;
    edges.pictureMayEndEarly = index >= lastVideo && !blendsOut;
    edges.soundMayEndEarly = index >= lastAudio && !blendsOut;
    return reader->open(m_clips[index], m_inputs[index], m_out, frames, samples, edges, &m_job.stopFlag());
}

size_t JoinPipeline::lastClipWithSound() const
{
    for (size_t i = m_inputs.size(); i-- > 0;)
        if (!m_inputs[i]->audioStreams().empty())
            return i;
    return 0;
}

int JoinPipeline::runEncode()
{
    // Members, so that a stopped job frees their decoders with the rest of the pipeline.
    std::unique_ptr<JoinClipReader> &current = m_current, &next = m_next;
    int r = openReader(0, current);
    for (size_t i = 0; r >= 0 && i < m_clips.size(); ++i) {
        if ((r = encodeBody(i, *current)) < 0)
            break;
        if (i + 1 < m_clips.size()) {
            if ((r = openReader(i + 1, next)) < 0)
                break;
            if (m_segments[i].overlap > 0 && (r = encodeTransition(i, *current, *next)) < 0)
                break;
        }
        if (current->foundNothing())
            return nothingInRange(i);
        current = std::move(next);
    }
    return r;
}

int64_t JoinPipeline::lengthOf(size_t index) const
{
    return index + 1 == m_clips.size() ? m_clips[index].lengthAsLast() : m_clips[index].length();
}

int JoinPipeline::nothingInRange(size_t index) const
{
    engineLog("%s holds nothing in the range of clip %zu", m_clips[index].path.c_str(), index + 1);
    return MEDIA_ERR_NOTHING_IN_RANGE;
}

int JoinPipeline::encodeBody(size_t index, JoinClipReader &reader)
{
    const Segment &segment = m_segments[index];
    const int64_t videoEnd = m_out.video ? segment.units - segment.overlap : 0;
    const int64_t audioStart = samplesAt(segment.start);
    const int64_t audioEnd =
        m_out.audio ? samplesAt(segment.start + segment.units - segment.overlap) - audioStart : 0;
    const AVRational videoBase = av_inv_q(m_out.frameRate);
    const AVRational audioBase{1, std::max(1, m_out.sampleRate)};
    bool videoOver = false, audioOver = false; // the clip's stream ended early (see openReader)
    for (;;) {
        if (m_job.stopFlag())
            return MEDIA_ERR_STOPPED;
        bool video = !videoOver && reader.videoRead() < videoEnd;
        bool audio = !audioOver && reader.audioRead() < audioEnd;
        if (!video && !audio)
            return MEDIA_OK;
        if (video && (!audio || av_compare_ts(segment.start + reader.videoRead(), videoBase,
                                              audioStart + reader.audioRead(), audioBase) <= 0)) {
            int r = reader.readVideo(m_frame.get());
            if ((videoOver = r == AVERROR_EOF))
                continue;
            if (r < 0)
                return r;
            m_frame->pts += segment.start;
            r = writeVideo(m_frame.get());
            av_frame_unref(m_frame.get());
            if (r < 0)
                return r;
        } else {
            int r = reader.readAudio(m_frame.get(), audioEnd - reader.audioRead());
            if ((audioOver = r == AVERROR_EOF))
                continue;
            if (r < 0)
                return r;
            m_frame->pts += audioStart;
            r = writeAudio(m_frame.get());
            av_frame_unref(m_frame.get());
            if (r < 0)
                return r;
        }
    }
}

int JoinPipeline::encodeTransition(size_t index, JoinClipReader &from, JoinClipReader &to)
{
    const JoinJob::Clip &clip = m_clips[index];
    const Segment &segment = m_segments[index];
    const Segment &nextSegment = m_segments[index + 1];
    int r = MEDIA_OK;
    auto check = [](int result) { return result == AVERROR_EOF ? int(MEDIA_ERR_GENERIC) : result; };

    if (m_out.video) {
        // Picture by picture: the ending clip's frame k and the beginning clip's frame k make blend k.
        JoinTransitionGraph graph;
        if ((r = graph.create(
                 true, JoinGraphBuilder::videoSourceArgs(m_out),
                 JoinGraphBuilder::transitionChain(true, clip.transition, segment.overlap, m_out))) < 0)
            return r;
        int64_t written = 0;
        auto drain = [&]() {
            for (;;) {
                int err = graph.pull(m_filtered.get());
                if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                    return int(MEDIA_OK);
                if (err < 0)
                    return mediaError(err, "blending the transition");
                int result = MEDIA_OK;
                if (written < segment.overlap) {
                    m_filtered->pts = nextSegment.start + written++;
                    result = writeVideo(m_filtered.get());
                }
                av_frame_unref(m_filtered.get());
                if (result < 0)
                    return result;
            }
        };
        for (int64_t k = 0; k < segment.overlap; ++k) {
            if (m_job.stopFlag())
                return MEDIA_ERR_STOPPED;
            if ((r = check(from.readVideo(m_frame.get()))) < 0 ||
                (r = check(to.readVideo(m_other.get()))) < 0)
                return r;
            m_frame->pts = m_other->pts = k;
            if ((r = graph.push(0, m_frame.get())) < 0 || (r = graph.push(1, m_other.get())) < 0 ||
                (r = drain()) < 0)
                return r;
        }
        if ((r = graph.push(0, nullptr)) < 0 || (r = graph.push(1, nullptr)) < 0 || (r = drain()) < 0)
            return r;
        if (written < segment.overlap)
            engineLog("the transition gave %lld of %lld pictures", (long long)written,
                      (long long)segment.overlap);
    }

    if (m_out.audio) {
        const int64_t start = samplesAt(nextSegment.start);
        const int64_t length = samplesAt(segment.start + segment.units) - start;
        if (length <= 0)
            return MEDIA_OK;
        JoinTransitionGraph graph;
        if ((r = graph.create(false, JoinGraphBuilder::audioSourceArgs(m_out),
                              JoinGraphBuilder::transitionChain(false, clip.transition, length, m_out))) < 0)
            return r;
        auto feed = [&](JoinClipReader &reader, int input) {
            for (int64_t fed = 0; fed < length;) {
                int result = check(reader.readAudio(m_frame.get(), length - fed));
                if (result < 0)
                    return result;
                m_frame->pts = fed;
                fed += m_frame->nb_samples;
                if ((result = graph.push(input, m_frame.get())) < 0)
                    return result;
            }
            return int(MEDIA_OK);
        };
        // acrossfade blends once the first input has ended; the second ends after the blend is out.
        if ((r = feed(from, 0)) < 0 || (r = graph.push(0, nullptr)) < 0 || (r = feed(to, 1)) < 0)
            return r;
        int64_t written = 0;
        bool closed = false;
        for (;;) {
            int err = graph.pull(m_filtered.get());
            if (err == AVERROR(EAGAIN) && !closed) {
                if ((r = graph.push(1, nullptr)) < 0)
                    return r;
                closed = true;
                continue;
            }
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                break;
            if (err < 0)
                return mediaError(err, "blending the transition's sound");
            int64_t take = std::min<int64_t>(m_filtered->nb_samples, length - written);
            if (take > 0) {
                m_filtered->nb_samples = int(take);
                m_filtered->pts = start + written;
                written += take;
                r = writeAudio(m_filtered.get());
            }
            av_frame_unref(m_filtered.get());
            if (r < 0)
                return r;
        }
        if (written < length)
            engineLog("the transition gave %lld of %lld samples", (long long)written, (long long)length);
    }
    return MEDIA_OK;
}

int JoinPipeline::writeVideo(AVFrame *frame)
{
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    return encode(m_videoEncoder, m_videoStream, frame);
}

int JoinPipeline::writeAudio(AVFrame *frame)
{
    if (m_soundPriming > 0 && frame->pts != AV_NOPTS_VALUE) {
        FramePtr silence = makeFrame();
        if (!silence)
            return MEDIA_ERR_NO_MEMORY;
        silence->format = frame->format;
        silence->sample_rate = frame->sample_rate;
        silence->nb_samples = m_soundPriming;
        silence->pts = frame->pts - m_soundPriming;
        if (av_channel_layout_copy(&silence->ch_layout, &frame->ch_layout) < 0 ||
            av_frame_get_buffer(silence.get(), 0) < 0)
            return MEDIA_ERR_NO_MEMORY;
        av_samples_set_silence(silence->extended_data, 0, silence->nb_samples, silence->ch_layout.nb_channels,
                               AVSampleFormat(silence->format));
        m_soundPriming = 0;
        if (int r = m_audioChunker.push(silence.get()); r < 0)
            return r;
    }
    int r = m_audioChunker.push(frame);
    return r < 0 ? r : pullAudio();
}

int JoinPipeline::pullAudio()
{
    for (;;) {
        int err = m_audioChunker.pull(m_filtered.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, "framing the audio");
        int r = encode(m_audioEncoder, m_audioStream, m_filtered.get());
        av_frame_unref(m_filtered.get());
        if (r < 0)
            return r;
    }
}

int JoinPipeline::encode(Encoder &encoder, AVStream *stream, AVFrame *frame)
{
    int r = encoder.send(frame);
    if (r < 0)
        return r;
    PacketPtr &packet = m_packet;
    for (;;) {
        int err = encoder.receive(packet.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, "encoding");
        if (stream == m_audioStream && m_encoderLead > 0) {
            const AVCodecContext *enc = encoder.context();
            const int64_t lead = av_rescale_q(m_encoderLead, {1, enc->sample_rate}, enc->time_base);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += lead;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += lead;
        }
        av_packet_rescale_ts(packet.get(), encoder.context()->time_base, stream->time_base);
        packet->stream_index = stream->index;
        m_videoPackets += stream == m_videoStream;
        r = write(packet.get(), stream == m_videoStream || !m_videoStream);
        av_packet_unref(packet.get());
        if (r < 0)
            return r;
    }
}

int JoinPipeline::write(AVPacket *packet, bool leading)
{
    if (leading && packet->pts != AV_NOPTS_VALUE) {
        const AVRational base = m_output.context()->streams[packet->stream_index]->time_base;
        int64_t reached = av_rescale_q(packet->pts + packet->duration, base, AV_TIME_BASE_Q);
        m_job.reportProgress(100.0 * double(reached) / double(m_plannedDuration));
    }
    return m_output.write(packet);
}

int JoinPipeline::flush()
{
    int r = MEDIA_OK;
    if (m_out.video && (r = encode(m_videoEncoder, m_videoStream, nullptr)) < 0)
        return r;
    if (m_out.audio) {
        if ((r = m_audioChunker.push(nullptr)) < 0 || (r = pullAudio()) < 0 ||
            (r = encode(m_audioEncoder, m_audioStream, nullptr)) < 0)
            return r;
    }
    return MEDIA_OK;
}

} // namespace engine
