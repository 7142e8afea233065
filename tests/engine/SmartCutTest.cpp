// Exact cuts with no codec set on long-GOP H.264: only the seams are encoded, the packets between are
// the source's, and what cannot be cut so is re-encoded whole (and says why in the log).
#include "engine/EngineLog.h"
#include "media/MediaJoin.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

using namespace enginetest;

namespace {

constexpr int kFps = 25;
constexpr double kFrame = 1.0 / kFps;
// Key frames every 5 s; both cut points land several seconds after one.
constexpr int kGop = 5 * kFps;
constexpr int kFirstFrame = 183; // 7.32 s
constexpr int kEndFrame = 465;   // 18.6 s: the last frame kept is 464
constexpr int64_t kCutStart = int64_t(kFirstFrame) * 1000000 / kFps;
constexpr int64_t kCutEnd = int64_t(kEndFrame) * 1000000 / kFps;

enum class Gop { Closed, Open, Interlaced };

fixture::Spec longGop(Gop gop = Gop::Closed)
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 30.0;
    spec.gopSize = kGop;
    spec.bFrames = 2;
    spec.openGop = gop == Gop::Open;
    spec.interlaced = gop == Gop::Interlaced;
    return spec;
}

// Runs the cut with no codec set (of [start, end), microseconds, and at most `sizeLimit` bytes if not 0);
// `log` receives what the engine wrote to standard error. Cuts with the engine's trace on, so `log`
// holds its account of how it cut.
int cut(const std::string &source, const std::string &out, std::string &log, int64_t start = kCutStart,
        int64_t end = kCutEnd, int64_t sizeLimit = 0)
{
    const bool traced = engine::traceShown();
    engine::setTraceShown(true);
    testing::internal::CaptureStderr();
    int result = convert(source, out, [&](MEDIA_HANDLE h) {
        const int r = apiMediaConvertSetCutTime(h, start, end);
        return r > 0 && sizeLimit > 0 ? apiMediaConvertSetLimitFileSize(h, sizeLimit) : r;
    });
    log = testing::internal::GetCapturedStderr();
    engine::setTraceShown(traced);
    return result;
}

// The indices of the video packets flagged as key frames, in file order.
std::vector<int> keyPackets(const std::string &path)
{
    std::vector<int> keys;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return keys;
    int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket *packet = av_packet_alloc();
    for (int index = 0; packet && av_read_frame(format, packet) >= 0; av_packet_unref(packet)) {
        if (packet->stream_index != video)
            continue;
        if (packet->flags & AV_PKT_FLAG_KEY)
            keys.push_back(index);
        ++index;
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return keys;
}

// Where `run` starts inside `all` (-1 when it is not there whole).
long findRun(const std::vector<std::string> &all, const std::vector<std::string> &run)
{
    auto at = std::search(all.begin(), all.end(), run.begin(), run.end());
    return run.empty() || at == all.end() ? -1 : long(at - all.begin());
}

// The frames every cut must give, and a clean decode by the ffmpeg command.
void expectExactRange(const std::string &out)
{
    std::vector<int> frames = fixture::decodeAllFrameIndices(out);
    ASSERT_EQ(frames.size(), size_t(kEndFrame - kFirstFrame));
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], kFirstFrame + int(i)) << "output frame " << i;
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    ASSERT_EQ(probe.count("audio"), 1);
    EXPECT_NEAR(probe.duration, (kEndFrame - kFirstFrame) * kFrame, kFrame + 0.03);
    EXPECT_EQ(fixture::decodeErrors(out), "");
}

} // namespace

