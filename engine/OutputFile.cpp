#include "engine/OutputFile.h"

#include "engine/EngineLog.h"
#include "engine/ErrorCause.h"
#include "engine/HdrLight.h"
#include "engine/InputFile.h"

extern "C" {
#include <libavutil/intfloat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace engine {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Times closer than this are one moment (microseconds).
constexpr int64_t kSameMoment = 1000;
// Room for the final name in the temporary one, within the file systems' 255 bytes.
constexpr size_t kMaxNameInTemporary = 200;
// What the temporary name adds to the part of the final one it keeps: "." "." 16 digits ".part".
constexpr size_t kTemporaryNameExtra = 1 + 1 + 16 + 5;

std::string folderOf(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 16 hex digits nobody can guess in advance.
std::string unpredictableSuffix()
{
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, 0) != ssize_t(sizeof value))
        value = std::random_device{}() * 0x100000000ull ^ std::random_device{}();
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
    return text;
}

int writeToFile(void *opaque, uint8_t *data, int size)
{
    const int fd = *static_cast<const int *>(opaque);
    for (int done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ErrorCause::note(ErrorCause::ofOutputErrno(errno));
            return AVERROR(errno);
        }
        done += int(n);
    }
    return size;
}

int64_t seekInFile(void *opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<const int *>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat info;
        return fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

constexpr int kSuffixDigits = 16;
// A temporary file untouched this long belongs to no job that is still writing.
constexpr time_t kLeftoverAge = 60;
// How often a write checks that the folder and the temporary file are still there.
constexpr int64_t kCheckInterval = 250000;

// "." + a file name + "." + 16 lowercase hex digits + ".part": the names createTemporary() makes.
bool isTemporaryName(const std::string &name)
{
    const std::string end = ".part";
    const size_t least = 1 + 1 + 1 + kSuffixDigits + end.size();
    if (name.size() < least || name[0] != '.' || name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    const size_t digits = name.size() - end.size() - kSuffixDigits;
    if (name[digits - 1] != '.')
        return false;
    for (size_t i = digits; i < digits + kSuffixDigits; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'a' || name[i] > 'f'))
            return false;
    return true;
}

int64_t steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The placeholder for a copied Opus stream's pre-skip in Matroska (see stateOpusDelay): 1 s, whose
// nanoseconds take 4 bytes, as every pre-skip OpusHead can state does.
constexpr int kOpusDelaySpace = 48000;

bool isNamed(const AVOutputFormat *format, const char *name)
{
    return std::strcmp(format->name, name) == 0;
}

bool isMatroska(const AVOutputFormat *format)
{
    return isNamed(format, "matroska") || isNamed(format, "webm");
}

} // namespace

OutputFile::~OutputFile()
{
    if (!m_finished)
        discard();
}

int OutputFile::checkPath(const std::string &path)
{
    struct stat info;
    if (path.empty() || path.back() == '/') {
        engineLog("no output file name in \"%s\"", path.c_str());
        return MEDIA_ERR_OUTPUT;
    }
    if (lstat(path.c_str(), &info) == 0) {
        engineLog("refusing to overwrite %s", path.c_str());
        ErrorCause::note(MEDIA_CAUSE_OUTPUT_EXISTS);
        return MEDIA_ERR_OUTPUT;
    }
    // A name too long for the file system (ENAMETOOLONG) would fail only at the final rename.
    if (errno != ENOENT) {
        engineLog("cannot write %s: %s", path.c_str(), strerror(errno));
        ErrorCause::note(ErrorCause::ofOutputErrno(errno));
        return MEDIA_ERR_OUTPUT;
    }
    std::string folder = folderOf(path);
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        engineLog("cannot write into the folder %s: it does not exist", folder.c_str());
        ErrorCause::note(MEDIA_CAUSE_FOLDER_MISSING);
        return MEDIA_ERR_OUTPUT;
    }
    if (access(folder.c_str(), W_OK) != 0) {
        engineLog("cannot write into the folder %s: %s", folder.c_str(), strerror(errno));
        ErrorCause::note(ErrorCause::ofOutputErrno(errno));
        return MEDIA_ERR_OUTPUT;
    }
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameOf(path).size() > size_t(longest > 0 ? longest : NAME_MAX)) {
        engineLog("the name of %s is longer than its folder takes", path.c_str());
        ErrorCause::note(MEDIA_CAUSE_NAME_TOO_LONG);
        return MEDIA_ERR_OUTPUT;
    }
    return MEDIA_OK;
}

int OutputFile::createTemporary()
{
    const std::string folder = folderOf(m_path);
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        engineLog("cannot open the folder %s: %s", folder.c_str(), strerror(errno));
        ErrorCause::note(ErrorCause::ofOutputErrno(errno));
        return MEDIA_ERR_OUTPUT;
    }
    removeLeftovers();
    // The temporary name keeps what fits of the final one, on file systems with shorter names too.
    const long longest = fpathconf(m_folder, _PC_NAME_MAX);
    size_t kept = kMaxNameInTemporary;
    if (longest > 0 && size_t(longest) < kMaxNameInTemporary + kTemporaryNameExtra)
        kept = size_t(longest) > kTemporaryNameExtra ? size_t(longest) - kTemporaryNameExtra : 1;
    const std::string base = "." + m_name.substr(0, kept) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base + unpredictableSuffix() + ".part";
        // Read too: a header finished after the muxer's trailer is found in what was written.
        int fd = openat(m_folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_file = fd;
            m_temporaryName = name;
            flock(fd, LOCK_EX | LOCK_NB); // ours alone: a new file nobody else has opened yet
            struct stat info;
            if (fstat(fd, &info) == 0)
                m_identity = {info.st_dev, info.st_ino};
            return MEDIA_OK;
        }
        if (errno != EEXIST)
            break;
    }
    engineLog("cannot create a temporary file in %s: %s", folder.c_str(), strerror(errno));
    ErrorCause::note(ErrorCause::ofOutputErrno(errno));
    return MEDIA_ERR_OUTPUT;
}

