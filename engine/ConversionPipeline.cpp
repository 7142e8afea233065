/*
 * How a conversion runs. The caller of Start owns every context of the job, on its own thread:
 *
 *   InputFile --packets--> Decoder --frames--> FilterGraph --frames--> Encoder --packets--> OutputFile
 *        \------------------------------- stream copy -------------------------------------/
 *
 * run() plans each output track (copy or re-encode, which encoder, which container), opens the
 * stages, seeks to the cut start and pumps one packet at a time through them. Copying is chosen, when
 * no codec is asked for, only where it is exact: no filter, a cut that starts and ends on key frames,
 * a container that takes the codec. Where the cut is not on key frames, a smart cut (SmartCut) copies
 * the video between the first and the last key frame inside the range and encodes only the seams;
 * it is planned before the muxer is chosen and gives way to a full re-encode when it cannot be sure.
 *
 * Time: m_offset is the file time that becomes the output's 0. It is the first video frame kept when
 * video is re-encoded (so the output starts exactly on a frame) unless the sound plays from more than a
 * frame before it (sound that starts ahead of the picture: then where that sound starts), else the cut
 * start (or the key frame a stream copy starts on). Pictures copied into AVI, which a player shows as
 * many frames late as the stream reorders, start that much after it, the sound from before the range.
 * Audio decoded before it is known waits in m_waitingAudio; its graph then trims it sample-exactly to the
 * output range. Copied audio packets wait in m_waitingPackets and start with the first packet at or after
 * it (or after the cut start, if earlier, where the container times sound packets), after those before
 * it that their decoder needs first (WMA's, MP3's, and where the file hides them Opus's and AAC's:
 * Track::lead), timed before 0.
 *
 * Stopping: the job's stop flag is tested per packet and wakes blocked reads and writes through the
 * interrupt callbacks. The size limit is tested before each packet is written; the file then ends
 * there with its trailer, as a success. With pictures, a size-limited output writes them in runs that
 * leave no gap in display order (pictures coded out of order wait for the ones they skip), and holds
 * the sound until the pictures reach it, so the file ends on one moment for both tracks and the job can
 * report it (a split goes on from there and loses nothing).
 */
#include "engine/ConversionPipeline.h"

#include "engine/ContainerTable.h"
#include "engine/SideTracks.h"
#include "engine/ConversionJob.h"
#include "engine/EngineLog.h"
#include "engine/FilterGraphBuilder.h"
#include "engine/HdrLight.h"
#include "engine/SubtitleCues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace engine {

namespace {

// Timestamps that differ by less than this are the same moment (microsecond rounding of time bases).
constexpr int64_t kSameTime = 1000;
// Audio frames that may wait for the first video frame (about 20 s of AAC).
constexpr size_t kMaxWaitingAudio = 1000;
// Sound a cut may leave out before its first picture, so that the output starts on a whole picture:
// less than a picture of ordinary footage (24 fps and up). Before a slower picture the output starts
// with the sound.
constexpr int64_t kSoundBeforePicture = 1000000 / 24;
// Size limit: pictures that may wait for the sound read behind them (about 10 s at 25 fps).
constexpr size_t kMostPicturesWaitingForSound = 256;
// How far past the cut end the file is read for the sound tracks that go along: files interleave their
// tracks within a second or two.
constexpr int64_t kSideSoundReach = 3000000;

// Containers that store pictures at one constant rate (or no times at all).
bool constantRateOnly(const AVOutputFormat *format)
{
    if (format->flags & AVFMT_NOTIMESTAMPS)
        return true;
    for (const char *name : {"avi", "ivf", "dv", "mxf", "gxf", "ogg", "mpeg", "vob", "dvd", "svcd", "vcd"})
        if (std::strcmp(format->name, name) == 0)
            return true;
    return false;
}

// Whether pictures can keep their own times (`timeBase`, the source's) through `codec` into `format`:
// the container holds variable rates and the encoder takes any time base (MPEG-4 Part 2 one that
// fits 16 bits).
bool keepsOwnTimes(const AVCodec *codec, const AVOutputFormat *format, AVRational timeBase)
{
    if (constantRateOnly(format))
        return false;
    switch (codec->id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_AV1:
        return true;
    case AV_CODEC_ID_MPEG4:
        return timeBase.den > 0 && timeBase.den < (1 << 16);
    default:
        return false;
    }
}

} // namespace

ConversionPipeline::ConversionPipeline(ConversionJob &job) : m_job(job), m_input(job.probe().input()) {}

