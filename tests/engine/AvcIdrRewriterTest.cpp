// The slice headers of libx264's open GOPs (B-frames in a pyramid, weighted prediction, reference list
// changes, memory commands), CABAC and CAVLC: each reads and writes back bit for bit, and the key frame
// made an IDR picture reads back as one, its slice data as it was.
#include "engine/AvcIdrRewriter.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <functional>
#include <vector>

using engine::AvcIdrRewriter;
using namespace enginetest;

namespace {

struct Stream
{
    engine::AvcConfiguration configuration;
    std::vector<engine::PacketPtr> packets; // the video's, in decode order
};

Stream readStream(const std::string &path)
{
    Stream stream;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return stream;
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        stream.configuration.parse(format->streams[video]->codecpar);
        for (engine::PacketPtr packet = engine::makePacket(); av_read_frame(format, packet.get()) >= 0;
             packet = engine::makePacket())
            if (packet->stream_index == video)
                stream.packets.push_back(std::move(packet));
    }
    avformat_close_input(&format);
    return stream;
}

// The slice NAL units of a length-prefixed packet.
std::vector<std::vector<uint8_t>> slices(const AVPacket *packet)
{
    std::vector<std::vector<uint8_t>> out;
    for (int at = 0; at + 4 < packet->size;) {
        const int length = packet->data[at] << 24 | packet->data[at + 1] << 16 | packet->data[at + 2] << 8 |
                           packet->data[at + 3];
        const uint8_t *nal = packet->data + at + 4;
        if ((nal[0] & 0x1f) == 1 || (nal[0] & 0x1f) == 5)
            out.emplace_back(nal, nal + length);
        at += 4 + length;
    }
    return out;
}

} // namespace

