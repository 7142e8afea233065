#include "engine/InputFile.h"

#include "engine/Decoder.h"
#include "engine/EngineLog.h"
#include "engine/ErrorCause.h"
#include "engine/MatroskaTail.h"
#include "engine/Mp3GaplessInfo.h"
#include "engine/Mpeg4PictureTimes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

bool usableVideo(const AVStream *s)
{
    const AVCodecParameters *p = s->codecpar;
    return p->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           p->width > 0 && p->height > 0 && avcodec_find_decoder(p->codec_id);
}

bool usableAudio(const AVStream *s)
{
    const AVCodecParameters *p = s->codecpar;
    return p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 && p->ch_layout.nb_channels > 0 &&
           avcodec_find_decoder(p->codec_id);
}

// Where a seek that missed its key frame looks next: this much before the time, doubled each time.
constexpr int64_t kStepBack = 1000000;
// Timestamps that differ by less than this are the same moment.
constexpr int64_t kSameTime = 1000;
// Data that ends this close to the file's promised end is whole: containers round their durations,
// and a last packet may not say how long it lasts.
constexpr int64_t kPromiseTolerance = 2000000;

constexpr int kReadBufferSize = 64 * 1024;
// The end of a file whose timestamps jump is read from this many bytes at its end.
constexpr int64_t kTail = 2 << 20;
// A seek by bytes stops narrowing when the key frame it looks for is known within this many bytes.
constexpr int64_t kSeekPrecision = 64 * 1024;
// How many packets a look for the next key frame reads at most.
constexpr int kKeyReach = 4000;
// Packets read after a seek in search of a picture before giving up.
constexpr int kMostPacketsToAPicture = 20000;

// Whether an H.264 packet in start codes begins with a B slice (its first slice's slice_type).
bool startsWithBSlice(const AVPacket *packet)
{
    const uint8_t *d = packet->data;
    for (int i = 0; i + 4 < packet->size; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        const int type = d[i + 3] & 0x1f;
        if (type != 1 && type != 5)
            continue;
        // first_mb_in_slice and slice_type, two Exp-Golomb codes (no emulation prevention this early).
        int bit = (i + 4) * 8;
        const int end = packet->size * 8;
        auto ue = [&]() -> int {
            int zeros = 0;
            while (bit < end && !(d[bit / 8] >> (7 - bit % 8) & 1) && zeros < 31)
                ++zeros, ++bit;
            ++bit;
            int value = 0;
            for (int k = 0; k < zeros && bit < end; ++k, ++bit)
                value = value << 1 | (d[bit / 8] >> (7 - bit % 8) & 1);
            return (1 << zeros) - 1 + value;
        };
        ue();
        return ue() % 5 == 1;
    }
    return false;
}

// Where one reader of the opened file stands.
struct ReadPosition
{
    int file = -1;
    int64_t offset = 0;
    const std::atomic<bool> *const *stop = nullptr; // the file's stop flag, as it is set now
};

int readFile(void *opaque, uint8_t *data, int size)
{
    auto *at = static_cast<ReadPosition *>(opaque);
    if (*at->stop && (*at->stop)->load(std::memory_order_relaxed))
        return AVERROR_EXIT;
    for (;;) {
        ssize_t n = pread(at->file, data, size_t(size), at->offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ErrorCause::note(ErrorCause::ofInputErrno(errno));
            return AVERROR(errno);
        }
        if (n == 0)
            return AVERROR_EOF;
        at->offset += n;
        return int(n);
    }
}

int64_t seekInFile(void *opaque, int64_t offset, int whence)
{
    auto *at = static_cast<ReadPosition *>(opaque);
    struct stat info;
    if (whence == AVSEEK_SIZE || (whence & ~AVSEEK_FORCE) == SEEK_END) {
        if (fstat(at->file, &info) != 0)
            return AVERROR(errno);
        if (whence == AVSEEK_SIZE)
            return int64_t(info.st_size);
    }
    int64_t to = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        to = offset;
        break;
    case SEEK_CUR:
        to = at->offset + offset;
        break;
    case SEEK_END:
        to = int64_t(info.st_size) + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (to < 0)
        return AVERROR(EINVAL);
    at->offset = to;
    return to;
}

} // namespace

void InputFile::ReaderDeleter::operator()(AVIOContext *io) const
{
    delete static_cast<ReadPosition *>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

InputFile::~InputFile()
{
    m_context.reset();
    m_reader.reset();
    if (m_file >= 0)
        close(m_file);
}

int InputFile::open(const std::string &path, const std::atomic<bool> *stop)
{
    m_path = path;
    m_stop = stop;
    struct stat info;
    // Looked at before it is opened: opening a FIFO would block, a device would never end.
    const bool found = stat(path.c_str(), &info) == 0;
    if (!found || !S_ISREG(info.st_mode)) {
        ErrorCause::note(found ? MEDIA_CAUSE_SOURCE_UNREADABLE : ErrorCause::ofInputErrno(errno));
        engineLog("%s is not a regular file", path.c_str());
        return MEDIA_ERR_INPUT;
    }
    if (m_file >= 0)
        close(m_file);
    m_file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_file < 0 || fstat(m_file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ErrorCause::note(m_file < 0 ? ErrorCause::ofInputErrno(errno) : MEDIA_CAUSE_SOURCE_UNREADABLE);
        engineLog("cannot open %s as a regular file", path.c_str());
        return MEDIA_ERR_INPUT;
    }
    int r = openStreams();
    if (r < 0)
        return r;
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream *s = m_context->streams[i];
        if (usableVideo(s))
            m_videoStreams.push_back(int(i));
        else if (usableAudio(s))
            m_audioStreams.push_back(int(i));
    }
    m_videoStream = chooseVideo();
    if (m_videoStream < 0 && m_audioStreams.empty()) {
        engineLog("%s holds no audio or video stream that can be decoded", path.c_str());
        ErrorCause::note(MEDIA_CAUSE_SOURCE_DAMAGED);
        return MEDIA_ERR_INPUT;
    }
    return measureTimeline();
}

