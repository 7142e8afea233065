// What phone, camera and other tools' files carry reaches the files the conversion (the editor's export,
// the cutters) and the join write: colour description, a picture format every player decodes, every
// picture an edit list shows, container tags, honest stream bit rates and the stream the file marks
// default. Written files are probed with ffprobe and decoded.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace enginetest;

namespace {

// A flat colour with strong saturation, so that reading it under the wrong primaries, transfer or
// matrix moves the centre's saturation or RGB value measurably in the tests below.
const fixture::Rgb kTeal{40, 170, 150}; // a saturated colour, where a wrong description shows

// 1 s of flat colour, 10-bit HEVC as phones record HDR: BT.2020 with HLG, or PQ with HDR10 light data.
fixture::Spec hdrSpec(const std::string &transfer)
{
    fixture::Spec spec;
    spec.duration = 1.0;
    spec.videoCodec = "libx265";
    spec.pixelFormat = "yuv420p10le";
    spec.colourPrimaries = "bt2020";
    spec.colourTransfer = transfer;
    spec.colourMatrix = "bt2020nc";
    spec.colourRange = "tv";
    // Only a PQ clip ("smpte2084") carries HDR10 light data; an HLG clip has none, which is why
    // the first test compares an output's side data with its own source's rather than with a fixed
    // list.
    spec.hdr10Light = transfer == "smpte2084";
    spec.background = kTeal;
    spec.stamp = false;
    spec.marker = false;
    return spec;
}

// Every caller names the same fixture, "hlg.mp4", so all HLG cases and both mixed joins use one
// clip, 1 s long.
std::string hlgClip()
{
    return sharedFixture("hlg.mp4", hdrSpec("arib-std-b67"));
}

std::string sdrClip()
{
    // Starts from the HDR spec for its 1 s of teal and TV range, then replaces codec, depth,
    // primaries and matrix; with a "bt709" transfer, hdr10Light stays false, so this clip carries
    // no light data.
    fixture::Spec spec = hdrSpec("bt709");
    spec.videoCodec = "libx264";
    spec.pixelFormat = "";
    spec.colourPrimaries = "bt709";
    spec.colourMatrix = "bt709";
    return sharedFixture("sdr709.mp4", spec);
}

// Returns the setter's result unchanged; the lead-in test takes a result above 0 as success before
// it sets the cut range.
int videoCodec(MEDIA_HANDLE h, const char *codec)
{
    return apiMediaConvertSetVcodec(h, codec);
}

// The widest step between consecutive picture times, in frames of 0.04 s (one frame at 25 per
// second), rounded so a millisecond of jitter still counts as one. Example: 0, 0.04, 0.12 gives a
// widest step of 0.08, that is 2 frames; fewer than two times give 0.
int largestGapInFrames(const std::vector<double> &times)
{
    double gap = 0;
    for (size_t i = 1; i < times.size(); ++i)
        gap = std::max(gap, times[i] - times[i - 1]);
    return int(std::lround(gap / 0.04));
}

} // namespace

TEST(ColourDescription, EveryJobWritesTheDescriptionOfItsPicturesWithTheirLightData)
{
    struct Case
    {
        const char *what;
        std::string clip;
        bool join;
        uint64_t end;      // a trimmed clip re-encodes a join
        const char *codec; // empty: as the source
        const char *extension;
    };
    const std::string pq = sharedFixture("pq.mkv", hdrSpec("smpte2084"));
    // Two joins of HLG (one with a first clip trimmed to 0.8 s, one re-encoded to H.264) and two
    // of PQ, so that the re-encoded, trimmed and Matroska paths each meet a description they must
    // carry over.
    const Case cases[] = {
        {"join, a trimmed clip", hlgClip(), true, 800000, "", "mp4"},
        {"join, to H.264", hlgClip(), true, 0, "h264", "mp4"},
        {"join of PQ", pq, true, 800000, "", "mkv"},
        {"conversion of PQ", pq, false, 0, "h264", "mkv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The transfer and side data expected come from the source's own probe, so HLG and PQ
        // cases share one set of checks.
        const fixture::ProbeStream source = fixture::probe(c.clip).ofType("video").at(0);
        const std::string out = freshFolder() + "/described." + c.extension;
        const int r = c.join ? join({{c.clip, 0, c.end}, {c.clip}}, out,
                                    [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, c.codec); })
                             : convert(c.clip, out, [&](MEDIA_HANDLE h) { return videoCodec(h, c.codec); });
        // The helpers report success differently: a conversion returns 1, a join MEDIA_OK, so the
        // value expected follows the job.
        ASSERT_EQ(r, c.join ? MEDIA_OK : 1);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        const fixture::ProbeStream video = probe.ofType("video").at(0);
        EXPECT_EQ(video.colorPrimaries, "bt2020");
        EXPECT_EQ(video.colorTransfer, source.colorTransfer);
        EXPECT_EQ(video.colorSpace, "bt2020nc");
        EXPECT_EQ(video.colorRange, "tv");
        // Even a re-encode to H.264 must keep the 10-bit depth: dropping to 8 bits while keeping a
        // BT.2020 description is what this line catches.
        EXPECT_EQ(video.pixFmt, "yuv420p10le");
        EXPECT_EQ(video.sideDataTypes, source.sideDataTypes);
    }
}

