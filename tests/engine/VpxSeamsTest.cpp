// VP8 and VP9 in WebM, as screen recordings on Linux desktops are made (long GOPs, Opus or Vorbis
// sound): cuts and removals copy the source's packets from the first key frame after each cut start and
// encode only the pictures before it, with the same pictures as the whole range re-encoded.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace enginetest;

namespace {

// 12 s of 160x120 at 25 fps, a key frame every 50 pictures (0, 50, 100...), a click a second in the sound.
std::string vpxSource(const std::string &encoder, const std::string &sound)
{
    fixture::Spec spec;
    spec.width = 160;
    spec.height = 120;
    spec.duration = 12.0;
    spec.videoCodec = encoder;
    spec.gopSize = 50;
    spec.audio[0].codec = sound;
    spec.audio[0].clickEvery = 1.0;
    return sharedFixture(encoder + "-" + sound + "-gop50.webm", spec);
}

// The same pictures coded as libvpx's default (good) mode codes them: hidden alternate reference
// pictures inside the shown pictures' packets.
std::string altRefSource(const std::string &encoder)
{
    const std::string out = freshFolder() + "/altref-" + encoder + ".webm";
    const bool made = fixture::runFfmpeg({"-i", vpxSource(encoder, "libopus"), "-c:v", encoder, "-deadline",
                                          "good", "-cpu-used", "5", "-auto-alt-ref", "1", "-lag-in-frames", "16",
                                          "-g", "50", "-keyint_min", "50", "-b:v", "300k", "-c:a", "copy", out});
    return made ? out : std::string();
}

struct VpxJob
{
    const char *name;
    std::string source;
    const char *encoder; // the source's
    const char *extension;
    bool removal;
    int64_t from, to;
    std::vector<int> frames;
    size_t encoded; // at most this many pictures are not the source's
};

void checkVpxJob(const VpxJob &job)
{
    SCOPED_TRACE(job.name);
    ASSERT_FALSE(job.source.empty());
    const std::vector<std::string> sourcePictures = fixture::pictureHashes(job.source);
    ASSERT_EQ(sourcePictures.size(), 300u);
    const std::string folder = freshFolder();
    const std::string out = folder + "/seams." + job.extension, whole = folder + "/whole." + job.extension;
    std::string log;
    ASSERT_EQ(traced([&] { return cutOrRemove(job.source, out, job.removal, job.from, job.to, ""); }, log),
              MEDIA_OK)
        << log;
    EXPECT_EQ(log.find("re-encoded"), std::string::npos) << log;
    EXPECT_NE(log.find("seams: "), std::string::npos) << log;
    ASSERT_EQ(cutOrRemove(job.source, whole, job.removal, job.from, job.to, job.encoder), MEDIA_OK);

    const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
    EXPECT_EQ(frames, job.frames);
    EXPECT_EQ(fixture::decodeAllFrameIndices(whole), frames);
    EXPECT_EQ(fixture::decodeErrors(out), "");
    // The copied pictures decode to the source's own, bit for bit; the seams' are close to them.
    const std::vector<std::string> pictures = fixture::pictureHashes(out);
    ASSERT_EQ(pictures.size(), frames.size());
    const std::vector<double> times = fixture::decodeFrameTimes(out);
    const std::vector<double> sourceTimes = fixture::decodeFrameTimes(job.source);
    ASSERT_EQ(times.size(), frames.size());
    size_t same = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(frames[i] >= 0 && size_t(frames[i]) < sourcePictures.size()) << i;
        if (pictures[i] == sourcePictures[size_t(frames[i])]) {
            ++same;
            continue;
        }
        const auto seam = fixture::decodeFrameAt(out, times[i]);
        const auto original = fixture::decodeFrameAt(job.source, sourceTimes[size_t(frames[i])]);
        ASSERT_TRUE(seam && original) << "picture " << frames[i];
        EXPECT_GE(psnr(*seam, *original), 35.0) << "picture " << frames[i];
    }
    EXPECT_GE(same, frames.size() - job.encoded);
    EXPECT_GE(copiedPackets(job.source, out), frames.size() - job.encoded);

    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.ofType("video").at(0).codecName, std::string(job.encoder) == "libvpx" ? "vp8" : "vp9");
    EXPECT_EQ(probe.ofType("video").at(0).width, 160);
    ASSERT_EQ(probe.count("audio"), 1);
    // The sound is whole, and each click sounds with the picture of its own second.
    const double length = double(frames.size()) / 25;
    EXPECT_NEAR(probe.ofType("audio").at(0).duration, length, 0.1);
    EXPECT_GT(fixture::audioRms(out, 0, length), 0.01);
    const std::vector<double> clicks = fixture::clickTimes(out);
    EXPECT_GE(clicks.size(), size_t(length) - 1);
    for (double click : clicks) {
        size_t i = 0;
        while (i + 1 < times.size() && times[i + 1] <= click + 0.001)
            ++i;
        const double sourceTime = frames[i] / 25.0 + (click - times[i]);
        EXPECT_NEAR(sourceTime, std::round(sourceTime), 0.05) << "click at " << click;
    }
}

