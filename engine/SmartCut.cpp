#include "engine/SmartCut.h"

#include "engine/DeferredRelease.h"
#include "engine/EngineLog.h"
#include "engine/IdleCores.h"
#include "engine/OutputFile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace engine {

namespace {

// As in the conversion pipeline: a picture is kept when its time lies in [start - half, end - half), and
// key frames within kSameTime of a cut point are on it.
constexpr int64_t kSameTime = 1000;
constexpr int64_t kHalf = kSameTime / 2;
// Packets read while looking for a key frame before giving up (minutes of video).
constexpr int kScanLimit = 100000;
// Pictures read after an open GOP's key frame while its renumbering has not settled, before giving up.
constexpr int kSettleLimit = 1000;
// The most pictures a decoder may hold back for reordering (H.264's and HEVC's limit).
constexpr int kMostReordered = 16;
// The seams are short: a high quality keeps them from standing out against the source around them.
constexpr const char *kSeamQuality = "16";
// Bits per pixel of a picture under which a stream is cheap to decode (see seamThreads).
constexpr double kCheapBitsPerPixel = 0.02;
// Most frame threads for a seam's encoder.
constexpr int kEncoderThreads = 3;
// Bytes of the head's packets read while planning and handed to its decoder at once: below the bound
// of the seam's own packet queue, so that handing them over never waits for a decoder whose pictures
// wait for an encoder not yet started.
constexpr int64_t kPrefeedBytes = 8 << 20;

// libx264's name for the source's profile; nullptr for the ones it cannot write.
const char *x264Profile(int profile)
{
    switch (profile & ~FF_PROFILE_H264_CONSTRAINED) {
    case FF_PROFILE_H264_BASELINE:
        return "baseline";
    case FF_PROFILE_H264_MAIN:
        return "main";
    case FF_PROFILE_H264_HIGH:
        return "high";
    case FF_PROFILE_H264_HIGH_10:
        return "high10";
    case FF_PROFILE_H264_HIGH_422:
        return "high422";
    case FF_PROFILE_H264_HIGH_444_PREDICTIVE:
        return "high444";
    default:
        return nullptr;
    }
}

// libx265's name for the profile of an HEVC stream whose pictures decode to `format`; nullptr for the
// ones it cannot write.
const char *x265Profile(int profile, int format)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB) || d->nb_components < 3)
        return nullptr;
    const int depth = d->comp[0].depth;
    const int chroma = d->log2_chroma_w == 1 ? (d->log2_chroma_h == 1 ? 420 : 422) : 444;
    if (profile == FF_PROFILE_HEVC_MAIN)
        return depth == 8 && chroma == 420 ? "main" : nullptr;
    if (profile == FF_PROFILE_HEVC_MAIN_10)
        return depth == 10 && chroma == 420 ? "main10" : nullptr;
    if (profile != FF_PROFILE_HEVC_REXT)
        return nullptr;
    struct Name
    {
        int depth, chroma;
        const char *name;
    };
    static const Name names[] = {{8, 444, "main444-8"}, {10, 422, "main422-10"}, {10, 444, "main444-10"},
                                 {12, 420, "main12"},   {12, 422, "main422-12"}, {12, 444, "main444-12"}};
    for (const Name &n : names)
        if (n.depth == depth && n.chroma == chroma)
            return n.name;
    return nullptr;
}

// Threads for the seams' decoder and for their encoder, which run side by side. A seam is a few seconds
// of pictures: more threads than there are idle cores only add their start-up and a wait at every
// picture, which on a busy machine costs more than they give.
//
// On a cheap stream the decoder spends its time on per-picture work that threads only add to (1080p at
// 0.0015 bit per pixel: 250 pictures in 0.16 s on one thread, 0.17-0.24 s on two to four), and each
// frame thread of the encoder adds its pictures' buffers (~10 MB at 1080p). Measured on a 5-minute 1080p
// cut with a 117-picture head (medians of 15 runs on an idle machine): two threads 0.48 s at 91 MB; three,
// four or five 0.44 s at 101, 111 and 121 MB, the decoder setting the pace. On an expensive stream
// (0.2-0.3 bit per pixel) two decoder threads nearly halve the decoding (9 to 5 ms a picture), which
// again sets the pace: three to five encoder threads cut that seam alike (0.50-0.52 s).
SmartCut::Threads seamThreads(const AVStream *stream, AVRational rate)
{
    const AVCodecParameters *p = stream->codecpar;
    const double pixels = double(p->width) * p->height * av_q2d(rate);
    const bool cheap = p->bit_rate > 0 && pixels > 0 && double(p->bit_rate) / pixels < kCheapBitsPerPixel;
    const int idle = idleCores();
    SmartCut::Threads threads;
    threads.decoder = !cheap && idle >= 4 ? 2 : 1;
    threads.encoder = std::clamp(idle - threads.decoder, 1, kEncoderThreads);
    return threads;
}

bool isKey(const AVPacket *packet)
{
    return packet->flags & AV_PKT_FLAG_KEY;
}

} // namespace

bool SmartCut::refuse(const char *reason) const
{
    // A scan that a packet the seams cannot take has ended says nothing: plan() gives that packet's reason.
    if (!m_packetWhy.empty() && m_packetWhy != reason)
        return false;
    engineTrace("no smart cut (%s): the whole range is re-encoded", reason);
    return false;
}

int64_t SmartCut::firstFrameTime() const
{
    return fileTime(m_firstKept);
}

const char *const SmartCut::kOtherCodecs =
    "only H.264, HEVC, MPEG-1, MPEG-2, MPEG-4 Part 2, VP8 and VP9 are cut smartly";

bool SmartCut::cuts(AVCodecID codec)
{
    return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC || MpegVideoSeams::handles(codec) ||
           VpxSeams::handles(codec);
}

bool SmartCut::fits(const AVOutputFormat *format)
{
    if (OutputFile::movFamily(format)) // mp4, mov, m4v, 3GP...: one configuration record
        return true;
    for (const char *name : {"matroska", "flv"})
        if (std::strcmp(format->name, name) == 0)
            return true;
    return false;
}

bool SmartCut::fits(const AVOutputFormat *format, const AVCodecParameters *source)
{
    if (MpegVideoSeams::handles(source->codec_id) || VpxSeams::handles(source->codec_id) || fits(format))
        return true;
    // Start codes go on as they came: the seams' and the source's sets in band.
    for (const char *name : {"mpegts", "avi", "mpeg"})
        if (std::strcmp(format->name, name) == 0)
            return setsInBand(source);
    return false;
}

bool SmartCut::setsInBand(const AVCodecParameters *source)
{
    if (source->codec_id != AV_CODEC_ID_H264 && source->codec_id != AV_CODEC_ID_HEVC)
        return false;
    // A configuration record starts with version 1; start-code extradata (or none) means start codes.
    return source->extradata_size <= 0 || source->extradata[0] != 1;
}