int ConversionPipeline::run()
{
    const ConversionJob::Settings &s = m_job.settings();
    m_edits = m_job.edits();
    m_frame = makeFrame();
    m_filtered = makeFrame();
    m_packet = makePacket();
    m_encoded = makePacket();
    if (!m_frame || !m_filtered || !m_packet || !m_encoded)
        return MEDIA_ERR_NO_MEMORY;
    m_input.setStopFlag(&m_job.stopFlag());
    int r = MEDIA_OK;

    int64_t duration = m_input.duration();
    m_cutStart = s.cutStart;
    m_cutEnd = duration > 0 && s.cutEnd >= duration ? 0 : s.cutEnd;
    if (duration > 0 && m_cutStart >= duration) {
        engineLog("the cut starts at %lld us, after the end of the input", (long long)m_cutStart);
        return MEDIA_ERR_ARGUMENT;
    }
    m_plannedDuration = std::max<int64_t>((m_cutEnd ? m_cutEnd : duration) - m_cutStart, 1);

    m_video.input = m_input.videoStream();
    if (m_video.input >= 0)
        m_videoZeroTs = m_input.fromFileTime(m_video.input, 0);
    const std::vector<int> &audio = m_input.audioStreams();
    m_audio.input = !s.mainAudio ? -1 : s.audioIndex >= 0 ? s.audioIndex : audio.empty() ? -1 : audio.front();
    dropVideoOutsideRange();
    if (s.sizeLimit > 0 && m_video.input >= 0 && m_cutEnd > 0) {
        // A split's next piece starts where this one ends: on a picture, so that the sound between the
        // asked end and that picture is in one of them.
        m_cutEnd = m_input.firstPictureFrom(m_cutEnd);
        m_plannedDuration = std::max<int64_t>(m_cutEnd - m_cutStart, 1);
    }
    if ((r = checkSubtitle()) < 0)
        return r;
    // Pictures each coded on their own (DV, Motion JPEG, ProRes) are copied from the first one the range
    // shows to its last: the range is moved onto them, its sound with it, so no edge needs encoding.
    const std::string &videoAsked = s.videoCodec;
    if (m_video.input >= 0 && m_input.intraOnly(m_video.input) && (videoAsked.empty() || videoAsked == "copy") &&
        !videoNeedsFilter() && (m_cutStart > 0 || m_cutEnd > 0)) {
        m_cutStart = m_cutStart > 0 ? m_input.firstPictureFrom(m_cutStart) : 0;
        m_cutEnd = m_cutEnd > 0 ? m_input.firstPictureFrom(m_cutEnd) : 0;
        m_plannedDuration = std::max<int64_t>((m_cutEnd ? m_cutEnd : duration) - m_cutStart, 1);
    }
    checkCopyCut();
    planSmartCut();

    // A container that takes the source's codecs as they are, else the first with what fits it.
    auto planFor = [this](const AVOutputFormat *format, bool strict) { return plan(format, strict); };
    if ((r = ContainerTable::choose(s.outputPath, planFor, m_format)) < 0)
        return r;
    if (m_smartCut && m_video.used && !m_video.smart)
        engineTrace("no smart cut (%s cannot carry the seams' parameter sets): the whole range is re-encoded",
                    m_format->name);
    engineTrace("converting %s to %s (%s): video %s, audio %s", m_input.path().c_str(), s.outputPath.c_str(),
                m_format->name,
                !m_video.used   ? "none"
                : m_video.smart ? "smart cut"
                : m_video.copy  ? "copy"
                                : m_video.encoderCodec->name,
                !m_audio.used  ? "none"
                : m_audio.copy ? "copy"
                               : m_audio.encoderCodec->name);

    if (!m_side.empty())
        engineTrace("%zu further sound, subtitle or data tracks copied along", m_side.size());
    if (m_video.used && m_video.copy && m_audio.used)
        m_shownLate = PictureLead::shownLateIn(m_input, m_format);
    startFromPictures();
    if ((r = m_output.open(s.outputPath, m_format, &m_job.stopFlag())) < 0)
        return r;
    if (m_shownLate > 0) // their first packet is placed on the first slot
        m_output.keepFirstSlot();
    m_output.copyTags(m_input.tags());
    m_output.keepChapters(m_input, m_cutStart, m_cutEnd, 0);
    if (m_video.used && (r = m_video.copy ? openCopy(m_video) : openVideo()) < 0)
        return r;
    if (m_video.smart && (r = m_smartCut->describe(m_video.output->codecpar)) < 0)
        return r;
    if (m_audio.used && (r = m_audio.copy ? openCopy(m_audio) : openAudio()) < 0)
        return r;
    m_soundStartsAtTime = m_audio.used && m_audio.copy && m_output.startAtFirstTime(m_audio.output);
    for (auto &track : m_side)
        if ((r = openCopy(*track)) < 0)
            return r;
    if ((r = m_output.addCoverOf(m_input.context())) < 0 || (r = m_output.writeHeader()) < 0)
        return r;
    if (m_shownLate > 0) // the muxer's slots are known now
        m_shownLate = PictureLead::shownLateIn(m_input, m_format, m_video.output);
    if (m_soundStartsAtTime) {
        planSoundDelay();
        m_output.startLater(m_soundDelay, m_video.used ? m_video.output : nullptr);
    }

    if (m_video.smart) {
        // A picture held on screen from before the start shows from the output's start (writeSmart()).
        if ((r = m_smartCut->holdsPicture()
                     ? startTimeline(m_cutStart, m_input.fromFileTime(m_video.input, m_cutStart))
                     : startTimelineAtPicture(m_smartCut->firstFrameTime(), m_smartCut->firstFrameTs())) < 0)
            return r;
    } else if (!m_video.used || m_video.copy) {
        int64_t start =
            m_video.used && m_startKey != INT64_MIN ? std::min(m_startKey, m_cutStart) : m_cutStart;
        m_copyFrom = start; // before 0: pictures that an edit list hides, copied with it
        start = std::max<int64_t>(start, 0);
        if ((r = startTimeline(std::max<int64_t>(start - m_shownLate, 0), AV_NOPTS_VALUE)) < 0)
            return r;
    }
    // Sound alone is read from a little before the range, for the packets its decoder needs first;
    // with pictures, from their key frame on, or, where they are copied from that key frame on, from
    // the one before it (the sound before a key frame is stored before it).
    const bool warmUp = m_audio.lead.active() || std::any_of(m_side.begin(), m_side.end(),
                                                             [](const auto &t) { return t->lead.active(); });
    const bool fromKey = m_video.used && m_video.copy && !m_video.smart;
    if ((r = m_input.seek(warmUp && (!m_video.used || fromKey)
                              ? std::max<int64_t>((fromKey ? m_copyFrom : m_cutStart) - SoundLead::kReach, 0)
                              : m_cutStart)) < 0)
        return r;

    bool ranOut = false;
    while (!m_limitReached) {
        if (m_job.stopFlag())
            return MEDIA_ERR_STOPPED;
        const bool mainDone = (!m_video.used || m_video.done) && (!m_audio.used || m_audio.done);
        if (mainDone && sideSoundDone())
            break;
        int err = m_input.read(m_packet.get());
        if ((ranOut = err == AVERROR_EOF))
            break;
        if (err < 0)
            return mediaError(err, "reading the input", MEDIA_ERR_INPUT);
        // A sound track that goes along may end early, or hold nothing after the end to say it is done.
        const int64_t ts = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        if (mainDone && ts != AV_NOPTS_VALUE && m_cutEnd > 0 &&
            m_input.toFileTime(m_packet->stream_index, ts) >= m_cutEnd + kSideSoundReach) {
            av_packet_unref(m_packet.get());
            break;
        }
        r = handlePacket(m_packet.get());
        av_packet_unref(m_packet.get());
        if (r < 0)
            return r;
    }
    // Nothing is written for a range the file promises but has lost: no picture held, no silence made.
    if (ranOut && m_input.endedEarly(m_cutEnd)) {
        engineLog("%s ends before the asked range does: the file is cut off or damaged",
                  m_input.path().c_str());
        return MEDIA_ERR_INPUT;
    }
    if (!m_limitReached && (r = flush()) < 0)
        return r;
    if (!m_limitReached && (r = commitPictures(true)) < 0)
        return r;
    if (!m_limitReached && (r = releaseSound(true)) < 0)
        return r;
    if (m_job.stopFlag())
        return MEDIA_ERR_STOPPED;
    if ((r = checkWritten()) < 0)
        return r;
    if ((r = m_output.finish()) < 0)
        return r;
    // Where a size-limited output really ends, so that a split can go on from there.
    const int64_t origin = m_offset != AV_NOPTS_VALUE ? m_offset : m_cutStart;
    // A range asked past the file's end ends where the file does.
    m_job.setEndTime(m_limitReached ? origin + m_writtenEnd
                     : m_cutEnd > 0 ? m_cutEnd
                                    : std::max<int64_t>(duration, 0));
    return r;
}

int64_t ConversionPipeline::encodedShownLate() const
{
    return m_video.used && !m_video.copy && !m_video.smart
               ? PictureLead::encodedShownLate(m_video.encoder.context(), m_format)
               : 0;
}

void ConversionPipeline::planSoundDelay()
{
    if (m_video.used && !m_video.copy && !m_video.smart) {
        m_soundDelay = encodedShownLate();
        return;
    }
    // An AVI source shows its pictures as late already, beside the sound they came with.
    if (m_shownLate <= 0 || m_video.smart || m_startKey == INT64_MIN ||
        std::strcmp(m_input.context()->iformat->name, "avi") == 0)
        return;
    // A copy starts on its key frame, whose sound the output starts with where that is late enough.
    const int64_t start = std::max<int64_t>(std::min(m_startKey, m_cutStart), 0);
    if (start < m_shownLate)
        m_soundDelay = std::max<int64_t>(m_shownLate - m_input.firstPictureFrom(start), 0);
}

void ConversionPipeline::startFromPictures()
{
    if (!m_video.used || m_video.copy || m_video.smart)
        return;
    int64_t lead = 0;
    m_cutStart = PictureLead::rangeStart(m_input, m_cutStart, m_cutEnd, lead);
    m_pictureLead.begin(m_input, lead);
    if (lead > 0)
        m_plannedDuration = std::max<int64_t>((m_cutEnd ? m_cutEnd : m_input.duration()) - m_cutStart, 1);
}

void ConversionPipeline::dropVideoOutsideRange()
{
    if (m_video.input < 0 || m_audio.input < 0 || (m_cutStart == 0 && m_cutEnd == 0))
        return;
    if (m_input.holdsIn(m_video.input, m_cutStart, m_cutEnd) ||
        !m_input.holdsIn(m_audio.input, m_cutStart, m_cutEnd))
        return;
    engineTrace("%s holds no picture in the asked range: the output holds its sound only",
                m_input.path().c_str());
    m_video.input = -1;
}

int ConversionPipeline::checkSubtitle() const
{
    const SUBTITLE_PARAM &subtitle = m_edits.subtitle;
    const std::string path(subtitle.path, strnlen(subtitle.path, sizeof subtitle.path));
    if (m_video.input < 0 || path.empty())
        return MEDIA_OK;
    const int r = SubtitleCues::check(path);
    if (r == MEDIA_OK)
        return MEDIA_OK;
    if (r == MEDIA_ERR_NOTHING_IN_RANGE)
        engineLog("the subtitle file %s holds no cue that can be read", path.c_str());
    else
        engineLog("the subtitle file %s cannot be read as text", path.c_str());
    return MEDIA_ERR_INPUT;
}

int ConversionPipeline::checkWritten() const
{
    const Track &leading = m_video.used ? m_video : m_audio;
    if (m_limitReached && leading.written == 0) {
        engineLog("the size limit of %lld bytes holds nothing of %s", (long long)m_job.settings().sizeLimit,
                  m_input.path().c_str());
        return MEDIA_ERR_ARGUMENT;
    }
    if (m_video.used && m_video.written == 0) {
        engineLog("%s holds no picture in the asked range", m_input.path().c_str());
        return MEDIA_ERR_NOTHING_IN_RANGE;
    }
    if (!m_audio.used || musicOnly() || m_audio.written > 0 || m_limitReached)
        return MEDIA_OK;
    // Sound that ends before the range is no fault of the file; sound missing inside it is.
    const AVStream *s = m_input.stream(m_audio.input);
    if (s->start_time != AV_NOPTS_VALUE && s->duration > 0 &&
        m_input.toFileTime(m_audio.input, s->start_time + s->duration) <= m_cutStart + kSameTime)
        return MEDIA_OK;
    engineLog("%s holds no sound in the asked range", m_input.path().c_str());
    return MEDIA_ERR_NOTHING_IN_RANGE;
}

