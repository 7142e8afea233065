// What a user's file carries through a re-encode: a phone clip's variable rate, an odd picture size,
// interlaced fields. Each output is probed with ffprobe and decoded.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

using namespace enginetest;

namespace {

// Gives the time the test expects for picture `index` of the variable-rate clip: the first 90
// pictures come 1/30 s apart (0 to 3 s), and the rest come 1/10 s apart from 3 s on. For example,
// index 60 gives 2.0 s and index 110 gives 3.0 + 20/10 = 5.0 s.
double pictureTime(int index)
{
    return index < 90 ? index / 30.0 : 3.0 + (index - 90) / 10.0;
}

// A white block in the corner: the text renderer's stand-in.
void drawCorner(int width, int height, uint8_t *buffer, TEXT_WATERMARK_PARAM)
{
    // Whites out at most a 6 x 6 block at the top-left, clamped to the picture, treating the
    // buffer as 4 bytes per pixel and `width` pixels per row; the watermark parameters are not
    // read.
    for (int y = 0; y < std::min(height, 6); ++y)
        for (int x = 0; x < std::min(width, 6); ++x)
            std::fill_n(buffer + (size_t(y) * width + x) * 4, 4, uint8_t(255));
}

// Builds the watermark "mark" with a 6 x 6 rectangle at the origin, the same area drawCorner
// fills.
TEXT_WATERMARK_PARAM cornerText()
{
    TEXT_WATERMARK_PARAM wm{};
    // snprintf bounded by sizeof keeps the text within the fixed array and terminated even if it
    // were longer.
    snprintf(wm.text, sizeof wm.text, "%s", "mark");
    wm.rect = {0, 0, 6, 6};
    wm.fontclr = 0xFFFFFFFF;
    return wm;
}

} // namespace

// Four jobs run on one 180-picture variable-rate clip: a copy cut, a re-encoded cut, a whole copy
// with a text watermark, and a re-encoded cut at a picked rate. Each output's decoded picture
// indices and their timing are compared with what pictureTime predicts.
TEST(VariableRate, PicturesKeepTheirOwnTimesUnlessARateIsPicked)
{
    const std::string source = fixture::variableRateClip();
    // The expected cases below rely on exactly 90 fast and 90 slow pictures, so a different
    // fixture stops the test here.
    ASSERT_EQ(fixture::countVideoFrames(source), 180);
    // Worked numbers: a 2–5 s cut holds pictures 60–89 (30 at 1/30 s) and 90–109 (20 at 1/10 s),
    // so 50 from index 60. The whole clip is 180. At a picked 30 fps, 3 s gives 90 pictures.
    struct Case
    {
        const char *name;
        int64_t start, end; // microseconds; 0, 0 = whole
        const char *codec;  // nullptr = none asked (a copy cut)
        double fps;
        bool watermark;
        int first, count; // the pictures expected, in order; count 0 = only `pictures` checked
        size_t pictures;
    } cases[] = {
        {"copy cut", 2000000, 5000000, nullptr, 0, false, 60, 50, 50},
        {"re-encoded cut", 2000000, 5000000, "h264", 0, false, 60, 50, 50},
        {"whole with a text watermark", 0, 0, nullptr, 0, true, 0, 180, 180},
        {"re-encoded cut at a picked 30 fps", 2000000, 5000000, "h264", 30, false, 0, 0, 90},
    };
    // The callback is set without a job handle, so it serves every job below; it is cleared after
    // the loop.
    apiMediaConvertSetDrawTextCallback(&drawCorner);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = freshFolder() + "/vfr.mp4";
        ASSERT_EQ(convert(source, out,
                          [&](MEDIA_HANDLE h) {
                              if (c.codec)
                                  apiMediaConvertSetVcodec(h, c.codec);
                              if (c.fps > 0)
                                  apiMediaConvertSetVideoFps(h, c.fps);
                              if (c.watermark)
                                  apiMediaConvertAddTextWatermask(h, cornerText());
                              // A cut is set only when either bound is nonzero, since 0, 0 means
                              // the whole clip. Only the cut setter's result is passed back from
                              // the lambda.
                              return c.start || c.end ? apiMediaConvertSetCutTime(h, c.start, c.end)
                                                      : int(MEDIA_OK);
                          }),
                  MEDIA_OK);
        const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
        EXPECT_EQ(frames.size(), c.pictures);
        // With 30 fps picked, 2–3 s keeps 30 distinct pictures and 3–5 s keeps 20, each shown
        // three times: 90 decoded, 50 distinct.
        if (c.count == 0) {
            // A picked rate: every 1/30 s holds a picture, the slow part's repeated.
            EXPECT_EQ(std::set<int>(frames.begin(), frames.end()).size(), 50u);
            continue;
        }
        // The expected indices run consecutively, e.g. 60 to 109 for the cuts.
        std::vector<int> expected(size_t(c.count));
        for (int i = 0; i < c.count; ++i)
            expected[size_t(i)] = c.first + i;
        EXPECT_EQ(frames, expected);
        // Each picture shows at its own time (the output starts at the cut).
        for (int index : {c.first + 5, c.first + c.count - 5}) {
            // Source time minus the cut start gives the output time. For index 65 that is 65/30 −
            // 2.0 ≈ 0.167 s; for index 104 it is 3.0 + 1.4 − 2.0 = 2.4 s.
            const auto at = fixture::decodeFrameAt(out, pictureTime(index) - c.start / 1e6);
            ASSERT_TRUE(at.has_value());
            EXPECT_EQ(fixture::readFrameIndex(*at), index);
        }
    }
    apiMediaConvertSetDrawTextCallback(nullptr);
}