int InputFile::measureTimeline()
{
    struct stat info;
    if (fstat(m_file, &info) != 0)
        return MEDIA_OK;
    const int64_t size = int64_t(info.st_size);
    m_measuredEnds.clear();
    m_measuredEnd = INT64_MIN;
    std::vector<int> used = m_videoStreams;
    used.insert(used.end(), m_audioStreams.begin(), m_audioStreams.end());
    const int reference = m_videoStream >= 0 ? m_videoStream : m_audioStreams.front();
    // FFmpeg's end of a program stream is its last timed picture's: one that packs several small pictures
    // in a packet leaves the pictures after it out. A transport stream's pictures may end at its last
    // picture's start, where they do not say how long they last. Counted, they are never cut away.
    const bool programStream = std::strcmp(m_context->iformat->name, "mpeg") == 0;
    const bool discontinuous = m_context->iformat->flags & AVFMT_TS_DISCONT;
    if (discontinuous) {
        m_atStart = false;
        m_jumps.find(m_context.get(), used, reference, size);
        m_measuredEnds = tailEnds(size);
    } else if (m_context->duration <= 0 && std::strstr(m_context->iformat->name, "matroska")) {
        m_measuredEnds = matroskaEnds(size);
    } else if (std::strcmp(m_context->iformat->name, "mp3") == 0 && m_videoStream < 0) {
        m_measuredEnds = mp3SongEnds();
    }
    for (size_t i = 0; discontinuous && m_jumps.empty() && i < m_measuredEnds.size(); ++i) {
        const AVStream *s = m_context->streams[i];
        const bool stated = s->start_time != AV_NOPTS_VALUE && s->duration > 0;
        const int64_t statedEnd = stated ? toFileTime(int(i), s->start_time + s->duration) : INT64_MIN;
        // Lengths only grow; a transport stream's other streams keep the ends FFmpeg gives them.
        if (programStream || s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO || !stated)
            m_measuredEnds[i] = std::max(m_measuredEnds[i], statedEnd);
        else
            m_measuredEnds[i] = statedEnd;
    }
    if (std::strcmp(m_context->iformat->name, "ogg") == 0)
        leaveOutPreSkips();
    for (int index : used)
        if (size_t(index) < m_measuredEnds.size())
            m_measuredEnd = std::max(m_measuredEnd, m_measuredEnds[size_t(index)]);
    if (m_measuredEnd != INT64_MIN)
        engineTrace("%s ends at %lld us, measured from its last packets", m_path.c_str(),
                    (long long)m_measuredEnd);
    const int r = rewind();
    applyMeasuredEnds();
    return r;
}

std::vector<int64_t> InputFile::tailEnds(int64_t size)
{
    std::vector<int64_t> ends(m_context->nb_streams, INT64_MIN);
    // Where pictures come without a presentation time, the decode times are followed: a picture without
    // either is decoded a frame after the one before, and the last one decoded lets out the last shown,
    // which the pictures the stream reorders hold back as many frames more.
    std::vector<int64_t> decoded(m_context->nb_streams, AV_NOPTS_VALUE), shown(m_context->nb_streams, INT64_MIN);
    std::vector<bool> untimed(m_context->nb_streams, false);
    PacketPtr packet = makePacket();
    if (!packet ||
        av_seek_frame(m_context.get(), -1, std::max<int64_t>(0, size - kTail), AVSEEK_FLAG_BYTE) < 0)
        return {};
    while (readPacket(packet.get()) >= 0) {
        const AVPacket *p = packet.get();
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        const size_t i = size_t(p->stream_index);
        if (i >= ends.size()) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVCodecParameters *codec = stream(int(i))->codecpar;
        int64_t length = p->duration;
        const AVRational rate = frameRate(int(i));
        if (length <= 0 && rate.num > 0) // a transport stream's pictures do not say how long they last
            length = av_rescale_q(1, av_inv_q(rate), stream(int(i))->time_base);
        length = std::max<int64_t>(length, 0);
        if (ts != AV_NOPTS_VALUE)
            ends[i] = std::max(ends[i], toFileTime(int(i), ts + length));
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
            untimed[i] = untimed[i] || (p->pts == AV_NOPTS_VALUE && decoded[i] != AV_NOPTS_VALUE);
            if (p->dts != AV_NOPTS_VALUE || ts != AV_NOPTS_VALUE)
                decoded[i] = p->dts != AV_NOPTS_VALUE ? p->dts : ts;
            else if (decoded[i] != AV_NOPTS_VALUE)
                decoded[i] += length;
            if (decoded[i] != AV_NOPTS_VALUE && length > 0)
                shown[i] = std::max(shown[i], toFileTime(int(i), decoded[i] + (int64_t(codec->video_delay) + 1) * length));
        }
        av_packet_unref(packet.get());
    }
    for (size_t i = 0; i < ends.size(); ++i)
        if (untimed[i])
            ends[i] = std::max(ends[i], shown[i]);
    return ends;
}

