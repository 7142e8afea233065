// Sound copied into AVI, which plays it from its first byte and shows pictures of a stream that reorders
// as many slots late as it reorders: the output is heard beside its pictures as the source is, within
// half a sound frame (the unit AVI states where a sound starts in), and a piece holds no sound from
// before its start.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace enginetest;

namespace {

// For each click heard in `out` after its first `skip` seconds, how much earlier (below 0) or later it
// comes than in `source` beside the same picture: the picture on screen when it is heard (by its
// stamp), and the source's click nearest to as far after that picture there.
std::vector<double> clickErrors(const std::string &source, const std::string &out, double skip)
{
    const std::vector<int> sourceIndices = fixture::decodeAllFrameIndices(source);
    const std::vector<double> sourceTimes = fixture::decodeFrameTimes(source);
    const std::vector<int> indices = fixture::decodeAllFrameIndices(out);
    const std::vector<double> times = fixture::decodeFrameTimes(out);
    const std::vector<double> sourceClicks = fixture::clickTimes(source);
    std::vector<double> errors;
    for (double click : fixture::clickTimes(out)) {
        const auto shown = std::upper_bound(times.begin(), times.end(), click);
        if (click < times.front() + skip || shown == times.begin() || times.size() != indices.size())
            continue;
        const size_t i = size_t(shown - times.begin()) - 1;
        const auto at = std::find(sourceIndices.begin(), sourceIndices.end(), indices[i]);
        if (at == sourceIndices.end() || sourceTimes.size() != sourceIndices.size())
            continue;
        const double expected = sourceTimes[size_t(at - sourceIndices.begin())] + (click - times[i]);
        const auto nearest =
            std::min_element(sourceClicks.begin(), sourceClicks.end(), [&](double a, double b) {
                return std::abs(a - expected) < std::abs(b - expected);
            });
        if (nearest != sourceClicks.end())
            errors.push_back(expected - *nearest);
    }
    return errors;
}

// What an AVI's header says of its first video stream, and how many chunks the stream has in the file.
struct AviPictures
{
    uint32_t scale = 0, rate = 0; // a slot lasts scale / rate seconds
    int chunks = 0;               // empty ones (a slot without a new picture) included
};

uint32_t le32(const std::string &b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

AviPictures aviPictures(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    AviPictures avi;
    // Stream headers in order: the video's number names its chunks ("00dc", "01db"...).
    int number = 0;
    size_t at = b.find("strh");
    for (; at != std::string::npos && b.compare(at + 8, 4, "vids") != 0; at = b.find("strh", at + 4))
        ++number;
    const size_t movi = b.find("movi");
    if (at == std::string::npos || movi == std::string::npos || at + 40 > b.size() || movi < 8)
        return avi;
    avi.scale = le32(b, at + 8 + 20);
    avi.rate = le32(b, at + 8 + 24);
    const char id[3] = {char('0' + number / 10), char('0' + number % 10), 0};
    const size_t end = std::min(b.size(), movi + 4 + size_t(le32(b, movi - 4)));
    for (size_t i = movi + 4; i + 8 <= end;) {
        if (b.compare(i, 4, "LIST") == 0) { // a group of chunks: its own are read next
            i += 12;
            continue;
        }
        if (b.compare(i, 2, id) == 0 && (b.compare(i + 2, 2, "dc") == 0 || b.compare(i + 2, 2, "db") == 0))
            ++avi.chunks;
        i += 8 + ((size_t(le32(b, i + 4)) + 1) & ~size_t(1));
    }
    return avi;
}

} // namespace

TEST(AviSoundStart, AJoinReencodedIntoAviLeavesOutItsSoundEncodersLeadIn)
{
    // AVI plays sound from its first byte: the MP3 encoder's lead-in (1105 samples, 25 ms at 44.1 kHz)
    // would delay every click, but the sound is moved back by it as a conversion's is. Two ranges, each
    // click beside its picture as in the source, within a picture's slot (the pictures of a range start
    // on a whole one).
    fixture::AudioTrack sound;
    sound.codec = "libmp3lame";
    sound.sampleRate = 44100;
    sound.clickEvery = 0.25;
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.audio = {sound};
    const std::string source = sharedFixture("avisound-libmp3lame.avi", spec);
    const std::string out = freshFolder() + "/join.avi";
    ASSERT_EQ(join({{source, 200000, 1800000}, {source, 2400000, 3800000}}, out,
                   [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "libx264"); }),
              MEDIA_OK);
    const std::vector<double> errors = clickErrors(source, out, 0.1);
    ASSERT_GE(errors.size(), 8u);
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_NEAR(errors[i], 0.0, 0.012) << "click " << i;
}

