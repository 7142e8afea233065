// Cuts and removals of interlaced H.264 (frame/field adaptive, either field first), of 4:2:2 and 10-bit
// H.264 (a camera's mov with PCM sound and a timecode track among them) and of 4:2:2 10-bit HEVC copy
// all but their seams, into the source's container and the other one: the output shows the pictures a
// re-encoding job shows, decodes cleanly across every seam, keeps its sound whole and in sync, and keeps
// the source's interlacing and field order (of every picture, seams included), pixel format and profile.
#include "engine/EngineLog.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <cctype>
#include <gtest/gtest.h>

#include <algorithm>

using namespace enginetest;

namespace {

constexpr int kFps = 25;
constexpr int kGop = 2 * kFps;
constexpr int kFrames = 8 * kFps;

int64_t frameTime(int frame)
{
    return int64_t(frame) * 1000000 / kFps;
}

struct Source
{
    const char *name;
    const char *codec;
    const char *pixelFormat; // empty: 4:2:0 at 8 bits
    bool interlaced;
    bool bottomFirst;
    const char *extension;
    const char *sound;
    bool timecode;
    int gop = kGop; // 1: every picture a key frame (an intra profile)
    // libx264's "veryfast": B-frames in a pyramid and the High profile's 8x8 transform (the fastest preset
    // writes Main, or Baseline where progressive).
    const char *x264Preset = "ultrafast";
    // The second container the jobs write (empty: Matroska, or mp4 for a Matroska source); and the
    // picture's size (AVC-Intra's 720p, which the mov muxer would take the stream for, as it is).
    const char *other = "";
    int width = 320, height = 180;
};

std::string sourceFile(const Source &s)
{
    fixture::Spec spec;
    spec.width = s.width;
    spec.height = s.height;
    spec.duration = double(kFrames) / kFps;
    spec.gopSize = s.gop;
    spec.bFrames = s.gop > 1 ? 2 : 0;
    spec.x264Preset = s.x264Preset;
    spec.videoCodec = s.codec;
    spec.pixelFormat = s.pixelFormat;
    spec.interlaced = s.interlaced;
    spec.bottomFieldFirst = s.bottomFirst;
    spec.fieldMotion = s.interlaced;
    spec.audio[0].codec = s.sound;
    spec.audio[0].clickEvery = 1.0; // a click on every second of the source's time
    if (s.timecode)
        spec.videoTags = {{"timecode", "10:00:00:00"}};
    std::string name = std::string("formats-") + s.name + "." + s.extension;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ' ' || c == ':'; }, '-');
    return sharedFixture(name, spec);
}

// A job's ranges of source frames [first, end); end 0 = to the end. One range is a cut, two a removal.
using Ranges = std::vector<std::pair<int, int>>;

// Runs the job into `out` with video codec `codec` (empty: none set, the copy with seams); `log` gets
// the engine's trace.
int runJob(const std::string &source, const Ranges &ranges, const std::string &out, const std::string &codec,
           std::string &log)
{
    const bool traced = engine::traceShown();
    engine::setTraceShown(true);
    testing::internal::CaptureStderr();
    int r;
    if (ranges.size() == 1) {
        r = convert(source, out, [&](MEDIA_HANDLE h) {
            int result =
                apiMediaConvertSetCutTime(h, frameTime(ranges[0].first), frameTime(ranges[0].second));
            return result > 0 && !codec.empty() ? apiMediaConvertSetVcodec(h, codec.c_str()) : result;
        });
    } else {
        std::vector<Clip> clips;
        for (auto [first, end] : ranges)
            clips.push_back({source, uint64_t(frameTime(first)), uint64_t(end > 0 ? frameTime(end) : 0)});
        r = join(clips, out, [&](MEDIA_HANDLE h) {
            int result = apiMediaJoinSetVideoCodec(h, codec.empty() ? "copy" : codec.c_str());
            return result > 0 ? apiMediaJoinSetAudioCodec(h, "copy") : result;
        });
    }
    log = testing::internal::GetCapturedStderr();
    engine::setTraceShown(traced);
    return r;
}

// Each kind of source is a test of its own: one runs for minutes under the sanitizers.
class SeamFormats : public testing::TestWithParam<Source>
{
};

const Source kSources[] = {
    {"mbaff tff", "libx264", "", true, false, "mp4", "aac", false},
    {"mbaff bff high", "libx264", "", true, true, "mkv", "aac", false, kGop, "veryfast"},
    {"h264 high", "libx264", "", false, false, "mp4", "aac", false, kGop, "veryfast"},
    {"h264 422 10 camera", "libx264", "yuv422p10le", false, false, "mov", "pcm_s24le", true},
    {"h264 422 10 intra camera", "libx264", "yuv422p10le", false, false, "mov", "pcm_s16le", true, 1},
    {"h264 420 10", "libx264", "yuv420p10le", false, false, "mp4", "aac", false},
    {"hevc 422 10", "libx265", "yuv422p10le", false, false, "mkv", "aac", false},
    {"h264 422 10 720p", "libx264", "yuv422p10le", false, false, "mkv", "aac", false, kGop, "ultrafast",
     "mov", 1280, 720},
    // A screen recorder's FLV: its configuration record takes the seams' sets as mp4's does.
    {"h264 flv", "libx264", "", false, false, "flv", "aac", false, kGop, "veryfast", "mp4"},
};

void PrintTo(const Source &s, std::ostream *os)
{
    *os << s.name;
}

std::string sourceName(const testing::TestParamInfo<Source> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

} // namespace

