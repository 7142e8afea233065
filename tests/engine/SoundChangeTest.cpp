// Broadcast recordings whose sound changes its format part-way (at a programme boundary: AC-3 from 2.0 to
// 5.1, MP2 from 48 to 44.1 kHz, AAC from stereo to 5.1), and a frame of another rate just before a join's
// range, as a decoder finds after a seek into an MPEG audio stream.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>

using namespace enginetest;

namespace {

constexpr double kFps = 25;
constexpr double kChange = 4.0; // where the sound's format changes, seconds of the file's timeline

// A click (20 ms of 1 kHz) at the start of every second of the file's timeline, from `from` seconds on.
std::string clicks(double from)
{
    return "aevalsrc=0.3*sin(2*PI*1000*t)*lt(mod(t+" + std::to_string(from) + "\\,1)\\,0.02)";
}

struct Change
{
    const char *name;
    const char *format; // of the elementary stream
    const char *codec;
    std::string before; // sample rate and layout of the sound before the change and after it
    std::string after;
};

// 8 s of 320 x 180 H.264 (a key frame every 2 s, B-frames) in MPEG-TS, with flashes on the clicks, and
// sound that changes at 4 s: made as a broadcast is, the two parts' elementary streams one after the
// other under one continuous picture.
std::string changingRecording(const Change &c)
{
    static std::map<std::string, std::string> made;
    auto found = made.find(c.name);
    if (found != made.end())
        return found->second;
    const std::string folder = freshFolder(), ext = std::string(".") + c.format;
    const std::string first = folder + "/first" + ext, second = folder + "/second" + ext,
                      out = folder + "/" + c.name + ".ts";
    const bool ok =
        fixture::runFfmpeg({"-f", "lavfi", "-i", clicks(0) + ":" + c.before + ":d=" + std::to_string(kChange),
                            "-c:a", c.codec, "-f", c.format, first}) &&
        fixture::runFfmpeg({"-f", "lavfi", "-i", clicks(kChange) + ":" + c.after + ":d=4", "-c:a", c.codec,
                            "-f", c.format, second}) &&
        fixture::runFfmpeg({"-f", "lavfi", "-i",
                            "testsrc2=s=320x180:r=25:d=8,drawbox=w=320:h=180:color=white:t=fill:"
                            "enable='lt(mod(t,1),0.04)'",
                            "-i", "concat:" + first + "|" + second, "-c:v", "libx264", "-g", "50", "-bf", "3", "-pix_fmt", "yuv420p",
                            "-c:a", "copy", out});
    EXPECT_TRUE(ok) << c.name;
    made[c.name] = out;
    return out;
}

const Change kChanges[] = {
    {"ac3-2.0-5.1", "ac3", "ac3", "s=48000:c=stereo", "s=48000:c=5.1"},
    {"ac3-5.1-2.0", "ac3", "ac3", "s=48000:c=5.1", "s=48000:c=stereo"},
    {"mp2-48-44.1", "mp2", "mp2", "s=48000:c=stereo", "s=44100:c=stereo"},
    {"adts-2.0-5.1", "adts", "aac", "s=48000:c=stereo", "s=48000:c=5.1"},
    {"eac3-2.0-5.1", "eac3", "eac3", "s=48000:c=stereo", "s=48000:c=5.1"},
    // AAC in LATM, as DVB carries it: each part's first frame says its format.
    {"latm-2.0-5.1", "latm", "aac", "s=48000:c=stereo", "s=48000:c=5.1"},
};

// Names a case in the test's report.
void PrintTo(const Change &c, std::ostream *os)
{
    *os << c.name;
}

// The sample rate and channel count that a lavfi description such as "s=48000:c=5.1" asks for.
std::pair<int, int> formatOf(const std::string &description)
{
    const size_t rate = description.find("s=");
    return {std::stoi(description.substr(rate + 2)), description.find("5.1") != std::string::npos ? 6 : 2};
}

// A range of the file's timeline, seconds; an end of 0 = to the file's end.
struct Range
{
    double from, to;
};

// The clicks an output made of `pieces` of `source` one after the other should hold, in output seconds:
// where the source's are heard against its first picture (an AAC encoder's lead-in moves them a little in
// the second part).
std::vector<double> expectedClicks(const std::string &source, const std::vector<Range> &pieces)
{
    const double start = fixture::decodeFrameTimes(source).front();
    const std::vector<double> heard = fixture::clickTimes(source);
    std::vector<double> times;
    double placed = 0; // where the piece starts on the output
    for (const Range &piece : pieces) {
        for (double click : heard) {
            const double at = click - start;
            if (at >= piece.from - 0.01 && (piece.to == 0 || at < piece.to - 0.01))
                times.push_back(at - piece.from + placed);
        }
        placed += piece.to - piece.from;
    }
    return times;
}

// The same for [from, to) of `source` (or, as a removal, all but it); 0, 0 is the whole file.
std::vector<double> expectedClicks(const std::string &source, bool removal, double from, double to)
{
    if (removal)
        return expectedClicks(source, {{0, from}, {to, 0}});
    return expectedClicks(source, {{from, to}});
}

// The output decodes without a word, its sound is as long as its picture and every click is heard
// where it belongs (within a picture), on either side of the change.
void expectWholeSound(const std::string &out, const std::vector<double> &clicks, const std::string &what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(fixture::decodeErrors(out).substr(0, 300), "");
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    ASSERT_EQ(probe.count("audio"), 1);
    const int rate = probe.ofType("audio").front().sampleRate;
    const double sound = double(fixture::countAudioSamples(out)) / rate;
    const double pictures = fixture::countVideoFrames(out) / kFps;
    EXPECT_NEAR(sound, pictures, 1.0 / kFps + 0.05) << "sound " << sound << " s, pictures " << pictures << " s";
    const std::vector<double> times = fixture::decodeFrameTimes(out);
    ASSERT_FALSE(times.empty());
    const std::vector<double> heard = fixture::clickTimes(out);
    ASSERT_EQ(heard.size(), clicks.size()) << testing::PrintToString(heard);
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_NEAR(heard[i] - times.front(), clicks[i], 1.0 / kFps) << "click " << i;
}

} // namespace