void OutputFile::removeLeftovers() const
{
    const int listing = fcntl(m_folder, F_DUPFD_CLOEXEC, 0);
    DIR *folder = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!folder) {
        if (listing >= 0)
            close(listing);
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent *entry = readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat first;
        // Looked at before it is opened: opening a device or a FIFO may do something.
        if (!isTemporaryName(name) || fstatat(m_folder, name.c_str(), &first, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(first.st_mode))
            continue;
        const int fd = openat(m_folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info, atName;
        // A running job holds its lock; a killed one's lock went with it.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            info.st_mtime + kLeftoverAge < now && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(m_folder, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
            atName.st_dev == info.st_dev && atName.st_ino == info.st_ino) {
            unlinkat(m_folder, name.c_str(), 0);
            engineTrace("removed %s, left behind by an export that did not end", name.c_str());
        }
        close(fd);
    }
    closedir(folder);
}

int OutputFile::checkStillThere()
{
    const int64_t now = steadyMicroseconds();
    if (now - m_lastCheck < kCheckInterval)
        return MEDIA_OK;
    m_lastCheck = now;
    struct stat folder, file;
    if (fstat(m_folder, &folder) == 0 && folder.st_nlink > 0 && fstat(m_file, &file) == 0 &&
        file.st_nlink > 0)
        return MEDIA_OK;
    engineLog("the folder of %s or the file being written there was deleted", m_path.c_str());
    ErrorCause::note(MEDIA_CAUSE_FOLDER_MISSING);
    return MEDIA_ERR_OUTPUT;
}

int OutputFile::open(const std::string &path, const AVOutputFormat *format, const std::atomic<bool> *stop)
{
    int check = checkPath(path);
    if (check < 0)
        return check;
    if (format->flags & AVFMT_NOFILE) {
        engineLog("%s writes files of its own; refused", format->name);
        return MEDIA_ERR_ENCODER;
    }
    m_path = path;
    m_name = nameOf(path);
    if ((check = createTemporary()) < 0)
        return check;
    AVFormatContext *raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, format, nullptr, path.c_str());
    if (err < 0)
        return mediaError(err, "allocating the muxer", MEDIA_ERR_OUTPUT);
    m_context.reset(raw);
    m_context->interrupt_callback = interruptOn(stop);
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    m_io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, &m_file, nullptr, writeToFile, seekInFile)
                  : nullptr;
    if (!m_io) {
        av_free(buffer);
        return MEDIA_ERR_NO_MEMORY;
    }
    m_context->pb = m_io;
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The muxer would otherwise empty the buffer after every packet (a write call for each, a fifth of
    // a stream copy's time); whole buffers are written, as a file opened by the library is.
    m_context->flush_packets = 0;
    return MEDIA_OK;
}

int OutputFile::addStream(const AVCodecContext *encoder, AVStream *&stream)
{
    stream = avformat_new_stream(m_context.get(), nullptr);
    if (!stream)
        return MEDIA_ERR_NO_MEMORY;
    int err = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (err < 0)
        return mediaError(err, "describing an output stream");
    stream->time_base = encoder->time_base;
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO)
        stream->avg_frame_rate = encoder->framerate;
    return MEDIA_OK;
}

int OutputFile::addCopiedStream(const AVStream *input, AVStream *&stream)
{
    stream = avformat_new_stream(m_context.get(), nullptr);
    if (!stream)
        return MEDIA_ERR_NO_MEMORY;
    int err = avcodec_parameters_copy(stream->codecpar, input->codecpar);
    if (err < 0)
        return mediaError(err, "copying the stream parameters");
    stream->codecpar->codec_tag = 0;
    stream->time_base = input->time_base;
    stream->avg_frame_rate = input->avg_frame_rate;
    // AVI gives each picture a slot of one length, which its header states as the rate. Given a finer
    // unit (a program stream's 90 kHz, Matroska's milliseconds) the muxer states that unit as the rate,
    // or 600 a second above 1000, with the pictures in a few of its slots and empty chunks between.
    // The pictures' own rate is their slot; each packet's time falls to the nearest one.
    const AVRational rate = InputFile::frameRateOf(input);
    if (input->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && isNamed(m_context->oformat, "avi") &&
        rate.num > 0)
        stream->time_base = av_inv_q(rate);
    keepSampleEntry(input, stream);
    AVCodecParameters *p = stream->codecpar;
    if (p->codec_id == AV_CODEC_ID_MOV_TEXT && p->extradata) {
        const std::vector<uint8_t> own = ownExtradata(p);
        if (!own.empty()) // never longer than what it came from
            std::memcpy(p->extradata, own.data(), own.size());
        std::memset(p->extradata + own.size(), 0, size_t(p->extradata_size) - own.size());
        p->extradata_size = int(own.size());
    }
    if (p->codec_id == AV_CODEC_ID_OPUS && isMatroska(m_context->oformat) && p->extradata_size >= 19 &&
        std::memcmp(p->extradata, "OpusHead", 8) == 0) {
        m_opusDelays.push_back({stream->index, -1, std::max(p->initial_padding, 0)});
        p->initial_padding = kOpusDelaySpace;
        av_opt_set_int(m_context->priv_data, "write_crc32", 0, 0);
    }
    // Its title, language, the mov family's handler name and the flag of an alpha channel among them.
    av_dict_copy(&stream->metadata, input->metadata, 0);
    return MEDIA_OK;
}

void OutputFile::stateSoundFormat(AVStream *stream, int sampleRate, const AVChannelLayout &layout)
{
    AVCodecParameters *p = stream->codecpar;
    if (sampleRate <= 0 || layout.nb_channels <= 0 ||
        (p->sample_rate == sampleRate && p->ch_layout.nb_channels == layout.nb_channels))
        return;
    p->sample_rate = sampleRate;
    av_channel_layout_uninit(&p->ch_layout);
    av_channel_layout_copy(&p->ch_layout, &layout);
}

