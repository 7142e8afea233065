// Music files through the conversion and join jobs: every packet and the cover of a copied mp3, the
// length of an mp3 and of an Ogg Opus song without the encoder's delay, padding or pre-skip, copied mp3
// cuts exact to the sample, the cover through cuts and joins of mp3 and FLAC, an Ogg file's comments as
// tags, exact FLAC cuts and joins whose headers tell their length, FLAC into containers that cannot take
// it, and copied AAC cuts that end at their range.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace enginetest;

namespace {

// 5 s of a 44.1 kHz stereo tone in `codec` with no picture; `cover` adds a JPEG cover picture.
std::string tone(const std::string &name, const std::string &codec, bool cover)
{
    fixture::Spec spec;
    spec.hasVideo = false;
    spec.duration = 5.0;
    spec.audio = {fixture::AudioTrack{}};
    spec.audio[0].sampleRate = 44100;
    spec.audio[0].codec = codec;
    spec.cover = cover;
    return sharedFixture(name, spec);
}

int covers(const fixture::ProbeResult &probe)
{
    int count = 0;
    for (const fixture::ProbeStream &s : probe.streams)
        count += s.attachedPicture && s.codecName == "mjpeg";
    return count;
}

// Cuts `source` into `out` from `from` to `to` seconds (0: to the end) with no format asked, and checks
// that each sound packet written is one of the source's: copied, not encoded.
void copiedCut(const std::string &source, const std::string &out, double from, double to)
{
    ASSERT_EQ(convert(source, out,
                      [&](MEDIA_HANDLE h) {
                          return apiMediaConvertSetCutTime(h, int64_t(from * 1e6), int64_t(to * 1e6));
                      }),
              MEDIA_OK);
    const std::vector<std::string> packets = fixture::packetHashes(source, "audio");
    for (const std::string &packet : fixture::packetHashes(out, "audio"))
        EXPECT_NE(std::find(packets.begin(), packets.end(), packet), packets.end()) << "encoded";
}

} // namespace

