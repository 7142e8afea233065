/*
 * These tests drive conversion jobs end to end. Each job is built either through `convert` with a
 * lambda that applies settings, or by hand: create, set input, settings, output path, start, then
 * read progress or end time, then close. Each output is then checked with ffprobe and decoded; the
 * indices stamped into its pictures show which source pictures landed where and in what order.
 * Some tests use a second thread to poll progress or to stop a running job. Sources are generated
 * fixtures described by a Spec.
 */
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Used as a tolerance on durations: one picture's length.
constexpr double kFrame = 0.04; // one frame at 25 fps

// A clip long enough that a re-encode is still running when the test stops it.
std::string longClip()
{
    // 30 s at 1280 x 720 keeps the re-encode below busy long enough for the stop to land mid-run.
    fixture::Spec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.duration = 30.0;
    return sharedFixture("long720p.mkv", spec);
}

} // namespace

// A 1–3 s cut at 25 per second holds 50 pictures, source indices 25 (1.0 × 25) to 74. A sine of
// peak 0.3 has an RMS of 0.3/√2 ≈ 0.212.
TEST(ConversionJob, CutsARangeToTheAskedSizeAndCodecs)
{
    const std::string out = freshFolder() + "/cut.mp4";
    int result = convert(clip720p(), out, [&](MEDIA_HANDLE h) {
        apiMediaConvertSetVcodec(h, "h264");
        apiMediaConvertSetAcodec(h, "aac");
        apiMediaConvertSetVideoFrameSize(h, 640, 360);
        apiMediaConvertSetVideoBitrate(h, 800);
        apiMediaConvertSetAudioBitrate(h, 96);
        return apiMediaConvertSetCutTime(h, 1000000, 3000000);
    });
    ASSERT_EQ(result, MEDIA_OK);

    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_NEAR(probe.duration, 2.0, kFrame + 0.03); // audio frames may overhang the last picture
    ASSERT_EQ(probe.count("video"), 1);
    ASSERT_EQ(probe.count("audio"), 1);
    const fixture::ProbeStream video = probe.ofType("video")[0];
    EXPECT_EQ(video.codecName, "h264");
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 360);
    EXPECT_EQ(probe.ofType("audio")[0].codecName, "aac");
    EXPECT_EQ(probe.ofType("audio")[0].sampleRate, 48000);

    const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
    ASSERT_EQ(frames.size(), 50u);
    EXPECT_EQ(frames.front(), 25);
    EXPECT_EQ(frames.back(), 74);
    EXPECT_NEAR(fixture::audioRms(out, 0.1, 1.9), 0.3 / std::sqrt(2.0), 0.03);
}

