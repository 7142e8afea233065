// Copied sound at the edges of a range: a cut's sound is heard from the range's start, and a clip joined
// after another keeps its sound where its pictures are.
#include "media/MediaJoin.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace enginetest;

namespace {

// The time of the first picture stamped `index` at or after `from` seconds; NaN when none is.
double pictureTime(const std::string &path, int index, double from)
{
    const std::vector<int> indices = fixture::decodeAllFrameIndices(path);
    const std::vector<double> times = fixture::decodeFrameTimes(path);
    for (size_t i = 0; i < std::min(indices.size(), times.size()); ++i)
        if (indices[i] == index && times[i] >= from)
            return times[i];
    return NAN;
}

// The first click heard at or after `from` seconds; NaN when none is.
double clickAfter(const std::vector<double> &clicks, double from)
{
    const auto found = std::lower_bound(clicks.begin(), clicks.end(), from);
    return found != clicks.end() ? *found : NAN;
}

} // namespace

TEST(SoundEdges, ACopiedWmaCutIsHeardFromTheRangeStart)
{
    // WMA's decoder yields nothing for its first two packets (46 ms each at 44.1 kHz): a cut that
    // starts its copied sound on the range's first packet loses its first click, 70 ms after the start.
    fixture::AudioTrack wma;
    wma.codec = "wmav2";
    wma.sampleRate = 44100;
    wma.bitRate = 128000;
    wma.clickEvery = 0.25;
    struct Case
    {
        const char *extension; // of the source and the output (ASF both)
        bool pictures;
    };
    for (const Case &c : {Case{"wmv", true}, Case{"wma", false}}) {
        SCOPED_TRACE(c.extension);
        fixture::Spec spec;
        spec.duration = 4.0;
        spec.videoCodec = "wmv2";
        spec.hasVideo = c.pictures;
        spec.audio = {wma};
        const std::string source = sharedFixture(std::string("wma-clicks.") + c.extension, spec);
        const std::string out = freshFolder() + "/cut." + c.extension;
        // 1.48-3.48 s: from a picture's start, inside a sound packet.
        const double from = 1.48, to = 3.48;
        std::string log;
        ASSERT_EQ(traced([&] { return convert(source, out, [](MEDIA_HANDLE h) {
                      return apiMediaConvertSetCutTime(h, 1480000, 3480000);
                  }); }, log),
                  MEDIA_OK);
        ASSERT_NE(log.find("audio copy"), std::string::npos) << log;
        // The source's clicks in the range, as its decoder plays them.
        std::vector<double> expected;
        for (double click : fixture::clickTimes(source))
            if (click >= from && click < to)
                expected.push_back(click - from);
        ASSERT_EQ(expected.size(), 8u);
        ASSERT_LT(expected.front(), 0.09) << "the fixture's first click in the range should come in its first packets";
        // Where the range starts on the output: its first picture, which ASF keeps at 0 with the sound's
        // first packets before it; else the sound's 0.
        const std::vector<double> pictures = fixture::decodeFrameTimes(out);
        ASSERT_EQ(pictures.empty(), !c.pictures);
        if (c.pictures) {
            EXPECT_NEAR(pictures.front(), 0.0, 0.001);
        }
        const std::vector<double> clicks = fixture::clickTimes(out);
        ASSERT_EQ(clicks.size(), expected.size());
        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR(clicks[i], expected[i], 0.002) << i;
    }
}

TEST(SoundEdges, AFragmentedMp4JoinedAfterAnotherKeepsItsSoundBesideItsPictures)
{
    // A screen recorder's fragmented MP4: B-frames with no edit list, so its pictures show two frames
    // after its sound starts, and its sound (with the encoder's priming) ends before its pictures do.
    // Joined by copy, the second clip's sound follows the first's as a player plays it: each click
    // must come where it does beside its picture in the source.
    fixture::Spec spec;
    spec.duration = 3.0;
    spec.bFrames = 2;
    spec.audio.front().clickEvery = 1.0;
    spec.muxerOptions = {{"movflags", "frag_keyframe+empty_moov+default_base_moof"}};
    const std::string source = sharedFixture("fragmented-clicks.mp4", spec);
    const std::vector<double> sourceClicks = fixture::clickTimes(source);
    ASSERT_EQ(sourceClicks.size(), 3u);
    const double sourceLead = sourceClicks[1] - pictureTime(source, 25, 0.0); // the click of 1 s vs its picture

    const std::string out = freshFolder() + "/joined.mp4";
    std::string log;
    ASSERT_EQ(traced([&] {
                  return join({{source}, {source}}, out,
                              [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "copy"); });
              }, log),
              MEDIA_OK);
    ASSERT_NE(log.find("by stream copy"), std::string::npos) << log;
    const std::vector<double> clicks = fixture::clickTimes(out);
    ASSERT_EQ(clicks.size(), 6u);
    for (int clip = 0; clip < 2; ++clip) {
        SCOPED_TRACE("clip " + std::to_string(clip + 1));
        const double picture = pictureTime(out, 25, 3.0 * clip);
        ASSERT_FALSE(std::isnan(picture));
        EXPECT_NEAR(clickAfter(clicks, picture - 0.5) - picture, sourceLead, 0.003);
    }
}
