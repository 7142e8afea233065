#pragma once
// The tracks that go along with a job's picture and main sound when the user chose no sound track:
// every other sound, subtitle and data track that the output container takes, copied with its language
// and title (with a sound format asked for, the subtitles alone). A text subtitle the container cannot
// take as it is goes in a text codec it takes (CueConverter). A cut and a join pick them, add their
// output streams and trim a subtitle cue to their range through here alike.
#include "engine/CueConverter.h"
#include "engine/FFmpeg.h"
#include "engine/InputFile.h"
#include "engine/OutputFile.h"

#include <cstdint>
#include <vector>

namespace engine {

class SideTracks
{
public:
    // The streams of `in` that go along into `format`, in file order: all but `video` and `sound` (the
    // streams the job writes itself, -1 for none), cover pictures and a timecode track (its timecode goes
    // with the video). Those the container cannot hold, in their codec or (text subtitles) another, are
    // left out with a trace line.
    static std::vector<int> choose(const InputFile &in, const AVOutputFormat *format, int video, int sound);
    // The codec a subtitle stream of `codec` is written in by `format`: its own where the container
    // takes it; else for text, where the container holds pictures, the text codec it takes that keeps
    // most (ASS keeps ASS, the rest SubRip, then WebVTT, then timed text); else AV_CODEC_ID_NONE.
    // Pictures (DVD, DVB, Blu-ray subtitles) are never made text.
    static AVCodecID subtitleCodec(const AVOutputFormat *format, AVCodecID codec);
    // Adds the output stream of side track `input` to `output`: copied, or a subtitle the container
    // takes in another text codec only, encoded by `cues` (opened here), with the track's language,
    // title and (subtitles) disposition. MEDIA_OK or below 0.
    static int addStream(const AVStream *input, OutputFile &output, CueConverter &cues, AVStream *&stream);

    // Whether a packet of subtitle stream `index` at file time `t`, shown for `length` microseconds,
    // shows within [from, to) (`to` 0: to the end). When it does, its times are put within the range: a
    // cue on screen at `from` shows from there, one that outlasts `to` stops there. An empty timed-text
    // sample never shows: the mp4 family's writer makes its own in every gap.
    static bool trimCue(const InputFile &in, int index, AVPacket *packet, int64_t t, int64_t length,
                        int64_t from, int64_t to);
    // How long a packet of subtitle stream `index` shows, in microseconds: its duration, or for a DVD
    // subpicture, which states it inside (program streams give its packets none), the delay of its stop
    // command. 0 when unknown.
    static int64_t cueLength(const InputFile &in, int index, const AVPacket *packet);
    // Whether a cue at `t` shown for `length` (0: until the next, as a broadcast's page) is off the
    // screen by `from` (microseconds, within a millisecond). One of unknown length is kept from there
    // on only.
    static bool cueEnded(int64_t t, int64_t length, int64_t from);
};

} // namespace engine