// Start blocks on this thread while another thread samples progress every 2 ms. The samples must
// never fall, must begin below 100, and must read 100 only once the job is done.
TEST(ConversionJob, ProgressRisesToOneHundredOnlyAtTheEnd)
{
    const std::string out = freshFolder() + "/progress.mkv";
    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, clip720p().c_str()), 0);
    apiMediaConvertSetVcodec(h, "mpeg4");
    ASSERT_GT(apiMediaConvertSetOutputPath(h, out.c_str()), 0);
    EXPECT_EQ(apiMediaConvertGetProgress(h), 0);

    std::atomic<bool> running{true};
    std::vector<int> seen;
    std::thread poller([&] {
        while (running) {
            seen.push_back(apiMediaConvertGetProgress(h));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    int result = apiMediaConvertStart(h);
    // The poller is stopped and joined before `seen` is read, so only one thread touches the
    // vector at a time.
    running = false;
    poller.join();
    ASSERT_EQ(result, MEDIA_OK);
    EXPECT_EQ(apiMediaConvertGetProgress(h), 100);
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LE(seen[i - 1], seen[i]);
    EXPECT_LE(seen.back(), 100);
    EXPECT_LT(seen.front(), 100);
    apiMediaConvertClose(h);
}

// 10 s of 640 x 360 intra-only pictures: a source of a few megabytes whatever they show.
std::string intra360p()
{
    fixture::Spec spec;
    spec.width = 640;
    spec.height = 360;
    spec.duration = 10.0;
    spec.videoCodec = "mjpeg";
    return sharedFixture("intra360p.mkv", spec);
}

// Whether stream-copied or re-encoded, a 200 kB limit must end a playable file that starts at
// picture 0, runs on without gaps, and is at most one large picture over the limit.
TEST(ConversionJob, SizeLimitEndsAPlayableFileAtTheLimit)
{
    const std::string source = intra360p();
    const int64_t limit = 200 * 1000;
    ASSERT_GT(fs::file_size(source), uint64_t(3 * limit)) << "the source must be larger than the limit";

    // No codec set, as the splitter does (a stream copy here), and a re-encode.
    for (const char *codec : {"", "mjpeg"}) {
        SCOPED_TRACE(codec);
        const std::string out = freshFolder() + "/limited.mp4";
        ASSERT_EQ(convert(source, out,
                          [&](MEDIA_HANDLE h) {
                              apiMediaConvertSetVcodec(h, codec);
                              return apiMediaConvertSetLimitFileSize(h, limit);
                          }),
                  MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        const int64_t size = int64_t(fs::file_size(out));
        // Twice the mean picture size: source size / 250 × 2.
        const int64_t onePacket = int64_t(fs::file_size(source)) / 250 * 2; // generous: twice the mean picture
        EXPECT_LE(size, limit + onePacket);
        EXPECT_GT(size, limit / 2);
        EXPECT_GT(probe.duration, 0.2);
        EXPECT_LT(probe.duration, 9.0);
        const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
        ASSERT_GT(frames.size(), 5u);
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_EQ(frames[i], int(i));
    }
}

// Limits of 1, 1024 and 4096 bytes are too small for a piece and must fail with an argument error
// and leave the folder empty.
TEST(ConversionJob, SizeLimitThatHoldsNothingFailsAndLeavesNoFile)
{
    fixture::Spec sound;
    sound.hasVideo = false;
    sound.duration = 4.0;
    const std::string audioOnly = sharedFixture("tone.m4a", sound);
    const struct
    {
        std::string source;
        const char *extension;
        int64_t limit;
    } cases[] = {
        {audioOnly, "m4a", 1}, {audioOnly, "m4a", 1024}, {audioOnly, "m4a", 4096},
        {intra360p(), "mp4", 1024}, {intra360p(), "mp4", 4096},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.limit));
        const std::string folder = freshFolder();
        EXPECT_EQ(convert(c.source, folder + "/piece." + c.extension,
                          [&](MEDIA_HANDLE h) { return apiMediaConvertSetLimitFileSize(h, c.limit); }),
                  MEDIA_ERR_ARGUMENT);
        // gtest evaluates the streamed message only when the check fails, so front() is called
        // only on a non-empty list.
        EXPECT_TRUE(filesIn(folder).empty()) << "left behind: " << filesIn(folder).front();
    }

    // A limit that holds some sound writes a playable piece that ends where the engine says.
    const std::string out = freshFolder() + "/piece.m4a";
    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_EQ(apiMediaConvertSetInputMedia(h, audioOnly.c_str()), MEDIA_OK);
    ASSERT_EQ(apiMediaConvertSetLimitFileSize(h, 16 * 1024), MEDIA_OK);
    ASSERT_EQ(apiMediaConvertSetOutputPath(h, out.c_str()), MEDIA_OK);
    ASSERT_EQ(apiMediaConvertStart(h), MEDIA_OK);
    // The end time is read before Close, in seconds, and must match the written file's duration
    // within 0.1 s.
    const double end = double(apiMediaConvertGetEndTime(h)) / 1e6;
    apiMediaConvertClose(h);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_LE(int64_t(fs::file_size(out)), 16 * 1024);
    EXPECT_GT(probe.duration, 0.2);
    EXPECT_LT(probe.duration, 4.0);
    EXPECT_NEAR(end, probe.duration, 0.1);
    EXPECT_TRUE(fixture::decodeErrors(out).empty()) << fixture::decodeErrors(out);
}

TEST(ConversionJob, SoundIntoMp3IsHeardFromItsFirstSample)
{
    // An MP3's header tells its decoder to skip the encoder's delay: none of the sound may be cut away
    // for it as well, or every click comes 25 ms early and the sound's first 25 ms are lost.
    fixture::Spec sound;
    sound.hasVideo = false;
    sound.duration = 3.0;
    sound.audio.front().clickEvery = 0.5;
    const std::string source = sharedFixture("clicks-3s.m4a", sound);
    const std::string out = freshFolder() + "/sound.mp3";
    ASSERT_EQ(convert(source, out, [](MEDIA_HANDLE h) { return apiMediaConvertSetAcodec(h, "mp3"); }), MEDIA_OK);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    ASSERT_EQ(probe.count("audio"), 1);
    // Each click time is measured from this start, so a click that shifted by the encoder delay
    // would miss by about 25 ms.
    const double heard = probe.ofType("audio")[0].startTime; // where the skipped delay ends
    const std::vector<double> expected = fixture::clickTimes(source), clicks = fixture::clickTimes(out);
    ASSERT_GE(expected.size(), 5u);
    ASSERT_EQ(clicks.size(), expected.size());
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_NEAR(clicks[i] - heard, expected[i], 0.002) << "click " << i;
    // The total decoded length must match the source within 5 ms, so no samples were dropped.
    EXPECT_NEAR(double(fixture::countAudioSamples(out)) / probe.ofType("audio")[0].sampleRate,
                double(fixture::countAudioSamples(source)) / sound.audio.front().sampleRate, 0.005);
}

// Without a codec the 1.3–2.3 s cut keeps H.264 and AAC. It must start within two pictures of the
// cut, run about 25 consecutive pictures, and last about 1 s.
TEST(ConversionJob, CutWithoutCodecStartsOnTheCutFrame)
{
    const std::string out = freshFolder() + "/piece.mp4";
    ASSERT_EQ(convert(clip720p(), out, [](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 1300000, 2300000); }),
              MEDIA_OK);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.ofType("video").at(0).codecName, "h264");
    EXPECT_EQ(probe.ofType("audio").at(0).codecName, "aac");
    const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
    ASSERT_FALSE(frames.empty());
    // 1.3 s lies between frames 32 (1.28 s) and 33 (1.32 s).
    EXPECT_GE(frames.front(), 32);
    EXPECT_LE(frames.front(), 34);
    EXPECT_NEAR(double(frames.size()), 25.0, 1.0);
    for (size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], frames[i - 1] + 1);
    EXPECT_NEAR(probe.duration, 1.0, kFrame + 0.03);
    // The copied sound starts with the picture, not after the frames the video decoder held back.
    EXPECT_GT(fixture::audioRms(out, 0.0, 0.1), 0.1);
    EXPECT_NEAR(probe.ofType("audio").at(0).duration, 1.0, 0.05);
}

