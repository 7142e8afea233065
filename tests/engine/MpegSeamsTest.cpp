// MPEG-2 as DVDs and broadcasts carry it (GOPs of 15, B-pictures in open GOPs, progressive or
// interlaced) and MPEG-4 Part 2 as older AVIs do (GOPs of 250, B-frames): cuts and removals copy the
// source's packets and encode only the seams, with pictures, field order and sound the same as when the
// whole range is re-encoded.
#include "engine/EngineLog.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>

using namespace enginetest;

namespace {

// A DVD's MPEG-2 program stream, small: GOPs of 15 with two B-pictures, MP2 sound.
fixture::Spec dvdSpec(bool interlaced)
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 12.0;
    spec.videoCodec = "mpeg2video";
    spec.gopSize = 15;
    spec.bFrames = 2;
    spec.videoBitrate = 1500000;
    spec.interlaced = interlaced;
    spec.fieldMotion = interlaced;
    spec.audio[0].codec = "mp2";
    return spec;
}

std::string dvdSource(bool interlaced)
{
    return sharedFixture(interlaced ? "dvd-interlaced.vob" : "dvd-progressive.vob", dvdSpec(interlaced));
}

// A VCD's MPEG-1 program stream, small: GOPs of 15 with two B-pictures, MP2 at 44.1 kHz, whose frames
// (26 ms) start at every distance from the pictures (40 ms). A tone alone, so no two sound frames are alike.
std::string vcdSource()
{
    fixture::Spec spec;
    spec.width = 352;
    spec.height = 288;
    spec.duration = 6.0;
    spec.videoCodec = "mpeg1video";
    spec.gopSize = 15;
    spec.bFrames = 2;
    spec.videoBitrate = 1150000;
    spec.audio[0].codec = "mp2";
    spec.audio[0].sampleRate = 44100;
    spec.audio[0].bitRate = 224000;
    return sharedFixture("vcd.mpg", spec);
}

// The VCD at a VCD's constant 1150 kbit/s with its 40 KB decoder buffer, as its sequence headers state.
std::string constantRateVcd()
{
    const std::string out = freshFolder() + "/constant.mpg";
    return fixture::runFfmpeg({"-i",    vcdSource(), "-c:v",  "mpeg1video", "-b:v",   "1150k", "-minrate",
                               "1150k", "-maxrate",  "1150k", "-bufsize",   "327680", "-g",    "15",
                               "-bf",   "2",         "-c:a",  "copy",       "-f",     "vcd",   out})
               ? out
               : std::string();
}

// The rate (bit/s) and decoder buffer (bits) each MPEG-1 or MPEG-2 sequence header in `path` states.
std::set<std::pair<int64_t, int64_t>> statedRates(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::pair<int64_t, int64_t>> rates;
    for (size_t i = b.find(std::string("\0\0\1\xb3", 4)); i != std::string::npos && i + 12 <= b.size();
         i = b.find(std::string("\0\0\1\xb3", 4), i + 4)) {
        const uint32_t bits = uint32_t(uint8_t(b[i + 8])) << 24 | uint32_t(uint8_t(b[i + 9])) << 16 |
                              uint32_t(uint8_t(b[i + 10])) << 8 | uint8_t(b[i + 11]);
        rates.insert({int64_t(bits >> 14) * 400, int64_t((bits >> 3) & 0x3ff) * 16384});
    }
    return rates;
}

// Runs `job` (into a file, with a video codec asked for) twice into a fresh folder's `extension` files:
// with no codec into `out`, cut with seams and nothing re-encoded whole, and with the source's `codec`
// into `whole`, the whole range encoded. Whether both were written.
bool seamsAndWhole(const std::function<int(const std::string &, const char *)> &job, const char *codec,
                   const char *extension, std::string &out, std::string &whole)
{
    const std::string folder = freshFolder();
    out = folder + "/seams." + extension;
    whole = folder + "/whole." + extension;
    std::string log;
    const int seams = traced([&] { return job(out, ""); }, log);
    EXPECT_EQ(seams, MEDIA_OK) << log;
    EXPECT_EQ(log.find("re-encoded"), std::string::npos) << log;
    const int reencoded = job(whole, codec);
    EXPECT_EQ(reencoded, MEDIA_OK);
    return seams == MEDIA_OK && reencoded == MEDIA_OK;
}

} // namespace