TEST(AvcIdrRewriter, ReadsAndWritesBackEverySliceHeaderAndMakesTheKeyFrameAnIdrPicture)
{
    for (const bool cavlc : {false, true}) {
        SCOPED_TRACE(cavlc ? "CAVLC" : "CABAC");
        fixture::Spec spec;
        spec.width = 160;
        spec.height = 90;
        spec.duration = 4.0;
        spec.gopSize = 50;
        spec.bFrames = 3;
        spec.x264Preset = "medium";
        spec.openGop = true;
        spec.cavlc = cavlc;
        spec.noiseFromFrame = 0;
        spec.audio.clear();
        const Stream stream =
            readStream(sharedFixture(std::string("avc-gop50-open") + (cavlc ? "-cavlc.mp4" : ".mp4"), spec));
        ASSERT_EQ(stream.packets.size(), 100u);
        AvcIdrRewriter rewriter;
        ASSERT_TRUE(rewriter.setUp(stream.configuration)) << rewriter.why();

        int modified = 0, marked = 0;
        for (const engine::PacketPtr &packet : stream.packets)
            for (const std::vector<uint8_t> &nal : slices(packet.get())) {
                AvcIdrRewriter::Slice slice;
                ASSERT_TRUE(rewriter.parseSlice(nal.data(), nal.size(), slice)) << rewriter.why();
                ASSERT_EQ(rewriter.writeSlice(slice), nal);
                modified += slice.modifies[0] || slice.modifies[1];
                marked += !slice.marking.empty();
            }
        // The headers hold what the rewrite changes.
        EXPECT_GT(modified, 10);
        EXPECT_GT(marked, 10);

        // The second key frame, an I picture at a recovery point, made an IDR picture.
        const auto key = std::find_if(stream.packets.begin() + 1, stream.packets.end(),
                                      [](const engine::PacketPtr &p) { return p->flags & AV_PKT_FLAG_KEY; });
        ASSERT_NE(key, stream.packets.end());
        for (auto p = stream.packets.begin(); p != key; ++p)
            ASSERT_TRUE(rewriter.pass(p->get())) << rewriter.why();
        {
            // Without its recovery point SEI message nothing promises that the pictures after it
            // need none before it.
            AvcIdrRewriter copy = rewriter;
            engine::PacketPtr bare = engine::makePacket();
            std::vector<uint8_t> data;
            for (const std::vector<uint8_t> &nal : slices(key->get())) {
                for (int shift = 24; shift >= 0; shift -= 8)
                    data.push_back(uint8_t(nal.size() >> shift));
                data.insert(data.end(), nal.begin(), nal.end());
            }
            ASSERT_EQ(av_new_packet(bare.get(), int(data.size())), 0);
            std::copy(data.begin(), data.end(), bare->data);
            EXPECT_FALSE(copy.start(bare.get()));
            EXPECT_NE(copy.why().find("recovery point"), std::string::npos) << copy.why();
        }
        const engine::PacketPtr idr = rewriter.start(key->get());
        ASSERT_TRUE(idr) << rewriter.why();
        const std::vector<std::vector<uint8_t>> before = slices(key->get()), after = slices(idr.get());
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            AvcIdrRewriter::Slice was, is;
            ASSERT_TRUE(rewriter.parseSlice(before[i].data(), before[i].size(), was));
            ASSERT_TRUE(rewriter.parseSlice(after[i].data(), after[i].size(), is)) << rewriter.why();
            EXPECT_EQ(was.nalType, 1);
            EXPECT_NE(was.frameNum, 0);
            EXPECT_EQ(is.nalType, 5);
            EXPECT_EQ(is.frameNum, 0);
            EXPECT_EQ(is.pocLsb, 0);
            EXPECT_EQ(is.idrPicId, 1);
            EXPECT_FALSE(is.noOutputOfPriorPics);
            EXPECT_FALSE(is.longTermReference);
            EXPECT_EQ(is.firstMb, was.firstMb);
            EXPECT_EQ(is.sliceType, was.sliceType);
            // The slice data, from where it starts (CABAC: byte-aligned; CAVLC: right after the header)
            // to the stop bit, is the source's.
            auto bitAt = [](const AvcIdrRewriter::Slice &s, size_t bit) {
                return (s.rbsp[bit / 8] >> (7 - bit % 8)) & 1;
            };
            const size_t wasBits = was.rbsp.size() * 8 - was.dataStart,
                         isBits = is.rbsp.size() * 8 - is.dataStart;
            ASSERT_GT(std::min(wasBits, isBits), 64u);
            // (CAVLC ends within its last byte, padded alike only where the shift allows it.)
            for (size_t bit = 0; bit < std::min(wasBits, isBits) - 8; ++bit)
                ASSERT_EQ(bitAt(is, is.dataStart + bit), bitAt(was, was.dataStart + bit)) << "bit " << bit;
        }
    }
}