// Two pieces joined by copy, as a recorder that follows a resized window writes them: the 160x120
// pictures 0-99 of the VP8 source, then the same pictures coded again at 192x144.
std::string resizedSource()
{
    const std::string folder = freshFolder();
    const std::string small = folder + "/small.webm", big = folder + "/big.webm";
    const std::string resized = folder + "/resized.webm";
    const bool made =
        fixture::runFfmpeg({"-i", vpxSource("libvpx", "libopus"), "-t", "4", "-c", "copy", small}) &&
        fixture::runFfmpeg({"-i", small, "-vf", "scale=192:144", "-c:v", "libvpx", "-deadline", "realtime",
                            "-cpu-used", "8", "-g", "50", "-c:a", "copy", big}) &&
        joinedByCopy({small, big}, resized);
    return made ? resized : std::string();
}

// Where a file's timeline starts, in its stored seconds: its earliest stream's first timestamp (the
// sound's, where an encoder's priming puts it before the first picture).
double timelineStart(const std::string &path)
{
    double start = 0;
    bool first = true;
    for (const fixture::ProbeStream &stream : fixture::probe(path).streams) {
        start = first ? stream.startTime : std::min(start, stream.startTime);
        first = false;
    }
    return start;
}

} // namespace

TEST(VpxSeams, CutsAndRemovalsCopyAllButTheHeads)
{
    // Picture n shows at n / 25 s. The cut 2.3-8.5 s keeps pictures 58-212: 58-99 encoded, 100-212
    // copied. The removal of 4.1-7.3 s keeps 0-102 (copied up to its end) and 183-299, 183-199 encoded.
    const std::string vp8 = vpxSource("libvpx", "libopus"), vp9 = vpxSource("libvpx-vp9", "libvorbis");
    const std::string vp9AltRef = altRefSource("libvpx-vp9"), vp8AltRef = altRefSource("libvpx");
    const std::vector<int> cut = run(58, 212), removal = concat(run(0, 102), run(183, 299));
    const VpxJob jobs[] = {
        {"VP8 cut into webm", vp8, "libvpx", "webm", false, 2300000, 8500000, cut, 42},
        {"VP8 removal into webm", vp8, "libvpx", "webm", true, 4100000, 7300000, removal, 17},
        {"VP8 cut into mkv", vp8, "libvpx", "mkv", false, 2300000, 8500000, cut, 42},
        {"VP9 cut into webm", vp9, "libvpx-vp9", "webm", false, 2300000, 8500000, cut, 42},
        {"VP9 removal into webm", vp9, "libvpx-vp9", "webm", true, 4100000, 7300000, removal, 17},
        {"VP9 cut into mp4", vp9AltRef, "libvpx-vp9", "mp4", false, 2300000, 8500000, cut, 42},
        {"VP9 with hidden pictures, removal", vp9AltRef, "libvpx-vp9", "webm", true, 4100000, 7300000, removal, 17},
        {"VP8 with hidden pictures, cut", vp8AltRef, "libvpx", "webm", false, 2300000, 8500000, cut, 42},
    };
    for (const VpxJob &job : jobs)
        checkVpxJob(job);
}

TEST(VpxSeams, AFlashInTheSeamKeepsItsLook)
{
    // A one-picture white flash three pictures after the cut start, in 10-bit VP9 as a camera's HDR
    // clip or a download is coded: the seam's real-time coding predicted the white picture from the one
    // before and left grey blocks in it (23 dB; of the sizes tried, 480 x 270 is the least that showed it).
    // Key frames at 0 and 2 s; the cut 0.4-2.8 s encodes pictures 10-49 and copies 50-69.
    const std::string folder = freshFolder();
    const std::string source = folder + "/flash.webm", out = folder + "/cut.webm";
    ASSERT_TRUE(fixture::runFfmpeg({"-f", "lavfi", "-i",
                                    "testsrc2=s=480x270:r=25:d=3,drawbox=w=iw:h=ih:color=white:t=fill:"
                                    "enable='eq(n,13)'",
                                    "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p10le", "-deadline", "good",
                                    "-cpu-used", "5", "-g", "50", "-b:v", "700k", source}));
    std::string log;
    ASSERT_EQ(traced([&] { return cutOrRemove(source, out, false, 400000, 2800000, ""); }, log), MEDIA_OK)
        << log;
    ASSERT_NE(log.find("VP9 seams: "), std::string::npos) << log;
    EXPECT_EQ(fixture::decodeFrameTimes(out).size(), 60u);
    EXPECT_EQ(fixture::decodeErrors(out), "");
    EXPECT_GE(copiedPackets(source, out), 20u);
    // Every picture against the source's at its time.
    double lowest = 0;
    EXPECT_GT(fixture::psnr(source, 0.4, out, &lowest), 0);
    EXPECT_GE(lowest, 35.0);
}