TEST(MpegSeams, CutsAndRemovalsCopyAllButTheSeams)
{
    // DVDs: 2.3-8.5 s, pictures 58-212, from the middle of a GOP whose key frame has B-pictures before
    // it; the removal of 4.1-7.3 s keeps 0-102 and 183-299. The VCD (MPEG-1, 6 s): 1.3-4.5 s keeps
    // pictures 33-112, the removal of 2.1-3.3 s keeps 0-52 and 83-149.
    struct Job
    {
        const char *name;
        const char *extension;
        bool removal;
        int64_t from, to; // microseconds
        std::vector<int> frames;
    };
    struct Source
    {
        const char *name;
        std::string path;
        const char *codec;
        const char *fieldOrder;
        int width;
        std::vector<Job> jobs;
    };
    const std::vector<Job> dvdJobs = {
        {"cut into vob", "vob", false, 2300000, 8500000, run(58, 212)},
        {"cut into mp4", "mp4", false, 2300000, 8500000, run(58, 212)},
        {"removal into vob", "vob", true, 4100000, 7300000, concat(run(0, 102), run(183, 299))},
    };
    const std::vector<Job> vcdJobs = {
        {"cut into mpg", "mpg", false, 1300000, 4500000, run(33, 112)},
        {"cut into dat", "dat", false, 1300000, 4500000, run(33, 112)},
        {"cut into mp4", "mp4", false, 1300000, 4500000, run(33, 112)},
        {"cut into mkv", "mkv", false, 1300000, 4500000, run(33, 112)},
        {"removal into mpg", "mpg", true, 2100000, 3300000, concat(run(0, 52), run(83, 149))},
    };
    const std::string constant = constantRateVcd();
    ASSERT_FALSE(constant.empty());
    const Source sources[] = {
        {"progressive DVD", dvdSource(false), "mpeg2video", "progressive", 320, dvdJobs},
        {"interlaced DVD", dvdSource(true), "mpeg2video", "tt", 320, dvdJobs},
        {"VCD", vcdSource(), "mpeg1video", "", 352, vcdJobs},
        // Its seams keep to the rate and buffer its headers state, as a VCD player expects.
        {"constant-rate VCD", constant, "mpeg1video", "", 352, {vcdJobs.front(), vcdJobs.back()}},
    };
    for (const Source &source : sources) {
        const std::string fieldOrder = fixture::probe(source.path).ofType("video").at(0).fieldOrder;
        if (*source.fieldOrder)
            ASSERT_EQ(fieldOrder, source.fieldOrder) << source.name;
        const std::vector<std::string> sourceSound = fixture::packetHashes(source.path, "audio");
        for (const Job &job : source.jobs) {
            SCOPED_TRACE(std::string(job.name) + ", " + source.name);
            // With no codec (the seams), and with the source's codec asked for (the whole range encoded).
            auto runJob = [&](const std::string &out, const char *codec) {
                return cutOrRemove(source.path, out, job.removal, job.from, job.to, codec);
            };
            std::string out, whole;
            ASSERT_TRUE(seamsAndWhole(runJob, source.codec, job.extension, out, whole));

            const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
            EXPECT_EQ(frames, job.frames);
            // Picture by picture as the whole range re-encoded.
            EXPECT_EQ(fixture::decodeAllFrameIndices(whole), frames);
            EXPECT_EQ(fixture::decodeErrors(out), "");
            // Only the pictures up to the first key frame after a seam, and the few after the last one
            // before it, are not the source's.
            EXPECT_GE(copiedPackets(source.path, out), frames.size() - (job.removal ? 30 : 20));
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            EXPECT_EQ(probe.ofType("video").at(0).codecName, std::string(source.codec));
            EXPECT_EQ(probe.ofType("video").at(0).fieldOrder, fieldOrder);
            EXPECT_EQ(probe.ofType("video").at(0).width, source.width);
            ASSERT_EQ(probe.count("audio"), 1);
            const double length = double(frames.size()) / 25;
            EXPECT_NEAR(probe.ofType("audio").at(0).duration, length, 0.15);
            EXPECT_GT(fixture::audioRms(out, 0.2, length - 0.2), 0.1);
            if (source.path == constant) {
                EXPECT_EQ(statedRates(out), statedRates(source.path));
                EXPECT_EQ(statedRates(out), (std::set<std::pair<int64_t, int64_t>>{{1150000, 327680}}));
            }
            // Each sound frame (MP2, copied) is the source's, once, and in its order (where no two of the
            // source's are alike).
            if (std::set<std::string>(sourceSound.begin(), sourceSound.end()).size() != sourceSound.size())
                continue;
            const std::vector<std::string> sound = fixture::packetHashes(out, "audio");
            ASSERT_FALSE(sound.empty());
            EXPECT_EQ(std::set<std::string>(sound.begin(), sound.end()).size(), sound.size());
            std::vector<size_t> places;
            for (const std::string &hash : sound) {
                const auto at = std::find(sourceSound.begin(), sourceSound.end(), hash);
                if (at != sourceSound.end())
                    places.push_back(size_t(at - sourceSound.begin()));
            }
            EXPECT_EQ(places.size(), sound.size());
            EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
            // A cut keeps an unbroken run of them, as long as its pictures.
            if (!job.removal && !places.empty()) {
                EXPECT_EQ(places.back() - places.front() + 1, places.size());
            }
        }
    }
}