// From time 0 with no codec, the video packets must be the source's own, byte for byte. With end 0
// that is all 125 of them; with a 2 s end it is the first 50.
TEST(ConversionJob, CutFromTheStartWithoutCodecCopiesTheStream)
{
    const std::string source = clip720p();
    const std::vector<std::string> sourcePackets = fixture::packetHashes(source, "video");
    ASSERT_EQ(sourcePackets.size(), 125u);
    struct Case
    {
        int64_t end;
        size_t packets;
    };
    for (const Case &c : {Case{0, 125}, Case{2000000, 50}}) { // the whole file, and up to a key frame
        SCOPED_TRACE(c.end);
        const std::string out = freshFolder() + "/copy.mp4";
        ASSERT_EQ(convert(source, out, [&](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 0, c.end); }),
                  MEDIA_OK);
        const std::vector<std::string> packets = fixture::packetHashes(out, "video");
        ASSERT_EQ(packets.size(), c.packets);
        // The three-iterator std::equal compares the output against the source prefix of the same
        // length; the size was asserted above.
        EXPECT_TRUE(std::equal(packets.begin(), packets.end(), sourcePackets.begin()));
        EXPECT_EQ(fixture::decodeAllFrameIndices(out).back(), int(c.packets) - 1);
    }
}

TEST(ConversionJob, ANearStillSourceReencodedWholeAtItsRateKeepsEveryPictureClean)
{
    // A flat picture whose only change is its stamp, as a slideshow or a screen recording of a still
    // window: a few kbit/s. Cut into a container that cannot carry the seams' parameter sets, the whole
    // range is encoded at the source's rate; held to it, the encoder coded every picture at its coarsest.
    // H.264 cut into WebM is encoded whole by libvpx at its rate too; a VP9 source's cut within one GOP is
    // all one seam, held to the same floor.
    fixture::Spec spec; // 160 x 90
    spec.duration = 6.0;
    // At 25 per second, 6 s is 150 pictures, so a GOP of 250 leaves only the first picture as a
    // key frame and no key frame inside 1–5 s.
    spec.gopSize = 250;
    spec.bFrames = 3;
    spec.x264Preset = "veryfast";
    const std::string h264 = sharedFixture("still-h264-b3.mp4", spec);
    // The same Spec is reused with only the codecs changed, so the VP9 fixture keeps the size,
    // length and GOP.
    spec.videoCodec = "libvpx-vp9";
    spec.audio[0].codec = "libopus";
    const std::string vp9 = sharedFixture("still-vp9.webm", spec);
    struct Case
    {
        const std::string &source;
        const char *extension;
        const char *trace; // how the engine says it makes the cut
    };
    const char *whole = "the whole range is re-encoded";
    for (const Case &c : {Case{h264, "avi", whole}, Case{h264, "webm", whole},
                          Case{vp9, "webm", "no key frame inside the range, all of it is encoded"}}) {
        SCOPED_TRACE(std::string(c.extension) + ", " + c.trace);
        const std::string out = freshFolder() + "/piece." + c.extension;
        std::string log;
        ASSERT_EQ(traced([&] { return convert(c.source, out, [](MEDIA_HANDLE h) {
                             return apiMediaConvertSetCutTime(h, 1000000, 5000000);
                         }); }, log),
                  MEDIA_OK)
            << log;
        // The engine's log must state which way it made the cut.
        ASSERT_NE(log.find(c.trace), std::string::npos) << log;
        // At 25 per second, 1–5 s holds source pictures 25 to 124.
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), run(25, 124));
        double lowest = 0;
        EXPECT_GE(fixture::psnr(c.source, 1.0, out, &lowest), 35.0);
        // The lowest single-picture PSNR must also reach 35 dB, so no picture in the range may be
        // coarse.
        EXPECT_GE(lowest, 35.0);
    }
}

