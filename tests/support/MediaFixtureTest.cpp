/*
 * Checks the media fixture generator and the probing and decoding helpers against each other. Each
 * test fills a Spec, has make() write a clip into the fixture's temporary directory, then reads it
 * back with probe() and the decoder helpers. It compares container, streams, timing, orientation,
 * stamped frame indices, colours and audio levels with what the spec asked for. Some tests draw
 * pictures directly with drawFixtureFrame and pass them through the local turn, mirror and halve
 * helpers to check the corner and stamp readers. Others feed broken, garbage or refused input and
 * expect -1, an empty result or an error that names the file.
 */
#include "tests/support/MediaFixture.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

using namespace fixture;

namespace {

// Each test gets its own QTemporaryDir, which is removed with the fixture, so file names only need
// to be unique within one test.
class MediaFixture : public testing::Test
{
protected:
    std::string path(const std::string &name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }

    // A failed generate() is recorded as a non-fatal expectation and the path is still returned,
    // so the probe that follows fails with its own message instead of the test stopping here.
    std::string make(const std::string &name, const Spec &spec)
    {
        const std::string file = path(name);
        std::string error;
        EXPECT_TRUE(generate(file, spec, &error)) << error;
        return file;
    }

    QTemporaryDir m_dir;
};

// Halves a picture with a 2 x 2 box filter, as a player's scaler would.
Image halved(const Image &src)
{
    // Integer halving drops an odd last row or column, so 160x90 becomes 80x45. Each output pixel
    // is the rounded mean of its 2 x 2 block.
    Image out(src.width / 2, src.height / 2);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const MeanColor m = src.mean(2 * x, 2 * y, 2, 2);
            out.setPixel(x, y, {uint8_t(std::lround(m.r)), uint8_t(std::lround(m.g)), uint8_t(std::lround(m.b))});
        }
    }
    return out;
}

// Output is height x width. Source (x, y) lands at column height-1-y, row x. The source's top-left
// (0, 0) therefore ends up at the top-right of the turned picture.
Image turnedClockwise(const Image &src)
{
    Image out(src.height, src.width);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            out.setPixel(src.height - 1 - y, x, src.pixel(x, y));
    return out;
}

// Left-right reflection only: column x moves to width-1-x and rows stay in place.
Image mirrored(const Image &src)
{
    Image out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            out.setPixel(src.width - 1 - x, y, src.pixel(x, y));
    return out;
}

} // namespace

