// AVI as capture tools and older encoders write it: pictures carry only decode times, B-frames reorder
// them, and MP3 sound. A removal or a cut shows the source's kept pictures, in order, from its first slot
// on, and keeps the sound in step, when the pictures are re-encoded.
#include "media/MediaJoin.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace enginetest;

TEST(AviJoin, RemovalsAndCutsOfAnAviWithBFramesShowTheKeptPicturesInStepWithTheSound)
{
    struct Source
    {
        const char *name;
        const char *codec;
        const char *tag;
        int late; // slots its pictures show late: the reordering, and the empty slots libxvid leaves first
        int bFrames = 2;
        const char *preset = "veryfast"; // x264's
        // Seconds the pictures start after the sound. The fixture's libxvid holds two pictures back
        // before its first packed pair; typical encodes hold more (5 or 6 slots before the first
        // picture shows). Starting its pictures later leaves the same chunks: the first picture, the
        // empty slots, then the packed pairs.
        double picturesLater = 0;
    };
    struct Case
    {
        const char *codec;
        const char *extension;
        bool halfFrameLater = false; // both ranges start half a frame later, between two pictures
        bool otherFile = false;      // the second range is the next source's
        bool wholeSecond = false;    // the second range is its file from the start
        bool cut = false;            // a conversion of the first range alone
    };
    // AVI gives its pictures no presentation times: as FFmpeg reads the file (and the preview shows it),
    // picture k is shown `late` slots after k / 25 s (libxvid's first pictures a little earlier, before
    // its empty slots). So 0-3.2 s keeps pictures up to 79 - late, and 4.4 s to the end from 110 - late
    // (0-3.22 s and 4.42 s on: a picture later each); a click each second. A range from its file's start
    // starts on its first picture, with the sound from there: no black slot before it, and no picture
    // shown twice (as a copy of the range shows them).
    const Source sources[] = {Source{"mpeg4-b2.avi", "mpeg4", "XVID", 1},
                              Source{"h264-b2.avi", "libx264", "", 2},
                              Source{"xvid-packed-b2.avi", "libxvid", "", 3},
                              Source{"h264-b3-medium.avi", "libx264", "", 2, 3, "medium"},
                              Source{"xvid-packed-b2-held.avi", "libxvid", "", 5, 2, "veryfast", 0.08}};
    std::vector<std::string> paths;
    std::vector<std::vector<int>> shown;        // each source's pictures (libxvid loses some at its end)
    std::vector<std::vector<double>> shownAt;   // when it shows them, as FFmpeg reads the file
    std::vector<std::vector<double>> clicksAt;  // and its clicks, as it plays them (past MP3's lead-in)
    for (const Source &s : sources) {
        fixture::Spec spec;
        spec.width = 320;
        spec.height = 180;
        spec.duration = 8.0;
        spec.videoCodec = s.codec;
        spec.videoCodecTag = s.tag;
        spec.gopSize = 250;
        spec.bFrames = s.bFrames;
        spec.x264Preset = s.preset;
        spec.startTime = s.picturesLater;
        spec.audioOffset = -s.picturesLater;
        spec.audio.front().codec = "libmp3lame";
        spec.audio.front().clickEvery = 1.0;
        paths.push_back(sharedFixture(s.name, spec));
        shown.push_back(fixture::decodeAllFrameIndices(paths.back()));
        shownAt.push_back(fixture::decodeFrameTimes(paths.back()));
        clicksAt.push_back(fixture::clickTimes(paths.back()));
        ASSERT_EQ(shownAt.back().size(), shown.back().size());
        ASSERT_FALSE(shownAt.back().empty());
        ASSERT_EQ(std::lround(shownAt.back().front() * 25), s.late) << s.name << ": the fixture no longer shows the case";
        ASSERT_EQ(clicksAt.back().size(), 8u);
    }
    // The source's pictures numbered from `first` to `last`, in order.
    auto picturesOf = [&](size_t source, int first, int last) {
        std::vector<int> pictures;
        for (int k : shown[source])
            if (k >= first && k <= last)
                pictures.push_back(k);
        return pictures;
    };
    // When the source shows its picture numbered `k`.
    auto shownTime = [&](size_t source, int k) {
        const auto at = std::find(shown[source].begin(), shown[source].end(), k);
        return at == shown[source].end() ? -1.0 : shownAt[source][size_t(at - shown[source].begin())];
    };
    for (size_t i = 0; i < std::size(sources); ++i) {
        // A codec picked: every picture is encoded. libx264 into AVI codes its pictures in the order
        // they show: AVI has no display times to undo a reordering with.
        for (const Case &c : {Case{"libx264", "mp4"}, Case{"libx264", "avi"}, Case{"mpeg4", "avi"},
                              Case{"libx264", "avi", true}, Case{"libx264", "mp4", false, true},
                              Case{"libx264", "avi", false, true, true}, Case{"mpeg4", "avi", false, false, false, true},
                              Case{"libx264", "mp4", false, false, false, true},
                              Case{"libx264", "avi", false, false, false, true}}) {
            const size_t next = c.otherFile ? (i + 1) % std::size(sources) : i;
            const Source &first = sources[i], &second = sources[next];
            SCOPED_TRACE(std::string(first.name) + (c.otherFile ? std::string(" and ") + second.name : "") +
                         (c.wholeSecond ? " whole" : "") + ", codec \"" + c.codec + "\" into " + c.extension +
                         (c.halfFrameLater ? ", ranges half a frame later" : "") + (c.cut ? ", cut" : ""));
            const int later = c.halfFrameLater ? 1 : 0;
            // (Before a whole file, the first range ends at 3.5 s: a click at its end and the next at the
            // file's start would be heard as one.)
            const int64_t end = c.wholeSecond ? 3500000 : 3200000 + 20000 * later;
            const int64_t from = c.wholeSecond ? 0 : 4400000 + 20000 * later;
            const int lastKept = int(std::ceil(double(end) * 25 / 1e6)) - 1; // the last slot the first range shows
            const std::vector<int> firstKept = picturesOf(i, 0, lastKept - first.late);
            const std::vector<int> secondKept = picturesOf(next, c.wholeSecond ? 0 : 110 + later - second.late, 199);
            const std::vector<int> kept = c.cut ? firstKept : concat(firstKept, secondKept);
            const std::string out = freshFolder() + (c.cut ? "/cut." : "/removal.") + c.extension;
            if (c.cut)
                ASSERT_EQ(convert(paths[i], out,
                                  [&](MEDIA_HANDLE h) {
                                      return apiMediaConvertSetVcodec(h, c.codec) == MEDIA_OK
                                                 ? apiMediaConvertSetCutTime(h, 0, end)
                                                 : int(MEDIA_ERR_ARGUMENT);
                                  }),
                          MEDIA_OK);
            else
                ASSERT_EQ(join({Clip{paths[i], 0, uint64_t(end)}, Clip{paths[next], uint64_t(from), 0}}, out,
                               [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, c.codec); }),
                          MEDIA_OK);
            EXPECT_EQ(fixture::decodeErrors(out), "");
            const std::vector<int> pictures = fixture::decodeAllFrameIndices(out);
            EXPECT_EQ(pictures, kept);
            const std::vector<double> times = fixture::decodeFrameTimes(out);
            ASSERT_EQ(times.size(), kept.size());
            // Read as FFmpeg reads it, the output shows its first picture at its start and the rest one
            // slot after another (pictures coded out of order into AVI would show their reordering late).
            EXPECT_NEAR(times.front(), 0, 0.002);
            EXPECT_NEAR(times.back() - times.front(), (kept.size() - 1) / 25.0, 0.002);
            // In step as the source shows and plays them: each range's clicks sound as far from its
            // pictures as they do in the source (set against a picture a second in, past libxvid's first
            // ones, which show a little earlier). A range from its file's start begins `late` slots into
            // it, one between two pictures on the later: a click before is left out. Each within half a
            // picture, nearer its own than the next; into AVI, which plays its sound from its first byte,
            // the MP3 encoder's lead-in (1105 samples) is left out of the sound's start, by a join as by
            // a conversion.
            struct Range
            {
                size_t source;
                size_t picture;  // where the output shows the picture the range is set against
                double from, to; // the range in its source, in seconds
            };
            std::vector<Range> ranges{{i, 25, first.late / 25.0, end / 1e6}};
            if (!c.cut)
                ranges.push_back(Range{next, firstKept.size() + 25, c.wholeSecond ? second.late / 25.0 : from / 1e6, 8.0});
            std::vector<double> expected;
            for (const Range &r : ranges) {
                const double offset = times[r.picture] - shownTime(r.source, kept[r.picture]);
                for (int click = 0; click < 8; ++click)
                    if (click >= r.from && click < r.to)
                        expected.push_back(clicksAt[r.source][size_t(click)] + offset);
            }
            const std::vector<double> heard = fixture::clickTimes(out);
            ASSERT_EQ(heard.size(), expected.size()) << testing::PrintToString(heard);
            for (size_t k = 0; k < heard.size(); ++k)
                EXPECT_NEAR(heard[k] - expected[k], 0, 0.5 / 25) << "click " << k;
        }
        // The removal copied but for its seams shows the same pictures as re-encoded.
        SCOPED_TRACE(std::string(sources[i].name) + ", copied");
        const std::string copied = freshFolder() + "/removal.avi";
        ASSERT_EQ(join({Clip{paths[i], 0, 3200000}, Clip{paths[i], 4400000, 0}}, copied), MEDIA_OK);
        EXPECT_EQ(fixture::decodeAllFrameIndices(copied),
                  concat(picturesOf(i, 0, 79 - sources[i].late), picturesOf(i, 110 - sources[i].late, 199)));
    }
}

