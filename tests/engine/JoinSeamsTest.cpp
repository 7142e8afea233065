// Joins of ranges that do not fall on key frames (a removal, a merge, trimmed clips), and cuts of HEVC,
// copy the pictures between key frames and encode only the seams: the output holds what a re-encode
// writes, the same pictures, every seam decoding cleanly, the sound as long.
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
constexpr int kGop = 2 * kFps; // key frames every 2 s
// One AAC frame at 48 kHz: the copied sound may reach past each edge of a clip by less than one.
constexpr double kSoundFrame = 1024.0 / 48000;

int64_t frameTime(int frame)
{
    return int64_t(frame) * 1000000 / kFps;
}

struct Source
{
    const char *codec;
    int bFrames;
    const char *extension;
};

std::string sourceFile(const Source &s)
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 12.0;
    spec.gopSize = kGop;
    spec.videoCodec = s.codec;
    spec.bFrames = s.bFrames;
    return sharedFixture(
        std::string("seams-") + s.codec + "-b" + std::to_string(s.bFrames) + "." + s.extension, spec);
}

// Joins `ranges` (frames [first, end), end 0 = to the file's end) of `source` into `out` with `codec`
// ("copy": by stream copy where it can be, else a re-encode); `log` gets the engine's trace.
int joinRanges(const std::string &source, const std::vector<std::pair<int, int>> &ranges,
               const std::string &out, const char *codec, std::string &log)
{
    std::vector<Clip> clips;
    for (auto [first, end] : ranges)
        clips.push_back({source, uint64_t(frameTime(first)), uint64_t(end > 0 ? frameTime(end) : 0)});
    const bool traced = engine::traceShown();
    engine::setTraceShown(true);
    testing::internal::CaptureStderr();
    int r = join(clips, out, [&](MEDIA_HANDLE h) {
        int result = apiMediaJoinSetVideoCodec(h, codec);
        return result > 0 ? apiMediaJoinSetAudioCodec(h, "copy") : result;
    });
    log = testing::internal::GetCapturedStderr();
    engine::setTraceShown(traced);
    return r;
}

using Ranges = std::vector<std::pair<int, int>>;

// Cuts the one range of `ranges` of `source` into `out`, or joins its several by copy (checking that
// the join was made with encoded seams); `log` gets the engine's trace.
int cutOrJoin(const std::string &source, const Ranges &ranges, const std::string &out, std::string &log)
{
    if (ranges.size() > 1) {
        const int r = joinRanges(source, ranges, out, "copy", log);
        EXPECT_NE(log.find("with encoded seams"), std::string::npos) << log;
        return r;
    }
    return traced([&] {
        return convert(source, out, [&](MEDIA_HANDLE h) {
            return apiMediaConvertSetCutTime(h, frameTime(ranges[0].first), frameTime(ranges[0].second));
        });
    }, log);
}

// The frames `ranges` (frames [first, end), end 0 = to the file's end) keep of a `frames`-picture
// source, in order.
std::vector<int> keptFrames(const Ranges &ranges, int frames)
{
    std::vector<int> kept;
    for (auto [first, end] : ranges)
        for (int i = first; i < (end > 0 ? end : frames); ++i)
            kept.push_back(i);
    return kept;
}

// Checks that `out`, made of `ranges` of the `frames`-picture `source` whose second key frame is picture
// `gop`, shows the kept pictures in order and decodes cleanly, and that each picture a copy holds is the
// source's exactly: from that key frame on, in a range that holds it, but for the range's last `tail`
// pictures (those its tail may encode). Returns how many pictures were compared so.
size_t checkCopied(const std::string &source, const std::string &out, const Ranges &ranges, int frames, int gop,
                   int tail)
{
    const std::vector<int> expected = keptFrames(ranges, frames);
    EXPECT_EQ(fixture::decodeAllFrameIndices(out), expected);
    EXPECT_EQ(fixture::decodeErrors(out), "");
    const std::vector<std::string> ours = fixture::pictureHashes(out), theirs = fixture::pictureHashes(source);
    if (ours.size() != expected.size() || theirs.size() != size_t(frames)) {
        ADD_FAILURE() << ours.size() << " pictures of " << expected.size() << " kept; the source has "
                      << theirs.size() << " of " << frames;
        return 0;
    }
    size_t copied = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const int frame = expected[i];
        const auto range = std::find_if(ranges.begin(), ranges.end(), [&](const auto &r) {
            return frame >= r.first && (r.second == 0 || frame < r.second);
        });
        if (frame < gop || range->first > gop || (range->second > 0 && frame >= range->second - tail))
            continue;
        EXPECT_EQ(ours[i], theirs[size_t(frame)]) << "picture " << frame;
        ++copied;
    }
    return copied;
}

} // namespace