TEST(Mp3File, AWholeCopyKeepsEveryPacketAndTheCover)
{
    const std::string source = tone("song-with-cover.mp3", "libmp3lame", true);
    const fixture::ProbeResult in = fixture::probe(source);
    ASSERT_TRUE(in.ok) << in.error;
    ASSERT_EQ(covers(in), 1);
    const double length = in.ofType("audio").at(0).duration;
    const std::vector<std::string> packets = fixture::packetHashes(source, "audio");
    // mp3, mp4 and Matroska copy the sound; m4a takes no mp3 and encodes it. Each keeps the cover.
    for (const char *extension : {"mp3", "mp4", "mkv", "m4a"}) {
        SCOPED_TRACE(extension);
        const std::string out = freshFolder() + "/song." + extension;
        ASSERT_EQ(convert(source, out, [](MEDIA_HANDLE) { return int(MEDIA_OK); }), MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_EQ(covers(probe), 1);
        ASSERT_EQ(probe.count("audio"), 1);
        EXPECT_NEAR(probe.ofType("audio").at(0).duration, length, 0.05);
        if (std::string(extension) != "m4a")
            EXPECT_EQ(fixture::packetHashes(out, "audio"), packets);
        EXPECT_GT(fixture::audioRms(out, length - 0.2, length - 0.05), 0.1);
    }
}

TEST(MusicFile, LastsAsLongAsItsSongAndJoinsWithoutAGap)
{
    // An mp3's frames hold its encoder's delay and padding (1836 samples here), and an Ogg Opus
    // stream's length counts its pre-skip (312 samples): neither is in the song.
    struct Case
    {
        const char *name;
        const char *codec;
        int rate;
    };
    for (const Case &c :
         {Case{"song-with-cover.mp3", "libmp3lame", 44100}, Case{"song.opus", "libopus", 48000}}) {
        SCOPED_TRACE(c.name);
        fixture::Spec spec;
        spec.hasVideo = false;
        spec.duration = 5.0;
        spec.audio = {fixture::AudioTrack{}};
        spec.audio[0].sampleRate = c.rate;
        spec.audio[0].codec = c.codec;
        spec.cover = std::string(c.codec) == "libmp3lame";
        const std::string source = sharedFixture(c.name, spec);
        MEDIA_HANDLE h = apiMediaConvertCreate();
        ASSERT_EQ(apiMediaConvertSetInputMedia(h, source.c_str()), MEDIA_OK);
        EXPECT_NEAR(apiMediaConvertGetDuration(h), 5000000, 100);
        apiMediaConvertClose(h);
        const std::string out = freshFolder() + "/twice.wav";
        ASSERT_EQ(join({Clip{source}, Clip{source}}, out,
                       [](MEDIA_HANDLE j) { return apiMediaJoinSetAudioCodec(j, "pcm_s16le"); }),
                  MEDIA_OK);
        EXPECT_EQ(fixture::countAudioSamples(out), 2 * 5 * c.rate);
        // No silence where the first ends.
        const std::vector<double> windows = fixture::audioRmsWindows(out, 0.01);
        ASSERT_EQ(windows.size(), 1000u);
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_GT(windows[i], 0.1) << "at " << double(i) * 0.01 << " s";
    }
}

TEST(Mp3File, ACopiedCutPlaysItsRangeToTheSample)
{
    // The frames before the range that the decoder needs, and the part of the last frame past it, are
    // left out by the delay and padding the output's header states.
    const std::string source = tone("song-with-cover.mp3", "libmp3lame", true);
    const fixture::ProbeResult in = fixture::probe(source);
    ASSERT_TRUE(in.ok) << in.error;
    const double sourceStart = in.ofType("audio").at(0).startTime;
    const std::vector<double> whole = fixture::soundSamples(source, sourceStart, 5.0);
    ASSERT_EQ(whole.size(), 220500u);
    double step = 0; // what the sound differs by from itself one sample later
    for (size_t i = 1; i < whole.size(); ++i)
        step += (whole[i] - whole[i - 1]) * (whole[i] - whole[i - 1]);
    step = std::sqrt(step / double(whole.size() - 1));
    for (const auto &[from, to] : {std::pair{1.0, 3.0}, std::pair{0.3, 4.71}, std::pair{2.5, 0.0}}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        const std::string out = freshFolder() + "/cut.mp3";
        ASSERT_NO_FATAL_FAILURE(copiedCut(source, out, from, to));
        const size_t first = size_t(std::lround(from * 44100));
        const size_t last = to > 0 ? size_t(std::lround(to * 44100)) : whole.size();
        EXPECT_EQ(fixture::countAudioSamples(out), int64_t(last - first));
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        const std::vector<double> got =
            fixture::soundSamples(out, probe.ofType("audio").at(0).startTime, 0.2);
        ASSERT_EQ(got.size(), 8820u);
        double error = 0;
        for (size_t i = 0; i < got.size(); ++i)
            error += (got[i] - whole[first + i]) * (got[i] - whole[first + i]);
        EXPECT_LT(std::sqrt(error / double(got.size())), step / 5);
    }
}

TEST(AacFile, ACopiedCutIntoTheMp4FamilyEndsAtItsRange)
{
    // The last copied frame plays on past the range; the track's last sample is made to end there.
    const std::string source = tone("song.m4a", "aac", false);
    for (const char *extension : {"m4a", "mov"}) {
        for (const auto &[from, to] : {std::pair{1.0, 3.2}, std::pair{0.37, 4.01}}) {
            SCOPED_TRACE(std::string(extension) + " " + std::to_string(from) + " to " + std::to_string(to));
            const std::string out = freshFolder() + "/cut." + extension;
            ASSERT_NO_FATAL_FAILURE(copiedCut(source, out, from, to));
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            EXPECT_NEAR(probe.ofType("audio").at(0).duration, to - from, 0.0005);
            EXPECT_GT(fixture::audioRms(out, to - from - 0.06, to - from - 0.01), 0.1);
        }
    }
}

TEST(MusicFile, CutsAndJoinsKeepTheCoverWhereTheContainerTakesOne)
{
    for (const auto &[extension, codec] : {std::pair{"mp3", "libmp3lame"}, std::pair{"flac", "flac"}}) {
        SCOPED_TRACE(extension);
        const std::string source = tone(std::string("song-with-cover.") + extension, codec, true);
        const fixture::ProbeResult in = fixture::probe(source);
        ASSERT_TRUE(in.ok) << in.error;
        ASSERT_EQ(covers(in), 1);
        const std::string folder = freshFolder();
        const std::string cut = folder + "/cut." + extension, joined = folder + "/joined." + extension;
        ASSERT_EQ(convert(source, cut,
                          [](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 1000000, 3000000); }),
                  MEDIA_OK);
        ASSERT_EQ(join({Clip{source, 500000, 2000000}, Clip{source, 3000000, 4500000}}, joined), MEDIA_OK);
        for (const std::string &out : {cut, joined}) {
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            EXPECT_EQ(covers(probe), 1) << out;
            EXPECT_EQ(probe.count("audio"), 1) << out;
        }
    }
}