bool SmartCut::plan(int64_t cutStart, int64_t cutEnd)
{
    const auto began = std::chrono::steady_clock::now();
    m_cutStart = cutStart;
    m_cutEnd = cutEnd;
    m_packet = makePacket();
    if (!m_packet)
        return refuse("out of memory");
    if (!checkStream())
        return false;
    m_source.reset(avcodec_parameters_alloc());
    if (!m_source || avcodec_parameters_copy(m_source.get(), m_input.stream(m_stream)->codecpar) < 0)
        return refuse("out of memory");
    m_sourceTimeBase = m_input.stream(m_stream)->time_base;
    m_sourceRate = m_input.frameRate(m_stream);
    size_t size = 0;
    if (const auto *buffer = reinterpret_cast<const AVCPBProperties *>(
            av_stream_get_side_data(m_input.stream(m_stream), AV_PKT_DATA_CPB_PROPERTIES, &size));
        buffer && size >= sizeof(AVCPBProperties))
        m_sourceBuffer = *buffer;
    // The seams' key pictures state the source's HDR10 light data, as its own do.
    m_light = HdrLight::of(m_input.stream(m_stream));
    m_light.add(m_hevcConfiguration.light());
    m_threads = seamThreads(m_input.stream(m_stream), m_sourceRate);
    // (A packet whose time its pictures' order cannot give, or a VP8 or VP9 packet the seams cannot
    // match, ends a scan as the input's end would: the stream is refused after it.)
    const bool started = scanStart();
    if (!m_packetWhy.empty())
        return refuse(m_packetWhy.c_str());
    if (!started)
        return false;
    if (!m_pictureTimes.why().empty())
        return refuseUntimed();
    // The head's decoder starts on the packets the scan read while the rest is planned and the encoder
    // opens; the conversion hands over the same packets again after its seek (see handle()).
    if (m_headNeeded && !m_deferred) {
        if (startPart(true) < 0)
            return refuse("the source's decoder does not open");
        for (PacketPtr &packet : m_prefeed) {
            if (m_seams->push(packet.get()) < 0)
                return refuse("the seam's decoder fails");
            m_prefed.push_back(packet->pts);
        }
        m_prefeed.clear();
    }
    const bool ended = !(m_cutEnd > 0 && m_copyStart != AV_NOPTS_VALUE) || scanEnd();
    if (!m_packetWhy.empty())
        return refuse(m_packetWhy.c_str());
    if (!ended)
        return false;
    if (!m_pictureTimes.why().empty())
        return refuseUntimed();

    // Both seams' encoders have one id and one pair of parameter sets, learnt from the encoder that
    // writes the first of them. (HEVC seams carry theirs in band.)
    const auto scanned = std::chrono::steady_clock::now();
    AvcConfiguration configuration;
    const bool avc = this->avc();
    if (avc) {
        configuration = m_sourceConfiguration;
        std::vector<bool> used = configuration.usedIds();
        m_setId = 0;
        for (int id = 1; id < int(used.size()) && m_setId == 0; ++id)
            if (!used[id])
                m_setId = id;
        if (m_setId == 0)
            return refuse("no free parameter-set ids");
    }
    const char *noEncoder = m_hevc   ? "libx265 does not open with the source's settings"
                            : m_mpeg ? "FFmpeg's encoder does not open with the source's settings"
                            : m_vpx  ? "libvpx does not open with the source's settings"
                                     : "libx264 does not open with the source's settings";
    // An intra profile's stream is all key frames, so it needs no seam; a seam would have to be too.
    if ((m_headNeeded || m_tail) && avc && (m_input.stream(m_stream)->codecpar->profile & FF_PROFILE_H264_INTRA))
        return refuse("an intra profile's seams");
    if ((m_headNeeded || m_tail) && openEncoder(m_opened, m_sets) < 0)
        return refuse(noEncoder);
    if (m_deferred)
        m_opened = Encoder(); // begin() opens another: a job may plan many cuts before it runs them
    if (avc) {
        // One decoder plays through copied pictures and seams: the seams' sets must code pictures as the
        // source's do (chroma, depth, interlacing).
        AvcConfiguration seams;
        seams.addFromAnnexB(m_sets.data(), m_sets.size());
        for (const AvcConfiguration::Nal &seam : seams.sequenceSets())
            for (const AvcConfiguration::Nal &sps : configuration.sequenceSets())
                if (const char *why = AvcConfiguration::mismatch(sps, seam))
                    return refuse(why);
        std::vector<uint8_t> carried;
        if (!matchReorder(configuration, seams, carried))
            return refuse("the seams' parameter sets cannot say the source's reordering");
        configuration.addFromAnnexB(carried.data(), carried.size());
        m_configuration = configuration;
    }
    // A cut with a tail only opens its decoder later: whether it opens is known now, before anything
    // is written, so a refusal still leaves the whole range to be re-encoded.
    Decoder decoder;
    if (m_tail && !m_headNeeded && decoder.open(m_input.stream(m_stream), m_threads.decoder) < 0)
        return refuse("the source's decoder does not open");
    if (m_headNeeded && !m_deferred && startEncoding() < 0)
        return refuse(noEncoder);
    engineTrace("smart cut: cut points found in %.3f s; seam encoder (%d threads) opened in %.3f s, decoder "
                "with %d",
                std::chrono::duration<double>(scanned - began).count(), m_threads.encoder,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - scanned).count(),
                m_threads.decoder);

    forgetUntimed(); // the caller seeks again
    m_phase = Phase::Head;
    m_encoding = m_headNeeded;
    m_delay = m_headDelay;
    auto seconds = [this](int64_t ts) { return ts == AV_NOPTS_VALUE ? 0.0 : fileTime(ts) / 1e6; };
    if (m_copyStart == AV_NOPTS_VALUE) {
        engineTrace("smart cut: no key frame inside the range, all of it is encoded to match the source");
        return true;
    }
    // A tail's copied run goes on past its key frame, up to the first picture encoded.
    double copyEnd = m_tail                        ? seconds(m_tailFrom)
                     : m_copyEnd != AV_NOPTS_VALUE ? seconds(m_copyEnd)
                     : m_cutEnd > 0                ? m_cutEnd / 1e6
                                                   : m_input.duration() / 1e6;
    engineTrace("smart cut: encoding %.3f-%.3f s, copying %.3f-%.3f s, encoding %.3f-%.3f s",
                seconds(m_firstKept), seconds(m_copyStart), seconds(m_copyStart), copyEnd,
                m_tail ? copyEnd : 0.0, m_tail ? m_cutEnd / 1e6 : 0.0);
    return true;
}

bool SmartCut::checkStream()
{
    const AVStream *stream = m_input.stream(m_stream);
    const AVCodecParameters *p = stream->codecpar;
    m_hevc = p->codec_id == AV_CODEC_ID_HEVC;
    if (MpegVideoSeams::handles(p->codec_id))
        return checkMpegStream();
    if (VpxSeams::handles(p->codec_id))
        return checkVpxStream();
    if (!cuts(p->codec_id))
        return refuse(kOtherCodecs);
    if (m_hevc && !checkHevcStream())
        return false;
    if (!m_hevc) {
        AvcConfiguration &configuration = m_sourceConfiguration;
        if (configuration.parse(p)) {
            m_nalLength = configuration.nalLengthSize();
        } else if (setsInBand(p)) {
            configuration.parseAnnexB(p->extradata, size_t(std::max(p->extradata_size, 0)));
            m_nalLength = 0; // start codes
        } else {
            return refuse("an unreadable codec configuration");
        }
        if (m_nalLength != 4 && m_nalLength != 0)
            return refuse("unusual NAL length size");
        if (configuration.sequenceSets().empty())
            learnSets();
        if (configuration.sequenceSets().empty() || configuration.pictureSets().empty())
            return refuse("no parameter sets found in the configuration or on the first key frame");
        m_interlaced = false;
        for (const AvcConfiguration::Nal &sps : configuration.sequenceSets()) {
            AvcConfiguration::Coding coding;
            if (!AvcConfiguration::readCoding(sps, coding))
                return refuse("unreadable sequence parameter set");
            m_interlaced |= !coding.framesOnly;
        }
        // An intra profile's pictures are all key frames: its cuts need no seam (see plan()).
        if (!x264Profile(p->profile & ~FF_PROFILE_H264_INTRA))
            return refuse("a profile libx264 does not write");
    }
    if (m_hevc && p->field_order != AV_FIELD_UNKNOWN && p->field_order != AV_FIELD_PROGRESSIVE)
        return refuse("interlaced HEVC");
    const char *name = m_hevc ? "libx265" : "libx264";
    const AVCodec *encoder = Encoder::find(name);
    if (!encoder || std::strcmp(encoder->name, name) != 0)
        return refuse(m_hevc ? "no libx265 encoder" : "no libx264 encoder");
    bool formatFits = false;
    for (const AVPixelFormat *f = encoder->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        formatFits |= *f == p->format;
    if (!formatFits)
        return refuse(m_hevc ? "a pixel format libx265 does not take"
                             : "a pixel format libx264 does not take");
    AVRational rate = m_input.frameRate(m_stream);
    if (rate.num <= 0)
        return refuse("no frame rate");
    m_frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream->time_base));
    if (!m_hevc)
        checkPictureTimes();
    return true;
}

