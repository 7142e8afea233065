/*
 * Collects a stream's HDR10 mastering display and content light level data: from the container's
 * side data, from the SEI messages met while an HEVC configuration is read, or from prefix SEI NAL
 * units handed to readSei one at a time. `of`, readSei and add each fill only a kind still empty,
 * so the first source to state a kind keeps it, and in `of` the container's side data comes before
 * the configuration's. displayParam and levelParam write the held values back as encoder parameter
 * text, in the messages' own units. store copies them onto an output stream as side data.
 */
#include "engine/HdrLight.h"

#include "engine/AvcBitReader.h"
#include "engine/HevcConfiguration.h"
#include "media/MediaEngine.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {

constexpr int kNalPrefixSei = 39;
constexpr int kSeiMasteringDisplay = 137;
constexpr int kSeiContentLightLevel = 144;
// The SEI messages count chromaticities in 0.00002 and luminances in 0.0001 cd/m2.
constexpr int kChromaUnits = 50000;
constexpr int kLumaUnits = 10000;

// Rounds to the nearest whole count of 1/perUnit steps; a zero or negative denominator gives 0.
// Example: 1000/1 cd/m2 with kLumaUnits gives 10000000.
long long units(AVRational value, int perUnit)
{
    return value.den > 0 ? std::llround(av_q2d(value) * perUnit) : 0;
}

} // namespace

HdrLight HdrLight::of(const AVStream *stream)
{
    HdrLight light;
    size_t size = 0;
    // Side data smaller than the record is ignored, so the memcpy of the full record never reads
    // past the buffer.
    if (const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
        data && size >= sizeof(AVMasteringDisplayMetadata)) {
        light.m_display.emplace();
        std::memcpy(&*light.m_display, data, sizeof(AVMasteringDisplayMetadata));
    }
    if (const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
        data && size >= sizeof(AVContentLightMetadata)) {
        light.m_level.emplace();
        std::memcpy(&*light.m_level, data, sizeof(AVContentLightMetadata));
    }
    const AVCodecParameters *p = stream->codecpar;
    // Extradata is tried as an hvcC record first, then as start-code framed sets. Either way its
    // SEI messages feed configuration.light(), and add fills only what the side data left empty.
    if (p->codec_id == AV_CODEC_ID_HEVC && p->extradata_size > 0) {
        HevcConfiguration configuration;
        if (!configuration.parse(p))
            configuration.parseAnnexB(p->extradata, size_t(p->extradata_size));
        light.add(configuration.light());
    }
    return light;
}

void HdrLight::readSei(const uint8_t *nal, size_t length)
{
    // The type is bits 1 to 6 of the first header byte. A unit of fewer than 3 bytes holds nothing
    // after its two header bytes.
    if (length < 3 || ((nal[0] >> 1) & 0x3f) != kNalPrefixSei)
        return;
    const std::vector<uint8_t> rbsp = AvcBitReader::payload(nal, length, 2);
    size_t at = 0;
    // Messages until the trailing bits (a lone 0x80).
    while (at + 2 <= rbsp.size() && rbsp[at] != 0x80) {
        unsigned type = 0, size = 0;
        // Type and size are each coded as a run of 0xff bytes, each adding 255, then one final
        // byte. Example: ff 05 gives 260.
        while (at < rbsp.size() && rbsp[at] == 0xff)
            type += rbsp[at++];
        if (at >= rbsp.size())
            return;
        type += rbsp[at++];
        while (at < rbsp.size() && rbsp[at] == 0xff)
            size += rbsp[at++];
        if (at >= rbsp.size())
            return;
        size += rbsp[at++];
        // A message that runs past the payload ends the reading; values taken from earlier
        // messages stay.
        if (at + size > rbsp.size())
            return;
        const uint8_t *p = rbsp.data() + at;
        // The 24 bytes hold three 16-bit x,y primary pairs (bytes 0 to 11), the 16-bit white point
        // (12 to 15), then 32-bit maximum and minimum luminance (16 to 23), all big-endian.
        if (type == kSeiMasteringDisplay && size >= 24 && !m_display) {
            AVMasteringDisplayMetadata d{};
            // Green, blue, red in the message; red, green, blue in FFmpeg's record.
            const int order[3] = {1, 2, 0};
            for (int c = 0; c < 3; ++c) {
                d.display_primaries[order[c]][0] = {int(AV_RB16(p + 4 * c)), kChromaUnits};
                d.display_primaries[order[c]][1] = {int(AV_RB16(p + 4 * c + 2)), kChromaUnits};
            }
            d.white_point[0] = {int(AV_RB16(p + 12)), kChromaUnits};
            d.white_point[1] = {int(AV_RB16(p + 14)), kChromaUnits};
            d.max_luminance = {int(AV_RB32(p + 16)), kLumaUnits};
            d.min_luminance = {int(AV_RB32(p + 20)), kLumaUnits};
            d.has_primaries = d.has_luminance = 1;
            m_display = d;
        } else if (type == kSeiContentLightLevel && size >= 4 && !m_level) {
            // Maximum content light level, then maximum frame-average light level, 16 bits each.
            m_level = AVContentLightMetadata{AV_RB16(p), AV_RB16(p + 2)};
        }
        at += size;
    }
}

void HdrLight::add(const HdrLight &other)
{
    if (!m_display)
        m_display = other.m_display;
    if (!m_level)
        m_level = other.m_level;
}

std::string HdrLight::displayParam() const
{
    if (!m_display || !m_display->has_primaries || !m_display->has_luminance)
        return {};
    const AVMasteringDisplayMetadata &d = *m_display;
    auto point = [](const char *name, const AVRational xy[2]) {
        return std::string(name) + "(" + std::to_string(units(xy[0], kChromaUnits)) + "," +
               std::to_string(units(xy[1], kChromaUnits)) + ")";
    };
    // The order G, B, R, white point, then luminance matches the SEI message. Example: a maximum
    // of 1000 cd/m2 and a minimum of 0.005 give L(10000000,50).
    return point("G", d.display_primaries[1]) + point("B", d.display_primaries[2]) +
           point("R", d.display_primaries[0]) + point("WP", d.white_point) + "L(" +
           std::to_string(units(d.max_luminance, kLumaUnits)) + "," +
           std::to_string(units(d.min_luminance, kLumaUnits)) + ")";
}

std::string HdrLight::levelParam() const
{
    if (!m_level)
        return {};
    // Example: MaxCLL 1000 and MaxFALL 400 give "1000,400".
    return std::to_string(m_level->MaxCLL) + "," + std::to_string(m_level->MaxFALL);
}

int HdrLight::store(AVStream *stream) const
{
    // put treats a kind the stream already holds as done. It returns false only when the new side
    // data cannot be allocated; a failure for the display data returns before the level is tried.
    auto put = [stream](AVPacketSideDataType type, const void *data, size_t size) {
        if (av_stream_get_side_data(stream, type, nullptr))
            return true;
        uint8_t *copy = av_stream_new_side_data(stream, type, size);
        if (copy)
            std::memcpy(copy, data, size);
        return copy != nullptr;
    };
    if (m_display && !put(AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &*m_display, sizeof *m_display))
        return MEDIA_ERR_NO_MEMORY;
    if (m_level && !put(AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &*m_level, sizeof *m_level))
        return MEDIA_ERR_NO_MEMORY;
    return MEDIA_OK;
}

} // namespace engine