std::vector<int64_t> InputFile::matroskaEnds(int64_t size) const
{
    std::vector<int64_t> tracks = MatroskaTail::trackNumbers(m_file);
    if (tracks.size() != m_context->nb_streams) { // streams follow the tracks, numbered from 1 as a rule
        tracks.clear();
        for (unsigned i = 0; i < m_context->nb_streams; ++i)
            tracks.push_back(int64_t(i) + 1);
    }
    // A block's length where the file does not give it: a picture at the stream's rate, or a frame of
    // sound as its codec frames it.
    std::map<int64_t, int64_t> frameTicks;
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream *s = m_context->streams[i];
        const AVRational rate = frameRate(int(i));
        const AVCodecParameters *p = s->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0)
            frameTicks[tracks[i]] = av_rescale_q(1, av_inv_q(rate), s->time_base);
        else if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->frame_size > 0 && p->sample_rate > 0)
            frameTicks[tracks[i]] = av_rescale_q(p->frame_size, {1, p->sample_rate}, s->time_base);
    }
    const std::map<int64_t, int64_t> ticks = MatroskaTail::ends(m_file, size, frameTicks);
    std::vector<int64_t> ends(m_context->nb_streams, INT64_MIN);
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        if (const auto end = ticks.find(tracks[i]); end != ticks.end())
            ends[i] = toFileTime(int(i), end->second);
    return ends;
}

std::vector<int64_t> InputFile::mp3SongEnds() const
{
    // FFmpeg states the length of all the frames; the encoder's delay and padding are left out as the
    // sound is decoded, so the song ends that much earlier (a join would put the difference in as
    // silence after it).
    const std::optional<Mp3GaplessInfo> info = Mp3GaplessInfo::read(m_file);
    if (!info || m_audioStreams.size() != 1)
        return {};
    const int rate = stream(m_audioStreams.front())->codecpar->sample_rate;
    std::vector<int64_t> ends(m_context->nb_streams, INT64_MIN);
    ends[size_t(m_audioStreams.front())] = av_rescale(info->soundSamples(), AV_TIME_BASE, rate);
    return ends;
}

void InputFile::leaveOutPreSkips()
{
    // Otherwise a join would put the pre-skip in as silence after the song.
    for (size_t i = 0; i < m_measuredEnds.size() && i < m_context->nb_streams; ++i) {
        const AVCodecParameters *p = m_context->streams[i]->codecpar;
        if (p->codec_id == AV_CODEC_ID_OPUS && p->initial_padding > 0 && m_measuredEnds[i] != INT64_MIN)
            m_measuredEnds[i] -= av_rescale(p->initial_padding, AV_TIME_BASE, 48000);
    }
}

void InputFile::applyMeasuredEnds()
{
    for (size_t i = 0; i < m_measuredEnds.size() && i < m_context->nb_streams; ++i) {
        AVStream *s = m_context->streams[i];
        if (m_measuredEnds[i] != INT64_MIN && s->start_time != AV_NOPTS_VALUE)
            s->duration = std::max<int64_t>(fromFileTime(int(i), m_measuredEnds[i]) - s->start_time, 1);
    }
}

int InputFile::openStreams()
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(kReadBufferSize));
    auto *position = buffer ? new (std::nothrow) ReadPosition{m_file, 0, &m_stop} : nullptr;
    ReaderPtr reader(
        position ? avio_alloc_context(buffer, kReadBufferSize, 0, position, readFile, nullptr, seekInFile)
                 : nullptr);
    if (!reader) {
        delete position;
        av_free(buffer);
        return MEDIA_ERR_NO_MEMORY;
    }
    AVFormatContext *raw = avformat_alloc_context();
    if (!raw)
        return MEDIA_ERR_NO_MEMORY;
    raw->interrupt_callback = interruptOn(m_stop);
    raw->pb = reader.get();
    // The path still names the format where its contents leave it open (the extension).
    int err = avformat_open_input(&raw, m_path.c_str(), nullptr, nullptr);
    if (err < 0) // avformat_open_input frees the context on failure
        return mediaError(err, ("opening " + m_path).c_str(), MEDIA_ERR_INPUT);
    InputFormatPtr context(raw);
    err = avformat_find_stream_info(raw, nullptr);
    if (err < 0)
        return mediaError(err, ("reading the streams of " + m_path).c_str(), MEDIA_ERR_INPUT);
    // Compared with the streams found on opening: reading on may add streams of its own (a program
    // stream's demuxer, resynchronising after a seek, takes bytes inside a picture for a new stream).
    if (m_context && m_openedStreams != raw->nb_streams) {
        engineLog("%s changed while it was read", m_path.c_str());
        return MEDIA_ERR_INPUT;
    }
    // The pixels' shape the container states wins over the stream's own, as players show it (a 3GP's
    // square H.263, which the stream cannot say and reads as 12:11).
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        AVStream *s = raw->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && s->sample_aspect_ratio.num > 0 &&
            s->sample_aspect_ratio.den > 0)
            s->codecpar->sample_aspect_ratio = s->sample_aspect_ratio;
    }
    if (!m_context)
        m_openedStreams = raw->nb_streams;
    m_context = std::move(context);
    m_reader = std::move(reader); // after the context that read through the old one is gone
    m_pending.clear();
    m_reached = INT64_MIN;
    m_atStart = true;
    applyMeasuredEnds();
    return MEDIA_OK;
}

