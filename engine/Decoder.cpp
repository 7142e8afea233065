#include "engine/Decoder.h"

#include "engine/EngineLog.h"
#include "engine/InputFile.h"
#include "engine/Mpeg4ObjectLayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

int Decoder::warmUpPackets(const AVCodecParameters *sound)
{
    if (sound->codec_id == AV_CODEC_ID_WMAV1 || sound->codec_id == AV_CODEC_ID_WMAV2)
        return 2;
    // Opus wants 80 ms of pre-roll (four of its usual 20 ms packets); an AAC frame's first half
    // overlaps the frame before.
    if (sound->codec_id == AV_CODEC_ID_OPUS)
        return 4;
    if (sound->codec_id == AV_CODEC_ID_AAC)
        return 1;
    if (sound->codec_id != AV_CODEC_ID_MP3)
        return 0;
    // The frames the reservoir may span at the stream's bit rate (at the lowest, 32 kbit/s, when the
    // file does not say), and the frame before for the overlap.
    constexpr int64_t kReservoirBytes = 511;
    const int64_t rate = sound->sample_rate > 0 ? sound->sample_rate : 44100;
    const int64_t samples = sound->frame_size > 0 ? sound->frame_size : 1152;
    const int64_t bitRate = sound->bit_rate > 0 ? sound->bit_rate : 32000;
    const int64_t frameBytes = std::max<int64_t>(bitRate * samples / 8 / rate, 1);
    return int((kReservoirBytes + frameBytes - 1) / frameBytes) + 1;
}

bool Decoder::carriesAlpha(const AVStream *stream)
{
    const AVCodecID id = stream->codecpar->codec_id;
    const AVDictionaryEntry *alpha = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
    return (id == AV_CODEC_ID_VP8 || id == AV_CODEC_ID_VP9) && alpha && std::atoi(alpha->value) == 1;
}

int Decoder::open(const AVStream *stream, int threads, bool keepAlpha)
{
    const bool alpha = keepAlpha && carriesAlpha(stream);
    const AVCodec *codec = nullptr;
    if (alpha)
        codec = avcodec_find_decoder_by_name(stream->codecpar->codec_id == AV_CODEC_ID_VP8 ? "libvpx" : "libvpx-vp9");
    if (!codec)
        codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        engineLog("no decoder for %s", avcodec_get_name(stream->codecpar->codec_id));
        return MEDIA_ERR_INPUT;
    }
    m_context.reset(avcodec_alloc_context3(codec));
    if (!m_context)
        return MEDIA_ERR_NO_MEMORY;
    int err = avcodec_parameters_to_context(m_context.get(), stream->codecpar);
    if (err < 0)
        return mediaError(err, "copying the decoder parameters", MEDIA_ERR_INPUT);
    m_context->pkt_timebase = stream->time_base;
    m_fieldCoded = Mpeg4ObjectLayer::fieldCoded(stream->codecpar);
    m_afterStartKey = m_pastStart = false;
    // FFmpeg's MPEG-4 decoder with frame threads predicts an interlaced B-picture's direct blocks from
    // the field vectors of the P-picture its own thread decoded last, not those of its reference.
    m_context->thread_count = m_fieldCoded ? 1 : threads;
    if (alpha && std::strncmp(codec->name, "libvpx", 6) == 0)
        m_context->pix_fmt = AV_PIX_FMT_YUVA420P; // what its frames will be: the graph is built for it
    err = avcodec_open2(m_context.get(), codec, nullptr);
    if (err < 0)
        return mediaError(err, "opening the decoder", MEDIA_ERR_INPUT);
    const AVRational rate = InputFile::frameRateOf(stream);
    m_step = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0
                 ? av_rescale_q(1, av_inv_q(rate), stream->time_base)
                 : 0;
    m_lastTime = AV_NOPTS_VALUE;
    return MEDIA_OK;
}

int Decoder::send(const AVPacket *packet)
{
    if (!m_holdsOne || m_context->codec_type != AVMEDIA_TYPE_VIDEO)
        return sendNow(packet);
    PacketPtr next;
    if (packet && !(next = PacketPtr(av_packet_clone(packet))))
        return mediaError(AVERROR(ENOMEM), "decoding", MEDIA_ERR_INPUT);
    int r = MEDIA_OK;
    if (m_held) {
        // Two packets with the same times: the first was given those of the second.
        if (next && m_held->pts != AV_NOPTS_VALUE && m_held->pts == next->pts && m_held->dts == next->dts)
            m_held->pts = m_held->dts = AV_NOPTS_VALUE;
        r = sendNow(m_held.get());
    }
    m_held = std::move(next);
    return r < 0 || packet ? r : sendNow(nullptr);
}

int Decoder::sendNow(const AVPacket *packet)
{
    // Interlaced MPEG-4: the B-pictures coded right after the key frame the decoding starts on show
    // before it and refer to a picture the decoder never had, so FFmpeg's decoder drops them; but it
    // takes the first B-picture's distance from its references as the unit of the field distances of all
    // after it, and one measured from no reference makes it drop or mispredict the B-pictures that follow.
    if (m_fieldCoded && packet && !m_pastStart) {
        const bool b = Mpeg4ObjectLayer::isBPicture(packet);
        if (m_afterStartKey && b)
            return MEDIA_OK;
        if (m_afterStartKey)
            m_pastStart = true;
        else if (packet->flags & AV_PKT_FLAG_KEY && !b)
            m_afterStartKey = true;
    }
    int err = avcodec_send_packet(m_context.get(), packet);
    if (err == AVERROR(ENOMEM))
        return mediaError(err, "decoding", MEDIA_ERR_INPUT);
    if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_EOF)
        mediaError(err, "decoding a packet (skipped)", MEDIA_ERR_INPUT);
    return MEDIA_OK;
}

int Decoder::receive(AVFrame *frame)
{
    int err = avcodec_receive_frame(m_context.get(), frame);
    if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_EOF) {
        // A corrupt frame: report it as "no frame now" so the caller moves on to the next packet.
        if (err == AVERROR(ENOMEM))
            return err;
        mediaError(err, "decoding a frame (skipped)", MEDIA_ERR_INPUT);
        return AVERROR(EAGAIN);
    }
    if (err < 0 || m_context->codec_type != AVMEDIA_TYPE_VIDEO)
        return err;
    // Pictures come out in the order they are shown: one without a time follows the one before.
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE && frame->pts == AV_NOPTS_VALUE &&
        m_lastTime != AV_NOPTS_VALUE) {
        const int64_t step = frame->pkt_duration > 0 ? frame->pkt_duration : m_step;
        if (step > 0)
            frame->best_effort_timestamp = frame->pts = m_lastTime + step;
    }
    const int64_t time = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (time != AV_NOPTS_VALUE)
        m_lastTime = time;
    return err;
}

void Decoder::flush()
{
    if (m_context)
        avcodec_flush_buffers(m_context.get());
    m_lastTime = AV_NOPTS_VALUE;
    m_afterStartKey = m_pastStart = false;
    m_held.reset();
}

} // namespace engine
