#pragma once

#include "tests/support/MediaFixtureLayout.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Measures what a media file holds by decoding it in-process through the FFmpeg libraries: frames as
// RGB pictures, stamped frame indices, audio levels, packet hashes. For tests and benchmarks.
//
// Times are seconds on the file's own timeline, the timestamps as stored (every file the fixtures and
// the engine write starts at 0). Pictures come out as stored: a display rotation is NOT applied.
// The first video stream that is not a cover picture is the one measured.
namespace fixture {

// The first frame whose timestamp is at or after `seconds` (within half a millisecond), as RGB;
// nothing when the file cannot be read or no frame comes that late.
std::optional<Image> decodeFrameAt(const std::string &path, double seconds);

// The same frame after a libavfilter chain (for example a colour conversion), as RGB read by the matrix
// and range the chain leaves on it.
std::optional<Image> decodeFrameAt(const std::string &path, double seconds, const std::string &filterChain);

// Peak signal-to-noise ratio of `b` against `a` over all RGB samples (dB; 100 for identical pictures,
// 0 for pictures of different sizes or none).
double psnr(const Image &a, const Image &b);

// The saturation of an RGB picture's centre, (max - min) / max averaged over its pixels (0 = grey).
double centreSaturation(const Image &image);

// The time of every decoded frame in display order, seconds: what a player shows and when.
std::vector<double> decodeFrameTimes(const std::string &path);

// The bit rate of the `ordinal`-th stream of `type` measured from its packets: their bytes over the
// time they cover (bit/s); 0 when there is no such stream.
double packetBitRate(const std::string &path, const std::string &type, int ordinal = 0);

// The stamped index of every decoded frame in display order (-1 for a frame without a readable stamp);
// empty when the file cannot be read.
std::vector<int> decodeAllFrameIndices(const std::string &path);
// The time of the first picture stamped `index` at or after `from` seconds; NaN when none is.
double pictureTime(const std::string &path, int index, double from);

// One letter per decoded picture of the first video stream, in display order: 't' interlaced with the
// top field first, 'b' with the bottom field first, 'p' progressive. Empty when it cannot be decoded.
std::string pictureFields(const std::string &path);

// The colour description each decoded picture of the first video stream carries, in display order: what
// its bitstream says (the sequence set's signal description, H.264's and HEVC's decoders leave the
// container's aside), by FFmpeg's names, and whether HDR10's mastering-display and light-level data
// came with it. At most `limit` pictures; empty when the file cannot be decoded.
struct PictureColour
{
    std::string primaries;
    std::string transfer;
    std::string matrix;
    std::string range;
    bool masteringDisplay = false;
    bool lightLevel = false;
};
std::vector<PictureColour> pictureColours(const std::string &path, int limit = INT_MAX);

// Frames the video stream decodes to; -1 when the file cannot be read or has no video.
int countVideoFrames(const std::string &path);

// Samples per channel the `ordinal`-th audio stream decodes to, as a player plays them (the encoder's
// priming that the file says to skip left out); -1 when the file or the stream cannot be read.
int64_t countAudioSamples(const std::string &path, int ordinal = 0);

// The sample rate and channel count of the `ordinal`-th audio stream's decoded frames, one entry for each
// run of frames alike, in decoding order; empty when the file or the stream cannot be read.
std::vector<std::pair<int, int>> soundFormats(const std::string &path, int ordinal = 0);

// Root mean square of the samples of the `audioStreamOrdinal`-th audio stream (0 = first) whose time
// lies in [from, to), over all channels, full scale = 1 (so a sine of amplitude a gives a / sqrt(2));
// -1 when the file or the stream cannot be read. A range that holds no samples gives 0.
double audioRms(const std::string &path, double from, double to, int audioStreamOrdinal = 0);

// audioRms of each channel on its own, in the stream's channel order; empty when the file or the stream
// cannot be read.
std::vector<double> channelRms(const std::string &path, double from, double to, int audioStreamOrdinal = 0);

// audioRms over consecutive windows [k w, (k + 1) w) from 0 to the last sample (the last window may be
// shorter); empty when the file or the stream cannot be read.
std::vector<double> audioRmsWindows(const std::string &path, double windowSeconds, int audioStreamOrdinal = 0);

// Where the clicks of the `ordinal`-th audio stream start (see AudioTrack::clickEvery), in seconds as a
// player plays the sound: from the first sample's time on, sample after sample, so sound that overlaps or
// leaves gaps between packets shows where it is heard. A click starts where a sample rises above a tenth
// of full scale after at least 0.2 s below it. Empty when the file or the stream cannot be read.
std::vector<double> clickTimes(const std::string &path, int ordinal = 0);

// The first channel's samples of the `ordinal`-th audio stream from `from` seconds on, `seconds` of them,
// timed as clickTimes times them (sample after sample from the first one's time). Empty when the file or
// the stream cannot be read; shorter where the sound ends first.
std::vector<double> soundSamples(const std::string &path, double from, double seconds, int ordinal = 0);

// How much the rows of `image` zigzag inside `area` (clipped to the picture): the mean of each pixel's
// distance in luma from the mean of the pixels above and below it. Woven fields of a moving picture comb
// and score high; a whole picture scores near 0 away from its horizontal edges.
double combing(const Image &image, Rect area);

// Hex MD5 of every packet's data of the `ordinal`-th stream of `type` ("video", "audio", "subtitle" or "data",
// a timecode track counted among the data), in file order: a stream copy keeps them all, a re-encode does
// not. Empty when there is no such stream.
std::vector<std::string> packetHashes(const std::string &path, const std::string &type, int ordinal = 0);

// The decode time in seconds of every packet of the `ordinal`-th stream of `type`, in file order, as the
// demuxer gives it (NaN where it gives none).
std::vector<double> packetDecodeTimes(const std::string &path, const std::string &type, int ordinal = 0);

} // namespace fixture