void SmartCut::checkPictureTimes()
{
    // AVI stores only decode times, which are presentation times too where no picture is reordered;
    // a program stream times only the first picture that starts in each of its packets.
    const char *format = m_input.context()->iformat->name;
    const bool avi = std::strcmp(format, "avi") == 0;
    if (!avi && std::strcmp(format, "mpeg") != 0)
        return;
    // A program stream whose pictures each start a packet of their own is timed throughout: its times
    // stay its own, and no slice header it holds can refuse the copy.
    if (!avi && !untimedAtStart())
        return;
    int delay = m_input.stream(m_stream)->codecpar->video_delay;
    for (const AvcConfiguration::Nal &sps : m_sourceConfiguration.sequenceSets()) {
        AvcConfiguration::Coding coding;
        if (AvcConfiguration::readCoding(sps, coding))
            delay = std::max(delay, coding.reorder);
    }
    if (avi && delay == 0)
        return; // each shows when it is decoded (see fillTime())
    m_timesByOrder = m_pictureTimes.setUp(m_sourceConfiguration, m_nalLength, delay, m_frameTicks);
    if (!m_timesByOrder)
        m_untimedWhy = "their pictures' order cannot give them: " + m_pictureTimes.why();
}

bool SmartCut::untimedAtStart()
{
    constexpr int kPictures = 500; // GOPs enough to meet pictures sharing a packet
    bool untimed = false;
    int pictures = 0;
    scanFromStart([&](const AVPacket *packet) {
        untimed = packet->pts == AV_NOPTS_VALUE;
        return !untimed && ++pictures < kPictures;
    });
    return untimed;
}

void SmartCut::scanFromStart(const std::function<bool(const AVPacket *)> &look)
{
    if (m_input.seek(0) < 0 || !m_packet)
        return;
    bool goOn = true;
    for (int guard = 0; goOn && guard < kScanLimit && m_input.read(m_packet.get()) >= 0; ++guard) {
        if (m_packet->stream_index == m_stream)
            goOn = look(m_packet.get());
        av_packet_unref(m_packet.get());
    }
}

bool SmartCut::refuseUntimed() const
{
    if (m_timesByOrder && !m_pictureTimes.why().empty())
        return refuse(("packets without timestamps whose pictures' order does not give them: " +
                       m_pictureTimes.why())
                          .c_str());
    return refuse(m_untimedWhy.empty() ? "packets without timestamps"
                                       : ("packets without timestamps: " + m_untimedWhy).c_str());
}

bool SmartCut::checkHevcStream()
{
    const AVCodecParameters *p = m_input.stream(m_stream)->codecpar;
    if (!m_hevcConfiguration.parse(p)) {
        if (!setsInBand(p))
            return refuse("an unreadable codec configuration");
        m_hevcConfiguration.parseAnnexB(p->extradata, size_t(std::max(p->extradata_size, 0)));
    }
    m_nalLength = m_hevcConfiguration.nalLengthSize();
    if (m_nalLength != 4 && m_nalLength != 0)
        return refuse("unusual NAL length size");
    if (!m_hevcConfiguration.hasSequenceSet())
        learnSets();
    if (!m_hevcConfiguration.hasSequenceSet())
        return refuse("no parameter sets found in the configuration or on the first key frame");
    if (!x265Profile(p->profile, p->format))
        return refuse("a profile or pixel format libx265 does not write");
    return true;
}

void SmartCut::learnSets()
{
    // The stream's first key frame carries them in band (as broadcast streams repeat them on each).
    scanFromStart([this](const AVPacket *packet) {
        if (!isKey(packet))
            return true;
        if (m_hevc)
            m_hevcConfiguration.addFromPacket(packet->data, size_t(packet->size));
        else
            m_sourceConfiguration.addFromPacket(packet->data, size_t(packet->size), m_nalLength);
        return false;
    });
}

const char *SmartCut::avcPacketRefusal(const AVPacket *packet) const
{
    AvcConfiguration::Coding source;
    if (m_sourceConfiguration.sequenceSets().empty() ||
        !AvcConfiguration::readCoding(m_sourceConfiguration.sequenceSets().front(), source))
        return nullptr;
    // A recorder that follows a resized window starts a key frame with sets of the new size, in band or
    // as the packet's new configuration (pieces of two sizes joined by copy).
    AvcConfiguration sets;
    sets.addFromPacket(packet->data, size_t(packet->size), m_nalLength);
    size_t size = 0;
    if (const uint8_t *extra = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &size))
        if (!sets.parse(extra, size))
            sets.addFromPacket(extra, size, 0);
    for (const AvcConfiguration::Nal &sps : sets.sequenceSets()) {
        AvcConfiguration::Coding coding;
        if (AvcConfiguration::readCoding(sps, coding) &&
            (coding.widthInMbs != source.widthInMbs || coding.heightInMapUnits != source.heightInMapUnits))
            return "a picture size that changes mid-stream";
    }
    return nullptr;
}

const char *SmartCut::hevcPacketRefusal(const AVPacket *packet) const
{
    const std::vector<HevcConfiguration::Size> source = m_hevcConfiguration.sizes();
    if (source.empty())
        return nullptr;
    for (const HevcConfiguration::Size &size : HevcConfiguration::packetSizes(packet, m_nalLength))
        if (size != source.front())
            return "a picture size that changes mid-stream";
    return nullptr;
}

bool SmartCut::packedInBand()
{
    // A description without the stream's headers (Matroska's may hold the object layer alone): the first
    // key frame brings them.
    bool packed = false;
    scanFromStart([&packed](const AVPacket *packet) {
        if (!isKey(packet))
            return true;
        packed = Mpeg4Unpacker::packed(packet->data, packet->size);
        return false;
    });
    return packed;
}

bool SmartCut::checkMpegStream()
{
    const AVStream *stream = m_input.stream(m_stream);
    m_mpeg = true;
    m_nalLength = 0;
    const AVRational rate = m_input.frameRate(m_stream);
    if (rate.num <= 0)
        return refuse("no frame rate");
    if (const char *why = MpegVideoSeams::refusal(stream, rate))
        return refuse(why);
    // Packed B-frames are unpacked as they are read, into the stream FFmpeg's encoder writes. Only AVI
    // gives their slots the times an unpacked stream's pictures have (decode times, in slot order).
    const AVCodecParameters *p = stream->codecpar;
    const bool described = Mpeg4Unpacker::holdsUserData(p->extradata, p->extradata_size);
    if (p->codec_id == AV_CODEC_ID_MPEG4 && (described ? Mpeg4Unpacker::packed(p) : packedInBand())) {
        stream = m_input.stream(m_stream); // (a seek may have opened the file afresh)
        if (std::strcmp(m_input.context()->iformat->name, "avi") != 0)
            return refuse("packed B-frames outside AVI");
        if (m_unpacker.open(stream->codecpar) < 0)
            return refuse("packed B-frames, and no filter to unpack them");
    }
    stream = m_input.stream(m_stream);
    m_frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream->time_base));
    // Until the scan measures it: the longest GOP a DVD holds, or an Xvid encoder's (ten seconds).
    m_mpeg4 = stream->codecpar->codec_id == AV_CODEC_ID_MPEG4;
    m_gop = int(std::lround(av_q2d(rate) * (m_mpeg4 ? 10 : 0.6)));
    return true;
}

bool SmartCut::checkVpxStream()
{
    const AVStream *stream = m_input.stream(m_stream);
    m_vpx = true;
    m_nalLength = 0; // the packets go as libvpx writes them
    const AVRational rate = m_input.frameRate(m_stream);
    if (const char *why = VpxSeams::refusal(stream, rate))
        return refuse(why);
    m_frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream->time_base));
    return true;
}

bool SmartCut::holdsIdr(const AVPacket *packet) const
{
    if (m_mpeg || m_vpx)
        return true; // every key frame is a start (MPEG: its leading pictures go to the head)
    const size_t size = size_t(packet->size);
    return m_hevc ? HevcConfiguration::holdsIdr(packet->data, size, m_nalLength)
                  : AvcConfiguration::holdsIdr(packet->data, size, m_nalLength);
}

bool SmartCut::matchReorder(const AvcConfiguration &source, const AvcConfiguration &seams,
                            std::vector<uint8_t> &sets)
{
    // A decoder holds back as many pictures as the sequence set says (FFmpeg's raises its count only at
    // a key frame, and then drops the pictures of an interlaced stream that it had thought were shown
    // already): the seams, coded in order, say the source's count, so that one decoder plays through.
    int reorder = m_input.stream(m_stream)->codecpar->video_delay;
    for (const AvcConfiguration::Nal &sps : source.sequenceSets()) {
        AvcConfiguration::Coding coding;
        if (AvcConfiguration::readCoding(sps, coding))
            reorder = std::max(reorder, coding.reorder);
    }
    m_reorderedSets.clear();
    sets.clear();
    auto add = [&sets](const AvcConfiguration::Nal &nal) {
        sets.insert(sets.end(), {0, 0, 0, 1});
        sets.insert(sets.end(), nal.begin(), nal.end());
    };
    for (const AvcConfiguration::Nal &sps : seams.sequenceSets()) {
        AvcConfiguration::Coding coding;
        if (!AvcConfiguration::readCoding(sps, coding))
            return false;
        if (coding.reorder >= reorder) {
            add(sps);
            continue;
        }
        AvcConfiguration::Nal said = AvcConfiguration::withReorder(sps, reorder);
        if (said.empty())
            return false;
        add(said);
        m_reorderedSets.emplace_back(sps, std::move(said));
    }
    for (const AvcConfiguration::Nal &pps : seams.pictureSets())
        add(pps);
    return true;
}