// Each case's shape edits a default Spec. Format names are matched as substrings because ffprobe
// reports a comma-separated list of names that share a demuxer.
TEST_F(MediaFixture, FfprobeSeesTheRequestedContainerStreamsAndTiming)
{
    struct Case
    {
        std::string file;
        std::function<void(Spec &)> shape;
        std::string format;     // a name within ffprobe's format_name
        std::string videoCodec; // empty: no video stream
        std::string audioCodec; // empty: no audio stream
    };
    // Shapes index audio[0] directly, so the default Spec must carry at least one audio track.
    // Codec names are the encoder names for generate() and the codec names ffprobe reports, which
    // differ for libvpx-vp9 and libx265.
    const Case cases[] = {
        {"h264.mp4", [](Spec &) {}, "mp4", "h264", "aac"},
        {"ntsc.mkv", [](Spec &s) { s.fpsNum = 30000, s.fpsDen = 1001; }, "matroska", "h264", "aac"},
        {"portrait.mov", [](Spec &s) { s.width = 90, s.height = 160; }, "mov", "h264", "aac"},
        {"mpeg4.avi", [](Spec &s) { s.videoCodec = "mpeg4", s.audio.clear(); }, "avi", "mpeg4", ""},
        {"vp9.webm", [](Spec &s) { s.videoCodec = "libvpx-vp9", s.audio[0].codec = "libopus"; }, "webm", "vp9", "opus"},
        {"hevc.mkv", [](Spec &s) { s.videoCodec = "libx265", s.duration = 1.0; }, "matroska", "hevc", "aac"},
        {"mjpeg.avi", [](Spec &s) { s.videoCodec = "mjpeg", s.audio[0].codec = "pcm_s16le"; }, "avi", "mjpeg", "pcm_s16le"},
        {"tone.m4a", [](Spec &s) { s.hasVideo = false, s.audio[0].sampleRate = 44100; }, "m4a", "", "aac"},
        {"tone.mp3", [](Spec &s) { s.hasVideo = false, s.audio[0].codec = "mp3"; }, "mp3", "", "mp3"},
        {"tone.wav", [](Spec &s) { s.hasVideo = false, s.audio[0].codec = "pcm_s16le", s.audio[0].channels = 1; }, "wav", "", "pcm_s16le"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Spec spec;
        c.shape(spec);
        const std::string file = make(c.file, spec);
        const ProbeResult r = probe(file);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NE(r.formatName.find(c.format), std::string::npos) << r.formatName;
        // The size reported by ffprobe must equal the bytes on disk.
        EXPECT_EQ(r.size, static_cast<int64_t>(std::filesystem::file_size(file)));
        EXPECT_GT(r.bitRate, 0);
        // The video tolerance is one frame plus a millisecond: at 25 fps that is 0.041 s, and at
        // 30000/1001 it is about 0.0344 s. Audio-only clips get a flat 0.05 s.
        const double fps = double(spec.fpsNum) / spec.fpsDen;
        // One frame of slack for video; audio encoders pad up to a frame of their own (mp3: 1152 samples).
        EXPECT_NEAR(r.duration, spec.duration, c.videoCodec.empty() ? 0.05 : 1.0 / fps + 1e-3);

        ASSERT_EQ(r.count("video"), c.videoCodec.empty() ? 0 : 1);
        if (!c.videoCodec.empty()) {
            const ProbeStream v = r.ofType("video")[0];
            EXPECT_EQ(v.codecName, c.videoCodec);
            EXPECT_EQ(v.width, spec.width);
            EXPECT_EQ(v.height, spec.height);
            EXPECT_NEAR(v.avgFrameRate, fps, 1e-3);
            EXPECT_NEAR(v.rFrameRate, fps, 1e-3);
            EXPECT_EQ(v.rotation, 0);
            // Every frame must be present: a 2 s clip at 30000/1001 has lround(59.94) = 60 frames.
            EXPECT_EQ(countVideoFrames(file), std::lround(spec.duration * fps));
            // Audio priming must not push the pictures off the 0 timeline.
            const std::optional<Image> middle = decodeFrameAt(file, 0.5);
            ASSERT_TRUE(middle);
            // The expected index is the first frame not before 0.5 s: ceil(12.5) = 13 at 25 fps
            // and ceil(14.985) = 15 at 30000/1001.
            EXPECT_EQ(readFrameIndex(*middle), std::lround(std::ceil(0.5 * fps)));
        }
        ASSERT_EQ(r.count("audio"), c.audioCodec.empty() ? 0 : 1);
        if (!c.audioCodec.empty()) {
            const ProbeStream a = r.ofType("audio")[0];
            EXPECT_EQ(a.codecName, c.audioCodec);
            EXPECT_EQ(a.sampleRate, spec.audio[0].sampleRate);
            EXPECT_EQ(a.channels, spec.audio[0].channels);
        }
    }
}

TEST_F(MediaFixture, AudioTracksKeepTitlesLanguagesAndTheirOwnLevels)
{
    for (const char *name : {"two.mp4", "two.mkv"}) {
        SCOPED_TRACE(name);
        Spec spec;
        // The second track differs in rate, channel count and level, so tracks that were swapped
        // or mixed would fail the checks below.
        spec.audio = {AudioTrack{48000, 2, 440, 0.4, "Main", "eng", "aac"},
                      AudioTrack{44100, 1, 1000, 0.1, "Commentary", "fra", "aac"}};
        const std::string file = make(name, spec);
        const ProbeResult r = probe(file);
        ASSERT_TRUE(r.ok) << r.error;
        const std::vector<ProbeStream> audio = r.ofType("audio");
        ASSERT_EQ(audio.size(), 2u);
        // FFmpeg reads track titles back from Matroska only; mp4 keeps them as handler names.
        const bool matroska = std::string(name).ends_with(".mkv");
        EXPECT_EQ(matroska ? audio[0].title : audio[0].handlerName, "Main");
        EXPECT_EQ(matroska ? audio[1].title : audio[1].handlerName, "Commentary");
        EXPECT_EQ(audio[0].language, "eng");
        EXPECT_EQ(audio[1].language, "fra");
        EXPECT_EQ(audio[1].sampleRate, 44100);
        EXPECT_EQ(audio[1].channels, 1);
        // A sine's RMS is its amplitude over sqrt(2); the middle of the file avoids coder edges.
        EXPECT_NEAR(audioRms(file, 0.5, 1.5, 0), 0.4 / std::sqrt(2.0), 0.02);
        EXPECT_NEAR(audioRms(file, 0.5, 1.5, 1), 0.1 / std::sqrt(2.0), 0.01);
        // There is no third audio track, and audioRms reports a stream it cannot open as -1.
        EXPECT_EQ(audioRms(file, 0.5, 1.5, 2), -1.0);
        // Different packets show that each track was encoded from its own tone rather than copied.
        EXPECT_NE(packetHashes(file, "audio", 0), packetHashes(file, "audio", 1));
    }
}

TEST_F(MediaFixture, StoredRotationIsSeenByFfprobeButNotAppliedToDecodedFrames)
{
    // The coded picture stays 160x90 whichever way it is turned. Rotation lives only in metadata.
    for (int degrees : {90, 180, 270}) {
        SCOPED_TRACE(degrees);
        Spec spec;
        spec.displayRotation = degrees;
        spec.audio.clear();
        const std::string file = make("rotated" + std::to_string(degrees) + ".mp4", spec);
        const ProbeResult r = probe(file);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.count("video"), 1);
        EXPECT_EQ(r.ofType("video")[0].rotation, degrees);
        EXPECT_EQ(r.ofType("video")[0].width, 160);
        EXPECT_EQ(r.ofType("video")[0].height, 90);
        const std::optional<Image> frame = decodeFrameAt(file, 0.4);
        ASSERT_TRUE(frame);
        EXPECT_EQ(findMarkedCorner(*frame), Corner::TopLeft);
        // The expected indices in these tests are time times 25: 0.4 s gives 10, 0.52 s gives 13
        // and 125.44 s gives 3136.
        EXPECT_EQ(readFrameIndex(*frame), 10);
    }
}