void OutputFile::keepSampleEntry(const AVStream *from, AVStream *to) const
{
    const AVCodecParameters *in = from->codecpar;
    if (!movFamily(m_context->oformat) || in->codec_id != to->codecpar->codec_id)
        return;
    const uint32_t tag = in->codec_tag;
    const bool h264 = tag == MKTAG('a', 'v', 'c', '1') || tag == MKTAG('a', 'v', 'c', '3');
    const bool hevc = tag == MKTAG('h', 'v', 'c', '1') || tag == MKTAG('h', 'e', 'v', '1');
    if ((in->codec_id == AV_CODEC_ID_H264 && h264) || (in->codec_id == AV_CODEC_ID_HEVC && hevc))
        to->codecpar->codec_tag = tag;
    // A stream with an avcC record is no AVC-Intra, whatever its format; but mov names every 10-bit
    // H.264 stream of AVC-Intra's sizes and rates (4:2:2 1080p or 720p at 25 fps...) so, whatever tag
    // it is given, and leaves its parameter sets out. The pixel format, which only that choice reads
    // (the stream's packets are what they are), is left unsaid.
    const bool avcC = in->extradata_size > 0 && in->extradata[0] == 1;
    if (in->codec_id == AV_CODEC_ID_H264 && (h264 || avcC)) {
        to->codecpar->codec_tag = h264 ? tag : MKTAG('a', 'v', 'c', '1');
        to->codecpar->format = AV_PIX_FMT_NONE;
    }
}

void OutputFile::carryTimecode(const AVFormatContext *source, const AVStream *from, AVStream *to,
                               int64_t since)
{
    const AVDictionaryEntry *given = av_dict_get(from->metadata, "timecode", nullptr, 0);
    if (!given)
        given = av_dict_get(source->metadata, "timecode", nullptr, 0);
    if (!given)
        return;
    const AVRational rate = from->avg_frame_rate.num > 0 ? from->avg_frame_rate : from->r_frame_rate;
    AVTimecode timecode;
    if (since <= 0 || rate.num <= 0 || av_timecode_init_from_string(&timecode, rate, given->value, nullptr) < 0) {
        av_dict_set(&to->metadata, "timecode", given->value, 0);
        return;
    }
    // Times a rounding apart are the same picture.
    const int64_t frames = av_rescale_q_rnd(std::max<int64_t>(since - 500, 0), AV_TIME_BASE_Q,
                                            av_inv_q(rate), AV_ROUND_UP);
    char text[AV_TIMECODE_STR_SIZE];
    av_dict_set(&to->metadata, "timecode", av_timecode_make_string(&timecode, text, int(frames)), 0);
}