void SmartCut::matchSource(AVCodecContext *c) const
{
    Encoder::matchPicture(c, m_source.get());
    c->time_base = m_sourceTimeBase;
    c->framerate = m_sourceRate;
    // No reordering, so the seams' decode times fit below the copied key frames'; one IDR picture each.
    c->max_b_frames = 0;
    c->gop_size = INT16_MAX;
}

bool SmartCut::holdRate(AVCodecContext *c) const
{
    if (m_bitRate > 0 && !m_rateIsCap) {
        // The source's rate, held to it over every half second: a seam is too short for the average
        // alone to settle (it overshot by a third), and the key picture each seam starts with must fit.
        c->bit_rate = m_bitRate;
        c->rc_max_rate = m_bitRate;
        c->rc_buffer_size = int(std::min<int64_t>(m_bitRate / 2, INT_MAX));
        return false;
    }
    if (m_bitRate > 0) {
        // The constant quality, held under the source's rate: a seam of an easy picture keeps its look,
        // one of a costly picture is not much larger than the source.
        c->rc_max_rate = m_bitRate;
        c->rc_buffer_size = int(std::min<int64_t>(capBuffer(), INT_MAX));
    }
    return true;
}

int64_t SmartCut::capBuffer() const
{
    // A second of the source's rate, or room for twice its largest key picture: a slideshow or a long
    // GOP spends seconds of its average rate on each key picture, and a seam that may not would starve
    // the picture it starts with.
    return std::max(m_bitRate, 2 * m_keyBits);
}

int SmartCut::timeUntimed(const AVPacket *packet)
{
    if (m_timesByOrder) {
        if (!packet)
            m_pictureTimes.flush();
        else if (!m_pictureTimes.push(packet))
            return MEDIA_ERR_INPUT;
        while (PacketPtr timed = m_pictureTimes.pop())
            m_timed.push_back(std::move(timed));
    } else if (m_mpeg4 && (!packet || m_mpeg4Times.holds() || packet->pts == AV_NOPTS_VALUE)) {
        if (!packet)
            m_mpeg4Times.flush(m_frameTicks);
        else if (!m_mpeg4Times.push(packet))
            return MEDIA_ERR_NO_MEMORY;
        while (PacketPtr timed = m_mpeg4Times.pop())
            m_timed.push_back(std::move(timed));
    } else {
        return 0; // on time: it passes
    }
    return packet ? 1 : 0;
}

void SmartCut::forgetUntimed()
{
    m_mpeg4Times.reset();
    m_timed.clear();
    m_unpacker.reset();
    m_pictureTimes.reset();
}

bool SmartCut::readVideo(ScannedPacket &scanned, std::vector<PacketPtr> *keep)
{
    while (true) {
        AVPacket *packet = m_packet.get();
        if (!m_timed.empty()) {
            // A packet whose time came with a later one.
            av_packet_move_ref(packet, m_timed.front().get());
            m_timed.pop_front();
        } else if (m_input.read(packet) < 0) {
            if (!untimedWaiting())
                return false;
            timeUntimed(nullptr);
            continue;
        } else if (packet->stream_index == m_stream) {
            if (const int unpacked = unpack(packet); unpacked <= 0) {
                if (unpacked < 0)
                    return false;
                continue;
            }
            const int waits = timeUntimed(packet);
            if (waits != 0) {
                av_packet_unref(packet);
                if (waits < 0)
                    return false;
                continue;
            }
        }
        if (packet->stream_index == m_stream) {
            fillTime(packet);
            scanned.pts = packet->pts;
            scanned.decodeTs = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            scanned.decodedFrom = decodedFrom(packet);
            scanned.key = isKey(packet);
            scanned.idr = scanned.key && holdsIdr(packet);
            scanned.size = packet->size;
            if ((m_vpx || (!m_mpeg && scanned.key)) && m_packetWhy.empty())
                if (const char *why =
                        m_vpx    ? VpxSeams::packetRefusal(packet, m_input.stream(m_stream)->codecpar)
                        : m_hevc ? hevcPacketRefusal(packet)
                                 : avcPacketRefusal(packet)) {
                    m_packetWhy = why;
                    av_packet_unref(packet);
                    return false;
                }
            if (scanned.key)
                m_keyBits = std::max<int64_t>(m_keyBits, int64_t(packet->size) * 8);
        }
        bool video = packet->stream_index == m_stream;
        if (video && m_scanned) {
            av_packet_unref(m_scanned.get());
            if (av_packet_ref(m_scanned.get(), packet) < 0)
                return false;
        }
        if (video && keep) {
            keep->push_back(makePacket());
            if (!keep->back())
                return false;
            av_packet_move_ref(keep->back().get(), packet);
        }
        av_packet_unref(packet);
        if (video)
            return true;
    }
}

