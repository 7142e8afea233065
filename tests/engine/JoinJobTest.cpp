#include "media/MediaJoin.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 0.04; // one frame at 25 fps
const double kToneRms = 0.3 / std::sqrt(2.0);

fixture::AudioTrack tone(int sampleRate, int channels)
{
    fixture::AudioTrack track;
    track.sampleRate = sampleRate;
    track.channels = channels;
    return track;
}

std::string clipOf(double seconds)
{
    fixture::Spec spec;
    spec.duration = seconds;
    return sharedFixture("join-" + std::to_string(int(seconds * 1000)) + "ms.mp4", spec);
}

std::string solidClip(const std::string &name, fixture::Rgb colour, double seconds)
{
    fixture::Spec spec;
    spec.duration = seconds;
    spec.fpsNum = 24; // 2.5 s is a whole number of frames
    spec.background = colour;
    spec.stamp = false;
    spec.marker = false;
    return sharedFixture(name, spec);
}

} // namespace

TEST(JoinJob, TwoClipsJoinEndToEndWithSoundAndPictureInStep)
{
    for (const char *codec : {"", "h264"}) { // stream copy, and a re-encode
        SCOPED_TRACE(codec);
        const std::string out = freshFolder() + "/joined.mp4";
        ASSERT_EQ(join({{clipOf(2.0)}, {clipOf(3.0)}}, out,
                       [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, codec); }),
                  MEDIA_OK);

        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        ASSERT_EQ(probe.count("audio"), 1);
        EXPECT_NEAR(probe.duration, 5.0, kFrame);
        const double video = probe.ofType("video")[0].duration;
        const double audio = probe.ofType("audio")[0].duration;
        EXPECT_NEAR(video, 5.0, kFrame);
        EXPECT_NEAR(audio, video, 0.04);

        // Every picture once, in order, the second clip straight after the first.
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), concat(run(0, 49), run(0, 74)));
        // No hole in the sound at the seam.
        const std::vector<double> windows = fixture::audioRmsWindows(out, 0.1);
        ASSERT_GE(windows.size(), 49u);
        for (size_t i = 0; i < 49; ++i)
            EXPECT_NEAR(windows[i], kToneRms, 0.03) << "window " << i;
    }
}

TEST(JoinJob, ClipsOfOtherSizesRatesAndSoundAreFittedWithoutStretching)
{
    fixture::Spec wide; // 25 fps, 48 kHz stereo
    wide.width = 320;
    wide.height = 180;
    wide.duration = 1.0;
    fixture::Spec portrait; // 29.97 fps, 22.05 kHz mono, standing up
    portrait.width = 90;
    portrait.height = 160;
    portrait.fpsNum = 30000;
    portrait.fpsDen = 1001;
    portrait.duration = 1.0;
    portrait.audio = {tone(22050, 1)};
    fixture::Spec silent; // no sound at all
    silent.duration = 1.0;
    silent.audio.clear();
    const std::string out = freshFolder() + "/fitted.mkv";
    ASSERT_EQ(join({{sharedFixture("join-wide.mp4", wide)},
                    {sharedFixture("join-portrait.mkv", portrait)},
                    {sharedFixture("join-silent.mp4", silent)}},
                   out,
                   [](MEDIA_HANDLE h) {
                       apiMediaJoinSetVideoCodec(h, "h264");
                       apiMediaJoinSetAudioCodec(h, "aac");
                       apiMediaJoinSetVideoFrameSize(h, 320, 180);
                       apiMediaJoinSetVideoFps(h, 25);
                       return apiMediaJoinSetAudioEncodeContext(h, 2, 44100);
                   }),
              MEDIA_OK);

    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    const fixture::ProbeStream video = probe.ofType("video").at(0);
    const fixture::ProbeStream audio = probe.ofType("audio").at(0);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 180);
    EXPECT_NEAR(video.avgFrameRate, 25.0, 0.01);
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_NEAR(probe.duration, 3.0, kFrame + 0.03);
    EXPECT_EQ(fixture::countVideoFrames(out), 75);

    // The portrait clip: a 101 x 180 picture in the middle, black bars beside it, its marker still a
    // square in its own top-left corner.
    const std::optional<fixture::Image> frame = fixture::decodeFrameAt(out, 1.5);
    ASSERT_TRUE(frame.has_value());
    EXPECT_LT(frame->mean(0, 0, 100, 180).luma(), 20.0);
    EXPECT_LT(frame->mean(221, 0, 99, 180).luma(), 20.0);
    EXPECT_NEAR(frame->mean(120, 120, 80, 50).luma(), 128.0, 12.0); // the grey background
    const int left = (320 - 101) / 2;
    fixture::Image picture(101, 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 101; ++x)
            picture.setPixel(x, y, frame->pixel(left + x, y));
    EXPECT_EQ(fixture::findMarkedCorner(picture), fixture::Corner::TopLeft);
    int greenWide = 0, greenHigh = 0;
    for (int x = 0; x < 101; ++x)
        greenWide += picture.pixel(x, 5).g > 180 && picture.pixel(x, 5).r < 100;
    for (int y = 0; y < 180; ++y)
        greenHigh += picture.pixel(5, y).g > 180 && picture.pixel(5, y).r < 100;
    EXPECT_NEAR(greenWide, 0.2 * 101, 3); // the marker's side is a fifth of the shorter side
    EXPECT_NEAR(greenHigh, greenWide, 3);

    // Sound in the first two clips (the mono one spread over both sides at -3 dB), silence in the third.
    EXPECT_NEAR(fixture::audioRms(out, 0.1, 0.9), kToneRms, 0.03);
    EXPECT_NEAR(fixture::audioRms(out, 1.1, 1.9), kToneRms / std::sqrt(2.0), 0.03);
    EXPECT_LT(fixture::audioRms(out, 2.1, 2.9), 0.002);
}

