// An HEVC stream with start codes: the sets read from it frame their units as its packets do, go in
// after an access unit delimiter (which stays first), and a clean random access picture becomes a
// broken link in every slice.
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