TEST(ColourDescription, ClipsDescribedOtherwiseAreConvertedToTheFirstClipsDescription)
{
    const std::string out = freshFolder() + "/mixed.mp4";
    // The SDR clip leads, so the whole join must be described as BT.709 and the HLG clip converted
    // into it.
    ASSERT_EQ(join({{sdrClip()}, {hlgClip()}}, out,
                   [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "h264"); }),
              MEDIA_OK);
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    const fixture::ProbeStream video = probe.ofType("video").at(0);
    EXPECT_EQ(video.colorPrimaries, "bt709");
    EXPECT_EQ(video.colorTransfer, "bt709");
    EXPECT_EQ(video.colorSpace, "bt709");

    // The HLG clip's picture as a correct conversion to BT.709 shows it, and as it would look if its
    // values were read as SDR (what an untagged or unconverted join shows).
    const auto converted = fixture::decodeFrameAt(
        hlgClip(), 0.5,
        "zscale=pin=bt2020:tin=arib-std-b67:min=bt2020nc:rin=tv:p=bt709:t=bt709:m=bt709:r=tv,format=yuv444p");
    const auto misread = fixture::decodeFrameAt(hlgClip(), 0.5, "setparams=colorspace=bt709,format=yuv444p");
    // Each clip lasts 1 s, so 1.5 s of the join is the middle of the HLG clip and 0.5 s the middle
    // of the SDR one.
    const auto joined = fixture::decodeFrameAt(out, 1.5);
    ASSERT_TRUE(converted && misread && joined);
    const double expected = fixture::centreSaturation(*converted);
    // The misread picture must differ from the converted one by more than 0.08, so that the 0.03
    // tolerance below can only pass a real conversion.
    ASSERT_GT(std::fabs(fixture::centreSaturation(*misread) - expected), 0.08)
        << "the fixture tells them apart";
    EXPECT_NEAR(fixture::centreSaturation(*joined), expected, 0.03);
    // The first clip is written as it is.
    const auto first = fixture::decodeFrameAt(sdrClip(), 0.5);
    const auto joinedFirst = fixture::decodeFrameAt(out, 0.5);
    ASSERT_TRUE(first && joinedFirst);
    EXPECT_NEAR(fixture::centreSaturation(*joinedFirst), fixture::centreSaturation(*first), 0.02);

    // Led by the HDR clip, the join stays HDR at its depth, the SDR clip converted into it.
    const std::string hdrFirst = freshFolder() + "/hdr-first.mp4";
    // The same two clips in the other order: now the HLG clip leads and sets the description and
    // depth.
    ASSERT_EQ(join({{hlgClip()}, {sdrClip()}}, hdrFirst,
                   [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "h264"); }),
              MEDIA_OK);
    const fixture::ProbeStream led = fixture::probe(hdrFirst).ofType("video").at(0);
    EXPECT_EQ(led.colorPrimaries, "bt2020");
    EXPECT_EQ(led.colorTransfer, "arib-std-b67");
    EXPECT_EQ(led.pixFmt, "yuv420p10le");
    // The SDR clip, stored inside the HLG join, is turned back to BT.709 by the same filter chain
    // as above; after two conversions it is allowed 0.04 against the SDR source.
    const auto sdrInHdr = fixture::decodeFrameAt(
        hdrFirst, 1.5,
        "zscale=pin=bt2020:tin=arib-std-b67:min=bt2020nc:rin=tv:p=bt709:t=bt709:m=bt709:r=tv,format=yuv444p");
    ASSERT_TRUE(sdrInHdr);
    EXPECT_NEAR(fixture::centreSaturation(*sdrInHdr), fixture::centreSaturation(*first), 0.04)
        << "shown as SDR again, the SDR clip looks as it did";
}

