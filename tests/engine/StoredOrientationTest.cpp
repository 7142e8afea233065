// A display matrix may mirror the picture as well as turn it (a front camera's file). A job that
// re-encodes the picture, and a snapshot, show it as a player that honours the matrix does; a copy keeps
// the matrix as stored; clips whose matrices differ are joined by re-encoding.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

using namespace enginetest;
using fixture::Corner;

namespace {

struct Orientation
{
    int rotation;
    bool mirror;
    // Where a player shows the stored top-left marker: turned clockwise, then mirrored left to right.
    Corner shown;
};

const Orientation kOrientations[] = {
    {0, false, Corner::TopLeft},      {90, false, Corner::TopRight},    {180, false, Corner::BottomRight},
    {270, false, Corner::BottomLeft}, {0, true, Corner::TopRight},      {90, true, Corner::TopLeft},
    {180, true, Corner::BottomLeft},  {270, true, Corner::BottomRight},
};

std::string name(const Orientation &o)
{
    return std::to_string(o.rotation) + (o.mirror ? "-mirrored" : "");
}

std::string storedClip(int rotation, bool mirror)
{
    fixture::Spec spec;
    spec.duration = 2.0;
    spec.audio.clear();
    spec.displayRotation = rotation;
    spec.displayMirror = mirror;
    spec.gopSize = 25;
    return sharedFixture("oriented-" + name({rotation, mirror, Corner::None}) + ".mp4", spec);
}

struct Probe
{
    explicit Probe(const std::string &path) : handle(MediaOpen(path.c_str())) {}
    ~Probe() { MediaClose(handle); }
    MEDIA_HANDLE handle;
};

} // namespace

TEST(StoredOrientation, ReencodesAndSnapshotsShowThePictureAsAPlayerDoes)
{
    for (const Orientation &o : kOrientations) {
        SCOPED_TRACE(name(o));
        const std::string source = storedClip(o.rotation, o.mirror);
        const bool turned = o.rotation % 180 != 0;
        const int width = turned ? 90 : 160, height = turned ? 160 : 90;

        // The probe describes the picture as shown, and its snapshot shows it so.
        Probe probe(source);
        ASSERT_NE(probe.handle, nullptr);
        VIDEO_STREAM_INFO video = {};
        ASSERT_GT(MediaGetInfo(probe.handle, nullptr, &video), 0);
        EXPECT_EQ(video.width, width);
        EXPECT_EQ(video.height, height);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        ASSERT_GT(MediaSnapshot(probe.handle, 0, width, height, pixels.data(), 0), 0);
        EXPECT_EQ(fixture::findMarkedCorner(imageFromBgra(pixels, width, height)), o.shown);

        // Re-encoded: upright and the right way round, with no matrix left. The marker's corner and the
        // size together tell each of the eight turns and mirrors apart.
        const std::string out = freshFolder() + "/shown.mp4";
        ASSERT_EQ(convert(source, out, [](MEDIA_HANDLE h) { return apiMediaConvertSetVcodec(h, "h264"); }),
                  MEDIA_OK);
        const fixture::ProbeResult result = fixture::probe(out);
        ASSERT_TRUE(result.ok) << result.error;
        const fixture::ProbeStream written = result.ofType("video").at(0);
        EXPECT_EQ(written.displayMatrix, "");
        EXPECT_EQ(written.width, width);
        EXPECT_EQ(written.height, height);
        const std::optional<fixture::Image> frame = fixture::decodeFrameAt(out, 0.4);
        ASSERT_TRUE(frame);
        EXPECT_EQ(fixture::findMarkedCorner(*frame), o.shown);
    }
}

TEST(StoredOrientation, CopiesKeepAMirroringMatrixByteForByte)
{
    // Key frames every 25 pictures: the cut from picture 7 is a smart cut, its seam encoded as stored.
    const std::string source = storedClip(90, true);
    const fixture::ProbeResult original = fixture::probe(source);
    ASSERT_TRUE(original.ok) << original.error;
    const std::string matrix = original.ofType("video").at(0).displayMatrix;
    ASSERT_NE(matrix, "");

    const std::string folder = freshFolder();
    const struct
    {
        const char *file;
        bool cut;
    } copies[] = {{"whole.mp4", false}, {"cut.mov", true}};
    for (const auto &c : copies) {
        SCOPED_TRACE(c.file);
        const std::string out = folder + "/" + c.file;
        ASSERT_EQ(convert(source, out,
                          [&](MEDIA_HANDLE h) {
                              return c.cut ? apiMediaConvertSetCutTime(h, 7 * 40000, 40 * 40000)
                                           : int(MEDIA_OK);
                          }),
                  MEDIA_OK);
        const fixture::ProbeResult result = fixture::probe(out);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.ofType("video").at(0).displayMatrix, matrix);
        EXPECT_EQ(result.ofType("video").at(0).width, 160);
        const std::optional<fixture::Image> frame = fixture::decodeFrameAt(out, 0.0);
        ASSERT_TRUE(frame);
        EXPECT_EQ(fixture::findMarkedCorner(*frame), Corner::TopLeft); // as stored
    }

    // Two such clips join by copy and keep it too.
    std::string log;
    const std::string joined = folder + "/joined.mp4";
    ASSERT_EQ(traced(
                  [&] {
                      return join({{source}, {source}}, joined,
                                  [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "copy"); });
                  },
                  log),
              MEDIA_OK);
    EXPECT_NE(log.find("by stream copy"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot be joined by stream copy"), std::string::npos) << log;
    const fixture::ProbeResult result = fixture::probe(joined);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.ofType("video").at(0).displayMatrix, matrix);
}

TEST(StoredOrientation, WhereNoMatrixCanBeStoredOrClipsDifferTheCopyIsReencodedAsShown)
{
    const std::string mirrored = storedClip(90, true), turned = storedClip(90, false);
    const std::string folder = freshFolder();

    // Matroska keeps no display matrix here.
    const std::string mkv = folder + "/copy.mkv";
    ASSERT_EQ(convert(mirrored, mkv, [](MEDIA_HANDLE) { return int(MEDIA_OK); }), MEDIA_OK);
    fixture::ProbeResult result = fixture::probe(mkv);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.ofType("video").at(0).width, 90);
    std::optional<fixture::Image> frame = fixture::decodeFrameAt(mkv, 0.4);
    ASSERT_TRUE(frame);
    EXPECT_EQ(fixture::findMarkedCorner(*frame), Corner::TopLeft);

    // Turned alike but one mirrored: a copy would show one of them wrong.
    std::string log;
    const std::string joined = folder + "/joined.mp4";
    ASSERT_EQ(traced(
                  [&] {
                      return join({{turned}, {mirrored}}, joined,
                                  [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "copy"); });
                  },
                  log),
              MEDIA_OK);
    EXPECT_NE(log.find("cannot be joined by stream copy"), std::string::npos) << log;
    result = fixture::probe(joined);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.ofType("video").at(0).displayMatrix, "");
    EXPECT_EQ(result.ofType("video").at(0).width, 90);
    EXPECT_EQ(result.ofType("video").at(0).height, 160);
    for (const auto &[seconds, corner] :
         {std::pair{0.4, Corner::TopRight}, std::pair{2.4, Corner::TopLeft}}) {
        SCOPED_TRACE(seconds);
        frame = fixture::decodeFrameAt(joined, seconds);
        ASSERT_TRUE(frame);
        EXPECT_EQ(fixture::findMarkedCorner(*frame), corner);
    }
}
