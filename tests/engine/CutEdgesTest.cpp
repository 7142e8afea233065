// Cuts where the file is not tidy: a slideshow's pictures seconds apart, whose sound a cut keeps from
// its start, and a Matroska file with a damaged cluster before the range.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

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