void ConversionPipeline::checkCopyCut()
{
    if (m_video.input < 0)
        return;
    // From the file's start a copy begins on its first key frame, which an edit list may place before
    // the first picture shown (planVideo copies only into a container that hides it again).
    m_startKey = m_cutStart == 0 ? m_input.leadIn() : m_input.keyFrameTimeFor(m_cutStart);
    bool startExact =
        m_cutStart == 0 || (m_startKey != INT64_MIN && std::llabs(m_startKey - m_cutStart) <= kSameTime);
    bool endExact = m_cutEnd == 0;
    if (!endExact) {
        int64_t endKey = m_input.keyFrameTimeFor(m_cutEnd);
        endExact = endKey != INT64_MIN && std::llabs(endKey - m_cutEnd) <= kSameTime;
    }
    m_copyIsExact = startExact && endExact;
}

void ConversionPipeline::planSmartCut()
{
    if (m_video.input < 0 || m_copyIsExact || !m_job.settings().videoCodec.empty() || videoNeedsFilter())
        return;
    const auto formats = ContainerTable::candidates(m_job.settings().outputPath);
    const AVCodecParameters *source = m_input.stream(m_video.input)->codecpar;
    // A codec no seam encoder matches is re-encoded whatever the container: say so, not the container.
    if (!SmartCut::cuts(source->codec_id)) {
        if (ContainerTable::holdsVideo(formats.front(), !m_job.settings().asksSoundOnly()))
            engineTrace("no smart cut (%s): the whole range is re-encoded", SmartCut::kOtherCodecs);
        return;
    }
    if (std::none_of(formats.begin(), formats.end(), [&](const AVOutputFormat *f) {
            return ContainerTable::accepts(f, source->codec_id) && SmartCut::fits(f, source);
        })) {
        if (ContainerTable::holdsVideo(formats.front(), !m_job.settings().asksSoundOnly()))
            engineTrace("no smart cut (%s cannot %s): the whole range is re-encoded", formats.front()->name,
                        ContainerTable::accepts(formats.front(), source->codec_id)
                            ? "carry the seams' parameter sets"
                            : "take the source's codec");
        return;
    }
    if (std::none_of(formats.begin(), formats.end(),
                     [this](const AVOutputFormat *f) { return orientationKept(f); })) {
        engineTrace(
            "no smart cut (%s cannot store the picture's rotation): the whole range is re-encoded upright",
            formats.front()->name);
        return;
    }
    m_smartCut = std::make_unique<SmartCut>(
        m_input, m_video.input, [this](AVPacket *p) { return writeSmart(p); }, &m_job.stopFlag());
    // A piece that starts between key frames may be mostly seam: at a high quality it would be several
    // times the source's size per second. The seams take the source's rate: a size-limited piece
    // (whose count the split reckons from the source's size) at it, others at most at it.
    const int64_t rate = m_input.bitRate(m_video.input);
    if (m_job.settings().sizeLimit > 0)
        m_smartCut->setBitRate(rate);
    else
        m_smartCut->setRateCap(rate);
    m_smartCut->setHoldsPictureOnScreen();
    if (!m_smartCut->plan(m_cutStart, m_cutEnd))
        m_smartCut.reset();
}

bool ConversionPipeline::videoNeedsFilter() const
{
    const ConversionJob::Settings &s = m_job.settings();
    if (s.videoKbps > 0 || m_edits.changesPicture())
        return true;
    // A size asked for is the picture's as it is shown, turned by its stored rotation.
    const AVCodecParameters *p = m_input.stream(m_video.input)->codecpar;
    const bool turned = m_input.rotation(m_video.input) % 180 != 0;
    const int width = turned ? p->height : p->width, height = turned ? p->width : p->height;
    if (s.width > 0 && (s.width != width || s.height != height))
        return true;
    AVRational rate = av_guess_frame_rate(m_input.context(), m_input.stream(m_video.input), nullptr);
    return s.fps > 0 && (rate.num <= 0 || std::fabs(av_q2d(rate) - s.fps) > 0.01);
}

bool ConversionPipeline::orientationKept(const AVOutputFormat *format) const
{
    return m_input.storedUpright(m_video.input) || OutputFile::carriesOrientation(format);
}

bool ConversionPipeline::audioNeedsFilter() const
{
    const ConversionJob::Settings &s = m_job.settings();
    const AVCodecParameters *p = m_input.stream(m_audio.input)->codecpar;
    return std::fabs(s.volume - 1.0) > 1e-6 || s.audioKbps > 0 || !m_edits.music.empty() ||
           (s.channels > 0 && s.channels != p->ch_layout.nb_channels) ||
           (s.sampleRate > 0 && s.sampleRate != p->sample_rate);
}

int ConversionPipeline::plan(const AVOutputFormat *format, bool strict)
{
    int r = planVideo(format, strict);
    if (r < 0)
        return r;
    if ((r = planAudio(format, strict)) < 0)
        return r;
    planSideTracks(format);
    if (!m_video.used && !m_audio.used) {
        engineLog("%s holds none of the input's streams", format->name);
        return MEDIA_ERR_ENCODER;
    }
    return MEDIA_OK;
}

int ConversionPipeline::planVideo(const AVOutputFormat *format, bool strict)
{
    Track &t = m_video;
    t.used = t.input >= 0 && ContainerTable::holdsVideo(format, !m_job.settings().asksSoundOnly());
    t.copy = false;
    t.smart = false;
    t.encoderCodec = nullptr;
    if (!t.used)
        return MEDIA_OK;
    const std::string &asked = m_job.settings().videoCodec;
    AVCodecID source = m_input.stream(t.input)->codecpar->codec_id;
    if (asked == "copy") {
        t.copy = ContainerTable::accepts(format, source);
        return t.copy ? MEDIA_OK : MEDIA_ERR_ENCODER;
    }
    if (m_smartCut && SmartCut::fits(format, m_input.stream(t.input)->codecpar) && orientationKept(format) &&
        ContainerTable::accepts(format, source)) {
        t.copy = t.smart = true;
        return MEDIA_OK;
    }
    const bool leadInKept = m_startKey >= -kSameTime || OutputFile::hidesLeadIn(format);
    if (asked.empty() && ContainerTable::accepts(format, source) && m_copyIsExact && leadInKept &&
        !videoNeedsFilter() && orientationKept(format)) {
        t.copy = true;
        return MEDIA_OK;
    }
    t.encoderCodec = Encoder::choose(format, asked, source, AV_CODEC_ID_H264, format->video_codec, strict);
    return t.encoderCodec ? MEDIA_OK : MEDIA_ERR_ENCODER;
}

int ConversionPipeline::planAudio(const AVOutputFormat *format, bool strict)
{
    Track &t = m_audio;
    t.used = (t.input >= 0 || !m_edits.music.empty()) && ContainerTable::holdsAudio(format);
    t.copy = false;
    t.encoderCodec = nullptr;
    if (!t.used)
        return MEDIA_OK;
    const std::string &asked = m_job.settings().audioCodec;
    if (t.input < 0) { // music alone: the asked codec, else AAC or the container's own
        for (AVCodecID id : {AV_CODEC_ID_AAC, format->audio_codec}) {
            t.encoderCodec = !asked.empty() && asked != "copy" ? Encoder::find(asked) : Encoder::find(id);
            if (t.encoderCodec && ContainerTable::accepts(format, t.encoderCodec->id))
                return MEDIA_OK;
        }
        return MEDIA_ERR_ENCODER;
    }
    AVCodecID source = m_input.stream(t.input)->codecpar->codec_id;
    if (asked == "copy") {
        t.copy = ContainerTable::accepts(format, source);
        return t.copy ? MEDIA_OK : MEDIA_ERR_ENCODER;
    }
    const bool cut = m_cutStart > 0 || m_cutEnd > 0 || m_job.settings().sizeLimit > 0;
    // Sound whose frames change format part-way is encoded in one format, which every file states.
    if (asked.empty() && ContainerTable::accepts(format, source) && !audioNeedsFilter() &&
        !(cut && Encoder::cutsByEncoding(source)) && !m_input.soundFormatChanges(t.input, m_cutStart, m_cutEnd)) {
        t.copy = true;
        return MEDIA_OK;
    }
    t.encoderCodec = Encoder::choose(format, asked, source, AV_CODEC_ID_AAC, format->audio_codec, strict);
    return t.encoderCodec ? MEDIA_OK : MEDIA_ERR_ENCODER;
}