TEST(SmartCut, EncodesOnlyTheSeamsAndCopiesThePacketsBetween)
{
    for (const char *extension : {"mp4", "mkv", "3gp"}) {
        SCOPED_TRACE(extension);
        const std::string source = sharedFixture(std::string("longgop.") + extension, longGop());
        const std::string out = freshFolder() + "/cut." + extension;
        std::string log;
        ASSERT_EQ(cut(source, out, log), MEDIA_OK) << log;
        EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;
        expectExactRange(out);

        // The GOPs from 10 s to 15 s are the source's packets, whole and in order, right after the
        // encoded head.
        const std::vector<std::string> sourcePackets = fixture::packetHashes(source, "video");
        const std::vector<std::string> outPackets = fixture::packetHashes(out, "video");
        ASSERT_GE(sourcePackets.size(), size_t(3 * kGop));
        std::vector<std::string> middle(sourcePackets.begin() + 2 * kGop, sourcePackets.begin() + 3 * kGop);
        EXPECT_EQ(findRun(outPackets, middle), 2 * kGop - kFirstFrame);
        EXPECT_EQ(outPackets.size(), size_t(kEndFrame - kFirstFrame));
        // The tail's packets are the source's up to the last point where every picture before it is
        // complete; only the pictures coded out of order across the end (a B-frame run) are encoded,
        // from a key picture of their own.
        const std::vector<int> keys = keyPackets(out);
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 3),
                  (std::vector<int>{0, 2 * kGop - kFirstFrame, 3 * kGop - kFirstFrame}));
        const int encodedTail = int(outPackets.size()) - keys[3];
        EXPECT_GE(encodedTail, 1);
        EXPECT_LE(encodedTail, longGop().bFrames + 1);
        const int copiedTail = keys[3] - (3 * kGop - kFirstFrame);
        std::vector<std::string> tail(sourcePackets.begin() + 3 * kGop,
                                      sourcePackets.begin() + 3 * kGop + copiedTail);
        EXPECT_EQ(findRun(outPackets, tail), 3 * kGop - kFirstFrame);

        // The encoded seams look like the source's frames.
        for (int frame :
             {kFirstFrame, kFirstFrame + 30, 2 * kGop - 1, 3 * kGop, 3 * kGop + 40, kEndFrame - 1}) {
            SCOPED_TRACE(frame);
            std::optional<fixture::Image> original = fixture::decodeFrameAt(source, frame * kFrame);
            std::optional<fixture::Image> copy = fixture::decodeFrameAt(out, (frame - kFirstFrame) * kFrame);
            ASSERT_TRUE(original && copy);
            EXPECT_GE(psnr(*original, *copy), 40.0);
        }
    }
}

TEST(SmartCut, CopiesATailThatNoPictureAfterTheEndComesInto)
{
    // No picture is coded out of order: the packets from the last key frame to the cut end decode
    // alone, so only the head is encoded and the rest is the source's packets.
    fixture::Spec spec = longGop();
    spec.bFrames = 0;
    const std::string source = sharedFixture("longgop-nob.mp4", spec);
    const std::string out = freshFolder() + "/cut.mp4";
    std::string log;
    ASSERT_EQ(cut(source, out, log), MEDIA_OK) << log;
    EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;
    expectExactRange(out);
    const std::vector<std::string> sourcePackets = fixture::packetHashes(source, "video");
    const std::vector<std::string> outPackets = fixture::packetHashes(out, "video");
    ASSERT_EQ(outPackets.size(), size_t(kEndFrame - kFirstFrame));
    std::vector<std::string> copied(sourcePackets.begin() + 2 * kGop, sourcePackets.begin() + kEndFrame);
    EXPECT_EQ(findRun(outPackets, copied), 2 * kGop - kFirstFrame) << log;
}

TEST(SmartCut, AnEndJustPastAKeyFrameKeepsThePicturesCodedAfterOnesShownLater)
{
    // Matroska stores no decode times: right after a seek, the first packets come with none. The key
    // frame at 15 s is followed in decode order by a P picture shown after the end and then by a
    // B picture shown before it; the P picture's own time must not be read as its decode time, or the
    // tail is taken for one that copies and the B picture is lost.
    const std::string source = sharedFixture("longgop.mkv", longGop());
    const int endFrame = 3 * kGop + 2;
    const std::string out = freshFolder() + "/cut.mkv";
    std::string log;
    ASSERT_EQ(cut(source, out, log, kCutStart, int64_t(endFrame) * 1000000 / kFps), MEDIA_OK) << log;
    EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;
    const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
    ASSERT_EQ(frames.size(), size_t(endFrame - kFirstFrame));
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], kFirstFrame + int(i)) << "output frame " << i;
    EXPECT_EQ(fixture::decodeErrors(out), "");
}