TEST(VpxSeams, WhatTheSeamsCannotMatchIsReencodedWithItsReason)
{
    // Pictures with an alpha channel (WebM carries it beside each picture), and a picture size that
    // changes at a key frame: the cut says why, and is still whole and clean.
    fixture::Spec alpha;
    alpha.width = 160;
    alpha.height = 120;
    alpha.duration = 4.0;
    alpha.videoCodec = "libvpx-vp9";
    alpha.pixelFormat = "yuva420p";
    alpha.alphaStripe = true;
    alpha.gopSize = 50;
    alpha.audio[0].codec = "libopus";
    const std::string alphaSource = sharedFixture("vp9-alpha-gop50.webm", alpha);
    // The output keeps the first size.
    const std::string resized = resizedSource();
    ASSERT_FALSE(resized.empty());

    struct Source
    {
        std::string path;
        int64_t from, to;
        const char *reason;
        bool clicks;      // a click a second in the sound
        size_t resizedAt; // the first picture of the second size; 0 = one size
    };
    const Source sources[] = {
        {alphaSource, 1100000, 3000000, "no smart cut (an alpha channel", false, 0},
        {resized, 1100000, 7000000, "no smart cut (a picture size that changes mid-stream", true, 100},
    };
    for (const Source &source : sources) {
        SCOPED_TRACE(source.reason);
        ASSERT_FALSE(source.path.empty());
        const std::string out = freshFolder() + "/cut.webm";
        std::string log;
        ASSERT_EQ(traced(
                      [&] {
                          return convert(source.path, out, [&](MEDIA_HANDLE h) {
                              return apiMediaConvertSetCutTime(h, source.from, source.to);
                          });
                      },
                      log),
                  MEDIA_OK);
        EXPECT_NE(log.find(source.reason), std::string::npos) << log;
        EXPECT_EQ(log.find("no smart cut"), log.rfind("no smart cut")) << "one reason, said once: " << log;
        EXPECT_EQ(fixture::decodeErrors(out), "");
        // Every picture the source shows in the range, and no other, each on its own time. The range is
        // on the file's timeline, which starts with the sound's priming 7 ms before the stored 0: the
        // joined pieces' picture at 1.094 s shows at 1.101 s, inside it.
        const double origin = timelineStart(source.path), from = source.from / 1e6, to = source.to / 1e6;
        const std::vector<double> sourceTimes = fixture::decodeFrameTimes(source.path);
        const std::vector<int> sourceFrames = fixture::decodeAllFrameIndices(source.path);
        ASSERT_EQ(sourceFrames.size(), sourceTimes.size());
        std::vector<size_t> shown;
        for (size_t i = 0; i < sourceTimes.size(); ++i)
            if (sourceTimes[i] - origin >= from - 0.0005 && sourceTimes[i] - origin < to - 0.0005)
                shown.push_back(i);
        ASSERT_FALSE(shown.empty());
        const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        ASSERT_EQ(frames.size(), shown.size());
        ASSERT_EQ(times.size(), shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(frames[i], sourceFrames[shown[i]]) << "picture " << i;
            EXPECT_NEAR(times[i] - times[0], sourceTimes[shown[i]] - sourceTimes[shown[0]], 0.0015)
                << "picture " << i;
        }
        // Pictures of another size than the output's are fitted into it, not cropped: the first of them
        // and one later are the source's scaled alike.
        const fixture::ProbeResult probe = fixture::probe(out);
        const std::string scale = "scale=" + std::to_string(probe.ofType("video").at(0).width) + ":" +
                                  std::to_string(probe.ofType("video").at(0).height);
        for (const size_t k : {source.resizedAt, source.resizedAt + 7}) {
            if (!source.resizedAt)
                break;
            ASSERT_TRUE(k > shown.front() && k <= shown.back());
            const auto written = fixture::decodeFrameAt(out, times[k - shown.front()]);
            const auto original = fixture::decodeFrameAt(source.path, sourceTimes[k], scale);
            ASSERT_TRUE(written && original) << "picture " << k;
            EXPECT_GE(psnr(*written, *original), 32.0) << "picture " << k;
        }
        // The sound is whole, and each click keeps its place against the pictures.
        ASSERT_EQ(probe.count("audio"), 1);
        EXPECT_NEAR(probe.ofType("audio").at(0).duration, to - from, 0.05);
        if (!source.clicks)
            continue;
        std::vector<double> expected;
        for (double click : fixture::clickTimes(source.path))
            if (click - origin >= from && click - origin < to)
                expected.push_back(click - sourceTimes[shown[0]]);
        const std::vector<double> clicks = fixture::clickTimes(out);
        ASSERT_GE(expected.size(), 5u);
        ASSERT_EQ(clicks.size(), expected.size());
        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR(clicks[i] - times[0], expected[i], 0.01) << "click " << i;
    }
}