int OutputFile::addCover(const AVStream *picture)
{
    const AVPacket &data = picture->attached_pic;
    const AVCodecID codec = picture->codecpar->codec_id;
    const AVOutputFormat *format = m_context->oformat;
    const bool attachment = isNamed(format, "matroska");
    if (data.size <= 0 || (codec != AV_CODEC_ID_MJPEG && codec != AV_CODEC_ID_PNG) ||
        !(attachment || isNamed(format, "mp3") || isNamed(format, "mp4") || isNamed(format, "ipod") ||
          isNamed(format, "flac")))
        return MEDIA_OK;
    AVStream *stream = avformat_new_stream(m_context.get(), nullptr);
    if (!stream)
        return MEDIA_ERR_NO_MEMORY;
    const bool png = codec == AV_CODEC_ID_PNG;
    if (attachment) {
        // Matroska keeps pictures as files attached to it; its readers show an image one as the cover.
        stream->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
        stream->codecpar->codec_id = codec;
        stream->codecpar->extradata =
            static_cast<uint8_t *>(av_mallocz(size_t(data.size) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!stream->codecpar->extradata)
            return MEDIA_ERR_NO_MEMORY;
        std::memcpy(stream->codecpar->extradata, data.data, size_t(data.size));
        stream->codecpar->extradata_size = data.size;
        av_dict_set(&stream->metadata, "filename", png ? "cover.png" : "cover.jpg", 0);
        av_dict_set(&stream->metadata, "mimetype", png ? "image/png" : "image/jpeg", 0);
        return MEDIA_OK;
    }
    int err = avcodec_parameters_copy(stream->codecpar, picture->codecpar);
    if (err < 0)
        return mediaError(err, "copying the cover's parameters");
    stream->codecpar->codec_tag = 0;
    stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
    stream->time_base = picture->time_base;
    m_cover.reset(av_packet_clone(&data));
    if (!m_cover)
        return MEDIA_ERR_NO_MEMORY;
    m_cover->stream_index = stream->index;
    m_cover->pts = m_cover->dts = 0;
    m_cover->flags |= AV_PKT_FLAG_KEY;
    return MEDIA_OK;
}

std::vector<uint8_t> OutputFile::ownExtradata(const AVCodecParameters *p)
{
    const uint8_t *data = p->extradata;
    size_t size = data && p->extradata_size > 0 ? size_t(p->extradata_size) : 0;
    // The writer puts its box after the entry it was given, so a copy's boxes are the entry's last.
    constexpr size_t kBox = 20;
    while (p->codec_id == AV_CODEC_ID_MOV_TEXT && size >= kBox && AV_RB32(data + size - kBox) == kBox &&
           std::memcmp(data + size - kBox + 4, "btrt", 4) == 0)
        size -= kBox;
    return std::vector<uint8_t>(data, data + size);
}

int OutputFile::addCoverOf(const AVFormatContext *source)
{
    for (unsigned i = 0; i < source->nb_streams; ++i)
        if (source->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)
            return addCover(source->streams[i]);
    return MEDIA_OK;
}

void OutputFile::keepChapters(const InputFile &source, int64_t from, int64_t to, int64_t at)
{
    const AVFormatContext *in = source.context();
    // A file of unknown length: to the written end (putChapters), with room left to add `at`.
    const int64_t until = to > 0 ? to : source.duration() > 0 ? source.duration() : INT64_MAX / 4;
    for (unsigned i = 0; i < in->nb_chapters; ++i) {
        const AVChapter *c = in->chapters[i];
        const int64_t start = av_rescale_q(c->start, c->time_base, AV_TIME_BASE_Q) - source.startTime();
        // A chapter whose end is not stated goes on to the end of the range.
        const int64_t end = c->end == AV_NOPTS_VALUE
                                ? until
                                : av_rescale_q(c->end, c->time_base, AV_TIME_BASE_Q) - source.startTime();
        if (end <= from || start >= until || end <= start)
            continue;
        Chapter kept{
            std::max(start, from) - from + at, std::min(end, until) - from + at, {}, source.path(), int(i)};
        // The same chapter after a removal inside it goes on, as one.
        if (start < from && !m_chapters.empty() && m_chapters.back().source == kept.source &&
            m_chapters.back().index == kept.index && m_chapters.back().end >= kept.start - kSameMoment) {
            m_chapters.back().end = kept.end;
            continue;
        }
        const AVDictionaryEntry *entry = nullptr;
        while ((entry = av_dict_get(c->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
            kept.tags.emplace_back(entry->key, entry->value);
        m_chapters.push_back(std::move(kept));
    }
}

bool OutputFile::writesChaptersLast(const AVOutputFormat *format)
{
    return movFamily(format) || isMatroska(format);
}

int OutputFile::putChapters(int64_t end)
{
    AVFormatContext *out = m_context.get();
    // The mov family's chapter track times only where each chapter starts, from the file's start on:
    // a first chapter after it (a join whose first clip has none) starts after an untitled one. Its
    // writer leaves out a chapter without a title: each gets one, empty if need be.
    const bool mov = movFamily(out->oformat);
    std::vector<Chapter> chapters;
    if (mov && !m_chapters.empty() && m_chapters.front().start > kSameMoment)
        chapters.push_back({0, m_chapters.front().start, {}, {}, -1});
    chapters.insert(chapters.end(), m_chapters.begin(), m_chapters.end());
    for (const Chapter &kept : chapters) {
        if (kept.start >= end)
            continue;
        auto *c = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
        if (!c)
            return MEDIA_ERR_NO_MEMORY;
        c->id = int64_t(out->nb_chapters) + 1; // Matroska's chapter ids must not be 0
        c->time_base = AV_TIME_BASE_Q;
        c->start = kept.start;
        c->end = std::min(kept.end, end);
        for (const auto &[key, value] : kept.tags)
            av_dict_set(&c->metadata, key.c_str(), value.c_str(), 0);
        if (mov && !av_dict_get(c->metadata, "title", nullptr, 0))
            av_dict_set(&c->metadata, "title", "", 0);
        int count = int(out->nb_chapters);
        if (av_dynarray_add_nofree(&out->chapters, &count, c) < 0) {
            av_dict_free(&c->metadata);
            av_free(c);
            return MEDIA_ERR_NO_MEMORY;
        }
        out->nb_chapters = unsigned(count);
    }
    return MEDIA_OK;
}

void OutputFile::copyTags(const AVDictionary *tags)
{
    // Written anew by the muxer, or true of the source file only.
    static const char *const own[] = {"major_brand", "minor_version", "compatible_brands", "encoder",
                                      "duration",    "handler_name",  "vendor_id",         "timecode"};
    bool quickTimeKeys = false;
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (std::any_of(std::begin(own), std::end(own),
                        [&](const char *key) { return strcasecmp(key, entry->key) == 0; }))
            continue;
        av_dict_set(&m_context->metadata, entry->key, entry->value, 0);
        quickTimeKeys |= std::strncmp(entry->key, "com.apple.quicktime.", 20) == 0;
    }
    // A phone's QuickTime keys (its place, make and model) fit no iTunes atom: they are written as keys,
    // as the source holds them.
    if (quickTimeKeys && movFamily(m_context->oformat))
        av_opt_set(m_context->priv_data, "movflags", "+use_metadata_tags", 0);
}

void OutputFile::copyStreamTags(const AVStream *from, AVStream *to)
{
    for (const char *key : {"creation_time", "language", "title"})
        if (const AVDictionaryEntry *entry = av_dict_get(from->metadata, key, nullptr, 0))
            av_dict_set(&to->metadata, key, entry->value, 0);
}

int OutputFile::copyLight(const AVStream *from, AVStream *to)
{
    return HdrLight::of(from).store(to);
}

int OutputFile::copyOrientation(const AVStream *from, AVStream *to)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix)
        return MEDIA_OK;
    uint8_t *copy = av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, size);
    if (!copy)
        return MEDIA_ERR_NO_MEMORY;
    std::memcpy(copy, matrix, size);
    return MEDIA_OK;
}

bool OutputFile::carriesOrientation(const AVOutputFormat *format)
{
    return movFamily(format);
}

bool OutputFile::timesSoundPackets(const AVOutputFormat *format)
{
    return !isNamed(format, "avi") && !(format->flags & AVFMT_NOTIMESTAMPS);
}

bool OutputFile::playsEncoderLead(const AVOutputFormat *format)
{
    return !timesSoundPackets(format) && !isNamed(format, "mp3");
}

bool OutputFile::takesSoundBeforeStart(const AVOutputFormat *format, AVCodecID sound)
{
    // Opus and AAC sound on without their warm-up: it goes only where the file hides it.
    if (sound == AV_CODEC_ID_OPUS || sound == AV_CODEC_ID_AAC)
        return movFamily(format) || (sound == AV_CODEC_ID_OPUS && isMatroska(format));
    return timesSoundPackets(format) || (isNamed(format, "mp3") && sound == AV_CODEC_ID_MP3) ||
           (isNamed(format, "avi") && (sound == AV_CODEC_ID_WMAV1 || sound == AV_CODEC_ID_WMAV2));
}