TEST(ConversionJob, RotatedSourceReencodedComesOutUprightWithoutRotationFlag)
{
    // A job that re-encodes the picture makes it upright; one that copies keeps it as stored (see
    // CopiedAsStoredTest).
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 1.0;
    spec.displayRotation = 90;
    const std::string source = sharedFixture("rotated90-small.mp4", spec);
    const std::string out = freshFolder() + "/upright.mp4";
    ASSERT_EQ(convert(source, out, [](MEDIA_HANDLE h) { return apiMediaConvertSetVcodec(h, "h264"); }),
              MEDIA_OK);

    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    const fixture::ProbeStream video = probe.ofType("video").at(0);
    EXPECT_EQ(video.rotation, 0);
    // The quarter turn swaps 320 x 180 to 180 x 320 in the stored pictures themselves, with no
    // rotation flag left.
    EXPECT_EQ(video.width, 180);
    EXPECT_EQ(video.height, 320);
    const std::optional<fixture::Image> first = fixture::decodeFrameAt(out, 0.0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(fixture::findMarkedCorner(*first), fixture::Corner::TopRight);
}

TEST(ConversionJob, ContainerFollowsTheExtension)
{
    fixture::Spec spec;
    spec.duration = 1.0;
    const std::string source = sharedFixture("small.mp4", spec);
    struct Case
    {
        const char *extension;
        const char *format; // as ffprobe names it
    };
    // The last three have no muxer of their own: one that takes H.264 and AAC stands in.
    for (const Case &c : {Case{"mkv", "matroska,webm"}, Case{"mov", "mov,mp4,m4a,3gp,3g2,mj2"},
                          Case{"ts", "mpegts"}, Case{"divx", "avi"}, Case{"trp", "mpegts"},
                          Case{"dat", "mpegts"}}) {
        SCOPED_TRACE(c.extension);
        const std::string out = freshFolder() + "/out." + c.extension;
        ASSERT_EQ(convert(source, out, [](MEDIA_HANDLE) { return int(MEDIA_OK); }), MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_EQ(probe.formatName, c.format);
        EXPECT_EQ(probe.count("video"), 1);
        EXPECT_EQ(probe.count("audio"), 1);
        // The 1 s source at 25 per second must keep all 25 pictures in every container.
        EXPECT_EQ(fixture::countVideoFrames(out), 25);
    }
}

TEST(ConversionJob, StopFromAnotherThreadEndsTheJobAndLeavesNoFile)
{
    const std::string source = longClip();
    const std::string folder = freshFolder();
    const std::string out = folder + "/stopped.mp4";
    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, source.c_str()), 0);
    apiMediaConvertSetVcodec(h, "libx264");
    apiMediaConvertSetVideoBitrate(h, 4000);
    ASSERT_GT(apiMediaConvertSetOutputPath(h, out.c_str()), 0);

    const StoppedRun run = stopWhileRunning([&] { return apiMediaConvertStart(h); },
                                            [&] { return double(apiMediaConvertGetProgress(h)); }, 2,
                                            [&] { return apiMediaConvertStop(h); });
    ASSERT_TRUE(run.runningAtStop) << "the job ended before it could be stopped";
    EXPECT_EQ(run.stopResult, MEDIA_OK);
    EXPECT_EQ(run.result, MEDIA_ERR_STOPPED);
    // Start must return a stopped error within 1 s of the stop. Progress must stay below 100, no
    // file may remain, and Close must still succeed.
    EXPECT_LT(run.returnedAfter, std::chrono::seconds(1));
    EXPECT_LT(apiMediaConvertGetProgress(h), 100);
    EXPECT_TRUE(filesIn(folder).empty()) << "left behind: " << filesIn(folder).front();
    EXPECT_EQ(apiMediaConvertClose(h), MEDIA_OK);
}