TEST(JoinSeams, RangesOffKeyFramesCopyAllButTheSeamsAndMatchTheReencodingJoin)
{
    const Source sources[] = {
        {"libx264", 0, "mp4"},
        {"libx264", 2, "mp4"},
        {"libx264", 0, "mkv"},
        {"libx264", 2, "mkv"},
    };
    // A removal (the middle taken out), and a merge of three ranges, one of them to the file's end;
    // every edge between key frames but one that lands on a key frame.
    const std::vector<std::vector<std::pair<int, int>>> joins = {
        {{0, 113}, {187, 0}},
        {{13, 80}, {140, 2 * kGop * 2}, {262, 0}},
    };
    for (const Source &s : sources) {
        const std::string source = sourceFile(s);
        for (const auto &ranges : joins) {
            SCOPED_TRACE(std::string(s.codec) + " b" + std::to_string(s.bFrames) + " " + s.extension + ", " +
                         std::to_string(ranges.size()) + " ranges");
            const std::string folder = freshFolder();
            const std::string ours = folder + "/seams." + s.extension;
            const std::string reencoded = folder + "/reencoded." + s.extension;
            std::string log, reencodeLog;
            ASSERT_EQ(joinRanges(source, ranges, ours, "copy", log), MEDIA_OK) << log;
            ASSERT_EQ(joinRanges(source, ranges, reencoded, "h264", reencodeLog), MEDIA_OK) << reencodeLog;
            EXPECT_NE(log.find("with encoded seams"), std::string::npos) << log;

            const int total = 12 * kFps;
            const std::vector<int> expected = keptFrames(ranges, total);
            EXPECT_EQ(fixture::decodeAllFrameIndices(reencoded), expected);
            EXPECT_EQ(fixture::decodeAllFrameIndices(ours), expected);
            EXPECT_EQ(fixture::decodeErrors(ours), "");
            // The pictures from each range's first key frame to its last are the source's packets.
            size_t between = 0;
            for (auto [first, end] : ranges) {
                const int firstKey = (first + kGop - 1) / kGop * kGop;
                between += size_t(std::max(0, (end > 0 ? end : total) / kGop * kGop - firstKey));
            }
            EXPECT_GE(copiedPackets(source, ours), between);

            const fixture::ProbeResult a = fixture::probe(ours), b = fixture::probe(reencoded);
            ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
            ASSERT_EQ(a.count("audio"), 1);
            ASSERT_EQ(b.count("audio"), 1);
            EXPECT_NEAR(a.ofType("video")[0].duration, b.ofType("video")[0].duration, 1.0 / kFps);
            EXPECT_NEAR(a.ofType("audio")[0].duration, b.ofType("audio")[0].duration,
                        kSoundFrame * double(ranges.size()) + 0.005);
        }
    }
}

TEST(JoinSeams, AFragmentedMp4WhosePicturesShowAfterTheirReorderingIsJoinedByCopy)
{
    // A screen recorder's fragmented MP4 has no edit list: its B-frames' pictures show a few frames
    // after the sound starts, though they are decoded from there. A removal copies all but the seams,
    // and the pictures keep their place beside the sound (no black picture before them).
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 12.0;
    spec.gopSize = kGop;
    spec.bFrames = 2;
    spec.muxerOptions = {{"movflags", "frag_keyframe+empty_moov+default_base_moof"}};
    const std::string source = sharedFixture("seams-fragmented.mp4", spec);
    const std::vector<double> times = fixture::decodeFrameTimes(source);
    ASSERT_FALSE(times.empty());
    const int late = int(std::lround(times.front() * kFps));
    ASSERT_GT(late, 0) << "the fixture's pictures should show after their reordering";

    const std::string out = freshFolder() + "/removed.mp4";
    std::string log;
    const Ranges ranges = {{0, 113}, {187, 0}}; // slots of the file's timeline
    ASSERT_EQ(joinRanges(source, ranges, out, "copy", log), MEDIA_OK) << log;
    EXPECT_NE(log.find("with encoded seams"), std::string::npos) << log;
    std::vector<int> expected;
    for (int frame = 0; frame < 12 * kFps; ++frame)
        if (frame + late < 113 || frame + late >= 187)
            expected.push_back(frame);
    EXPECT_EQ(fixture::decodeAllFrameIndices(out), expected);
    EXPECT_EQ(fixture::decodeErrors(out), "");
    EXPECT_GT(copiedPackets(source, out), size_t(3 * kGop));
    const std::vector<double> outTimes = fixture::decodeFrameTimes(out);
    ASSERT_FALSE(outTimes.empty());
    EXPECT_NEAR(outTimes.front(), times.front(), 0.002) << "the first picture shows where it did beside the sound";
}

