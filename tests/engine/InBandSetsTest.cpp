// H.264 and HEVC as transport streams, M2TS and AVI carry them: start codes, the parameter sets in band.
// Cuts and removals copy the source's packets and encode only the seams, into the same container or into
// mp4 or Matroska, with the pictures and sound the whole range re-encoded would have.
#include "engine/EngineLog.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

using namespace enginetest;

namespace {

std::string source(const std::string &extension, const std::string &codec, int bFrames = 3)
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 12.0;
    spec.videoCodec = codec;
    spec.gopSize = 50;
    spec.bFrames = bFrames;
    spec.audio[0].codec = extension == "avi" ? "libmp3lame" : "ac3";
    return sharedFixture("inband-" + codec + "-b" + std::to_string(bFrames) + "." + extension, spec);
}

// Each container is a test of its own: all three run for minutes under the sanitizers.
class InBandContainers : public testing::TestWithParam<const char *>
{
};

} // namespace

TEST_P(InBandContainers, CutsAndRemovalsCopyAllButTheSeams)
{
    // 2.3-8.5 s: pictures 58-212, from the middle of a GOP. The removal of 4.1-7.3 s keeps 0-102 and
    // 183-299. Key frames every 2 s, three B-frames between references (AVI, which stores no
    // presentation times, none).
    {
        const char *container = GetParam();
        for (const char *codec : {"libx264", "libx265"}) {
            const bool avi = std::string(container) == "avi";
            if (avi && std::string(codec) == "libx265")
                continue; // not a kind AVI carries in the field
            const std::string input = source(container, codec, avi ? 0 : 3);
            for (const std::string extension :
                 {std::string(container), std::string("mp4"), std::string("mkv")}) {
                // Packets as the source's, in the output's framing: the source copied into that container.
                const std::string folder = freshFolder();
                const std::string reference = folder + "/reference." + extension;
                ASSERT_TRUE(fixture::copyCut(input, reference, 0));
                for (bool removal : {false, true}) {
                    SCOPED_TRACE(std::string(codec) + " " + container + " into " + extension +
                                 (removal ? ", removal" : ", cut"));
                    auto runJob = [&](const std::string &out, const char *encoder) {
                        if (removal)
                            return join({Clip{input, 0, 4100000}, Clip{input, 7300000, 0}}, out,
                                        [&](MEDIA_HANDLE h) {
                                            return *encoder ? apiMediaJoinSetVideoCodec(h, encoder)
                                                            : apiMediaJoinSetVideoCodec(h, "copy");
                                        });
                        return convert(input, out, [&](MEDIA_HANDLE h) {
                            if (*encoder && apiMediaConvertSetVcodec(h, encoder) != MEDIA_OK)
                                return int(MEDIA_ERR_ARGUMENT);
                            return apiMediaConvertSetCutTime(h, 2300000, 8500000);
                        });
                    };
                    const std::string out = folder + (removal ? "/removal." : "/cut.") + extension;
                    const std::string whole =
                        folder + (removal ? "/removal-whole." : "/cut-whole.") + extension;
                    std::string log;
                    ASSERT_EQ(traced([&] { return runJob(out, ""); }, log), MEDIA_OK) << log;
                    EXPECT_EQ(log.find("re-encoded"), std::string::npos) << log;
                    ASSERT_EQ(runJob(whole, codec), MEDIA_OK);

                    const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
                    EXPECT_EQ(frames, removal ? concat(run(0, 102), run(183, 299)) : run(58, 212));
                    // Picture by picture as the whole range re-encoded.
                    const std::vector<int> reencoded = fixture::decodeAllFrameIndices(whole);
                    EXPECT_EQ(frames.size(), reencoded.size());
                    for (size_t i = 0; i < std::min(frames.size(), reencoded.size()); ++i)
                        ASSERT_EQ(frames[i], reencoded[i]) << "picture " << i;
                    EXPECT_EQ(fixture::decodeErrors(out), "");
                    // Only the pictures from a seam to the next key frame, and back from the last one
                    // before a seam, are not the source's.
                    EXPECT_GE(copiedPackets(reference, out) + (removal ? 30 : 60), frames.size());
                    const fixture::ProbeResult probe = fixture::probe(out);
                    ASSERT_TRUE(probe.ok) << probe.error;
                    ASSERT_EQ(probe.count("audio"), 1);
                    EXPECT_EQ(probe.ofType("audio").at(0).codecName, avi ? "mp3" : "ac3");
                    const double length = double(frames.size()) / 25;
                    EXPECT_NEAR(double(fixture::audioRmsWindows(out, 0.04).size()) * 0.04, length, 0.15);
                    EXPECT_GT(fixture::audioRms(out, 0.2, length - 0.2), 0.1);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InBandSets, InBandContainers, testing::Values("ts", "m2ts", "avi"));

namespace {

// H.264 with B-frames whose packets come without presentation times, with a click every second: AVI
// stores only decode times; a program stream of small pictures packs several in one packet and times
// only the first.
std::string untimedSource(const std::string &extension)
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 12.0;
    spec.gopSize = 50;
    spec.bFrames = 3;
    spec.audio[0].codec = extension == "avi" ? "libmp3lame" : "mp2";
    spec.audio[0].clickEvery = 1.0;
    return sharedFixture("untimed-h264-b3." + extension, spec);
}

class UntimedContainers : public testing::TestWithParam<const char *>
{
};

// `text` without the lines that hold any of `noise`.
std::string withoutLines(const std::string &text, const std::vector<std::string> &noise)
{
    std::string kept, line;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (std::none_of(noise.begin(), noise.end(),
                         [&](const std::string &n) { return line.find(n) != std::string::npos; }))
            kept += line + "\n";
    return kept;
}

} // namespace

TEST_P(UntimedContainers, CutsAndRemovalsCopyAllButTheSeamsWithThePicturesTimesFromTheirOrder)
{
    // As above: 2.3-8.5 s, and 4.1-7.3 s removed; and a join of 1.1-4.1 s and 7.3 s on, whose sound
    // starts before its first picture in AVI (below). The pictures' times come from their order, as a
    // decoder shows them: each kept picture a frame after the one before, in step with the sound as
    // when the whole range is re-encoded.
    const std::string container = GetParam();
    const std::string input = untimedSource(container);
    const std::vector<double> decodeTimes = fixture::packetDecodeTimes(input, "video");
    ASSERT_EQ(decodeTimes.size(), 300u);
    if (container == "mpg")
        ASSERT_GT(std::count_if(decodeTimes.begin(), decodeTimes.end(), [](double t) { return std::isnan(t); }),
                  30)
            << "the fixture no longer shows the quirk";
    std::vector<std::string> sourcePictures = fixture::pictureHashes(input);
    ASSERT_EQ(sourcePictures.size(), 300u);
    std::sort(sourcePictures.begin(), sourcePictures.end());
    // AVI shows each picture as many frames after its place as the stream reorders (two).
    const int late = container == "avi" ? 2 : 0;
    struct Job
    {
        const char *name;
        std::vector<Clip> ranges; // joined; none: the cut
        std::vector<int> kept;
        size_t encoded; // pictures the seams may encode at most
    };
    const Job jobs[] = {
        {"cut", {}, run(58 - late, 212 - late), 60},
        {"removal", {Clip{input, 0, 4100000}, Clip{input, 7300000, 0}},
         concat(run(0, 102 - late), run(183 - late, 299)), 30},
        {"ranges", {Clip{input, 1100000, 4100000}, Clip{input, 7300000, 0}},
         concat(run(28 - late, 102 - late), run(183 - late, 299)), 60}};
    const std::string folder = freshFolder();
    for (const std::string extension : {container, std::string("mp4"), std::string("mkv")}) {
        for (const Job &job : jobs) {
            SCOPED_TRACE(container + " into " + extension + ", " + job.name);
            auto runJob = [&](const std::string &out, const char *encoder) {
                if (!job.ranges.empty())
                    return join(job.ranges, out, [&](MEDIA_HANDLE h) {
                        return apiMediaJoinSetVideoCodec(h, *encoder ? encoder : "copy");
                    });
                return convert(input, out, [&](MEDIA_HANDLE h) {
                    if (*encoder && apiMediaConvertSetVcodec(h, encoder) != MEDIA_OK)
                        return int(MEDIA_ERR_ARGUMENT);
                    return apiMediaConvertSetCutTime(h, 2300000, 8500000);
                });
            };
            const std::string name = folder + "/" + job.name + "-" + extension;
            const std::string out = name + "." + extension, whole = name + "-whole." + extension;
            std::string log;
            ASSERT_EQ(traced([&] { return runJob(out, ""); }, log), MEDIA_OK) << log;
            EXPECT_EQ(log.find("re-encoded"), std::string::npos) << log;
            ASSERT_EQ(runJob(whole, "libx264"), MEDIA_OK);

            const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
            EXPECT_EQ(frames, job.kept);
            // Picture by picture as the whole range re-encoded, with no black slot before the first.
            EXPECT_EQ(fixture::decodeAllFrameIndices(whole), frames);
            // A program stream read back gives its small pictures misplaced times again (as the source's
            // do), of which ffmpeg's own muxing complains; the decoder must say nothing.
            const bool readBackUntimed = extension == "mpg";
            std::string errors = fixture::decodeErrors(out);
            if (readBackUntimed)
                errors = withoutLines(errors, {"non monotonically increasing dts", "Last message repeated"});
            EXPECT_EQ(errors, "");
            // The pictures from a seam to the next key frame, and back from the last one before a seam,
            // are encoded; every other one decodes to the source's picture.
            size_t same = 0;
            for (const std::string &hash : fixture::pictureHashes(out))
                same += std::binary_search(sourcePictures.begin(), sourcePictures.end(), hash);
            EXPECT_GE(same + job.encoded, frames.size());
            if (extension == container)
                EXPECT_GE(copiedPackets(input, out) + job.encoded, frames.size());

            const std::vector<double> times = fixture::decodeFrameTimes(out);
            ASSERT_EQ(times.size(), frames.size());
            // Across the seam of the removal too: both ranges start half a frame before a picture (in
            // AVI's frames, 7.3 s is 182.5), so the second clip's first picture follows a frame after.
            for (size_t i = 1; i < times.size() && !readBackUntimed; ++i)
                ASSERT_NEAR(times[i] - times[i - 1], 0.04, 0.002) << "picture " << i;
            // In step as the re-encoded range: each click as far from the first picture (within a
            // picture, and in AVI, which cannot say where MP3 sound starts, the MP3 encoder's lead-in).
            // Copied into AVI, the pictures keep the stream's reordering, so a player shows the first
            // two frames later than the re-encoded range's (coded in display order): the copy's sound
            // must start as much before them.
            const std::vector<double> wholeTimes = fixture::decodeFrameTimes(whole);
            ASSERT_FALSE(wholeTimes.empty());
            if (extension == "avi")
                EXPECT_NEAR(times.front() - wholeTimes.front(), late * 0.04, 0.002);
            std::vector<double> heard = fixture::clickTimes(out);
            const std::vector<double> expected = fixture::clickTimes(whole);
            // Re-encoded, a range from the file's start begins on its first picture, and the sound the
            // copy keeps before it (under AVI's reordering: the click at 0 s) is left out.
            while (!heard.empty() && heard.front() < times.front() - 0.001)
                heard.erase(heard.begin());
            ASSERT_EQ(heard.size(), expected.size());
            const double tolerance = 0.04 + (extension == "avi" ? 1105.0 / 48000 : 0) + 0.002;
            for (size_t i = 0; i < heard.size(); ++i)
                EXPECT_NEAR(heard[i] - times.front(), expected[i] - wholeTimes.front(), tolerance) << "click " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InBandSets, UntimedContainers, testing::Values("avi", "mpg"));

TEST(InBandSets, UntimedStreamsWhosePicturesOrderCannotBeReadAreReencodedWithTheReason)
{
    // Interlaced coding: the order of field pictures is not followed.
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 6.0;
    spec.gopSize = 50;
    spec.bFrames = 3;
    spec.interlaced = true;
    spec.audio[0].codec = "libmp3lame";
    const std::string input = sharedFixture("untimed-h264-interlaced.avi", spec);
    const std::string out = freshFolder() + "/cut.avi";
    std::string log;
    ASSERT_EQ(traced(
                  [&] {
                      return convert(input, out, [](MEDIA_HANDLE h) {
                          return apiMediaConvertSetCutTime(h, 2300000, 4500000);
                      });
                  },
                  log),
              MEDIA_OK);
    EXPECT_NE(log.find("no smart cut (packets without timestamps: their pictures' order cannot give them: "
                       "interlaced coding)"),
              std::string::npos)
        << log;
    EXPECT_EQ(fixture::decodeErrors(out), "");
    EXPECT_EQ(fixture::decodeAllFrameIndices(out), run(56, 110));
}