namespace {

// An older AVI as the field has them: MPEG-4 Part 2 tagged Xvid, B-frames, GOPs of 250, MP3 sound.
// `encoder` "libxvid" packs each B-frame into its reference's packet, as DivX-style AVIs do.
// `container` "mp4" keeps the object layer header in the stream's description only, none in band.
std::string xvidSource(const std::string &encoder = "mpeg4", const std::string &container = "avi",
                       bool interlaced = false)
{
    fixture::Spec spec;
    spec.interlaced = interlaced;
    spec.fieldMotion = interlaced;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 24.0;
    spec.videoCodec = encoder;
    spec.videoCodecTag = container == "avi" ? "XVID" : "";
    spec.gopSize = 250;
    spec.bFrames = 2;
    spec.audio[0].codec = "mp3";
    const std::string name = std::string(encoder == "mpeg4" ? "xvid" : "xvid-packed") + (interlaced ? "-interlaced" : "");
    return sharedFixture(name + "." + container, spec);
}

// libxvid's AVI of the xvid source made grainy, at a modest rate as such files are: its B-frames packed
// with the reference coded before them. `unpacked` is the same video as ffmpeg's own filter unpacks it.
bool makePackedSource(std::string &packed, std::string &unpacked)
{
    const std::string folder = freshFolder();
    packed = folder + "/packed.avi";
    unpacked = folder + "/unpacked.avi";
    return fixture::runFfmpeg({"-i", xvidSource(), "-vf", "noise=alls=10:allf=t", "-c:v", "libxvid", "-b:v", "300k",
                               "-bf", "2", "-g", "250", "-c:a", "copy", packed}) &&
           fixture::runFfmpeg({"-i", packed, "-map", "0:v", "-c", "copy", "-bsf:v", "mpeg4_unpack_bframes", unpacked});
}

// A cut (from-to kept) or a removal (from-to left out) of an MPEG-4 source with no codec set, checked
// against the same job with the whole range encoded, and against the source's pictures and packets.
struct Mpeg4Job
{
    const char *name;
    const std::string &source;
    const char *extension;
    bool removal;
    uint64_t from, to; // the cut, microseconds
    std::vector<int> frames;
    size_t encoded;           // at most this many pictures are not the source's
    size_t pictures = 600;    // the source's
    std::string packets = {}; // the source's packets as copied (where they are not the source's own)
    bool seamQuality = false; // each picture that is not the source's is close to it
    char fields = 'p';        // every picture's (see fixture::pictureFields)
};

void checkMpeg4Job(const Mpeg4Job &job)
{
    SCOPED_TRACE(job.name);
    const std::string &source = job.source;
    const std::vector<std::string> sourcePictures = fixture::pictureHashes(source);
    ASSERT_EQ(sourcePictures.size(), job.pictures);
    auto runJob = [&](const std::string &out, const char *codec) {
        return cutOrRemove(source, out, job.removal, int64_t(job.from), int64_t(job.to), codec);
    };
    std::string out, whole;
    ASSERT_TRUE(seamsAndWhole(runJob, "mpeg4", job.extension, out, whole));

    const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
    EXPECT_EQ(frames, job.frames);
    // Picture by picture as the whole range re-encoded: from the file's start too, where an AVI shows its
    // first picture a frame late (and packed B-frames' encoder left empty slots), with no black before it
    // and no picture repeated.
    EXPECT_EQ(fixture::decodeAllFrameIndices(whole), frames);
    EXPECT_EQ(fixture::decodeErrors(out), "");
    EXPECT_EQ(fixture::pictureFields(out), std::string(frames.size(), job.fields));
    // The copied pictures decode to the source's own, bit for bit.
    const std::vector<std::string> pictures = fixture::pictureHashes(out);
    ASSERT_EQ(pictures.size(), frames.size());
    size_t same = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        same += frames[i] >= 0 && size_t(frames[i]) < sourcePictures.size() &&
                pictures[i] == sourcePictures[size_t(frames[i])];
    EXPECT_GE(same, frames.size() - job.encoded);
    if (job.seamQuality) {
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        const std::vector<double> sourceTimes = fixture::decodeFrameTimes(source);
        ASSERT_EQ(times.size(), frames.size());
        // (The look-up by time misses these files' last picture: its number is checked above.)
        for (size_t i = 0; i + 1 < frames.size(); ++i) {
            if (frames[i] < 0 || size_t(frames[i]) >= sourceTimes.size() ||
                pictures[i] == sourcePictures[size_t(frames[i])])
                continue;
            const auto seam = fixture::decodeFrameAt(out, times[i]);
            const auto original = fixture::decodeFrameAt(source, sourceTimes[size_t(frames[i])]);
            ASSERT_TRUE(seam) << "picture " << frames[i] << " at " << times[i];
            ASSERT_TRUE(original) << "picture " << frames[i] << " at " << sourceTimes[size_t(frames[i])];
            EXPECT_GE(psnr(*seam, *original), 35.0) << "picture " << frames[i];
        }
    }
    EXPECT_GE(copiedPackets(job.packets.empty() ? source : job.packets, out), frames.size() - job.encoded);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.ofType("video").at(0).codecName, "mpeg4");
    ASSERT_EQ(probe.count("audio"), 1);
    // (AVI states no duration of its sound: its samples are counted.)
    const double length = double(frames.size()) / 25;
    const int rate = probe.ofType("audio").at(0).sampleRate;
    ASSERT_GT(rate, 0);
    EXPECT_NEAR(double(fixture::countAudioSamples(out)) / rate, length, 0.15);
    EXPECT_GT(fixture::audioRms(out, 0.2, length - 0.2), 0.1);
}

} // namespace