TEST(JoinSeams, HevcCutsCopyAllButTheSeamsOfClosedAndOpenGops)
{
    struct Case
    {
        Source source;
        bool openGop; // key frames after the first are clean random access pictures with leading pictures
    };
    const Case cases[] = {
        {{"libx265", 0, "mp4"}, false},
        {{"libx265", 2, "mkv"}, false},
        {{"libx265", 2, "mp4"}, true},
    };
    const int first = 63, end = 262; // 2.52 s to 10.48 s, both between key frames
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source.extension) + " b" + std::to_string(c.source.bFrames) +
                     (c.openGop ? " open GOP" : ""));
        fixture::Spec spec;
        spec.width = 320;
        spec.height = 180;
        spec.duration = 12.0;
        spec.gopSize = kGop;
        spec.videoCodec = "libx265";
        spec.bFrames = c.source.bFrames;
        spec.openGop = c.openGop;
        const std::string source =
            sharedFixture(std::string("hevc-cut-b") + std::to_string(c.source.bFrames) +
                              (c.openGop ? "-open." : ".") + c.source.extension,
                          spec);
        const std::string out = freshFolder() + "/cut." + c.source.extension;
        const bool traced = engine::traceShown();
        engine::setTraceShown(true);
        testing::internal::CaptureStderr();
        const int r = convert(source, out, [&](MEDIA_HANDLE h) {
            return apiMediaConvertSetCutTime(h, frameTime(first), frameTime(end));
        });
        const std::string log = testing::internal::GetCapturedStderr();
        engine::setTraceShown(traced);
        ASSERT_EQ(r, MEDIA_OK) << log;

        std::vector<int> expected;
        for (int i = first; i < end; ++i)
            expected.push_back(i);
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), expected);
        EXPECT_EQ(fixture::decodeErrors(out), "");
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        EXPECT_EQ(probe.ofType("video")[0].codecName, "hevc");
        EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;
        // The GOPs from 4 s to 10 s are the source's packets (of an open GOP's, all but the first key
        // frame, made a clean start, and its leading pictures, which the head encodes).
        EXPECT_GE(copiedPackets(source, out), size_t(10 * kFps - 4 * kFps - (c.openGop ? 1 + c.source.bFrames : 0)));
    }
}

