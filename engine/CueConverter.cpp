#include "engine/CueConverter.h"

#include "engine/EngineLog.h"

#include <cstring>

namespace engine {

namespace {

// Room for one encoded cue: text with its markup, never near this.
constexpr size_t kCueRoom = 1 << 20;

struct SubtitleHolder
{
    AVSubtitle sub{};
    ~SubtitleHolder() { avsubtitle_free(&sub); }
};

} // namespace

int CueConverter::open(const AVStream *input, AVCodecID target)
{
    const AVCodecParameters *p = input->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(p->codec_id);
    const AVCodec *encoder = avcodec_find_encoder(target);
    if (!decoder || !encoder) {
        engineLog("no coder to write %s subtitles as %s", avcodec_get_name(p->codec_id),
                  avcodec_get_name(target));
        return MEDIA_ERR_ENCODER;
    }
    CodecContextPtr dec(avcodec_alloc_context3(decoder));
    CodecContextPtr enc(avcodec_alloc_context3(encoder));
    if (!dec || !enc)
        return MEDIA_ERR_NO_MEMORY;
    int err = avcodec_parameters_to_context(dec.get(), p);
    if (err < 0)
        return mediaError(err, "describing the subtitle decoder");
    dec->pkt_timebase = input->time_base;
    if ((err = avcodec_open2(dec.get(), decoder, nullptr)) < 0)
        return mediaError(err, "opening the subtitle decoder", MEDIA_ERR_ENCODER);
    // Every text decoder states its styles as an ASS header; the encoders read theirs from it (the
    // timed-text and WebVTT ones need it to open).
    if (dec->subtitle_header && dec->subtitle_header_size > 0) {
        enc->subtitle_header = static_cast<uint8_t *>(av_mallocz(size_t(dec->subtitle_header_size) + 1));
        if (!enc->subtitle_header)
            return MEDIA_ERR_NO_MEMORY;
        std::memcpy(enc->subtitle_header, dec->subtitle_header, size_t(dec->subtitle_header_size));
        enc->subtitle_header_size = dec->subtitle_header_size;
    }
    enc->time_base = input->time_base;
    if ((err = avcodec_open2(enc.get(), encoder, nullptr)) < 0)
        return mediaError(err, "opening the subtitle encoder", MEDIA_ERR_ENCODER);
    m_decoder = std::move(dec);
    m_encoder = std::move(enc);
    m_buffer.assign(kCueRoom, 0);
    engineTrace("%s subtitles are written as %s", decoder->name, encoder->name);
    return MEDIA_OK;
}

int CueConverter::convert(AVPacket *packet)
{
    SubtitleHolder cue;
    int shown = 0;
    int err = avcodec_decode_subtitle2(m_decoder.get(), &cue.sub, &shown, packet);
    if (err < 0 || !shown || cue.sub.num_rects == 0) {
        if (err < 0)
            engineTrace("a %s cue cannot be read: it is left out", m_decoder->codec->name);
        return 0;
    }
    // The encoders write the text alone; the cue's times are the packet's.
    cue.sub.end_display_time -= cue.sub.start_display_time;
    cue.sub.start_display_time = 0;
    const int size =
        avcodec_encode_subtitle(m_encoder.get(), m_buffer.data(), int(m_buffer.size()), &cue.sub);
    if (size <= 0) {
        engineTrace("a %s cue cannot be written as %s: it is left out", m_decoder->codec->name,
                    m_encoder->codec->name);
        return 0;
    }
    PacketPtr out(av_packet_alloc());
    if (!out || av_new_packet(out.get(), size) < 0 || av_packet_copy_props(out.get(), packet) < 0)
        return MEDIA_ERR_NO_MEMORY;
    std::memcpy(out->data, m_buffer.data(), size_t(size));
    // What the source codec's packets carry beside them (WebVTT's cue settings) is not the target's.
    av_packet_free_side_data(out.get());
    av_packet_unref(packet);
    av_packet_move_ref(packet, out.get());
    return MEDIA_OK;
}

} // namespace engine