TEST(MpegSeams, Mpeg4CutsAndRemovalsCopyAllButTheSeams)
{
    // Key frames at pictures 0, 252 and 501 (each after the two B-pictures that show before it), picture
    // n shown at (n + 1) / 25 s (AVI delays all by the B-frames' one). The cut 2.3-21.0 s keeps pictures
    // 57-523; the removal of 4.1-14.3 s keeps 0-101 and 357-599. The mp4 source shows picture n at n / 25 s.
    const std::string avi = xvidSource(), mp4 = xvidSource("mpeg4", "mp4");
    const Mpeg4Job jobs[] = {
        {"cut into avi", avi, "avi", false, 2300000, 21000000, run(57, 523), 200 + 30},
        {"cut into mkv", avi, "mkv", false, 2300000, 21000000, run(57, 523), 200 + 30},
        {"cut into mp4", avi, "mp4", false, 2300000, 21000000, run(57, 523), 200 + 30},
        // Ends on a key frame whose B-pictures coded after it show before the end, and after one.
        {"cut ending on a key frame", avi, "avi", false, 2300000, 20080000, run(57, 500), 200 + 5},
        {"cut ending after a key frame", avi, "mkv", false, 2300000, 20120000, run(57, 501), 200 + 5},
        {"removal into avi", avi, "avi", true, 4100000, 14300000, concat(run(0, 101), run(357, 599)),
         150 + 30},
        // The source's header put back in band before the first copied key frame.
        {"mp4 cut into mp4", mp4, "mp4", false, 2300000, 21000000, run(58, 524), 200 + 30},
    };
    for (const Mpeg4Job &job : jobs)
        checkMpeg4Job(job);
}

