// A text subtitle track goes with a cut, a removal or a join into a container that cannot take its
// codec: phone files' timed text into Matroska and WebM, SubRip and ASS into the mp4 family. Each output's
// subtitle stream is read back with FFmpeg: its codec, language, flags and every cue's text and times.
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

using namespace enginetest;

namespace {

constexpr int64_t kSecond = 1000000;

struct Cue
{
    std::string text;
    double start = 0; // seconds after the output's first picture
    double end = 0;
};

// The first subtitle stream of a file as a player reads it.
struct Track
{
    std::string codec; // empty: the file has none
    std::string language;
    bool isDefault = false;
    std::vector<Cue> cues; // those that show text, in file order
    std::string error;     // what could not be read
};

// The text a decoded rectangle shows: an ASS event's last field less its override blocks.
std::string shownText(const AVSubtitleRect *rect)
{
    std::string event = rect->ass ? rect->ass : rect->text ? rect->text : "";
    for (int field = 0; field < 8 && !event.empty(); ++field) {
        const size_t comma = event.find(',');
        event = comma == std::string::npos ? std::string() : event.substr(comma + 1);
    }
    std::string text;
    bool inBlock = false;
    for (char c : event) {
        if (c == '{' || c == '}')
            inBlock = c == '{';
        else if (!inBlock)
            text += c;
    }
    return text;
}

Track readTrack(const std::string &path)
{
    Track track;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        track.error = "cannot open";
        return track;
    }
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> format(
        raw, [](AVFormatContext *f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        track.error = "no stream info";
        return track;
    }
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return track;
    const AVStream *stream = raw->streams[index];
    track.codec = avcodec_get_name(stream->codecpar->codec_id);
    if (const AVDictionaryEntry *language = av_dict_get(stream->metadata, "language", nullptr, 0))
        track.language = language->value;
    track.isDefault = stream->disposition & AV_DISPOSITION_DEFAULT;
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> decoder(
        avcodec_alloc_context3(codec), [](AVCodecContext *c) { avcodec_free_context(&c); });
    if (!codec || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return track;
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        track.error = "cannot open the decoder";
        return track;
    }
    // Times count from the first picture, as the output shows it.
    double zero = 0;
    bool zeroKnown = video < 0;
    std::unique_ptr<AVPacket, void (*)(AVPacket *)> packet(av_packet_alloc(),
                                                           [](AVPacket *k) { av_packet_free(&k); });
    std::vector<std::pair<double, Cue>> read;
    while (av_read_frame(raw, packet.get()) >= 0) {
        const AVStream *of = raw->streams[packet->stream_index];
        if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE) {
            const double t = packet->pts * av_q2d(of->time_base);
            zero = zeroKnown ? std::min(zero, t) : t;
            zeroKnown = true;
        }
        if (packet->stream_index == index) {
            AVSubtitle sub{};
            int got = 0;
            if (avcodec_decode_subtitle2(decoder.get(), &sub, &got, packet.get()) < 0)
                track.error = "a cue cannot be decoded";
            std::string text;
            for (unsigned i = 0; got && i < sub.num_rects; ++i)
                text += shownText(sub.rects[i]);
            if (got)
                avsubtitle_free(&sub);
            if (!text.empty()) {
                const double start = packet->pts * av_q2d(of->time_base);
                read.push_back({start, Cue{text, 0, start + packet->duration * av_q2d(of->time_base)}});
            }
        }
        av_packet_unref(packet.get());
    }
    for (auto &[start, cue] : read) {
        cue.end -= zero;
        cue.start = start - zero;
        track.cues.push_back(cue);
    }
    return track;
}

std::vector<Cue> shifted(std::vector<Cue> cues, double by)
{
    for (Cue &cue : cues) {
        cue.start += by;
        cue.end += by;
    }
    return cues;
}

