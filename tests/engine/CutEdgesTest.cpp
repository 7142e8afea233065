// Cuts where the file is not tidy: a slideshow's pictures seconds apart, whose sound a cut keeps from
// its start, Matroska files with a damaged cluster before the range, and a DVD's program stream whose
// demuxer gives two sound packets one time.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace enginetest;

namespace {

int withCodec(MEDIA_HANDLE h, const char *codec, int64_t start, int64_t end)
{
    if (*codec && apiMediaConvertSetVcodec(h, codec) != MEDIA_OK)
        return MEDIA_ERR_ARGUMENT;
    return apiMediaConvertSetCutTime(h, start, end);
}

} // namespace

TEST(Slideshow, ACutKeepsAllTheSoundOfItsRange)
{
    // One picture a second, a key frame every 5 s, and a tone throughout.
    fixture::Spec spec;
    spec.fpsNum = 1;
    spec.duration = 10.0;
    spec.gopSize = 5;
    const std::string source = sharedFixture("slideshow.mp4", spec);
    // 2.5-7.5 s: no codec (the pictures up to the key frame at 5 s encoded, the rest copied), and
    // re-encoded.
    for (const char *codec : {"", "h264"}) {
        SCOPED_TRACE(*codec ? codec : "no codec");
        const std::string out = freshFolder() + "/cut.mp4";
        ASSERT_EQ(convert(source, out, [&](MEDIA_HANDLE h) { return withCodec(h, codec, 2500000, 7500000); }),
                  MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("audio"), 1);
        EXPECT_NEAR(probe.ofType("audio").at(0).duration, 5.0, 0.05);
        EXPECT_GT(fixture::audioRms(out, 0.0, 0.5), 0.1);
        EXPECT_GT(fixture::audioRms(out, 4.5, 4.95), 0.1);
        // The pictures that start in the range, each at its own time.
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), run(3, 7));
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        ASSERT_EQ(times.size(), 5u);
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], 0.5 + double(i), 0.01);
    }
}

TEST(DamagedCluster, ACutAfterItHoldsTheIntactRange)
{
    // 10 s of Matroska with one key frame, B-frames in a pyramid, and 5 KB of noise over its data from
    // 4 s: the demuxer skips to the next cluster at 5 s, and the pictures after the gap refer to ones
    // lost in it.
    fixture::Spec spec;
    spec.duration = 10.0;
    spec.gopSize = 250;
    spec.x264Preset = "veryfast";
    const std::string whole = sharedFixture("one-key-frame.mkv", spec);
    const std::string source = freshFolder() + "/damaged.mkv";
    ASSERT_TRUE(fixture::damageCopy(whole, source, 4.0, 5000));
    struct Range
    {
        int64_t start, end;
    };
    for (const Range &range : {Range{5000000, 9000000}, Range{6000000, 9000000}}) {
        for (const char *codec : {"", "h264"}) {
            SCOPED_TRACE(std::to_string(range.start) + (*codec ? " re-encoded" : " no codec"));
            const std::string out = freshFolder() + "/cut.mkv";
            ASSERT_EQ(convert(source, out,
                              [&](MEDIA_HANDLE h) { return withCodec(h, codec, range.start, range.end); }),
                      MEDIA_OK);
            // From 6 s on every picture is whole; the few decoded from what the gap left out show what
            // the decoder makes of them, as in a whole export.
            const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
            ASSERT_GE(frames.size(), 75u);
            EXPECT_LE(frames.size(), size_t((range.end - range.start) / 40000));
            // Re-encoded, every stamp reads; cut without a codec, the range holds no key frame, so all of
            // it is a seam held to the source's rate, where a stamp may blur past reading.
            const std::vector<int> tail(frames.end() - 75, frames.end());
            if (*codec) {
                EXPECT_EQ(tail, run(150, 224));
            } else {
                const std::vector<int> want = run(150, 224);
                size_t read = 0;
                for (size_t i = 0; i < tail.size(); ++i)
                    read += tail[i] == want[i];
                EXPECT_GE(read, tail.size() * 9 / 10) << ::testing::PrintToString(tail);
                EXPECT_EQ(tail.front(), 150);
            }
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            ASSERT_EQ(probe.count("audio"), 1);
            const double length = double(range.end - range.start) / 1e6;
            EXPECT_NEAR(probe.duration, length, 0.1);
            EXPECT_GT(fixture::audioRms(out, 0.2, length - 0.1), 0.1);
        }
    }
}