TEST(MpegSeams, Mpeg4InterlacedCutsAndRemovalsCopyAllButTheSeams)
{
    // Coded in fields, top field first, its B-pictures predicted in direct mode from their reference's
    // field vectors, scaled by the field distances whose unit the first B-picture decoded sets. The
    // removal's second clip is decoded from the key frame at picture 252, whose leading B-pictures show
    // before it. Pictures as in the progressive source's jobs.
    const std::string avi = xvidSource("mpeg4", "avi", true), mp4 = xvidSource("mpeg4", "mp4", true);
    const Mpeg4Job jobs[] = {
        {"cut into avi", avi, "avi", false, 2300000, 21000000, run(57, 523), 200 + 30, 600, {}, true, 't'},
        {"removal into avi", avi, "avi", true, 4100000, 14300000, concat(run(0, 101), run(357, 599)), 150 + 30,
         600, {}, true, 't'},
        {"mp4 cut into mp4", mp4, "mp4", false, 2300000, 21000000, run(58, 524), 200 + 30, 600, {}, true, 't'},
        {"mp4 removal into mkv", mp4, "mkv", true, 4100000, 14300000, concat(run(0, 102), run(358, 599)),
         150 + 30, 600, {}, true, 't'},
    };
    for (const Mpeg4Job &job : jobs)
        checkMpeg4Job(job);
}

TEST(MpegSeams, Mpeg4StartsBetweenAKeyFramesDecodeAndDisplayTimesKeepEveryPicture)
{
    // The key frame at picture 252 is decoded at 10.00 s, where picture 249 (the GOP before's last
    // reference) shows; the B-pictures 250 and 251 coded after it show at 10.04 and 10.08 s and refer to
    // both; it shows at 10.12 s. A cut or a clip that starts at any of these times keeps the pictures that
    // show from there, none of them mixed with another clip's.
    const std::string avi = xvidSource();
    const Mpeg4Job jobs[] = {
        {"cut from the key frame's decode time", avi, "avi", false, 10000000, 21000000, run(249, 523), 3 + 30,
         600, {}, true},
        {"cut from a picture after it", avi, "avi", false, 10040000, 21000000, run(250, 523), 2 + 30, 600, {},
         true},
        {"cut from two pictures after it", avi, "mkv", false, 10080000, 21000000, run(251, 523), 1 + 30, 600,
         {}, true},
        {"removal up to the key frame's decode time", avi, "avi", true, 4100000, 10000000,
         concat(run(0, 101), run(249, 599)), 102 + 3, 600, {}, true},
        {"removal up to a picture after it", avi, "avi", true, 4100000, 10040000,
         concat(run(0, 101), run(250, 599)), 102 + 2, 600, {}, true},
        {"removal up to two pictures after it", avi, "avi", true, 4100000, 10080000,
         concat(run(0, 101), run(251, 599)), 102 + 1, 600, {}, true},
    };
    for (const Mpeg4Job &job : jobs)
        checkMpeg4Job(job);
}

TEST(MpegSeams, PackedBFramesStartsAroundAKeyFramesDecodeTimeKeepEveryPicture)
{
    // The packed source below: its key frame is decoded at 10.04 s, where picture 248 shows; the B-frame
    // packed with it, picture 249 (whose number the grain hides), shows at 10.08 s, the key frame itself
    // at 10.12 s.
    std::string packed, unpacked;
    ASSERT_TRUE(makePackedSource(packed, unpacked));
    const Mpeg4Job jobs[] = {
        {"cut from the key frame's decode time", packed, "avi", false, 10040000, 21000000,
         concat({248, -1}, run(250, 521)), 3 + 30, 599, unpacked, true},
        {"cut from a picture after it", packed, "avi", false, 10080000, 21000000, concat({-1}, run(250, 521)),
         2 + 30, 599, unpacked, true},
        {"removal up to the key frame's decode time", packed, "avi", true, 4100000, 10040000,
         concat(concat(run(0, 99), {248, -1}), run(250, 598)), 100 + 3, 599, unpacked, true},
    };
    for (const Mpeg4Job &job : jobs)
        checkMpeg4Job(job);
}