class SoundChangeOf : public testing::TestWithParam<Change>
{
};

TEST_P(SoundChangeOf, EveryJobAcrossItKeepsTheSoundWholeAndInSync)
{
    struct Job
    {
        const char *name;
        bool removal;
        double from, to; // seconds; 0, 0 = the whole file
        const char *videoCodec;
        const char *extension;
    };
    const Job jobs[] = {
        {"whole conversion", false, 0, 0, "libx264", "mp4"},
        {"cut across", false, 2.5, 6.5, "", "mp4"},
        {"cut across", false, 2.5, 6.5, "", "ts"},
        {"cut after", false, 4.5, 7.5, "", "mkv"},
        {"removal across, copied", true, 3.5, 4.5, "", "mp4"},
        {"removal across, re-encoded", true, 3.5, 4.5, "libx264", "mp4"},
        {"removal before", true, 1.5, 2.5, "", "ts"},
    };
    const std::string folder = freshFolder();
    int n = 0;
    const Change &change = GetParam();
    const std::string source = changingRecording(change);
    for (const Job &job : jobs) {
        const std::string what = std::string(change.name) + " " + change.before + " -> " + change.after +
                                 ", " + job.name + " into " + job.extension;
        const std::string out = folder + "/" + std::to_string(n++) + "." + job.extension;
        int r = 0;
        if (job.to == 0)
            r = convert(source, out, [&](MEDIA_HANDLE h) {
                int set = apiMediaConvertSetVcodec(h, job.videoCodec);
                return set == MEDIA_OK ? apiMediaConvertSetAcodec(h, "aac") : set;
            });
        else
            r = cutOrRemove(source, out, job.removal, int64_t(job.from * 1e6), int64_t(job.to * 1e6),
                            job.videoCodec);
        EXPECT_GE(r, 0) << what;
        if (r < 0)
            continue;
        expectWholeSound(out, expectedClicks(source, job.removal, job.from, job.to), what);
    }
}

TEST(SoundChange, AFrameOfAnotherRateJustBeforeAJoinsRangeIsLeftOut)
{
    // MP2 at 48 kHz with one 32 kHz frame (as a decoder reads junk after a seek) at about 2.95 s, just
    // before the second range; the pictures have a key frame at 2 s, so the range's decoding starts
    // before the odd frame.
    const std::string folder = freshFolder();
    const std::string a = folder + "/a.mp2", odd = folder + "/odd.mp2", b = folder + "/b.mp2",
                      source = folder + "/odd-frame.ts";
    ASSERT_TRUE(fixture::runFfmpeg({"-f", "lavfi", "-i", clicks(0) + ":s=48000:c=stereo:d=2.952", "-c:a", "mp2", a}));
    ASSERT_TRUE(fixture::runFfmpeg({"-f", "lavfi", "-i", "anoisesrc=r=32000:a=0.5:d=0.036", "-ac", "2", "-c:a",
                                    "mp2", odd}));
    ASSERT_TRUE(fixture::runFfmpeg({"-f", "lavfi", "-i", clicks(2.976) + ":s=48000:c=stereo:d=5.024", "-c:a", "mp2", b}));
    ASSERT_TRUE(fixture::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=8", "-i",
                                    "concat:" + a + "|" + odd + "|" + b, "-c:v", "libx264", "-g", "50", "-bf",
                                    "3", "-pix_fmt", "yuv420p", "-c:a", "copy", source}));
    // From 3 s the odd frame lies wholly before the range, and is left out; from 2.976 s the range starts
    // where the odd frame does (the file's timeline begins at its earliest packet), and it is converted to
    // the rate of the sound around it.
    for (const double start : {3.0, 2.976})
        for (const char *codec : {"libx264", ""}) {
            const std::string what = "removal of [1, " + std::to_string(start) + "), video " + codec;
            const std::string out = folder + "/removed-" + std::to_string(start) + (*codec ? codec : "copy") + ".mp4";
            const int r = cutOrRemove(source, out, true, 1000000, int64_t(start * 1e6), codec);
            ASSERT_GE(r, 0) << what;
            std::vector<double> clicks = {0};
            for (int second = 3; second < 8; ++second)
                clicks.push_back(1 + second - start);
            expectWholeSound(out, clicks, what);
        }
}

