// With no codec set and no picture edit, a cut and a removal copy the picture as stored and encode only
// its seams: a turned picture keeps its rotation flag (seams in the stored orientation), and sound that
// must be re-encoded (PCM, FLAC) is re-encoded on its own beside the copied pictures.
#include "engine/EngineLog.h"
#include "media/MediaJoin.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace enginetest;

namespace {

constexpr int kFps = 25;
constexpr int kGop = 2 * kFps; // key frames every 2 s, B-frames between
constexpr int kFrames = 12 * kFps;
constexpr double kSeconds = double(kFrames) / kFps;

int64_t frameTime(int frame)
{
    return int64_t(frame) * 1000000 / kFps;
}

fixture::Spec longGop(const char *codec)
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = kSeconds;
    spec.gopSize = kGop;
    spec.bFrames = 2;
    spec.videoCodec = codec;
    return spec;
}

int cutFrames(const std::string &source, const std::string &out, int first, int end, const char *codec,
              std::string &log)
{
    return traced(
        [&] {
            return convert(source, out, [&](MEDIA_HANDLE h) {
                int r = apiMediaConvertSetCutTime(h, frameTime(first), frameTime(end));
                return r > 0 && codec ? apiMediaConvertSetVcodec(h, codec) : r;
            });
        },
        log);
}

// Joins ranges of frames [first, end) (end 0 = to the file's end) as the windows' removals do: codec
// "copy" (the source's where a stream cannot be copied), or the video in `codec`.
int joinFrames(const std::string &source, const std::vector<std::pair<int, int>> &ranges,
               const std::string &out, const char *codec, std::string &log)
{
    std::vector<Clip> clips;
    for (auto [first, end] : ranges)
        clips.push_back({source, uint64_t(frameTime(first)), uint64_t(end > 0 ? frameTime(end) : 0)});
    return traced(
        [&] {
            return join(clips, out, [&](MEDIA_HANDLE h) {
                const int r = apiMediaJoinSetVideoCodec(h, codec ? codec : "copy");
                return r > 0 ? apiMediaJoinSetAudioCodec(h, "copy") : r;
            });
        },
        log);
}

std::vector<int> framesOf(const std::vector<std::pair<int, int>> &ranges)
{
    std::vector<int> frames;
    for (auto [first, end] : ranges)
        for (int i = first; i < (end > 0 ? end : kFrames); ++i)
            frames.push_back(i);
    return frames;
}

// The packets from each range's first key frame to its last.
size_t betweenKeyFrames(const std::vector<std::pair<int, int>> &ranges)
{
    size_t between = 0;
    for (auto [first, end] : ranges) {
        const int firstKey = (first + kGop - 1) / kGop * kGop;
        between += size_t(std::max(0, (end > 0 ? end : kFrames) / kGop * kGop - firstKey));
    }
    return between;
}

} // namespace

TEST(CopiedAsStored, TurnedPicturesAreCopiedWithTheirRotationAndTheirSeamsEncodedAsStored)
{
    struct Case
    {
        const char *codec;
        const char *pixelFormat; // empty: the codec's 4:2:0
        const char *extension;
        const char *reencodeCodec; // today's re-encoding job
    };
    // A phone's HEVC Main 10 in mov, and H.264 in mp4, each turned a quarter.
    const Case cases[] = {
        {"libx265", "yuv420p10le", "mov", "hevc"},
        {"libx264", "", "mp4", "h264"},
    };
    // A cut, and a removal, every edge between key frames.
    const std::vector<std::vector<std::pair<int, int>>> jobs = {{{63, 262}}, {{0, 113}, {187, 0}}};
    for (const Case &c : cases) {
        fixture::Spec spec = longGop(c.codec);
        spec.pixelFormat = c.pixelFormat;
        spec.displayRotation = 90;
        const std::string source = sharedFixture(std::string("turned-") + c.codec + "." + c.extension, spec);
        for (const auto &ranges : jobs) {
            SCOPED_TRACE(std::string(c.codec) + (ranges.size() == 1 ? " cut" : " removal"));
            const std::string folder = freshFolder();
            const std::string ours = folder + "/ours." + c.extension;
            const std::string upright = folder + "/upright." + c.extension;
            std::string log, reencodeLog;
            if (ranges.size() == 1) {
                const auto [first, end] = ranges.front();
                ASSERT_EQ(cutFrames(source, ours, first, end, nullptr, log), MEDIA_OK) << log;
                ASSERT_EQ(cutFrames(source, upright, first, end, c.reencodeCodec, reencodeLog), MEDIA_OK);
                EXPECT_NE(log.find("video smart cut"), std::string::npos) << log;
            } else {
                ASSERT_EQ(joinFrames(source, ranges, ours, nullptr, log), MEDIA_OK) << log;
                ASSERT_EQ(joinFrames(source, ranges, upright, c.reencodeCodec, reencodeLog), MEDIA_OK);
                EXPECT_NE(log.find("by stream copy"), std::string::npos) << log;
            }
            EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;

            // Stored as the source is, turned by its flag; the re-encoding job's upright, with none.
            const fixture::ProbeResult a = fixture::probe(ours), b = fixture::probe(upright);
            ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
            const fixture::ProbeStream video = a.ofType("video").at(0);
            EXPECT_EQ(video.rotation, 90);
            EXPECT_EQ(video.width, 320);
            EXPECT_EQ(video.height, 180);
            EXPECT_EQ(video.pixFmt, spec.pixelFormat.empty() ? "yuv420p" : spec.pixelFormat);
            EXPECT_EQ(b.ofType("video").at(0).rotation, 0);
            EXPECT_EQ(b.ofType("video").at(0).width, 180);

            // The same pictures: stamped as stored, every one, decoding cleanly across the seams;
            // turned by the flag, the re-encoding job's pictures (those on each side of every seam and
            // key frame, and between).
            const std::vector<int> expected = framesOf(ranges);
            EXPECT_EQ(fixture::decodeAllFrameIndices(ours), expected);
            EXPECT_EQ(fixture::decodeErrors(ours), "");
            EXPECT_GE(copiedPackets(source, ours), betweenKeyFrames(ranges));
            for (size_t i = 0; i < expected.size(); i += 7) {
                const double t = double(i) / kFps;
                const auto turned = fixture::decodeFrameAt(ours, t, "transpose=clock");
                const auto reference = fixture::decodeFrameAt(upright, t);
                ASSERT_TRUE(turned && reference) << "output frame " << i;
                EXPECT_GT(psnr(*reference, *turned), 30.0) << "output frame " << i;
            }
            EXPECT_NEAR(a.ofType("audio").at(0).duration, b.ofType("audio").at(0).duration, 0.05);
        }
    }
}

