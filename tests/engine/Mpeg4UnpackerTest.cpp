// libxvid's packed B-frames unpacked: a packet marked key is one a decoder can start on, whether the
// stream is read from its start or from the placeholder after a key frame (where a seek may land: the
// AVI index marks that slot key too).
#include "engine/InputFile.h"
#include "engine/Mpeg4Unpacker.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace enginetest;

namespace {

// The pictures `packets` decode into, straight through, by a fresh decoder; `intra` counts the I pictures.
int decode(const AVCodecParameters *parameters, const std::vector<const AVPacket *> &packets, int *intra = nullptr)
{
    engine::CodecContextPtr decoder(avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id)));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
        avcodec_open2(decoder.get(), decoder->codec, nullptr) < 0)
        return -1;
    engine::FramePtr frame(av_frame_alloc());
    int pictures = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            ++pictures;
            if (intra && frame->pict_type == AV_PICTURE_TYPE_I)
                ++*intra;
        }
    };
    for (const AVPacket *packet : packets) {
        avcodec_send_packet(decoder.get(), packet);
        receive();
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return pictures;
}

bool decodesAlone(const AVCodecParameters *parameters, const AVPacket *packet)
{
    return decode(parameters, {packet}) > 0;
}

// The packets the unpacker gives for `packets`, in order.
std::vector<engine::PacketPtr> unpackAll(engine::Mpeg4Unpacker &unpacker, const std::vector<engine::PacketPtr> &packets,
                                         size_t from)
{
    std::vector<engine::PacketPtr> out;
    for (size_t i = from; i < packets.size(); ++i) {
        engine::PacketPtr packet = engine::makePacket();
        av_packet_ref(packet.get(), packets[i].get());
        const int r = unpacker.unpack(packet.get());
        EXPECT_GE(r, 0);
        if (r > 0)
            out.push_back(std::move(packet));
    }
    return out;
}

} // namespace

TEST(Mpeg4Unpacker, MarksKeyOnlyThePacketsADecoderCanStartOn)
{
    // Grain, so that libxvid packs a B-frame with the key frame of the second GOP; its placeholder's
    // slot is marked key in the source.
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.videoCodec = "libxvid";
    spec.videoCodecTag = "XVID";
    spec.videoBitrate = 300000;
    spec.bFrames = 2;
    spec.noiseFromFrame = 0;
    spec.audio.clear();
    engine::InputFile input;
    ASSERT_EQ(input.open(sharedFixture("xvid-packed-grain.avi", spec)), MEDIA_OK);
    const AVCodecParameters *parameters = input.stream(input.videoStream())->codecpar;
    ASSERT_TRUE(engine::Mpeg4Unpacker::packed(parameters));
    std::vector<engine::PacketPtr> packets;
    for (engine::PacketPtr packet = engine::makePacket(); input.read(packet.get()) >= 0; packet = engine::makePacket())
        packets.push_back(std::move(packet));
    // The key frame packed with a B-frame, and the placeholder after it.
    size_t placeholder = 0;
    for (size_t i = 1; i < packets.size() && !placeholder; ++i)
        if ((packets[i]->flags & AV_PKT_FLAG_KEY) && engine::Mpeg4Unpacker::isPlaceholder(packets[i].get()))
            placeholder = i;
    ASSERT_GT(placeholder, 0u) << "no key frame packed with a B-frame";

    engine::Mpeg4Unpacker unpacker;
    ASSERT_EQ(unpacker.open(parameters), MEDIA_OK);
    const AVCodecParameters *unpacked = unpacker.parameters();
    // From the start: every picture in a packet of its own, the key frames (one a GOP) marked.
    const std::vector<engine::PacketPtr> all = unpackAll(unpacker, packets, 0);
    std::vector<const AVPacket *> straight;
    int keys = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        straight.push_back(all[i].get());
        if (!(all[i]->flags & AV_PKT_FLAG_KEY))
            continue;
        ++keys;
        EXPECT_TRUE(decodesAlone(unpacked, all[i].get())) << "packet " << i << " is marked key";
    }
    int intra = 0;
    EXPECT_EQ(decode(unpacked, straight, &intra), int(packets.size()));
    EXPECT_EQ(keys, intra);
    // From the placeholder on (a seek landed there): it holds no picture, and is not marked key.
    unpacker.reset();
    const std::vector<engine::PacketPtr> fromPlaceholder = unpackAll(unpacker, packets, placeholder);
    ASSERT_FALSE(fromPlaceholder.empty());
    EXPECT_FALSE(decodesAlone(unpacked, fromPlaceholder.front().get()));
    EXPECT_FALSE(fromPlaceholder.front()->flags & AV_PKT_FLAG_KEY);
}