TEST(ColourDescription, AnUntaggedPalClipIsConvertedFromPalPrimaries)
{
    // A DVD's 576-line pictures, untagged as DVDs are: players read them with the 625-line (PAL)
    // primaries, whose red is BT.709's. Read with the 525-line ones, that red turns orange.
    fixture::Spec spec;
    spec.duration = 1.0;
    // Nothing but this 576-line height sets the untagged clip apart as 625-line material.
    spec.width = 720;
    spec.height = 576;
    spec.background = fixture::Rgb{220, 20, 20};
    spec.stamp = false;
    spec.marker = false;
    const std::string pal = sharedFixture("pal-red-untagged.mp4", spec);
    const std::string out = freshFolder() + "/hd-then-pal.mp4";
    ASSERT_EQ(join({{sdrClip()}, {pal}}, out, [](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, "h264"); }),
              MEDIA_OK);
    const auto asPal = fixture::decodeFrameAt(
        pal, 0.5, "zscale=pin=bt470bg:tin=smpte170m:min=bt470bg:rin=tv:p=bt709:t=bt709:m=bt709:r=tv,format=yuv444p");
    const auto asNtsc = fixture::decodeFrameAt(
        pal, 0.5, "zscale=pin=smpte170m:tin=smpte170m:min=smpte170m:rin=tv:p=bt709:t=bt709:m=bt709:r=tv,format=yuv444p");
    const auto joined = fixture::decodeFrameAt(out, 1.5);
    ASSERT_TRUE(asPal && asNtsc && joined);
    auto centre = [](const fixture::Image &image) { return image.pixel(image.width / 2, image.height / 2); };
    // The sum of absolute red, green and blue differences; the fixture must show a distance over
    // 20 between the two readings, and the join must land within 12 of the PAL one.
    auto distance = [](fixture::Rgb a, fixture::Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    ASSERT_GT(distance(centre(*asPal), centre(*asNtsc)), 20) << "the fixture tells them apart";
    EXPECT_LT(distance(centre(*joined), centre(*asPal)), 12);
}

TEST(PictureFormat, ReencodesToH264OrHevcWrite420AtTheSourcesDepthAndCopiesKeepTheSource)
{
    // Each source is 0.4 s of one codec and pixel format, named so that every case asking for it
    // shares the file.
    auto clip = [](const std::string &name, const char *codec, const char *format) {
        fixture::Spec spec;
        spec.duration = 0.4;
        spec.videoCodec = codec;
        spec.pixelFormat = format;
        return sharedFixture(name, spec);
    };
    const std::string mjpeg = clip("camera422.avi", "mjpeg", "yuvj422p");
    const std::string rgb = clip("screen-rgb.mkv", "png", "rgb24");
    const std::string tenBit = clip("phone10.mkv", "libx265", "yuv420p10le");
    const std::string h264of422 = clip("h264-422.mp4", "libx264", "yuv422p");
    struct Case
    {
        const char *what;
        std::string clip;
        bool join;
        const char *codec;
        const char *extension;
        const char *pixFmt;
        const char *profile;
    };
    // Re-encodes to H.264 or HEVC end in 4:2:0 at the source's depth (10-bit input gives High 10);
    // cases with an empty codec copy, and keep 4:2:2 with the High 4:2:2 profile.
    const Case cases[] = {
        {"camera MJPEG 4:2:2 to H.264", mjpeg, false, "h264", "mp4", "yuv420p", "High"},
        {"camera MJPEG 4:2:2 joined to H.264", mjpeg, true, "h264", "mp4", "yuv420p", "High"},
        {"RGB screen capture to H.264", rgb, false, "h264", "mp4", "yuv420p", "High"},
        {"RGB screen capture joined to H.264", rgb, true, "h264", "mp4", "yuv420p", "High"},
        {"10-bit stays 10-bit in H.264", tenBit, false, "h264", "mp4", "yuv420p10le", "High 10"},
        {"H.264 4:2:2 to HEVC", h264of422, false, "hevc", "mkv", "yuv420p", "Main"},
        {"a copy keeps 4:2:2", h264of422, false, "", "mkv", "yuv422p", "High 4:2:2"},
        {"a copying join keeps 4:2:2", h264of422, true, "", "mp4", "yuv422p", "High 4:2:2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = freshFolder() + "/out." + c.extension;
        const int r = c.join ? join({{c.clip}, {c.clip}}, out,
                                    [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, c.codec); })
                             : convert(c.clip, out, [&](MEDIA_HANDLE h) { return videoCodec(h, c.codec); });
        ASSERT_EQ(r, c.join ? MEDIA_OK : 1);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        EXPECT_EQ(probe.ofType("video").at(0).pixFmt, c.pixFmt);
        EXPECT_EQ(probe.ofType("video").at(0).profile, c.profile);
    }
}