TEST(JoinSeams, HevcWithTheFieldsLongGopsKeepsEveryCopiedPictureTheSourcesInOrder)
{
    // x265 as the field runs it: key frames 250 pictures apart, B-frames in a pyramid. A range holding
    // one key frame copies from it on, between a head and a tail that are encoded. Every picture is the
    // stamped one at its place, and every picture from the key frame on up to the few the tail encodes
    // is the source's picture exactly.
    constexpr int kLongGop = 250, kFrames = 13 * kFps;
    struct Case
    {
        int bFrames;
        bool openGop;
        std::vector<std::pair<int, int>> ranges; // frames; one range is a cut, more a join
    };
    const Case cases[] = {
        {3, false, {{203, 291}}},
        {4, false, {{203, 293}}},
        {4, false, {{13, 60}, {203, 293}}},
        {4, false, {{0, 120}, {230, 302}}},
        // The key frame's leading pictures are shown before it: in the head, at the cut end (the tail
        // encodes them), at a join's edge on the key frame itself.
        {4, true, {{203, 293}}},
        {4, true, {{248, 262}}},
        {4, true, {{0, 248}, {240, 300}}},
        {4, true, {{13, 60}, {250, 300}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("b" + std::to_string(c.bFrames) + (c.openGop ? " open GOP, " : ", ") +
                     std::to_string(c.ranges.size()) + " ranges");
        fixture::Spec spec;
        spec.width = 160;
        spec.height = 90;
        spec.duration = double(kFrames) / kFps;
        spec.gopSize = kLongGop;
        spec.videoCodec = "libx265";
        spec.bFrames = c.bFrames;
        // A changing picture, so that the seams' rate, held to the source's, leaves each picture its own.
        spec.noiseFromFrame = 0;
        spec.openGop = c.openGop;
        const std::string source = sharedFixture(
            "hevc-gop250-b" + std::to_string(c.bFrames) + (c.openGop ? "-open.mp4" : ".mp4"), spec);
        const std::string out = freshFolder() + "/piece.mp4";
        std::string log;
        ASSERT_EQ(cutOrJoin(source, c.ranges, out, log), MEDIA_OK) << log;
        // The tail encodes at most the pictures of one group of B-frames.
        EXPECT_GT(checkCopied(source, out, c.ranges, kFrames, kLongGop, c.bFrames + 1), 5u);
    }
}

TEST(JoinSeams, EncodedSeamsAndWholeReencodesTakeTheSourcesBitRate)
{
    // A noisy picture is costly: at the seams' former high quality a piece ran several times the
    // source's rate. With no rate picked, what is encoded now takes the source's (Matroska states none
    // per stream: it is measured).
    struct Case
    {
        const char *name;
        const char *extension;
        bool openGop;
        std::vector<std::pair<int, int>> ranges; // frames; one range is a cut, more a join
    };
    const Case cases[] = {
        {"a cut that is all seam", "mp4", false, {{13, 49}}},
        {"a cut with seams from an open GOP", "mkv", true, {{63, 162}}},
        {"a removal joined with seams", "mp4", false, {{0, 30}, {65, 150}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::Spec spec;
        spec.width = 320;
        spec.height = 180;
        spec.duration = 8.0;
        spec.gopSize = kGop;
        spec.openGop = c.openGop;
        spec.noiseFromFrame = 0;
        spec.videoBitrate = 600000;
        const std::string source =
            sharedFixture(std::string("noisy") + (c.openGop ? "-open." : ".") + c.extension, spec);
        const std::string out = freshFolder() + "/piece." + c.extension;
        std::string log;
        ASSERT_EQ(cutOrJoin(source, c.ranges, out, log), MEDIA_OK) << log;
        const double sourceRate = fixture::packetBitRate(source, "video");
        ASSERT_GT(sourceRate, 300000);
        // (A piece opens with a key picture the source spreads over a whole GOP: somewhat above its
        // rate; several times it before.)
        EXPECT_LT(fixture::packetBitRate(out, "video"), 1.75 * sourceRate);
    }
}

TEST(JoinSeams, VariableRateRemovalKeepsEveryPictureOnItsOwnTimeAndTheSoundInStep)
{
    // A screen recording: 25 pictures a second with a still between 3 s and 5 s (picture 75 shows
    // all of it), key frames every 50 pictures, B-frames, and a click every second in the sound.
    const std::string source =
        sharedFixture("screen-recording-still-320-b2.mp4", fixture::screenRecordingStillSpec());
    auto sourceTime = [](int picture) { return picture <= 75 ? picture / 25.0 : 5.0 + (picture - 76) / 25.0; };

    // Two ranges removed, the second ending inside the still: the picture on screen there (75) is held
    // until the next one comes, so everything after the seams keeps its time less what was removed.
    struct Kept
    {
        double from, to;
    };
    const Kept kept[] = {{0.0, 1.5}, {2.2, 3.3}, {4.5, 8.0}};
    std::vector<std::pair<int, double>> expected; // picture, output time
    std::vector<double> clicks;
    double removed = 0, end = 0;
    for (const Kept &k : kept) {
        removed += k.from - end;
        end = k.to;
        for (int i = 0; i <= 150; ++i) {
            const double t = sourceTime(i), next = sourceTime(i + 1);
            if (t >= k.from - 0.0005 && t < k.to - 0.0005)
                expected.push_back({i, t - removed});
            else if (t < k.from && next > k.from + 0.0005 && next - k.from > 1.0 / kFps)
                expected.push_back({i, k.from - removed}); // held from the range's start
        }
        for (int second = 0; second < 8; ++second)
            if (second >= k.from && second < k.to)
                clicks.push_back(second - removed);
    }
    std::sort(expected.begin(), expected.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });

    struct Case
    {
        const char *codec;
        const char *extension;
    };
    for (const Case &c : {Case{"copy", "mp4"}, Case{"", "mp4"}, Case{"copy", "mkv"}}) {
        SCOPED_TRACE(std::string("codec \"") + c.codec + "\" into " + c.extension);
        const std::string out = freshFolder() + "/removed." + c.extension;
        std::vector<Clip> clips;
        for (const Kept &k : kept)
            clips.push_back({source, uint64_t(std::llround(k.from * 1e6)), k.to < 8.0 ? uint64_t(k.to * 1e6) : 0});
        const bool traced = engine::traceShown();
        engine::setTraceShown(true);
        testing::internal::CaptureStderr();
        const int r = join(clips, out, [&](MEDIA_HANDLE h) {
            int result = apiMediaJoinSetVideoCodec(h, c.codec);
            return result > 0 ? apiMediaJoinSetAudioCodec(h, c.codec) : result;
        });
        const std::string log = testing::internal::GetCapturedStderr();
        engine::setTraceShown(traced);
        ASSERT_EQ(r, MEDIA_OK) << log;
        EXPECT_NE(log.find("with encoded seams"), std::string::npos) << log;

        const std::vector<int> pictures = fixture::decodeAllFrameIndices(out);
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        ASSERT_EQ(pictures.size(), expected.size());
        ASSERT_EQ(times.size(), expected.size());
        // (The copied sound's encoder delay may start the output's timeline a little before the pictures.)
        const double start = times.front();
        EXPECT_LT(start, 0.025);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(pictures[i], expected[i].first) << "picture " << i;
            EXPECT_NEAR(times[i] - start, expected[i].second, 0.002) << "picture " << i << " (" << pictures[i] << ")";
        }
        // Every click is heard where its picture shows, within one picture, as a player plays the sound.
        const std::vector<double> heard = fixture::clickTimes(out);
        ASSERT_EQ(heard.size(), clicks.size()) << testing::PrintToString(heard);
        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR(heard[i] - start, clicks[i], 1.0 / kFps) << "click " << i;
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_NEAR(probe.duration, 8.0 - removed, 0.05);
    }
}

TEST(JoinSeams, RecordingsThatEndOnAStillJoinWithEachClipsPicturesBesideItsSound)
{
    // A screen recording whose last picture comes at 2.4 s and stays on screen while the sound plays
    // on to 4 s, joined to itself by copy: the second copy starts where the first one's sound ends.
    fixture::Spec spec = fixture::screenRecordingStillSpec();
    spec.duration = 4.0;
    spec.slowFromFrame = 60;
    const std::string source = sharedFixture("screen-recording-still-end.mp4", spec);
    ASSERT_NEAR(fixture::pictureTime(source, 60, 0), 2.4, 0.01);
    ASSERT_TRUE(std::isnan(fixture::pictureTime(source, 61, 0)));

    const std::string out = freshFolder() + "/joined.mp4";
    std::string log;
    ASSERT_EQ(traced([&] { return join({Clip{source}, Clip{source}}, out); }, log), MEDIA_OK) << log;
    EXPECT_NE(log.find("by stream copy"), std::string::npos) << log;
    EXPECT_NEAR(fixture::pictureTime(out, 60, 0), 2.4, 0.01);
    for (int picture : {0, 30, 60})
        EXPECT_NEAR(fixture::pictureTime(out, picture, 3.0), 4.0 + picture / 25.0, 0.03) << "picture " << picture;
    const std::vector<double> clicks = fixture::clickTimes(source), heard = fixture::clickTimes(out);
    ASSERT_EQ(heard.size(), 2 * clicks.size()) << testing::PrintToString(heard);
    for (size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_NEAR(heard[i], clicks[i], 0.005) << "click " << i;
        EXPECT_NEAR(heard[clicks.size() + i], 4.0 + clicks[i], 0.03) << "click " << clicks.size() + i;
    }
}

TEST(JoinSeams, AReencodedRangeThatIsNotWholePicturesLongShowsNoPictureCutAway)
{
    // Picture i at 0.021 + i / 25 s, as a Matroska file's pictures often start: 0 .. 2.02 s holds
    // pictures 0..49 (50 at 2.021 s is cut away) and takes 50.5 frames of the output, whose last frame
    // holds 49 on screen until 75, the first picture of 3.02 s .. the end.
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.startTime = 0.021;
    spec.audioOffset = -0.021;
    const std::string source = sharedFixture("late-pictures-4s.mkv", spec);
    const std::string out = freshFolder() + "/removal.mkv";
    ASSERT_EQ(join({{source, 0, 2020000}, {source, 3020000, 0}}, out,
                   [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "mpeg4"); }),
              MEDIA_OK);
    EXPECT_EQ(fixture::decodeAllFrameIndices(out), concat(concat(run(0, 49), {49}), run(75, 99)));
}

namespace {

// libx264 with its defaults (three B-frames in a pyramid, three references, weighted prediction)
// and open GOPs: the key frame after the first is an I picture at a recovery point, whose leading
// pictures may refer to the GOP before. A range holding it copies from it on (made an IDR picture,
// the pictures after it renumbered), its leading pictures encoded with the head; CABAC and CAVLC
// slice data alike. Every picture is the stamped one at its place, every copied picture the
// source's exactly, every seam decodes cleanly and the sound lasts as long as the pictures.
struct OpenGopCase
{
    bool cavlc;
    std::vector<std::pair<int, int>> ranges; // frames; one range is a cut, more a join
    size_t copied;                           // at least this many pictures copied
    std::string from = "mp4", into = "mp4";  // the source's and the output's containers
};

void checkOpenGopCases(const std::vector<OpenGopCase> &cases)
{
    constexpr int kLongGop = 250, kFrames = 20 * kFps;
    for (const OpenGopCase &c : cases) {
        SCOPED_TRACE(std::string(c.cavlc ? "CAVLC" : "CABAC") + ", from frame " + std::to_string(c.ranges[0].first) +
                     ", " + std::to_string(c.ranges.size()) + " ranges, " + c.from + " into " + c.into);
        fixture::Spec spec;
        spec.width = 160;
        spec.height = 90;
        spec.duration = double(kFrames) / kFps;
        spec.gopSize = kLongGop;
        spec.bFrames = 3;
        spec.x264Preset = "medium";
        spec.openGop = true;
        spec.cavlc = c.cavlc;
        // A changing picture, so that the pictures refer to each other in earnest.
        spec.noiseFromFrame = 0;
        // AVI takes MP3 sound, whose encoder's lead-in it cannot state.
        const bool avi = c.from == "avi";
        if (avi)
            spec.audio[0].codec = "libmp3lame";
        const std::string source =
            sharedFixture(std::string("avc-gop250-open") + (c.cavlc ? "-cavlc." : ".") + c.from, spec);
        const std::string out = freshFolder() + "/piece." + c.into;
        std::string log;
        ASSERT_EQ(cutOrJoin(source, c.ranges, out, log), MEDIA_OK) << log;
        EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;
        // AVI stores decode times only: each picture shows as many frames after its place as the stream
        // reorders (two), as a decoder shows it, so a range of times holds the pictures that many before.
        const int late = avi ? 2 : 0;
        Ranges pictures;
        for (auto [first, end] : c.ranges)
            pictures.emplace_back(std::max(0, first - late), end > 0 ? end - late : 0);
        // The tail encodes at most the pictures of one group of B-frames.
        EXPECT_GE(checkCopied(source, out, pictures, kFrames, kLongGop, spec.bFrames + 1), c.copied);

        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("audio"), 1);
        if (c.into != "avi") // (which states no length of its sound)
            EXPECT_NEAR(probe.ofType("audio")[0].duration, double(keptFrames(c.ranges, kFrames).size()) / kFps,
                        kSoundFrame * double(c.ranges.size()) + (avi ? 1105.0 / 48000 : 0) + 0.005);
    }
}

} // namespace