void ConversionPipeline::planSideTracks(const AVOutputFormat *format)
{
    m_side.clear();
    const ConversionJob::Settings &s = m_job.settings();
    // A sound format asked for is the main sound's alone; the subtitles still go with the pictures.
    const bool soundAsked = s.asksSoundFormat();
    if (s.audioIndex >= 0 || !s.mainAudio || (soundAsked && !m_video.used))
        return;
    for (int input : SideTracks::choose(m_input, format, m_video.input, m_audio.input)) {
        if (soundAsked && m_input.stream(input)->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        auto track = std::make_unique<Track>();
        track->input = input;
        track->used = track->copy = true;
        track->cue = m_input.stream(input)->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
        m_side.push_back(std::move(track));
    }
}

ConversionPipeline::Track *ConversionPipeline::trackOf(int index)
{
    if (m_video.used && index == m_video.input)
        return &m_video;
    if (m_audio.used && index == m_audio.input)
        return &m_audio;
    for (auto &track : m_side)
        if (track->input == index)
            return track.get();
    return nullptr;
}

ConversionPipeline::Track &ConversionPipeline::trackOfOutput(int index)
{
    for (auto &track : m_side)
        if (track->output && track->output->index == index)
            return *track;
    return m_video.output && m_video.output->index == index ? m_video : m_audio;
}

bool ConversionPipeline::sideSoundDone() const
{
    return std::all_of(m_side.begin(), m_side.end(), [this](const auto &track) {
        return track->done || m_input.stream(track->input)->codecpar->codec_type != AVMEDIA_TYPE_AUDIO;
    });
}

int ConversionPipeline::openCopy(Track &track)
{
    AVStream *in = m_input.stream(track.input);
    int r = track.cue ? SideTracks::addStream(in, m_output, track.cues, track.output)
                      : m_output.addCopiedStream(in, track.output);
    if (r < 0 || (r = openBitstreamFilter(track)) < 0)
        return r;
    if (&track == &m_video && (r = OutputFile::copyOrientation(in, track.output)) < 0)
        return r;
    if (&track == &m_audio) {
        const InputFile::SoundFormat start = m_input.soundFormatAt(track.input, m_cutStart);
        OutputFile::stateSoundFormat(track.output, start.sampleRate, start.layout);
        in = m_input.stream(track.input);
    }
    if (&track == &m_video)
        OutputFile::carryTimecode(m_input.context(), in, track.output, keptSinceFirstPicture());
    // Sound whose decoder needs the packets before its first starts with them before the range (see
    // OutputFile::takesSoundBeforeStart for where the pictures then start); not where AVI keeps its
    // first slot for pictures shown late, which would put that sound ahead of them.
    // A split's pieces keep Opus and AAC as they were, every packet in one piece only: those decoders
    // yield sound from the first packet on.
    const AVCodecID codec = in->codecpar->codec_id;
    const bool split =
        m_job.settings().sizeLimit > 0 && (codec == AV_CODEC_ID_OPUS || codec == AV_CODEC_ID_AAC);
    if (in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && m_cutStart > 0 && !split &&
        OutputFile::takesSoundBeforeStart(m_format, codec) &&
        (m_shownLate == 0 || OutputFile::timesSoundPackets(m_format)))
        track.lead.begin(Decoder::warmUpPackets(in->codecpar));
    if (track.lead.active())
        m_output.keepTimesBeforeStart();
    return OutputFile::copyLight(in, track.output);
}

int64_t ConversionPipeline::keptSinceFirstPicture() const
{
    const int64_t kept = m_video.smart ? (m_smartCut->holdsPicture() ? m_cutStart : m_smartCut->firstFrameTime())
                         : m_video.copy && m_startKey != INT64_MIN
                             ? std::max<int64_t>(std::min(m_startKey, m_cutStart), 0)
                             : m_cutStart;
    const AVStream *in = m_input.stream(m_video.input);
    return kept - (in->start_time != AV_NOPTS_VALUE ? m_input.toFileTime(m_video.input, in->start_time) : 0);
}

int ConversionPipeline::openBitstreamFilter(Track &track)
{
    const AVCodecParameters *p = m_input.stream(track.input)->codecpar;
    if (!ContainerTable::needsStartCodes(m_format, p))
        return MEDIA_OK;
    const char *name = p->codec_id == AV_CODEC_ID_H264 ? "h264_mp4toannexb" : "hevc_mp4toannexb";
    AVBSFContext *raw = nullptr;
    int err = av_bsf_alloc(av_bsf_get_by_name(name), &raw);
    if (err < 0)
        return mediaError(err, "allocating the bitstream filter");
    track.bitstreamFilter.reset(raw);
    if ((err = avcodec_parameters_copy(raw->par_in, p)) < 0)
        return mediaError(err, "setting up the bitstream filter");
    raw->time_base_in = m_input.stream(track.input)->time_base;
    if ((err = av_bsf_init(raw)) < 0)
        return mediaError(err, "starting the bitstream filter");
    if ((err = avcodec_parameters_copy(track.output->codecpar, raw->par_out)) < 0)
        return mediaError(err, "describing the filtered stream");
    track.output->codecpar->codec_tag = 0;
    return MEDIA_OK;
}

int ConversionPipeline::openVideo()
{
    const ConversionJob::Settings &s = m_job.settings();
    AVStream *in = m_input.stream(m_video.input);
    // An encoder that writes alpha gets the source's.
    const AVCodecID id = m_video.encoderCodec->id;
    const bool alpha = id == AV_CODEC_ID_VP8 || id == AV_CODEC_ID_VP9;
    int r = m_video.decoder.open(in, 0, alpha);
    if (r < 0)
        return r;
    m_video.decoder.repairRepeatedTimes();
    const VideoSource source = FilterGraphBuilder::videoSource(m_input, m_video.input, m_video.decoder.context());
    // Frames enter the graph on file time (see filterVideo), so the edits' times need no shift.

    // With no codec asked, the source's own encoder may not code what an edit makes of its pictures
    // (H.263 and DNxHD take only their own sizes): the job writes them in another codec rather than fail.
    const AVCodec *instead = s.videoCodec.empty() ? Encoder::insteadOf(m_video.encoderCodec, m_format) : nullptr;
    if ((r = openVideoEncoder(source, instead != nullptr)) != MEDIA_ERR_ENCODER || !instead)
        return r;
    engineTrace("the source's codec cannot be written with these pictures: %s is written instead", instead->name);
    m_video.encoderCodec = instead;
    return openVideoEncoder(source, false);
}

int ConversionPipeline::openVideoEncoder(const VideoSource &source, bool mayFail)
{
    const ConversionJob::Settings &s = m_job.settings();
    AVStream *in = m_input.stream(m_video.input);
    const AVCodec *codec = m_video.encoderCodec;
    AVCodecContext *dec = m_video.decoder.context();
    VideoSettings settings;
    settings.width = s.width;
    settings.height = s.height;
    // With no rate asked for, pictures keep their own times wherever the encoder and the container can
    // carry them (a variable-rate phone clip is neither padded nor thinned); elsewhere they are put on
    // the source's rate, as a constant-rate container or encoder needs.
    const bool ownTimes = s.fps <= 0 && keepsOwnTimes(codec, m_format, in->time_base);
    settings.frameRate = s.fps > 0 ? av_d2q(s.fps, 1001000) : ownTimes ? AVRational{0, 1} : source.frameRate;
    settings.format = Encoder::pictureFormat(codec, AVPixelFormat(source.format));
    settings.edits = &m_edits;
    int r = FilterGraphBuilder::buildVideo(source, settings, m_video.graph);
    if (r < 0)
        return r;

    if ((r = m_video.encoder.create(codec)) < 0)
        return r;
    AVCodecContext *enc = m_video.encoder.context();
    enc->width = m_video.graph.width();
    enc->height = m_video.graph.height();
    enc->pix_fmt = AVPixelFormat(m_video.graph.format());
    enc->sample_aspect_ratio = m_video.graph.sampleAspectRatio();
    if (source.interlaced) // the graph made whole pictures of the fields
        enc->field_order = AV_FIELD_PROGRESSIVE;
    AVRational rate = usableFrameRate(m_video.graph.frameRate());
    enc->framerate = rate.num > 0 ? rate : source.frameRate;
    enc->time_base = rate.num > 0 && !ownTimes ? av_inv_q(rate) : m_video.graph.timeBase();
    enc->color_range = Encoder::pictureRange(AVPixelFormat(source.format), dec->color_range, enc->pix_fmt);
    enc->color_primaries = dec->color_primaries;
    enc->color_trc = dec->color_trc;
    enc->colorspace = dec->colorspace;
    m_video.encoder.setLight(HdrLight::of(in));
    // No codec asked for: the source's rate keeps the quality and the size of the source (one the file
    // does not state is measured, which may read the file afresh: the stream is looked up again). The
    // rate of a near-still source would starve its pictures: they are coded no coarser than the seams.
    if (s.videoKbps > 0) {
        enc->bit_rate = int64_t(s.videoKbps) * 1000;
    } else if (s.videoCodec.empty() && codec->id == in->codecpar->codec_id) {
        enc->bit_rate = m_input.bitRate(m_video.input);
        m_video.encoder.boundQuantiser();
        in = m_input.stream(m_video.input);
    }
    if (!ContainerTable::storesDisplayTimes(m_format))
        m_video.encoder.codeInDisplayOrder();
    if (mayFail)
        m_video.encoder.setFailsQuietly();
    if ((r = m_video.encoder.open(m_format->flags & AVFMT_GLOBALHEADER)) < 0)
        return r;

    if ((r = m_output.addStream(enc, m_video.output)) < 0)
        return r;
    OutputFile::copyStreamTags(in, m_video.output);
    if (s.videoCodec.empty())
        m_output.keepSampleEntry(in, m_video.output);
    OutputFile::carryTimecode(m_input.context(), in, m_video.output, keptSinceFirstPicture());
    return OutputFile::copyLight(in, m_video.output);
}

int ConversionPipeline::openAudio()
{
    const ConversionJob::Settings &s = m_job.settings();
    AVStream *in = musicOnly() ? nullptr : m_input.stream(m_audio.input);
    int r = MEDIA_OK;
    if (in && (r = m_audio.decoder.open(in)) < 0)
        return r;
    // The sound at the range's start sets the output's format (a broadcast may have changed it since the
    // file's start); music alone is mixed over silence of this format.
    m_soundStart = {48000, {}};
    av_channel_layout_default(&m_soundStart.layout, 2);
    if (in) {
        m_soundStart = m_input.soundFormatAt(m_audio.input, m_cutStart);
        in = m_input.stream(m_audio.input);
    }
    const AVCodecContext *dec = m_audio.decoder.context();
    const int sourceRate = m_soundStart.sampleRate > 0 ? m_soundStart.sampleRate : dec->sample_rate;
    const int sourceChannels =
        m_soundStart.layout.nb_channels > 0 ? m_soundStart.layout.nb_channels : dec->ch_layout.nb_channels;
    AVSampleFormat sourceFormat = in ? m_audio.decoder.context()->sample_fmt : AV_SAMPLE_FMT_FLTP;
    const AVCodec *codec = m_audio.encoderCodec;
    if ((r = m_audio.encoder.create(codec)) < 0)
        return r;
    AVCodecContext *enc = m_audio.encoder.context();

    m_audio.encoder.setAudioFormat(s.sampleRate > 0 ? s.sampleRate : sourceRate,
                                   s.channels > 0 ? s.channels : sourceChannels, sourceFormat);
    if (s.audioKbps > 0)
        enc->bit_rate = int64_t(s.audioKbps) * 1000;
    else if (in && s.audioCodec.empty() && codec->id == in->codecpar->codec_id)
        enc->bit_rate = in->codecpar->bit_rate;
    if ((r = m_audio.encoder.open(m_format->flags & AVFMT_GLOBALHEADER)) < 0)
        return r;

    if ((r = m_output.addStream(enc, m_audio.output)) < 0)
        return r;
    if (in)
        OutputFile::copyStreamTags(in, m_audio.output);
    return MEDIA_OK;
}

int ConversionPipeline::buildAudioGraph()
{
    AVCodecContext *dec = m_audio.decoder.context();
    AVCodecContext *enc = m_audio.encoder.context();
    AudioSource source;
    if (!dec) { // music alone: the source is closed at once; its format is the encoder's
        source.sampleRate = enc->sample_rate;
        source.format = enc->sample_fmt;
        av_channel_layout_copy(&source.layout, &enc->ch_layout);
    } else {
        FilterGraphBuilder::audioSource(dec, source);
        if (m_soundStart.sampleRate > 0 && m_soundStart.layout.nb_channels > 0) {
            source.sampleRate = m_soundStart.sampleRate;
            av_channel_layout_uninit(&source.layout);
            av_channel_layout_copy(&source.layout, &m_soundStart.layout);
        }
    }
    AudioSettings settings;
    settings.volume = m_job.settings().volume;
    settings.trimStart = true;
    settings.trimEnd = m_cutEnd > 0 ? std::max<int64_t>(m_cutEnd - m_offset, 1) : 0;
    settings.sampleRate = enc->sample_rate;
    settings.format = enc->sample_fmt;
    av_channel_layout_copy(&settings.layout, &enc->ch_layout);
    settings.edits = &m_edits;
    settings.mainAudio = dec != nullptr;
    settings.timelineOffset = m_offset;
    settings.outputDuration = m_plannedDuration;
    // (Pictures a player shows late get as much silence before their sound.)
    settings.encoderLead = (OutputFile::playsEncoderLead(m_format) ? enc->initial_padding : 0) -
                           int(av_rescale(encodedShownLate(), enc->sample_rate, 1000000));
    int r = FilterGraphBuilder::buildAudio(source, settings, m_audio.graph);
    av_channel_layout_uninit(&source.layout);
    av_channel_layout_uninit(&settings.layout);
    if (r < 0)
        return r;
    if (!(m_audio.encoderCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0)
        m_audio.graph.setFrameSize(enc->frame_size);
    return MEDIA_OK;
}

int ConversionPipeline::startTimeline(int64_t offset, int64_t videoTs)
{
    m_offset = offset;
    if (m_audio.used && m_audio.copy && m_cutEnd > 0) // copied frames may play past it
        m_output.setSoundEnd(m_cutEnd - m_offset);
    if (m_video.used)
        m_videoOffsetTs = videoTs != AV_NOPTS_VALUE ? videoTs : m_input.fromFileTime(m_video.input, offset);
    int r = MEDIA_OK;
    if (m_audio.used && !m_audio.copy && (r = buildAudioGraph()) < 0)
        return r;
    // The audio that waited for this moment (all of it in the range: the sound may have been read
    // to the cut end while the video decoder still held its first pictures back).
    while (!m_waitingAudio.empty() && r >= 0) {
        FramePtr waiting = std::move(m_waitingAudio.front());
        m_waitingAudio.pop_front();
        r = pushAudio(waiting.get());
    }
    while (!m_waitingPackets.empty() && r >= 0) {
        PacketPtr waiting = std::move(m_waitingPackets.front());
        m_waitingPackets.pop_front();
        if (Track *track = trackOf(waiting->stream_index))
            r = copyPacket(*track, waiting.get());
    }
    return r;
}

int ConversionPipeline::startTimelineAtPicture(int64_t picture, int64_t ts)
{
    // Sound that plays from before the first picture (a file whose sound starts ahead of it) keeps its
    // start: the output then begins with it, and the picture follows where it starts. (A cut into a
    // slideshow's long picture starts with that picture instead: see holdPictureOnScreen().)
    int64_t zero = picture;
    if (m_audio.used && !musicOnly()) {
        const AVStream *s = m_input.stream(m_audio.input);
        const AVRational rate = m_input.frameRate(m_video.input);
        const int64_t frame = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : 0;
        const bool known = s->start_time != AV_NOPTS_VALUE;
        const int64_t sound =
            known ? std::max(m_cutStart, m_input.toFileTime(m_audio.input, s->start_time)) : 0;
        const bool playsThere =
            s->duration <= 0 || m_input.toFileTime(m_audio.input, s->start_time + s->duration) > sound;
        const int64_t slack = frame > 0 ? std::min(frame, kSoundBeforePicture) : kSoundBeforePicture;
        if (known && playsThere && sound + slack < picture)
            zero = sound;
        zero = std::min(zero, std::max<int64_t>(picture - m_shownLate, 0));
    }
    const AVRational tb = m_input.stream(m_video.input)->time_base;
    return startTimeline(zero, ts - av_rescale_q(picture - zero, AV_TIME_BASE_Q, tb));
}

int ConversionPipeline::handlePacket(AVPacket *packet)
{
    int index = packet->stream_index;
    if (m_video.used && index == m_video.input && !m_video.done) {
        if (!m_video.copy)
            return decode(m_video, packet);
        int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        int r = MEDIA_OK;
        if (m_video.smart) {
            r = m_smartCut->handle(packet);
            m_video.done = m_smartCut->done();
        } else {
            r = copyPacket(m_video, packet);
        }
        return r < 0 ? r : followPicture(ts);
    }
    if (m_audio.used && index == m_audio.input && !m_audio.done)
        return m_audio.copy ? copyPacket(m_audio, packet) : decode(m_audio, packet);
    Track *side = trackOf(index);
    return side && side != &m_video && side != &m_audio && !side->done ? copyPacket(*side, packet) : MEDIA_OK;
}

int ConversionPipeline::followPicture(int64_t ts)
{
    if (!musicOnly() || !m_audio.graph.isValid() || ts == AV_NOPTS_VALUE)
        return MEDIA_OK;
    m_videoReached = std::max(m_videoReached, m_input.toFileTime(m_video.input, ts) - m_offset);
    return pullAudio();
}

int ConversionPipeline::writeSmart(AVPacket *packet)
{
    if (m_smartCut->holdsPicture() && !m_heldPlaced && packet->pts == m_smartCut->firstFrameTs()) {
        // The picture on screen at the cut start shows from there until the next one.
        m_heldPlaced = true;
        const int64_t lift = m_videoOffsetTs - packet->pts;
        packet->pts += lift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += lift;
    }
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= m_videoOffsetTs;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts -= m_videoOffsetTs;
    return writeCopied(m_video, packet);
}

int64_t ConversionPipeline::packetLength(const Track &track, const AVPacket *packet) const
{
    if (track.cue)
        return SideTracks::cueLength(m_input, track.input, packet);
    return packet->duration > 0
               ? av_rescale_q(packet->duration, m_input.stream(track.input)->time_base, {1, 1000000})
               : 0;
}

int ConversionPipeline::copyPacket(Track &track, AVPacket *packet)
{
    int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ts == AV_NOPTS_VALUE)
        return MEDIA_OK;
    int64_t t = m_input.toFileTime(track.input, ts);
    bool video = &track == &m_video;
    bool key = packet->flags & AV_PKT_FLAG_KEY;
    if (!track.started) {
        // Until the first kept video frame fixes the output's time 0 there is nothing to place a copied
        // packet against: audio in the range waits for it (the decoder holds a few frames back), so the
        // sound starts with the picture.
        if (m_offset == AV_NOPTS_VALUE) {
            if (video)
                return MEDIA_OK;
            if (t + packetLength(track, packet) <= m_cutStart - kSameTime)
                return holdLead(track, packet);
            if (m_waitingPackets.size() < kMaxWaitingAudio) {
                PacketPtr copy(av_packet_clone(packet));
                if (!copy)
                    return MEDIA_ERR_NO_MEMORY;
                m_waitingPackets.push_back(std::move(copy));
                return MEDIA_OK;
            }
            engineTrace("no video frame in the first seconds of the cut; the audio starts at the cut");
            int r = startTimeline(m_cutStart, AV_NOPTS_VALUE);
            if (r < 0)
                return r;
        }
        // Video starts on the key frame the cut lands on, audio on its first packet in the range (from
        // the file's start, its encoder-delay packets too: a copied mp3 keeps every frame), after those
        // its decoder needs first (writeLead); a subtitle with any cue still shown there. Sound that
        // starts in the range before the first picture kept is kept, just before it, where the
        // container times sound packets: the piece before a split point ends with the sound that
        // starts before that point, so this one starts with the rest. (AVI would show its pictures
        // that much later.)
        const bool inRange = t >= m_cutStart && OutputFile::timesSoundPackets(m_format);
        const bool before = video       ? !(key && t >= std::min(m_offset, m_copyFrom) - kSameTime)
                            : track.cue ? SideTracks::cueEnded(t, packetLength(track, packet), m_offset)
                                        : m_cutStart > 0 && !inRange && t < soundFrom(track) - kSameTime;
        if (before)
            return video || track.cue ? MEDIA_OK : holdLead(track, packet);
        track.started = !track.cue;
        if (int r = writeLead(track); r < 0)
            return r;
    }
    if (track.cue && !keepCue(track, packet, t))
        return MEDIA_OK;
    if (m_cutEnd > 0) {
        int64_t decodeTime = packet->dts != AV_NOPTS_VALUE ? m_input.toFileTime(track.input, packet->dts) : t;
        bool past = video ? (key && t >= m_cutEnd - kSameTime) || decodeTime >= m_cutEnd : t >= m_cutEnd;
        if (past) {
            track.done = true;
            return MEDIA_OK;
        }
    }
    if (track.cues.active()) {
        if (int r = track.cues.convert(packet); r <= 0)
            return r < 0 ? r : MEDIA_OK;
    }
    return writeShifted(track, packet);
}

int ConversionPipeline::writeShifted(Track &track, AVPacket *packet)
{
    const int64_t shift = &track == &m_video ? m_videoOffsetTs : m_input.fromFileTime(track.input, m_offset);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= shift;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts -= shift;
    return writeCopied(track, packet);
}

int64_t ConversionPipeline::soundFrom(const Track &track) const
{
    // Where AVI can be told when the sound starts, it starts with the range, not with the sound under
    // the pictures' lead.
    return m_soundStartsAtTime && &track == &m_audio ? std::max(m_offset, m_cutStart) : m_offset;
}

int ConversionPipeline::holdLead(Track &track, const AVPacket *packet)
{
    return m_cutStart > 0 ? track.lead.hold(packet) : MEDIA_OK;
}

int ConversionPipeline::writeLead(Track &track)
{
    // The last packet before the range is kept beside the warm-up only where it plays into the range.
    std::deque<PacketPtr> lead = track.lead.take([&](const AVPacket *last) {
        const int64_t ts = last->pts != AV_NOPTS_VALUE ? last->pts : last->dts;
        return ts != AV_NOPTS_VALUE &&
               m_input.toFileTime(track.input, ts) + packetLength(track, last) > m_offset + kSameTime;
    });
    int r = MEDIA_OK;
    for (auto it = lead.begin(); it != lead.end() && r >= 0; ++it)
        r = writeShifted(track, it->get());
    return r;
}

bool ConversionPipeline::keepCue(const Track &track, AVPacket *packet, int64_t t) const
{
    // A cue on screen at the cut start shows from the output's start; one that outlasts the end stops
    // there.
    return SideTracks::trimCue(m_input, track.input, packet, t, packetLength(track, packet), m_offset, m_cutEnd);
}

int ConversionPipeline::writeCopied(Track &track, AVPacket *packet)
{
    const AVRational inputBase = m_input.stream(track.input)->time_base;
    if (!track.bitstreamFilter) {
        av_packet_rescale_ts(packet, inputBase, track.output->time_base);
        packet->stream_index = track.output->index;
        packet->pos = -1;
        return writePacket(track, packet);
    }
    int err = av_bsf_send_packet(track.bitstreamFilter.get(), packet);
    if (err < 0)
        return mediaError(err, "rewriting a packet");
    while ((err = av_bsf_receive_packet(track.bitstreamFilter.get(), m_encoded.get())) == 0) {
        av_packet_rescale_ts(m_encoded.get(), inputBase, track.output->time_base);
        m_encoded->stream_index = track.output->index;
        m_encoded->pos = -1;
        int r = writePacket(track, m_encoded.get());
        if (r < 0)
            return r;
    }
    return err == AVERROR(EAGAIN) || err == AVERROR_EOF ? MEDIA_OK : mediaError(err, "rewriting a packet");
}

int ConversionPipeline::decode(Track &track, const AVPacket *packet)
{
    const bool video = &track == &m_video;
    int r = track.decoder.send(packet);
    if (r < 0)
        return r;
    while (!m_limitReached) {
        int err = track.decoder.receive(m_frame.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, video ? "decoding the video" : "decoding the audio", MEDIA_ERR_INPUT);
        r = video ? filterVideo(m_frame.get()) : filterAudio(m_frame.get());
        av_frame_unref(m_frame.get());
        if (r < 0)
            return r;
    }
    return MEDIA_OK;
}

int ConversionPipeline::filterVideo(AVFrame *frame)
{
    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE || m_video.done)
        return MEDIA_OK;
    ts = m_pictureLead.place(ts);
    int64_t t = m_input.toFileTime(m_video.input, ts);
    if (t < m_cutStart - kSameTime / 2) {
        // The last picture before the start is on screen there: kept in case the next comes late.
        if (!m_picturesStarted) {
            m_onScreen.reset(av_frame_clone(frame));
            if (!m_onScreen)
                return MEDIA_ERR_NO_MEMORY;
            m_onScreen->pts = ts;
            const AVRational rate = m_input.frameRate(m_video.input);
            const AVRational tb = m_input.stream(m_video.input)->time_base;
            m_onScreenEnd = t + (frame->pkt_duration > 0 ? av_rescale_q(frame->pkt_duration, tb, AV_TIME_BASE_Q)
                                 : rate.num > 0       ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q)
                                                      : 0);
        }
        return MEDIA_OK;
    }
    if (m_cutEnd > 0 && t >= m_cutEnd - kSameTime / 2) {
        m_video.done = true;
        return holdPictureOnScreen();
    }
    if (!m_picturesStarted) {
        // (The sound may have started the timeline at the cut start, after a long wait for a picture.)
        const AVRational rate = m_input.frameRate(m_video.input);
        const int64_t frameLength = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : 0;
        int r = m_onScreen && t > m_cutStart + frameLength ? holdPictureOnScreen()
                : m_offset == AV_NOPTS_VALUE                ? startTimelineAtPicture(t, ts)
                                                            : MEDIA_OK;
        m_onScreen.reset();
        m_picturesStarted = true;
        if (r < 0)
            return r;
    }
    frame->pts = ts - m_videoZeroTs;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    int r = m_video.graph.push(frame);
    return r < 0 ? r : pullVideo();
}

