// What a cut or a removal keeps of the source's streams with no format asked: the pictures of an Ogg
// video, every sound and subtitle track, VP8 alpha, the mov family's sample entry and the timecode
// track. Each output is probed with ffprobe and decoded.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <utility>

using namespace enginetest;

namespace {

constexpr int64_t kSecond = 1000000;

// A 4 s fixture of 25 fps pictures (key frames a second apart): cut 1.3 s .. 3.5 s takes pictures
// 33..87; removing 1.32 s .. 2.52 s leaves 0..32 and 63..99.
std::vector<int> cutPictures()
{
    return run(33, 87);
}
std::vector<int> removalPictures()
{
    return concat(run(0, 32), run(63, 99));
}

int cut(const std::string &source, const std::string &out, const std::function<int(MEDIA_HANDLE)> &more = {})
{
    return convert(source, out, [&](MEDIA_HANDLE h) {
        const int r = apiMediaConvertSetCutTime(h, 13 * kSecond / 10, 35 * kSecond / 10);
        return r > 0 && more ? more(h) : r;
    });
}

int removal(const std::string &source, const std::string &out)
{
    return join({{source, 0, uint64_t(132 * kSecond / 100)}, {source, uint64_t(252 * kSecond / 100), 0}}, out);
}

// The alpha of the first picture at each point, as libvpx decodes it; empty when it decodes no alpha.
std::vector<int> alphaAt(const std::string &path, const std::vector<std::pair<int, int>> &points)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return {};
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> format(
        raw, [](AVFormatContext *f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return {};
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return {};
    const AVCodecParameters *p = raw->streams[index]->codecpar;
    const AVCodec *codec = avcodec_find_decoder_by_name(p->codec_id == AV_CODEC_ID_VP8 ? "libvpx" : "libvpx-vp9");
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> decoder(
        avcodec_alloc_context3(codec), [](AVCodecContext *c) { avcodec_free_context(&c); });
    if (!codec || avcodec_parameters_to_context(decoder.get(), p) < 0 || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    std::unique_ptr<AVPacket, void (*)(AVPacket *)> packet(av_packet_alloc(), [](AVPacket *k) { av_packet_free(&k); });
    std::unique_ptr<AVFrame, void (*)(AVFrame *)> frame(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    while (av_read_frame(raw, packet.get()) >= 0) {
        const bool ours = packet->stream_index == index;
        if (ours)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (!ours || avcodec_receive_frame(decoder.get(), frame.get()) < 0)
            continue;
        if (frame->format != AV_PIX_FMT_YUVA420P)
            return {};
        std::vector<int> values;
        for (const auto &[x, y] : points)
            values.push_back(frame->data[3][y * frame->linesize[3] + x]);
        return values;
    }
    return {};
}

// Whether the first picture's left quarter is transparent and the rest opaque (lossy alpha is near).
bool stripeIsTransparent(const std::string &path)
{
    const std::vector<int> alpha = alphaAt(path, {{4, 45}, {120, 45}});
    return alpha.size() == 2 && alpha[0] < 16 && alpha[1] > 240;
}

} // namespace

TEST(OggVideo, CutsAndRemovalsKeepThePicturesAndASoundProfileTheSoundOnly)
{
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.videoCodec = "libtheora";
    spec.audio[0].codec = "libvorbis";
    const std::string source = sharedFixture("theora-vorbis-4s.ogg", spec);
    ASSERT_EQ(fixture::probe(source).count("video"), 1);

    const std::string folder = freshFolder();
    ASSERT_EQ(cut(source, folder + "/cut.ogg"), MEDIA_OK);
    ASSERT_EQ(removal(source, folder + "/removal.ogg"), MEDIA_OK);
    for (const auto &[name, pictures] :
         {std::pair{"cut.ogg", cutPictures()}, std::pair{"removal.ogg", removalPictures()}}) {
        SCOPED_TRACE(name);
        const fixture::ProbeResult probe = fixture::probe(folder + "/" + name);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        EXPECT_EQ(probe.ofType("video")[0].codecName, "theora");
        EXPECT_EQ(probe.count("audio"), 1);
        EXPECT_EQ(fixture::decodeAllFrameIndices(folder + "/" + name), pictures);
    }

    // An audio profile picks the sound's codec: the file holds the sound alone, as asked.
    ASSERT_EQ(cut(source, folder + "/sound.ogg", [](MEDIA_HANDLE h) { return apiMediaConvertSetAcodec(h, "libvorbis"); }),
              MEDIA_OK);
    const fixture::ProbeResult sound = fixture::probe(folder + "/sound.ogg");
    EXPECT_EQ(sound.count("video"), 0);
    EXPECT_EQ(sound.count("audio"), 1);
}

TEST(EveryTrack, ACutWithNoTrackChosenKeepsEverySoundAndSubtitleTrack)
{
    const std::string source = fixture::twoSoundTracksClip(4);
    const std::string folder = freshFolder();

    struct Case
    {
        const char *name;
        int audioIndex; // -1 = none chosen
        std::vector<std::string> sound;
        int subtitles;
    } cases[] = {
        {"no track chosen", -1, {"aac", "opus"}, 1},
        {"the commentary chosen", 2, {"opus"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder + "/" + std::to_string(c.audioIndex + 1) + ".mkv";
        ASSERT_EQ(cut(source, out,
                      [&](MEDIA_HANDLE h) {
                          return c.audioIndex >= 0 ? apiMediaConvertSetAudioIndex(h, c.audioIndex) : int(MEDIA_OK);
                      }),
                  MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        const auto sound = probe.ofType("audio");
        ASSERT_EQ(sound.size(), c.sound.size());
        for (size_t i = 0; i < sound.size(); ++i) {
            EXPECT_EQ(sound[i].codecName, c.sound[i]);
            // Each track holds the whole range, with its own tone.
            EXPECT_NEAR(fixture::countAudioSamples(out, int(i)) / 48000.0, 2.2, 0.05);
            EXPECT_GT(fixture::audioRms(out, 0.5, 2.0, int(i)), 0.15);
        }
        if (c.audioIndex < 0) {
            EXPECT_EQ(sound[0].language, "eng");
            EXPECT_EQ(sound[1].language, "ger");
            EXPECT_EQ(sound[1].title, "Kommentar");
        }
        const auto subtitles = probe.ofType("subtitle");
        ASSERT_EQ(int(subtitles.size()), c.subtitles);
        if (c.subtitles) {
            EXPECT_EQ(subtitles[0].language, "fre");
            EXPECT_EQ(subtitles[0].title, "Untertitel");
            // The cue on screen at the cut start (1.0 .. 1.8 s), and those of 2 s and 3 s.
            EXPECT_EQ(fixture::packetHashes(out, "subtitle").size(), 3u);
        }
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), cutPictures());
    }
}

TEST(EveryTrack, JoinsKeepEverySoundAndSubtitleTrackInStep)
{
    const std::string source = fixture::twoSoundTracksClip(4);
    fixture::Spec plain;
    plain.duration = 4.0;
    const std::string oneTrack = sharedFixture("one-sound-track-4s.mkv", plain);
    const std::string folder = freshFolder();
    const auto asks = [](const char *video, const char *audio) {
        return [=](MEDIA_HANDLE h) {
            int r = *video ? apiMediaJoinSetVideoCodec(h, video) : int(MEDIA_OK);
            return r > 0 && *audio ? apiMediaJoinSetAudioCodec(h, audio) : r;
        };
    };
    const std::vector<Clip> removal = {{source, 0, 1320000}, {source, 2520000, 0}};
    const std::vector<Clip> merge = {{source, 0, 0}, {source, 0, 0}};
    const std::vector<int> twice = concat(run(0, 99), run(0, 99));
    struct Case
    {
        const char *name;
        std::vector<Clip> clips;
        const char *video, *audio; // codecs asked ("": none)
        size_t tracks;             // sound tracks kept
        std::vector<double> cues;  // subtitle cues' start times
        std::vector<int> pictures;
    } cases[] = {
        {"removal copied", removal, "", "", 2, {0.0, 1.0, 1.32, 1.8}, removalPictures()},
        {"removal re-encoded", removal, "mpeg4", "", 2, {0.0, 1.0, 1.32, 1.8}, removalPictures()},
        {"merge copied", merge, "", "", 2, {0, 1, 2, 3, 4, 5, 6, 7}, twice},
        {"merge re-encoded", merge, "mpeg4", "", 2, {0, 1, 2, 3, 4, 5, 6, 7}, twice},
        // A sound format asked for is the main sound's alone; the subtitles still go along.
        {"merge with a sound codec asked", merge, "", "aac", 1, {0, 1, 2, 3, 4, 5, 6, 7}, twice},
        // Clips whose tracks differ share the main sound only.
        {"merge of unlike clips", {{source, 0, 0}, {oneTrack, 0, 0}}, "", "", 1, {}, twice},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder + "/" + std::to_string(n++) + ".mkv";
        ASSERT_EQ(join(c.clips, out, asks(c.video, c.audio)), MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        const auto sound = probe.ofType("audio");
        ASSERT_EQ(sound.size(), c.tracks);
        EXPECT_EQ(sound[0].language, "eng");
        EXPECT_EQ(sound[0].title, "Ton"); // what the track holds, copied or encoded
        const std::vector<int> pictures = fixture::decodeAllFrameIndices(out);
        EXPECT_EQ(pictures, c.pictures);
        const double length = double(c.pictures.size()) / 25;
        for (size_t i = 0; i < sound.size(); ++i) {
            SCOPED_TRACE("track " + std::to_string(i));
            // Each track runs with the pictures from the first to the last, its tone unbroken.
            const std::vector<double> times = fixture::packetDecodeTimes(out, "audio", int(i));
            ASSERT_FALSE(times.empty());
            EXPECT_NEAR(times.front(), 0.0, 0.03);
            // (The last clip keeps the little sound its file has past its last picture.)
            const double seconds = fixture::countAudioSamples(out, int(i)) / 48000.0;
            EXPECT_GT(seconds, length - 0.05);
            EXPECT_LT(seconds, length + 0.1);
            for (double at = 0.1; at + 0.2 < length; at += 0.4)
                EXPECT_GT(fixture::audioRms(out, at, at + 0.2, int(i)), 0.15) << at << " s";
        }
        if (c.tracks == 2) {
            EXPECT_EQ(sound[1].codecName, "opus");
            EXPECT_EQ(sound[1].language, "ger");
            EXPECT_EQ(sound[1].title, "Kommentar");
        }
        const auto subtitles = probe.ofType("subtitle");
        ASSERT_EQ(subtitles.size(), c.cues.empty() ? 0u : 1u);
        if (subtitles.empty())
            continue;
        EXPECT_EQ(subtitles[0].language, "fre");
        // Each clip's cues where its pictures are: a cue cut by a seam starts there. (The muxer may move
        // every stream on by the pictures' reordering delay, and the fixture's pictures start 7 ms after
        // its opus sound: within a quarter of a picture.)
        const std::vector<double> cues = fixture::packetDecodeTimes(out, "subtitle");
        ASSERT_EQ(cues.size(), c.cues.size());
        EXPECT_NEAR(cues[0], 0.0, 0.03);
        for (size_t i = 1; i < cues.size(); ++i)
            EXPECT_NEAR(cues[i] - cues[0], c.cues[i], 0.01) << "cue " << i;
    }
}

TEST(EveryTrack, DiscAndBroadcastSubpicturesGoWithCutsAndRemovals)
{
    // A DVD's subpictures in its program stream, a broadcast's subtitles in its transport stream: kept
    // in the same container by cuts and removals (with seams), each cue where its pictures are. Cue n
    // shows from n s for 0.8 s, as the subpicture states; the one on screen at a cut start (1.0 s, at
    // 1.3 s) shows from there. A broadcast page states no end (the next page replaces it): one begun
    // before a range is left out, one that begins with it is kept.
    fixture::Spec dvd;
    dvd.width = 320;
    dvd.height = 180;
    dvd.duration = 4.0;
    dvd.videoCodec = "mpeg2video";
    dvd.gopSize = 15;
    dvd.bFrames = 2;
    dvd.audio[0].codec = "mp2";
    dvd.subtitles = {fixture::SubtitleTrack{"dvd_subtitle", "", "eng"}};
    fixture::Spec broadcast;
    broadcast.duration = 4.0;
    broadcast.audio[0].codec = "mp2";
    broadcast.subtitles = {fixture::SubtitleTrack{"dvb_subtitle", "", "deu"}};
    const std::string vob = sharedFixture("subpictures.vob", dvd);
    const std::string ts = sharedFixture("subpictures.ts", broadcast);
    struct Case
    {
        const char *name;
        const std::string &source;
        const char *extension;
        bool removal;
        std::vector<double> cues; // start times after the first picture's
    };
    const std::vector<double> cut = {0.0, 0.7, 1.7}, removal = {0.0, 1.0, 1.3, 1.8};
    const Case cases[] = {
        {"DVD cut", vob, "vob", false, cut},
        {"DVD removal", vob, "vob", true, removal},
        {"DVD cut into Matroska", vob, "mkv", false, cut},
        {"broadcast cut", ts, "ts", false, {0.7, 1.7}},
        {"broadcast removal", ts, "ts", true, {0.0, 1.0, 1.8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = freshFolder() + "/out." + c.extension;
        std::string log;
        ASSERT_EQ(traced(
                      [&] {
                          return cutOrRemove(c.source, out, c.removal, 1300000, c.removal ? 2500000 : 3500000,
                                             "");
                      },
                      log),
                  MEDIA_OK);
        EXPECT_EQ(log.find("re-encoded"), std::string::npos) << log;
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        const auto subtitles = probe.ofType("subtitle");
        ASSERT_EQ(subtitles.size(), 1u);
        EXPECT_EQ(subtitles[0].codecName, fixture::probe(c.source).ofType("subtitle").at(0).codecName);
        // (A program stream states no language.)
        EXPECT_EQ(subtitles[0].language, c.source == vob ? "" : "deu");
        const std::vector<double> pictures = fixture::decodeFrameTimes(out);
        ASSERT_FALSE(pictures.empty());
        const std::vector<double> cues = fixture::packetDecodeTimes(out, "subtitle");
        ASSERT_EQ(cues.size(), c.cues.size());
        for (size_t i = 0; i < cues.size(); ++i)
            EXPECT_NEAR(cues[i] - pictures.front(), c.cues[i], 0.03) << "cue " << i;
        EXPECT_EQ(fixture::decodeErrors(out), "");
    }
}

// Pieces of an mp4 with timed text join back with it. Its entry comes back from every copy with one
// more bit-rate box that the writer adds, so the pieces' entries differed and the join left the track
// out.
TEST(EveryTrack, PiecesOfAnMp4WithTimedTextJoinBackWithTheirCues)
{
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.subtitles = {fixture::SubtitleTrack{"mov_text", "", "fre"}};
    const std::string source = sharedFixture("timed-text-4s.mp4", spec);
    const std::string folder = freshFolder();
    const std::string first = folder + "/1.mp4", second = folder + "/2.mp4", joined = folder + "/joined.mp4";
    const auto range = [](int64_t from, int64_t to) {
        return [=](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, from, to); };
    };
    ASSERT_EQ(convert(source, first, range(0, 2 * kSecond)), MEDIA_OK);
    ASSERT_EQ(convert(source, second, range(2 * kSecond, 4 * kSecond)), MEDIA_OK);
    // Bit-rate boxes in the timed-text entry as the reader hands it on: the writer's own only.
    const auto rateBoxes = [](const std::string &path) {
        AVFormatContext *raw = nullptr;
        if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
            return -1;
        int boxes = -1;
        for (unsigned i = 0; i < raw->nb_streams; ++i) {
            const AVCodecParameters *p = raw->streams[i]->codecpar;
            if (p->codec_id != AV_CODEC_ID_MOV_TEXT)
                continue;
            const std::string entry(reinterpret_cast<const char *>(p->extradata), size_t(p->extradata_size));
            boxes = 0;
            for (size_t at = entry.find("btrt"); at != std::string::npos; at = entry.find("btrt", at + 4))
                ++boxes;
        }
        avformat_close_input(&raw);
        return boxes;
    };
    EXPECT_EQ(rateBoxes(first), rateBoxes(source));
    EXPECT_EQ(rateBoxes(second), rateBoxes(source));

    ASSERT_EQ(join({{first, 0, 0}, {second, 0, 0}}, joined), MEDIA_OK);
    const auto subtitles = fixture::probe(joined).ofType("subtitle");
    ASSERT_EQ(subtitles.size(), 1u);
    EXPECT_EQ(subtitles[0].language, "fre");
    // Every cue where the source has it.
    const std::vector<double> expected = fixture::packetDecodeTimes(source, "subtitle");
    const std::vector<double> cues = fixture::packetDecodeTimes(joined, "subtitle");
    ASSERT_EQ(cues.size(), expected.size());
    for (size_t i = 0; i < cues.size(); ++i)
        EXPECT_NEAR(cues[i], expected[i], 0.01) << "cue " << i;
    EXPECT_EQ(fixture::decodeAllFrameIndices(joined), run(0, 99));
}

// A camera splits one recording into chapter files of the same tracks, each with its telemetry in a data
// track; the user joins them back, or removes a part of one. Every data packet of the kept ranges goes
// with its pictures, once, and the tracks keep their handler names; clips whose data tracks differ are
// joined without them.
TEST(EveryTrack, JoinsKeepTheDataTracksOfLikeClipsWithTheirPictures)
{
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.videoTags = {{"handler_name", "GoPro AVC"}};
    spec.audio[0].title = "GoPro AAC";
    spec.data = {fixture::DataTrack{"gpmd", 0.5, "GoPro MET"}};
    const std::string first = sharedFixture("telemetry-chapter1-4s.mp4", spec);
    spec.audio[0].toneHz = 660; // the next chapter
    const std::string second = sharedFixture("telemetry-chapter2-4s.mp4", spec);
    spec.data.clear();
    const std::string without = sharedFixture("no-telemetry-4s.mp4", spec);
    const std::vector<std::string> packets = fixture::packetHashes(first, "data");
    const std::vector<double> times = fixture::packetDecodeTimes(first, "data");
    ASSERT_EQ(packets.size(), 8u);
    ASSERT_EQ(fixture::packetHashes(second, "data"), packets); // each chapter's telemetry counts from 0
    const auto pick = [](const auto &all, std::vector<size_t> which) {
        std::remove_cvref_t<decltype(all)> some;
        for (size_t i : which)
            some.push_back(all[i]);
        return some;
    };
    const auto both = [](auto a, const auto &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto later = [](std::vector<double> ts, double by) {
        for (double &t : ts)
            t += by;
        return ts;
    };

    const std::vector<Clip> chapters = {{first, 0, 0}, {second, 0, 0}};
    // 0 .. 1.32 s and 2.52 s on: the packets of 0, 0.5 and 1 s, then those of 3 and 3.5 s 1.2 s earlier.
    const std::vector<Clip> removal = {{first, 0, 132 * kSecond / 100}, {first, 252 * kSecond / 100, 0}};
    const std::vector<size_t> kept = {0, 1, 2, 6, 7};
    struct Case
    {
        const char *name;
        std::vector<Clip> clips;
        const char *video; // codec asked ("": none)
        std::vector<std::string> packets;
        std::vector<double> times;
        std::vector<int> pictures;
    } cases[] = {
        {"chapters copied", chapters, "", both(packets, packets), both(times, later(times, 4.0)),
         concat(run(0, 99), run(0, 99))},
        {"chapters re-encoded", chapters, "mpeg4", both(packets, packets), both(times, later(times, 4.0)),
         concat(run(0, 99), run(0, 99))},
        {"removal copied", removal, "", pick(packets, kept),
         both(pick(times, {0, 1, 2}), later(pick(times, {6, 7}), -1.2)), removalPictures()},
        {"removal re-encoded", removal, "mpeg4", pick(packets, kept),
         both(pick(times, {0, 1, 2}), later(pick(times, {6, 7}), -1.2)), removalPictures()},
        // Unlike clips: the join goes on without the telemetry.
        {"chapter and a clip without data", {{first, 0, 0}, {without, 0, 0}}, "", {}, {},
         concat(run(0, 99), run(0, 99))},
    };
    const std::string folder = freshFolder();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder + "/" + std::to_string(n++) + ".mp4";
        std::string log;
        ASSERT_EQ(traced(
                      [&] {
                          return join(c.clips, out, [&](MEDIA_HANDLE h) {
                              return *c.video ? apiMediaJoinSetVideoCodec(h, c.video) : int(MEDIA_OK);
                          });
                      },
                      log),
                  MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), c.pictures);
        EXPECT_EQ(fixture::decodeErrors(out), "");
        if (!*c.video) { // copied tracks keep their names
            EXPECT_EQ(probe.ofType("video")[0].handlerName, "GoPro AVC");
            EXPECT_EQ(probe.ofType("audio")[0].handlerName, "GoPro AAC");
        }
        const auto data = probe.ofType("data");
        if (c.packets.empty()) {
            EXPECT_TRUE(data.empty());
            EXPECT_NE(log.find("other data tracks"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(data.size(), 1u);
        if (data.size() != 1)
            continue;
        EXPECT_EQ(data[0].codecTag, "gpmd");
        EXPECT_EQ(data[0].handlerName, "GoPro MET");
        EXPECT_EQ(fixture::packetHashes(out, "data"), c.packets);
        const std::vector<double> written = fixture::packetDecodeTimes(out, "data");
        ASSERT_EQ(written.size(), c.times.size());
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_NEAR(written[i], c.times[i], 0.01) << "packet " << i;
    }
}

namespace {

enum Carried { Alpha, SampleEntry, Timecode };

// Cuts (re-encoded and copied where the kind allows) and a removal of a 4 s fixture of the kind, each
// output probed for what it carries and decoded picture by picture.
void expectCarriedThrough(Carried kind)
{
    fixture::Spec spec;
    spec.duration = 4.0;
    std::string name;
    switch (kind) {
    case Alpha:
        spec.videoCodec = "libvpx";
        spec.pixelFormat = "yuva420p";
        spec.alphaStripe = true;
        spec.audio.clear(); // an overlay clip
        name = "vp8-alpha-4s.webm";
        break;
    case SampleEntry:
        spec.videoCodec = "libx265";
        spec.videoCodecTag = "hvc1";
        name = "hevc-hvc1-4s.mp4";
        break;
    case Timecode:
        spec.videoTags = {{"timecode", "01:00:00:00"}};
        name = "timecode-4s.mov";
        break;
    }
    const std::string source = sharedFixture(name, spec);
    if (kind == Alpha)
        ASSERT_TRUE(stripeIsTransparent(source));
    if (kind == SampleEntry)
        ASSERT_EQ(fixture::probe(source).ofType("video")[0].codecTag, "hvc1");

    struct Case
    {
        const char *name;
        bool removal;
        int64_t start, end; // a cut's range
        std::string timecode;
    } cases[] = {
        {"cut", false, 13 * kSecond / 10, 35 * kSecond / 10, "01:00:01:08"},
        {"cut on key frames", false, kSecond, 3 * kSecond, "01:00:01:00"},
        {"removal", true, 0, 0, "01:00:00:00"},
    };
    const std::string folder = freshFolder();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder + "/" + std::to_string(++n) + name.substr(name.rfind('.'));
        std::string log;
        ASSERT_EQ(traced(
                      [&] {
                          return c.removal ? removal(source, out)
                                           : convert(source, out, [&](MEDIA_HANDLE h) {
                                                 return apiMediaConvertSetCutTime(h, c.start, c.end);
                                             });
                      },
                      log),
                  MEDIA_OK);
        // The timecode goes with the pictures: the account of the job must not say it was dropped.
        EXPECT_EQ(log.find("cannot hold stream"), std::string::npos) << log;
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        const fixture::ProbeStream video = probe.ofType("video")[0];
        const int first = int((c.start * 25 + kSecond - 1) / kSecond);
        const int last = int((c.end * 25 + kSecond - 1) / kSecond) - 1;
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), c.removal ? removalPictures() : run(first, last));
        switch (kind) {
        case Alpha:
            EXPECT_TRUE(video.tags.count("ALPHA_MODE") || video.tags.count("alpha_mode")) << "the alpha flag";
            EXPECT_TRUE(stripeIsTransparent(out));
            break;
        case SampleEntry: EXPECT_EQ(video.codecTag, "hvc1"); break;
        case Timecode: {
            const auto data = probe.ofType("data");
            ASSERT_EQ(data.size(), 1u);
            EXPECT_EQ(data[0].codecTag, "tmcd");
            EXPECT_EQ(data[0].tags.count("timecode") ? data[0].tags.at("timecode") : std::string(), c.timecode);
        }
        }
    }
}

} // namespace

TEST(CarriedThrough, VpxAlphaSurvivesCutsAndRemovals)
{
    expectCarriedThrough(Alpha);
}

TEST(CarriedThrough, TheSampleEntrySurvivesCutsAndRemovals)
{
    expectCarriedThrough(SampleEntry);
}

TEST(CarriedThrough, TheTimecodeTrackStartsAtTheFirstPictureKept)
{
    expectCarriedThrough(Timecode);
}