TEST(JoinJob, FadeOverlapsTheClipsAndMovesFromOneToTheOtherStepByStep)
{
    const fixture::Rgb red{220, 20, 20};
    const fixture::Rgb blue{20, 20, 220};
    const std::string out = freshFolder() + "/fade.mp4";
    ASSERT_EQ(join({{solidClip("join-red.mp4", red, 2.5), 0, 0, 1, MEDIA_TRANSITION_FADE, 1000000},
                    {solidClip("join-blue.mp4", blue, 2.5)}},
                   out,
                   // A generous rate, so what is measured is the blend and not the encoder's losses.
                   [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoBitrate(h, 3000); }),
              MEDIA_OK);

    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_NEAR(probe.duration, 4.0, kFrame + 0.03);
    EXPECT_EQ(fixture::countVideoFrames(out), 96);
    const double audio = probe.ofType("audio").at(0).duration;
    EXPECT_NEAR(audio, probe.ofType("video").at(0).duration, 0.04);

    auto colourAt = [&](double t) {
        std::optional<fixture::Image> frame = fixture::decodeFrameAt(out, t);
        EXPECT_TRUE(frame.has_value()) << t;
        return frame ? frame->mean(0, 0, frame->width, frame->height) : fixture::MeanColor{};
    };
    const double frame = 1.0 / 24;
    EXPECT_GT(colourAt(1.5 - frame).r, 190.0); // before the overlap: red
    EXPECT_LT(colourAt(1.5 - frame).b, 50.0);
    EXPECT_GT(colourAt(2.5).b, 190.0); // after it: blue
    EXPECT_LT(colourAt(2.5).r, 50.0);
    double previousRed = 256, previousBlue = -1;
    for (int k = 0; k < 24; ++k) {
        const fixture::MeanColor c = colourAt(1.5 + k * frame);
        EXPECT_LT(c.r, previousRed + 1.0) << "frame " << k;
        EXPECT_GT(c.b, previousBlue - 1.0) << "frame " << k;
        previousRed = c.r;
        previousBlue = c.b;
    }
    const fixture::MeanColor middle = colourAt(2.0);
    EXPECT_NEAR(middle.r, 120.0, 25.0); // half way: an even mix
    EXPECT_NEAR(middle.b, 120.0, 25.0);
    // The sound fades through as well: no gap in the overlap.
    EXPECT_GT(fixture::audioRms(out, 1.5, 2.5), 0.1);
}

TEST(JoinJob, TransitionsLongerThanAClipAreShortenedAndSlidesKeepTheLength)
{
    struct Case
    {
        int code;
        int64_t length;
        double duration;
    };
    // A 10 s request between 1 s and 2 s clips can overlap the 1 s clip at most.
    for (const Case &c :
         {Case{MEDIA_TRANSITION_SLIDE_LEFT, 400000, 2.6}, Case{MEDIA_TRANSITION_SLIDE_DOWN, 400000, 2.6},
          Case{MEDIA_TRANSITION_FADE, 10000000, 2.0}}) {
        SCOPED_TRACE(c.code);
        const std::string out = freshFolder() + "/slide.mkv";
        ASSERT_EQ(join({{clipOf(1.0), 0, 0, 1, c.code, c.length}, {clipOf(2.0)}}, out), MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_NEAR(probe.duration, c.duration, kFrame + 0.03);
        EXPECT_EQ(fixture::countVideoFrames(out), int(std::lround(c.duration * 25)));
        // The second clip ends the output with its last picture.
        EXPECT_EQ(fixture::decodeAllFrameIndices(out).back(), 49);
    }
}

TEST(JoinJob, SoundOnlyOutputCrossFadesWithoutGaps)
{
    // An audio container: the timeline counts samples, and the fade overlaps 0.5 s of sound.
    const std::string out = freshFolder() + "/sound.m4a";
    ASSERT_EQ(join({{clipOf(1.0), 0, 0, 1, MEDIA_TRANSITION_FADE, 500000}, {clipOf(2.0), 0, 0, 0}}, out),
              MEDIA_OK);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.count("video"), 0);
    ASSERT_EQ(probe.count("audio"), 1);
    EXPECT_NEAR(probe.duration, 2.5, 0.03);
    // Full tone, fading out over the overlap into the silent second clip.
    EXPECT_NEAR(fixture::audioRms(out, 0.05, 0.45), kToneRms, 0.03);
    const double early = fixture::audioRms(out, 0.5, 0.6), late = fixture::audioRms(out, 0.85, 0.95);
    EXPECT_GT(early, late + 0.05);
    EXPECT_GT(late, 0.005);
    EXPECT_LT(fixture::audioRms(out, 1.05, 2.4), 0.001);
}

namespace {

// The pitch of the first channel over [from, from + seconds): its upward zero crossings a second.
double pitchAt(const std::string &path, double from, double seconds)
{
    const std::vector<double> samples = fixture::soundSamples(path, from, seconds);
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings / seconds;
}

} // namespace