void OutputFile::keepTimesBeforeStart()
{
    if (m_context && (isNamed(m_context->oformat, "asf") || isNamed(m_context->oformat, "asf_stream")))
        m_context->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
}

void OutputFile::keepFirstSlot()
{
    if (m_context && isNamed(m_context->oformat, "avi"))
        m_context->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
}

bool OutputFile::startAtFirstTime(AVStream *sound)
{
    if (!m_context || !isNamed(m_context->oformat, "avi") || !sound)
        return false;
    switch (sound->codecpar->codec_id) {
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
    case AV_CODEC_ID_DTS:
        break;
    default:
        return false;
    }
    sound->codecpar->block_align = 0;
    m_startSound = sound->index;
    return true;
}

void OutputFile::startLater(int64_t later, const AVStream *pictures)
{
    m_startLater = later;
    m_startPictures = pictures ? pictures->index : -1;
}

void OutputFile::takeStart(AVPacket *packet)
{
    if (packet->stream_index != m_startSound)
        return;
    const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (m_soundFirst == AV_NOPTS_VALUE && ts != AV_NOPTS_VALUE) {
        m_soundFirst = av_rescale_q(ts, m_context->streams[size_t(m_startSound)]->time_base, AV_TIME_BASE_Q);
        // Times before 0 stay (AVI plays that packet first all the same); later ones move to 0.
        m_soundShift = std::max<int64_t>(ts, 0);
    }
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= m_soundShift;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts -= m_soundShift;
}

int OutputFile::stateStarts()
{
    if (m_startSound < 0 || m_soundFirst == AV_NOPTS_VALUE)
        return MEDIA_OK;
    const int64_t soundAt = m_soundFirst + m_startLater;
    const int index = soundAt >= 0 ? m_startSound : m_startPictures;
    if (index < 0)
        return MEDIA_OK;
    const AVRational unit = m_context->streams[size_t(index)]->time_base;
    const int64_t units = av_rescale_q_rnd(std::llabs(soundAt), AV_TIME_BASE_Q, unit, AV_ROUND_NEAR_INF);
    if (units <= 0 || units > UINT32_MAX)
        return MEDIA_OK;
    // RIFF "AVI ", then LIST "hdrl": "avih", then one LIST "strl" a stream, in order, each opening with
    // its "strh", whose start (in the stream's scale/rate, as its packets' times) is 28 bytes in.
    std::vector<uint8_t> head(256 * 1024);
    avio_flush(m_io);
    const ssize_t got = m_io->error < 0 ? -1 : pread(m_file, head.data(), head.size(), 0);
    if (got < 24) {
        engineLog("cannot read back the header of %s", m_path.c_str());
        return MEDIA_ERR_OUTPUT;
    }
    const auto word = [&](size_t at) {
        return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 | uint32_t(head[at + 2]) << 16 |
               uint32_t(head[at + 3]) << 24;
    };
    const auto is = [&](size_t at, const char *tag) { return std::memcmp(head.data() + at, tag, 4) == 0; };
    if (!is(0, "RIFF") || !is(8, "AVI ") || !is(12, "LIST") || !is(20, "hdrl")) {
        engineLog("the AVI header of %s is not where it should be", m_path.c_str());
        return MEDIA_ERR_OUTPUT;
    }
    const size_t end = std::min<size_t>(size_t(got), 20 + size_t(word(16)));
    size_t stream = 0;
    for (size_t at = 24; at + 8 <= end; at += 8 + ((size_t(word(at + 4)) + 1) & ~size_t(1))) {
        if (!is(at, "LIST") || at + 12 > end || !is(at + 8, "strl"))
            continue;
        ++stream;
        if (at + 20 + 32 > end || !is(at + 12, "strh") || int(stream - 1) != index)
            continue;
        const uint32_t value = uint32_t(units);
        const uint8_t start[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24)};
        if (pwrite(m_file, start, sizeof start, off_t(at + 20 + 28)) != ssize_t(sizeof start)) {
            engineLog("cannot write where a stream starts into %s", m_path.c_str());
            return MEDIA_ERR_OUTPUT;
        }
    }
    return MEDIA_OK;
}

bool OutputFile::movFamily(const AVOutputFormat *format)
{
    return isNamed(format, "mp4") || isNamed(format, "mov") || isNamed(format, "ipod") ||
           isNamed(format, "3gp") || isNamed(format, "3g2") || isNamed(format, "psp");
}

bool OutputFile::hidesLeadIn(const AVOutputFormat *format)
{
    return movFamily(format); // their edit lists
}

int OutputFile::writeHeader()
{
    if (!writesChaptersLast(m_context->oformat))
        if (int r = putChapters(INT64_MAX); r < 0)
            return r;
    int err = avformat_write_header(m_context.get(), nullptr);
    if (err < 0)
        return mediaError(err, "writing the output header", MEDIA_ERR_OUTPUT);
    m_headerBytes = m_context->pb ? avio_tell(m_context->pb) : 0;
    // Before any sound: the mp3 muxer holds the sound back until its pictures have come.
    if (m_cover) {
        const int64_t bytes = m_cover->size;
        if ((err = av_interleaved_write_frame(m_context.get(), m_cover.get())) < 0)
            return mediaError(err, "writing the cover", MEDIA_ERR_OUTPUT);
        m_headerBytes += bytes;
        m_cover.reset();
    }
    return MEDIA_OK;
}

int64_t OutputFile::overheadPerPacket(int64_t bytes) const
{
    const AVOutputFormat *format = m_context->oformat;
    if (isNamed(format, "mpegts"))
        return bytes / 184 * 4 + 188 + 20; // TS packet headers, a padded last packet, PES header
    if (isNamed(format, "mpeg") || isNamed(format, "vob"))
        return bytes / 2000 * 30 + 60;
    if (isNamed(format, "mp4") || isNamed(format, "mov") || isNamed(format, "ipod") ||
        isNamed(format, "3gp") || isNamed(format, "3g2"))
        return 16; // the index written in the trailer: size, time, chunk offset
    if (isNamed(format, "avi"))
        return 8 + 16; // chunk header and index entry
    return 24;
}

