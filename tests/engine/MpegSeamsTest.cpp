// MPEG-2 as DVDs and broadcasts carry it (GOPs of 15, B-pictures in open GOPs, progressive or
// interlaced): cuts and removals copy the source's packets and encode only the seams, with pictures,
// field order and sound the same as when the whole range is re-encoded.
#include "engine/EngineLog.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace enginetest;

namespace {

std::string dvdSource(bool interlaced)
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
    return sharedFixture(interlaced ? "dvd-interlaced.vob" : "dvd-progressive.vob", spec);
}

// Runs `job` with the engine's trace on; `log` gets what it wrote to standard error.
int traced(const std::function<int()> &job, std::string &log)
{
    const bool shown = engine::traceShown();
    engine::setTraceShown(true);
    testing::internal::CaptureStderr();
    const int result = job();
    log = testing::internal::GetCapturedStderr();
    engine::setTraceShown(shown);
    return result;
}

// How many of `out`'s video packets are the source's, byte for byte.
size_t copiedPackets(const std::string &source, const std::string &out)
{
    const std::vector<std::string> all = fixture::packetHashes(source, "video");
    const std::set<std::string> theirs(all.begin(), all.end());
    const std::vector<std::string> ours = fixture::packetHashes(out, "video");
    return size_t(std::count_if(ours.begin(), ours.end(), [&](const std::string &h) { return theirs.count(h); }));
}

} // namespace

TEST(MpegSeams, CutsAndRemovalsCopyAllButTheSeams)
{
    // 2.3-8.5 s: pictures 58-212, from the middle of a GOP whose key frame has B-pictures before it.
    // The removal of 4.1-7.3 s keeps 0-102 and 183-299.
    struct Job
    {
        const char *name;
        const char *extension;
        bool removal;
        std::vector<int> frames;
    };
    const Job jobs[] = {
        {"cut into vob", "vob", false, run(58, 212)},
        {"cut into mp4", "mp4", false, run(58, 212)},
        {"removal into vob", "vob", true, concat(run(0, 102), run(183, 299))},
    };
    for (bool interlaced : {false, true}) {
        const std::string source = dvdSource(interlaced);
        const std::string fieldOrder = fixture::probe(source).ofType("video").at(0).fieldOrder;
        ASSERT_EQ(fieldOrder, interlaced ? "tt" : "progressive");
        for (const Job &job : jobs) {
            SCOPED_TRACE(std::string(job.name) + (interlaced ? ", interlaced" : ", progressive"));
            // With no codec (the seams), and with the source's codec asked for (the whole range encoded).
            auto runJob = [&](const std::string &out, const char *codec) {
                if (job.removal)
                    return join({Clip{source, 0, 4100000}, Clip{source, 7300000, 0}}, out, [&](MEDIA_HANDLE h) {
                        return *codec ? apiMediaJoinSetVideoCodec(h, codec) : int(MEDIA_OK);
                    });
                return convert(source, out, [&](MEDIA_HANDLE h) {
                    if (*codec && apiMediaConvertSetVcodec(h, codec) != MEDIA_OK)
                        return int(MEDIA_ERR_ARGUMENT);
                    return apiMediaConvertSetCutTime(h, 2300000, 8500000);
                });
            };
            const std::string folder = freshFolder();
            const std::string out = folder + "/seams." + job.extension;
            const std::string whole = folder + "/whole." + job.extension;
            std::string log;
            ASSERT_EQ(traced([&] { return runJob(out, ""); }, log), MEDIA_OK) << log;
            EXPECT_EQ(log.find("re-encoded"), std::string::npos) << log;
            ASSERT_EQ(runJob(whole, "mpeg2video"), MEDIA_OK);

            const std::vector<int> frames = fixture::decodeAllFrameIndices(out);
            EXPECT_EQ(frames, job.frames);
            // Picture by picture as the whole range re-encoded.
            EXPECT_EQ(fixture::decodeAllFrameIndices(whole), frames);
            EXPECT_EQ(fixture::decodeErrors(out), "");
            // Only the pictures up to the first key frame after a seam, and the few after the last one
            // before it, are not the source's.
            EXPECT_GE(copiedPackets(source, out), frames.size() - (job.removal ? 30 : 20));
            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            EXPECT_EQ(probe.ofType("video").at(0).fieldOrder, fieldOrder);
            EXPECT_EQ(probe.ofType("video").at(0).width, 320);
            ASSERT_EQ(probe.count("audio"), 1);
            const double length = double(frames.size()) / 25;
            EXPECT_NEAR(probe.ofType("audio").at(0).duration, length, 0.15);
            EXPECT_GT(fixture::audioRms(out, 0.2, length - 0.2), 0.1);
        }
    }
}