// Sound alone from clips of which some have none: each of those is its range's length of silence, as
// under the pictures of a join with video, and the songs keep their own tones in their places.
TEST(JoinJob, SoundOnlyOutputGivesClipsWithoutSoundTheirLengthInSilence)
{
    auto song = [](const char *name, double hz, double seconds) {
        fixture::Spec spec;
        spec.hasVideo = false;
        spec.duration = seconds;
        spec.audio.front().toneHz = hz;
        return sharedFixture(name, spec);
    };
    const std::string low = song("join-song-440.m4a", 440, 2.0), high = song("join-song-880.m4a", 880, 2.0);
    fixture::Spec mute;
    mute.duration = 1.0;
    mute.audio.clear();
    const std::string silent = sharedFixture("join-silent.mp4", mute);
    struct Span
    {
        double from, to, hz; // hz 0: silence
    };
    struct Case
    {
        const char *name;
        std::vector<Clip> clips;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        {"between", {{low}, {silent}, {high}}, {{0, 2, 440}, {2, 3, 0}, {3, 5, 880}}},
        {"first and last", {{silent}, {low}, {silent}}, {{0, 1, 0}, {1, 3, 440}, {3, 4, 0}}},
        // A range of the silent clip, and a piece of a song shorter than one frame of sound.
        {"ranges",
         {{low}, {silent, 200000, 700000}, {high, 500000, 520000}, {low}},
         {{0, 2, 440}, {2, 2.5, 0}, {2.5, 2.52, 880}, {2.52, 4.52, 440}}},
    };
    struct Output
    {
        const char *file, *codec;
    };
    for (const Output &o : {Output{"mp3", "mp3"}, Output{"m4a", "aac"}, Output{"m4a", "copy"}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " into " + o.file + ", codec " + o.codec);
            const std::string out = freshFolder() + "/sound." + o.file;
            ASSERT_EQ(join(c.clips, out, [&](MEDIA_HANDLE h) { return apiMediaJoinSetAudioCodec(h, o.codec); }),
                      MEDIA_OK);
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            EXPECT_EQ(probe.count("video"), 0);
            ASSERT_EQ(probe.count("audio"), 1);
            const double total = c.spans.back().to;
            const int rate = probe.ofType("audio")[0].sampleRate;
            // An MP3's times count its encoder's delay, which the decoder skips: it is heard from there.
            const double heard = probe.ofType("audio")[0].startTime;
            ASSERT_GT(rate, 0);
            EXPECT_NEAR(double(fixture::countAudioSamples(out)) / rate, total, 0.03);
            for (size_t i = 0; i < c.spans.size(); ++i) {
                const Span &span = c.spans[i];
                SCOPED_TRACE(span.from);
                if (i > 0 && c.spans[i - 1].hz == 0 && span.hz != 0) {
                    // Heard from its place on, not an encoder's lead-in early.
                    const std::vector<double> near = fixture::soundSamples(out, heard + span.from - 0.1, 0.2);
                    const auto loud =
                        std::find_if(near.begin(), near.end(), [](double v) { return std::fabs(v) > 0.1; });
                    ASSERT_NE(loud, near.end());
                    EXPECT_NEAR(span.from - 0.1 + double(loud - near.begin()) / rate, span.from, 0.003);
                }
                const double margin = std::min(0.05, (span.to - span.from) / 5);
                const double from = heard + span.from + margin, to = heard + span.to - margin;
                if (span.hz == 0) {
                    EXPECT_LT(fixture::audioRms(out, from, to), 0.001);
                    continue;
                }
                EXPECT_NEAR(fixture::audioRms(out, from, to), kToneRms, 0.03);
                // (Over a few periods the count is off by one crossing.)
                EXPECT_NEAR(pitchAt(out, from, to - from), span.hz, std::max(5.0, 1.5 / (to - from)));
            }
        }
    }

    // Nothing to write at all: refused with its cause, and no file.
    for (const Output &o : {Output{"mp3", "mp3"}, Output{"m4a", "aac"}}) {
        SCOPED_TRACE(o.file);
        const std::string folder = freshFolder();
        MEDIA_HANDLE h = apiMediaJoinCreate();
        ASSERT_GT(apiMediaJoinSetOutputPath(h, (folder + "/sound." + o.file).c_str()), 0);
        ASSERT_GT(apiMediaJoinAddMediaClip(h, silent.c_str(), 0, 0), 0);
        ASSERT_GT(apiMediaJoinAddMediaClip(h, silent.c_str(), 0, 0), 0);
        ASSERT_GT(apiMediaJoinSetAudioCodec(h, o.codec), 0);
        EXPECT_EQ(apiMediaJoinStart(h), MEDIA_ERR_NOTHING_IN_RANGE);
        EXPECT_EQ(apiMediaJoinGetErrorCause(h), MEDIA_CAUSE_NOTHING_IN_RANGE);
        EXPECT_TRUE(filesIn(folder).empty()) << "left behind: " << filesIn(folder).front();
        apiMediaJoinClose(h);
    }
}

