// Older phones' H.263 and editing intermediates' DNxHR are re-encoded, with no codec asked, by their
// own encoders, which code only some pictures: H.263 its five sizes, DNxHR nothing below 256 x 120 and
// DNxHD only its own sizes and rates. An edit that makes another picture (a crop, a turn) or a join to
// another size writes another codec the container takes instead of failing. Cuts of codecs no seam
// encoder matches are re-encoded whole, and the trace says that the codec is why.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// 4 s of 176 x 144 H.263 at 15 fps with AAC in 3GP, as an old phone records (SourceTraitsTest's too).
std::string phoneClip()
{
    fixture::Spec spec;
    spec.width = 176;
    spec.height = 144;
    spec.fpsNum = 15;
    spec.gopSize = 15;
    spec.duration = 4.0;
    spec.videoCodec = "h263";
    return sharedFixture("phone-h263.3gp", spec);
}

// 1 s of 256 x 144 DNxHR (4:2:2) with PCM in mov, an editing intermediate.
std::string intermediateClip()
{
    fixture::Spec spec;
    spec.width = 256;
    spec.height = 144;
    spec.duration = 1.0;
    spec.videoCodec = "dnxhd";
    spec.pixelFormat = "yuv422p";
    spec.audio[0].codec = "pcm_s16le";
    return sharedFixture("intermediate-dnxhr-lb.mov", spec);
}

// The output's pictures against the source's through `chain` (the edit done by ffmpeg's filters).
void expectPicturesOf(const std::string &source, const std::string &chain, const std::string &out,
                      const std::vector<double> &times)
{
    for (double t : times) {
        SCOPED_TRACE(t);
        const std::optional<fixture::Image> want = fixture::decodeFrameAt(source, t, chain);
        const std::optional<fixture::Image> got = fixture::decodeFrameAt(out, t);
        ASSERT_TRUE(want && got);
        EXPECT_EQ(got->width, want->width);
        EXPECT_EQ(got->height, want->height);
        EXPECT_GE(fixture::psnr(*want, *got), 30.0);
    }
}

} // namespace

TEST(OwnEncoderRefused, EditsTheSourcesEncoderCannotCodeAreWrittenInAnotherCodec)
{
    const RECT crop{16, 16, 0, 0};
    struct Case
    {
        std::string source;
        const char *extension;
        RECT crop;
        int turn;
        const char *chain; // the same edit in ffmpeg's filters
        int frames;
    };
    const std::string phone = phoneClip(), intermediate = intermediateClip();
    for (const Case &c : {Case{phone, "3gp", crop, 0, "crop=160:128:16:16", 60},
                          Case{phone, "3gp", {}, 90, "transpose=clock", 60},
                          Case{intermediate, "mov", crop, 0, "crop=240:128:16:16", 25}}) {
        SCOPED_TRACE(c.chain);
        const std::string out = freshFolder() + "/edited." + c.extension;
        std::string log;
        ASSERT_EQ(traced([&] { return convert(c.source, out, [&](MEDIA_HANDLE h) {
                             return c.turn ? apiMediaConvertSetRotateAngle(h, c.turn)
                                           : apiMediaConvertSetCropSize(h, c.crop);
                         }); }, log),
                  MEDIA_OK)
            << log;
        EXPECT_NE(log.find("is written instead"), std::string::npos) << log;
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_EQ(probe.ofType("video").at(0).codecName, "h264");
        EXPECT_EQ(probe.ofType("audio").size(), 1u);
        EXPECT_EQ(fixture::decodeErrors(out), "");
        EXPECT_EQ(fixture::countVideoFrames(out), c.frames);
        expectPicturesOf(c.source, c.chain, out, {0.0, 0.5, 0.9});
    }
}

TEST(OwnEncoderRefused, EditsTheSourcesEncoderCodesKeepItsCodec)
{
    // H.263's own sizes stay H.263: the fallback is only for what the encoder refuses.
    const std::string out = freshFolder() + "/bright.3gp";
    std::string log;
    ASSERT_EQ(traced([&] { return convert(phoneClip(), out, [](MEDIA_HANDLE h) {
                         return apiMediaConvertAdjustBCS(h, 30, 0, 0);
                     }); }, log),
              MEDIA_OK)
        << log;
    EXPECT_EQ(log.find("is written instead"), std::string::npos) << log;
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.ofType("video").at(0).codecName, "h263");
}

TEST(OwnEncoderRefused, AJoinToASizeTheFirstClipsEncoderCannotCodeWritesAnotherCodec)
{
    const std::string out = freshFolder() + "/joined.3gp";
    std::string log;
    ASSERT_EQ(traced([&] { return join({{phoneClip()}, {phoneClip(), 500000, 1500000}}, out, [](MEDIA_HANDLE h) {
                         return apiMediaJoinSetVideoFrameSize(h, 320, 240);
                     }); }, log),
              MEDIA_OK)
        << log;
    EXPECT_NE(log.find("is written instead"), std::string::npos) << log;
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    const fixture::ProbeStream video = probe.ofType("video").at(0);
    EXPECT_EQ(video.codecName, "h264");
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    EXPECT_EQ(fixture::decodeErrors(out), "");
    EXPECT_EQ(fixture::countVideoFrames(out), 75);
}

TEST(OwnEncoderRefused, CutsOfCodecsWithoutSeamsAreReencodedWholeAndTheTraceSaysTheCodecIsWhy)
{
    // Whatever the container: WMV in ASF said before that ASF could not carry the seams' sets.
    fixture::Spec spec;
    spec.videoCodec = "wmv2";
    spec.audio[0].codec = "wmav2";
    const std::string wmv = sharedFixture("old-wmv2.wmv", spec);
    for (const std::string &source : {wmv, phoneClip()}) {
        const std::string extension = source.substr(source.rfind('.'));
        SCOPED_TRACE(extension);
        const std::string out = freshFolder() + "/cut" + extension;
        std::string log;
        ASSERT_EQ(traced([&] { return convert(source, out, [](MEDIA_HANDLE h) {
                             return apiMediaConvertSetCutTime(h, 300000, 1700000);
                         }); }, log),
                  MEDIA_OK)
            << log;
        EXPECT_NE(log.find("no smart cut (only H.264, HEVC"), std::string::npos) << log;
        EXPECT_EQ(log.find("cannot carry the seams"), std::string::npos) << log;
        EXPECT_EQ(fixture::decodeErrors(out), "");
    }
}
