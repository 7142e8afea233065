// Files whose timeline is untidy: a transport stream whose clock jumps (two recordings put together byte for
// byte), a long gap between pictures, and files that do not state their length (a WebM written as a
// stream, an unfinished Matroska recording).
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace enginetest;

namespace {

// 640 x 360 pictures at 25 fps with sound, 126 s: the 51st (at 2 s) stays on screen for 120 s, then the
// pictures come at the rate again.
std::string pictureGap()
{
    fixture::Spec spec;
    spec.width = 640;
    spec.height = 360;
    spec.duration = 126.0;
    spec.slowFromFrame = 50;
    spec.slowFactor = 3000;
    spec.slowForFrames = 1;
    return sharedFixture("picture-gap.mkv", spec);
}

// A Matroska recording of 10 s that was never finished: written as a stream, its last 40 % lost.
std::string unfinishedRecording()
{
    static const std::string path = [] {
        fixture::Spec spec;
        spec.duration = 10.0;
        spec.muxerOptions = {{"live", "1"}};
        const std::string whole = sharedFixture("recording-whole.mkv", spec);
        const std::string cut = freshFolder() + "/unfinished.mkv";
        EXPECT_TRUE(fixture::truncateCopy(whole, cut, 0.6));
        return cut;
    }();
    return path;
}

std::string shortClip(int width, int height)
{
    fixture::Spec spec;
    spec.width = width;
    spec.height = height;
    spec.duration = 2.0;
    return sharedFixture("short-" + std::to_string(width) + ".mp4", spec);
}

double probedDuration(const std::string &path)
{
    MEDIA_HANDLE h = MediaOpen(path.c_str());
    const double seconds = h ? double(MediaGetDuration(h)) / 1e6 : -1;
    MediaClose(h);
    return seconds;
}

// Where the data of a file ends, by ffprobe's own decoding: the last picture's time and one picture more.
double lastPictureEnd(const std::string &path)
{
    const std::vector<double> times = fixture::decodeFrameTimes(path);
    return times.empty() ? -1 : times.back() + 0.04;
}

// The growth of the process's peak resident memory while `job` runs (bytes).
int64_t peakGrowth(const std::function<void()> &job)
{
    auto field = [](const char *name) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(name, 0) == 0)
                return std::stoll(line.substr(std::strlen(name))) * 1024;
        return -1LL;
    };
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from what is resident now
    const int64_t before = field("VmRSS:");
    job();
    return field("VmHWM:") - before;
}

double streamDuration(const fixture::ProbeResult &p, const std::string &type)
{
    const auto streams = p.ofType(type);
    return streams.empty() ? -1 : streams.front().duration;
}

} // namespace

TEST(TimestampJump, ProbeReadsOneContinuousTimeline)
{
    // A clock far ahead, and a recorder restarted on the same clock (its times step back).
    fixture::Spec spec;
    spec.duration = 10.0;
    const std::string once = sharedFixture("clock-first.ts", spec);
    const std::string twice = freshFolder() + "/same-clock-twice.ts";
    {
        std::ofstream out(twice, std::ios::binary);
        for (int i = 0; i < 2; ++i) {
            std::ifstream in(once, std::ios::binary);
            out << in.rdbuf();
        }
    }
    for (const std::string &source : {fixture::clockJumpClip(), twice}) {
        SCOPED_TRACE(source);
        EXPECT_NEAR(probedDuration(source), 20.0, 0.2);
        // A picture after the jump is found where a player shows it.
        MEDIA_HANDLE h = MediaOpen(source.c_str());
        ASSERT_NE(h, nullptr);
        for (const auto &[seconds, stamp] : {std::pair{5.0, 125}, {15.0, 125}, {19.0, 225}}) {
            std::vector<uint8_t> bgra(160 * 90 * 4);
            ASSERT_EQ(MediaSnapshot(h, int64_t(seconds * 1e6), 160, 90, bgra.data(), 0), MEDIA_OK);
            EXPECT_EQ(fixture::readFrameIndex(imageFromBgra(bgra, 160, 90)), stamp)
                << "at " << seconds << " s";
        }
        MediaClose(h);
    }
}

TEST(TimestampJump, ConversionsAndCutsRunOnTheContinuousTimeline)
{
    const std::string source = fixture::clockJumpClip();
    const std::string folder = freshFolder();
    struct Case
    {
        const char *name;
        const char *codec; // nullptr: none asked (a copy, or a smart cut)
        int64_t start, end;
        std::vector<int> stamps;
        double seconds;
    };
    const Case cases[] = {
        {"whole copy", nullptr, 0, 0, concat(run(0, 249), run(0, 249)), 20.0},
        {"whole re-encode", "h264", 0, 0, concat(run(0, 249), run(0, 249)), 20.0},
        {"cut across the jump", nullptr, 8000000, 12000000, concat(run(200, 249), run(0, 49)), 4.0},
        {"cut after the jump, re-encoded", "h264", 14000000, 16000000, run(100, 149), 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder + "/" + c.name + ".mp4";
        ASSERT_EQ(convert(source, out,
                          [&](MEDIA_HANDLE h) {
                              int r = c.codec ? apiMediaConvertSetVcodec(h, c.codec) : 1;
                              return r > 0 && c.end > 0 ? apiMediaConvertSetCutTime(h, c.start, c.end) : r;
                          }),
                  MEDIA_OK);
        const fixture::ProbeResult p = fixture::probe(out);
        EXPECT_NEAR(p.duration, c.seconds, 0.15);
        EXPECT_NEAR(streamDuration(p, "video"), c.seconds, 0.1);
        EXPECT_NEAR(streamDuration(p, "audio"), c.seconds, 0.15);
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), c.stamps);
    }
}

