// An encoder's start-code packets become the length-prefixed packets mp4 and Matroska carry: in place
// where every start code is as long as a length, else in a new buffer; the NAL units are unchanged. A
// packet is disposable only when nothing refers to its picture and it carries no parameter set. A
// sequence set tells its chroma, depth and interlacing, and can be made to say another reordering.
#include "engine/AvcConfiguration.h"
#include "engine/FFmpeg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using engine::AvcConfiguration;

TEST(AvcConfiguration, RewritesAStartCodePacketWithLengths)
{
    struct Case
    {
        const char *name;
        std::vector<uint8_t> in, out;
        bool inPlace;
    };
    const Case cases[] = {
        {"four-byte start codes",
         {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x65, 9},
         {0, 0, 0, 3, 0x67, 1, 2, 0, 0, 0, 2, 0x65, 9},
         true},
        {"a three-byte start code after the first",
         {0, 0, 0, 1, 0x68, 7, 0, 0, 1, 0x65, 8, 9},
         {0, 0, 0, 2, 0x68, 7, 0, 0, 0, 3, 0x65, 8, 9},
         false},
        {"a three-byte start code first", {0, 0, 1, 0x41, 5}, {0, 0, 0, 2, 0x41, 5}, false},
        {"already length-prefixed", {0, 0, 0, 2, 0x41, 5}, {0, 0, 0, 2, 0x41, 5}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AVPacket *packet = av_packet_alloc();
        ASSERT_EQ(av_new_packet(packet, int(c.in.size())), 0);
        std::memcpy(packet->data, c.in.data(), c.in.size());
        packet->pts = 42;
        const uint8_t *before = packet->data;
        ASSERT_TRUE(AvcConfiguration::toLengthPrefixed(packet, 4));
        EXPECT_EQ(std::vector<uint8_t>(packet->data, packet->data + packet->size), c.out);
        EXPECT_EQ(packet->data == before, c.inPlace);
        EXPECT_EQ(packet->pts, 42);
        av_packet_free(&packet);
    }
}

TEST(AvcConfiguration, APictureIsDisposableOnlyWhenNothingRefersToItAndItCarriesNoSets)
{
    struct Case
    {
        const char *name;
        std::vector<uint8_t> packet;
        bool disposable;
    };
    const Case cases[] = {
        {"a B slice no picture refers to", {0, 0, 0, 2, 0x01, 7}, true},
        {"two such slices after an SEI",
         {0, 0, 0, 2, 0x06, 5, 0, 0, 0, 2, 0x01, 7, 0, 0, 0, 2, 0x01, 8},
         true},
        {"a reference P slice", {0, 0, 0, 2, 0x21, 7}, false},
        {"an IDR picture", {0, 0, 0, 2, 0x65, 7}, false},
        {"a non-reference slice with a sequence set", {0, 0, 0, 2, 0x67, 7, 0, 0, 0, 2, 0x01, 7}, false},
        {"a non-reference slice with a picture set", {0, 0, 0, 2, 0x68, 7, 0, 0, 0, 2, 0x01, 7}, false},
        {"no slice", {0, 0, 0, 2, 0x06, 5}, false},
        {"a length past the end", {0, 0, 0, 9, 0x01, 7}, false},
        {"a partial length at the end", {0, 0, 0, 2, 0x01, 7, 0, 0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AvcConfiguration::disposable(c.packet.data(), c.packet.size(), 4), c.disposable);
    }
}

namespace {

// libx264's sequence and picture sets (start codes) and one IDR picture for a 64 x 64 picture of `format`,
// interlaced or not.
struct Encoded
{
    std::vector<uint8_t> sets;
    std::vector<uint8_t> picture;
};

Encoded encodeOne(AVPixelFormat format, bool interlaced)
{
    Encoded out;
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContext *c = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!c)
        return out;
    c->width = c->height = 64;
    c->pix_fmt = format;
    c->time_base = {1, 25};
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | (interlaced ? AV_CODEC_FLAG_INTERLACED_DCT : 0);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "x264-params", "log=-1", 0);
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    if (avcodec_open2(c, codec, &options) == 0 && frame && packet) {
        out.sets.assign(c->extradata, c->extradata + c->extradata_size);
        frame->format = format;
        frame->width = frame->height = 64;
        frame->interlaced_frame = interlaced;
        frame->top_field_first = 1;
        if (av_frame_get_buffer(frame, 0) == 0) {
            const ptrdiff_t linesizes[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], 0};
            av_image_fill_black(frame->data, linesizes, format, AVCOL_RANGE_MPEG, 64, 64);
            frame->pts = 0;
            avcodec_send_frame(c, frame);
            avcodec_send_frame(c, nullptr);
            if (avcodec_receive_packet(c, packet) == 0)
                out.picture.assign(packet->data, packet->data + packet->size);
        }
    }
    av_dict_free(&options);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return out;
}

} // namespace