int ConversionPipeline::holdPictureOnScreen()
{
    FramePtr held = std::move(m_onScreen);
    if (!held || m_picturesStarted)
        return MEDIA_OK;
    m_picturesStarted = true;
    const int64_t ts = m_input.fromFileTime(m_video.input, m_cutStart);
    int r = m_offset == AV_NOPTS_VALUE ? startTimeline(m_cutStart, ts) : MEDIA_OK;
    if (r < 0)
        return r;
    held->pts = ts - m_videoZeroTs;
    held->pict_type = AV_PICTURE_TYPE_NONE;
    return (r = m_video.graph.push(held.get())) < 0 ? r : pullVideo();
}

int ConversionPipeline::pullVideo()
{
    AVCodecContext *enc = m_video.encoder.context();
    while (!m_limitReached) {
        int err = m_video.graph.pull(m_filtered.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, "filtering the video");
        // From file time to the output's: its 0 is the first frame kept.
        AVRational graphBase = m_video.graph.timeBase();
        int64_t zero = av_rescale_q(m_videoOffsetTs - m_videoZeroTs, m_input.stream(m_video.input)->time_base,
                                    graphBase);
        m_filtered->pts = av_rescale_q(m_filtered->pts - zero, graphBase, enc->time_base);
        // Pictures keep their own times: one that would not come after the last (a file that repeats a
        // timestamp) cannot be placed, and is left out.
        if (m_lastVideoPts != AV_NOPTS_VALUE && m_filtered->pts <= m_lastVideoPts) {
            av_frame_unref(m_filtered.get());
            continue;
        }
        m_lastVideoPts = m_filtered->pts;
        m_videoReached = av_rescale_q(m_filtered->pts, enc->time_base, AV_TIME_BASE_Q);
        int r = encode(m_video, m_filtered.get());
        av_frame_unref(m_filtered.get());
        if (r < 0)
            return r;
        // Music alone has no packets to drive it: it follows the picture.
        if (musicOnly() && m_audio.graph.isValid() && (r = pullAudio()) < 0)
            return r;
    }
    return MEDIA_OK;
}

