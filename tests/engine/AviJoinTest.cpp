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
        int late; // slots its pictures show late: the reordering, and the empty slots libxvid leaves first
        bool blackFirst; // H.264: the slots before its first picture are black, under the sound
    };
    struct Case
    {
        const char *codec;
        const char *extension;
        bool halfFrameLater = false; // both ranges start half a frame later, between two pictures
        bool otherFile = false;      // the second range is the next source's
    };
    // AVI gives its pictures no presentation times: as FFmpeg reads the file (and the preview shows it),
    // picture k is shown `late` slots after k / 25 s (libxvid's first pictures a little earlier, before
    // its empty slots). So 0-3.2 s keeps pictures up to 79 - late, and 4.4 s to the end from 110 - late
    // (0-3.22 s and 4.42 s on: a picture later each); clicks at 0-3 s and at 5-7 s (3.8-5.8 s out). An
    // MPEG-4 clip from the file's start starts on its first picture, with the sound from there: no black
    // slot before it and no picture shown twice.
    const std::vector<double> clicks = {0, 1, 2, 3, 3.8, 4.8, 5.8};
    const Source sources[] = {Source{"mpeg4-b2.avi", "mpeg4", "XVID", 1, false},
                              Source{"h264-b2.avi", "libx264", "", 2, true},
                              Source{"xvid-packed-b2.avi", "libxvid", "", 3, false}};
    std::vector<std::string> paths;
    std::vector<std::vector<int>> shown; // each source's pictures (libxvid loses some at its end)
    for (const Source &s : sources) {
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
        paths.push_back(sharedFixture(s.name, spec));
        shown.push_back(fixture::decodeAllFrameIndices(paths.back()));
    }
    // The source's pictures numbered from `first` to `last`, in order.
    auto picturesOf = [&](size_t source, int first, int last) {
        std::vector<int> pictures;
        for (int k : shown[source])
            if (k >= first && k <= last)
                pictures.push_back(k);
        return pictures;
    };
    for (size_t i = 0; i < std::size(sources); ++i) {
        const Source &s = sources[i];
        const Source &second = sources[(i + 1) % std::size(sources)];
        // A codec picked: every picture is encoded.
        for (const Case &c : {Case{"libx264", "mp4"}, Case{"libx264", "avi"}, Case{"mpeg4", "avi"},
                              Case{"libx264", "avi", true}, Case{"libx264", "mp4", false, true}}) {
            const Source &then = c.otherFile ? second : s;
            SCOPED_TRACE(std::string(s.name) + (c.otherFile ? std::string(" and ") + then.name : "") +
                         ", codec \"" + c.codec + "\" into " + c.extension +
                         (c.halfFrameLater ? ", ranges half a frame later" : ""));
            const int later = c.halfFrameLater ? 1 : 0;
            const size_t next = c.otherFile ? (i + 1) % std::size(sources) : i;
            const std::vector<int> kept =
                concat(concat(std::vector<int>(s.blackFirst ? size_t(s.late) : 0, -1), picturesOf(i, 0, 79 + later - s.late)),
                       picturesOf(next, 110 + later - then.late, 199));
            const std::string out = freshFolder() + "/removal." + c.extension;
            ASSERT_EQ(join({Clip{paths[i], 0, 3200000 + 20000u * later},
                            Clip{paths[next], 4400000 + 20000u * later, 0}},
                           out, [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, c.codec); }),
                      MEDIA_OK);
            const std::vector<int> pictures = fixture::decodeAllFrameIndices(out);
            EXPECT_EQ(pictures, kept);
            const std::vector<double> times = fixture::decodeFrameTimes(out);
            ASSERT_EQ(times.size(), kept.size());
            const double start = times.front();
            EXPECT_NEAR(times.back() - start, (kept.size() - 1) / 25.0, 0.002);
            // In step as the source shows them: an MPEG-4 clip's sound from its first picture on, `late`
            // slots into the file (the click at 0 s lies before it), and unbroken from there. Within a
            // picture, and in AVI, which cannot say where MP3 sound starts, also the MP3 encoder's lead-in
            // (1105 samples) that its sound then plays first.
            const double tolerance = 1.0 / 25 + (std::string(c.extension) == "avi" ? 1105.0 / 48000 : 0);
            const size_t lost = s.blackFirst ? 0 : 1;
            const double lead = s.blackFirst ? 0 : s.late / 25.0;
            const std::vector<double> heard = fixture::clickTimes(out);
            ASSERT_EQ(heard.size(), clicks.size() - lost) << testing::PrintToString(heard);
            for (size_t k = 0; k < heard.size(); ++k)
                EXPECT_NEAR(heard[k] - start, clicks[k + lost] - lead, tolerance) << "click " << k + lost;
        }
    }
}