TEST_P(SoundChangeOf, EachOutputTakesTheSoundFormatOfItsRangesStart)
{
    // What a user expects of a cut inside one programme of a broadcast: its own sound as it is, whatever
    // the file's first programme had; a join takes its first clip's.
    enum Kind { Conversion, Cut, Join };
    struct Job
    {
        const char *name;
        Kind kind;
        std::vector<Range> pieces;
        const char *videoCodec; // a conversion also asks for AAC
        const char *extension;
    };
    const Job jobs[] = {
        {"conversion inside the second part", Conversion, {{4.5, 7.5}}, "libx264", "mp4"},
        {"cut inside the second part", Cut, {{4.5, 7.5}}, "", "mp4"},
        {"cut inside the second part", Cut, {{4.5, 7.5}}, "", "mkv"},
        {"cut inside the second part, re-encoded", Cut, {{5.5, 7.5}}, "libx264", "mkv"},
        {"split piece from the second part", Cut, {{4.5, 0}}, "", "ts"},
        {"cut inside the first part", Cut, {{0.5, 3.5}}, "", "mkv"},
        {"join from the second part, re-encoded", Join, {{4.5, 7.5}, {1.5, 3.5}}, "libx264", "mp4"},
        {"join from the second part, copied", Join, {{4.5, 7.5}, {1.5, 3.5}}, "", "mp4"},
        {"join from the first part, re-encoded", Join, {{1.5, 3.5}, {4.5, 7.5}}, "libx264", "mkv"},
    };
    const std::string folder = freshFolder();
    int n = 0;
    const Change &change = GetParam();
    const std::string source = changingRecording(change);
    for (const Job &job : jobs) {
        const Range &first = job.pieces.front();
        const std::pair<int, int> expected = formatOf(first.from < kChange ? change.before : change.after);
        const std::string what = std::string(change.name) + ", " + job.name + " into " + job.extension;
        const std::string out = folder + "/" + std::to_string(n++) + "." + job.extension;
        int r = 0;
        if (job.kind == Join) {
            std::vector<Clip> clips;
            for (const Range &piece : job.pieces)
                clips.push_back(Clip{source, uint64_t(piece.from * 1e6), uint64_t(piece.to * 1e6)});
            r = join(clips, out, [&](MEDIA_HANDLE h) {
                return *job.videoCodec ? apiMediaJoinSetVideoCodec(h, job.videoCodec) : int(MEDIA_OK);
            });
        } else {
            r = convert(source, out, [&](MEDIA_HANDLE h) {
                int set = *job.videoCodec ? apiMediaConvertSetVcodec(h, job.videoCodec) : int(MEDIA_OK);
                if (set == MEDIA_OK && job.kind == Conversion)
                    set = apiMediaConvertSetAcodec(h, "aac");
                return set == MEDIA_OK ? apiMediaConvertSetCutTime(h, int64_t(first.from * 1e6),
                                                                   int64_t(first.to * 1e6))
                                       : set;
            });
        }
        EXPECT_GE(r, 0) << what;
        if (r < 0)
            continue;
        SCOPED_TRACE(what);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("audio"), 1);
        const fixture::ProbeStream sound = probe.ofType("audio").front();
        EXPECT_EQ(std::make_pair(sound.sampleRate, sound.channels), expected) << "as the file states it";
        const std::vector<std::pair<int, int>> formats = fixture::soundFormats(out);
        ASSERT_FALSE(formats.empty());
        EXPECT_EQ(formats.front(), expected) << "as it decodes";
        // Encoded, or a range in one part: one format throughout.
        if (*job.videoCodec || job.kind != Join)
            EXPECT_EQ(formats.size(), 1u) << testing::PrintToString(formats);
        expectWholeSound(out, expectedClicks(source, job.pieces), what);
    }
}

INSTANTIATE_TEST_SUITE_P(SoundChange, SoundChangeOf, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