TEST(SmartCut, AnOpenGopIsCopiedFromItsKeyFrameMadeACleanStart)
{
    // Key frames after the first are I pictures at recovery points, with B-frames shown before them.
    const std::string source = sharedFixture("opengop.mp4", longGop(Gop::Open));
    const std::string out = freshFolder() + "/cut.mp4";
    std::string log;
    ASSERT_EQ(cut(source, out, log), MEDIA_OK) << log;
    EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;
    expectExactRange(out);
    // The copy starts on the key frame at 10 s (renumbered, its packets differ from the source's): its
    // pictures are the source's, up to the few the tail encodes.
    const std::vector<std::string> ours = fixture::pictureHashes(out), theirs = fixture::pictureHashes(source);
    ASSERT_EQ(ours.size(), size_t(kEndFrame - kFirstFrame));
    for (int frame = 2 * kGop; frame < kEndFrame - 3; ++frame)
        EXPECT_EQ(ours[size_t(frame - kFirstFrame)], theirs[size_t(frame)]) << "picture " << frame;
}

TEST(SmartCut, ReencodesTheWholeRangeWhereASmartCutIsNotSure)
{
    struct Case
    {
        const char *name;
        Gop gop;
        const char *source;
        const char *outputExtension;
        const char *reason;
    };
    const Case cases[] = {
        {"container without room for the parameter sets", Gop::Closed, "longgop.mp4", "ts", "cannot carry"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = sharedFixture(c.source, longGop(c.gop));
        const std::string out = freshFolder() + "/cut." + c.outputExtension;
        std::string log;
        ASSERT_EQ(cut(source, out, log), MEDIA_OK) << log;
        EXPECT_NE(log.find("no smart cut"), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        expectExactRange(out);
        // Re-encoded whole: no packet of the source survives.
        const std::vector<std::string> sourcePackets = fixture::packetHashes(source, "video");
        for (const std::string &hash : fixture::packetHashes(out, "video"))
            ASSERT_EQ(std::find(sourcePackets.begin(), sourcePackets.end(), hash), sourcePackets.end());
    }
}

TEST(SmartCut, AStreamWhosePictureSizeChangesIsReencodedWholeAtItsFirstSize)
{
    // A recorder that follows a resized window: 320x180 pictures, then from 10 s on the same at 384x216
    // with their sets in band on each key frame (the pieces joined by copy). Its seams would be encoded
    // at the stream's first size from pictures of the second. H.264 pieces repeat their sets in band;
    // libx265's do so by default where they are written with start codes, and keep them when joined
    // into Matroska or mp4 (hev1).
    const std::string source = sharedFixture("longgop.mp4", longGop());
    const std::string folder = freshFolder();
    auto pieces = [&](const char *codec, const std::vector<std::string> &options,
                      const std::string &extension) {
        std::vector<std::string> made;
        for (const auto &[from, to, scale] :
             {std::tuple{"0", "10", "scale=320:180"}, std::tuple{"10", "30", "scale=384:216"}}) {
            made.push_back(folder + "/" + codec + "-" + from + "." + extension);
            std::vector<std::string> args = {"-i", source, "-ss", from, "-to", to, "-vf", scale};
            args.insert(args.end(), {"-c:v", codec});
            args.insert(args.end(), options.begin(), options.end());
            args.insert(args.end(), {"-c:a", "copy", made.back()});
            if (!fixture::runFfmpeg(args))
                return std::vector<std::string>();
        }
        return made;
    };
    const std::vector<std::string> avc = pieces(
        "libx264",
        {"-preset", "ultrafast", "-bf", "2", "-g", std::to_string(kGop), "-x264-params", "repeat-headers=1"},
        "mkv");
    const std::vector<std::string> hevc = pieces("libx265", {"-x265-params", "log-level=error"}, "ts");
    ASSERT_EQ(avc.size(), 2u);
    ASSERT_EQ(hevc.size(), 2u);
    struct Joined
    {
        const char *name;
        std::vector<std::string> pieces;
        const char *extension;
        std::vector<std::string> options; // of the join by copy
    };
    const Joined sources[] = {
        {"H.264 in Matroska", avc, "mkv", {}},
        {"HEVC in MPEG-TS", hevc, "ts", {}},
        {"HEVC in Matroska", hevc, "mkv", {}},
        {"HEVC in mp4 (hev1)", hevc, "mp4", {"-tag:v", "hev1"}},
    };
    const int lastFrame = 30 * kFps - 1;
    for (const Joined &joined : sources) {
        SCOPED_TRACE(joined.name);
        const std::string resized = freshFolder() + "/resized." + joined.extension;
        ASSERT_TRUE(joinedByCopy(joined.pieces, resized, joined.options));

        // The cut, and the removal of the same range (its second clip starts past the change).
        for (const bool removal : {false, true}) {
            SCOPED_TRACE(removal ? "removal" : "cut");
            const std::string out = freshFolder() + "/out." + joined.extension;
            std::string log;
            const char *codec = removal ? "copy" : "";
            ASSERT_EQ(
                traced([&] { return cutOrRemove(resized, out, removal, kCutStart, kCutEnd, codec); }, log),
                MEDIA_OK)
                << log;
            EXPECT_NE(log.find("no smart cut (a picture size that changes mid-stream"), std::string::npos)
                << log;
            EXPECT_EQ(log.find("no smart cut"), log.rfind("no smart cut"))
                << "one reason, said once: " << log;
            if (removal) {
                EXPECT_EQ(fixture::decodeAllFrameIndices(out),
                          concat(run(0, kFirstFrame - 1), run(kEndFrame, lastFrame)));
                EXPECT_EQ(fixture::decodeErrors(out), "");
            } else {
                expectExactRange(out);
            }
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            EXPECT_EQ(probe.ofType("video").at(0).width, 320);
            EXPECT_EQ(probe.ofType("video").at(0).height, 180);
        }
    }
}

TEST(SmartCut, PiecesOfOneSourceJoinByStreamCopy)
{
    // The delete-section export: the parts before and behind a section, each cut with no codec set,
    // then joined by copy. The parts' seams carry parameter sets of their own ids; the join keeps them all.
    // The second part is shorter than a GOP, so the matched encoder makes all of it.
    const std::string source = sharedFixture("longgop.mp4", longGop());
    const std::string folder = freshFolder();
    const std::string before = folder + "/before.mp4", behind = folder + "/behind.mp4";
    const std::string out = folder + "/joined.mp4";
    const int behindFirst = 26 * kFps + 10; // 26.4 s; the next key frame is past the end (30 s)
    ASSERT_EQ(
        convert(source, before, [](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 0, kCutStart); }),
        MEDIA_OK);
    ASSERT_EQ(convert(source, behind,
                      [&](MEDIA_HANDLE h) {
                          return apiMediaConvertSetCutTime(h, int64_t(behindFirst) * 1000000 / kFps, 0);
                      }),
              MEDIA_OK);

    MEDIA_HANDLE h = apiMediaJoinCreate();
    int r = apiMediaJoinSetOutputPath(h, out.c_str());
    for (const std::string &part : {before, behind})
        if (r > 0 && apiMediaJoinAddMediaClip(h, part.c_str(), 0, 0) == 0)
            r = MEDIA_ERR_INPUT;
    if (r > 0)
        r = apiMediaJoinSetVideoCodec(h, "copy");
    if (r > 0)
        r = apiMediaJoinSetAudioCodec(h, "copy");
    if (r > 0)
        r = apiMediaJoinStart(h);
    apiMediaJoinClose(h);
    ASSERT_GT(r, 0);
    // Joined by copy: the parts' packets, unchanged and in order.
    std::vector<std::string> parts = fixture::packetHashes(before, "video");
    for (const std::string &hash : fixture::packetHashes(behind, "video"))
        parts.push_back(hash);
    EXPECT_EQ(fixture::packetHashes(out, "video"), parts);

    std::vector<int> frames = fixture::decodeAllFrameIndices(out);
    std::vector<int> expected;
    for (int i = 0; i < kFirstFrame; ++i)
        expected.push_back(i);
    for (int i = behindFirst; i < 30 * kFps; ++i)
        expected.push_back(i);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(fixture::decodeErrors(out), "");
}

TEST(SmartCut, PicturesCodedOnTheirOwnAreCopiedWhereverARangeFalls)
{
    // A camera's Motion JPEG in AVI (as DV and ProRes, every picture its own key frame): a cut, and a
    // removal joined by copy, whose edges fall between pictures copy every picture of the range and
    // encode none; the sound goes with the pictures.
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 10.0;
    spec.videoCodec = "mjpeg";
    spec.audio[0].codec = "pcm_s16le";
    const std::string source = sharedFixture("intra.avi", spec);
    const std::string folder = freshFolder();
    const int64_t from = 2370000, to = 6610000; // 2.37 s: after picture 59 (2.36 s); 6.61 s: after 165
    for (const bool removal : {false, true}) {
        SCOPED_TRACE(removal ? "removal" : "cut");
        const std::string out = folder + (removal ? "/removed.avi" : "/cut.avi");
        ASSERT_EQ(cutOrRemove(source, out, removal, from, to, removal ? "copy" : ""), MEDIA_OK);
        const std::vector<int> expected = removal ? concat(run(0, 59), run(166, 249)) : run(60, 165);
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), expected);
        EXPECT_EQ(copiedPackets(source, out), expected.size());
        EXPECT_NEAR(double(fixture::countAudioSamples(out)) / 48000, double(expected.size()) / kFps, kFrame);
        EXPECT_EQ(fixture::decodeErrors(out), "");
    }
}