TEST(JoinJob, ClipsWithoutPicturesAreBlackWhereverTheyStandAndThePicturesRunToTheEnd)
{
    fixture::Spec sound;
    sound.hasVideo = false;
    sound.duration = 5.0;
    const std::string song = sharedFixture("join-song-5s.m4a", sound);
    const std::string film = clipOf(4.0);
    const std::vector<int> black(125, -1); // 5 s of pictures with no stamp
    struct Case
    {
        const char *name;
        std::vector<Clip> clips;
        std::vector<int> frames;
        double songFrom; // where the sound-only clip starts on the output
    };
    const Case cases[] = {
        {"sound last", {{film}, {song}}, concat(run(0, 99), black), 4.0},
        {"sound first", {{song}, {film}}, concat(black, run(0, 99)), 0.0},
        {"sound between",
         {{film}, {song}, {clipOf(2.0)}},
         concat(concat(run(0, 99), black), run(0, 49)),
         4.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = freshFolder() + "/with-song.mp4";
        ASSERT_EQ(join(c.clips, out), MEDIA_OK);
        const double total = double(c.frames.size()) * kFrame;
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        ASSERT_EQ(probe.count("audio"), 1);
        EXPECT_NEAR(probe.ofType("video")[0].duration, total, kFrame);
        EXPECT_NEAR(probe.ofType("audio")[0].duration, total, 0.03);

        // Every slot has its picture, in time, the clip's own or black.
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), c.frames);
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        ASSERT_EQ(times.size(), c.frames.size());
        for (size_t i = 0; i < times.size(); ++i)
            ASSERT_NEAR(times[i], double(i) * kFrame, 0.002) << "picture " << i;
        for (double at : {c.songFrom + 0.1, c.songFrom + 4.9}) {
            const auto picture = fixture::decodeFrameAt(out, at);
            ASSERT_TRUE(picture) << at;
            const fixture::MeanColor mean = picture->mean(0, 0, picture->width, picture->height);
            EXPECT_LT(mean.r + mean.g + mean.b, 3 * 20.0) << "black at " << at;
        }
        // The sound plays through, the song's as the film's.
        const std::vector<double> windows = fixture::audioRmsWindows(out, 0.5);
        ASSERT_GE(windows.size(), size_t(total / 0.5));
        for (size_t i = 0; i < size_t(total / 0.5); ++i)
            EXPECT_NEAR(windows[i], kToneRms, 0.03) << "window " << i;
    }
}

TEST(JoinJob, CopyOfMatchingPartsKeepsEveryPacket)
{
    const std::string first = clipOf(2.0);
    const std::string second = clipOf(3.0);
    const std::string out = freshFolder() + "/copied.mp4";
    ASSERT_EQ(join({{first}, {second}}, out,
                   [](MEDIA_HANDLE h) {
                       int r = apiMediaJoinSetAudioCodec(h, "copy");
                       return r > 0 ? apiMediaJoinSetVideoCodec(h, "copy") : r;
                   }),
              MEDIA_OK);

    for (const char *type : {"video", "audio"}) {
        SCOPED_TRACE(type);
        std::vector<std::string> expected = fixture::packetHashes(first, type);
        const std::vector<std::string> more = fixture::packetHashes(second, type);
        // Less the second file's encoder delay, which its edit list hides before its start: played
        // between the clips, it would put the rest of its sound that much after its pictures.
        const std::vector<double> times = fixture::packetDecodeTimes(second, type);
        const auto hidden = std::count_if(times.begin(), times.end(), [](double t) { return t < -0.001; });
        EXPECT_EQ(hidden, std::string(type) == "audio" ? 1 : 0);
        expected.insert(expected.end(), more.begin() + hidden, more.end());
        EXPECT_EQ(fixture::packetHashes(out, type), expected);
    }
    const fixture::ProbeResult source = fixture::probe(first);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    const fixture::ProbeStream v = probe.ofType("video").at(0), sv = source.ofType("video").at(0);
    EXPECT_EQ(v.codecName, sv.codecName);
    EXPECT_EQ(v.width, sv.width);
    EXPECT_EQ(v.height, sv.height);
    EXPECT_EQ(probe.ofType("audio").at(0).sampleRate, source.ofType("audio").at(0).sampleRate);
    EXPECT_NEAR(probe.duration, 5.0, kFrame);
}

// Matroska stores no decode times: with B-frames the first ones of every clip are unknown, and a copy
// must still write each seam in order and the pictures decodable.
TEST(JoinJob, CopyOfMatroskaClipsWithBFramesIsContinuousAndDecodesClean)
{
    fixture::Spec spec;
    spec.duration = 3.0;
    spec.bFrames = 3;
    const std::string source = sharedFixture("join-bframes.mkv", spec);
    struct Case
    {
        uint64_t start;
        uint64_t end;
        std::vector<int> frames;
    };
    for (const char *extension : {"mkv", "mp4"}) {
        for (const Case &c :
             {Case{0, 0, run(0, 74)}, Case{1000000, 0, run(25, 74)}, Case{0, 2000000, run(0, 49)}}) {
            SCOPED_TRACE(std::string(extension) + " " + std::to_string(c.start) + ".." +
                         std::to_string(c.end));
            const std::string out = freshFolder() + "/joined." + extension;
            ASSERT_EQ(join({{source, c.start, c.end}, {source}, {source}}, out), MEDIA_OK);

            const std::vector<int> frames = concat(concat(c.frames, run(0, 74)), run(0, 74));
            EXPECT_EQ(fixture::decodeAllFrameIndices(out), frames);
            EXPECT_EQ(fixture::decodeErrors(out), "");
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            EXPECT_NEAR(probe.duration, frames.size() * kFrame, kFrame + 0.03);
            EXPECT_NEAR(probe.ofType("audio").at(0).duration, frames.size() * kFrame, kFrame + 0.03);
            // Copied, not encoded again: the source's packets, each clip's in turn.
            std::vector<std::string> packets = fixture::packetHashes(source, "video");
            const std::vector<std::string> written = fixture::packetHashes(out, "video");
            ASSERT_EQ(written.size(), frames.size());
            EXPECT_TRUE(std::equal(packets.begin(), packets.end(), written.end() - 75));
        }
    }
}