int ConversionPipeline::filterAudio(AVFrame *frame)
{
    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE || m_audio.done || frame->sample_rate <= 0)
        return MEDIA_OK;
    int64_t t = m_input.toFileTime(m_audio.input, ts);
    if (m_cutEnd > 0 && t >= m_cutEnd) {
        m_audio.done = true;
        return MEDIA_OK;
    }
    int64_t length = av_rescale(frame->nb_samples, 1000000, frame->sample_rate);
    // (Sound under copied pictures that show late starts before the range: see startTimelineAtPicture.)
    const int64_t from = m_offset != AV_NOPTS_VALUE ? std::min(m_offset, m_cutStart) : m_cutStart;
    if (t + length <= from - kSameTime)
        return MEDIA_OK;
    if (m_offset == AV_NOPTS_VALUE) {
        if (m_waitingAudio.size() < kMaxWaitingAudio) {
            FramePtr copy(av_frame_clone(frame));
            if (!copy)
                return MEDIA_ERR_NO_MEMORY;
            m_waitingAudio.push_back(std::move(copy));
            return MEDIA_OK;
        }
        engineTrace("no video frame in the first seconds of the cut; the audio starts at the cut");
        int r = startTimeline(m_cutStart, AV_NOPTS_VALUE);
        if (r < 0)
            return r;
    }
    return pushAudio(frame);
}

