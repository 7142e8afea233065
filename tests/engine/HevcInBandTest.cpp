// An HEVC stream with start codes: the sets read from it frame their units as its packets do, go in
// after an access unit delimiter (which stays first), and a clean random access picture becomes a
// broken link in every slice. Its sequence sets tell the picture size, in band or beside a packet.
#include "engine/HevcConfiguration.h"

#include <gtest/gtest.h>

#include <vector>

using engine::HevcConfiguration;

TEST(HevcConfiguration, PutsSetsBackInBandBehindTheDelimiter)
{
    const std::vector<uint8_t> vps = {0x40, 0x01, 0x0c}, sps = {0x42, 0x01, 0x01, 0x21, 0x60},
                               pps = {0x44, 0x01, 0xc1};
    std::vector<uint8_t> extradata;
    for (const auto *nal : {&vps, &sps, &pps}) {
        extradata.insert(extradata.end(), {0, 0, 0, 1});
        extradata.insert(extradata.end(), nal->begin(), nal->end());
    }
    HevcConfiguration configuration;
    configuration.parseAnnexB(extradata.data(), extradata.size());
    EXPECT_TRUE(configuration.hasSequenceSet());
    EXPECT_EQ(configuration.nalLengthSize(), 0);
    EXPECT_TRUE(configuration.highTier()); // the tier flag of the sequence set's profile
    EXPECT_EQ(configuration.parameterSets(), extradata);

    // A delimiter, then a CRA picture in two slices.
    std::vector<uint8_t> cra = {0,    0,    0,    1, 0x46, 0x01, 0x50, 0,    0,   1,
                                0x2a, 0x01, 0xaf, 0, 0,    1,    0x2a, 0x01, 0x80};
    EXPECT_FALSE(HevcConfiguration::holdsIdr(cra.data(), cra.size(), 0));
    AVPacket *packet = av_packet_alloc();
    ASSERT_EQ(av_new_packet(packet, int(cra.size())), 0);
    std::copy(cra.begin(), cra.end(), packet->data);
    packet->pts = 7;
    const size_t at = engine::NalFraming::delimiterSize(packet->data, size_t(packet->size), 0, true);
    EXPECT_EQ(at, 7u);
    engine::PacketPtr with = HevcConfiguration::withSets(packet, configuration.parameterSets(), at);
    ASSERT_TRUE(with);
    HevcConfiguration::markBrokenLink(with->data, size_t(with->size), 0);
    std::vector<uint8_t> expected(cra.begin(), cra.begin() + 7);
    expected.insert(expected.end(), extradata.begin(), extradata.end());
    expected.insert(expected.end(), {0, 0, 1, 0x24, 0x01, 0xaf, 0, 0, 1, 0x24, 0x01, 0x80});
    EXPECT_EQ(std::vector<uint8_t>(with->data, with->data + with->size), expected);
    EXPECT_EQ(with->pts, 7);
    av_packet_free(&packet);
}

TEST(HevcConfiguration, ReadsThePictureSizeOfSequenceSetsInBandAndBesideAPacket)
{
    // libx265's sets for 1600x900: 904 rows coded (whole coding units), a conformance window of 900;
    // the sequence set's profile holds emulation prevention bytes.
    const std::vector<uint8_t> vps = {0x40, 0x01, 0x0c, 0x01, 0xff, 0xff, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00,
                                      0x90, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x78, 0x95, 0x98, 0x09};
    const std::vector<uint8_t> sps = {0x42, 0x01, 0x01, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00, 0x90, 0x00,
                                      0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x78, 0xa0, 0x03, 0x20, 0x80,
                                      0x38, 0x9f, 0x79, 0x65, 0x66, 0x92, 0x4c, 0xaf, 0x01, 0x68, 0x08,
                                      0x00, 0x00, 0x03, 0x00, 0x08, 0x00, 0x00, 0x03, 0x00, 0xc8, 0x40};
    const std::vector<uint8_t> pps = {0x44, 0x01, 0xc1, 0x72, 0xb4, 0x62, 0x40};
    const HevcConfiguration::Size size{1600, 904, 1600, 900};
    HevcConfiguration::Size read;
    ASSERT_TRUE(HevcConfiguration::readSize(sps.data(), sps.size(), read));
    EXPECT_EQ(read, size);
    // Cut off inside the size, and not a sequence set: unreadable.
    EXPECT_FALSE(HevcConfiguration::readSize(sps.data(), 20, read));
    EXPECT_FALSE(HevcConfiguration::readSize(pps.data(), pps.size(), read));

    // In band, after start codes, before a slice.
    std::vector<uint8_t> key;
    for (const auto *nal : {&vps, &sps, &pps}) {
        key.insert(key.end(), {0, 0, 0, 1});
        key.insert(key.end(), nal->begin(), nal->end());
    }
    key.insert(key.end(), {0, 0, 1, 0x26, 0x01, 0xaf});
    AVPacket *packet = av_packet_alloc();
    ASSERT_EQ(av_new_packet(packet, int(key.size())), 0);
    std::copy(key.begin(), key.end(), packet->data);
    EXPECT_EQ(HevcConfiguration::packetSizes(packet, 0), std::vector<HevcConfiguration::Size>{size});

    // A slice with 4-byte lengths, and beside it a new hvcC record (as a demuxer hands a new sample
    // description): the record's sets count, the slice's bytes read as lengths do not.
    const std::vector<uint8_t> slice = {0, 0, 0, 3, 0x26, 0x01, 0xaf};
    av_packet_unref(packet);
    ASSERT_EQ(av_new_packet(packet, int(slice.size())), 0);
    std::copy(slice.begin(), slice.end(), packet->data);
    EXPECT_TRUE(HevcConfiguration::packetSizes(packet, 4).empty());
    std::vector<uint8_t> record(23, 0);
    record[0] = 1;
    record[21] = 0xff; // lengths of 4 bytes
    record[22] = 3;
    for (const auto *nal : {&vps, &sps, &pps}) {
        record.insert(record.end(), {uint8_t(0x80 | ((*nal)[0] >> 1)), 0, 1, 0, uint8_t(nal->size())});
        record.insert(record.end(), nal->begin(), nal->end());
    }
    uint8_t *side = av_packet_new_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, record.size());
    ASSERT_TRUE(side);
    std::copy(record.begin(), record.end(), side);
    EXPECT_EQ(HevcConfiguration::packetSizes(packet, 4), std::vector<HevcConfiguration::Size>{size});
    HevcConfiguration configuration;
    ASSERT_TRUE(configuration.parse(record.data(), record.size()));
    EXPECT_EQ(configuration.sizes(), std::vector<HevcConfiguration::Size>{size});
    av_packet_free(&packet);
}