TEST(SmartCut, EveryPictureOfAShortSeamOnANearStillSourceIsItsOwn)
{
    // A flat picture whose only change is its stamp, in x264's and x265's GOPs of 250 with B-frames:
    // the source's rate is a trickle, and each seam starts with a key picture that may spend all of it.
    // Held to that rate (a piece with a size limit, here far above its size), the pictures after it
    // came out as nothing, showing the picture before. Every seam picture, of the head and of a tail
    // of a few pictures, must be its own.
    constexpr int kLongGop = 250;
    constexpr int kFirst = 40;
    struct Case
    {
        int end; // the first frame left out
        int64_t sizeLimit;
    };
    const Case cases[] = {{kLongGop + 2, 0}, {kLongGop + 2, 10 << 20}, {kLongGop + 6, 10 << 20}};
    for (const char *codec : {"libx264", "libx265"}) {
        fixture::Spec spec; // 160 x 90
        spec.videoCodec = codec;
        spec.duration = 12.0;
        spec.gopSize = kLongGop;
        spec.bFrames = 3;
        const std::string source = sharedFixture(std::string("stillgop-") + codec + ".mp4", spec);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(codec) + " to frame " + std::to_string(c.end) +
                         (c.sizeLimit ? ", size limit" : ""));
            const std::string out = freshFolder() + "/cut.mp4";
            std::string log;
            ASSERT_EQ(cut(source, out, log, int64_t(kFirst) * 1000000 / kFps, int64_t(c.end) * 1000000 / kFps,
                          c.sizeLimit),
                      MEDIA_OK)
                << log;
            ASSERT_EQ(log.find("no smart cut"), std::string::npos) << log;
            std::vector<int> expected;
            for (int i = kFirst; i < c.end; ++i)
                expected.push_back(i);
            EXPECT_EQ(fixture::decodeAllFrameIndices(out), expected);
            // The head's first pictures, and everything from the last key frame on.
            std::vector<int> checked = {kFirst, kFirst + 1, kFirst + 2};
            for (int i = kLongGop; i < c.end; ++i)
                checked.push_back(i);
            for (int frame : checked) {
                SCOPED_TRACE(frame);
                std::optional<fixture::Image> original = fixture::decodeFrameAt(source, frame * kFrame);
                std::optional<fixture::Image> copy = fixture::decodeFrameAt(out, (frame - kFirst) * kFrame);
                ASSERT_TRUE(original && copy);
                // The picture before measures about 18 dB against this one. A seam held to the rate
                // comes out a little finer or coarser with the encoder's thread count (the load).
                EXPECT_GE(psnr(*original, *copy), 30.0);
            }
        }
    }
}