int64_t OutputFile::sizeWith(int64_t bytes) const
{
    // Fixed reserve for the trailer and the muxer's last buffers.
    const int64_t trailer = 4096;
    return m_headerBytes + m_packetBytes + bytes + overheadPerPacket(bytes) + trailer;
}

void OutputFile::orderTimes(AVPacket *packet)
{
    const AVOutputFormat *format = m_context->oformat;
    if ((format->flags & AVFMT_NOTIMESTAMPS) || packet->dts == AV_NOPTS_VALUE)
        return;
    if (m_lastDts.size() < m_context->nb_streams)
        m_lastDts.resize(m_context->nb_streams, AV_NOPTS_VALUE);
    int64_t &last = m_lastDts[size_t(packet->stream_index)];
    if (packet->pts != AV_NOPTS_VALUE && packet->dts > packet->pts) {
        // Neither can be trusted: the middle one of the two and the time that would come next.
        const int64_t next = last != AV_NOPTS_VALUE ? last + 1 : packet->pts;
        const int64_t middle = std::max(std::min(packet->pts, packet->dts),
                                        std::min(std::max(packet->pts, packet->dts), next));
        packet->pts = packet->dts = middle;
    }
    if (last != AV_NOPTS_VALUE) {
        // Strictly later even where the muxer would take an equal time: a reader would otherwise get
        // two packets of one time back.
        const int64_t least = last + 1;
        if (packet->dts < least) {
            engineTrace("stream %d: decode time %lld after %lld moved on", packet->stream_index,
                        (long long)packet->dts, (long long)last);
            if (packet->pts != AV_NOPTS_VALUE && packet->pts >= packet->dts)
                packet->pts = std::max(packet->pts, least);
            packet->dts = least;
        }
    }
    last = packet->dts;
}

int OutputFile::write(AVPacket *packet)
{
    if (int r = checkStillThere(); r < 0) {
        av_packet_unref(packet);
        return r;
    }
    int64_t bytes = packet->size;
    followFlacHeader(packet);
    stateOpusDelay(packet);
    if (int r = stateMp3Gaps(packet); r <= 0) {
        av_packet_unref(packet);
        return r;
    }
    endSoundThere(packet);
    addCodecDelay(packet);
    takeStart(packet);
    orderTimes(packet);
    const AVStream *stream = m_context->streams[packet->stream_index];
    // Only chapters need the written end (putChapters).
    if (!m_chapters.empty() && packet->pts != AV_NOPTS_VALUE &&
        !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        m_writtenEnd =
            std::max(m_writtenEnd, av_rescale_q(packet->pts + std::max<int64_t>(packet->duration, 0),
                                                stream->time_base, AV_TIME_BASE_Q));
    int err = av_interleaved_write_frame(m_context.get(), packet);
    // The muxer's own refusal of a packet says nothing of the disk; a failed write says so itself.
    if (err == AVERROR(EINVAL)) {
        mediaError(err, "writing a packet", MEDIA_ERR_GENERIC);
        return MEDIA_ERR_GENERIC;
    }
    if (err < 0)
        return mediaError(err, "writing a packet", MEDIA_ERR_OUTPUT);
    m_packetBytes += bytes + overheadPerPacket(bytes);
    ++m_packets;
    return MEDIA_OK;
}

int OutputFile::stateMp3Gaps(AVPacket *packet)
{
    const AVStream *stream = m_context->streams[packet->stream_index];
    if (!isNamed(m_context->oformat, "mp3") || stream->codecpar->codec_id != AV_CODEC_ID_MP3 ||
        packet->pts == AV_NOPTS_VALUE || stream->codecpar->sample_rate <= 0)
        return 1;
    const AVRational sample{1, stream->codecpar->sample_rate};
    // The muxer takes the delay from the first packet that states one and the padding from the last,
    // each counting the decoder's own 529 samples: the least a delay can say. It has 12 bits: frames
    // before 0 further back than it reaches are left out (a decoder's reservoir seldom needs them).
    constexpr int64_t kDecoderDelay = 529, kMostDelay = 4095 + kDecoderDelay;
    const bool first = m_mp3Delay < 0;
    if (first) {
        const int64_t before = packet->pts < 0 ? av_rescale_q(-packet->pts, stream->time_base, sample) : 0;
        if (before > kMostDelay)
            return 0;
        m_mp3Delay = before > 0 ? std::max(before, kDecoderDelay) : 0;
    }
    int64_t padding = 0;
    if (m_soundEnd > 0) {
        const int64_t end = packet->pts + std::max<int64_t>(packet->duration, 0);
        padding = std::max<int64_t>(av_rescale_q(end, stream->time_base, sample) -
                                        av_rescale_q(m_soundEnd, AV_TIME_BASE_Q, sample),
                                    0);
    }
    if (!(first && m_mp3Delay > 0) && padding == 0)
        return 1;
    size_t size = 0;
    uint8_t *skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 10) {
        if (!(skip = av_packet_new_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, 10)))
            return MEDIA_ERR_NO_MEMORY;
        std::memset(skip, 0, 10);
    }
    AV_WL32(skip, uint32_t(std::max(m_mp3Delay, kDecoderDelay)));
    if (padding > 0)
        AV_WL32(skip + 4, uint32_t(padding));
    return 1;
}

void OutputFile::endSoundThere(AVPacket *packet) const
{
    const AVStream *stream = m_context->streams[packet->stream_index];
    if (m_soundEnd <= 0 || !movFamily(m_context->oformat) ||
        stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || packet->pts == AV_NOPTS_VALUE ||
        packet->duration <= 0)
        return;
    const int64_t end = av_rescale_q(m_soundEnd, AV_TIME_BASE_Q, stream->time_base);
    if (packet->pts < end && packet->pts + packet->duration > end)
        packet->duration = end - packet->pts;
}