TEST(AviSoundStart, CopiedSoundIsHeardBesideItsPicturesAsInTheSource)
{
    // H.264 with B-frames (two pictures held back), a click every 0.25 s. The whole MP4: AAC's priming,
    // which MP4 hides and AVI plays, and no sound before the first picture to wait for it with. Pieces
    // from 1.44 s, 0.9 of a sound frame before the first packet that starts in them (copied pictures of
    // the AVI, re-encoded ones of the MP4, which AVI cannot carry the seams of): a copy that starts that
    // packet at the output's start plays it early by as much.
    struct Case
    {
        const char *name;
        const char *source; // its extension
        const char *sound;  // its sound encoder
        double from, to;    // the range (0, 0: the whole file)
        double frame;       // seconds of a sound frame
    };
    const Case cases[] = {
        {"whole mp4", "mp4", "aac", 0, 0, 1024.0 / 44100},
        {"piece of an avi", "avi", "libmp3lame", 1.44, 3.44, 1152.0 / 44100},
        {"piece of an mp4", "mp4", "aac", 1.44, 3.44, 1024.0 / 44100},
    };
    const auto check = [](const Case &c) {
        fixture::AudioTrack sound;
        sound.codec = c.sound;
        sound.sampleRate = 44100;
        sound.clickEvery = 0.25;
        fixture::Spec spec;
        spec.duration = 4.0;
        spec.bFrames = 3;
        spec.gopSize = 50;
        spec.audio = {sound};
        const std::string source =
            sharedFixture(std::string("avisound-b3-") + c.sound + "." + c.source, spec);
        const std::string out = freshFolder() + "/out.avi";
        std::string log;
        ASSERT_EQ(traced(
                      [&] {
                          return convert(source, out, [&](MEDIA_HANDLE h) {
                              return apiMediaConvertSetCutTime(h, int64_t(c.from * 1e6), int64_t(c.to * 1e6));
                          });
                      },
                      log),
                  MEDIA_OK);
        ASSERT_NE(log.find("audio copy"), std::string::npos) << log;

        const std::vector<int> indices = fixture::decodeAllFrameIndices(out);
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        ASSERT_FALSE(indices.empty());
        ASSERT_EQ(times.size(), indices.size());
        if (c.to == 0) {
            EXPECT_EQ(indices, run(0, 99));
        }
        const double sourceStart = fixture::pictureTime(source, indices.front(), c.from - 0.1);
        ASSERT_NEAR(sourceStart, c.from, 0.09);
        const double outStart = times.front();
        // No sound from before a piece: it starts with the first packet in it.
        const std::vector<double> soundPackets = fixture::packetDecodeTimes(out, "audio");
        ASSERT_FALSE(soundPackets.empty());
        if (c.from > 0) {
            EXPECT_GE(soundPackets.front(), outStart - 0.002);
        }

        // Each click of the range where it is beside the first picture in the source (a decoder that
        // starts inside MP3's reservoir may lose the first: those of the first 0.1 s are left out).
        const double length = (c.to > 0 ? c.to : spec.duration) - c.from;
        std::vector<double> expected;
        for (double click : fixture::clickTimes(source))
            if (click - sourceStart > 0.1 && click - sourceStart < length - 0.1)
                expected.push_back(click - sourceStart);
        const std::vector<double> heard = fixture::clickTimes(out);
        ASSERT_GE(expected.size(), 6u);
        const double tolerance = c.frame / 2 + 0.003;
        for (double click : expected) {
            const auto nearest = std::min_element(heard.begin(), heard.end(), [&](double a, double b) {
                return std::abs(a - outStart - click) < std::abs(b - outStart - click);
            });
            ASSERT_NE(nearest, heard.end());
            EXPECT_NEAR(*nearest - outStart, click, tolerance) << "click at " << click << " s";
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

TEST(AviSoundStart, Mpeg1ReencodedIntoAviShowsEachPictureBesideItsSound)
{
    // A VCD's MPEG-1 and MP2, re-encoded into AVI as MPEG-1: AVI stores no display times, so its
    // pictures are coded in display order, yet an MPEG-1 decoder (which no header tells that there are
    // no B-pictures) holds each one back a slot all the same. Every click stays beside its picture, within
    // half a slot, in a whole conversion, a cut and a removal.
    fixture::AudioTrack sound;
    sound.codec = "mp2";
    sound.sampleRate = 44100;
    sound.clickEvery = 0.25;
    fixture::Spec spec;
    spec.width = 352;
    spec.height = 288;
    spec.duration = 4.0;
    spec.videoCodec = "mpeg1video";
    spec.gopSize = 15;
    spec.bFrames = 2;
    spec.videoBitrate = 1150000;
    spec.audio = {sound};
    const std::string source = sharedFixture("avisound-vcd.mpg", spec);
    struct Case
    {
        const char *name;
        bool removal;
        int64_t from, to;  // microseconds
        const char *sound; // its encoder ("": copied, as a join encodes it all the same)
    };
    const Case cases[] = {
        {"whole", false, 0, 0, ""},
        {"cut", false, 1300000, 3500000, ""},
        {"cut, its sound encoded", false, 1300000, 3500000, "libmp3lame"},
        {"removal", true, 1300000, 2100000, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = freshFolder() + "/out.avi";
        if (*c.sound) {
            ASSERT_EQ(convert(source, out,
                              [&](MEDIA_HANDLE h) {
                                  int r = apiMediaConvertSetVcodec(h, "mpeg1video");
                                  if (r == MEDIA_OK)
                                      r = apiMediaConvertSetAcodec(h, c.sound);
                                  return r == MEDIA_OK ? apiMediaConvertSetCutTime(h, c.from, c.to) : r;
                              }),
                      MEDIA_OK);
        } else {
            ASSERT_EQ(cutOrRemove(source, out, c.removal, c.from, c.to, "mpeg1video"), MEDIA_OK);
        }
        ASSERT_EQ(fixture::probe(out).ofType("video").at(0).codecName, "mpeg1video");
        const std::vector<double> errors = clickErrors(source, out, 0.1);
        ASSERT_GE(errors.size(), c.removal ? 8u : 6u);
        for (size_t i = 0; i < errors.size(); ++i)
            EXPECT_NEAR(errors[i], 0.0, 0.02) << "click " << i;
    }
}

TEST(AviSoundStart, CopiedPicturesKeepTheirRateAsTheSlot)
{
    // AVI states one slot length for its pictures, and players that trust it show a picture a slot. A
    // copy from a container with a finer unit (a program stream's 90 kHz, Matroska's milliseconds, the
    // mp4 track's timescale) keeps the pictures' rate there: one chunk a picture, each click beside its
    // picture as in the source. Cuts go through seams, removals join two ranges, whole files are copied.
    const auto clicks = [](const char *codec, int sampleRate) {
        fixture::AudioTrack sound;
        sound.codec = codec;
        sound.sampleRate = sampleRate;
        sound.clickEvery = 0.25;
        return std::vector<fixture::AudioTrack>{sound};
    };
    const auto mpeg = [&](const char *codec, int width, int height, int fpsNum, int fpsDen, int sampleRate) {
        fixture::Spec spec;
        spec.width = width;
        spec.height = height;
        spec.fpsNum = fpsNum;
        spec.fpsDen = fpsDen;
        spec.duration = 4.0;
        spec.videoCodec = codec;
        spec.gopSize = 15;
        spec.bFrames = 2;
        spec.videoBitrate = 1150000;
        spec.audio = clicks("mp2", sampleRate);
        return spec;
    };
    fixture::Spec avc;
    avc.duration = 4.0;
    avc.bFrames = 2;
    avc.gopSize = 50;
    avc.audio = clicks("aac", 48000);
    fixture::Spec part2 = avc;
    part2.videoCodec = "mpeg4";
    const std::string vcd = sharedFixture("avislot-vcd.mpg", mpeg("mpeg1video", 352, 288, 25, 1, 44100));
    const std::string dvd = sharedFixture("avislot-dvd.vob", mpeg("mpeg2video", 320, 180, 25, 1, 48000));
    const std::string ntsc =
        sharedFixture("avislot-ntsc.vob", mpeg("mpeg2video", 320, 180, 30000, 1001, 48000));
    const std::string mkv = sharedFixture("avislot-avc.mkv", avc);
    const std::string ts = sharedFixture("avislot-avc.ts", avc);
    const std::string mp4 = sharedFixture("avislot-part2.mp4", part2);
    struct Case
    {
        const char *name;
        const std::string &source;
        bool removal;
        int64_t from, to; // microseconds; 0, 0: the whole file
        uint32_t scale, rate;
    };
    const Case cases[] = {
        {"VCD cut", vcd, false, 1300000, 3500000, 1, 25},
        {"VCD removal", vcd, true, 1300000, 2100000, 1, 25},
        {"whole VCD", vcd, false, 0, 0, 1, 25},
        {"DVD cut", dvd, false, 1300000, 3500000, 1, 25},
        {"NTSC DVD cut", ntsc, false, 1300000, 3500000, 1001, 30000},
        {"whole H.264 in Matroska", mkv, false, 0, 0, 1, 25},
        {"H.264 in MPEG-TS cut", ts, false, 1300000, 3500000, 1, 25},
        {"MPEG-4 Part 2 in mp4 cut", mp4, false, 1300000, 3500000, 1, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = freshFolder() + "/out.avi";
        std::string log;
        ASSERT_EQ(traced([&] { return cutOrRemove(c.source, out, c.removal, c.from, c.to, ""); }, log),
                  MEDIA_OK);
        EXPECT_EQ(log.find("re-encoded"), std::string::npos) << log;
        const AviPictures avi = aviPictures(out);
        EXPECT_EQ(avi.scale, c.scale);
        EXPECT_EQ(avi.rate, c.rate);
        const std::vector<int> pictures = fixture::decodeAllFrameIndices(out);
        ASSERT_GT(pictures.size(), 30u);
        EXPECT_EQ(size_t(avi.chunks), pictures.size());
        const std::vector<double> errors = clickErrors(c.source, out, 0.1);
        ASSERT_GE(errors.size(), 6u);
        for (size_t i = 0; i < errors.size(); ++i)
            EXPECT_NEAR(errors[i], 0.0, 0.02) << "click " << i;
    }
}