TEST(SmartCut, AStopWhileASeamIsEncodedEndsTheJobPromptlyAndLeavesNoFile)
{
    // A 1080p head of 117 pictures: the seam's decoder and encoder threads are at work when the stop
    // comes (the first seam packets move the progress), and both end with the job.
    fixture::Spec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.duration = 12.0;
    spec.gopSize = 10 * kFps;
    const std::string source = sharedFixture("longgop1080p.mp4", spec);
    const std::string folder = freshFolder();
    const std::string out = folder + "/stopped.mp4";
    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, source.c_str()), 0);
    ASSERT_GT(apiMediaConvertSetCutTime(h, 5320000, 11000000), 0);
    ASSERT_GT(apiMediaConvertSetOutputPath(h, out.c_str()), 0);

    const StoppedRun run = stopWhileRunning([&] { return apiMediaConvertStart(h); },
                                            [&] { return double(apiMediaConvertGetProgress(h)); }, 1,
                                            [&] { return apiMediaConvertStop(h); });
    ASSERT_TRUE(run.runningAtStop) << "the job ended before it could be stopped";
    EXPECT_LT(run.progressAtStop, 40) << "the stop came after the seam";
    EXPECT_EQ(run.stopResult, MEDIA_OK);
    EXPECT_EQ(run.result, MEDIA_ERR_STOPPED);
    EXPECT_LT(run.returnedAfter, std::chrono::seconds(1));
    EXPECT_TRUE(filesIn(folder).empty()) << "left behind: " << filesIn(folder).front();
    EXPECT_EQ(apiMediaConvertClose(h), MEDIA_OK);
}