// A 641 x 361 source re-encoded to H.264 must come out at the even size at or below each
// dimension. 641 x 361 gives 640 x 360; cropping 2 and 4 off the left and top and 2 off the right
// leaves 637 x 357, which gives 636 x 356; a quarter turn swaps that to 356 x 636.
TEST(OddSize, EncodersOfHalvedColourGetTheEvenSizeBelowInEveryJob)
{
    fixture::Spec spec;
    spec.width = 641;
    spec.height = 361;
    spec.videoCodec = "mpeg4";
    const std::string source = sharedFixture("odd-641x361.mkv", spec);
    const fixture::ProbeResult in = fixture::probe(source);
    ASSERT_TRUE(in.ok) << in.error;
    ASSERT_EQ(in.ofType("video")[0].width, 641);

    struct Case
    {
        const char *name;
        const char *output;
        bool cut;
        RECT crop;
        int rotation;
        int width, height;
    } cases[] = {
        {"conversion", "whole.mp4", false, {0, 0, 0, 0}, 0, 640, 360},
        {"cut", "cut.mkv", true, {0, 0, 0, 0}, 0, 640, 360},
        {"crop", "crop.mp4", false, {2, 4, 2, 0}, 0, 636, 356},
        {"crop and a quarter turn", "turn.mp4", false, {2, 4, 2, 0}, 90, 356, 636},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = freshFolder() + "/" + c.output;
        ASSERT_EQ(convert(source, out,
                          [&](MEDIA_HANDLE h) {
                              apiMediaConvertSetVcodec(h, "h264");
                              // The crop is set only when some margin is nonzero, so the other
                              // cases run without one.
                              if (c.crop.left || c.crop.top || c.crop.right || c.crop.bottom)
                                  apiMediaConvertSetCropSize(h, c.crop);
                              if (c.rotation)
                                  apiMediaConvertSetRotateAngle(h, c.rotation);
                              return c.cut ? apiMediaConvertSetCutTime(h, 500000, 1500000) : int(MEDIA_OK);
                          }),
                  MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        EXPECT_EQ(probe.ofType("video")[0].codecName, "h264");
        EXPECT_EQ(probe.ofType("video")[0].width, c.width);
        EXPECT_EQ(probe.ofType("video")[0].height, c.height);
        // The 0.5–1.5 s cut holds half of the 50 pictures.
        EXPECT_EQ(fixture::countVideoFrames(out), c.cut ? 25 : 50);
    }
}

// An interlaced top-field-first MPEG-2 source, re-encoded whole or cut, must be flagged
// progressive. Its moving area must show under a quarter of the source's combing.
TEST(Interlaced, ReencodedPicturesAreDeinterlacedAndFlaggedProgressive)
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.videoCodec = "mpeg2video";
    spec.interlaced = true;
    spec.fieldMotion = true;
    spec.audio[0].codec = "mp2";
    const std::string source = sharedFixture("interlaced-tff.ts", spec);
    const fixture::ProbeResult in = fixture::probe(source);
    ASSERT_TRUE(in.ok) << in.error;
    ASSERT_EQ(in.ofType("video")[0].fieldOrder, "tt");
    const auto woven = fixture::decodeFrameAt(source, 1.0);
    ASSERT_TRUE(woven.has_value());
    // Where the bar moves: the lower half, its top edge left out.
    const fixture::Rect moving{0, 92, 320, 88};
    // The combing of the woven source picture at 1 s is the baseline each output is measured
    // against.
    const double sourceCombing = fixture::combing(*woven, moving);

    struct Case
    {
        const char *name;
        const char *output;
        bool cut;
    } cases[] = {{"whole", "whole.mp4", false}, {"cut", "cut.mkv", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = freshFolder() + "/" + c.output;
        ASSERT_EQ(convert(source, out,
                          [&](MEDIA_HANDLE h) {
                              apiMediaConvertSetVcodec(h, "h264");
                              return c.cut ? apiMediaConvertSetCutTime(h, 500000, 1500000) : int(MEDIA_OK);
                          }),
                  MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_EQ(probe.ofType("video")[0].fieldOrder, "progressive");
        EXPECT_EQ(fixture::countVideoFrames(out), c.cut ? 25 : 50);
        // The cut starts at 0.5 s, so output time 0.5 s shows the same source moment as 1.0 s in
        // the whole output.
        const auto picture = fixture::decodeFrameAt(out, c.cut ? 0.5 : 1.0);
        ASSERT_TRUE(picture.has_value());
        EXPECT_LT(fixture::combing(*picture, moving), sourceCombing / 4) << "source " << sourceCombing;
    }
}

namespace {

// What the process writes to standard error while `run` runs.
template <class Run> std::string standardErrorOf(Run run)
{
    const std::string path = freshFolder() + "/stderr.txt";
    // Flushing first sends output already buffered to the real standard error rather than into the
    // file.
    fflush(stderr);
    // Keeps a duplicate of the original descriptor so it can be put back after `run`.
    const int saved = dup(STDERR_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    // Descriptor 2 now refers to the file, so the descriptor from open is no longer needed.
    close(fd);
    run();
    // Flushes again so anything `run` buffered lands in the file before descriptor 2 is restored.
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream file(path);
    // Reads the whole captured file into one string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

// On a 1 x 1 picture a text watermark must fail with an argument error. The error output must name
// the picture size and not mention crop, and no output file may be left.
TEST(TinyPicture, AWatermarkOnAOnePixelPictureIsRefusedNamingThePictureSize)
{
    fixture::Spec spec;
    spec.width = 1;
    spec.height = 1;
    spec.videoCodec = "png";
    const std::string source = sharedFixture("one-pixel.mkv", spec);
    const std::string out = freshFolder() + "/marked.mp4";
    int result = 0;
    apiMediaConvertSetDrawTextCallback(&drawCorner);
    const std::string log = standardErrorOf([&] {
        // `result` is set inside the captured run so the job's return code survives the
        // redirection.
        result = convert(source, out, [](MEDIA_HANDLE h) {
            apiMediaConvertSetVcodec(h, "mpeg4");
            return apiMediaConvertAddTextWatermask(h, cornerText());
        });
    });
    apiMediaConvertSetDrawTextCallback(nullptr);
    EXPECT_EQ(result, MEDIA_ERR_ARGUMENT);
    EXPECT_NE(log.find("a 1x1 picture is too small"), std::string::npos) << log;
    EXPECT_EQ(log.find("crop"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(out));
}