TEST(JoinJob, CopyOfMismatchedPartsFallsBackToACorrectReencode)
{
    fixture::Spec other; // another size, codec and sample rate
    other.width = 320;
    other.height = 180;
    other.duration = 1.0;
    other.videoCodec = "mpeg4";
    other.audio = {tone(44100, 2)};
    const std::string out = freshFolder() + "/mixed.mp4";
    std::string log;
    ASSERT_EQ(traced(
                  [&] {
                      return join({{clipOf(2.0)}, {sharedFixture("join-other.mkv", other)}}, out,
                                  [](MEDIA_HANDLE h) {
                                      apiMediaJoinSetAudioCodec(h, "copy");
                                      return apiMediaJoinSetVideoCodec(h, "copy");
                                  });
                  },
                  log),
              MEDIA_OK);
    EXPECT_NE(log.find("clip 2's pictures differ from the first clip's: another codec"), std::string::npos)
        << log;
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    const fixture::ProbeStream video = probe.ofType("video").at(0);
    EXPECT_EQ(video.codecName, "h264"); // the first part's codec and size
    EXPECT_EQ(video.width, 160);
    EXPECT_EQ(video.height, 90);
    EXPECT_EQ(probe.ofType("audio").at(0).sampleRate, 48000);
    EXPECT_NEAR(probe.duration, 3.0, kFrame + 0.03);
    EXPECT_EQ(fixture::decodeAllFrameIndices(out), concat(run(0, 49), run(0, 24)));
    EXPECT_NEAR(fixture::audioRms(out, 2.1, 2.9), kToneRms, 0.03);
}

// Camcorder clips in M2TS (interlaced H.264 with B-frames, AC-3) that differ from the first clip in
// one way each: the join is re-encoded, and the trace says what stood in the way of a copy.
TEST(JoinJob, AJoinReencodedWholeSaysWhyItWasNotCopied)
{
    fixture::Spec camera;
    camera.width = 192;
    camera.height = 108;
    camera.duration = 2.0;
    camera.gopSize = 12;
    camera.bFrames = 2;
    camera.interlaced = true;
    camera.audio = {fixture::AudioTrack{}};
    camera.audio[0].codec = "ac3";
    camera.muxerOptions = {{"mpegts_m2ts_mode", "1"}};
    const std::string first = sharedFixture("join-camera.m2ts", camera);
    struct Case
    {
        const char *name;
        std::function<void(fixture::Spec &)> change;
        const char *why;
    };
    const Case cases[] = {
        {"anamorphic", [](fixture::Spec &s) { s.pixelAspectNum = 4, s.pixelAspectDen = 3; },
         "clip 2's pictures differ from the first clip's: another pixel shape"},
        {"larger", [](fixture::Spec &s) { s.width = 256, s.height = 144; },
         "clip 2's pictures differ from the first clip's: another picture size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::Spec spec = camera;
        c.change(spec);
        const std::string second = sharedFixture(std::string("join-camera-") + c.name + ".m2ts", spec);
        const std::string out = freshFolder() + "/joined.m2ts";
        std::string log;
        ASSERT_EQ(traced(
                      [&] {
                          return join({{first, 480000, 1520000}, {second, 480000, 1520000}}, out,
                                      [](MEDIA_HANDLE h) {
                                          apiMediaJoinSetAudioCodec(h, "copy");
                                          return apiMediaJoinSetVideoCodec(h, "copy");
                                      });
                      },
                      log),
                  MEDIA_OK);
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), concat(run(12, 37), run(12, 37)));
    }
}

TEST(JoinJob, ClipVolumeIsAFactorOfItsSound)
{
    const std::string out = freshFolder() + "/quiet.mp4";
    ASSERT_EQ(join({{clipOf(2.0)}, {clipOf(3.0), 0, 0, 0}, {clipOf(2.0), 0, 0, 0.5}}, out), MEDIA_OK);
    EXPECT_NEAR(fixture::audioRms(out, 0.1, 1.9), kToneRms, 0.03);
    EXPECT_LT(fixture::audioRms(out, 2.1, 4.9), 0.001);
    // Half the amplitude: about -6 dB against the unchanged clip.
    const double halfDb = 20 * std::log10(fixture::audioRms(out, 5.1, 6.9) / kToneRms);
    EXPECT_NEAR(halfDb, -6.02, 0.5);
    EXPECT_NEAR(fixture::probe(out).duration, 7.0, kFrame + 0.03);
}