TEST(SmartCut, ACutInsideALongPictureStartsWithThePictureOnScreenThere)
{
    // A screen recording: 25 pictures a second with a still between 3 s and 5 s (picture 75 shows all
    // of it), key frames every 2 s, B-frames, and a click every second in the sound. A cut from 3.5 s
    // starts with picture 75 at 0, held until 76 comes at its own time (1.5 s), as a player showed it.
    const std::string source =
        sharedFixture("screen-recording-still-320-b2.mp4", fixture::screenRecordingStillSpec());
    constexpr int64_t kStart = 3500000, kEnd = 6500000;
    std::vector<int> pictures{75};
    std::vector<double> times{0.0};
    for (int i = 76; 5.0 + (i - 76) * kFrame < 6.5 - 0.0005; ++i) {
        pictures.push_back(i);
        times.push_back(1.5 + (i - 76) * kFrame);
    }

    struct Case
    {
        const char *codec; // "" = smart cut
        const char *extension;
    };
    for (const Case &c : {Case{"", "mp4"}, Case{"", "mkv"}, Case{"libx264", "mp4"}, Case{"mpeg4", "mkv"}}) {
        SCOPED_TRACE(std::string("codec \"") + c.codec + "\" into " + c.extension);
        const std::string out = freshFolder() + "/cut." + c.extension;
        const bool traced = engine::traceShown();
        engine::setTraceShown(true);
        testing::internal::CaptureStderr();
        const int r = convert(source, out, [&](MEDIA_HANDLE h) {
            const int result = apiMediaConvertSetCutTime(h, kStart, kEnd);
            return result > 0 && *c.codec ? apiMediaConvertSetVcodec(h, c.codec) : result;
        });
        const std::string log = testing::internal::GetCapturedStderr();
        engine::setTraceShown(traced);
        ASSERT_EQ(r, MEDIA_OK) << log;
        if (!*c.codec)
            EXPECT_NE(log.find("smart cut"), std::string::npos) << log;

        EXPECT_EQ(fixture::decodeAllFrameIndices(out), pictures);
        const std::vector<double> shown = fixture::decodeFrameTimes(out);
        ASSERT_EQ(shown.size(), times.size());
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(shown[i], times[i], 0.002) << "picture " << pictures[i];
        // The clicks of 4 s and 5 s and 6 s are heard where their pictures show, and no sound comes
        // before the first picture.
        const std::vector<double> heard = fixture::clickTimes(out);
        ASSERT_EQ(heard.size(), 3u) << testing::PrintToString(heard);
        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_NEAR(heard[i], 0.5 + double(i), kFrame) << "click " << i;
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_NEAR(probe.duration, 3.0, 0.05);
    }
}