TEST(AvcConfiguration, ASequenceSetSaysTheReorderingItIsGivenAndStillDecodes)
{
    // The seams' sets are rewritten to hold back as many pictures as the source's; every other thing a
    // decoder reads of them stays, and FFmpeg's decoder reads the new count from them.
    struct Case
    {
        const char *name;
        AVPixelFormat format;
        bool interlaced;
        int chroma, depth;
    } cases[] = {
        {"4:2:0 8-bit", AV_PIX_FMT_YUV420P, false, 1, 8},
        {"interlaced", AV_PIX_FMT_YUV420P, true, 1, 8},
        {"4:2:2 10-bit", AV_PIX_FMT_YUV422P10, false, 2, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Encoded encoded = encodeOne(c.format, c.interlaced);
        ASSERT_FALSE(encoded.sets.empty() || encoded.picture.empty());
        AvcConfiguration sets;
        sets.addFromAnnexB(encoded.sets.data(), encoded.sets.size());
        ASSERT_EQ(sets.sequenceSets().size(), 1u);
        const AvcConfiguration::Nal &sps = sets.sequenceSets()[0];
        AvcConfiguration::Coding before;
        ASSERT_TRUE(AvcConfiguration::readCoding(sps, before));
        EXPECT_EQ(before.chroma, c.chroma);
        EXPECT_EQ(before.lumaDepth, c.depth);
        EXPECT_EQ(before.framesOnly, !c.interlaced);
        EXPECT_EQ(before.adaptiveFields, c.interlaced);
        EXPECT_EQ(before.reorder, 0);

        const AvcConfiguration::Nal rewritten = AvcConfiguration::withReorder(sps, 2);
        AvcConfiguration::Coding after;
        ASSERT_TRUE(AvcConfiguration::readCoding(rewritten, after));
        EXPECT_EQ(after.reorder, 2);
        EXPECT_GE(after.decodeBuffering, 2);
        EXPECT_EQ(AvcConfiguration::sequenceSetId(rewritten), AvcConfiguration::sequenceSetId(sps));
        EXPECT_EQ(AvcConfiguration::mismatch(sps, rewritten), nullptr);
        EXPECT_EQ(after.profile, before.profile);

        // FFmpeg decodes the picture with the rewritten set, and holds back what it says.
        std::vector<uint8_t> extradata = {0, 0, 0, 1};
        extradata.insert(extradata.end(), rewritten.begin(), rewritten.end());
        for (const AvcConfiguration::Nal &pps : sets.pictureSets()) {
            extradata.insert(extradata.end(), {0, 0, 0, 1});
            extradata.insert(extradata.end(), pps.begin(), pps.end());
        }
        const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext *d = avcodec_alloc_context3(h264);
        ASSERT_NE(d, nullptr);
        d->extradata = static_cast<uint8_t *>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(d->extradata, extradata.data(), extradata.size());
        d->extradata_size = int(extradata.size());
        d->thread_count = 1;
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        ASSERT_EQ(avcodec_open2(d, h264, nullptr), 0);
        ASSERT_EQ(av_new_packet(packet, int(encoded.picture.size())), 0);
        std::memcpy(packet->data, encoded.picture.data(), encoded.picture.size());
        EXPECT_EQ(avcodec_send_packet(d, packet), 0);
        EXPECT_EQ(avcodec_send_packet(d, nullptr), 0);
        EXPECT_EQ(avcodec_receive_frame(d, frame), 0);
        EXPECT_EQ(frame->format, c.format);
        EXPECT_EQ(d->has_b_frames, 2);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&d);

        // The set inside a seam's packet is replaced by the rewritten one; the rest stays.
        std::vector<uint8_t> prefixed = {0, 0, 0, uint8_t(sps.size())};
        prefixed.insert(prefixed.end(), sps.begin(), sps.end());
        prefixed.insert(prefixed.end(), {0, 0, 0, 2, 0x65, 7});
        AVPacket *seam = av_packet_alloc();
        ASSERT_EQ(av_new_packet(seam, int(prefixed.size())), 0);
        std::memcpy(seam->data, prefixed.data(), prefixed.size());
        ASSERT_TRUE(AvcConfiguration::replaceUnits(seam, 4, {{sps, rewritten}}));
        std::vector<uint8_t> expected = {0, 0, 0, uint8_t(rewritten.size())};
        expected.insert(expected.end(), rewritten.begin(), rewritten.end());
        expected.insert(expected.end(), {0, 0, 0, 2, 0x65, 7});
        EXPECT_EQ(std::vector<uint8_t>(seam->data, seam->data + seam->size), expected);
        av_packet_free(&seam);
    }
}

TEST(AvcConfiguration, SetsOfAnotherChromaDepthOrInterlacingDoNotPlayThrough)
{
    const Encoded plain = encodeOne(AV_PIX_FMT_YUV420P, false);
    AvcConfiguration a;
    a.addFromAnnexB(plain.sets.data(), plain.sets.size());
    ASSERT_EQ(a.sequenceSets().size(), 1u);
    for (auto [format, interlaced] : {std::pair{AV_PIX_FMT_YUV420P, true}, std::pair{AV_PIX_FMT_YUV422P, false},
                                      std::pair{AV_PIX_FMT_YUV420P10, false}}) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + (interlaced ? " interlaced" : ""));
        const Encoded other = encodeOne(format, interlaced);
        AvcConfiguration b;
        b.addFromAnnexB(other.sets.data(), other.sets.size());
        ASSERT_EQ(b.sequenceSets().size(), 1u);
        EXPECT_NE(AvcConfiguration::mismatch(a.sequenceSets()[0], b.sequenceSets()[0]), nullptr);
        EXPECT_EQ(AvcConfiguration::mismatch(b.sequenceSets()[0], b.sequenceSets()[0]), nullptr);
    }
}

