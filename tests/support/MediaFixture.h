#pragma once

#include "tests/support/MediaFixtureLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Writes small media files for tests and benchmarks, in-process through the FFmpeg libraries.
//
// Video frames carry the layout described in MediaFixtureLayout.h: frame i shows index i in its stamp
// band and the green marker in its top-left corner on a flat background. Each audio track is a sine
// tone of its own frequency on every channel, so tests can tell tracks apart by ear (RMS) and by title.
namespace fixture {

struct AudioTrack
{
    int sampleRate = 48000;
    int channels = 2;
    double toneHz = 440;
    double amplitude = 0.3; // peak, full scale = 1
    // Stream metadata "title" (left out when empty). FFmpeg reads a track title back from Matroska and
    // WebM; in mp4 and mov it becomes the track's handler name, the only name FFmpeg reads back there.
    std::string title;
    std::string language;   // stream metadata "language", ISO 639-2 (left out when empty)
    std::string codec = "aac"; // an encoder or codec name: aac, mp3, libmp3lame, pcm_s16le, libopus...
    double duration = 0;       // seconds of sound; 0 = the fixture's duration (more: sound past the picture)
    int bitRate = 0;           // bit/s; 0 = 64 kbit/s a channel, at most 320 kbit/s
    // Seconds from one click to the next: the tone then sounds only for the first 20 ms of each period
    // (a click a second marks the time in the sound), silence between; 0 = the tone throughout.
    double clickEvery = 0;
};

// A subtitle track: cue i reads "cue i" from i s to i + 0.8 s, for the fixture's duration.
struct SubtitleTrack
{
    // subrip or ass (Matroska; its cues bold by an override), mov_text (mp4, mov), or the pictures of
    // dvd_subtitle (program streams) and dvb_subtitle (MPEG-TS): a bar that grows by a step each cue.
    std::string codec = "subrip";
    std::string title;
    std::string language;
};

// A data track (as action cameras write their telemetry): packet i holds "data i" and lasts from
// i * interval seconds to the next, for the fixture's duration. Its sample entry is `tag` (mp4 and mov
// take "gpmd"), its codec bin_data.
struct DataTrack
{
    std::string tag = "gpmd";
    double interval = 1.0;
    std::string title; // written as the track's handler name
};

struct Spec
{
    int width = 160;
    int height = 90;
    int fpsNum = 25; // 29.97 fps is 30000 / 1001
    int fpsDen = 1;
    double duration = 2.0; // seconds; the video has round(duration * fps) frames
    std::string videoCodec = "libx264"; // or mpeg4, libx265, libvpx-vp9, mjpeg, dnxhd (as DNxHR LB)...
    bool hasVideo = true;
    std::vector<AudioTrack> audio = {AudioTrack{}};
    // Clockwise degrees a player must turn the picture, stored as the stream's display matrix (as
    // cameras do); only containers that keep a display matrix (mp4, mov) carry it.
    int displayRotation = 0;
    // The display matrix also mirrors the picture left to right after that turn, as some phones' front
    // cameras and apps store it (a matrix with a negative determinant).
    bool displayMirror = false;
    int gopSize = 25;        // frames from one key frame to the next (a long GOP: several seconds)
    int bFrames = 0;         // H.264 / HEVC: B-frames between references (their decode order then differs)
    bool openGop = false;    // H.264, HEVC: key frames after the first are recovery points, not IDR pictures
    bool cavlc = false;      // libx264: CAVLC in place of CABAC (cabac=0, as Baseline and fast presets write)
    bool interlaced = false; // H.264, MPEG-2: coded as interlaced (top field first)
    bool bottomFieldFirst = false; // interlaced with the bottom field first (as DV and some cameras)
    // Interlaced: a white bar in the lower half moves 8 pixels a field, so each picture weaves two
    // moments (as a camera's fields do) and combs where it is shown whole.
    bool fieldMotion = false;
    // From this frame on the pictures come `slowFactor` times further apart, as a phone slows its rate
    // in dim light: a variable-rate file. The duration still counts seconds, so it holds fewer pictures.
    int slowFromFrame = -1;
    int slowFactor = 1;
    // How many pictures from `slowFromFrame` on come slowly (-1 = all of them): 1 leaves one long gap
    // after the picture at `slowFromFrame`, and the pictures after it come at the nominal rate again.
    int slowForFrames = -1;
    int videoBitrate = 0;    // bit/s; 0 picks a constant quality good enough to read the stamp
    std::optional<Rgb> background; // neutral grey when unset
    bool stamp = true;
    bool marker = true;
    // From this frame on, the lower half is filled with noise that changes every frame, so the bit rate
    // jumps there (a file whose bit rate changes part-way); -1 = never.
    int noiseFromFrame = -1;
    // Seconds added to every timestamp: a file whose own timeline starts there, as broadcast recordings
    // and camcorder files do. Kept to the stream's time base, so a part of a frame stays.
    double startTime = 0;
    // The picture's pixel format by FFmpeg's name (a camera's MJPEG "yuvj422p", a screen capture's
    // "rgb24", a phone's "yuv420p10le"); empty = the codec's usual 4:2:0.
    std::string pixelFormat;
    // The colour description the stream carries, by FFmpeg's names ("bt2020", "arib-std-b67" or
    // "smpte2084", "bt2020nc", "tv"); empty = none given. The drawn RGB picture is turned into YUV with
    // the matrix named.
    std::string colourPrimaries;
    std::string colourTransfer;
    std::string colourMatrix;
    std::string colourRange;
    // The video stream carries HDR10's mastering-display and light-level data, as stream data for the
    // container and, from libx265, as SEI messages in the bitstream.
    bool hdr10Light = false;
    // Tags of the container (title, artist, creation_time, location...) and of the video stream. The
    // mov family keeps keys beyond its own atoms (com.apple.quicktime...) as metadata keys.
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::pair<std::string, std::string>> videoTags;
    // Further video streams of these sizes, after the first, showing the same stamped pictures; the
    // stream flagged default is `defaultVideo` (0 = the first, 1 = the first of these...).
    std::vector<std::pair<int, int>> moreVideoSizes;
    int defaultVideo = 0;
    // Seconds added to the audio timestamps only; below 0 the sound starts before the picture with
    // negative timestamps, kept as they are where the container can hold them (Matroska, mp4).
    double audioOffset = 0;
    // Options of the container's writer, by FFmpeg's names (Matroska's "live": written as a stream,
    // with no length, no index and clusters of unknown size).
    std::vector<std::pair<std::string, std::string>> muxerOptions;
    // A cover: one JPEG picture stream marked as attached picture, after the other streams, as music
    // files carry (mp3, m4a, mp4, flac).
    bool cover = false;
    // libx264's preset: "ultrafast" codes each picture from the one before; "veryfast" uses B-frames in
    // a pyramid and several references, as cameras and other tools write.
    std::string x264Preset = "ultrafast";
    // The video's sample entry in the mov family ("hvc1", "avc1"...); empty = the muxer's own.
    std::string videoCodecTag;
    // With a pixel format that has alpha (yuva420p): the left quarter of every picture is transparent
    // and the rest opaque.
    bool alphaStripe = false;
    // The shape of a pixel (width : height), as DVD, HDV and DV store wide pictures in fewer columns:
    // 64:45 is a 720 x 576 picture shown 16:9. Written into the stream and the container.
    int pixelAspectNum = 1;
    int pixelAspectDen = 1;
    std::vector<SubtitleTrack> subtitles;
    std::vector<DataTrack> data;
};

// Writes `path`; the container follows the extension (mp4, mkv, mov, avi, webm, m4a, mp3, wav...), and
// an existing file is replaced. On failure returns false, removes what it wrote and, when `error` is
// given, says what failed. Codecs are taken as named: a container that refuses them fails.
bool generate(const std::string &path, const Spec &spec, std::string *error = nullptr);

// Every field of `spec` as text: specs that describe alike make the same file (the key of a fixture cache).
std::string describe(const Spec &spec);

// Copies `src` from the video key frame at or before `seconds` on, every stream shifted so that
// `seconds` becomes 0, as stream-copy cutters do: the pictures before it keep negative times, which an mp4
// hides behind its edit list (the file then shows its pictures from 0, decoded from a key frame before).
bool copyCut(const std::string &src, const std::string &dst, double seconds, std::string *error = nullptr);

// Copies the first `fraction` (0..1) of `src`'s bytes to `dst`: a file cut off mid-write.
bool truncateCopy(const std::string &src, const std::string &dst, double fraction);

// Copies `src` with `bytes` bytes of noise written over it from the data of its first packet at or
// after `seconds`: a file damaged in the middle (in Matroska, a cluster there).
bool damageCopy(const std::string &src, const std::string &dst, double seconds, int64_t bytes);

// Writes `bytes` bytes of deterministic noise that no demuxer recognises.
bool makeGarbageFile(const std::string &path, int64_t bytes);

} // namespace fixture
