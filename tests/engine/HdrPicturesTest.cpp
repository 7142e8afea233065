// HDR phone video (10-bit HEVC, BT.2020 with HLG, or PQ with HDR10's light data) keeps its colour
// through every job: copies, the pictures their seams encode and re-encodes say what the source's
// pictures say, in the container and in the bitstream, and a join never puts pictures of two colour
// descriptions under one. Written files are probed with ffprobe and decoded picture by picture.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace enginetest;

namespace {

// 3 s of 10-bit HEVC in hvc1 as phones record it, a key frame a second: HLG in a mov turned a quarter
// (a portrait recording), or PQ in an mp4 with mastering-display and light-level data.
fixture::Spec phoneSpec(bool pq)
{
    fixture::Spec spec;
    spec.duration = 3.0;
    spec.videoCodec = "libx265";
    spec.pixelFormat = "yuv420p10le";
    spec.colourPrimaries = "bt2020";
    spec.colourTransfer = pq ? "smpte2084" : "arib-std-b67";
    spec.colourMatrix = "bt2020nc";
    spec.colourRange = "tv";
    spec.hdr10Light = pq;
    spec.displayRotation = pq ? 0 : 90;
    spec.videoCodecTag = "hvc1";
    return spec;
}

std::string phoneClip(bool pq)
{
    return sharedFixture(pq ? "phone-pq.mp4" : "phone-hlg.mov", phoneSpec(pq));
}

} // namespace

TEST(HdrPictures, CopiesSeamsAndReencodesKeepTheColourAndLightOfEveryPicture)
{
    enum Job { Cut, Removal, Reencode, ToVp9 };
    struct Case
    {
        const char *what;
        Job job;
        // The pictures where a range starts in the output (a seam, or the file's first picture).
        std::vector<int> starts;
    };
    // Both cuts fall mid-GOP (seams at both ends); the removal keeps a range that starts mid-GOP.
    const Case cases[] = {
        {"cut, copied between seams", Cut, {0}},
        {"removal, copied between seams", Removal, {0, 33}},
        {"re-encoded to HEVC", Reencode, {0}},
        {"re-encoded to VP9", ToVp9, {0}},
    };
    for (const bool pq : {false, true}) {
        const std::string clip = phoneClip(pq);
        const fixture::ProbeStream source = fixture::probe(clip).ofType("video").at(0);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(pq ? "PQ: " : "HLG: ") + c.what);
            const bool copy = c.job == Cut || c.job == Removal;
            const std::string extension = c.job == ToVp9 ? "webm" : pq ? "mp4" : "mov";
            const std::string out = freshFolder() + "/out." + extension;
            const int r = c.job == Removal ? cutOrRemove(clip, out, true, 1320000, 2100000, "")
                          : c.job == Cut   ? cutOrRemove(clip, out, false, 500000, 2700000, "")
                                           : convert(clip, out, [&](MEDIA_HANDLE h) {
                                               return apiMediaConvertSetVcodec(h, c.job == ToVp9 ? "vp9" : "hevc");
                                           });
            ASSERT_EQ(r, c.job == Removal ? MEDIA_OK : 1);
            if (copy) {
                ASSERT_GT(copiedPackets(clip, out), 10u) << "copied between the seams";
            }

            const fixture::ProbeResult probe = fixture::probe(out);
            ASSERT_TRUE(probe.ok) << probe.error;
            const fixture::ProbeStream video = probe.ofType("video").at(0);
            EXPECT_EQ(video.colorPrimaries, "bt2020");
            EXPECT_EQ(video.colorTransfer, source.colorTransfer);
            EXPECT_EQ(video.colorSpace, "bt2020nc");
            EXPECT_EQ(video.colorRange, "tv");
            EXPECT_EQ(video.pixFmt, "yuv420p10le");
            if (copy) {
                EXPECT_EQ(video.codecTag, "hvc1");
                EXPECT_EQ(video.rotation, source.rotation);
            } else {
                EXPECT_EQ(video.rotation, 0) << "re-encoded upright";
            }
            // A container that carries the light data (Matroska, WebM) states the source's.
            if (c.job == ToVp9 && pq) {
                std::vector<std::string> types = video.sideDataTypes;
                std::sort(types.begin(), types.end());
                EXPECT_EQ(types,
                          (std::vector<std::string>{"Content light level metadata", "Mastering display metadata"}));
            }

            // The bitstream: every picture's own description, and HDR10's data where a coded sequence
            // starts (VP9 has no place for it: the container states it).
            const std::vector<fixture::PictureColour> pictures = fixture::pictureColours(out);
            ASSERT_FALSE(pictures.empty());
            for (size_t i = 0; i < pictures.size(); ++i) {
                SCOPED_TRACE("picture " + std::to_string(i));
                const fixture::PictureColour &p = pictures[i];
                ASSERT_EQ(p.primaries + "/" + p.transfer + "/" + p.matrix + "/" + p.range,
                          "bt2020/" + source.colorTransfer + "/bt2020nc/tv");
            }
            for (const int start : c.starts) {
                SCOPED_TRACE("range starting at picture " + std::to_string(start));
                ASSERT_LT(size_t(start), pictures.size());
                const bool light = pq && c.job != ToVp9;
                EXPECT_EQ(pictures[size_t(start)].masteringDisplay, light);
                EXPECT_EQ(pictures[size_t(start)].lightLevel, light);
            }
        }
    }
}

TEST(HdrPictures, AJoinOfClipsOfOneEncodingDescribedOtherwiseConvertsTheirPictures)
{
    // One recording's pictures, and a copy of them whose container alone describes them otherwise
    // (625-line primaries, as a tool that tags its files writes): the same encoding, so a copy of both
    // would put the second clip's pictures under the first's description. Read with the 525-line
    // primaries, the 625-line red turns orange.
    fixture::Spec spec;
    spec.duration = 1.0;
    spec.width = 640;
    spec.height = 360;
    spec.background = fixture::Rgb{220, 20, 20};
    spec.stamp = false;
    spec.marker = false;
    const std::string first = sharedFixture("red-untagged.mov", spec);
    const std::string folder = freshFolder();
    const std::string second = folder + "/red-pal.mov";
    ASSERT_TRUE(fixture::runFfmpeg({"-i", first, "-c", "copy", "-color_primaries", "bt470bg", "-color_trc",
                                    "smpte170m", "-colorspace", "bt470bg", "-movflags", "+write_colr", second}));
    ASSERT_EQ(fixture::probe(second).ofType("video").at(0).colorPrimaries, "bt470bg");

    const std::string out = folder + "/joined.mov";
    ASSERT_EQ(join({{first}, {second}}, out), MEDIA_OK);
    const auto asPal = fixture::decodeFrameAt(
        second, 0.5, "zscale=pin=bt470bg:tin=smpte170m:min=bt470bg:rin=tv:p=smpte170m:t=smpte170m:m=smpte170m:r=tv");
    const auto misread = fixture::decodeFrameAt(first, 0.5);
    const auto joined = fixture::decodeFrameAt(out, 1.5);
    ASSERT_TRUE(asPal && misread && joined);
    auto centre = [](const fixture::Image &image) { return image.pixel(image.width / 2, image.height / 2); };
    auto distance = [](fixture::Rgb a, fixture::Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    ASSERT_GT(distance(centre(*asPal), centre(*misread)), 20) << "the fixture tells them apart";
    EXPECT_LT(distance(centre(*joined), centre(*asPal)), 12);
}
