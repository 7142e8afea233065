// AVI as capture tools and older encoders write it: pictures carry only decode times, B-frames reorder
// them, and MP3 sound. A removal shows the source's kept pictures, in order, from its first slot on, and
// keeps the sound in step, when the pictures are re-encoded.
#include "media/MediaJoin.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

using namespace enginetest;

TEST(AviJoin, RemovalFromAnAviWithBFramesShowsTheKeptPicturesInStepWithTheSound)
{
    struct Source
    {
        const char *name;
        const char *codec;
        const char *tag;
        int delay; // pictures the stream holds back for reordering
    };
    struct Case
    {
        const char *codec;
        const char *extension;
        bool halfFrameLater = false; // both ranges start half a frame later, between two pictures
    };
    // AVI gives its pictures no presentation times: as FFmpeg reads the file (and the preview shows it),
    // picture k is shown `delay` pictures after k / 25 s, and its sound starts at 0, under black pictures.
    // So 0-3.2 s keeps pictures up to 79 - delay, and 4.4 s to the end from 110 - delay (0-3.22 s and
    // 4.42 s on: a picture later each); clicks at 0-3 s and at 5-7 s (3.8-5.8 s out).
    const std::vector<double> clicks = {0, 1, 2, 3, 3.8, 4.8, 5.8};
    for (const Source &s :
         {Source{"mpeg4-b2.avi", "mpeg4", "XVID", 1}, Source{"h264-b2.avi", "libx264", "", 2}}) {
        fixture::Spec spec;
        spec.width = 320;
        spec.height = 180;
        spec.duration = 8.0;
        spec.videoCodec = s.codec;
        spec.videoCodecTag = s.tag;
        spec.gopSize = 250;
        spec.bFrames = 2;
        spec.x264Preset = "veryfast";
        spec.audio.front().codec = "libmp3lame";
        spec.audio.front().clickEvery = 1.0;
        const std::string source = sharedFixture(s.name, spec);
        // A codec picked: every picture is encoded.
        for (const Case &c : {Case{"libx264", "mp4"}, Case{"libx264", "avi"}, Case{"mpeg4", "avi"},
                              Case{"libx264", "avi", true}}) {
            SCOPED_TRACE(std::string(s.name) + ", codec \"" + c.codec + "\" into " + c.extension +
                         (c.halfFrameLater ? ", ranges half a frame later" : ""));
            const int later = c.halfFrameLater ? 1 : 0;
            const std::vector<int> kept =
                concat(concat(std::vector<int>(size_t(s.delay), -1), run(0, 79 + later - s.delay)),
                       run(110 + later - s.delay, 199));
            const std::string out = freshFolder() + "/removal." + c.extension;
            ASSERT_EQ(
                join({Clip{source, 0, 3200000 + 20000u * later}, Clip{source, 4400000 + 20000u * later, 0}},
                     out, [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, c.codec); }),
                MEDIA_OK);
            const std::vector<int> pictures = fixture::decodeAllFrameIndices(out);
            EXPECT_EQ(pictures, kept);
            const std::vector<double> times = fixture::decodeFrameTimes(out);
            ASSERT_EQ(times.size(), kept.size());
            const double start = times.front();
            EXPECT_NEAR(times.back() - start, (kept.size() - 1) / 25.0, 0.002);
            // Within a picture, and in AVI, which cannot say where MP3 sound starts, also the MP3 encoder's
            // lead-in (1105 samples) that its sound then plays first.
            const double tolerance = 1.0 / 25 + (std::string(c.extension) == "avi" ? 1105.0 / 48000 : 0);
            const std::vector<double> heard = fixture::clickTimes(out);
            ASSERT_EQ(heard.size(), clicks.size()) << testing::PrintToString(heard);
            for (size_t i = 0; i < clicks.size(); ++i)
                EXPECT_NEAR(heard[i] - start, clicks[i], tolerance) << "click " << i;
        }
    }
}