namespace {

// Writes `source` again as `out` (mp4, its video only), each video packet (in decode order, counted
// from 0) replaced by what `edit` makes of it where that is not null.
bool rewriteVideo(const std::string &source, const std::string &out,
                  const std::function<engine::PacketPtr(int, const AVPacket *)> &edit)
{
    AVFormatContext *in = nullptr, *to = nullptr;
    if (avformat_open_input(&in, source.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
              avformat_alloc_output_context2(&to, nullptr, nullptr, out.c_str()) >= 0;
    const int video = ok ? av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    AVStream *stream = video >= 0 ? avformat_new_stream(to, nullptr) : nullptr;
    ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[video]->codecpar) >= 0;
    if (ok) {
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[video]->time_base;
        ok = avio_open(&to->pb, out.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(to, nullptr) >= 0;
    }
    int index = 0;
    for (engine::PacketPtr packet = engine::makePacket(); ok && av_read_frame(in, packet.get()) >= 0;
         av_packet_unref(packet.get())) {
        if (packet->stream_index != video)
            continue;
        engine::PacketPtr edited = edit(index++, packet.get());
        AVPacket *written = edited ? edited.get() : packet.get();
        written->stream_index = 0;
        av_packet_rescale_ts(written, in->streams[video]->time_base, stream->time_base);
        ok = av_interleaved_write_frame(to, written) >= 0;
    }
    ok = ok && av_write_trailer(to) >= 0;
    if (to && to->pb)
        avio_closep(&to->pb);
    avformat_free_context(to);
    avformat_close_input(&in);
    return ok;
}

} // namespace

TEST(AvcIdrRewriter, WhatItCannotFollowPassesOnceSettled)
{
    // A copy from an open GOP's key frame is checked while it is planned up to where its renumbering
    // settles; a memory command the rewrite of reference lists cannot follow met later (here one that
    // ends every long-term index, of which there are none: it changes no picture) goes through with
    // the counters changed, and the export keeps its seams, copies the rest and decodes cleanly.
    constexpr int kFps = 25, kFrames = 500;
    fixture::Spec spec;
    spec.width = 160;
    spec.height = 90;
    spec.duration = double(kFrames) / kFps;
    spec.gopSize = 250;
    spec.bFrames = 3;
    spec.x264Preset = "medium";
    spec.openGop = true;
    spec.noiseFromFrame = 0;
    const std::string plain = sharedFixture("avc-gop250-open.mp4", spec);
    const Stream stream = readStream(plain);
    ASSERT_EQ(stream.packets.size(), size_t(kFrames));
    AvcIdrRewriter parser;
    ASSERT_TRUE(parser.setUp(stream.configuration)) << parser.why();
    const std::string folder = freshFolder();
    const std::string source = folder + "/commands.mp4", out = folder + "/cut.mp4";
    int commands = 0;
    ASSERT_TRUE(rewriteVideo(plain, source, [&](int index, const AVPacket *packet) -> engine::PacketPtr {
        // Reference pictures well after the second key frame (250) and its renumbering's settling.
        std::vector<uint8_t> data;
        bool changed = false;
        for (int at = 0; at + 4 < packet->size;) {
            const int length = packet->data[at] << 24 | packet->data[at + 1] << 16 |
                               packet->data[at + 2] << 8 | packet->data[at + 3];
            const std::vector<uint8_t> nal(packet->data + at + 4, packet->data + at + 4 + length);
            at += 4 + length;
            AvcIdrRewriter::Slice slice;
            std::vector<uint8_t> written = nal;
            if (index >= 330 && index < 360 && (nal[0] & 0x1f) == 1 &&
                parser.parseSlice(nal.data(), nal.size(), slice) && slice.nalRefIdc != 0) {
                slice.adaptiveMarking = true;
                slice.marking.push_back({4, 0, 0});
                written = parser.writeSlice(slice);
                changed = true;
            }
            for (int shift = 24; shift >= 0; shift -= 8)
                data.push_back(uint8_t(written.size() >> shift));
            data.insert(data.end(), written.begin(), written.end());
        }
        if (!changed)
            return nullptr;
        ++commands;
        engine::PacketPtr edited = engine::makePacket();
        if (av_new_packet(edited.get(), int(data.size())) < 0 || av_packet_copy_props(edited.get(), packet) < 0)
            return nullptr;
        std::copy(data.begin(), data.end(), edited->data);
        return edited;
    }));
    ASSERT_GT(commands, 3);
    ASSERT_EQ(fixture::decodeErrors(source), "");

    std::string log;
    ASSERT_EQ(traced(
                  [&] {
                      return convert(source, out, [](MEDIA_HANDLE h) {
                          return apiMediaConvertSetCutTime(h, 203 * 1000000 / kFps, 440 * 1000000 / kFps);
                      });
                  },
                  log),
              MEDIA_OK)
        << log;
    EXPECT_EQ(log.find("no smart cut"), std::string::npos) << log;
    EXPECT_EQ(fixture::decodeAllFrameIndices(out), run(203, 439));
    EXPECT_EQ(fixture::decodeErrors(out), "");
    // From the key frame on, up to the tail's last B-frames, the pictures are the source's.
    const std::vector<std::string> ours = fixture::pictureHashes(out), theirs = fixture::pictureHashes(source);
    ASSERT_EQ(ours.size(), size_t(440 - 203));
    ASSERT_EQ(theirs.size(), size_t(kFrames));
    for (int frame = 250; frame < 440 - (spec.bFrames + 1); ++frame)
        ASSERT_EQ(ours[size_t(frame - 203)], theirs[size_t(frame)]) << "picture " << frame;
}