TEST(OggFile, ItsCommentsBecomeTheTagsOfCutsJoinsAndConversions)
{
    // Ogg keeps a song's comments with its sound stream, where other containers have file tags.
    fixture::Spec spec;
    spec.hasVideo = false;
    spec.duration = 3.0;
    spec.audio = {fixture::AudioTrack{}};
    spec.audio[0].sampleRate = 44100;
    spec.audio[0].codec = "libvorbis";
    spec.tags = {{"title", "Harbour Lights"}, {"artist", "Test Band"}};
    const std::string source = sharedFixture("tagged.ogg", spec);
    const std::string folder = freshFolder();
    for (const char *extension : {"ogg", "mp3", "m4a", "flac"}) {
        SCOPED_TRACE(extension);
        const std::string cut = folder + "/cut." + extension, joined = folder + "/joined." + extension;
        ASSERT_EQ(convert(source, cut,
                          [](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 500000, 2500000); }),
                  MEDIA_OK);
        ASSERT_EQ(join({Clip{source, 0, 1000000}, Clip{source, 2000000, 3000000}}, joined), MEDIA_OK);
        for (const std::string &out : {cut, joined}) {
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            std::map<std::string, std::string> tags = probe.tags;
            tags.merge(std::map<std::string, std::string>(probe.ofType("audio").at(0).tags));
            EXPECT_EQ(tags["title"], "Harbour Lights") << out;
            EXPECT_EQ(tags["artist"], "Test Band") << out;
        }
    }
}

TEST(FlacFile, CutsAndJoinsAreExactAndTheirHeadersTellTheirLength)
{
    const std::string source = tone("tone.flac", "flac", false);
    struct Case
    {
        const char *name;
        double length; // seconds of sound the output holds
        std::function<int(const std::string &)> run;
    };
    const Case cases[] = {
        {"cut 1-3 s", 2.0,
         [&](const std::string &out) {
             return convert(source, out,
                            [](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 1000000, 3000000); });
         }},
        {"cut 0.5 s to the end", 4.5,
         [&](const std::string &out) {
             return convert(source, out,
                            [](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 500000, 0); });
         }},
        {"join of two whole files", 10.0,
         [&](const std::string &out) {
             return join({Clip{source}, Clip{source}}, out);
         }},
        {"join of 1-3 s and the whole file", 7.0,
         [&](const std::string &out) {
             return join({Clip{source, 1000000, 3000000}, Clip{source}}, out);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = freshFolder() + "/out.flac";
        ASSERT_EQ(c.run(out), MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("audio"), 1);
        // The stream header's sample count, which FLAC readers take the length from.
        EXPECT_NEAR(probe.ofType("audio").at(0).duration, c.length, 0.002);
        EXPECT_NEAR(probe.duration, c.length, 0.002);
        // The decoded sound runs on its own timeline up to that length, and no further.
        const std::vector<double> windows = fixture::audioRmsWindows(out, 0.5);
        ASSERT_EQ(windows.size(), size_t(std::ceil(c.length / 0.5 - 1e-6)));
        for (double rms : windows)
            EXPECT_GT(rms, 0.1);
    }
}

TEST(FlacFile, ASizeLimitedPieceTellsItsOwnLength)
{
    const std::string source = tone("tone.flac", "flac", false);
    const int64_t limit = int64_t(fixture::probe(source).size / 3);
    const std::string out = freshFolder() + "/piece.flac";
    ASSERT_EQ(convert(source, out, [&](MEDIA_HANDLE h) { return apiMediaConvertSetLimitFileSize(h, limit); }),
              MEDIA_OK);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_LE(probe.size, limit);
    const double decoded = double(fixture::audioRmsWindows(out, 0.01).size()) * 0.01;
    EXPECT_LT(decoded, 4.0);
    EXPECT_NEAR(probe.ofType("audio").at(0).duration, decoded, 0.011);
}

TEST(FlacFile, IntoAContainerThatCannotTakeItFallsBackToAac)
{
    const std::string source = tone("tone.flac", "flac", false);
    for (const char *extension : {"mp4", "mov", "m4a"}) {
        for (bool joined : {false, true}) {
            SCOPED_TRACE(std::string(extension) + (joined ? " join" : " conversion"));
            const std::string out = freshFolder() + "/tone." + extension;
            const int r = joined ? join({Clip{source}}, out)
                                 : convert(source, out, [](MEDIA_HANDLE) { return int(MEDIA_OK); });
            ASSERT_EQ(r, MEDIA_OK);
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            ASSERT_EQ(probe.count("audio"), 1);
            EXPECT_EQ(probe.ofType("audio").at(0).codecName, "aac");
            EXPECT_NEAR(probe.ofType("audio").at(0).duration, 5.0, 0.05);
            EXPECT_GT(fixture::audioRms(out, 0.1, 4.9), 0.1);
        }
    }
}
