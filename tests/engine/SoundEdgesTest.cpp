// Sound at the edges of a range: a cut's or a join's sound is heard from the range's start beside its
// pictures, and a clip joined after another keeps its sound where its pictures are.
#include "media/MediaJoin.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace enginetest;

namespace {

// The first click heard at or after `from` seconds; NaN when none is.
double clickAfter(const std::vector<double> &clicks, double from)
{
    const auto found = std::lower_bound(clicks.begin(), clicks.end(), from);
    return found != clicks.end() ? *found : NAN;
}

} // namespace

TEST(SoundEdges, ARangeIsHeardFromItsStartBesideItsPictures)
{
    // Copied sound whose decoder needs the packets before the range: WMA yields nothing for its first
    // two (46 ms each at 44.1 kHz); an MP3 frame's data begins in the frames before it, so it decodes
    // silent alone. Either loses the range's first click, 20 ms after its start; so does a join's first
    // range copied, and a join re-encoded into WMA (its encoder pads only one packet). Copied Opus into
    // WebM must keep its times through the pre-skip that Matroska states (its warm-up's); so must AAC
    // behind its warm-up's edit list; sound re-encoded into AVI,
    // which plays its sound from the first byte, must take the encoder's lead-in into account. Each
    // click is heard where it is beside the pictures in the source (the picture stamped as the output's
    // first).
    struct Case
    {
        const char *name;
        const char *codec;     // of the source's sound
        const char *source;    // its extension
        const char *output;    // the output's
        // The sound codec asked for (a join's: the one it re-encodes into); nullptr = copied.
        const char *reencode;
        bool pictures;
        // The file keeps the sound's warm-up before the pictures' 0: ASF's preroll, mp4's edit list,
        // Opus's pre-skip in Matroska.
        bool pictureAtZero;
        bool join;             // the range is a join's first clip, a second follows it
        // How far the sound may lead the pictures: AVI, whose sound plays from its first byte, holds its
        // first picture over copied WMA's warm-up and shows the next on a whole frame, so the range
        // starts a frame before its second picture.
        double lead = 0.002;
    };
    const Case cases[] = {
        {"wma with pictures", "wmav2", "wmv", "wmv", nullptr, true, true, false},
        {"wma alone", "wmav2", "wma", "wma", nullptr, false, false, false},
        {"wma into avi", "wmav2", "wmv", "avi", nullptr, true, false, false, 0.041},
        {"wma alone joined", "wmav2", "wma", "wma", nullptr, false, false, true},
        {"wma with pictures joined, re-encoded", "wmav2", "wmv", "wmv", "wmav2", true, true, true},
        {"mp3 into matroska", "libmp3lame", "mp4", "mkv", nullptr, true, false, false},
        {"mp3 into mp4", "libmp3lame", "mp4", "mp4", nullptr, true, true, false},
        {"mp3 into mp4 joined", "libmp3lame", "mp4", "mp4", nullptr, true, true, true},
        {"opus into webm", "libopus", "webm", "webm", nullptr, true, true, false},
        {"opus into matroska", "libopus", "webm", "mkv", nullptr, true, true, false},
        {"opus into webm joined", "libopus", "webm", "webm", nullptr, true, false, true},
        {"aac into mp4", "aac", "mp4", "mp4", nullptr, true, true, false},
        {"aac into mov", "aac", "mp4", "mov", nullptr, true, true, false},
        {"aac into mp4 joined", "aac", "mp4", "mp4", nullptr, true, true, true},
        {"mp3 re-encoded into avi", "libmp3lame", "avi", "avi", "libmp3lame", true, false, false},
    };
    // Each case on its own: one that fails stops only itself.
    const auto check = [](const Case &c) {
        fixture::AudioTrack sound;
        sound.codec = c.codec;
        sound.sampleRate = std::string(c.codec) == "libopus" ? 48000 : 44100;
        sound.bitRate = 128000;
        sound.clickEvery = 0.25;
        fixture::Spec spec;
        spec.duration = 4.0;
        const std::string container = c.source;
        spec.videoCodec = container == "wmv" ? "wmv2" : container == "webm" ? "libvpx" : "libx264";
        spec.hasVideo = c.pictures;
        spec.audio = {sound};
        const std::string source = sharedFixture(std::string("clicks-") + c.codec + "." + c.source, spec);
        const std::string out = freshFolder() + "/range." + c.output;
        // 1.48-3.48 s: from a picture's start, inside a sound packet.
        const double from = 1.48, to = 3.48;
        std::string log;
        ASSERT_EQ(traced([&] {
                      if (c.join)
                          return join({{source, 1480000, 3480000}, {source, 0, 1000000}}, out);
                      return convert(source, out, [&](MEDIA_HANDLE h) {
                          if (c.reencode && (apiMediaConvertSetVcodec(h, "libx264") <= 0 ||
                                             apiMediaConvertSetAcodec(h, c.reencode) <= 0))
                              return 0;
                          return apiMediaConvertSetCutTime(h, 1480000, 3480000);
                      });
                  }, log),
                  MEDIA_OK);
        if (!c.reencode || c.join) {
            const std::string how = !c.reencode ? (c.join ? "by stream copy" : "audio copy")
                                                : std::string("audio ") + c.reencode;
            ASSERT_NE(log.find(how), std::string::npos) << log;
        }
        // The range's start in each file: the source's picture that the output shows first (in AVI with
        // WMA's warm-up, a frame before its second); without pictures, the range's start and the
        // sound's 0.
        double sourceStart = from, outStart = 0;
        if (c.pictures) {
            const std::vector<int> indices = fixture::decodeAllFrameIndices(out);
            const std::vector<double> times = fixture::decodeFrameTimes(out);
            ASSERT_GE(indices.size(), 3u);
            ASSERT_GE(times.size(), 3u);
            outStart = c.lead > 0.01 ? 2 * times[1] - times[2] : times.front();
            sourceStart = fixture::pictureTime(source, indices.front(), from - 0.1);
            ASSERT_NEAR(sourceStart, from, 0.02);
            if (c.pictureAtZero) {
                EXPECT_NEAR(outStart, 0.0, 0.001);
            }
        }
        // The source's clicks in the range, as its decoder plays them.
        std::vector<double> expected;
        for (double click : fixture::clickTimes(source))
            if (click >= from && click < to)
                expected.push_back(click - sourceStart);
        ASSERT_EQ(expected.size(), 8u);
        ASSERT_LT(expected.front(), 0.09) << "the fixture's first click in the range should come in its first packets";
        // The output's clicks in the range (the last sound packet may play a little past its end).
        std::vector<double> clicks;
        for (double click : fixture::clickTimes(out))
            if (click - outStart < to - from)
                clicks.push_back(click - outStart);
        ASSERT_EQ(clicks.size(), expected.size());
        for (size_t i = 0; i < clicks.size(); ++i) {
            EXPECT_LE(clicks[i], expected[i] + 0.002) << i;
            EXPECT_GE(clicks[i], expected[i] - c.lead) << i;
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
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
    // The click of 1 s against its picture.
    const double sourceLead = sourceClicks[1] - fixture::pictureTime(source, 25, 0.0);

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
        const double picture = fixture::pictureTime(out, 25, 3.0 * clip);
        ASSERT_FALSE(std::isnan(picture));
        EXPECT_NEAR(clickAfter(clicks, picture - 0.5) - picture, sourceLead, 0.003);
    }
}

TEST(SoundEdges, ACopiedRangeStartsWithTheSourcesSound)
{
    // Opus and AAC decode a range's first packet, but wrongly without the packets before it: Opus
    // converges over its first 80 ms (near silence for 13 ms), an AAC frame's first half is completed by
    // the frame before. Where the file hides packets before 0 (mp4's and mov's edit list, Opus's
    // pre-skip in Matroska), a copied range starts with them, and its first 50 ms sound as the source's
    // do there, beside the same picture. Each range is cut inside a picture group (its seam encoded) and
    // on a key frame (copied from it: the sound before it is stored before it).
    struct Case
    {
        const char *name;
        const char *codec;  // of the source's sound
        const char *source; // its extension
        const char *output; // the output's
    };
    const Case cases[] = {
        {"opus into webm", "libopus", "webm", "webm"},
        {"opus into matroska", "libopus", "webm", "mkv"},
        {"opus into mp4", "libopus", "webm", "mp4"},
        {"aac into mp4", "aac", "mp4", "mp4"},
        {"aac into mov", "aac", "mp4", "mov"},
    };
    const std::pair<double, double> ranges[] = {{1.48, 3.48}, {2.0, 3.0}};
    const auto check = [](const Case &c, double from, double to) {
        fixture::AudioTrack sound;
        sound.codec = c.codec;
        sound.bitRate = 128000;
        fixture::Spec spec;
        spec.duration = 4.0;
        spec.videoCodec = std::string(c.source) == "webm" ? "libvpx" : "libx264";
        spec.audio = {sound};
        const std::string source = sharedFixture(std::string("tone-") + c.codec + "." + c.source, spec);
        const std::string out = freshFolder() + "/range." + c.output;
        std::string log;
        ASSERT_EQ(traced([&] {
                      return convert(source, out, [&](MEDIA_HANDLE h) {
                          return apiMediaConvertSetCutTime(h, int64_t(from * 1e6), int64_t(to * 1e6));
                      });
                  }, log),
                  MEDIA_OK);
        ASSERT_NE(log.find("audio copy"), std::string::npos) << log;
        // The output's first picture, and where the source shows it.
        const std::vector<int> indices = fixture::decodeAllFrameIndices(out);
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        ASSERT_FALSE(indices.empty());
        ASSERT_FALSE(times.empty());
        EXPECT_NEAR(times.front(), 0.0, 0.001);
        const double sourceStart = fixture::pictureTime(source, indices.front(), from - 0.1);
        ASSERT_NEAR(sourceStart, from, 0.02);
        // The output's first 50 ms against the source's, at the shift within 3 ms that fits them best:
        // Matroska times its packets to the millisecond.
        const double window = 0.05, reach = 0.003;
        const std::vector<double> heard = fixture::soundSamples(out, times.front(), window);
        const std::vector<double> meant =
            fixture::soundSamples(source, sourceStart - reach, window + 2 * reach);
        ASSERT_GT(heard.size(), 2000u);
        ASSERT_GE(meant.size(), heard.size() + 2 * size_t(reach * 48000));
        double signal = 0;
        for (double v : heard)
            signal += v * v;
        double best = INFINITY;
        size_t bestShift = 0;
        for (size_t shift = 0; shift + heard.size() <= meant.size(); ++shift) {
            double error = 0;
            for (size_t i = 0; i < heard.size(); ++i)
                error += (heard[i] - meant[shift + i]) * (heard[i] - meant[shift + i]);
            if (error < best)
                best = error, bestShift = shift;
        }
        EXPECT_LT(10 * std::log10(best / signal), -20.0) << "the error against the source, in dB";
        EXPECT_NEAR(double(bestShift) / 48000 - reach, 0.0, 0.0015) << "the shift from the source's sound";
    };
    for (const Case &c : cases)
        for (const auto &[from, to] : ranges) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(from));
            check(c, from, to);
        }
}