TEST(DamagedCluster, LargeDamageIsSkippedInACutAsInAWholeExport)
{
    // 14 s in clusters of a second, one key frame, and 20 KB of noise from 6 s: the demuxer finds its
    // way back at a later cluster and the pictures after it refer to ones lost in the gap. A cut after
    // the damage holds what a whole export holds over its range, picture for picture.
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 14.0;
    spec.gopSize = 250;
    spec.x264Preset = "veryfast";
    spec.noiseFromFrame = 0;
    spec.muxerOptions = {{"cluster_time_limit", "1000"}};
    const std::string whole = sharedFixture("one-key-frame-14s.mkv", spec);
    const std::string source = freshFolder() + "/damaged.mkv";
    ASSERT_TRUE(fixture::damageCopy(whole, source, 6.0, 20000));
    const std::string wholeExport = freshFolder() + "/whole.mkv";
    ASSERT_EQ(convert(source, wholeExport, [](MEDIA_HANDLE h) { return apiMediaConvertSetVcodec(h, "h264"); }),
              MEDIA_OK);
    const std::vector<int> wholeFrames = fixture::decodeAllFrameIndices(wholeExport);
    const std::vector<double> wholeTimes = fixture::decodeFrameTimes(wholeExport);
    ASSERT_EQ(wholeFrames.size(), wholeTimes.size());
    std::vector<int> inRange;
    for (size_t i = 0; i < wholeFrames.size(); ++i)
        if (wholeTimes[i] >= 8.0 - 0.01 && wholeTimes[i] < 11.0 - 0.01)
            inRange.push_back(wholeFrames[i]);
    ASSERT_EQ(inRange.size(), 75u);
    for (const char *codec : {"", "h264"}) {
        SCOPED_TRACE(*codec ? "re-encoded" : "no codec");
        const std::string out = freshFolder() + "/cut.mkv";
        MEDIA_HANDLE h = apiMediaConvertCreate();
        ASSERT_EQ(apiMediaConvertSetInputMedia(h, source.c_str()), MEDIA_OK);
        ASSERT_EQ(withCodec(h, codec, 8000000, 11000000), MEDIA_OK);
        ASSERT_EQ(apiMediaConvertSetOutputPath(h, out.c_str()), MEDIA_OK);
        const int result = apiMediaConvertStart(h);
        const int cause = apiMediaConvertGetErrorCause(h);
        apiMediaConvertClose(h);
        ASSERT_EQ(result, MEDIA_OK) << "cause " << cause;
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), inRange);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_NEAR(probe.duration, 3.0, 0.1);
        EXPECT_GT(fixture::audioRms(out, 0.2, 2.9), 0.1);
    }
}

// A DVD's MPEG-2 and AC-3 in a program stream (GOPs of 15 with B-frames, as DVDs hold them), whose
// demuxer gives some AC-3 packets the time of the one before.
std::string dvdClip()
{
    fixture::Spec spec;
    spec.duration = 12.0;
    spec.videoCodec = "mpeg2video";
    spec.gopSize = 15;
    spec.bFrames = 2;
    spec.videoBitrate = 1500000;
    spec.audio[0].codec = "ac3";
    spec.audio[0].bitRate = 448000;
    return sharedFixture("dvd.vob", spec);
}

TEST(ProgramStream, ADvdCutKeepsItsPicturesAndSoundInOrder)
{
    const std::string source = dvdClip();
    const std::vector<double> sound = fixture::packetDecodeTimes(source, "audio");
    int repeated = 0;
    for (size_t i = 1; i < sound.size(); ++i)
        repeated += sound[i] == sound[i - 1];
    ASSERT_GT(repeated, 0) << "the fixture no longer shows the quirk";
    for (const char *extension : {"vob", "mpg", "mp4"}) {
        SCOPED_TRACE(extension);
        const std::string out = freshFolder() + "/cut." + extension;
        MEDIA_HANDLE h = apiMediaConvertCreate();
        ASSERT_EQ(apiMediaConvertSetInputMedia(h, source.c_str()), MEDIA_OK);
        ASSERT_EQ(apiMediaConvertSetCutTime(h, 2300000, 8500000), MEDIA_OK);
        ASSERT_EQ(apiMediaConvertSetOutputPath(h, out.c_str()), MEDIA_OK);
        const int result = apiMediaConvertStart(h);
        const int cause = apiMediaConvertGetErrorCause(h);
        apiMediaConvertClose(h);
        ASSERT_EQ(result, MEDIA_OK) << "cause " << cause;
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        ASSERT_EQ(probe.count("audio"), 1);
        EXPECT_EQ(probe.ofType("audio")[0].codecName, "ac3");
        EXPECT_NEAR(probe.ofType("audio")[0].duration, 6.2, 0.2);
        // 2.3 s is picture 57.5: the first picture that starts in the range is 58.
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), run(58, 212));
        EXPECT_GT(fixture::audioRms(out, 0.2, 6.0), 0.1);
    }
}

