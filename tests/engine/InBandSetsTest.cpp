// H.264 and HEVC as transport streams, M2TS and AVI carry them: start codes, the parameter sets in band.
// Cuts and removals copy the source's packets and encode only the seams, into the same container or into
// mp4 or Matroska, with the pictures and sound the whole range re-encoded would have.
#include "engine/EngineLog.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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
                    // Picture by picture as the whole range re-encoded (whose join of AVI clips loses
                    // the first picture of the second clip: there the stamped numbers above stand alone).
                    std::vector<int> reencoded = fixture::decodeAllFrameIndices(whole);
                    if (avi && removal)
                        reencoded = frames;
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

TEST(InBandSets, StreamsWithoutPresentationTimesAreReencodedWithTheReason)
{
    // AVI stores no presentation times: with B-frames, the pictures' order is not known before decoding
    // (without them, each shows when decoded).
    const std::string input = source("avi", "libx264", 3);
    const std::string out = freshFolder() + "/cut.avi";
    std::string log;
    ASSERT_EQ(traced(
                  [&] {
                      return convert(input, out, [](MEDIA_HANDLE h) {
                          return apiMediaConvertSetCutTime(h, 2300000, 8500000);
                      });
                  },
                  log),
              MEDIA_OK);
    EXPECT_NE(log.find("no smart cut (packets without timestamps)"), std::string::npos) << log;
    EXPECT_EQ(fixture::decodeErrors(out), "");
}