TEST_F(MediaFixture, StoredMirrorIsAReflectingMatrixThatFfprobeReads)
{
    // ffprobe prints the matrix as three rows "0000000n:  a  b  u"; a reflection has a negative
    // determinant (a * d - b * c).
    auto determinant = [](const std::string &text) {
        // Lines without a colon are skipped, and every number after a colon is collected row after
        // row.
        std::vector<double> m;
        std::istringstream rows(text);
        std::string row;
        while (std::getline(rows, row)) {
            const size_t colon = row.find(':');
            if (colon == std::string::npos)
                continue;
            std::istringstream numbers(row.substr(colon + 1));
            double v = 0;
            while (numbers >> v)
                m.push_back(v);
        }
        // The result is the determinant of the upper-left 2 x 2 of the row-major 3 x 3. Only its
        // sign is used, so the fixed-point scale of the printed entries does not matter. If the
        // text does not yield exactly 9 numbers, the result is 0, which fails the check below.
        return m.size() == 9 ? m[0] * m[4] - m[1] * m[3] : 0.0;
    };
    // The cases are a mirror with no turn, a mirror with a turn, and a plain turn as the
    // non-reflecting control.
    for (const auto &[degrees, mirror] : {std::pair{0, true}, std::pair{90, true}, std::pair{90, false}}) {
        SCOPED_TRACE(std::to_string(degrees) + (mirror ? " mirrored" : ""));
        Spec spec;
        spec.displayRotation = degrees;
        spec.displayMirror = mirror;
        spec.audio.clear();
        const std::string file =
            make("oriented" + std::to_string(degrees) + std::to_string(mirror) + ".mp4", spec);
        const ProbeResult r = probe(file);
        ASSERT_TRUE(r.ok) << r.error;
        const double det = determinant(r.ofType("video").at(0).displayMatrix);
        EXPECT_NE(det, 0.0) << r.ofType("video").at(0).displayMatrix;
        EXPECT_EQ(det < 0, mirror);
        const std::optional<Image> frame = decodeFrameAt(file, 0.4);
        ASSERT_TRUE(frame);
        EXPECT_EQ(findMarkedCorner(*frame), Corner::TopLeft); // stored as drawn
    }
}