TEST(ConversionJob, NeverOverwritesAnExistingFile)
{
    const std::string folder = freshFolder();
    const std::string out = folder + "/taken.mp4";
    std::ofstream(out) << "the user's own file";

    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, clip720p().c_str()), 0);
    // An existing file and a path in a missing folder are both refused when the path is set.
    EXPECT_EQ(apiMediaConvertSetOutputPath(h, out.c_str()), MEDIA_ERR_OUTPUT);
    EXPECT_EQ(apiMediaConvertSetOutputPath(h, (folder + "/no-such-folder/x.mp4").c_str()), MEDIA_ERR_OUTPUT);
    apiMediaConvertClose(h);

    // A file that appears after the path was accepted is not replaced either.
    const std::string later = folder + "/later.mp4";
    h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, clip720p().c_str()), 0);
    ASSERT_GT(apiMediaConvertSetOutputPath(h, later.c_str()), 0);
    std::ofstream(later) << "arrived meanwhile";
    // A file created after the path was accepted makes Start fail rather than replace it.
    EXPECT_EQ(apiMediaConvertStart(h), MEDIA_ERR_OUTPUT);
    apiMediaConvertClose(h);

    std::string text;
    std::getline(std::ifstream(out), text);
    EXPECT_EQ(text, "the user's own file");
    std::getline(std::ifstream(later), text);
    EXPECT_EQ(text, "arrived meanwhile");
    // Only the two user files remain, each with its text unchanged.
    EXPECT_EQ(filesIn(folder).size(), 2u);
}

