#pragma once
// Which muxer writes an output file: chosen from the file's extension through a table. Extensions with
// no muxer of their own (dat, mod, tod, trp, divx...) get the first of their candidates that takes the
// codecs, Matroska when unsure.
#include "engine/FFmpeg.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class ContainerTable
{
public:
    // The muxers that may write files with `path`'s extension, best first (never empty). An extension
    // with a muxer of its own gets that one alone; the others end with Matroska.
    static std::vector<const AVOutputFormat *> candidates(const std::string &path);
    // Picks the muxer for `path` with a job's `plan` (MEDIA_OK when the job's streams fit `format`;
    // `strict` asks for the source's codecs or the asked ones, without falling back): the first
    // candidate that fits strictly, else the first candidate with fallbacks. The plan of the chosen
    // muxer is the last one run. MEDIA_OK with `chosen` set, or the plan's failure.
    static int choose(const std::string &path,
                      const std::function<int(const AVOutputFormat *, bool strict)> &plan,
                      const AVOutputFormat *&chosen);
    // Whether `format` can hold a stream of `codec` (unknown answers count as yes). A codec that the muxer's
    // table lists but that it refuses when it starts (FLAC in mp4 and mov) counts as no.
    static bool accepts(const AVOutputFormat *format, AVCodecID codec);
    // Whether the container holds video (audio) at all. Audio file types (mp3, m4a, flac...) hold no
    // video, even where their muxer could take a cover picture. Ogg names sound files as often as video
    // files: it holds the video of a job that keeps the source's format (`keepsFormat`: no codec asked),
    // and sound only where a codec was picked for it.
    static bool holdsVideo(const AVOutputFormat *format, bool keepsFormat = false);
    static bool holdsAudio(const AVOutputFormat *format);
    // Whether `format` stores when each picture shows. AVI does not: its packets take one slot each in
    // the order they are written, so a player shows pictures coded out of order (B-frames) by their
    // reordering late against the sound.
    static bool storesDisplayTimes(const AVOutputFormat *format);
    // Whether copying the stream `p` into `format` needs its packets rewritten with start codes: H.264
    // and HEVC from mp4 or Matroska are length-prefixed, and AVI, MPEG program streams and raw streams
    // have no automatic conversion.
    static bool needsStartCodes(const AVOutputFormat *format, const AVCodecParameters *p);
};

} // namespace engine