bool SmartCut::scanStart()
{
    forgetUntimed();
    if (m_input.seek(m_cutStart) < 0)
        return refuse("the input does not seek");
    bool first = true;
    int64_t landedKey = AV_NOPTS_VALUE;
    ScannedPacket scanned;
    // H.264: follows the pictures held for reference, for a copy that starts on a key frame that is
    // not an IDR picture.
    AvcIdrRewriter scanner;
    bool follows = false;
    if (avc()) {
        // The sets of the configuration, or those the stream carries in band (see checkStream()).
        follows = scanner.setUp(m_sourceConfiguration, m_nalLength);
        m_scanned = makePacket();
        if (!m_scanned)
            return refuse("out of memory");
    }
    struct Forget // the scan's packet is only for the scan
    {
        PacketPtr &packet;
        ~Forget() { packet.reset(); }
    } forget{m_scanned};
    // The head's packets, kept (up to a bound) to be decoded while the rest is planned.
    std::vector<PacketPtr> read;
    int64_t readBytes = 0;
    bool keep = !m_deferred;
    // The last picture shown before the cut start: on screen there.
    int64_t onScreen = AV_NOPTS_VALUE;
    auto holdOnScreen = [&] {
        const int64_t frame = av_rescale_q(m_frameTicks, m_input.stream(m_stream)->time_base, AV_TIME_BASE_Q);
        // (Without a next picture the last one ended with the pictures' end.)
        if (m_holdsOnScreen && onScreen != AV_NOPTS_VALUE && m_firstKept != AV_NOPTS_VALUE &&
            fileTime(m_firstKept) > m_cutStart + frame) {
            m_firstKept = onScreen;
            m_held = true;
        }
    };
    for (int guard = 0; guard < kScanLimit && readVideo(scanned, keep ? &read : nullptr); ++guard) {
        auto [ts, decodeTs, earliestDecode, key, idr, size] = scanned;
        if (keep && (readBytes += read.back()->size) > kPrefeedBytes) {
            keep = false;
            read.clear();
        }
        if (ts == AV_NOPTS_VALUE)
            return refuseUntimed();
        if (first && !key)
            return refuse("the seek does not land on a key frame");
        if (key && !(fileTime(ts) >= m_cutStart - kHalf))
            landedKey = ts; // the last key frame before the range
        first = false;
        if (pastEnd(decodeTs))
            break;
        bool afterStart = fileTime(ts) >= m_cutStart - kHalf;
        if (!afterStart && (onScreen == AV_NOPTS_VALUE || ts > onScreen))
            onScreen = ts;
        if (afterStart && !pastEnd(ts))
            m_firstKept = m_firstKept == AV_NOPTS_VALUE ? ts : std::min(m_firstKept, ts);
        if (follows && !(key && afterStart) && !scanner.pass(m_scanned.get()))
            follows = false;
        if (key && afterStart) {
            if (pastEnd(ts))
                break;
            PacketPtr keyPacket;
            if (!idr && avc()) {
                if (!follows)
                    return refuse(
                        ("an open GOP whose key frame cannot become an IDR picture: " + scanner.why()).c_str());
                m_rewritesIdr = true;
                keyPacket = makePacket();
                if (!keyPacket || av_packet_ref(keyPacket.get(), m_scanned.get()) < 0)
                    return refuse("out of memory");
            }
            m_copyStart = ts;
            m_headDelay = decodeTs != ts ? std::max<int64_t>(0, ts - decodeTs) : 0;
            // MPEG-2, MPEG-4: the key frame is decoded one picture ahead of its display once its leading
            // pictures are gone (see holdKey()), and the seams likewise.
            if (m_mpeg)
                m_headDelay = m_frameTicks;
            if (m_mpeg && landedKey != AV_NOPTS_VALUE && landedKey < ts)
                m_gop = int(std::max<int64_t>(1, (ts - landedKey + m_frameTicks / 2) / m_frameTicks));
            // MPEG-2, MPEG-4: the pictures after the key frame that show before it (an open GOP's B-pictures)
            // refer to the GOP before: those in the range are encoded with the head.
            ScannedPacket leading;
            while (m_mpeg && readVideo(leading) && leading.pts != AV_NOPTS_VALUE && leading.pts < ts)
                if (fileTime(leading.pts) >= m_cutStart - kHalf && !pastEnd(leading.pts))
                    m_firstKept = std::min(m_firstKept, leading.pts);
            if (keep) {
                read.pop_back(); // the key frame the copy starts on
                m_prefeed = std::move(read);
            }
            // Pictures coded after the key frame that show before it (an open GOP's leading pictures)
            // may refer to pictures before it: they are not copied, and the head encodes those kept.
            ScannedPacket next;
            std::vector<PacketPtr> leadingPackets; // H.264: for the rewriter's check
            bool more = false;
            while (!m_mpeg && (more = readVideo(next)) && next.pts != AV_NOPTS_VALUE && next.pts < ts) {
                if (!m_hevc && !m_rewritesIdr)
                    return refuse("key frames with pictures shown before them (leading pictures)");
                if (fileTime(next.pts) >= m_cutStart - kHalf) {
                    m_firstKept = std::min(m_firstKept, next.pts);
                    m_leadingKept = true;
                }
                if (m_rewritesIdr) {
                    leadingPackets.push_back(makePacket());
                    if (!leadingPackets.back() ||
                        av_packet_ref(leadingPackets.back().get(), m_scanned.get()) < 0)
                        return refuse("out of memory");
                }
            }
            if (m_rewritesIdr &&
                !checkIdrRewrite(scanner, keyPacket, leadingPackets, more ? m_scanned.get() : nullptr))
                return false;
            // (After the leading pictures: one of them may be what shows at the cut start.)
            holdOnScreen();
            m_headNeeded = m_firstKept < ts;
            if (!m_headNeeded)
                m_prefeed.clear();
            return true;
        }
    }
    // No key frame inside the range: the matched encoder makes all of it, so that pieces cut from one
    // source still join by stream copy.
    holdOnScreen();
    if (m_firstKept == AV_NOPTS_VALUE)
        return refuse("no picture in the range");
    m_headNeeded = true;
    return true;
}

bool SmartCut::scanEnd()
{
    // The key frames around the cut end: the last inside the range, and one right on the end.
    KeyFrame inside, onEnd;
    // Whether the pictures from `inside` to the cut end are a run of packets in decode order that
    // nothing after the end comes into: copied as they are, they decode to the same pictures.
    bool tailCopies = false;
    // The pictures of the packets from `inside` on, in decode order, up to where the scan stopped.
    std::vector<int64_t> order;
    // Of those, how many come before the first key frame past the end (a copied run stops there).
    size_t beforeEndKey = 0;
    // Whether that key frame has leading pictures shown before the end (an open GOP).
    bool endLeads = false;
    bool complete = false;
    int64_t target = m_cutEnd;
    for (int attempt = 0; attempt < 8 && inside.pts == AV_NOPTS_VALUE; ++attempt) {
        forgetUntimed();
        if (m_input.seek(target) < 0)
            return refuse("the input does not seek");
        int64_t landed = AV_NOPTS_VALUE;
        int64_t endKey = AV_NOPTS_VALUE; // the first key frame past the end
        bool seenPastEnd = false;
        complete = false;
        tailCopies = false;
        endLeads = false;
        ScannedPacket scanned;
        int guard = 0;
        for (; guard < kScanLimit; ++guard) {
            if (!readVideo(scanned)) {
                complete = true; // the end of the input
                break;
            }
            auto [ts, decodeTs, earliestDecode, key, idr, size] = scanned;
            if (ts == AV_NOPTS_VALUE)
                return refuseUntimed();
            if (landed == AV_NOPTS_VALUE)
                landed = std::min(ts, decodeTs);
            // Past the key frame after the end, only its leading pictures (coded right after it) may
            // still show before the end.
            if (endKey != AV_NOPTS_VALUE && ts > endKey) {
                complete = true;
                break;
            }
            if (key && endKey == AV_NOPTS_VALUE && fileTime(ts) >= m_cutEnd - kHalf) {
                if (fileTime(ts) <= m_cutEnd + kSameTime)
                    onEnd = {ts, idr};
                endKey = ts;
                beforeEndKey = order.size();
            }
            endLeads |= endKey != AV_NOPTS_VALUE && ts < endKey && !pastEnd(ts);
            if (key && fileTime(ts) < m_cutEnd - kHalf && ts >= m_copyStart) {
                inside = {ts, idr};
                tailCopies = true;
                seenPastEnd = false;
                order.assign(1, ts);
            } else if (inside.pts != AV_NOPTS_VALUE && !(inside.pts == m_copyStart && ts < inside.pts)) {
                // (The leading pictures of the key frame the copy starts on are the head's.)
                seenPastEnd |= pastEnd(ts);
                tailCopies &= !(seenPastEnd && !pastEnd(ts));
                if (!(key && pastEnd(ts)))
                    order.push_back(ts);
            }
            // Every later packet decodes, so shows, after the end.
            if (earliestDecode != AV_NOPTS_VALUE && fileTime(earliestDecode) >= m_cutEnd + kSameTime) {
                complete = true;
                break;
            }
        }
        if (endKey == AV_NOPTS_VALUE)
            beforeEndKey = order.size();
        tailCopies &= complete;
        if (landed == AV_NOPTS_VALUE || fileTime(landed) <= fileTime(m_copyStart))
            break;
        // Landed past the range's last key frame: look earlier, beyond the seek's own tolerance.
        target = fileTime(landed) - 2 * kSameTime;
    }
    // (A key frame's pictures coded after it may show before it: open GOPs' leading pictures, MPEG's
    // B-pictures.)
    if (onEnd.pts != AV_NOPTS_VALUE && !endLeads && onEnd.pts > m_copyStart) {
        m_copyEnd = onEnd.pts;
        m_tail = false;
        return true;
    }
    if (inside.pts == AV_NOPTS_VALUE)
        return refuse("no key frame found before the cut end");
    // A copied tail needs no encoder: the copy goes on up to the cut end.
    m_tail = !tailCopies;
    m_copyEnd = m_tail ? inside.pts : AV_NOPTS_VALUE;
    m_tailFrom = inside.pts;
    m_tailCopied = 0;
    if (m_tail && complete)
        copiedTailRun(order, beforeEndKey);
    // An open GOP's key frame has leading pictures right after it, shown before it: a copied run takes
    // them with it; the tail's decoder, starting on the key frame, could not make them.
    if (m_tail && !inside.idr && m_copyEnd != m_copyStart && m_tailCopied == 0)
        return refuse("a tail that starts on a key frame that is not an IDR picture");
    return true;
}

void SmartCut::copiedTailRun(const std::vector<int64_t> &order, size_t limit)
{
    // The longest run of the tail's packets, from its key frame in decode order, that holds only
    // pictures kept and every picture shown before its last one: copied, it decodes and shows alone, and
    // the encoded pictures after it (from a key picture of their own) all show later. Where pictures
    // are coded out of order across the end, only those few are then encoded.
    std::vector<int64_t> laterKept(order.size() + 1, INT64_MAX); // the first kept picture from i on
    for (size_t i = order.size(); i-- > 0;)
        laterKept[i] = std::min(laterKept[i + 1], pastEnd(order[i]) ? INT64_MAX : order[i]);
    int64_t shownUpTo = INT64_MIN;
    for (size_t i = 0; i < limit && !pastEnd(order[i]); ++i) {
        shownUpTo = std::max(shownUpTo, order[i]);
        if (shownUpTo < laterKept[i + 1] && laterKept[i + 1] != INT64_MAX) {
            m_tailCopied = int(i + 1);
            m_tailFrom = laterKept[i + 1];
        }
    }
}