void OutputFile::addCodecDelay(AVPacket *packet) const
{
    const AVOutputFormat *format = m_context->oformat;
    if (!isMatroska(format))
        return;
    const AVStream *stream = m_context->streams[packet->stream_index];
    if (stream->codecpar->codec_id != AV_CODEC_ID_OPUS || stream->codecpar->initial_padding <= 0)
        return;
    // As the reader rounds it: Matroska states the delay in nanoseconds, at Opus's 48 kHz.
    const int64_t delay = av_rescale_q(stream->codecpar->initial_padding, {1, 48000}, stream->time_base);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts += delay;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += delay;
}

void OutputFile::stateOpusDelay(const AVPacket *packet)
{
    if (m_opusDelays.empty())
        return;
    if (m_ends.size() < m_context->nb_streams)
        m_ends.resize(m_context->nb_streams, 0);
    if (packet->pts != AV_NOPTS_VALUE) {
        int64_t &end = m_ends[size_t(packet->stream_index)];
        end = std::max(end, packet->pts + std::max<int64_t>(packet->duration, 0));
    }
    for (OpusDelay &delay : m_opusDelays) {
        if (delay.stream != packet->stream_index || delay.samples >= 0)
            continue;
        AVStream *stream = m_context->streams[packet->stream_index];
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // OpusHead holds the pre-skip in 16 bits.
        delay.samples = ts != AV_NOPTS_VALUE && ts < 0
                            ? std::min<int64_t>(av_rescale_q(-ts, stream->time_base, {1, 48000}), UINT16_MAX)
                            : 0;
        stream->codecpar->initial_padding = int(delay.samples);
    }
}

int OutputFile::correctOpusDelay()
{
    if (m_opusDelays.empty())
        return MEDIA_OK;
    std::vector<uint8_t> header(size_t(std::max<int64_t>(m_headerBytes, 0)));
    avio_flush(m_io);
    if (m_io->error < 0 || pread(m_file, header.data(), header.size(), 0) != ssize_t(header.size())) {
        engineLog("cannot read back the header of %s", m_path.c_str());
        return MEDIA_ERR_OUTPUT;
    }
    // The track entries come in the streams' order, each with its CodecDelay (a 4-byte number of
    // nanoseconds: the placeholder's size) and its OpusHead.
    const int64_t space = av_rescale(kOpusDelaySpace, 1000000000, 48000);
    const uint8_t delayMark[] = {0x56,
                                 0xaa,
                                 0x84,
                                 uint8_t(space >> 24),
                                 uint8_t(space >> 16),
                                 uint8_t(space >> 8),
                                 uint8_t(space)};
    const uint8_t headMark[] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
    auto delayAt = header.begin(), headAt = header.begin();
    for (const OpusDelay &delay : m_opusDelays) {
        delayAt = std::search(delayAt, header.end(), std::begin(delayMark), std::end(delayMark));
        headAt = std::search(headAt, header.end(), std::begin(headMark), std::end(headMark));
        if (delayAt == header.end() || header.end() - headAt < 19) {
            engineLog("no Opus track header found in %s", m_path.c_str());
            return MEDIA_ERR_GENERIC;
        }
        const int64_t samples = delay.samples >= 0 ? delay.samples : delay.stated;
        const int64_t ns = av_rescale(samples, 1000000000, 48000);
        for (int i = 0; i < 4; ++i)
            delayAt[3 + i] = uint8_t(ns >> (24 - 8 * i));
        headAt[10] = uint8_t(samples);
        headAt[11] = uint8_t(samples >> 8);
        const off_t at[] = {off_t(delayAt - header.begin()) + 3, off_t(headAt - header.begin()) + 10};
        if (pwrite(m_file, &*delayAt + 3, 4, at[0]) != 4 || pwrite(m_file, &*headAt + 10, 2, at[1]) != 2) {
            engineLog("cannot write the Opus pre-skip into %s", m_path.c_str());
            return MEDIA_ERR_OUTPUT;
        }
        delayAt += sizeof delayMark;
        headAt += sizeof headMark;
    }
    return correctDurations(header);
}

namespace {

// As the Matroska muxer writes a track's DURATION tag.
std::string durationText(int64_t ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%09d", int(ns / 3600000000000), int(ns / 60000000000 % 60),
                  int(ns / 1000000000 % 60), int(ns % 1000000000));
    return text;
}

} // namespace

int OutputFile::correctDurations(std::vector<uint8_t> &header)
{
    // Each stream's DURATION tag, in the streams' order, where the muxer wrote one for each.
    const std::string tagName = "DURATION";
    std::vector<std::vector<uint8_t>::iterator> tags;
    for (auto at = header.begin();
         (at = std::search(at, header.end(), tagName.begin(), tagName.end())) != header.end(); ++at)
        tags.push_back(at);
    int64_t longest = 0; // ms, the file's time unit
    for (size_t i = 0; i < m_ends.size(); ++i) {
        const AVRational base = m_context->streams[i]->time_base;
        int64_t end = m_ends[i];
        for (const OpusDelay &delay : m_opusDelays) {
            if (delay.stream != int(i) || delay.samples <= 0)
                continue;
            const int64_t shift = av_rescale_q(delay.samples, {1, 48000}, base);
            const std::string said = durationText(av_rescale_q(end + shift, base, {1, 1000000000}));
            const std::string meant = durationText(av_rescale_q(end, base, {1, 1000000000}));
            const auto at = tags.size() == m_ends.size() ? std::search(tags[i], std::min(tags[i] + 64, header.end()),
                                                                       said.begin(), said.end())
                                                         : header.end();
            if (at != header.end() && std::min(tags[i] + 64, header.end()) - at >= ptrdiff_t(said.size())) {
                std::copy(meant.begin(), meant.end(), at);
                if (pwrite(m_file, &*at, meant.size(), at - header.begin()) != ssize_t(meant.size()))
                    return MEDIA_ERR_OUTPUT;
            }
        }
        longest = std::max(longest, av_rescale_q(end, base, {1, 1000}));
    }
    // The segment's Duration: an 8-byte float of milliseconds, never made longer.
    const uint8_t durationMark[] = {0x44, 0x89, 0x88};
    const auto at = std::search(header.begin(), header.end(), std::begin(durationMark), std::end(durationMark));
    if (at == header.end() || header.end() - at < 11)
        return MEDIA_OK;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | at[3 + i];
    if (av_int2double(bits) <= double(longest))
        return MEDIA_OK;
    bits = av_double2int(double(longest));
    for (int i = 0; i < 8; ++i)
        at[3 + i] = uint8_t(bits >> (56 - 8 * i));
    return pwrite(m_file, &*at + 3, 8, at + 3 - header.begin()) == 8 ? MEDIA_OK : MEDIA_ERR_OUTPUT;
}

