#pragma once
// Where the first pictures of an AVI show that carries no display times (MPEG-4 Part 2, H.264 with
// B-frames): FFmpeg times each from the decode slot of the packet that lets it out, so the first shows a
// slot or a few after the file's start only for the way the stream was coded (the B-frames' reordering,
// the empty slots an encoder that packs B-frames leaves while it fills its look-ahead), and a slot may
// stay empty between two of them. Re-encoded, a range from the file's start begins on its first picture
// and shows its pictures one slot after another: the sound under that lead (a frame or a few) is left
// out, rather than shown with black and the pictures then a slot off, or a picture repeated over an
// empty slot by the rate filter. The conversion and the re-encoded join both place their pictures here.
#include "engine/InputFile.h"
#include "engine/FFmpeg.h"

#include <cstdint>

namespace engine {

class PictureLead
{
public:
    // The microseconds by which `input`'s pictures show after its start for the way they were coded: 0
    // for any other file, or where they start later than a few slots (sound before the picture), unless
    // the stream packs its B-frames (MPEG-4 Part 2 as libxvid writes it into AVI), whose empty slots
    // before its pictures are all its encoder's, up to a second. Reads the file's first pictures: seek
    // afterwards.
    static int64_t measure(InputFile &input);
    // Where a re-encoded range [start, end) of `input` (microseconds, end 0: to the file's end) begins:
    // past the lead, when it starts inside it and holds pictures after it; else at `start`. `lead` is set
    // to the lead the pictures are then placed by (0: none). Reads the file like measure().
    static int64_t rangeStart(InputFile &input, int64_t start, int64_t end, int64_t &lead);

    // The microseconds by which a player shows `input`'s video, copied into `format`, late against the
    // sound: in a container that stores no display times (AVI), the first chunk takes the first slot and
    // a picture shows at the slot of the packet that lets it out of the decoder, as many after its own as
    // the stream holds pictures back for reordering (its B-frames). 0 where the container stores display
    // times, or for a stream coded in display order. Sound copied beside it starts that much before its
    // first picture, so that both play as in the source.
    // `written`: the copied stream, once the output's header is written. Where its slots are finer
    // than the pictures' (a source's own time base kept), the muxer packs the first packets, timed
    // before 0, on consecutive slots and each later one on its own time: only the first picture then
    // shows late, by as many of those slots.
    static int64_t shownLateIn(const InputFile &input, const AVOutputFormat *format,
                               const AVStream *written = nullptr);
    // The same for pictures that `encoder` (opened) codes in display order into `format`: a slot of
    // MPEG-1, whose decoders hold a picture back all the same (no MPEG-1 header can say that none is
    // reordered); 0 for other codecs, whose headers say so, and where the container stores display times.
    static int64_t encodedShownLate(const AVCodecContext *encoder, const AVOutputFormat *format);

    // Places the pictures decoded from here on, in order, of `input`'s video stream by `lead` (as
    // rangeStart gave it; 0 places nothing).
    void begin(const InputFile &input, int64_t lead);
    // The stream time the next decoded picture shows at (`ts`, its time as decoded): read from the
    // file's start, picture k shows no earlier than k slots after the lead. A decoding that began past
    // the lead (a seek's) keeps its times.
    int64_t place(int64_t ts);

private:
    const InputFile *m_input = nullptr;
    int m_stream = -1;
    int64_t m_lead = 0;
    int64_t m_pictures = 0; // placed from the file's start (-1: the decoding began past it)
};

} // namespace engine
