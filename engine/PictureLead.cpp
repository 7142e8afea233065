#include "engine/PictureLead.h"

#include "engine/ContainerTable.h"
#include "engine/Decoder.h"
#include "engine/Mpeg4Unpacker.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Up to this many slots a lead is the coding's (a frame or two of reordering, and the empty slots of
// an encoder's look-ahead); later, the sound before the pictures is the file's own, under black. A
// stream that packs its B-frames is the exception (Mpeg4Unpacker::holdsTwoPictures).
constexpr int64_t kMostSlots = 4;
// Pictures read from the file's start to measure the lead: past any encoder's look-ahead.
constexpr int kPictures = 16;
// Packets read for them at most (the sound's among them).
constexpr int kMostPackets = 4000;
// Ranges that start later than this are past any lead.
constexpr int64_t kReach = 1000000;
// A picture within this of its slot is on it (microsecond rounding of time bases).
constexpr int64_t kOnSlot = 1000;

} // namespace

int64_t PictureLead::measure(InputFile &input)
{
    const int index = input.videoStream();
    if (index < 0 || std::strcmp(input.context()->iformat->name, "avi") != 0)
        return 0;
    const AVRational rate = input.frameRate(index);
    const AVCodecID codec = input.stream(index)->codecpar->codec_id;
    if ((codec != AV_CODEC_ID_MPEG4 && codec != AV_CODEC_ID_H264) || rate.num <= 0 || input.seek(0) < 0)
        return 0;
    Decoder decoder;
    FramePtr frame = makeFrame();
    PacketPtr packet = makePacket();
    if (!frame || !packet || decoder.open(input.stream(index), 1) < 0)
        return 0;
    decoder.repairRepeatedTimes();
    // Each picture lies as many slots behind its place in the order as those before it left empty: the
    // most, over the first pictures, is the lead.
    int64_t pictures = 0, lead = 0;
    bool ended = false, packed = false;
    for (int guard = 0; guard < kMostPackets && !ended && pictures < kPictures; ++guard) {
        ended = input.read(packet.get()) < 0;
        if (!ended && packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        packed = packed || (!ended && codec == AV_CODEC_ID_MPEG4 && Mpeg4Unpacker::holdsTwoPictures(packet.get()));
        const int sent = decoder.send(ended ? nullptr : packet.get());
        av_packet_unref(packet.get());
        if (sent < 0)
            return 0;
        while (pictures < kPictures && decoder.receive(frame.get()) == 0) {
            const int64_t ts = frame->best_effort_timestamp;
            av_frame_unref(frame.get());
            if (ts == AV_NOPTS_VALUE)
                continue;
            const int64_t slot = av_rescale_rnd(input.toFileTime(index, ts), rate.num, int64_t(rate.den) * 1000000,
                                                AV_ROUND_NEAR_INF);
            lead = std::max(lead, slot - pictures++);
        }
    }
    const int64_t time = av_rescale(lead, int64_t(rate.den) * 1000000, rate.num);
    return lead <= kMostSlots || (packed && time <= kReach) ? time : 0;
}

int64_t PictureLead::shownLateIn(const InputFile &input, const AVOutputFormat *format,
                                 const AVStream *written)
{
    const int index = input.videoStream();
    if (index < 0 || !format || ContainerTable::storesDisplayTimes(format))
        return 0;
    const AVRational rate = input.frameRate(index);
    const int held = input.stream(index)->codecpar->video_delay;
    if (rate.num <= 0 || held <= 0)
        return 0;
    const int64_t frame = av_rescale(1, int64_t(rate.den) * 1000000, rate.num);
    const int64_t slot =
        written && written->time_base.den > 0 ? av_rescale_q(1, written->time_base, AV_TIME_BASE_Q) : frame;
    return held * std::min(slot, frame);
}

int64_t PictureLead::encodedShownLate(const AVCodecContext *encoder, const AVOutputFormat *format)
{
    if (!encoder || !format || ContainerTable::storesDisplayTimes(format) ||
        encoder->codec_id != AV_CODEC_ID_MPEG1VIDEO || encoder->framerate.num <= 0 ||
        encoder->framerate.den <= 0)
        return 0;
    return av_rescale(1, int64_t(encoder->framerate.den) * 1000000, encoder->framerate.num);
}

int64_t PictureLead::rangeStart(InputFile &input, int64_t start, int64_t end, int64_t &lead)
{
    lead = 0;
    if (start > kReach)
        return start;
    const int64_t measured = measure(input);
    if (measured <= start || (end > 0 && end <= measured + kOnSlot))
        return start;
    lead = measured;
    return measured;
}

void PictureLead::begin(const InputFile &input, int64_t lead)
{
    m_input = &input;
    m_stream = input.videoStream();
    m_lead = lead;
    m_pictures = 0;
}

int64_t PictureLead::place(int64_t ts)
{
    if (m_lead <= 0 || m_pictures < 0 || ts == AV_NOPTS_VALUE)
        return ts;
    const AVRational rate = m_input->frameRate(m_stream);
    const int64_t at = m_input->toFileTime(m_stream, ts);
    if (m_pictures == 0 && at > m_lead + kOnSlot) {
        m_pictures = -1; // the first picture decoded is a later one: a seek's
        return ts;
    }
    const int64_t slot = m_lead + av_rescale(m_pictures++, int64_t(rate.den) * 1000000, rate.num);
    return at < slot ? m_input->fromFileTime(m_stream, slot) : ts;
}

} // namespace engine