int InputFile::chooseVideo() const
{
    if (m_videoStreams.empty())
        return -1;
    // FFmpeg's choice ranks the stream a file marks default first, as players do.
    const int best = av_find_best_stream(m_context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const bool usable = std::find(m_videoStreams.begin(), m_videoStreams.end(), best) != m_videoStreams.end();
    return usable ? best : m_videoStreams.front();
}

void InputFile::setStopFlag(const std::atomic<bool> *stop)
{
    m_stop = stop;
    m_context->interrupt_callback = interruptOn(stop);
}

int64_t InputFile::startTime() const
{
    return m_context->start_time == AV_NOPTS_VALUE ? 0 : m_context->start_time;
}

const AVDictionary *InputFile::tags() const
{
    if (av_dict_count(m_context->metadata) == 0 && std::strcmp(m_context->iformat->name, "ogg") == 0 &&
        m_videoStream < 0 && !m_audioStreams.empty())
        return stream(m_audioStreams.front())->metadata;
    return m_context->metadata;
}

int64_t InputFile::duration() const
{
    if (m_measuredEnd != INT64_MIN)
        return std::max<int64_t>(m_measuredEnd, 1);
    const int64_t header = m_context->duration;
    if (header > 0 && startTime() > 0 &&
        m_context->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) {
        // mp4 and Matroska keep the end of the file in their header, counted from the timestamp 0 rather
        // than from the first one: a file whose timestamps begin at 10 s says it lasts 10 s longer than
        // it does. FFmpeg's own reckoning from the streams' lengths already counts from the start.
        // Matroska streams often carry no length of their own: then only the header can be corrected.
        const int64_t streamsEnd = usedStreamsEnd();
        if (streamsEnd != INT64_MIN && std::llabs(streamsEnd - header) <= kSameTime)
            return header;
        return std::max<int64_t>(header - startTime(), 1);
    }
    if (header > 0)
        return header;
    int64_t longest = 0;
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream *s = m_context->streams[i];
        if (s->duration > 0)
            longest = std::max(longest, av_rescale_q(s->duration, s->time_base, AV_TIME_BASE_Q));
    }
    return longest;
}

int64_t InputFile::usedStreamsEnd() const
{
    int64_t end = INT64_MIN;
    auto reach = [&](int index) {
        const AVStream *s = stream(index);
        if (s->start_time != AV_NOPTS_VALUE && s->duration > 0)
            end = std::max(end, toFileTime(index, s->start_time + s->duration));
    };
    if (m_videoStream >= 0)
        reach(m_videoStream);
    for (int index : m_audioStreams)
        reach(index);
    return end;
}

AVRational InputFile::frameRateOf(const AVStream *stream)
{
    AVStream *s = const_cast<AVStream *>(stream); // FFmpeg's guess only reads it
    AVRational rate = av_guess_frame_rate(nullptr, s, nullptr);
    const AVRational average = s->avg_frame_rate;
    // A rate below the average cannot hold every picture: the timed ones were a fraction of them.
    if (average.num > 0 && average.den > 0 && rate.num > 0 && av_q2d(rate) < av_q2d(average) * 0.9)
        rate = average;
    return usableFrameRate(rate);
}

namespace {

const int32_t *displayMatrix(const AVStream *stream)
{
    return reinterpret_cast<const int32_t *>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
}

// A reflecting matrix turns the picture over: its 2 x 2 part has a negative determinant.
bool reflects(const int32_t *matrix)
{
    return double(matrix[0]) * matrix[4] - double(matrix[1]) * matrix[3] < 0;
}

} // namespace

