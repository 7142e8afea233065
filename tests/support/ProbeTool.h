#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the `ffprobe` command reports about a file: the independent oracle that tests and benchmarks
// check written files against. Runs `ffprobe -v error -print_format json -show_format -show_streams
// -show_chapters`. Numbers the report leaves out are 0, texts the report leaves out are empty.
namespace fixture {

struct ProbeStream
{
    int index = 0;
    std::string type; // "video", "audio", "subtitle", "data", "attachment"
    std::string codecName;
    std::string codecTag; // "hvc1", "avc1", "tmcd"... as ffprobe spells it
    int width = 0;
    int height = 0;
    double rFrameRate = 0;
    double avgFrameRate = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t bitRate = 0;
    std::string title;
    std::string handlerName; // the mov family's stand-in for a track title
    std::string language;
    // Clockwise degrees a player turns the picture, 0..270: from the display matrix (whose angle
    // counts anticlockwise), else from a "rotate" tag.
    int rotation = 0;
    int64_t nbFrames = 0;
    bool attachedPicture = false; // a cover (Matroska's image attachments read back as one)
    std::string fieldOrder; // "progressive", "tt", "bb", "tb", "bt", "unknown" (empty when not said)
    std::string sampleAspect; // the shape of a pixel, "64:45" (empty when not said)
    double duration = 0; // seconds; from the stream's DURATION tag where the container keeps it there
    // Seconds; the stream's first timestamp as stored.
    double startTime = 0;
    std::string pixFmt;  // "yuv420p", "yuv420p10le"...
    std::string profile; // "High", "High 4:2:2", "Main 10"...
    // The colour description as ffprobe names it ("bt709", "arib-std-b67", "tv"...); empty = unknown.
    std::string colorPrimaries;
    std::string colorTransfer;
    std::string colorSpace;
    std::string colorRange;
    // The display matrix's nine numbers as ffprobe prints them; empty without one.
    std::string displayMatrix;
    std::vector<std::string> sideDataTypes; // "Mastering display metadata", "Content light level metadata"...
    std::map<std::string, std::string> tags;
};

// A chapter mark: seconds on the file's timeline and its title.
struct ProbeChapter
{
    double start = 0;
    double end = 0;
    std::string title;
};

struct ProbeResult
{
    bool ok = false;
    std::string error; // ffprobe's complaint when it refused the file
    std::string formatName;
    double duration = 0;
    int64_t size = 0;
    int64_t bitRate = 0;
    std::map<std::string, std::string> tags; // the container's
    std::vector<ProbeStream> streams;
    std::vector<ProbeChapter> chapters;

    // Streams of one type, in file order.
    std::vector<ProbeStream> ofType(const std::string &type) const;
    int count(const std::string &type) const;
};

// Probes `path`; ok is false when ffprobe fails, cannot be started or gives no usable report.
ProbeResult probe(const std::string &path);

// The mean PSNR (dB, luma and chroma together) of `path`'s pictures from `fromSeconds` on against
// `reference`'s pictures from its start, picture by picture, as ffmpeg's psnr filter measures it
// (pictures of `path` are scaled to the reference's size), and where `lowest` is given, the lowest of
// the pictures' own. -1 when ffmpeg fails.
double psnr(const std::string &path, double fromSeconds, const std::string &reference, double *lowest = nullptr);

// What `ffmpeg -v error` says while decoding every stream of `path` to nothing: empty for a file that
// decodes cleanly.
std::string decodeErrors(const std::string &path);

// The MD5 of every decoded picture of `path`'s first video stream, in display order, as ffmpeg's framemd5
// writes them: two files show the same picture where the hashes match. Empty when ffmpeg fails.
// Decoded in one thread: FFmpeg's MPEG-4 decoder gives interlaced B-pictures other pictures in frame
// threads, by where they fall among its threads.
std::vector<std::string> pictureHashes(const std::string &path);

// Runs `ffmpeg -nostdin -v error` with `arguments` (files a test makes from a fixture with the tool
// itself); false when it fails.
bool runFfmpeg(const std::vector<std::string> &arguments);

} // namespace fixture