TEST_F(MediaFixture, DecodedFrameAtTimeShowsItsIndexAlsoAfterHalving)
{
    struct Case
    {
        int fpsNum, fpsDen;
        double seconds;
        int index;
    };
    // Each index is the first frame at or after the time. At 25 fps, 1.96 s is exactly frame 49,
    // and 1.01 s falls past frame 25 (1.00 s) to frame 26 (1.04 s). At 30000/1001, frame 29 is at
    // 0.9676 s, so 1.0 s gives frame 30 (1.001 s). 59 * 1001 / 30000 is frame 59's exact time.
    const Case cases[] = {
        {25, 1, 0.0, 0}, {25, 1, 1.0, 25}, {25, 1, 1.96, 49}, {25, 1, 1.01, 26},
        {30000, 1001, 1.0, 30}, {30000, 1001, 1.0 * 59 * 1001 / 30000, 59},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fpsNum << "/" << c.fpsDen << " at " << c.seconds);
        Spec spec;
        spec.fpsNum = c.fpsNum;
        spec.fpsDen = c.fpsDen;
        spec.audio.clear();
        // The name depends only on fpsNum, so cases with the same rate rewrite the same clip.
        // at25.mkv is still there for the final check.
        const std::string file = make("at" + std::to_string(c.fpsNum) + ".mkv", spec);
        const std::optional<Image> frame = decodeFrameAt(file, c.seconds);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 160);
        EXPECT_EQ(readFrameIndex(*frame), c.index);
        // Halving checks that the stamp and marker survive a 2 x 2 box scaler at 80x45.
        EXPECT_EQ(readFrameIndex(halved(*frame)), c.index);
        EXPECT_EQ(findMarkedCorner(halved(*frame)), Corner::TopLeft);
    }
    // 2.5 s lies beyond the last frame of the 25 fps clip, so no picture is returned.
    EXPECT_FALSE(decodeFrameAt(path("at25.mkv"), 2.5));
}

TEST_F(MediaFixture, EveryFrameCarriesItsIndexWhateverTheCodec)
{
    for (const char *codec : {"libx264", "mpeg4", "mjpeg", "libvpx-vp9", "libx265"}) {
        SCOPED_TRACE(codec);
        Spec spec;
        spec.videoCodec = codec;
        spec.duration = 1.2;
        // A group of 7 frames puts several key frames in the 30-frame clip, so any reordering
        // around them would show.
        spec.gopSize = 7;
        spec.audio.clear();
        const std::string file = make(std::string(codec) + ".mkv", spec);
        // 1.2 s at 25 fps gives 30 frames. Decoding must yield stamps 0 to 29 in order, with none
        // dropped, repeated or swapped.
        std::vector<int> expected(30);
        for (int i = 0; i < 30; ++i)
            expected[i] = i;
        EXPECT_EQ(decodeAllFrameIndices(file), expected);
    }
}