int ConversionPipeline::pushAudio(AVFrame *frame)
{
    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    frame->pts = av_rescale(m_input.toFileTime(m_audio.input, ts) - m_offset, frame->sample_rate, 1000000);
    int r = m_audio.graph.push(frame);
    return r < 0 ? r : pullAudio();
}

int ConversionPipeline::pullAudio()
{
    AVCodecContext *enc = m_audio.encoder.context();
    while (!m_limitReached) {
        int err = m_audio.graph.pull(m_filtered.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, "filtering the audio");
        m_filtered->pts = av_rescale_q(m_filtered->pts, m_audio.graph.timeBase(), enc->time_base);
        int64_t reached = av_rescale_q(m_filtered->pts, enc->time_base, AV_TIME_BASE_Q);
        int r = encode(m_audio, m_filtered.get());
        av_frame_unref(m_filtered.get());
        if (r < 0)
            return r;
        // Music alone would run to its end at once; keep it just ahead of the picture.
        if (musicOnly() && m_video.used && !m_flushing && reached > m_videoReached)
            break;
    }
    return MEDIA_OK;
}

int ConversionPipeline::encode(Track &track, AVFrame *frame)
{
    int r = track.encoder.send(frame);
    if (r < 0)
        return r;
    AVCodecContext *enc = track.encoder.context();
    while (!m_limitReached) {
        int err = track.encoder.receive(m_encoded.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return MEDIA_OK;
        if (err < 0)
            return mediaError(err, "encoding");
        // Where sound plays from its first byte, its lead-in is timed as heard: from 0 (buildAudioGraph
        // moved the sound back by it), so that the muxer moves no stream on past it.
        if (&track == &m_audio && OutputFile::playsEncoderLead(m_format) && enc->initial_padding > 0) {
            const int64_t lead = av_rescale_q(enc->initial_padding, {1, enc->sample_rate}, enc->time_base);
            if (m_encoded->pts != AV_NOPTS_VALUE)
                m_encoded->pts += lead;
            if (m_encoded->dts != AV_NOPTS_VALUE)
                m_encoded->dts += lead;
        }
        av_packet_rescale_ts(m_encoded.get(), enc->time_base, track.output->time_base);
        m_encoded->stream_index = track.output->index;
        if ((r = writePacket(track, m_encoded.get())) < 0)
            return r;
    }
    return MEDIA_OK;
}

int ConversionPipeline::writeLimited(Track &track, AVPacket *packet)
{
    PacketPtr held(av_packet_clone(packet));
    av_packet_unref(packet);
    if (!held)
        return MEDIA_ERR_NO_MEMORY;
    if (&track != &m_video) {
        const AVRational tb = track.output->time_base;
        if (&track == &m_audio && held->pts != AV_NOPTS_VALUE)
            m_soundRead = std::max(m_soundRead, av_rescale_q(held->pts + std::max<int64_t>(held->duration, 0),
                                                             tb, AV_TIME_BASE_Q));
        m_heldSound.push_back(std::move(held));
        // Pictures may have been waiting for this sound.
        return m_pendingPictures.empty() ? releaseSound(false) : commitPictures(false);
    }
    m_pendingPictures.push_back(std::move(held));
    return commitPictures(false);
}

bool ConversionPipeline::soundReaches(int64_t end) const
{
    if (!m_audio.used || m_audio.done || m_soundRead + kSameTime >= end)
        return true;
    if (musicOnly())
        return false;
    // Sound that ends before `end` never gets there.
    const AVStream *s = m_input.stream(m_audio.input);
    if (s->start_time == AV_NOPTS_VALUE || s->duration <= 0)
        return false;
    return m_input.toFileTime(m_audio.input, s->start_time + s->duration) - m_offset <= end;
}

// Writes the longest run of the pending pictures, from the first in decode order, that covers the time
// from the written end to its own end with no gap and that the sound read reaches (or at the end of the
// input), with the sound it releases. Taking a run rather than all of them keeps pictures coded out of
// order, which run ahead of the sound read beside them, from waiting ever on. The longest such run that
// would pass the limit with its sound ends the file after the longest that does not.
int ConversionPipeline::commitPictures(bool atEnd)
{
    if (m_pendingPictures.empty())
        return MEDIA_OK;
    const AVRational tb = m_video.output->time_base;
    const AVRational rate = m_video.output->avg_frame_rate;
    const size_t pending = m_pendingPictures.size();
    // A gap waits for the pictures that fill it; a run that never closes is written after 64 pictures.
    const bool neverCloses = pending >= 64;
    const bool soundWaitedEnough = atEnd || pending >= kMostPicturesWaitingForSound;
    int64_t covered = 0, end = m_writtenEnd, bytes = 0;
    int64_t soundBytes = 0; // of the held sound that starts before `end`
    size_t soundCounted = 0;
    size_t run = 0; // pictures of the run to write
    int64_t runEnd = m_writtenEnd;
    bool overLimit = false;
    for (size_t i = 0; i < pending; ++i) {
        const AVPacket *p = m_pendingPictures[i].get();
        const int64_t length = p->duration > 0 ? av_rescale_q(p->duration, tb, AV_TIME_BASE_Q)
                               : rate.num > 0  ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q)
                                               : 0;
        if (p->pts != AV_NOPTS_VALUE)
            end = std::max(end, av_rescale_q(p->pts, tb, AV_TIME_BASE_Q) + length);
        covered += length;
        bytes += p->size;
        const bool closed =
            covered + 1000 >= end - m_writtenEnd || ((atEnd || neverCloses) && i + 1 == pending);
        if (!closed || !(soundWaitedEnough || soundReaches(end)))
            continue;
        for (; soundCounted < m_heldSound.size(); ++soundCounted) {
            const AVPacket *sound = m_heldSound[soundCounted].get();
            if (sound->pts != AV_NOPTS_VALUE &&
                av_rescale_q(sound->pts, trackOfOutput(sound->stream_index).output->time_base, AV_TIME_BASE_Q) >=
                    end - kSameTime)
                break;
            soundBytes += sound->size;
        }
        if (m_output.sizeWith(bytes + soundBytes) > m_job.settings().sizeLimit) {
            overLimit = true;
            break;
        }
        run = i + 1;
        runEnd = end;
    }
    for (size_t i = 0; i < run; ++i) {
        PacketPtr p = std::move(m_pendingPictures.front());
        m_pendingPictures.pop_front();
        int r = m_output.write(p.get());
        if (r < 0)
            return r;
        ++m_video.written;
    }
    if (run > 0) {
        m_writtenEnd = runEnd;
        m_job.reportProgress(int(std::min<int64_t>(99, runEnd * 100 / m_plannedDuration)));
    }
    int r = releaseSound(false);
    if (r >= 0 && overLimit)
        endAtLimit();
    return r;
}