// A clip without sound among clips of the same encoding: its pictures are still copied, and silence as
// long as its range keeps every later clip's sound beside its pictures, as a re-encode gives it.
TEST(JoinJob, AClipWithoutSoundIsCopiedWithSilenceAndTheSoundAfterItStaysInTime)
{
    fixture::Spec mute;
    mute.duration = 1.0;
    mute.audio.clear();
    const std::string silent = sharedFixture("join-silent.mp4", mute);
    fixture::Spec ticking;
    ticking.duration = 2.0;
    ticking.audio.front().clickEvery = 1.0;
    const std::string clicks = sharedFixture("join-clicks-2s.mp4", ticking);
    const std::string steady = clipOf(2.0);
    struct Case
    {
        const char *name;
        std::vector<Clip> clips;
        std::vector<int> frames;
        double toneFrom, toneTo;                         // the steady clip
        std::vector<std::pair<double, double>> silences; // the clips without sound that sound follows
        std::vector<double> clicksAt;                    // from 0.5 s on
        double soundEnd;
    };
    const Case cases[] = {
        {"between",
         {{steady}, {silent}, {clicks}},
         concat(concat(run(0, 49), run(0, 24)), run(0, 49)),
         0,
         2,
         {{2, 3}},
         {3, 4},
         5},
        {"first", {{silent}, {clicks}}, concat(run(0, 24), run(0, 49)), 0, 0, {{0, 1}}, {1, 2}, 3},
        // The sound, copied, simply ends with the last clip that has some.
        {"last", {{clicks}, {silent}}, concat(run(0, 49), run(0, 24)), 0, 0, {}, {1}, 2},
        // Cut with seams: the silence lasts as long as the range.
        {"a range between",
         {{clicks}, {silent, 200000, 800000}, {clicks}},
         concat(concat(run(0, 49), run(5, 19)), run(0, 49)),
         0,
         0,
         {{2, 2.6}},
         {1, 2.6, 3.6},
         4.6},
        {"first, between and last",
         {{silent}, {steady}, {silent}, {clicks}, {silent}},
         concat(concat(concat(concat(run(0, 24), run(0, 49)), run(0, 24)), run(0, 49)), run(0, 24)),
         1,
         3,
         {{0, 1}, {3, 4}},
         {1, 4, 5},
         6},
    };
    for (const Case &c : cases) {
        for (const char *codec : {"", "h264"}) { // copied pictures, and the re-encode they stand in for
            SCOPED_TRACE(std::string(c.name) + ", codec \"" + codec + "\"");
            const std::string out = freshFolder() + "/mixed-sound.mp4";
            ASSERT_EQ(join(c.clips, out, [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, codec); }),
                      MEDIA_OK);

            EXPECT_EQ(fixture::decodeErrors(out), "");
            EXPECT_EQ(fixture::decodeAllFrameIndices(out), c.frames);
            // Copied: every whole clip's packets, as they are in its file (a range's seams are encoded).
            const std::vector<std::string> written = fixture::packetHashes(out, "video");
            for (size_t i = 0; *codec == 0 && i < c.clips.size(); ++i) {
                const std::vector<std::string> packets = fixture::packetHashes(c.clips[i].path, "video");
                if (c.clips[i].start == 0 && c.clips[i].end == 0) {
                    EXPECT_NE(std::search(written.begin(), written.end(), packets.begin(), packets.end()),
                              written.end())
                        << "clip " << i;
                }
            }
            EXPECT_EQ(written.size(), c.frames.size());
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            ASSERT_EQ(probe.count("audio"), 1);
            EXPECT_NEAR(probe.ofType("video")[0].duration, c.frames.size() * kFrame, kFrame);
            // The sound ends with the last clip that has some.
            EXPECT_NEAR(probe.ofType("audio")[0].duration, c.soundEnd, 0.05);
            if (c.toneTo > c.toneFrom) {
                EXPECT_NEAR(fixture::audioRms(out, c.toneFrom + 0.05, c.toneTo - 0.05), kToneRms, 0.03);
            }
            for (const auto &[from, to] : c.silences)
                EXPECT_LT(fixture::audioRms(out, from + 0.03, to - 0.03), 0.001) << from;
            std::vector<double> clicked = fixture::clickTimes(out);
            std::erase_if(clicked, [](double t) { return t < 0.5; });
            ASSERT_EQ(clicked.size(), c.clicksAt.size());
            for (size_t i = 0; i < clicked.size(); ++i)
                EXPECT_NEAR(clicked[i], c.clicksAt[i], 0.01) << "click " << i;
        }
    }
}

TEST(JoinJob, RangesCutTheClipsAndZeroZeroMeansTheWholeFile)
{
    struct Case
    {
        uint64_t start;
        uint64_t end;
        std::vector<int> frames;
    };
    const std::string source = clipOf(3.0); // key frames every second
    for (const char *codec : {"", "mpeg4"}) {
        for (const Case &c :
             {Case{0, 0, run(0, 74)}, Case{0, 1000000, run(0, 24)}, Case{2000000, 0, run(50, 74)},
              Case{1000000, 99000000, run(25, 74)}, Case{520000, 1000000, run(13, 24)}}) {
            SCOPED_TRACE(std::string(codec) + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
            const std::string out = freshFolder() + "/range.mkv";
            ASSERT_EQ(join({{source, c.start, c.end}, {clipOf(2.0), 0, 0}}, out,
                           [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, codec); }),
                      MEDIA_OK);
            EXPECT_EQ(fixture::decodeAllFrameIndices(out), concat(c.frames, run(0, 49)));
        }
    }
}