TEST(JoinSeams, H264OpenGopsCopyAllButTheSeams)
{
    checkOpenGopCases({
        {false, {{203, 440}}, 150}, // a cut from mid-GOP, over the key frame, to mid-GOP
        {true, {{203, 440}}, 150},
        {false, {{203, 253}}, 0}, // the tail, encoded from the key frame, ends two pictures after it
        {false, {{250, 400}}, 140}, // a cut starting on the key frame: its leading pictures are left out
        {true, {{250, 400}}, 140},
        {false, {{0, 120}, {230, 0}}, 240}, // a removal
        {true, {{0, 120}, {230, 0}}, 240},
    });
}

TEST(JoinSeams, H264OpenGopsWithTheirSetsInBandCopyAllButTheSeams)
{
    // MPEG-TS and M2TS: start codes, the sets in band (repeated on each key frame); into themselves
    // and mp4. AVI the same, and its pictures stored with decode times only.
    checkOpenGopCases({
        {false, {{203, 440}}, 150, "ts", "ts"},
        {true, {{250, 400}}, 140, "ts", "mp4"},
        {false, {{0, 120}, {230, 0}}, 240, "ts", "ts"},
        {true, {{0, 120}, {230, 0}}, 240, "ts", "mp4"},
        {false, {{203, 440}}, 150, "m2ts", "m2ts"},
        {true, {{0, 120}, {230, 0}}, 240, "m2ts", "mp4"},
        {false, {{203, 440}}, 150, "avi", "avi"},
        {true, {{250, 400}}, 140, "avi", "mp4"},
        {false, {{0, 120}, {230, 0}}, 240, "avi", "avi"},
    });
}