TEST(PictureFormat, ThePixelShapeAContainerStatesWinsOverTheStreams)
{
    // A phone's 3GP: H.263 cannot say its pixels are square (it reads as 12:11), its container says so.
    // The probe and every job show the picture as players do, at its stored size, and a removal
    // re-encodes H.263 at a size its encoder takes.
    fixture::Spec spec;
    spec.width = 176;
    spec.height = 144;
    spec.fpsNum = 15;
    spec.gopSize = 15;
    spec.duration = 4.0;
    spec.videoCodec = "h263";
    const std::string source = sharedFixture("phone-h263.3gp", spec);
    // Opens the file through the engine and formats its stored size with the aspect it reports; a
    // failed open or info call gives "none". 176x144 with square pixels shows 11:9; with H.263's
    // 12:11 pixels it would show 192x144, that is 4:3.
    auto shown = [](const std::string &path) {
        MEDIA_HANDLE h = MediaOpen(path.c_str());
        VIDEO_STREAM_INFO v = {};
        const bool ok = h && MediaGetInfo(h, nullptr, &v) > 0;
        MediaClose(h);
        return ok ? std::to_string(v.width) + "x" + std::to_string(v.height) + " " + v.aspect : std::string("none");
    };
    EXPECT_EQ(shown(source), "176x144 11:9");
    const std::string folder = freshFolder();
    const struct
    {
        const char *what;
        bool removal;
        const char *codec;
        const char *name;
    } cases[] = {{"cut", false, "", "/cut.3gp"},
                 {"removal", true, "copy", "/removed.3gp"},
                 {"conversion", false, "libx264", "/converted.mp4"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = folder + c.name;
        // 1.03 to 2.63 s, in microseconds: with a key frame every 15 pictures at 15 per second,
        // that is every 1 s, so each edge falls inside a picture group and its seam has to be
        // encoded.
        ASSERT_EQ(cutOrRemove(source, out, c.removal, 1030000, 2630000, c.codec), MEDIA_OK);
        EXPECT_EQ(shown(out), "176x144 11:9");
        EXPECT_EQ(fixture::decodeErrors(out), "");
    }
}

TEST(LeadIn, EveryPictureAnEditListShowsIsWrittenByCopiesAndReencodes)
{
    // 4 s stamped 0..99 with a key frame every 2 s, cut by stream copy at 1.2 s: the file shows 70
    // pictures (stamps 30..99) from 0, decoded from the key frame 1.2 s before its start.
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.gopSize = 50;
    // 100 pictures over 4 s, 25 per second; a group of 50 puts key frames at 0 and 2 s, so the
    // copy cut at 1.2 s must decode from 0.
    const std::string whole = sharedFixture("leadin-source.mp4", spec);
    const std::string cut = freshFolder() + "/copy-cut.mp4";
    std::string error;
    ASSERT_TRUE(fixture::copyCut(whole, cut, 1.2, &error)) << error;
    ASSERT_EQ(fixture::decodeAllFrameIndices(cut), run(30, 99))
        << "the fixture shows what stream-copy cutters write";

    struct Case
    {
        const char *what;
        std::vector<Clip> clips; // one: a conversion of its range
        const char *codec;
        const char *extension;
        std::vector<int> pictures;
    };
    // Ranges are in the cut file's time: 0.4 to 1.6 s is 1.6 to 2.8 s of the source, stamps 40 to
    // 69; 0 to 1 s is stamps 30 to 54, 25 pictures.
    const Case cases[] = {
        {"whole-file copy", {{cut}}, "", "mp4", run(30, 99)},
        {"whole-file re-encode", {{cut}}, "h264", "mp4", run(30, 99)},
        {"into a container without edit lists", {{cut}}, "", "mkv", run(30, 99)},
        {"a range stays exact", {{cut, 400000, 1600000}}, "", "mp4", run(40, 69)},
        {"a range from the start stays exact", {{cut, 0, 1000000}}, "", "mp4", run(30, 54)},
        {"copying join", {{cut}, {whole}}, "", "mp4", concat(run(30, 99), run(0, 99))},
        {"join with the cut second", {{whole}, {cut}}, "", "mp4", concat(run(0, 99), run(30, 99))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = freshFolder() + "/out." + c.extension;
        // One clip means a conversion of the cut file over that clip's range; two or more go to a
        // join with the codec given.
        const int r =
            c.clips.size() > 1
                ? join(c.clips, out, [&](MEDIA_HANDLE h) { return apiMediaJoinSetVideoCodec(h, c.codec); })
                : convert(cut, out, [&](MEDIA_HANDLE h) {
                      const int set = videoCodec(h, c.codec);
                      // The range is set only after the codec setter succeeds; otherwise its
                      // result is returned, and the assertion below fails.
                      return set > 0 ? apiMediaConvertSetCutTime(h, int64_t(c.clips[0].start),
                                                                 int64_t(c.clips[0].end))
                                     : set;
                  });
        ASSERT_EQ(r, c.clips.size() > 1 ? MEDIA_OK : 1);
        EXPECT_EQ(fixture::decodeAllFrameIndices(out), c.pictures);
        const std::vector<double> times = fixture::decodeFrameTimes(out);
        ASSERT_FALSE(times.empty());
        // The first picture at 0 and no step wider than one frame: hidden lead-in pictures are
        // neither shown early nor held at a seam.
        EXPECT_NEAR(times.front(), 0.0, 0.001);
        EXPECT_EQ(largestGapInFrames(times), 1) << "no picture held at a seam";
    }
}

TEST(ContainerTags, RecordingDatePlaceAndTitleSurviveACutAConversionAndAJoin)
{
    const std::vector<std::pair<std::string, std::string>> tags = {
        {"creation_time", "2024-05-01T10:00:00.000000Z"},
        {"location", "+48.8577+002.2950/"},
        {"title", "Tower at noon"},
        {"artist", "Someone"},
        {"album", "Holidays"},
    };
    fixture::Spec android;
    android.duration = 2.0;
    android.tags = tags;
    android.videoTags = {{"language", "fra"}, {"creation_time", "2024-05-01T10:00:00.000000Z"}};
    android.audio[0].language = "fra";
    // The phone spec copies every Android tag and adds a QuickTime location key, so the mov case
    // must carry both kinds.
    fixture::Spec phone = android; // QuickTime keys, as a phone's mov holds its place
    phone.tags.push_back({"com.apple.quicktime.location.ISO6709", "+48.8577+002.2950+035.000/"});
    const std::string tagged = sharedFixture("tagged.mp4", android);
    const std::string quickTime = sharedFixture("tagged-quicktime.mov", phone);
    fixture::Spec plain;
    plain.duration = 1.0;
    const std::string untagged = sharedFixture("untagged.mp4", plain);

    struct Case
    {
        const char *what;
        std::function<int(const std::string &)> write;
        const char *extension;
        std::string source;
    };
    const Case cases[] = {
        {"a cut",
         [&](const std::string &out) {
             return convert(tagged, out,
                            [](MEDIA_HANDLE h) { return apiMediaConvertSetCutTime(h, 300000, 1500000); });
         },
         "mp4", tagged},
        {"a conversion",
         [&](const std::string &out) {
             return convert(tagged, out, [](MEDIA_HANDLE h) { return videoCodec(h, "hevc"); });
         },
         "mp4", tagged},
        {"a phone's QuickTime keys",
         [&](const std::string &out) {
             return convert(quickTime, out, [](MEDIA_HANDLE h) { return videoCodec(h, "h264"); });
         },
         "mov", quickTime},
        {"a join keeps the first clip's",
         [&](const std::string &out) {
             // A join reports MEDIA_OK; mapping it to 1 lets every case be checked against the
             // same value.
             return join({{tagged, 0, 1000000}, {untagged}}, out) == MEDIA_OK ? 1 : 0;
         },
         "mp4", tagged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = freshFolder() + "/tagged." + c.extension;
        ASSERT_EQ(c.write(out), 1);
        const fixture::ProbeResult source = fixture::probe(c.source), probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        // The source must carry at least as many tags as were asked for, so the loop below cannot
        // pass on a fixture that lost them.
        ASSERT_GE(source.tags.size(), tags.size());
        for (const auto &[key, value] : source.tags) {
            // Brand, version and encoder tags describe the writing muxer, not the recording, and
            // differ legitimately.
            if (key == "major_brand" || key == "minor_version" || key == "compatible_brands" ||
                key == "encoder")
                continue;
            // A missing tag shows as "(none)", so the failure names it instead of comparing an
            // empty string.
            EXPECT_EQ(probe.tags.count(key) ? probe.tags.at(key) : "(none)", value) << key;
        }
        for (const char *type : {"video", "audio"})
            EXPECT_EQ(probe.ofType(type).at(0).language, "fra") << type;
        // Only the first 19 characters, to the second, are compared: a writer may keep fewer
        // fractional digits or write the zone otherwise.
        EXPECT_EQ(probe.ofType("video").at(0).tags["creation_time"].substr(0, 19), "2024-05-01T10:00:00");
    }
}

TEST(StreamBitRate, EachStreamIsReportedAtTheRateOfItsOwnPackets)
{
    // Matroska gives no per-stream rates; the picture is noisy, so the file's rate is mostly video.
    fixture::Spec spec;
    spec.duration = 2.0;
    spec.noiseFromFrame = 0;
    const std::string path = sharedFixture("rates.mkv", spec);
    const double video = fixture::packetBitRate(path, "video"), audio = fixture::packetBitRate(path, "audio");
    // With video over five times audio, an audio rate taken from the whole file would be off by
    // more than 500%, far outside the 10% allowed below.
    ASSERT_GT(video, 5 * audio) << "the fixture's streams differ";

    MEDIA_HANDLE probe = MediaOpen(path.c_str());
    ASSERT_NE(probe, nullptr);
    AUDIO_STREAM_INFO a = {};
    VIDEO_STREAM_INFO v = {};
    ASSERT_GT(MediaGetInfo(probe, &a, &v), 0);
    MediaClose(probe);
    EXPECT_NEAR(a.bitrate, audio, 0.1 * audio);
    EXPECT_NEAR(v.bitrate, video, 0.1 * video);
}

TEST(DefaultVideoStream, TheStreamTheFileMarksDefaultIsUsedAndEveryVideoStreamIsListed)
{
    fixture::Spec spec;
    spec.duration = 0.4;
    // A second video stream of 320x180 is added and marked default, index 1; the first, as listed
    // below, is 160 wide.
    spec.moreVideoSizes = {{320, 180}};
    spec.defaultVideo = 1;
    const std::string path = sharedFixture("two-pictures.mkv", spec);
    ASSERT_EQ(fixture::probe(path).count("video"), 2);

    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, path.c_str()), 0);
    int count = 0;
    // Called with no array, the call only reports how many video streams there are; the second
    // call fills up to `count` entries.
    EXPECT_GT(apiMediaConvertGetVideoStreamInfo(h, &count, nullptr), 0);
    EXPECT_EQ(count, 2);
    VIDEO_STREAM_INFO listed[2] = {};
    count = 2;
    EXPECT_GT(apiMediaConvertGetVideoStreamInfo(h, &count, listed), 0);
    apiMediaConvertClose(h);
    EXPECT_EQ(listed[0].width, 160);
    EXPECT_EQ(listed[1].width, 320);

    const std::string converted = freshFolder() + "/default.mp4";
    ASSERT_EQ(convert(path, converted, [](MEDIA_HANDLE h) { return videoCodec(h, "h264"); }), 1);
    const std::string joined = freshFolder() + "/default-joined.mkv";
    ASSERT_EQ(join({{path}, {path}}, joined), MEDIA_OK);
    for (const std::string &out : {converted, joined}) {
        SCOPED_TRACE(out);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        // Each output keeps one video stream, the default one at 320 wide, not the first one the
        // file lists.
        EXPECT_EQ(probe.ofType("video")[0].width, 320);
    }
}