TEST(ProgramStream, H264WhosePacketsLackTimestampsKeepsEveryPictureWhenReencoded)
{
    // Small pictures: a program stream packs several in one packet and times only the first, so most
    // pictures come without a timestamp.
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.gopSize = 50;
    spec.bFrames = 2;
    spec.audio[0].codec = "mp2";
    const std::string source = sharedFixture("h264-program-stream.mpg", spec);
    const std::vector<double> times = fixture::packetDecodeTimes(source, "video");
    ASSERT_EQ(times.size(), 100u);
    ASSERT_GT(std::count_if(times.begin(), times.end(), [](double t) { return std::isnan(t); }), 10)
        << "the fixture no longer shows the quirk";

    const std::string folder = freshFolder();
    ASSERT_EQ(convert(source, folder + "/whole.mp4", [](MEDIA_HANDLE h) { return withCodec(h, "libx264", 0, 0); }),
              MEDIA_OK);
    EXPECT_EQ(fixture::decodeAllFrameIndices(folder + "/whole.mp4"), run(0, 99));
    ASSERT_EQ(convert(source, folder + "/cut.mp4",
                      [](MEDIA_HANDLE h) { return withCodec(h, "libx264", 1000000, 3000000); }),
              MEDIA_OK);
    EXPECT_EQ(fixture::decodeAllFrameIndices(folder + "/cut.mp4"), run(25, 74));
    ASSERT_EQ(join({{source, 0, 1000000}, {source, 2000000, 0}}, folder + "/removal.mp4",
                   [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "libx264"); }),
              MEDIA_OK);
    EXPECT_EQ(fixture::decodeAllFrameIndices(folder + "/removal.mp4"), concat(run(0, 24), run(50, 99)));
}

TEST(ProgramStream, ReencodedJoinsAndCutsKeepEveryPictureToTheEndOfEachClip)
{
    // A program stream of small pictures times only the first that starts in each packet, its last ones
    // included: they must count in its length, or the end of every clip of the whole file is cut away.
    // Beside it, streams timed throughout: big pictures in a program stream, a DVD, a transport stream.
    struct Case
    {
        const char *name;
        const char *extension;
        const char *audio;
        bool noise;  // big pictures: noise in the lower half, every one different
        int untimed; // whether most pictures come without times; -1: not checked
    };
    const Case cases[] = {
        {"H.264 of small pictures in a program stream", "mpg", "mp2", false, 1},
        {"H.264 of big pictures in a program stream", "mpg", "mp2", true, 0},
        {"H.264 in a transport stream", "ts", "ac3", false, 0},
        {"DVD", "vob", "ac3", false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string source;
        if (std::string(c.extension) == "vob") {
            source = dvdClip();
        } else {
            fixture::Spec spec;
            spec.width = 320;
            spec.height = 180;
            spec.duration = 12.0;
            spec.gopSize = 50;
            spec.bFrames = 3;
            spec.noiseFromFrame = c.noise ? 0 : -1;
            spec.audio[0].codec = c.audio;
            source = sharedFixture(std::string(c.noise ? "noisy" : "small") + "-h264-b3." + c.extension, spec);
        }
        if (c.untimed >= 0) {
            const std::vector<double> times = fixture::packetDecodeTimes(source, "video");
            ASSERT_EQ(times.size(), 300u);
            const long missing = std::count_if(times.begin(), times.end(), [](double t) { return std::isnan(t); });
            if (c.untimed)
                ASSERT_GT(missing, 30) << "the fixture no longer shows the quirk";
            else // (a program stream's writer leaves the odd big picture untimed)
                ASSERT_LE(missing, 2);
        }
        const std::string folder = freshFolder();
        auto reencode = [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "libx264"); };
        // 4.1-7.3 s removed: pictures 0-102 and 183-299 stay.
        ASSERT_EQ(join({{source, 0, 4100000}, {source, 7300000, 0}}, folder + "/removal.mp4", reencode), MEDIA_OK);
        EXPECT_EQ(fixture::decodeAllFrameIndices(folder + "/removal.mp4"), concat(run(0, 102), run(183, 299)));
        ASSERT_EQ(join({{source, 0, 0}, {source, 0, 0}}, folder + "/twice.mp4", reencode), MEDIA_OK);
        EXPECT_EQ(fixture::decodeAllFrameIndices(folder + "/twice.mp4"), concat(run(0, 299), run(0, 299)));
        ASSERT_EQ(convert(source, folder + "/end.mp4",
                          [](MEDIA_HANDLE h) { return withCodec(h, "libx264", 7300000, 0); }),
                  MEDIA_OK);
        EXPECT_EQ(fixture::decodeAllFrameIndices(folder + "/end.mp4"), run(183, 299));
    }
}