TEST(CopiedAsStored, TurnedPicturesGoingWhereNoRotationIsStoredAreMadeUpright)
{
    // Matroska keeps no display matrix here: a copy would show the picture on its side.
    fixture::Spec spec = longGop("libx264");
    spec.displayRotation = 90;
    const std::string source = sharedFixture("turned-libx264.mp4", spec);
    const std::string out = freshFolder() + "/cut.mkv";
    std::string log;
    ASSERT_EQ(cutFrames(source, out, 63, 262, nullptr, log), MEDIA_OK) << log;
    EXPECT_NE(log.find("cannot store the picture's rotation"), std::string::npos) << log;
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.ofType("video").at(0).rotation, 0);
    EXPECT_EQ(probe.ofType("video").at(0).width, 180);
    EXPECT_EQ(probe.ofType("video").at(0).height, 320);
    EXPECT_EQ(fixture::countVideoFrames(out), 262 - 63);
}

TEST(CopiedAsStored, SoundThatMustBeReencodedIsReencodedAloneBesideTheCopiedPictures)
{
    struct Case
    {
        const char *soundCodec;
        const char *extension;
        const char *written; // the output's sound codec, as ffprobe names it
    };
    // A camera's PCM in mov, FLAC in Matroska; AAC sound in mov at another volume is not one of them.
    const Case cases[] = {
        {"pcm_s16le", "mov", "pcm_s16le"},
        {"flac", "mkv", "flac"},
    };
    const std::vector<std::vector<std::pair<int, int>>> jobs = {{{63, 262}}, {{0, 113}, {187, 0}}};
    for (const Case &c : cases) {
        fixture::Spec spec = longGop("libx264");
        spec.audio[0].codec = c.soundCodec;
        const std::string source =
            sharedFixture(std::string("sound-") + c.soundCodec + "." + c.extension, spec);
        for (const auto &ranges : jobs) {
            SCOPED_TRACE(std::string(c.soundCodec) + (ranges.size() == 1 ? " cut" : " removal"));
            const std::string folder = freshFolder();
            const std::string ours = folder + "/ours." + c.extension;
            std::string log;
            if (ranges.size() == 1) {
                const auto [first, end] = ranges.front();
                ASSERT_EQ(cutFrames(source, ours, first, end, nullptr, log), MEDIA_OK) << log;
                EXPECT_NE(log.find("video smart cut"), std::string::npos) << log;
            } else {
                ASSERT_EQ(joinFrames(source, ranges, ours, nullptr, log), MEDIA_OK) << log;
                EXPECT_NE(log.find("by stream copy, 2 of them with encoded seams"), std::string::npos) << log;
            }
            const std::vector<int> expected = framesOf(ranges);
            EXPECT_EQ(fixture::decodeAllFrameIndices(ours), expected);
            EXPECT_EQ(fixture::decodeErrors(ours), "");
            EXPECT_GE(copiedPackets(source, ours), betweenKeyFrames(ranges));

            // The sound in its own codec, from the first picture to the last, with no gap or jump at
            // the seam: a steady tone all through.
            const fixture::ProbeResult probe = fixture::probe(ours);
            ASSERT_TRUE(probe.ok) << probe.error;
            ASSERT_EQ(probe.count("audio"), 1);
            const fixture::ProbeStream sound = probe.ofType("audio").at(0);
            EXPECT_EQ(sound.codecName, c.written);
            EXPECT_NEAR(sound.startTime, 0.0, 0.001);
            const double seconds = double(expected.size()) / kFps;
            EXPECT_NEAR(double(fixture::countAudioSamples(ours)) / 48000, seconds, 0.005);
            const std::vector<double> levels = fixture::audioRmsWindows(ours, 0.02);
            ASSERT_GE(levels.size(), size_t(seconds / 0.02) - 1);
            for (size_t w = 0; w + 1 < levels.size(); ++w)
                ASSERT_NEAR(levels[w], 0.3 / std::sqrt(2.0), 0.01)
                    << "window at " << double(w) * 0.02 << " s";
        }
    }
}