// The size of FLAC's stream header (STREAMINFO) and where the muxer writes it: after "fLaC" and the
// header of its metadata block.
constexpr size_t kFlacInfoSize = 34;
constexpr off_t kFlacInfoAt = 8;

void OutputFile::followFlacHeader(const AVPacket *packet)
{
    if (!isNamed(m_context->oformat, "flac"))
        return;
    const AVStream *stream = m_context->streams[packet->stream_index];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return;
    const AVCodecParameters *p = stream->codecpar;
    if (m_flacInfo.empty() && p->extradata_size >= int(kFlacInfoSize))
        m_flacInfo.assign(p->extradata, p->extradata + kFlacInfoSize);
    size_t size = 0;
    const uint8_t *info = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
    if (info && size == kFlacInfoSize)
        m_flacInfo.assign(info, info + size);
    if (packet->duration > 0 && p->sample_rate > 0)
        m_flacSamples += av_rescale_q(packet->duration, stream->time_base, {1, p->sample_rate});
}

int OutputFile::correctFlacLength()
{
    // A copied piece of a longer file, or one that a size limit ended before its encoder finished,
    // would otherwise count the samples of something else.
    if (m_flacInfo.size() != kFlacInfoSize || m_flacSamples <= 0)
        return MEDIA_OK;
    uint8_t *info = m_flacInfo.data();
    const int64_t said = int64_t(info[13] & 0x0f) << 32 | int64_t(info[14]) << 24 | int64_t(info[15]) << 16 |
                         int64_t(info[16]) << 8 | int64_t(info[17]);
    if (said == m_flacSamples)
        return MEDIA_OK;
    info[13] = uint8_t((info[13] & 0xf0) | ((m_flacSamples >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = uint8_t(m_flacSamples >> (24 - 8 * i));
    std::memset(info + 18, 0, 16); // the checksum of the samples: unknown
    avio_flush(m_io);
    if (m_io->error < 0 || pwrite(m_file, info, kFlacInfoSize, kFlacInfoAt) != ssize_t(kFlacInfoSize)) {
        engineLog("cannot write the length into %s", m_path.c_str());
        return MEDIA_ERR_OUTPUT;
    }
    return MEDIA_OK;
}

int OutputFile::finish()
{
    // Only now is the file's end known; a muxer that found no chapter in the header takes them here.
    if (writesChaptersLast(m_context->oformat) && m_writtenEnd != INT64_MIN)
        if (int r = putChapters(m_writtenEnd); r < 0) {
            discard();
            return r;
        }
    int err = av_write_trailer(m_context.get());
    if (err < 0) {
        discard();
        return mediaError(err, "writing the output trailer", MEDIA_ERR_OUTPUT);
    }
    if (m_io && (correctFlacLength() < 0 || stateStarts() < 0 || correctOpusDelay() < 0)) {
        discard();
        return MEDIA_ERR_OUTPUT;
    }
    bool written = closeIo();
    m_context.reset();
    // A disk that is full may say so only when the file is closed (network and quota file systems).
    if (written && close(std::exchange(m_file, -1)) != 0) {
        ErrorCause::note(ErrorCause::ofOutputErrno(errno));
        written = false;
    }
    if (!written) {
        engineLog("writing %s failed", m_path.c_str());
        discard();
        return MEDIA_ERR_OUTPUT;
    }
    return publish();
}

bool OutputFile::isOurs() const
{
    struct stat info;
    return !m_temporaryName.empty() && m_folder >= 0 &&
           fstatat(m_folder, m_temporaryName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && std::make_pair(info.st_dev, info.st_ino) == m_identity;
}

int OutputFile::publish()
{
    if (!isOurs()) {
        engineLog("the temporary output beside %s was replaced; nothing is published", m_path.c_str());
        m_temporaryName.clear(); // not ours to remove
        discard();
        return MEDIA_ERR_OUTPUT;
    }
    // Neither call follows a link at either name, and neither replaces what is at the final one;
    // linking is for file systems that cannot rename without replacing.
    int moved = renameat2(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
        moved = linkat(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str(), 0);
        if (moved == 0)
            unlinkat(m_folder, m_temporaryName.c_str(), 0);
    }
    if (moved != 0) {
        ErrorCause::note(ErrorCause::ofOutputErrno(errno));
        if (errno == EEXIST)
            engineLog("refusing to overwrite %s", m_path.c_str());
        else
            engineLog("cannot move the output to %s: %s", m_path.c_str(), strerror(errno));
        discard();
        return MEDIA_ERR_OUTPUT;
    }
    m_finished = true;
    close(std::exchange(m_folder, -1));
    return MEDIA_OK;
}

bool OutputFile::closeIo()
{
    if (!m_io)
        return true;
    avio_flush(m_io);
    bool written = m_io->error == 0;
    if (m_context)
        m_context->pb = nullptr;
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
    return written;
}

void OutputFile::discard()
{
    closeIo();
    m_context.reset();
    if (m_file >= 0)
        close(std::exchange(m_file, -1));
    if (isOurs())
        unlinkat(m_folder, m_temporaryName.c_str(), 0);
    m_temporaryName.clear();
    if (m_folder >= 0)
        close(std::exchange(m_folder, -1));
}

} // namespace engine