TEST(ConversionJob, NamesLongerThanTheFileSystemTakesAreRefusedWhenSet)
{
    const std::string folder = freshFolder();
    // The folder's longest allowed name length; named(bytes) builds a name of exactly `bytes`
    // bytes, `bytes` − 4 letters plus ".mp4".
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 30);
    auto named = [&](size_t bytes) { return folder + "/" + std::string(bytes - 4, 'n') + ".mp4"; };
    struct Case
    {
        std::string path;
        int result;
    };
    // Names over the limit, and a 300-byte folder part, are refused by both the conversion and the
    // join setters; a name exactly at the limit is accepted.
    for (const Case &c : {Case{named(300), MEDIA_ERR_OUTPUT}, Case{named(size_t(longest) + 1), MEDIA_ERR_OUTPUT},
                          Case{folder + "/" + std::string(300, 'd') + "/x.mp4", MEDIA_ERR_OUTPUT},
                          Case{named(size_t(longest)), MEDIA_OK}}) {
        SCOPED_TRACE(c.path.size());
        MEDIA_HANDLE h = apiMediaConvertCreate();
        ASSERT_GT(apiMediaConvertSetInputMedia(h, clip720p().c_str()), 0);
        EXPECT_EQ(apiMediaConvertSetOutputPath(h, c.path.c_str()), c.result);
        apiMediaConvertClose(h);
        h = apiMediaJoinCreate();
        EXPECT_EQ(apiMediaJoinSetOutputPath(h, c.path.c_str()), c.result);
        apiMediaJoinClose(h);
    }

    // The longest name the folder takes is written in full, through its shorter temporary name.
    fixture::Spec spec;
    spec.duration = 0.4;
    const std::string longName = named(size_t(longest));
    ASSERT_EQ(convert(sharedFixture("short.mp4", spec), longName, [](MEDIA_HANDLE) { return int(MEDIA_OK); }),
              MEDIA_OK);
    // After the job only the long name is in the folder, so no temporary file is left; substr
    // strips the folder and slash.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{longName.substr(folder.size() + 1)});
}

// Unknown codec, end before start, negative start, the video stream picked as audio, and a
// negative size limit are each refused when set. Start with no output path also fails.
TEST(ConversionJob, RefusesSettingsThatCannotWork)
{
    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, clip720p().c_str()), 0);
    EXPECT_EQ(apiMediaConvertSetVcodec(h, "no-such-codec"), MEDIA_ERR_ENCODER);
    EXPECT_EQ(apiMediaConvertSetCutTime(h, 3000000, 1000000), MEDIA_ERR_ARGUMENT);
    EXPECT_EQ(apiMediaConvertSetCutTime(h, -1, 1000000), MEDIA_ERR_ARGUMENT);
    EXPECT_EQ(apiMediaConvertSetAudioIndex(h, 0), MEDIA_ERR_ARGUMENT); // stream 0 is the video
    EXPECT_EQ(apiMediaConvertSetLimitFileSize(h, -5), MEDIA_ERR_ARGUMENT);
    EXPECT_EQ(apiMediaConvertSetAudioIndex(h, 1), MEDIA_OK);
    // Start without an output path.
    EXPECT_EQ(apiMediaConvertStart(h), MEDIA_ERR_ARGUMENT);
    apiMediaConvertClose(h);
}

// A 2–8 s cut at 25 per second starts at picture 50.
TEST(ConversionJob, ReportsWhereItsOutputEnds)
{
    const std::string source = intra360p();
    // Unlimited: the cut end as set; size-limited: where the last picture written ends, on the input's
    // timeline, so that a next piece starting there shows the next picture.
    for (const int64_t limit : {int64_t(0), int64_t(200 * 1000)}) {
        SCOPED_TRACE(limit);
        const std::string out = freshFolder() + "/piece.mkv";
        MEDIA_HANDLE h = apiMediaConvertCreate();
        ASSERT_EQ(apiMediaConvertSetInputMedia(h, source.c_str()), MEDIA_OK);
        // The end time reads 0 before any cut is set.
        EXPECT_EQ(apiMediaConvertGetEndTime(h), 0);
        ASSERT_EQ(apiMediaConvertSetCutTime(h, 2000000, 8000000), MEDIA_OK);
        ASSERT_EQ(apiMediaConvertSetLimitFileSize(h, limit), MEDIA_OK);
        ASSERT_EQ(apiMediaConvertSetOutputPath(h, out.c_str()), MEDIA_OK);
        ASSERT_EQ(apiMediaConvertStart(h), MEDIA_OK);
        const int64_t end = apiMediaConvertGetEndTime(h);
        apiMediaConvertClose(h);
        const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front(), 50);
        if (limit == 0) {
            EXPECT_EQ(end, 8000000);
        } else {
            EXPECT_LT(end, 8000000);
            // With the limit, if the last picture written is index 120, the end is 121 × 40000 =
            // 4,840,000 µs.
            EXPECT_EQ(end, (frames.back() + 1) * 40000) << "the end of the last picture written";
        }
    }
    // A null handle reads an end time of 0.
    EXPECT_EQ(apiMediaConvertGetEndTime(nullptr), 0);
}