int InputFile::rotation(int streamIndex) const
{
    const int32_t *matrix = displayMatrix(stream(streamIndex));
    if (!matrix)
        return 0;
    double theta = -av_display_rotation_get(matrix);
    if (std::isnan(theta))
        return 0;
    // FFmpeg's angle of a reflecting matrix is that of a mirror top to bottom followed by the turn; a
    // mirror left to right is that mirror and a half turn.
    if (reflects(matrix))
        theta += 180;
    int quarter = int(std::lround(theta / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

bool InputFile::mirrored(int streamIndex) const
{
    const int32_t *matrix = displayMatrix(stream(streamIndex));
    return matrix && !std::isnan(av_display_rotation_get(matrix)) && reflects(matrix);
}

int64_t InputFile::toFileTime(int streamIndex, int64_t ts) const
{
    return av_rescale_q(ts, stream(streamIndex)->time_base, AV_TIME_BASE_Q) - startTime();
}

int64_t InputFile::fromFileTime(int streamIndex, int64_t us) const
{
    return av_rescale_q(us + startTime(), AV_TIME_BASE_Q, stream(streamIndex)->time_base);
}

int64_t InputFile::keyFrameTimeFor(int64_t us)
{
    if (m_videoStream < 0 || seek(us) < 0)
        return INT64_MIN;
    PacketPtr packet = makePacket();
    if (!packet)
        return INT64_MIN;
    // The first video packet after a seek is the key frame it landed on; give up after a few hundred
    // packets of other streams.
    for (int guard = 0; guard < 500 && read(packet.get()) >= 0; ++guard) {
        bool found = packet->stream_index == m_videoStream && (packet->flags & AV_PKT_FLAG_KEY);
        if (found) {
            const int64_t pts = keyShowsAt(packet.get());
            return pts == AV_NOPTS_VALUE ? INT64_MIN : toFileTime(m_videoStream, pts);
        }
        av_packet_unref(packet.get());
    }
    return INT64_MIN;
}

int64_t InputFile::firstPictureFrom(int64_t us)
{
    PacketPtr packet = makePacket();
    if (m_videoStream < 0 || !packet || seek(us) < 0)
        return us;
    int64_t first = INT64_MAX;
    for (int guard = 0; guard < kMostPacketsToAPicture && read(packet.get()) >= 0; ++guard) {
        const AVPacket *p = packet.get();
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        const bool video = p->stream_index == m_videoStream && ts != AV_NOPTS_VALUE;
        const int64_t t = video ? toFileTime(m_videoStream, ts) : 0;
        const int64_t decoded = video && p->dts != AV_NOPTS_VALUE ? toFileTime(m_videoStream, p->dts) : t;
        av_packet_unref(packet.get());
        if (!video)
            continue;
        // A picture decoded after the earliest found so far is shown after it too.
        if (decoded >= first)
            break;
        if (t >= us - kSameTime / 2)
            first = std::min(first, t);
    }
    // None: the pictures end before it.
    return first != INT64_MAX ? std::max(first, us) : us;
}

bool InputFile::intraOnly(int index) const
{
    const AVCodecDescriptor *d = avcodec_descriptor_get(stream(index)->codecpar->codec_id);
    return d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
}

namespace {

// A rate is measured over the file's first packets, so that adding a large file stays quick: this many
// packets or bytes at most, up to this much time of one stream (microseconds); a stream seen for less
// than the shortest span gets no rate (0, unknown).
constexpr int kMeasuredPackets = 20000;
constexpr int64_t kMeasuredBytes = 32 << 20;
constexpr int64_t kMeasuredSpan = 10000000;
constexpr int64_t kShortestMeasure = 200000;

} // namespace

int64_t InputFile::bitRate(int index)
{
    const AVStream *s = stream(index);
    // 0x3ffff units of 400 bit/s: the sequence header's mark of a variable rate.
    constexpr int64_t kVariableRate = 0x3ffff * 400;
    const bool mpeg =
        s->codecpar->codec_id == AV_CODEC_ID_MPEG1VIDEO || s->codecpar->codec_id == AV_CODEC_ID_MPEG2VIDEO;
    if (s->codecpar->bit_rate > 0 && !(mpeg && s->codecpar->bit_rate == kVariableRate))
        return s->codecpar->bit_rate;
    if (const AVDictionaryEntry *counted = av_dict_get(s->metadata, "BPS", nullptr, 0);
        counted && std::atoll(counted->value) > 0)
        return std::atoll(counted->value);
    if (m_measuredRates.empty())
        measureRates();
    return size_t(index) < m_measuredRates.size() ? m_measuredRates[size_t(index)] : 0;
}

void InputFile::measureRates()
{
    const size_t count = m_context->nb_streams;
    m_measuredRates.assign(count, 0);
    std::vector<int64_t> bytes(count, 0), first(count, INT64_MAX), last(count, INT64_MIN);
    PacketPtr packet = makePacket();
    if (!packet || seek(0) < 0)
        return;
    int64_t total = 0;
    for (int packets = 0; packets < kMeasuredPackets && total < kMeasuredBytes && read(packet.get()) >= 0;
         ++packets) {
        total += packet->size;
        const size_t i = size_t(packet->stream_index);
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // A packet without a time counts after one with it (a program stream times only the first of the
        // small pictures it packs together).
        if (i < count && first[i] != INT64_MAX && ts == AV_NOPTS_VALUE)
            bytes[i] += packet->size;
        if (i < count && ts != AV_NOPTS_VALUE) {
            const int64_t t = toFileTime(int(i), ts);
            bytes[i] += packet->size;
            first[i] = std::min(first[i], t);
            last[i] = std::max(last[i], toFileTime(int(i), ts + std::max<int64_t>(packet->duration, 0)));
        }
        av_packet_unref(packet.get());
        if (ts != AV_NOPTS_VALUE && i < count && last[i] - first[i] > kMeasuredSpan)
            break;
    }
    for (size_t i = 0; i < count; ++i)
        if (last[i] != INT64_MIN && last[i] - first[i] >= kShortestMeasure)
            m_measuredRates[i] = av_rescale(bytes[i] * 8, 1000000, last[i] - first[i]);
    seek(0);
}

int64_t InputFile::leadIn()
{
    const int64_t key = keyFrameTimeFor(0);
    return key != INT64_MIN && key < -kSameTime ? key : 0;
}

int InputFile::seek(int64_t us)
{
    m_reached = INT64_MIN;
    for (int64_t back = 0;; back = back ? back * 2 : kStepBack) {
        m_pending.clear();
        if (us - back <= 0)
            return rewind();
        int r = seekNear(us - back);
        if (r < 0 || m_videoStream < 0 || landedOnKeyFrameBefore(us))
            return r;
    }
}

int InputFile::rewind()
{
    return m_atStart ? MEDIA_OK : openStreams();
}

int InputFile::seekNear(int64_t us)
{
    m_atStart = false;
    if (!m_jumps.empty())
        return seekOnTimeline(us);
    int err = avformat_seek_file(m_context.get(), -1, INT64_MIN, us + startTime(), us + startTime(), 0);
    if (err < 0)
        return mediaError(err, "seeking the input", MEDIA_ERR_INPUT);
    return MEDIA_OK;
}

int InputFile::seekOnTimeline(int64_t us)
{
    struct stat info;
    if (fstat(m_file, &info) != 0)
        return MEDIA_ERR_INPUT;
    const int reference = m_videoStream >= 0 ? m_videoStream : m_audioStreams.front();
    PacketPtr packet = makePacket();
    if (!packet)
        return MEDIA_ERR_NO_MEMORY;
    // Where the first key frame of the reference stream at or after byte `pos` (and before `before`) is
    // stored, if it shows at or before `us`.
    auto keyBefore = [&](int64_t pos, int64_t before) -> int64_t {
        if (av_seek_frame(m_context.get(), -1, pos, AVSEEK_FLAG_BYTE) < 0)
            return -1;
        for (int guard = 0; guard < kKeyReach && readPacket(packet.get()) >= 0; ++guard) {
            const AVPacket *p = packet.get();
            const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            const int64_t at = p->pos;
            const bool found = p->stream_index == reference && (p->flags & AV_PKT_FLAG_KEY) &&
                               ts != AV_NOPTS_VALUE && at >= 0;
            const bool shows = found && toFileTime(reference, ts) <= us + kSameTime;
            av_packet_unref(packet.get());
            if (found || at >= before)
                return shows && at < before ? at : -1;
        }
        return -1;
    };
    int64_t low = 0, high = int64_t(info.st_size);
    while (high - low > kSeekPrecision) {
        const int64_t middle = low + (high - low) / 2;
        const int64_t key = keyBefore(middle, high);
        if (key < 0)
            high = middle;
        else
            low = key;
    }
    int err = av_seek_frame(m_context.get(), -1, low, AVSEEK_FLAG_BYTE);
    return err < 0 ? mediaError(err, "seeking the input", MEDIA_ERR_INPUT) : MEDIA_OK;
}

int InputFile::readPacket(AVPacket *packet)
{
    const int err = av_read_frame(m_context.get(), packet);
    if (err < 0 || m_jumps.empty())
        return err;
    if (packet->pos >= 0)
        m_lastPosition = packet->pos;
    const int64_t shift = m_jumps.shift(packet->stream_index, m_lastPosition);
    if (shift != 0) {
        const int64_t ticks = av_rescale_q(shift, AV_TIME_BASE_Q, stream(packet->stream_index)->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += ticks;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += ticks;
    }
    return err;
}

bool InputFile::landedOnKeyFrameBefore(int64_t us)
{
    // A transport or program stream's seek lands on any picture, not on a key frame: the pictures up to
    // the next key frame cannot be decoded without what came before, so they are passed by.
    // (H.264 and HEVC only, where it was measured: MPEG-2 and MPEG-4 seams plan from the landing as before.)
    const AVCodecID codec = m_context->streams[m_videoStream]->codecpar->codec_id;
    const bool passBy = codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC;
    bool passed = false;
    for (int guard = 0; guard < kKeyReach; ++guard) {
        PacketPtr packet = makePacket();
        if (!packet || readPacket(packet.get()) < 0)
            return !passed; // nothing better to find by stepping back, unless pictures were passed by
        const AVPacket *p = packet.get();
        if (p->stream_index == m_videoStream && !(p->flags & AV_PKT_FLAG_KEY)) {
            if (!passBy)
                return false;
            passed = true;
            continue;
        }
        m_pending.push_back(std::move(packet));
        if (p->stream_index != m_videoStream)
            continue;
        // (Past passed pictures, only a presentation time tells: an open GOP's key frame is decoded
        // before the pictures that show before it.)
        int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts : passed ? AV_NOPTS_VALUE : keyShowsAt(p);
        // An H.264 key frame stored with only its decode time (AVI) shows as many pictures later as the
        // stream reorders: the pictures before it that show after the target were passed.
        const AVStream *video = m_context->streams[m_videoStream];
        const AVRational rate = frameRateOf(video);
        // An open GOP's key frame shows after its leading pictures too, which are decoded after it.
        if (p->pts == AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && codec == AV_CODEC_ID_H264 && rate.num > 0)
            pts += av_rescale_q(video->codecpar->video_delay + leadingPictures(p), av_inv_q(rate), video->time_base);
        return pts != AV_NOPTS_VALUE && toFileTime(m_videoStream, pts) <= us + kSameTime;
    }
    return false; // no key frame within reach: further back, or from the start
}

const AVPacket *InputFile::readAhead()
{
    PacketPtr packet = makePacket();
    if (!packet || readPacket(packet.get()) < 0)
        return nullptr;
    m_pending.push_back(std::move(packet));
    return m_pending.back().get();
}

int InputFile::leadingPictures(const AVPacket *key)
{
    int leading = 0;
    for (int guard = 0; guard < kKeyReach; ++guard) {
        const AVPacket *p = readAhead();
        if (!p)
            break;
        if (p->stream_index != key->stream_index)
            continue;
        if (!startsWithBSlice(p))
            break;
        ++leading;
    }
    return leading;
}

int64_t InputFile::keyShowsAt(const AVPacket *key)
{
    if (key->pts != AV_NOPTS_VALUE || key->dts == AV_NOPTS_VALUE)
        return key->pts;
    const AVStream *s = m_context->streams[key->stream_index];
    if (s->codecpar->codec_id != AV_CODEC_ID_MPEG4 || s->codecpar->video_delay == 0)
        return key->dts;
    // Its decode time is a picture or more early: pictures decoded before it (the GOP before's last
    // reference) and its own leading B-pictures may show at or after it.
    Mpeg4PictureTimes times;
    if (!times.push(key))
        return AV_NOPTS_VALUE;
    for (int guard = 0; guard < kKeyReach; ++guard) {
        const AVPacket *p = readAhead();
        if (!p)
            break;
        if (p->stream_index == key->stream_index && !times.push(p))
            return AV_NOPTS_VALUE;
        if (PacketPtr timed = times.pop())
            return timed->pts;
    }
    // (At the input's end.)
    const AVRational rate = frameRateOf(s);
    const int64_t frame = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), s->time_base) : 1;
    times.flush(std::max<int64_t>(1, frame));
    const PacketPtr timed = times.pop();
    return timed ? timed->pts : AV_NOPTS_VALUE;
}

int InputFile::read(AVPacket *packet)
{
    m_atStart = false;
    int err = 0;
    if (!m_pending.empty()) {
        av_packet_move_ref(packet, m_pending.front().get());
        m_pending.pop_front();
    } else {
        err = readPacket(packet);
    }
    // Every stream counts: a subtitle or data stream may be what makes the file as long as it says.
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (err == 0 && ts != AV_NOPTS_VALUE)
        m_reached = std::max(m_reached,
                             toFileTime(packet->stream_index, ts + std::max<int64_t>(packet->duration, 0)));
    return err;
}

bool InputFile::holdsIn(int streamIndex, int64_t start, int64_t end)
{
    if (seek(start) < 0)
        return false;
    PacketPtr packet = makePacket();
    if (!packet)
        return false;
    while (read(packet.get()) >= 0) {
        const AVPacket *p = packet.get();
        const int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        const int64_t dts = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
        const bool ours = p->stream_index == streamIndex && pts != AV_NOPTS_VALUE;
        const int64_t from = ours ? toFileTime(streamIndex, pts) : 0;
        const int64_t to = ours ? toFileTime(streamIndex, pts + std::max<int64_t>(p->duration, 1)) : 0;
        // A picture belongs to the range it starts in, as a cut keeps it; sound to every range it plays in.
        const bool reaches =
            streamIndex == m_videoStream ? from >= start - kSameTime / 2 : to > start + kSameTime;
        // Packets come in decode order: once one decodes at the end, none after it plays before.
        const bool past = ours && end > 0 && toFileTime(streamIndex, dts) >= end;
        av_packet_unref(packet.get());
        if (ours && reaches && (end <= 0 || from < end - kSameTime))
            return true;
        if (past)
            return false;
    }
    return false;
}

namespace {

// What a frame header says of the sound's rate and channels, as one number (-1: no header read).
int soundHeaderKey(AVCodecID codec, const uint8_t *d, int size)
{
    if (size < 4 || d[0] != 0xFF)
        return -1;
    if (codec == AV_CODEC_ID_AAC) { // ADTS: sampling frequency index and channel configuration
        if ((d[1] & 0xF6) != 0xF0)
            return -1;
        return ((d[2] >> 2) & 0xF) << 3 | (d[2] & 1) << 2 | d[3] >> 6;
    }
    if ((d[1] & 0xE0) != 0xE0) // MPEG audio: version, sample rate index, mono or not
        return -1;
    return ((d[1] >> 3) & 3) << 3 | ((d[2] >> 2) & 3) << 1 | ((d[3] >> 6) == 3);
}

} // namespace

namespace {

// While it lives, the demuxer hands out one stream's packets only: the others' data is skipped unread.
// Their own settings come back when it goes.
class OneStream
{
public:
    OneStream(AVFormatContext *context, int index) : m_context(context)
    {
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            m_kept.push_back(context->streams[i]->discard);
            if (int(i) != index)
                context->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    ~OneStream()
    {
        for (unsigned i = 0; i < m_context->nb_streams && i < m_kept.size(); ++i)
            m_context->streams[i]->discard = m_kept[i];
    }
    OneStream(const OneStream &) = delete;
    OneStream &operator=(const OneStream &) = delete;

private:
    AVFormatContext *m_context;
    std::vector<AVDiscard> m_kept;
};

} // namespace

bool InputFile::soundFormatChanges(int streamIndex, int64_t start, int64_t end, int *format)
{
    if (format)
        *format = -1;
    const AVCodecID codec = stream(streamIndex)->codecpar->codec_id;
    const bool headed = codec == AV_CODEC_ID_AAC || codec == AV_CODEC_ID_MP1 || codec == AV_CODEC_ID_MP2 ||
                        codec == AV_CODEC_ID_MP3;
    if (!headed || !(m_context->iformat->flags & AVFMT_TS_DISCONT))
        return false;
    if (m_soundScan.stream == streamIndex && m_soundScan.start == start && m_soundScan.end == end) {
        if (format)
            *format = m_soundScan.format;
        return m_soundScan.changes;
    }
    if (seek(start) < 0)
        return false;
    // The pictures' data is skipped unread (the seek above has found its key frame).
    const OneStream only(m_context.get(), streamIndex);
    PacketPtr packet = makePacket();
    int first = -1;
    bool changes = false;
    while (packet && !changes && read(packet.get()) >= 0) {
        const AVPacket *p = packet.get();
        const int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (p->stream_index == streamIndex && pts != AV_NOPTS_VALUE) {
            const int64_t at = toFileTime(streamIndex, pts);
            if (end > 0 && at >= end) {
                av_packet_unref(packet.get());
                break;
            }
            const int key = at + kSameTime >= start ? soundHeaderKey(codec, p->data, p->size) : -1;
            if (key >= 0 && first >= 0 && key != first) {
                engineTrace("the sound of %s changes its rate or channels at %lld us", m_path.c_str(),
                            (long long)at);
                changes = true;
            }
            if (first < 0)
                first = key;
        }
        av_packet_unref(packet.get());
    }
    m_soundScan = {streamIndex, start, end, changes, first};
    if (format)
        *format = first;
    return changes;
}

namespace {

// Packets of the sound stream decoded at most to find the frame that plays at a range's start (about 30 s
// of AAC, past a seek's key frame and any frames a decoder needs before its first).
constexpr int kLookPackets = 1500;

// `layout` in native order where it has one, else in the default order for its channels: nothing to free.
AVChannelLayout plainLayout(const AVChannelLayout &layout)
{
    AVChannelLayout plain{};
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        av_channel_layout_from_mask(&plain, layout.u.mask);
    else
        av_channel_layout_default(&plain, layout.nb_channels);
    return plain;
}

} // namespace

InputFile::SoundFormat InputFile::soundFormatAt(int streamIndex, int64_t start)
{
    const AVStream *s = stream(streamIndex);
    SoundFormat format{s->codecpar->sample_rate, plainLayout(s->codecpar->ch_layout)};
    const int64_t first = s->start_time != AV_NOPTS_VALUE ? toFileTime(streamIndex, s->start_time) : 0;
    // A range from the stream's start takes the header's; past the stream's end nothing is read (the
    // discarded pictures would be read to the file's end looking for sound).
    const bool ended = s->start_time != AV_NOPTS_VALUE && s->duration > 0 &&
                       start >= toFileTime(streamIndex, s->start_time + s->duration);
    // Only a broadcast's streams change their sound's format part-way: elsewhere the header holds, and
    // no job pays for a look.
    const bool broadcast = m_context->iformat->flags & AVFMT_TS_DISCONT;
    if (!broadcast || start <= std::max<int64_t>(first, 0) + kSameTime || ended)
        return format;
    if (m_soundLook.stream == streamIndex && m_soundLook.start == start) {
        seek(start);
        return m_soundLook.format;
    }
    if (seek(start) < 0)
        return format;
    bool found = false, atEnd = false;
    Decoder decoder;
    FramePtr frame = makeFrame();
    PacketPtr packet = makePacket();
    if (const OneStream only(m_context.get(), streamIndex); frame && packet && decoder.open(stream(streamIndex)) >= 0) {
        for (int sent = 0; !found && !atEnd && sent < kLookPackets;) {
            atEnd = read(packet.get()) < 0;
            if (!atEnd && packet->stream_index != streamIndex) {
                av_packet_unref(packet.get());
                continue;
            }
            ++sent;
            // A packet that does not decode (damaged, or LATM before its configuration) is passed over.
            decoder.send(atEnd ? nullptr : packet.get());
            av_packet_unref(packet.get());
            while (!found && decoder.receive(frame.get()) == 0) {
                const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                                   : frame->pts;
                if (ts != AV_NOPTS_VALUE && frame->sample_rate > 0 &&
                    toFileTime(streamIndex, ts) + av_rescale(frame->nb_samples, 1000000, frame->sample_rate) >
                        start + kSameTime) {
                    format = {frame->sample_rate, plainLayout(frame->ch_layout)};
                    found = true;
                }
                av_frame_unref(frame.get());
            }
        }
    }
    if (found)
        engineTrace("the sound of %s at %lld us: %d Hz, %d channels", m_path.c_str(), (long long)start,
                    format.sampleRate, format.layout.nb_channels);
    m_soundLook = {streamIndex, start, format};
    seek(start);
    return format;
}

bool InputFile::endedEarly(int64_t us) const
{
    const int64_t promised = duration();
    if (promised <= 0 || m_context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return false;
    const int64_t end = us > 0 ? std::min(us, promised) : promised;
    // Short of the promise by more than rounding, and short of the range.
    const bool early =
        m_reached == INT64_MIN || (m_reached + kPromiseTolerance < promised && m_reached + kSameTime < end);
    if (early)
        ErrorCause::note(MEDIA_CAUSE_SOURCE_DAMAGED);
    return early;
}

} // namespace engine
