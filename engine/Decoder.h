#pragma once
// The decode stage: one stream's decoder. Packets go in, frames come out (FFmpeg's send/receive).
#include "engine/FFmpeg.h"

namespace engine {

class Decoder
{
public:
    // Opens the decoder of `stream`, with FFmpeg's automatic thread count, or `threads` threads (1 for a
    // single picture: a frame-threaded decoder holds a frame per thread; always 1 for interlaced MPEG-4,
    // whose B-pictures FFmpeg's decoder mispredicts in frame threads). With `keepAlpha`, a stream
    // that carries alpha gets the decoder that reads it: its frames, and the context's pixel format, are
    // then yuva420p. MEDIA_OK or below 0.
    int open(const AVStream *stream, int threads = 0, bool keepAlpha = false);
    // Whether `stream` is VP8 or VP9 with an alpha channel (Matroska's flag; the alpha pictures ride in
    // the packets' side data, which only libvpx's decoders read).
    static bool carriesAlpha(const AVStream *stream);
    // How many packets of a sound stream the decoder must be fed before the first it is to yield whole
    // sound for: WMA's frames begin in the packet before (its bit reservoir) and overlap the frame
    // before theirs, so its decoder yields nothing for the first two after a start; an MP3 frame's data
    // may begin in the frames before it, as far back as its 511-byte reservoir reaches at the stream's
    // bit rate, and its first half overlaps the frame before, so without them the decoder yields
    // silence or a fragment for it. Opus and AAC decode their first packet, but wrongly: Opus converges
    // over 80 ms of pre-roll (its first 13 ms are near silence), and an AAC frame's first half is
    // completed by the frame before it. 0 for every other codec, whose first packet yields its sound.
    static int warmUpPackets(const AVCodecParameters *sound);

    AVCodecContext *context() const { return m_context.get(); }

    // Sends one packet (nullptr = end of stream, to drain). A packet the decoder rejects as corrupt is
    // skipped with a log line, as players do; only memory errors fail.
    int send(const AVPacket *packet);
    // After open(), for a whole range decoded in order and drained at its end: a program stream's
    // demuxer may give a picture the times of the one after it (both then carry the same ones); such a
    // picture is decoded without them (see receive). To see the next packet, one is held back until the
    // next send.
    void repairRepeatedTimes() { m_holdsOne = true; }
    // 0 with a frame, AVERROR(EAGAIN) when it needs more input, AVERROR_EOF once drained. A picture
    // whose packet came without timestamps (a program stream puts them on only some of its packets) is
    // given the time one frame after the picture before it, so it is never lost for want of one.
    int receive(AVFrame *frame);
    // Forgets the frames and times so far, after a seek.
    void flush();

private:
    int sendNow(const AVPacket *packet);

    CodecContextPtr m_context;
    int64_t m_step = 0;                    // one picture in the stream's time base; 0 when unknown
    int64_t m_lastTime = AV_NOPTS_VALUE;   // of the picture before
    bool m_holdsOne = false;               // see repairRepeatedTimes()
    bool m_fieldCoded = false;    // interlaced MPEG-4: its start's leading B-pictures are left out
    bool m_afterStartKey = false; // the key frame the decoding starts on was sent
    bool m_pastStart = false;     // and a picture after it
    PacketPtr m_held;
};

} // namespace engine