int SmartCut::openEncoder(Encoder &encoder, std::vector<uint8_t> &sets)
{
    if (m_vpx) {
        sets.clear();
        return VpxSeams::openEncoder(encoder, m_source.get(), m_sourceRate, m_threads.encoder, m_bitRate,
                                     m_rateIsCap);
    }
    if (m_hevc || m_mpeg) {
        sets.clear();
        return m_hevc ? openHevcEncoder(encoder)
                      : MpegVideoSeams::openEncoder(encoder, m_source.get(), &m_sourceBuffer, m_sourceRate, m_gop,
                                                    m_bitRate, m_rateIsCap);
    }
    const AVCodecParameters *p = m_source.get();
    int r = encoder.create(Encoder::find("libx264"));
    if (r < 0)
        return r;
    AVCodecContext *c = encoder.context();
    matchSource(c);
    encoder.setLight(m_light);
    // Interlaced pictures are coded so again (libx264 codes frame/field adaptive macroblocks), each with
    // the field order its decoded picture has, so that seams and copied pictures are one interlaced stream.
    if (m_interlaced) {
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        c->field_order = p->field_order;
    }
    c->profile = p->profile;
    c->level = p->level;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "profile", x264Profile(p->profile), 0);
    // With no rate to keep, a constant quantiser in place of the engine's constant rate factor: rate
    // control would keep a quarter-size copy of each picture and weigh it before the frame threads start
    // on it (at 1080p with three threads, 12 MB more at the peak, and the seam alike in size and
    // quality). A rate cap needs the constant rate factor.
    if (holdRate(c) && m_bitRate > 0) {
        av_dict_set(&options, "crf", kSeamQuality, 0);
    } else if (m_bitRate <= 0) {
        av_dict_set(&options, "crf", "-1", 0);
        av_dict_set(&options, "qp", kSeamQuality, 0);
    }
    av_dict_set(&options, "forced-idr", "1", 0);
    // A seam is short and at a high quality: the fastest search costs some bits and no visible
    // quality, and each frame thread needs a third less memory (no half-pixel planes). Measured on a
    // 117-picture 1080p head with three threads: 0.50 s and 115 MB for the whole cut, against 0.56 s
    // and 144 MB with the next preset (its seam 12 % smaller).
    av_dict_set(&options, "preset", "ultrafast", 0);
    // A seam is a few seconds: frame threads, and no look-ahead to fill first, so each picture is
    // under way as soon as it comes. Rate control still weighs each picture at quarter size before it is
    // coded; that goes on a thread of its own, a picture ahead of the frame threads, instead of holding
    // up the thread that feeds them (frame threads only: libx264 does it inline with one). The sets carry
    // an id of their own and are repeated in band (repeat-headers), for decoders that read only the first
    // configuration's sets.
    std::string params =
        "sps-id=" + std::to_string(m_setId) +
        ":repeat-headers=1:scenecut=0:rc-lookahead=0:mbtree=0:log=-1" +
        ":sync-lookahead=" + (m_bitRate > 0 ? "1" : "0") + ":threads=" + std::to_string(m_threads.encoder);
    // Held to the source's rate, a seam of a near-still source would starve its pictures.
    if (m_bitRate > 0)
        encoder.boundQuantiser();
    // The source's profile itself, not the least one the fastest preset's tools need (a decoder or a
    // probe that reads the first sequence set of a cut, the seam's, reports it).
    if ((p->profile & ~(FF_PROFILE_H264_CONSTRAINED | FF_PROFILE_H264_INTRA)) == FF_PROFILE_H264_HIGH)
        params += ":8x8dct=1";
    av_dict_set(&options, "x264-params", params.c_str(), 0);
    r = encoder.open(true, options);
    av_dict_free(&options);
    if (r < 0 || !c->extradata)
        return r < 0 ? r : MEDIA_ERR_ENCODER;
    sets.assign(c->extradata, c->extradata + c->extradata_size);
    return MEDIA_OK;
}

int SmartCut::begin()
{
    if (!m_headNeeded)
        return MEDIA_OK;
    if (int r = startPart(true); r < 0)
        return r;
    return startEncoding();
}

int SmartCut::openHevcEncoder(Encoder &encoder)
{
    const AVCodecParameters *p = m_source.get();
    int r = encoder.create(Encoder::find("libx265"));
    if (r < 0)
        return r;
    AVCodecContext *c = encoder.context();
    matchSource(c);
    encoder.setLight(m_light);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "profile", x265Profile(p->profile, p->format), 0);
    av_dict_set(&options, "preset", "ultrafast", 0);
    // No look-ahead, as for H.264: a seam is a few seconds, and under the rate cap a look-ahead's plan
    // starved the last pictures before a copied key frame.
    std::string params = "repeat-headers=1:info=0:aud=0:open-gop=0:scenecut=0:bframes=0:rc-lookahead=0:"
                         "cutree=0:log-level=error";
    // The source's level and tier, so that the seams ask no more of a decoder than the source does.
    if (p->level > 0) {
        char level[16];
        std::snprintf(level, sizeof level, "%.1f", p->level / 30.0);
        params += std::string(":level-idc=") + level;
    }
    params += m_hevcConfiguration.highTier() ? ":high-tier=1" : ":high-tier=0";
    params += ":frame-threads=" + std::to_string(m_threads.encoder) +
              ":pools=" + std::to_string(m_threads.encoder + 1);
    if (holdRate(c))
        params += std::string(":crf=") + kSeamQuality;
    if (m_bitRate > 0)
        encoder.boundQuantiser();
    av_dict_set(&options, "x265-params", params.c_str(), 0);
    // The parameter sets go in band, in front of the seam's first picture (see HevcConfiguration).
    r = encoder.open(false, options);
    av_dict_free(&options);
    return r < 0 ? r : MEDIA_OK;
}

