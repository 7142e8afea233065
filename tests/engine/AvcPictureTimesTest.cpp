// Presentation times of H.264 pictures from their order: a program stream of small pictures with
// B-frames in a pyramid, whose demuxer times only some packets (and gives some a neighbour's times).
#include "engine/AvcPictureTimes.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <vector>

using engine::AvcPictureTimes;
using namespace enginetest;

namespace {

struct Stream
{
    engine::AvcConfiguration configuration;
    std::vector<engine::PacketPtr> packets; // the video's, in decode order
    int delay = 0;
    int64_t frameTicks = 1;
};

Stream readStream(const std::string &path)
{
    Stream stream;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return stream;
    avformat_find_stream_info(format, nullptr);
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVStream *s = format->streams[video];
        stream.delay = s->codecpar->video_delay;
        stream.frameTicks = av_rescale_q(1, av_inv_q(s->avg_frame_rate), s->time_base);
        for (engine::PacketPtr packet = engine::makePacket(); av_read_frame(format, packet.get()) >= 0;
             packet = engine::makePacket())
            if (packet->stream_index == video) {
                stream.configuration.addFromPacket(packet->data, size_t(packet->size), 0);
                stream.packets.push_back(std::move(packet));
            }
    }
    avformat_close_input(&format);
    return stream;
}

// Feeds the first `count` packets and takes what comes out, flushed at the end.
std::vector<engine::PacketPtr> timed(AvcPictureTimes &times, const Stream &stream, size_t count)
{
    std::vector<engine::PacketPtr> out;
    for (size_t i = 0; i < count && times.push(stream.packets[i].get()); ++i)
        while (engine::PacketPtr p = times.pop())
            out.push_back(std::move(p));
    times.flush();
    while (engine::PacketPtr p = times.pop())
        out.push_back(std::move(p));
    return out;
}

} // namespace

TEST(AvcPictureTimes, GivesEachPictureTheTimeADecoderShowsItAt)
{
    fixture::Spec spec; // as the in-band sets' untimed program stream
    spec.width = 320;
    spec.height = 180;
    spec.duration = 12.0;
    spec.gopSize = 50;
    spec.bFrames = 3;
    spec.audio[0].codec = "mp2";
    spec.audio[0].clickEvery = 1.0;
    const Stream stream = readStream(sharedFixture("untimed-h264-b3.mpg", spec));
    ASSERT_EQ(stream.packets.size(), 300u);
    ASSERT_EQ(stream.delay, 2);
    const int64_t frame = stream.frameTicks;
    const int64_t firstDts = stream.packets.front()->dts;

    // Read whole: in decode order, each a frame after the one before, shown in picture order two
    // places on (the decode time of the packet that lets it out), the last two a frame apart after the
    // last decode time. A time a packet came with in its place is kept.
    AvcPictureTimes times;
    ASSERT_TRUE(times.setUp(stream.configuration, 0, stream.delay, frame)) << times.why();
    std::vector<engine::PacketPtr> out = timed(times, stream, stream.packets.size());
    EXPECT_EQ(times.why(), "");
    ASSERT_EQ(out.size(), 300u);
    std::vector<int64_t> shown;
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i]->dts, firstDts + int64_t(i) * frame) << "packet " << i;
        EXPECT_GE(out[i]->pts, out[i]->dts) << "packet " << i;
        shown.push_back(out[i]->pts);
    }
    std::sort(shown.begin(), shown.end());
    for (size_t k = 0; k < shown.size(); ++k)
        ASSERT_EQ(shown[k], firstDts + int64_t(k + 2) * frame) << "picture " << k;

    // Stopped early: the pictures still held come out with the times they came with, else a frame
    // apart, and those let out before are as above.
    AvcPictureTimes stopped;
    ASSERT_TRUE(stopped.setUp(stream.configuration, 0, stream.delay, frame));
    size_t given = 100; // the first after it that came with its own times in place
    while (given < 300 && (stream.packets[given]->pts == AV_NOPTS_VALUE ||
                           stream.packets[given]->dts != firstDts + int64_t(given) * frame))
        ++given;
    ASSERT_LT(given, 300u) << "no timed packet after the first 100";
    const std::vector<engine::PacketPtr> part = timed(stopped, stream, given + 1);
    EXPECT_EQ(stopped.why(), "");
    ASSERT_EQ(part.size(), given + 1);
    EXPECT_EQ(part.back()->pts, stream.packets[given]->pts);
    size_t differ = 0;
    for (size_t i = 0; i < part.size(); ++i)
        differ += part[i]->pts != out[i]->pts;
    EXPECT_LE(differ, size_t(stream.delay));

    // Without any time but the first decode time, the same; unless the stream says it reorders fewer
    // pictures than it does.
    Stream bare;
    bare.configuration = stream.configuration;
    for (const engine::PacketPtr &packet : stream.packets) {
        bare.packets.push_back(engine::makePacket());
        ASSERT_EQ(av_packet_ref(bare.packets.back().get(), packet.get()), 0);
        bare.packets.back()->pts = AV_NOPTS_VALUE;
        if (bare.packets.size() > 1)
            bare.packets.back()->dts = AV_NOPTS_VALUE;
    }
    AvcPictureTimes untimed;
    ASSERT_TRUE(untimed.setUp(bare.configuration, 0, stream.delay, frame));
    const std::vector<engine::PacketPtr> again = timed(untimed, bare, bare.packets.size());
    EXPECT_EQ(untimed.why(), "");
    ASSERT_EQ(again.size(), out.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(again[i]->pts, out[i]->pts) << "packet " << i;
    AvcPictureTimes shallow;
    ASSERT_TRUE(shallow.setUp(bare.configuration, 0, 1, frame));
    timed(shallow, bare, bare.packets.size());
    EXPECT_EQ(shallow.why(), "pictures reordered further than the stream says");
}