TEST_P(SeamFormats, InterlacedAndDeepChromaSourcesKeepTheirCodingAcrossTheSeams)
{
    const Source &s = GetParam();
    // Every edge between key frames (2 s apart): a cut with a head and a tail; a removal whose first
    // range ends with a tail and whose second starts with a head.
    const Ranges jobs[] = {{{63, 163}}, {{0, 63}, {137, 0}}};
    const std::string source = sourceFile(s);
    const fixture::ProbeResult sourceProbe = fixture::probe(source);
    ASSERT_TRUE(sourceProbe.ok) << sourceProbe.error;
    const fixture::ProbeStream sourceVideo = sourceProbe.ofType("video")[0];
    const std::string sourceFields = fixture::pictureFields(source);
    ASSERT_EQ(sourceFields.size(), size_t(kFrames));
    // The fixture is what it is meant to be: every picture interlaced with its field first, or none.
    const char field = !s.interlaced ? 'p' : s.bottomFirst ? 'b' : 't';
    ASSERT_EQ(sourceFields, std::string(kFrames, field)) << s.name;

    const std::string other = *s.other ? s.other : s.extension == std::string("mkv") ? "mp4" : "mkv";
    for (const Ranges &ranges : jobs) {
        for (const std::string &extension : {std::string(s.extension), other}) {
            const bool removal = ranges.size() > 1;
            SCOPED_TRACE(std::string(s.name) + (removal ? ", removal" : ", cut") + " into " + extension);
            const std::string folder = freshFolder();
            const std::string ours = folder + "/ours." + extension;
            const std::string reencoded = folder + "/reencoded." + extension;
            std::string log, reencodeLog;
            ASSERT_EQ(runJob(source, ranges, ours, "", log), MEDIA_OK) << log;
            ASSERT_EQ(runJob(source, ranges, reencoded, "h264", reencodeLog), MEDIA_OK) << reencodeLog;
            EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;
            if (removal) {
                EXPECT_NE(log.find("with encoded seams"), std::string::npos) << log;
            }

            std::vector<int> expected;
            double kept = 0;
            std::vector<double> clicks; // where the source's clicks on whole seconds fall in the output
            for (auto [first, end] : ranges) {
                const int last = end > 0 ? end : kFrames;
                for (int second = (first + kFps - 1) / kFps; second * kFps < last; ++second)
                    clicks.push_back(kept + double(second * kFps - first) / kFps);
                for (int i = first; i < last; ++i)
                    expected.push_back(i);
                kept += double(last - first) / kFps;
            }
            EXPECT_EQ(fixture::decodeAllFrameIndices(reencoded), expected);
            EXPECT_EQ(fixture::decodeAllFrameIndices(ours), expected);
            EXPECT_EQ(fixture::decodeErrors(ours), "");
            // Each picture at its place on one 25 fps timeline (a join may start the pictures a
            // sound frame late, where the copied sound starts with its encoder's priming).
            const std::vector<double> times = fixture::decodeFrameTimes(ours);
            ASSERT_EQ(times.size(), expected.size());
            // (FLV's times start at 0 in decode order: its first picture shows after the B-frames' delay,
            // as the source's own does.)
            EXPECT_NEAR(times[0], extension == "flv" ? 2.0 / kFps : 0, 0.025);
            for (size_t i = 0; i < times.size(); i += 7)
                EXPECT_NEAR(times[i] - times[0], double(i) / kFps, 0.002) << "picture " << i;
            // The pictures from each range's first key frame to its last are the source's packets.
            size_t between = 0;
            for (auto [first, end] : ranges) {
                const int firstKey = (first + s.gop - 1) / s.gop * s.gop;
                between += size_t(std::max(0, (end > 0 ? end : kFrames) / s.gop * s.gop - firstKey));
            }
            EXPECT_GE(copiedPackets(source, ours), between);

            // The stream's coding, seams included.
            EXPECT_EQ(fixture::pictureFields(ours), std::string(expected.size(), field));
            const fixture::ProbeResult probe = fixture::probe(ours);
            ASSERT_TRUE(probe.ok) << probe.error;
            ASSERT_EQ(probe.count("video"), 1);
            const fixture::ProbeStream video = probe.ofType("video")[0];
            EXPECT_EQ(video.codecName, sourceVideo.codecName);
            EXPECT_EQ(video.pixFmt, sourceVideo.pixFmt);
            EXPECT_EQ(video.profile, sourceVideo.profile);
            // Matroska keeps the field order among the stream's parameters; in the mov family FFmpeg
            // reads it from the pictures (as it does of a plain stream copy), which pictureFields()
            // has already checked.
            if (s.interlaced && extension == "mkv") {
                EXPECT_EQ(video.fieldOrder, sourceVideo.fieldOrder);
            }

            // The sound: as long as the re-encoding job's, whole, and in sync with the pictures.
            ASSERT_EQ(probe.count("audio"), 1);
            EXPECT_EQ(probe.ofType("audio")[0].codecName, sourceProbe.ofType("audio")[0].codecName);
            EXPECT_NEAR(fixture::countAudioSamples(ours) / 48000.0,
                        fixture::countAudioSamples(reencoded) / 48000.0, 0.025 * double(ranges.size()));
            EXPECT_NEAR(fixture::countAudioSamples(ours) / 48000.0, kept, 0.025 * double(ranges.size()));
            const std::vector<double> heard = fixture::clickTimes(ours);
            ASSERT_EQ(heard.size(), clicks.size());
            for (size_t i = 0; i < clicks.size(); ++i)
                EXPECT_NEAR(heard[i], times[0] + clicks[i], 0.025) << "click " << i;
            if (s.timecode && extension == "mov") {
                const auto data = probe.ofType("data");
                ASSERT_EQ(data.size(), 1u);
                EXPECT_EQ(data[0].codecTag, "tmcd");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SeamFormats, testing::ValuesIn(kSources), sourceName);