TEST(MpegSeams, PackedBFramesAreUnpackedAndCopiedAllButTheSeams)
{
    // libxvid's AVI of a grainy picture at a modest rate, as such files are: each B-frame packed with the
    // reference coded before it, its own slot a placeholder; the key frame at picture 251 is packed with
    // the B-frame that shows before it, and its placeholder is marked key too. The copied packets are the
    // source's as ffmpeg's own filter unpacks them. Picture n shows at (n + 3) / 25 s (libxvid starts with
    // two empty slots); the grain hides picture 249's number. The cut 2.3-21.0 s keeps pictures 55-521,
    // the removal of 4.1-14.3 s keeps 0-99 and 355-598. Pictures 0 and 1 show at 2 and 3 / 25 s, and
    // the slot before picture 2 is empty: a range from the file's start shows them one after another all
    // the same, re-encoded at a constant rate too (nothing repeated into that slot).
    std::string packed, unpacked;
    ASSERT_TRUE(makePackedSource(packed, unpacked));
    const std::vector<int> cut = concat(concat(run(55, 248), {-1}), run(250, 521));
    const std::vector<int> removal = concat(run(0, 99), run(355, 598));
    const Mpeg4Job jobs[] = {
        {"cut into avi", packed, "avi", false, 2300000, 21000000, cut, 200 + 30, 599, unpacked},
        {"cut from the start into avi", packed, "avi", false, 0, 21000000, concat(run(0, 54), cut), 30, 599,
         unpacked},
        {"cut into mp4", packed, "mp4", false, 2300000, 21000000, cut, 200 + 30, 599, unpacked},
        {"removal into avi", packed, "avi", true, 4100000, 14300000, removal, 150 + 30, 599, unpacked},
        {"removal into mp4", packed, "mp4", true, 4100000, 14300000, removal, 150 + 30, 599, unpacked},
    };
    for (const Mpeg4Job &job : jobs)
        checkMpeg4Job(job);
    // The result says nowhere that its B-frames are packed (a player would look for them in the next
    // packet): no DivX user data string ending in "p", in its description or in a key frame's headers.
    const std::string out = freshFolder() + "/cut.avi";
    ASSERT_EQ(convert(packed, out, [](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 2300000, 21000000); }),
              MEDIA_OK);
    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(bytes, std::regex("DivX[0-9]+b[0-9]+")));
    EXPECT_FALSE(std::regex_search(bytes, std::regex("DivX[0-9]+b[0-9]+p")));
}

TEST(MpegSeams, Mpeg4TheSeamsCannotMatchIsReencodedWithItsReason)
{
    // Packed B-frames are unpacked in AVI only (remuxed into Matroska, their slots get presentation
    // times of their own). The cut says why, and is still whole and clean.
    const std::string packedMkv = freshFolder() + "/packed.mkv";
    ASSERT_TRUE(
        fixture::runFfmpeg({"-fflags", "+genpts", "-i", xvidSource("libxvid"), "-c", "copy", packedMkv}));
    struct Source
    {
        std::string path;
        const char *reason;
    };
    const Source sources[] = {
        {packedMkv, "no smart cut (packed B-frames outside AVI"},
    };
    for (const Source &source : sources) {
        SCOPED_TRACE(source.reason);
        const std::string out = freshFolder() + "/cut.avi";
        std::string log;
        ASSERT_EQ(traced(
                      [&] {
                          return convert(source.path, out, [](MEDIA_HANDLE h) {
                              return apiMediaConvertSetCutTime(h, 2300000, 12000000);
                          });
                      },
                      log),
                  MEDIA_OK);
        EXPECT_NE(log.find(source.reason), std::string::npos) << log;
        EXPECT_GT(fixture::countVideoFrames(out), 200);
        EXPECT_EQ(fixture::decodeErrors(out), "");
    }
}

TEST(MpegSeams, DvdLinearPcmKeepsItsSoundUnbrokenThroughARemoval)
{
    // A program stream stamps LPCM packets by the first sound frame that starts in them, so their times
    // read back up to a packet (10 ms) off; the join encodes such sound on its own, and must not take
    // that for a pause to fill with silence (which put every later click 10 ms late).
    fixture::Spec spec = dvdSpec(false);
    spec.audio[0].codec = "pcm_dvd";
    spec.audio[0].clickEvery = 0.5;
    const std::string source = sharedFixture("dvd-lpcm.vob", spec);
    // The clicks kept, where a player hears them once 4.1-7.3 s is taken out (times from the first
    // picture's), and which clip each is in.
    std::vector<double> expected;
    std::vector<int> clip;
    const double sourceStart = fixture::decodeFrameTimes(source).at(0);
    for (double click : fixture::clickTimes(source)) {
        click -= sourceStart;
        if (click < 4.1 || click >= 7.3) {
            expected.push_back(click < 4.1 ? click : click - 3.2);
            clip.push_back(click < 4.1 ? 0 : 1);
        }
    }
    ASSERT_GT(expected.size(), 15u);
    for (const char *extension : {"vob", "mkv"}) {
        SCOPED_TRACE(extension);
        const std::string out = freshFolder() + "/removal." + extension;
        ASSERT_EQ(cutOrRemove(source, out, true, 4100000, 7300000, ""), MEDIA_OK);
        std::vector<double> clicks = fixture::clickTimes(out);
        ASSERT_EQ(clicks.size(), expected.size());
        const double start = fixture::decodeFrameTimes(out).at(0);
        for (double &click : clicks)
            click -= start;
        // Each clip's sound lies where its pictures show (within a picture, as every join keeps it),
        // and runs on unbroken: its clicks stay half a second apart to the sample.
        for (size_t i = 0; i < clicks.size(); ++i) {
            EXPECT_NEAR(clicks[i], expected[i], 0.04) << "click " << i;
            if (i > 0 && clip[i] == clip[i - 1]) {
                EXPECT_NEAR(clicks[i] - clicks[i - 1], 0.5, 0.001) << "click " << i;
            }
        }
    }
}

