#pragma once
// The encode stage: finds an encoder by name and runs one stream's encoder (frames in, packets out).
#include "engine/FFmpeg.h"
#include "engine/HdrLight.h"

#include <string>

namespace engine {

class Encoder
{
public:
    // The encoder for an FFmpeg encoder name ("libx264") or codec name ("h264"), never one marked
    // experimental and never a hardware one; nullptr when none.
    static const AVCodec *find(const std::string &name);
    // The usable encoder for a codec id; nullptr when the codec can only be decoded.
    static const AVCodec *find(AVCodecID id);

    // The encoder for a stream of codec `source` in `format`: the `asked` one (empty = none asked), else
    // the source's codec again, or `fallback` for a codec that can only be decoded. Unless `strict`,
    // one that `format` does not take gives way to `fallback`, then to `containerDefault`. nullptr when
    // none fits.
    static const AVCodec *choose(const AVOutputFormat *format, const std::string &asked, AVCodecID source,
                                 AVCodecID fallback, AVCodecID containerDefault, bool strict);

    // The encoder written in place of `refused`, the source's own, where that one will not code the
    // output's pictures (H.263 codes only its five sizes, DNxHD only its own sizes and rates): H.264
    // where `format` takes it, else the container's own codec; nullptr when that is `refused` again.
    static const AVCodec *insteadOf(const AVCodec *refused, const AVOutputFormat *format);

    // Whether a cut or a join of sound in `codec` is encoded again rather than copied: a lossless codec
    // with an encoder, which loses nothing by it, whose packets (FLAC's thousands of samples) would end
    // a copy far from the asked time, and whose stream headers count the samples of the whole.
    static bool cutsByEncoding(AVCodecID codec);

    // The pixel format `codec` writes pictures of the `source` format in: for the delivery codecs (H.264,
    // HEVC) 4:2:0 at the source's bit depth, which every player decodes; else the codec's nearest.
    static AVPixelFormat pictureFormat(const AVCodec *codec, AVPixelFormat source);
    // The range of pictures converted from `source` (of `range`) to `output`: RGB and full-range (JPEG)
    // formats become limited range in a plain YUV format, and a JPEG format is full range.
    static AVColorRange pictureRange(AVPixelFormat source, AVColorRange range, AVPixelFormat output);

    // Gives `c` the picture of a `source` stream as it is coded: its size, pixel format, sample aspect
    // ratio (0:1, unknown, where the source states none: libx264 and libx265 then state none either;
    // MPEG-2 and MPEG-4 have no unknown aspect, and their encoders write square pixels for it, as a
    // decoder reads a source that states square pixels), colour description and chroma siting.
    static void matchPicture(AVCodecContext *c, const AVCodecParameters *source);

    // The coarsest quantiser a picture coded to a rate gets under boundQuantiser(), on H.264's scale at
    // 8 bits. Held to a rate a near-still source allows (a slideshow, a screen recording at 10 kbit/s),
    // the rate control codes at H.264's coarsest (51), a ruined picture, or spends a seam's rate on its
    // key picture and leaves the pictures after it as nothing (26 bytes showing the picture before).
    // Measured, a 1080p seam of a noisy picture under an 8 Mbit/s cap codes at 13-23, and a flat 160 x 90
    // one held to 14 kbit/s at about 25: the bound costs bits only where the rate control would starve a
    // picture. At 36 it held size-limited pieces of a near-still source well over their limit (more
    // pieces than the limit asks for); at 44 every picture still shows its own and the pieces keep to it.
    static constexpr int kCoarsestQuantiser = 44;

    // Allocates the context for `codec`; the caller fills it, then calls open().
    int create(const AVCodec *codec);
    // Before open(): no picture coarser than kCoarsestQuantiser, on the encoder's own scale. libx264
    // counts 6 further per bit of depth over 8, libx265 on the 8-bit scale at every depth; FFmpeg's
    // MPEG-1, MPEG-2 and MPEG-4 encoders are held to their coarsest quantiser scale, 31, about 43 on
    // H.264's scale (there is none coarser to bound); libvpx (VP8, VP9) to 52 of its 0-63 (measured,
    // a near-still 160 x 90 VP9 source re-encoded at its 13 kbit/s: its worst picture 34 dB at libvpx's
    // own 63, 42 dB at 52, for 0.1 % more bytes). Other encoders are left as they are.
    void boundQuantiser() { m_boundQuantiser = true; }
    // Before open(): pictures are coded in the order they show (no B-frames), for a container that
    // stores no display times (ContainerTable::storesDisplayTimes): a player shows each picture in the
    // slot its packet is written in, so pictures coded out of order would show the reordering late.
    void codeInDisplayOrder() { m_displayOrder = true; }
    // Before open(): a refusal to open is only traced, for a caller that then tries insteadOf().
    void setFailsQuietly() { m_failsQuietly = true; }
    // Before open(): HDR10's light data of the pictures, which libx265 and libx264 write in SEI
    // messages with every key picture (other encoders leave it to the container).
    void setLight(const HdrLight &light) { m_light = light; }
    AVCodecContext *context() const { return m_context.get(); }
    const AVCodec *codec() const { return m_codec; }

    // For audio, before open(): the codec's supported sample rate nearest `sampleRate`, its layout
    // nearest `channels` channels, `sourceFormat` when the codec takes it (else its first sample format),
    // and a time base of 1 / rate.
    void setAudioFormat(int sampleRate, int channels, AVSampleFormat sourceFormat);

    // Opens the encoder with the engine's quality defaults for the codec (a fast preset, a constant
    // quality when no bit rate is set). `globalHeader` when the container wants it; `extra` options
    // (may be nullptr) override the defaults.
    int open(bool globalHeader, const AVDictionary *extra = nullptr);

    // Sends one frame (nullptr = end of stream) / receives one packet (0, EAGAIN or EOF).
    int send(const AVFrame *frame);
    int receive(AVPacket *packet);

private:
    const AVCodec *m_codec = nullptr;
    CodecContextPtr m_context;
    bool m_boundQuantiser = false;
    bool m_displayOrder = false;
    bool m_failsQuietly = false;
    HdrLight m_light;
};

} // namespace engine