// A job's peak growth: far below what buffering a gap's pictures takes (over 1 GB for the 120 s gap at
// 640 x 360), with room for the sanitizer build, which keeps up to 256 MB of freed memory aside.
constexpr int64_t kMostGrowth = 700LL << 20;

TEST(TimestampJump, ReEncodedJoinHoldsBothRecordingsInBoundedMemory)
{
    const std::string out = freshFolder() + "/joined.mp4";
    int result = 0;
    const int64_t growth = peakGrowth([&] {
        result = join({Clip{fixture::clockJumpClip()}, Clip{shortClip(160, 90)}}, out,
                      [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "mpeg4"); });
    });
    ASSERT_EQ(result, MEDIA_OK);
    EXPECT_LT(growth, kMostGrowth);
    const fixture::ProbeResult p = fixture::probe(out);
    EXPECT_NEAR(streamDuration(p, "video"), 22.0, 0.1);
    EXPECT_NEAR(streamDuration(p, "audio"), 22.0, 0.15);
    EXPECT_EQ(fixture::decodeAllFrameIndices(out), concat(concat(run(0, 249), run(0, 249)), run(0, 49)));
}

TEST(PictureGap, ReEncodedJobsHoldThePictureWithoutBufferingTheGap)
{
    const std::string folder = freshFolder();
    struct Case
    {
        const char *name;
        std::function<int(const std::string &)> run;
        double seconds;
    };
    const Case cases[] = {
        {"join.mp4",
         [](const std::string &out) {
             return join({Clip{pictureGap()}, Clip{shortClip(640, 360)}}, out,
                         [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "mpeg4"); });
         },
         128.0},
        {"convert.avi", // a container of one constant rate: the held picture is repeated
         [](const std::string &out) {
             return convert(pictureGap(), out,
                            [](MEDIA_HANDLE h) { return apiMediaConvertSetVcodec(h, "mpeg4"); });
         },
         126.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder + "/" + c.name;
        int result = 0;
        const int64_t growth = peakGrowth([&] { result = c.run(out); });
        ASSERT_EQ(result, MEDIA_OK);
        EXPECT_LT(growth, kMostGrowth);
        const fixture::ProbeResult p = fixture::probe(out);
        EXPECT_NEAR(p.duration, c.seconds, 0.2);
        EXPECT_NEAR(streamDuration(p, "audio"), c.seconds, 0.2);
        // The picture before the gap is what shows through it.
        const auto middle = fixture::decodeFrameAt(out, 60.0);
        ASSERT_TRUE(middle.has_value());
        EXPECT_EQ(fixture::readFrameIndex(*middle), 50);
    }
}

TEST(UnstatedLength, ProbeMeasuresTheLengthFromTheData)
{
    for (const std::string &source : {fixture::liveWebm(), unfinishedRecording()}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(fixture::probe(source).duration, 0) << "the fixture states its length";
        const double end = lastPictureEnd(source);
        ASSERT_GT(end, 1.0);
        EXPECT_NEAR(probedDuration(source), end, 0.1);
    }
}

TEST(UnstatedLength, WholeFileJobsOfALiveWebmKeepItsLength)
{
    const std::string source = fixture::liveWebm();
    const std::string folder = freshFolder();

    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, source.c_str()), 0);
    ASSERT_GT(apiMediaConvertSetOutputPath(h, (folder + "/whole.webm").c_str()), 0);
    ASSERT_EQ(apiMediaConvertStart(h), MEDIA_OK);
    EXPECT_NEAR(double(apiMediaConvertGetEndTime(h)) / 1e6, 4.0, 0.1);
    apiMediaConvertClose(h);
    EXPECT_NEAR(fixture::probe(folder + "/whole.webm").duration, 4.0, 0.1);

    const std::string joined = folder + "/joined.mkv";
    ASSERT_EQ(join({Clip{source}, Clip{shortClip(160, 90)}}, joined), MEDIA_OK);
    const fixture::ProbeResult p = fixture::probe(joined);
    EXPECT_NEAR(streamDuration(p, "video"), 6.0, 0.1);
    EXPECT_EQ(fixture::decodeAllFrameIndices(joined), concat(run(0, 99), run(0, 49)));
}

TEST(UnstatedLength, ACutPastTheDataOfAnUnfinishedRecordingEndsWhereTheDataDoes)
{
    const std::string source = unfinishedRecording();
    const double end = lastPictureEnd(source);
    ASSERT_LT(end, 6.9);
    const std::string out = freshFolder() + "/cut.mkv";
    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, source.c_str()), 0);
    ASSERT_GT(apiMediaConvertSetCutTime(h, 3000000, 7000000), 0);
    ASSERT_GT(apiMediaConvertSetOutputPath(h, out.c_str()), 0);
    ASSERT_EQ(apiMediaConvertStart(h), MEDIA_OK);
    EXPECT_NEAR(double(apiMediaConvertGetEndTime(h)) / 1e6, end, 0.1);
    apiMediaConvertClose(h);
    const int last = int(std::lround(end * 25)) - 1;
    EXPECT_EQ(fixture::decodeAllFrameIndices(out), run(75, last));
}