std::vector<Cue> operator+(std::vector<Cue> a, const std::vector<Cue> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(TextSubtitles, GoIntoEveryContainerThatTakesTextAsItsOwnTextCodec)
{
    // 4 s sources; cue n reads "cue n" from n s to n + 0.8 s (the ASS ones bold by an override).
    fixture::Spec timedText;
    timedText.duration = 4.0;
    timedText.subtitles = {fixture::SubtitleTrack{"mov_text", "", "fre"}};
    fixture::Spec subRip = timedText;
    subRip.subtitles = {fixture::SubtitleTrack{"subrip", "Untertitel", "ger"}};
    fixture::Spec styled = timedText;
    styled.subtitles = {fixture::SubtitleTrack{"ass", "Styled", "jpn"}};
    fixture::Spec broadcast;
    broadcast.duration = 4.0;
    broadcast.audio[0].codec = "mp2";
    broadcast.subtitles = {fixture::SubtitleTrack{"dvb_subtitle", "", "deu"}};
    const std::string mp4 = sharedFixture("timed-text-4s.mp4", timedText);
    const std::string srt = sharedFixture("subrip-4s.mkv", subRip);
    const std::string ass = sharedFixture("ass-4s.mkv", styled);
    const std::string ts = sharedFixture("subpictures.ts", broadcast);

    // A cut of 1.3 s .. 3.5 s: the cue on screen at its start shows from there, the last stops at its
    // end. A removal of 1.32 s .. 2.52 s: the cue that the removal cuts ends there, the one on screen
    // at its end shows from there. A merge of a source with itself: every cue twice.
    const std::vector<Cue> whole = {
        {"cue 0", 0, 0.8}, {"cue 1", 1, 1.8}, {"cue 2", 2, 2.8}, {"cue 3", 3, 3.8}};
    const std::vector<Cue> cut = {{"cue 1", 0, 0.5}, {"cue 2", 0.7, 1.5}, {"cue 3", 1.7, 2.2}};
    const std::vector<Cue> removal = {
        {"cue 0", 0, 0.8}, {"cue 1", 1, 1.32}, {"cue 2", 1.32, 1.6}, {"cue 3", 1.8, 2.6}};
    const std::vector<Cue> merge = whole + shifted(whole, 4);
    // A profile asks for a picture and a sound format.
    enum Job { Cut, ReEncodedCut, ProfileCut, Removal, ReEncodedRemoval, ProfileMerge, Merge };
    struct Case
    {
        const char *name;
        const std::string &source;
        const char *extension;
        Job job;
        const char *codec; // of the output's subtitle stream ("": none)
        const char *language;
        std::vector<Cue> cues;
    } cases[] = {
        {"timed text cut into Matroska", mp4, "mkv", Cut, "subrip", "fre", cut},
        {"timed text cut into WebM", mp4, "webm", Cut, "webvtt", "fre", cut},
        {"timed text removal into Matroska", mp4, "mkv", Removal, "subrip", "fre", removal},
        {"timed text merge into Matroska", mp4, "mkv", Merge, "subrip", "fre", merge},
        {"SubRip cut into mp4", srt, "mp4", Cut, "mov_text", "ger", cut},
        {"SubRip re-encoded cut into mov", srt, "mov", ReEncodedCut, "mov_text", "ger", cut},
        {"SubRip re-encoded removal into m4v", srt, "m4v", ReEncodedRemoval, "mov_text", "ger", removal},
        {"SubRip merge into mp4", srt, "mp4", Merge, "mov_text", "ger", merge},
        {"SubRip cut into mp4 by a profile", srt, "mp4", ProfileCut, "mov_text", "ger", cut},
        {"timed text merge into Matroska by a profile", mp4, "mkv", ProfileMerge, "subrip", "fre", merge},
        {"ASS cut into mp4", ass, "mp4", Cut, "mov_text", "jpn", cut},
        {"ASS removal into WebM", ass, "webm", Removal, "webvtt", "jpn", removal},
        {"ASS cut into Matroska stays ASS", ass, "mkv", Cut, "ass", "jpn", cut},
        // Containers that hold no text subtitles, and pictures, which are never made text.
        {"timed text cut into AVI", mp4, "avi", Cut, "", "", {}},
        {"timed text cut into a transport stream", mp4, "ts", Cut, "", "", {}},
        {"broadcast pictures cut into mp4", ts, "mp4", Cut, "", "", {}},
        {"timed text cut into a sound file by a profile", mp4, "m4a", ProfileCut, "", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string extension = c.extension;
        const std::string out = freshFolder() + "/out." + extension;
        const bool removes = c.job == Removal || c.job == ReEncodedRemoval;
        const char *codec = c.job == ReEncodedCut || c.job == ReEncodedRemoval ? "mpeg4" : "";
        const bool sound = extension == "m4a";
        int r = MEDIA_OK;
        if (c.job == ProfileCut)
            r = convert(c.source, out, [&](MEDIA_HANDLE h) {
                int set = sound ? int(MEDIA_OK) : apiMediaConvertSetVcodec(h, "mpeg4");
                if (set > 0)
                    set = apiMediaConvertSetAcodec(h, "aac");
                return set > 0 ? apiMediaConvertSetCutTime(h, 13 * kSecond / 10, 35 * kSecond / 10) : set;
            });
        else if (c.job == Merge || c.job == ProfileMerge)
            r = join({{c.source, 0, 0}, {c.source, 0, 0}}, out, [&](MEDIA_HANDLE h) {
                const int set = c.job == Merge ? int(MEDIA_OK) : apiMediaJoinSetVideoCodec(h, "mpeg4");
                return set > 0 && c.job == ProfileMerge ? apiMediaJoinSetAudioCodec(h, "aac") : set;
            });
        else
            r = cutOrRemove(c.source, out, removes, removes ? 1320000 : 13 * kSecond / 10,
                            removes ? 2520000 : 35 * kSecond / 10, codec);
        ASSERT_EQ(r, MEDIA_OK);
        const Track track = readTrack(out);
        EXPECT_EQ(track.error, "");
        EXPECT_EQ(track.codec, c.codec);
        if (track.codec.empty())
            continue;
        EXPECT_EQ(track.language, c.language);
        // A track shown by default stays one. (The mp4 family's writer shows the one subtitle track of a
        // file by default, whatever it is told.)
        const bool movFamily = extension == "mp4" || extension == "mov" || extension == "m4v";
        EXPECT_EQ(track.isDefault, readTrack(c.source).isDefault || movFamily);
        ASSERT_EQ(track.cues.size(), c.cues.size());
        for (size_t i = 0; i < c.cues.size(); ++i) {
            SCOPED_TRACE("cue " + std::to_string(i));
            EXPECT_EQ(track.cues[i].text, c.cues[i].text);
            EXPECT_NEAR(track.cues[i].start, c.cues[i].start, 0.03);
            EXPECT_NEAR(track.cues[i].end, c.cues[i].end, 0.03);
        }
    }
}