TEST(AviJoin, PicturesThatStartAfterTheSoundKeepTheBlackUnderIt)
{
    // Sound from 0 s, pictures from 0.2 s: AVI has no way to say so but to leave the slots after the
    // first picture's empty, as an encoder's look-ahead does, and the picture shows five slots in. Further
    // than a coding's lead, this is the file's own sound before its picture: a join and a conversion
    // from the start, re-encoded, keep it under black.
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 3.0;
    spec.startTime = 0.2;
    spec.audioOffset = -0.2;
    spec.videoCodec = "mpeg4";
    spec.videoCodecTag = "XVID";
    spec.gopSize = 250;
    spec.bFrames = 2;
    spec.audio.front().codec = "libmp3lame";
    spec.audio.front().clickEvery = 1.0;
    spec.audio.front().duration = 3.2;
    const std::string source = sharedFixture("mpeg4-late-pictures.avi", spec);
    const std::vector<int> shown = fixture::decodeAllFrameIndices(source);
    const std::vector<double> shownAt = fixture::decodeFrameTimes(source);
    ASSERT_FALSE(shownAt.empty());
    ASSERT_EQ(shown.front(), 0);
    const size_t black = size_t(std::lround(shownAt.front() * 25));
    ASSERT_EQ(black, 5u) << "the fixture no longer shows the case";
    for (bool conversion : {false, true}) {
        SCOPED_TRACE(conversion ? "conversion" : "join");
        const std::string out = freshFolder() + "/whole.mp4";
        ASSERT_EQ(conversion ? convert(source, out, [](MEDIA_HANDLE h) { return apiMediaConvertSetVcodec(h, "libx264"); })
                             : join({Clip{source, 0, 0}}, out,
                                    [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "libx264"); }),
                  MEDIA_OK);
        const std::vector<int> pictures = fixture::decodeAllFrameIndices(out);
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        ASSERT_EQ(times.size(), pictures.size());
        ASSERT_FALSE(times.empty());
        // The picture shows where it did, after the sound's click at 0 s (the join with black before
        // it, the conversion with nothing).
        const size_t first = size_t(std::find(pictures.begin(), pictures.end(), 0) - pictures.begin());
        ASSERT_LT(first, times.size());
        EXPECT_EQ(first, conversion ? 0 : black);
        const std::vector<double> heard = fixture::clickTimes(out);
        ASSERT_FALSE(heard.empty());
        EXPECT_NEAR(times[first] - heard.front(), shownAt.front() - fixture::clickTimes(source).front(), 1.0 / 25);
    }
}