TEST(JoinSeams, PiecesOfASplitJoinBackWithTheirSoundOnItsOwnTime)
{
    // A split's second piece starts with the AAC packets its decoder needs first, which the piece's
    // edit list hides: joined back after the first piece, they must not play again at the seam. At
    // 44.1 kHz the split point falls inside a packet, so the hidden warm-up ends part of the way into
    // the piece's first kept packet.
    struct Case
    {
        int sampleRate;
        int64_t splitAt; // microseconds
    };
    for (const Case &c : {Case{48000, 1700000}, Case{44100, 1520000}, Case{44100, 2460000}, Case{48000, 1160000}}) {
        SCOPED_TRACE(std::to_string(c.sampleRate) + " Hz, split at " + std::to_string(c.splitAt));
        fixture::Spec spec;
        spec.duration = 4.0;
        spec.audio = {fixture::AudioTrack{}};
        spec.audio[0].sampleRate = c.sampleRate;
        spec.audio[0].clickEvery = 0.5;
        const std::string source = sharedFixture("clicks-4s-" + std::to_string(c.sampleRate) + ".mp4", spec);
        const std::string folder = freshFolder();
        const std::string first = folder + "/piece1.mp4", second = folder + "/piece2.mp4";
        // Inside a picture and off the key frames: the pieces' seams are encoded.
        ASSERT_EQ(convert(source, first, [&](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 0, c.splitAt); }),
                  MEDIA_OK);
        ASSERT_EQ(convert(source, second, [&](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, c.splitAt, 0); }),
                  MEDIA_OK);
        const std::string out = folder + "/joined.mp4";
        std::string log;
        ASSERT_EQ(traced([&] { return join({Clip{first}, Clip{second}}, out); }, log), MEDIA_OK) << log;
        EXPECT_NE(log.find("by stream copy"), std::string::npos) << log;
        const std::vector<double> clicks = fixture::clickTimes(source), heard = fixture::clickTimes(out);
        ASSERT_EQ(heard.size(), clicks.size()) << testing::PrintToString(heard);
        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR(heard[i], clicks[i], 0.005) << "click " << i;
        EXPECT_NEAR(double(fixture::countAudioSamples(out)), double(fixture::countAudioSamples(source)),
                    c.sampleRate * 0.03);
    }
}