TEST(JoinJob, ProgressRisesToOneHundredOnlyAtTheEnd)
{
    const std::string out = freshFolder() + "/progress.mp4";
    MEDIA_HANDLE h = apiMediaJoinCreate();
    ASSERT_GT(apiMediaJoinSetOutputPath(h, out.c_str()), 0);
    ASSERT_GT(apiMediaJoinAddMediaClip(h, clip720p().c_str(), 0, 0), 0);
    ASSERT_GT(apiMediaJoinAddMediaClip(h, clip720p().c_str(), 0, 0), 0);
    ASSERT_GT(apiMediaJoinSetVideoCodec(h, "mpeg4"), 0);
    EXPECT_EQ(apiMediaJoinGetProgress(h), 0.0);

    std::atomic<bool> running{true};
    std::vector<double> seen;
    std::thread poller([&] {
        while (running) {
            seen.push_back(apiMediaJoinGetProgress(h));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const int result = apiMediaJoinStart(h);
    running = false;
    poller.join();
    ASSERT_EQ(result, MEDIA_OK);
    EXPECT_EQ(apiMediaJoinGetProgress(h), 100.0);
    ASSERT_GT(seen.size(), 2u);
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LE(seen[i - 1], seen[i]);
    EXPECT_LT(seen.front(), 100.0);
    // Both halves are counted: the middle of the run is near 50 %.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double p) { return p > 30 && p < 70; }));
    apiMediaJoinClose(h);
}

TEST(JoinJob, StopFromAnotherThreadEndsTheJobAndLeavesNoFile)
{
    fixture::Spec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.duration = 30.0;
    const std::string source = sharedFixture("long720p.mkv", spec);
    const std::string folder = freshFolder();
    const std::string out = folder + "/stopped.mp4";
    MEDIA_HANDLE h = apiMediaJoinCreate();
    ASSERT_GT(apiMediaJoinSetOutputPath(h, out.c_str()), 0);
    ASSERT_GT(apiMediaJoinAddMediaClip(h, source.c_str(), 0, 0), 0);
    ASSERT_GT(apiMediaJoinAddMediaClip(h, source.c_str(), 0, 0), 0);
    ASSERT_GT(apiMediaJoinSetVideoCodec(h, "libx264"), 0);

    const StoppedRun run =
        stopWhileRunning([&] { return apiMediaJoinStart(h); }, [&] { return apiMediaJoinGetProgress(h); },
                         1.0, [&] { return apiMediaJoinStop(h); });
    ASSERT_TRUE(run.runningAtStop) << "the job ended before it could be stopped";
    EXPECT_EQ(run.stopResult, MEDIA_OK);
    EXPECT_EQ(run.result, MEDIA_ERR_STOPPED);
    EXPECT_LT(run.returnedAfter, std::chrono::seconds(1));
    EXPECT_LT(apiMediaJoinGetProgress(h), 100.0);
    EXPECT_TRUE(filesIn(folder).empty()) << "left behind: " << filesIn(folder).front();
    EXPECT_EQ(apiMediaJoinClose(h), MEDIA_OK);
}

TEST(JoinJob, RefusesWhatCannotWorkAndNeverOverwrites)
{
    const std::string folder = freshFolder();
    const std::string garbage = folder + "/garbage.mp4";
    ASSERT_TRUE(fixture::makeGarbageFile(garbage, 20000));
    const std::string taken = folder + "/taken.mp4";
    std::ofstream(taken) << "the user's own file";

    MEDIA_HANDLE h = apiMediaJoinCreate();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(apiMediaJoinSetOutputPath(h, taken.c_str()), MEDIA_ERR_OUTPUT);
    EXPECT_EQ(apiMediaJoinAddMediaClip(h, garbage.c_str(), 0, 0), 0);
    EXPECT_EQ(apiMediaJoinAddMediaClip(h, (folder + "/missing.mp4").c_str(), 0, 0), 0);
    EXPECT_EQ(apiMediaJoinAddMediaClip(h, clipOf(2.0).c_str(), 1000000, 1000000), 0); // empty range
    EXPECT_EQ(apiMediaJoinAddMediaClip(h, clipOf(2.0).c_str(), 5000000, 0), 0);       // past the end
    EXPECT_EQ(apiMediaJoinStart(h), MEDIA_ERR_ARGUMENT);                              // no clips yet
    apiMediaJoinClose(h);

    h = apiMediaJoinCreate();
    const int clip = apiMediaJoinAddMediaClip(h, clipOf(2.0).c_str(), 0, 0);
    EXPECT_EQ(clip, 1);
    EXPECT_EQ(apiMediaJoinAddMediaClip(h, clipOf(2.0).c_str(), 0, 0), 2);
    EXPECT_EQ(apiMediaJoinSetTransition(h, clip, 7, 1000000), MEDIA_ERR_ARGUMENT);
    EXPECT_EQ(apiMediaJoinSetTransition(h, 3, MEDIA_TRANSITION_FADE, 1000000), MEDIA_ERR_ARGUMENT);
    for (double volume : {-1.0, 10.5, std::nan("")})
        EXPECT_EQ(apiMediaJoinSetAudioVolumn(h, clip, volume), MEDIA_ERR_ARGUMENT) << volume;
    EXPECT_EQ(apiMediaJoinSetAudioVolumn(h, clip, 2.5), MEDIA_OK);
    EXPECT_EQ(apiMediaJoinSetVideoCodec(h, "no-such-codec"), MEDIA_ERR_ENCODER);
    EXPECT_EQ(apiMediaJoinStart(h), MEDIA_ERR_ARGUMENT); // no output path
    apiMediaJoinClose(h);

    // Unknown and 0 handles are harmless.
    EXPECT_EQ(apiMediaJoinStop(nullptr), MEDIA_ERR_HANDLE);
    EXPECT_EQ(apiMediaJoinGetProgress(nullptr), 0.0);
    EXPECT_EQ(apiMediaJoinAddMediaClip(h, clipOf(2.0).c_str(), 0, 0), 0);
    EXPECT_EQ(apiMediaJoinClose(h), MEDIA_ERR_HANDLE);

    std::string text;
    std::getline(std::ifstream(taken), text);
    EXPECT_EQ(text, "the user's own file");
}

TEST(JoinJob, ReencodeWithNoRatePickedSqueezesNoClipAndAPickedRateIsHonoured)
{
    // A flat title card that costs next to nothing, then noisy footage that costs a lot; the footage's
    // B-frames give it parameter sets of its own, so the join re-encodes.
    fixture::Spec card;
    card.width = 320;
    card.height = 180;
    card.duration = 3;
    card.stamp = false;
    card.marker = false;
    fixture::Spec footage = card;
    footage.duration = 4;
    footage.noiseFromFrame = 0;
    footage.bFrames = 2;
    const std::string title = sharedFixture("join-title-card.mp4", card);
    const std::string shot = sharedFixture("join-noisy-footage.mp4", footage);
    const std::string folder = freshFolder();

    const std::string kept = folder + "/kept.mp4";
    ASSERT_EQ(join({{title}, {shot}}, kept), MEDIA_OK);
    const double quality = fixture::psnr(kept, 3.0, shot);
    EXPECT_GT(quality, 30.0) << "the footage keeps about its own quality";

    const std::string picked = folder + "/picked.mp4";
    ASSERT_EQ(
        join({{title}, {shot}}, picked, [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoBitrate(h, 2000); }),
        MEDIA_OK);
    const fixture::ProbeResult probe = fixture::probe(picked);
    ASSERT_EQ(probe.count("video"), 1);
    // The flat title card cannot use its share, so the file may stay below the pick, never far above.
    const double rate = double(probe.ofType("video")[0].bitRate);
    EXPECT_LT(rate, 1.2 * 2000000.0);
    EXPECT_GT(rate, 0.5 * 2000000.0);
}

TEST(JoinJob, ARateUnderOnePictureASecondIsRefusedAtSetUpAndASlowRateKeepsItsPictures)
{
    MEDIA_HANDLE h = apiMediaJoinCreate();
    for (double fps : {0.1, 0.999})
        EXPECT_EQ(apiMediaJoinSetVideoFps(h, fps), MEDIA_ERR_ARGUMENT) << fps;
    EXPECT_EQ(apiMediaJoinSetVideoFps(h, 1.0), MEDIA_OK);
    EXPECT_EQ(apiMediaJoinSetVideoFps(h, 0), MEDIA_OK); // as the first clip
    apiMediaJoinClose(h);

    const std::string out = freshFolder() + "/slow.mp4";
    ASSERT_EQ(join({{clipOf(2.0)}, {clipOf(3.0)}}, out,
                   [](MEDIA_HANDLE job) { return apiMediaJoinSetVideoFps(job, 1.0); }),
              MEDIA_OK);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    ASSERT_EQ(probe.count("video"), 1);
    EXPECT_EQ(fixture::countVideoFrames(out), 5);
    EXPECT_NEAR(probe.ofType("audio")[0].duration, 5.0, 0.05);
}

TEST(JoinJob, ClipsWhoseSoundStartsALittleBeforeTheirPicturesAreCopiedWithTheSoundBesideThem)
{
    // As phones write them: the sound starts tens of milliseconds before the first picture (an edit
    // list shows the pictures later) and runs on a little past the last, the pictures coded without
    // B-frames, so no reordering accounts for the lead. Joined, every picture is copied and every
    // click keeps its distance to its clip's pictures.
    const double leads[] = {0.02, 0.04, 0.06};
    std::vector<Clip> clips;
    for (double lead : leads) {
        fixture::Spec spec;
        spec.duration = 2.0;
        spec.startTime = lead;
        spec.audioOffset = -lead;
        spec.audio.front().duration = 2.0 + lead + 0.015;
        spec.audio.front().clickEvery = 0.45; // the last at 1.8 s, apart from the next clip's first
        clips.push_back({sharedFixture("sound-ahead-" + std::to_string(int(lead * 1000)) + "ms.mp4", spec)});
    }
    const std::string out = freshFolder() + "/joined.mp4";
    std::string log;
    ASSERT_EQ(traced([&] { return join(clips, out); }, log), MEDIA_OK) << log;
    EXPECT_NE(log.find("by stream copy"), std::string::npos) << log;
    EXPECT_EQ(fixture::decodeErrors(out), "");
    const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
    EXPECT_EQ(frames, concat(concat(run(0, 49), run(0, 49)), run(0, 49)));
    const std::vector<std::string> written = fixture::packetHashes(out, "video");
    for (const Clip &clip : clips) {
        const std::vector<std::string> packets = fixture::packetHashes(clip.path, "video");
        EXPECT_NE(std::search(written.begin(), written.end(), packets.begin(), packets.end()), written.end())
            << clip.path;
    }
    const std::vector<double> times = fixture::decodeFrameTimes(out);
    const std::vector<double> heard = fixture::clickTimes(out);
    ASSERT_EQ(times.size(), frames.size());
    ASSERT_EQ(heard.size(), 15u) << testing::PrintToString(heard);
    // (A later clip's first click is in its first sound packet, which decodes from the state the clip
    // before left: its start is heard within that packet.)
    for (size_t clip = 0; clip < 3; ++clip)
        for (size_t k = 0; k < 5; ++k)
            EXPECT_NEAR(heard[clip * 5 + k], times[clip * 50] - leads[clip] + 0.45 * double(k),
                        clip > 0 && k == 0 ? 1024.0 / 48000 : 0.005)
                << "clip " << clip << ", click " << k;
}