// Writes the held sound that starts before the written pictures end: a packet that plays on past them
// is this file's, and the next piece of a split (which starts where the pictures end) starts with the
// packet after it, as a cut there does. At the end, the sound past the pictures follows, and the
// written end moves with it.
int ConversionPipeline::releaseSound(bool atEnd)
{
    while (!m_heldSound.empty() && !m_limitReached) {
        AVPacket *p = m_heldSound.front().get();
        Track &track = trackOfOutput(p->stream_index);
        const AVRational tb = track.output ? track.output->time_base : AV_TIME_BASE_Q;
        const int64_t start = av_rescale_q(p->pts, tb, AV_TIME_BASE_Q);
        const bool past = p->pts != AV_NOPTS_VALUE && start >= m_writtenEnd - kSameTime;
        if (!atEnd && past)
            break;
        // Sound before the pictures' end was counted with them.
        if (past && m_output.sizeWith(p->size) > m_job.settings().sizeLimit) {
            endAtLimit();
            break;
        }
        const int64_t end = start + av_rescale_q(std::max<int64_t>(p->duration, 0), tb, AV_TIME_BASE_Q);
        PacketPtr held = std::move(m_heldSound.front());
        m_heldSound.pop_front();
        int r = m_output.write(held.get());
        if (r < 0)
            return r;
        ++track.written;
        if (past)
            m_writtenEnd = std::max(m_writtenEnd, end);
    }
    return MEDIA_OK;
}

void ConversionPipeline::endAtLimit()
{
    engineTrace("size limit of %lld bytes reached; the output ends here",
                (long long)m_job.settings().sizeLimit);
    m_limitReached = true;
    m_pendingPictures.clear();
    m_heldSound.clear();
}

int ConversionPipeline::writePacket(Track &track, AVPacket *packet)
{
    int64_t limit = m_job.settings().sizeLimit;
    if (limit > 0 && m_video.used)
        return writeLimited(track, packet);
    bool leading = &track == &m_video || (!m_video.used && &track == &m_audio);
    if (limit > 0 && m_output.sizeWith(packet->size) > limit) {
        engineTrace("size limit of %lld bytes reached; the output ends here", (long long)limit);
        m_limitReached = true;
        av_packet_unref(packet);
        return MEDIA_OK;
    }
    if (leading && packet->pts != AV_NOPTS_VALUE) {
        int64_t reached =
            av_rescale_q(packet->pts + packet->duration, track.output->time_base, AV_TIME_BASE_Q);
        m_writtenEnd = std::max(m_writtenEnd, reached);
        m_job.reportProgress(int(std::min<int64_t>(99, reached * 100 / m_plannedDuration)));
    }
    ++track.written;
    return m_output.write(packet);
}

int ConversionPipeline::flush()
{
    int r = MEDIA_OK;
    if (m_video.used && !m_video.copy && !m_video.done && (r = decode(m_video, nullptr)) < 0)
        return r;
    if (m_video.smart && (r = m_smartCut->finish()) < 0)
        return r;
    if (m_audio.used && !m_audio.copy && !m_audio.done && !musicOnly() && (r = decode(m_audio, nullptr)) < 0)
        return r;
    // A range inside the last picture shows it; a range past the pictures' end shows none.
    if (m_onScreen && m_onScreenEnd <= m_cutStart + kSameTime / 2)
        m_onScreen.reset();
    if (m_video.used && !m_video.copy && (r = holdPictureOnScreen()) < 0)
        return r;
    // No video frame in the range: the cut start is the output's 0.
    if (m_offset == AV_NOPTS_VALUE && (r = startTimeline(m_cutStart, AV_NOPTS_VALUE)) < 0)
        return r;
    if (m_video.used && !m_video.copy) {
        if ((r = m_video.graph.push(nullptr)) < 0 || (r = pullVideo()) < 0 ||
            (r = encode(m_video, nullptr)) < 0)
            return r;
    }
    m_flushing = true;
    if (m_audio.used && !m_audio.copy && m_audio.graph.isValid()) {
        if ((!musicOnly() && (r = m_audio.graph.push(nullptr)) < 0) || (r = pullAudio()) < 0 ||
            (r = encode(m_audio, nullptr)) < 0)
            return r;
    }
    return MEDIA_OK;
}

} // namespace engine