TEST(JoinSeams, AMergeOfManyRangesKeepsEverySeamsSoundWithinHalfAPacket)
{
    // Copied AAC is whole packets: at each seam the next range's sound may play up to half a packet
    // away from its pictures, but that must not add up from one seam to the next, as a player plays
    // the sound one packet after the other.
    fixture::Spec spec;
    spec.duration = 8.0;
    spec.audio[0].clickEvery = 0.5;
    const std::string source = sharedFixture("clicks-8s.mp4", spec);
    // Ranges in pictures (25 a second), their edges off the sound's packets and clear of the clicks.
    const std::vector<std::pair<int, int>> ranges = {{5, 21},   {28, 44},   {59, 74},  {83, 99},
                                                     {111, 128}, {140, 157}, {171, 186}};
    std::vector<double> clicks; // where each click of a range shows on the output
    double removed = 0, end = 0;
    for (auto [first, last] : ranges) {
        removed += first / 25.0 - end;
        end = last / 25.0;
        for (double click = 0.5; click < 8.0; click += 0.5)
            if (click > first / 25.0 && click < end)
                clicks.push_back(click - removed);
    }
    const std::string out = freshFolder() + "/merged.mp4";
    std::string log;
    ASSERT_EQ(joinRanges(source, ranges, out, "copy", log), MEDIA_OK) << log;
    EXPECT_NE(log.find("by stream copy"), std::string::npos) << log;
    const double start = fixture::decodeFrameTimes(out).front();
    const std::vector<double> heard = fixture::clickTimes(out);
    ASSERT_EQ(heard.size(), clicks.size()) << testing::PrintToString(heard);
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_NEAR(heard[i] - start, clicks[i], kSoundFrame / 2 + 0.001) << "click " << i;
}