int SmartCut::describe(AVCodecParameters *parameters) const
{
    // HEVC, MPEG-2 and MPEG-4: the source's configuration as it is; the seams carry their sets in band. Packets
    // with start codes get start-code sets, where the source's description has none (mp4 and Matroska
    // writers make their records of them, and turn the packets into lengths).
    if (m_unpacker.active()) {
        // The unpacked stream's: no mark of packed B-frames.
        const AVCodecParameters *unpacked = m_unpacker.parameters();
        auto *data = static_cast<uint8_t *>(
            av_mallocz(size_t(unpacked->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!data)
            return MEDIA_ERR_NO_MEMORY;
        std::memcpy(data, unpacked->extradata, size_t(unpacked->extradata_size));
        av_freep(&parameters->extradata);
        parameters->extradata = data;
        parameters->extradata_size = unpacked->extradata_size;
        return MEDIA_OK;
    }
    if (m_mpeg || m_vpx || (m_hevc && m_nalLength != 0))
        return MEDIA_OK;
    if (m_hevc) {
        if (parameters->extradata_size > 0)
            return MEDIA_OK; // the source's own, as the seams' sets in band take their ids
        const std::vector<uint8_t> &sets = m_hevcConfiguration.parameterSets();
        auto *data = static_cast<uint8_t *>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!data)
            return MEDIA_ERR_NO_MEMORY;
        std::memcpy(data, sets.data(), sets.size());
        av_freep(&parameters->extradata);
        parameters->extradata = data;
        parameters->extradata_size = int(sets.size());
        return MEDIA_OK;
    }
    return m_configuration.store(parameters, m_nalLength == 0);
}

bool SmartCut::checkIdrRewrite(AvcIdrRewriter &scanner, const PacketPtr &key, std::vector<PacketPtr> &leading,
                               const AVPacket *next)
{
    m_idr = scanner; // the copy starts from here
    auto refused = [&scanner, this] {
        return refuse(("an open GOP whose key frame cannot become an IDR picture: " + scanner.why()).c_str());
    };
    if (!scanner.start(key.get()))
        return refused();
    for (const PacketPtr &packet : leading)
        if (!scanner.drop(packet.get()))
            return refused();
    if (next && !scanner.rewrite(next))
        return refused();
    // Until the renumbering settles, the copied pictures' reference lists are rewritten: each must be
    // one the rewrite can make. (A stream whose pictures hold references for longer is refused.)
    ScannedPacket scanned;
    for (int guard = 0; next && !scanner.settled() && readVideo(scanned) && !pastEnd(scanned.decodeTs);
         ++guard)
        if (guard > kSettleLimit || !scanner.rewrite(m_scanned.get()))
            return refused();
    return true;
}

int SmartCut::writeKeyAfterSeam(AVPacket *packet)
{
    if (m_mpeg || m_vpx)
        return m_write(packet); // its headers are in band already (see holdKey()), or it needs none
    PacketPtr clean;
    if (!m_hevc && m_cleanKey) {
        clean = std::move(m_cleanKey); // made an IDR picture as it came (see handle())
        packet = clean.get();
    }
    // H.264: the seams' sets have ids of their own, so the source's stand; only a stream read from its
    // packets alone (start codes) needs them in band, where the key frame does not bring them.
    const size_t size = size_t(packet->size);
    if (!m_hevc && (m_nalLength != 0 || AvcConfiguration::holdsSequenceSet(packet->data, size, 0)))
        return m_write(packet);
    const std::vector<uint8_t> sourceSets = m_hevc ? std::vector<uint8_t>() : m_sourceConfiguration.annexB();
    if (!m_hevc && sourceSets.empty())
        return m_write(packet);
    const size_t at = NalFraming::delimiterSize(packet->data, size, m_nalLength, m_hevc);
    PacketPtr withSets =
        HevcConfiguration::withSets(packet, m_hevc ? m_hevcConfiguration.parameterSets() : sourceSets, at);
    if (!withSets)
        return MEDIA_ERR_NO_MEMORY;
    // Its leading pictures are not copied (the head encodes those kept): nothing before it is needed.
    if (m_hevc)
        HevcConfiguration::markBrokenLink(withSets->data, size_t(withSets->size), m_nalLength);
    return m_write(withSets.get());
}

int SmartCut::writeCopied(AVPacket *packet)
{
    // The copy's first key frame follows a seam even where the tail's copied run starts on it.
    if (isKey(packet) && packet->pts == m_copyStart)
        return writeKeyAfterSeam(packet);
    if (!m_rewritesIdr)
        return m_write(packet);
    PacketPtr renumbered = m_idr.rewrite(packet);
    if (!renumbered) {
        engineLog("a copied picture cannot be renumbered after the cut's key frame: %s", m_idr.why().c_str());
        return MEDIA_ERR_INPUT;
    }
    return m_write(renumbered.get());
}

bool SmartCut::pastEnd(int64_t ts) const
{
    return m_cutEnd > 0 && fileTime(ts) >= m_cutEnd - kHalf;
}

int64_t SmartCut::decodedFrom(const AVPacket *packet) const
{
    if (packet->dts != AV_NOPTS_VALUE || packet->pts == AV_NOPTS_VALUE)
        return packet->dts;
    return packet->pts - kMostReordered * m_frameTicks;
}

void SmartCut::fillTime(AVPacket *packet)
{
    if (!m_mpeg) {
        // A stream that codes no picture out of order shows each when it is decoded (AVI stores only
        // the decode times).
        if (packet->pts == AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE &&
            m_input.stream(m_stream)->codecpar->video_delay == 0)
            packet->pts = packet->dts;
        return;
    }
    if (m_mpeg4)
        return;
    m_gopIndex = isKey(packet) ? 0 : m_gopIndex >= 0 ? m_gopIndex + 1 : -1;
    const int reference = MpegVideoSeams::temporalReference(packet);
    // Decode times run a picture ahead of the display: a picture shows as many places after its
    // decode time as its display place in the GOP is after its decode place, and one more.
    if (packet->pts == AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && m_gopIndex >= 0 && reference >= 0)
        packet->pts = packet->dts + (reference - m_gopIndex + 1) * m_frameTicks;
}

int SmartCut::unpack(AVPacket *packet)
{
    return m_unpacker.active() ? m_unpacker.unpack(packet) : MEDIA_OK;
}

const AVCodecParameters *SmartCut::sourceParameters() const
{
    return m_unpacker.active() ? m_unpacker.parameters() : m_input.stream(m_stream)->codecpar;
}

int SmartCut::handle(AVPacket *packet)
{
    if (const int unpacked = unpack(packet); unpacked <= 0)
        return unpacked < 0 ? unpacked : MEDIA_OK;
    const int waits = timeUntimed(packet);
    if (waits < 0) {
        if (m_timesByOrder)
            engineLog("a copied picture's presentation time cannot be derived: %s", m_pictureTimes.why().c_str());
        return waits;
    }
    if (waits == 0 && m_timed.empty())
        return handleTimed(packet);
    return handleWaited(waits == 0 ? packet : nullptr);
}

int SmartCut::handleWaited(AVPacket *packet)
{
    // The packets timed by this one (or by the input's end), then this one if it did not wait.
    while (!m_timed.empty() && m_phase != Phase::Done) {
        PacketPtr waited = std::move(m_timed.front());
        m_timed.pop_front();
        if (int r = handleTimed(waited.get()); r < 0)
            return r;
    }
    return packet && m_phase != Phase::Done ? handleTimed(packet) : MEDIA_OK;
}

int SmartCut::handleTimed(AVPacket *packet)
{
    fillTime(packet);
    int64_t ts = packet->pts;
    const int64_t decodeTs = decodedFrom(packet);
    // Every picture before the end has been sent once a packet decodes after it.
    bool lastSent = decodeTs != AV_NOPTS_VALUE && pastEnd(decodeTs);
    if (m_phase == Phase::Head && m_copyStart == AV_NOPTS_VALUE)
        return lastSent ? finishParts() : feed(packet);
    if (m_phase == Phase::Head && m_prefedAt < m_prefed.size()) {
        // Handed to the head's decoder while planning: the seek lands where the plan's did.
        if (ts != m_prefed[m_prefedAt++]) {
            engineLog("the input's packets after a seek differ from the ones read before it");
            return MEDIA_ERR_INPUT;
        }
        return m_seams->writeReady([&](AVPacket *p) { return writeSeam(p); });
    }
    if (m_phase == Phase::Head) {
        if (!(isKey(packet) && ts == m_copyStart))
            return m_encoding ? feed(packet) : MEDIA_OK;
        if (m_mpeg)
            return holdKey(packet);
        // The key frame the copy starts on waits for its leading pictures, coded after it: the head's
        // decoder needs it for those it keeps, and the copy leaves them all out.
        m_key = makePacket();
        if (!m_key || av_packet_ref(m_key.get(), packet) < 0)
            return MEDIA_ERR_NO_MEMORY;
        if (m_rewritesIdr && !(m_cleanKey = m_idr.start(packet))) {
            engineLog("the cut's key frame cannot become an IDR picture: %s", m_idr.why().c_str());
            return MEDIA_ERR_INPUT;
        }
        m_phase = Phase::Leading;
        return m_encoding && m_leadingKept ? feed(packet) : MEDIA_OK;
    }
    if (m_phase == Phase::Copy && m_heldKey) {
        if (ts < m_copyStart)
            return m_encoding ? feed(packet) : MEDIA_OK; // shown before the key frame: the head's
        if (int r = releaseKey(); r < 0)
            return r;
    }
    if (m_phase == Phase::Leading) {
        if (ts != AV_NOPTS_VALUE && ts < m_copyStart) {
            if (m_rewritesIdr && !m_idr.drop(packet)) {
                engineLog("a leading picture of the cut's key frame cannot be left out: %s",
                          m_idr.why().c_str());
                return MEDIA_ERR_INPUT;
            }
            return m_encoding && m_leadingKept ? feed(packet) : MEDIA_OK;
        }
        if (int r = endLeading(); r < 0 || m_phase == Phase::Done)
            return r;
    }
    return handleCopied(packet, lastSent);
}

int SmartCut::endLeading()
{
    // The head's input ends here; its threads finish it while the next packet is read.
    int r = m_encoding ? drainPart() : MEDIA_OK;
    if (r < 0)
        return r;
    m_phase = Phase::Copy;
    PacketPtr key = std::move(m_key);
    return handleCopied(key.get(), false);
}

int SmartCut::handleCopied(AVPacket *packet, bool lastSent)
{
    const int64_t ts = packet->pts;
    if (m_phase == Phase::Copy) {
        if (m_copyEnd == AV_NOPTS_VALUE && pastEnd(ts)) {
            m_phase = Phase::Done; // the copy ran up to the cut end: no kept packet follows
            return completePart();
        }
        if (!(m_copyEnd != AV_NOPTS_VALUE && isKey(packet) && ts == m_copyEnd)) {
            // The copy goes on once the head is written. Its first key frame may follow a seam (this
            // cut's head, or what a join wrote before it).
            int r = completePart();
            if (r < 0)
                return r;
            return writeCopied(packet);
        }
        if (int r = completePart(); r < 0)
            return r;
        if (!m_tail) {
            m_phase = Phase::Done;
            return MEDIA_OK;
        }
        m_phase = Phase::Tail;
        if (int r = startPart(false); r < 0 || (r = startEncoding()) < 0)
            return r;
        m_encoding = true;
        m_tailToCopy = m_tailCopied;
        m_delay = m_mpeg                        ? m_frameTicks
                  : packet->dts != AV_NOPTS_VALUE ? std::max<int64_t>(0, ts - packet->dts)
                                                  : 0;
    }
    if (m_phase != Phase::Tail)
        return MEDIA_OK;
    if (m_tailToCopy > 0) {
        // The tail's copied run: decoded for the pictures coded after it (first: the write takes the
        // packet), and written as it is.
        --m_tailToCopy;
        if (int r = feed(packet); r < 0)
            return r;
        m_lastTailDts = packet->dts;
        return writeCopied(packet);
    }
    return lastSent ? finishParts() : feed(packet);
}

int SmartCut::holdKey(AVPacket *packet)
{
    // The key frame is a reference of the pictures that show before it: the head decodes it too.
    if (m_encoding)
        if (int r = feed(packet); r < 0)
            return r;
    m_heldKey = MpegVideoSeams::cleanStart(packet, sourceParameters());
    if (!m_heldKey)
        return MEDIA_ERR_NO_MEMORY;
    // Its leading pictures are not copied: it is decoded right before it shows, as in a closed GOP, so
    // the head's pictures fit below it a picture apart.
    if (m_heldKey->pts != AV_NOPTS_VALUE && m_heldKey->dts != AV_NOPTS_VALUE)
        m_heldKey->dts = std::max(m_heldKey->dts, m_heldKey->pts - m_frameTicks);
    m_phase = Phase::Copy;
    return MEDIA_OK;
}

int SmartCut::releaseKey()
{
    int r = m_encoding ? drainPart() : MEDIA_OK;
    if (r >= 0)
        r = completePart();
    // The key frame may be where the tail starts, too.
    PacketPtr key = std::move(m_heldKey);
    return r < 0 ? r : handleCopied(key.get(), false);
}

int SmartCut::finish()
{
    // Packets that waited for a time get it from the input's end.
    timeUntimed(nullptr);
    if (m_timesByOrder && !m_pictureTimes.why().empty()) {
        engineLog("a copied picture's presentation time cannot be derived: %s", m_pictureTimes.why().c_str());
        return MEDIA_ERR_INPUT;
    }
    if (int r = handleWaited(nullptr); r < 0 || m_phase == Phase::Done)
        return r;
    return finishParts();
}

int SmartCut::finishParts()
{
    if (m_heldKey)
        if (int r = releaseKey(); r < 0)
            return r;
    int r = MEDIA_OK;
    if (m_phase == Phase::Leading)
        r = endLeading(); // the input ended among the leading pictures
    if (r >= 0 && (m_phase == Phase::Head || m_phase == Phase::Tail) && m_encoding)
        r = drainPart();
    if (r >= 0)
        r = completePart();
    m_phase = Phase::Done;
    return r;
}

int SmartCut::startPart(bool head)
{
    Decoder decoder;
    if (int r = decoder.open(m_input.stream(m_stream), m_threads.decoder); r < 0)
        return r;
    // H.264 from a key frame that is not an IDR picture: FFmpeg's decoder leaves out the pictures still
    // held for reordering when it is drained, unless it shows all it decodes (a tail of an open GOP
    // lost its last picture). Pictures shown before the start are not the part's anyway.
    if (avc())
        decoder.context()->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    // The part's pictures, by bounds fixed now in the stream's ticks: the predicate runs on the part's
    // own thread, which must not read the input the caller's thread reads on.
    const int64_t from = head ? m_firstKept : m_tailFrom;
    int64_t before = head ? m_copyStart : AV_NOPTS_VALUE; // none: up to the cut end
    if (before == AV_NOPTS_VALUE && m_cutEnd > 0) {
        // The first tick pastEnd() holds for.
        before = m_input.fromFileTime(m_stream, m_cutEnd - kHalf);
        while (pastEnd(before - 1))
            --before;
        while (!pastEnd(before))
            ++before;
    }
    SeamEncoder::Part part;
    part.keeps = [from, before](int64_t ts) { return ts >= from && (before == AV_NOPTS_VALUE || ts < before); };
    part.startsWithKey = !head;
    part.passesDisposable = avc();
    part.interlaced = m_interlaced;
    const AVFieldOrder order = m_input.stream(m_stream)->codecpar->field_order;
    part.topFieldFirst = !(order == AV_FIELD_BB || order == AV_FIELD_BT);
    part.timeBase = m_input.stream(m_stream)->time_base;
    m_seams = std::make_unique<SeamEncoder>(std::move(decoder), m_nalLength, std::move(part), m_stop);
    return MEDIA_OK;
}

int SmartCut::startEncoding()
{
    if (m_opened.context()) {
        m_seams->startEncoding(std::move(m_opened)); // the one plan() opened
        return MEDIA_OK;
    }
    // Another with the same settings, opened beside the part's decoding; its sets must be the ones the
    // output's configuration holds.
    m_seams->startEncoding([this](Encoder &encoder) {
        std::vector<uint8_t> sets;
        int r = openEncoder(encoder, sets);
        if (r >= 0 && sets != m_sets) {
            engineLog("the seam encoder's parameter sets changed between the seams");
            r = MEDIA_ERR_ENCODER;
        }
        return r;
    });
    return MEDIA_OK;
}

int SmartCut::drainPart()
{
    if (int r = feed(nullptr); r < 0)
        return r;
    m_encoding = false;
    m_finishing = true;
    return MEDIA_OK;
}

int SmartCut::completePart()
{
    if (!m_finishing)
        return MEDIA_OK;
    const auto began = std::chrono::steady_clock::now();
    int r = m_seams->writeAll([&](AVPacket *packet) { return writeSeam(packet); });
    if (r < 0)
        return r;
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - began;
    engineTrace("smart cut: seam decoded in %.3f s, encoded in %.3f s beside it; then waited %.3f s for it",
                m_seams->decodeSeconds(), m_seams->busySeconds(), waited.count());
    // Closing its encoder and decoder joins their threads (tens of milliseconds under load): the
    // release thread does it, so the copy goes on at once.
    DeferredRelease::release(std::move(m_seams));
    m_finishing = false;
    return MEDIA_OK;
}

int SmartCut::feed(const AVPacket *packet)
{
    if (int r = m_seams->push(packet); r < 0)
        return r;
    return m_seams->writeReady([&](AVPacket *p) { return writeSeam(p); });
}

int SmartCut::writeSeam(AVPacket *packet)
{
    if (!m_reorderedSets.empty() && !AvcConfiguration::replaceUnits(packet, m_nalLength, m_reorderedSets))
        return MEDIA_ERR_NO_MEMORY;
    // Decode times run the copied key frame's distance behind, so they stay below the copy's, and after
    // a copied run of the tail's packets.
    packet->dts = packet->pts - m_delay;
    if (m_lastTailDts != AV_NOPTS_VALUE) {
        packet->dts = std::min(packet->pts, std::max(packet->dts, m_lastTailDts + 1));
        m_lastTailDts = packet->dts;
    }
    if (packet->duration <= 0)
        packet->duration = m_frameTicks;
    if (m_mpeg4)
        if (int r = MpegVideoSeams::matchObjectLayer(packet, m_input.stream(m_stream)->codecpar); r < 0)
            return r;
    return m_write(packet);
}

} // namespace engine