TEST(MpegSeams, PiecesCutAtAPointKeepEverySoundFrameOnceBesideItsPictures)
{
    // Each piece starts with the first picture at or after its point (its seam encoded from there); a
    // sound frame that starts between the point and that picture belongs to that piece (the
    // piece before ends with the sound that starts before the point), and the pieces join back whole.
    // Each point is such a frame's start.
    const std::string source = vcdSource();
    const std::vector<std::string> sourceFrames = fixture::packetHashes(source, "audio");
    const std::vector<double> soundTimes = fixture::packetDecodeTimes(source, "audio");
    const std::vector<double> pictures = fixture::decodeFrameTimes(source);
    ASSERT_EQ(std::set<std::string>(sourceFrames.begin(), sourceFrames.end()).size(), sourceFrames.size());
    ASSERT_EQ(soundTimes.size(), sourceFrames.size());
    ASSERT_GT(pictures.size(), 100u);
    const double fileStart = std::min(pictures.front(), soundTimes.front());
    // Sound frames past 1 s and before the last second that start 4 ms or more before a picture.
    std::vector<size_t> points;
    for (size_t i = 0; i < soundTimes.size() && points.size() < 3; ++i) {
        const double t = soundTimes[i] - fileStart;
        const auto next = std::lower_bound(pictures.begin(), pictures.end(), soundTimes[i]);
        if (t > 1.0 + 1.5 * double(points.size()) && t < 5.0 && next != pictures.end() &&
            *next - soundTimes[i] > 0.004)
            points.push_back(i);
    }
    ASSERT_EQ(points.size(), 3u);
    for (size_t i : points) {
        SCOPED_TRACE("point at sound frame " + std::to_string(i));
        const int64_t at = int64_t(std::floor((soundTimes[i] - fileStart) * 1e6));
        const std::string folder = freshFolder();
        const std::string before = folder + "/before.mpg", after = folder + "/after.mpg";
        ASSERT_EQ(cutOrRemove(source, before, false, 0, at, ""), MEDIA_OK);
        ASSERT_EQ(cutOrRemove(source, after, false, at, 0, ""), MEDIA_OK);
        std::vector<std::string> frames = fixture::packetHashes(before, "audio");
        EXPECT_EQ(frames.size(), i);
        const std::vector<std::string> rest = fixture::packetHashes(after, "audio");
        frames.insert(frames.end(), rest.begin(), rest.end());
        EXPECT_EQ(frames, sourceFrames);
        // Joined back (by copy), every frame once.
        const std::string joined = folder + "/joined.mpg";
        ASSERT_EQ(join({Clip{before}, Clip{after}}, joined), MEDIA_OK);
        EXPECT_EQ(fixture::packetHashes(joined, "audio"), sourceFrames);
        // The first sound frame after the point lies before the piece's first picture as in the source.
        const double sourceLead =
            *std::lower_bound(pictures.begin(), pictures.end(), soundTimes[i]) - soundTimes[i];
        const std::vector<double> afterSound = fixture::packetDecodeTimes(after, "audio");
        const std::vector<double> afterPictures = fixture::decodeFrameTimes(after);
        ASSERT_FALSE(afterSound.empty());
        ASSERT_FALSE(afterPictures.empty());
        EXPECT_NEAR(afterPictures.front() - afterSound.front(), sourceLead, 0.001);
    }
}