TEST(JoinSeams, SoundEncodedBesideCopiedPicturesStaysWithThemAfterEverySeam)
{
    // A broadcast's AAC in LATM cannot go into Matroska as it is: the pictures are copied and the sound
    // is encoded on its own. Each range ends a part of a picture before the picture's end, which shows on
    // past it; the next range's sound must still start where its pictures do, seam after seam.
    fixture::Spec spec;
    spec.duration = 6.0;
    spec.audio[0].clickEvery = 0.5;
    spec.muxerOptions = {{"mpegts_flags", "latm"}};
    const std::string source = sharedFixture("clicks-latm-6s.ts", spec);
    const std::vector<std::pair<int64_t, int64_t>> ranges = {
        {200000, 1410000}, {2130000, 3130000}, {4170000, 5310000}};
    std::vector<Clip> clips;
    for (auto [start, end] : ranges)
        clips.push_back({source, uint64_t(start), uint64_t(end)});
    const std::string out = freshFolder() + "/merged.mkv";
    std::string log;
    ASSERT_EQ(traced(
                  [&] {
                      return join(clips, out, [](MEDIA_HANDLE h) {
                          const int r = apiMediaJoinSetVideoCodec(h, "copy");
                          return r > 0 ? apiMediaJoinSetAudioCodec(h, "copy") : r;
                      });
                  },
                  log),
              MEDIA_OK)
        << log;
    ASSERT_NE(log.find("by stream copy"), std::string::npos) << log;
    // Each click heard is put back on the source's timeline through the stamped picture on screen when
    // it sounds: it must land on one of the source's clicks.
    const std::vector<double> srcTimes = fixture::decodeFrameTimes(source);
    const std::vector<double> srcClicks = fixture::clickTimes(source);
    const std::vector<double> outTimes = fixture::decodeFrameTimes(out);
    const std::vector<int> shown = fixture::decodeAllFrameIndices(out);
    const std::vector<double> heard = fixture::clickTimes(out);
    ASSERT_EQ(outTimes.size(), shown.size());
    ASSERT_EQ(heard.size(), 6u) << testing::PrintToString(heard);
    for (size_t i = 0; i < heard.size(); ++i) {
        const auto on = std::upper_bound(outTimes.begin(), outTimes.end(), heard[i]);
        ASSERT_NE(on, outTimes.begin());
        const size_t picture = size_t(on - outTimes.begin() - 1);
        ASSERT_LT(size_t(shown[picture]), srcTimes.size());
        const double mapped = srcTimes[size_t(shown[picture])] + heard[i] - outTimes[picture];
        double nearest = 1e9;
        for (double click : srcClicks)
            nearest = std::fabs(mapped - click) < std::fabs(nearest) ? mapped - click : nearest;
        EXPECT_NEAR(nearest, 0.0, kSoundFrame / 2 + 0.001) << "click " << i << " at " << heard[i];
    }
}