TEST(AvcConfiguration, ReadsStartCodePacketsAndSetsCarriedInBand)
{
    // A High-profile sequence set (level 3.1), a picture set, an IDR slice; three- and four-byte codes.
    const std::vector<uint8_t> sps = {0x67, 0x64, 0x00, 0x1f, 0xac, 0xd9};
    const std::vector<uint8_t> pps = {0x68, 0xeb, 0xe3};
    std::vector<uint8_t> key = {0, 0, 0, 1, 0x09, 0xf0, 0, 0, 0, 1};
    key.insert(key.end(), sps.begin(), sps.end());
    key.insert(key.end(), {0, 0, 1});
    key.insert(key.end(), pps.begin(), pps.end());
    key.insert(key.end(), {0, 0, 1, 0x65, 0x88, 0x84, 0, 0}); // trailing zeros are no part of the slice
    const std::vector<uint8_t> bFrame = {0, 0, 0, 1, 0x09, 0xf0, 0, 0, 1, 0x01, 0x9e};

    EXPECT_TRUE(AvcConfiguration::holdsIdr(key.data(), key.size(), 0));
    EXPECT_TRUE(AvcConfiguration::holdsSequenceSet(key.data(), key.size(), 0));
    EXPECT_FALSE(AvcConfiguration::holdsIdr(bFrame.data(), bFrame.size(), 0));
    EXPECT_FALSE(AvcConfiguration::holdsSequenceSet(bFrame.data(), bFrame.size(), 0));
    EXPECT_TRUE(AvcConfiguration::disposable(bFrame.data(), bFrame.size(), 0));
    EXPECT_FALSE(AvcConfiguration::disposable(key.data(), key.size(), 0));

    // The sets of a key frame, read twice, are held once; the record takes the profile and level of the
    // sequence set, and gives the sets back after start codes.
    AvcConfiguration configuration;
    configuration.addFromPacket(key.data(), key.size(), 0);
    configuration.addFromPacket(key.data(), key.size(), 0);
    ASSERT_EQ(configuration.sequenceSets(), std::vector<AvcConfiguration::Nal>{sps});
    ASSERT_EQ(configuration.pictureSets(), std::vector<AvcConfiguration::Nal>{pps});
    const std::vector<uint8_t> sets = configuration.annexB();
    AvcConfiguration again;
    ASSERT_TRUE(again.parseAnnexB(sets.data(), sets.size()));
    EXPECT_EQ(again.annexB(), sets);
    const std::vector<uint8_t> record = again.write();
    ASSERT_GE(record.size(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 5),
              (std::vector<uint8_t>{1, 0x64, 0x00, 0x1f, 0xff}));
    EXPECT_FALSE(again.parseAnnexB(bFrame.data(), bFrame.size())); // no sequence set
}

TEST(AvcConfiguration, AnExpGolombCodeLongerThan32BitsMakesTheSetUnreadable)
{
    // A Baseline sequence set, 80 x 80, its id coded as `idZeros` zeros and a one (no stream codes
    // more than 31: a longer run is corrupt data, not an id of 0).
    auto sequenceSet = [](int idZeros) {
        std::string bits = std::string(idZeros, '0') + "1" + std::string(idZeros, '0');
        bits += "1"     // log2_max_frame_num_minus4 0
                "1"     // pic_order_cnt_type 0
                "1"     // log2_max_pic_order_cnt_lsb_minus4 0
                "010"   // max_num_ref_frames 1
                "0"     // gaps
                "00101" // width in macroblocks less one: 4
                "00101" // height
                "1"     // frames only
                "1"     // direct 8x8 inference
                "0"     // no cropping
                "0"     // no video usability information
                "1";    // stop bit
        while (bits.size() % 8)
            bits += '0';
        AvcConfiguration::Nal nal{0x67, 66, 0, 30};
        for (size_t i = 0; i < bits.size(); i += 8)
            nal.push_back(uint8_t(std::stoi(bits.substr(i, 8), nullptr, 2)));
        return nal;
    };
    AvcConfiguration::SequenceFields fields;
    ASSERT_TRUE(AvcConfiguration::readSequenceSet(sequenceSet(0), fields));
    EXPECT_EQ(fields.id, 0);
    EXPECT_EQ(fields.maxRefFrames, 1);
    EXPECT_FALSE(AvcConfiguration::readSequenceSet(sequenceSet(33), fields));
    EXPECT_EQ(AvcConfiguration::sequenceSetId(sequenceSet(40)), -1);
}