TEST_F(MediaFixture, LargeAndLongClipsKeepTheirLayout)
{
    Spec large;
    large.width = 1280;
    large.height = 720;
    large.duration = 1.0;
    const std::string hd = make("hd.mp4", large);
    const std::optional<Image> frame = decodeFrameAt(hd, 0.52);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 1280);
    EXPECT_EQ(readFrameIndex(*frame), 13);
    EXPECT_EQ(findMarkedCorner(*frame), Corner::TopLeft);

    // A tiny picture keeps the long clip small. 125.5 s at 25 fps gives 3137.5 frame periods, and
    // the last whole frame starts at 125.44 s.
    Spec long_;
    long_.duration = 125.5;
    long_.width = 64;
    long_.height = 36;
    const std::string file = make("long.mp4", long_);
    const ProbeResult r = probe(file);
    ASSERT_TRUE(r.ok) << r.error;
    // 0.041 s is one 25 fps frame plus a millisecond.
    EXPECT_NEAR(r.duration, 125.5, 0.041);
    const std::optional<Image> last = decodeFrameAt(file, 125.44);
    ASSERT_TRUE(last);
    EXPECT_EQ(readFrameIndex(*last), 3136);
}

TEST_F(MediaFixture, MarkedCornerFollowsTurnsAndMirrors)
{
    Image picture(160, 90);
    // The last flag draws the corner marker. Without it, the test at the bottom expects
    // Corner::None.
    drawFixtureFrame(picture, 7, kNeutralGrey, true, true);
    EXPECT_EQ(findMarkedCorner(picture), Corner::TopLeft);
    EXPECT_EQ(findMarkedCorner(turnedClockwise(picture)), Corner::TopRight);
    EXPECT_EQ(findMarkedCorner(turnedClockwise(turnedClockwise(picture))), Corner::BottomRight);
    EXPECT_EQ(findMarkedCorner(turnedClockwise(turnedClockwise(turnedClockwise(picture)))), Corner::BottomLeft);
    EXPECT_EQ(findMarkedCorner(mirrored(picture)), Corner::TopRight);
    // Halving after a turn must keep the corner, as a scaler applied to a rotated picture would.
    EXPECT_EQ(findMarkedCorner(halved(turnedClockwise(picture))), Corner::TopRight);

    Image plain(160, 90);
    drawFixtureFrame(plain, 7, kNeutralGrey, true, false);
    EXPECT_EQ(findMarkedCorner(plain), Corner::None);
}

TEST_F(MediaFixture, StampReadsBackOnlyWhenItIsThere)
{
    for (int index : {0, 1, 2, 25, 1000, 4095, 8191}) {
        // A portrait-sized canvas checks that the stamp layout does not depend on a landscape
        // shape.
        Image picture(90, 160);
        drawFixtureFrame(picture, index, kNeutralGrey, true, true);
        EXPECT_EQ(readFrameIndex(picture), index);
    }
    Image wrapped(160, 90);
    // The test expects the stamp to keep the index modulo 8192, so 8197 reads back as 5.
    drawFixtureFrame(wrapped, 8192 + 5, kNeutralGrey, true, true);
    EXPECT_EQ(readFrameIndex(wrapped), 5);

    Image plain(160, 90);
    // The fourth argument off leaves no stamp, and the reader must answer -1 rather than invent an
    // index.
    drawFixtureFrame(plain, 3, kNeutralGrey, false, true);
    EXPECT_EQ(readFrameIndex(plain), -1);

    // One flipped cell breaks the parity: a misread is refused, not returned as another index.
    Image damaged(160, 90);
    drawFixtureFrame(damaged, 3, kNeutralGrey, true, true);
    // Painting stamp cell 5 white flips one bit of index 3.
    const Rect cell = stampCellRect(160, 90, 5);
    damaged.fill(cell.x, cell.y, cell.width, cell.height, {255, 255, 255});
    EXPECT_EQ(readFrameIndex(damaged), -1);
    // The mirrored copy must also be refused, so a reflected read cannot turn the damage into a
    // valid code.
    EXPECT_EQ(readFrameIndex(mirrored(damaged)), -1);
}

TEST_F(MediaFixture, BackgroundIsFlatAndTheLowerHalfStaysPlain)
{
    struct Case
    {
        std::string file;
        std::string codec;
        std::optional<Rgb> background;
        Rgb expected;
    };
    // mjpeg stores full-range pictures, the others limited range: both must come back at the same levels
    // (a dark grey read with the wrong range is off by a dozen levels).
    const Case cases[] = {
        {"grey.mp4", "libx264", std::nullopt, kNeutralGrey},
        {"red.mp4", "libx264", Rgb{255, 0, 0}, {255, 0, 0}},
        {"blue.mkv", "libx264", Rgb{0, 0, 255}, {0, 0, 255}},
        {"dark.avi", "mjpeg", Rgb{40, 40, 40}, {40, 40, 40}},
        {"red.webm", "libvpx-vp9", Rgb{255, 0, 0}, {255, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Spec spec;
        spec.videoCodec = c.codec;
        // std::nullopt leaves the generator's default background, which the first case expects to
        // be kNeutralGrey.
        spec.background = c.background;
        spec.audio.clear();
        const std::string file = make(c.file, spec);
        const std::optional<Image> frame = decodeFrameAt(file, 0.2);
        ASSERT_TRUE(frame);
        EXPECT_EQ(readFrameIndex(*frame), 5);
        // These are the lower-left and lower-right quarters of the 160x90 frame (rows 45 to 89),
        // below the stamp and marker. Each mean must be within 6 levels per channel.
        for (const MeanColor &m : {frame->mean(0, 45, 80, 45), frame->mean(80, 45, 80, 45)}) {
            EXPECT_NEAR(m.r, c.expected.r, 6);
            EXPECT_NEAR(m.g, c.expected.g, 6);
            EXPECT_NEAR(m.b, c.expected.b, 6);
        }
        // Flat: no pixel of the lower-left quarter strays far from the mean.
        for (int y = 46; y < 90; y += 3)
            for (int x = 0; x < 80; x += 3)
                EXPECT_NEAR(frame->pixel(x, y).g, c.expected.g, 10);
    }
}

TEST_F(MediaFixture, AudioLevelWindowsFollowTheTone)
{
    Spec spec;
    spec.hasVideo = false;
    spec.audio[0].amplitude = 0.5;
    spec.audio[0].codec = "pcm_s16le";
    const std::string file = make("level.wav", spec);
    // 0.5 s windows over the tone must give exactly 4 windows, each at amplitude over sqrt(2),
    // which is about 0.354.
    const std::vector<double> windows = audioRmsWindows(file, 0.5);
    ASSERT_EQ(windows.size(), 4u);
    for (double rms : windows)
        EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.005);
    // The range 3 to 4 s lies past the last sample. No samples fall in it, and an empty level
    // reads 0, not -1.
    EXPECT_DOUBLE_EQ(audioRms(file, 3.0, 4.0), 0.0);
    // A file that cannot be opened gives -1 for a level and an empty list of windows.
    EXPECT_EQ(audioRms(path("missing.wav"), 0, 1), -1.0);
    EXPECT_TRUE(audioRmsWindows(path("missing.wav"), 0.5).empty());
}

TEST_F(MediaFixture, PacketHashesTellSameCodingFromAnother)
{
    Spec spec;
    const std::string a = make("a.mkv", spec);
    // Two runs of one spec must give byte-identical video packets, so packet hashes can tell same
    // coding from changed coding.
    const std::string b = make("b.mkv", spec);
    spec.background = Rgb{0, 0, 255};
    const std::string c = make("c.mkv", spec);
    const std::vector<std::string> hashes = packetHashes(a, "video");
    EXPECT_EQ(hashes.size(), 50u);
    EXPECT_EQ(hashes, packetHashes(b, "video"));
    EXPECT_NE(hashes, packetHashes(c, "video"));
    // Changing the background must leave the audio packets untouched.
    EXPECT_EQ(packetHashes(a, "audio"), packetHashes(c, "audio"));
    EXPECT_TRUE(packetHashes(a, "subtitle").empty());
    // There is only one video stream, so ordinal 1 finds nothing and gives no hashes.
    EXPECT_TRUE(packetHashes(a, "video", 1).empty());
}

TEST_F(MediaFixture, BrokenFilesAreRefusedOrShort)
{
    Spec spec;
    for (const char *name : {"whole.mp4", "whole.mkv"}) {
        SCOPED_TRACE(name);
        const std::string whole = make(name, spec);
        const std::string cut = path(std::string("cut-") + name);
        // The cut copy keeps exactly half the bytes, rounded down.
        ASSERT_TRUE(truncateCopy(whole, cut, 0.5));
        EXPECT_EQ(std::filesystem::file_size(cut), std::filesystem::file_size(whole) / 2);
        const ProbeResult r = probe(cut);
        // Either a refusal with a reason or a short decode is accepted. Half a file must never
        // yield all 50 frames.
        if (r.ok)
            EXPECT_LT(countVideoFrames(cut), 50);
        else
            EXPECT_FALSE(r.error.empty());
    }
    const std::string garbage = path("garbage.mp4");
    ASSERT_TRUE(makeGarbageFile(garbage, 64 * 1024));
    EXPECT_EQ(std::filesystem::file_size(garbage), 64u * 1024);
    const ProbeResult r = probe(garbage);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    // The garbage file cannot be opened, so the counter reports -1 rather than 0 frames.
    EXPECT_EQ(countVideoFrames(garbage), -1);
    EXPECT_FALSE(decodeFrameAt(garbage, 0));
    EXPECT_TRUE(decodeAllFrameIndices(garbage).empty());
}

TEST_F(MediaFixture, RefusedSpecsLeaveNoFileAndSayWhy)
{
    struct Case
    {
        std::string file;
        std::function<void(Spec &)> shape;
    };
    // Each case breaks a different rule: an unknown encoder, codecs the container does not take,
    // no streams at all, video in an audio-only container, a zero size, and an unknown extension.
    const Case cases[] = {
        {"unknown.mkv", [](Spec &s) { s.videoCodec = "no-such-codec"; }},
        {"wrong.webm", [](Spec &) {}},  // webm takes neither H.264 nor AAC
        {"nothing.mkv", [](Spec &s) { s.hasVideo = false, s.audio.clear(); }},
        {"audio.wav", [](Spec &) {}},   // wav has no room for video
        {"zero.mkv", [](Spec &s) { s.width = 0; }},
        {"file.unknownext", [](Spec &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Spec spec;
        c.shape(spec);
        std::string error;
        EXPECT_FALSE(generate(path(c.file), spec, &error));
        // The error must name the file it refused, and no partial output may remain.
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(path(c.file)));
    }
}

TEST_F(MediaFixture, TimelinesStartLateOrWithSoundBeforeThePicture)
{
    struct Case
    {
        const char *file;
        double startTime;
        double audioOffset;
        double videoStart; // as ffprobe reports them
        double audioStart;
    };
    // The first three cases start both streams at 10 s in three containers. The last starts sound
    // half a second before the picture on a zero timeline.
    for (const Case &c : {Case{"late.ts", 10.0, 0.0, 10.0, 10.0}, Case{"late.mp4", 10.0, 0.0, 10.0, 10.0},
                          Case{"late.mkv", 10.0, 0.0, 10.0, 10.0}, Case{"early-sound.mkv", 0.0, -0.5, 0.0, -0.5}}) {
        SCOPED_TRACE(c.file);
        Spec spec;
        spec.startTime = c.startTime;
        spec.audioOffset = c.audioOffset;
        const ProbeResult r = probe(make(c.file, spec));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.ofType("video").at(0).startTime, c.videoStart, 0.1);
        EXPECT_NEAR(r.ofType("audio").at(0).startTime, c.audioStart, 0.1);
    }
}
