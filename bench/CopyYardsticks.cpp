#include "bench/CopyYardsticks.h"

#include "bench/BenchProcess.h"
#include "media/MediaEngine.h"
#include "tests/support/MediaFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

constexpr const char *kCutStart = "125.32", *kCutEnd = "425.32"; // 5.32 s after key frames
constexpr int kBatchFiles = 10;

// Makes `path` once, kept in the cache: `make` writes a part file beside it, renamed to it when done.
std::string makeOnce(const std::string &path, const std::function<bool(const std::string &part)> &make)
{
    if (std::filesystem::exists(path))
        return path;
    printf("making %s (once)\n", path.c_str());
    fflush(stdout);
    const std::string part = path + ".making" + std::filesystem::path(path).extension().string();
    if (!make(part))
        return std::string();
    std::filesystem::rename(part, path);
    return path;
}

bool generateOnce(const std::string &path, const fixture::Spec &spec)
{
    return !makeOnce(path, [&](const std::string &part) {
                std::string error;
                if (fixture::generate(part, spec, &error))
                    return true;
                fprintf(stderr, "cannot generate %s: %s\n", path.c_str(), error.c_str());
                return false;
            }).empty();
}

std::string longSource(const std::string &cache)
{
    fixture::Spec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.duration = 600.0;
    spec.videoBitrate = 8000000;
    spec.gopSize = 250;
    std::string path = cache + "/longgop1080p-600s.mp4";
    return generateOnce(path, spec) ? path : std::string();
}

std::vector<std::string> batchSources(const std::string &cache)
{
    std::vector<std::string> files;
    for (int i = 0; i < kBatchFiles; ++i) {
        fixture::Spec spec;
        spec.width = 1280;
        spec.height = 720;
        spec.duration = 30.0;
        spec.gopSize = 50;
        spec.audio[0].toneHz = 300 + 50 * i;
        files.push_back(cache + "/batch720p-" + std::to_string(i) + ".mp4");
        if (!generateOnce(files.back(), spec))
            return {};
    }
    return files;
}

// A source the `ffmpeg` command makes from a test pattern and a tone, cheaply: the pattern's size and
// rate, its length, the arguments that encode them, and where a second run over the first's output
// finishes it (a stream copy that adds what the encoding run cannot), that run's arguments.
struct FfmpegSource
{
    std::string name; // in the cache
    std::string size, rate, seconds;
    std::vector<std::string> encode;
    std::vector<std::string> finish;
};

// The source made once into the cache; empty when the `ffmpeg` command fails.
std::string makeWithFfmpeg(const std::string &cache, const FfmpegSource &source)
{
    const std::string path = cache + "/" + source.name;
    return makeOnce(path, [&](const std::string &part) {
        const std::vector<std::string> quiet = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        const std::string first =
            source.finish.empty() ? part : path + ".flat" + std::filesystem::path(path).extension().string();
        std::vector<std::string> command = quiet;
        command.insert(command.end(), {"-f", "lavfi", "-i", "testsrc2=size=" + source.size + ":rate=" + source.rate,
                                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                                       source.seconds});
        command.insert(command.end(), source.encode.begin(), source.encode.end());
        command.push_back(first);
        bool made = runProcess(command).ok;
        if (!source.finish.empty()) {
            command = quiet;
            command.insert(command.end(), {"-i", first});
            command.insert(command.end(), source.finish.begin(), source.finish.end());
            command.push_back(part);
            made = made && runProcess(command).ok;
            std::filesystem::remove(first);
        }
        if (!made)
            fprintf(stderr, "cannot make %s\n", path.c_str());
        return made;
    });
}

// What an mp4 made from the test pattern carries beside the video's own arguments: 8-bit 4:2:0, AAC sound.
std::vector<std::string> withAac(std::vector<std::string> video)
{
    video.insert(video.end(), {"-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-ac", "2"});
    return video;
}

// 10 minutes of 1080p H.264 at 2 Mbit/s, key frames 10 s apart.
std::string joinSource(const std::string &cache)
{
    return makeWithFfmpeg(cache, {"test-h264-1080p-600s.mp4", "1920x1080", "25", "600",
                                  withAac({"-c:v", "libx264", "-preset", "ultrafast", "-b:v", "2M", "-g", "250",
                                           "-keyint_min", "250", "-sc_threshold", "0"}), {}});
}

// 3 minutes of 720p HEVC at 1.5 Mbit/s, closed GOPs, key frames 4 s apart.
std::string hevcSource(const std::string &cache)
{
    return makeWithFfmpeg(cache, {"test-hevc-720p-180s.mp4", "1280x720", "25", "180",
                                  withAac({"-c:v", "libx265", "-preset", "ultrafast", "-b:v", "1500k", "-x265-params",
                                           "keyint=100:min-keyint=100:scenecut=0:open-gop=0:log-level=error"}), {}});
}

// 3 minutes made as a DVD is: MPEG-2 720 x 576 at 25 fps in open GOPs of 15 with two B-pictures between
// references, AC-3 sound, in a DVD program stream.
std::string dvdSource(const std::string &cache)
{
    return makeWithFfmpeg(cache, {"test-mpeg2-pal-dvd-180s.vob", "720x576", "25", "180",
                                  {"-target", "pal-dvd", "-bf", "2", "-aspect", "16:9"}, {}});
}

// 5 minutes of an older AVI: MPEG-4 Part 2 720 x 400 at 25 fps tagged XVID, two B-frames between
// references, key frames 250 pictures apart, MP3 sound.
std::string xvidSource(const std::string &cache)
{
    return makeWithFfmpeg(cache, {"mpeg4-xvid-720x400-300s.avi", "720x400", "25", "300",
                                  {"-c:v", "mpeg4", "-vtag", "XVID", "-bf", "2", "-g", "250", "-b:v", "1500k", "-c:a",
                                   "libmp3lame", "-b:a", "128k", "-ac", "2"}, {}});
}

// 3 minutes of a screen recording as Linux desktops make them: VP9 720p30 in WebM with Opus sound, key frames
// 250 pictures apart (libvpx-vp9 in its real-time mode, as recorders run it).
std::string screenRecordingSource(const std::string &cache)
{
    return makeWithFfmpeg(cache, {"screen-vp9-720p30-180s.webm", "1280x720", "30", "180",
                                  {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                                   "-g", "250", "-c:a", "libopus", "-b:a", "96k", "-ac", "2"}, {}});
}

// A minute of a phone's portrait recording: 1080p30 HEVC Main 10 in mov with the `hvc1` sample entry, a
// key frame every second, stored on its side with a 90-degree rotation flag (added by a copy).
std::string phoneSource(const std::string &cache)
{
    return makeWithFfmpeg(cache, {"phone-hevc10-rot90-1080p30-60s.mov", "1920x1080", "30", "60",
                                  {"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-b:v", "6M",
                                   "-x265-params", "keyint=30:min-keyint=30:scenecut=0:open-gop=0:log-level=error",
                                   "-tag:v", "hvc1", "-c:a", "aac", "-b:a", "128k", "-ac", "2"},
                                  {"-c", "copy", "-tag:v", "hvc1", "-metadata:s:v:0", "rotate=270"}});
}

// A minute of a camera's 1080p29.97 recording: H.264 4:2:2 10-bit at 25 Mbit/s in GOPs of 30 with
// B-frames, 24-bit PCM sound and a timecode track, in mov. (At 25 or 30 fps the `ffmpeg` command would
// take the stream for AVC-Intra and store it without its parameter sets.)
std::string cameraSource(const std::string &cache)
{
    return makeWithFfmpeg(cache, {"camera-h264-422-10-pcm-1080p2997-60s.mov", "1920x1080", "30000/1001", "60",
                                  {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv422p10le", "-b:v", "25M",
                                   "-g", "30", "-keyint_min", "30", "-sc_threshold", "0", "-bf", "2", "-c:a",
                                   "pcm_s24le", "-ac", "2", "-timecode", "10:00:00;00"}, {}});
}

// 10 minutes of 1080p HEVC as x265's defaults write it: open GOPs (CRA key frames with leading pictures),
// key frames at most 250 pictures apart and at scene cuts, B-frames in a pyramid.
std::string openGopHevcSource(const std::string &cache)
{
    return makeWithFfmpeg(cache, {"x265-default-1080p25-600s.mp4", "1920x1080", "25", "600",
                                  withAac({"-c:v", "libx265", "-x265-params", "log-level=error"}), {}});
}

// 3 minutes of a broadcast as a transport stream carries it: 1080 lines of H.264 with the parameter sets in
// band, closed GOPs of 25 pictures (a second) with two B-frames, 8 Mbit/s, AC-3 sound. Interlaced: 1080i50,
// frame/field adaptive (MBAFF), top field first; else 1080p50.
std::string broadcastSource(const std::string &cache, bool interlaced)
{
    std::vector<std::string> encode = {"-c:v", "libx264", "-preset", "faster", "-b:v", "8M", "-maxrate", "10M",
                                       "-bufsize", "5M", "-g", interlaced ? "25" : "50", "-bf", "2",
                                       "-pix_fmt", "yuv420p"};
    if (interlaced)
        encode.insert(encode.end(), {"-flags", "+ildct+ilme", "-x264-params", "interlaced=1:tff=1"});
    encode.insert(encode.end(), {"-c:a", "ac3", "-b:a", "192k", "-ac", "2"});
    return makeWithFfmpeg(cache, {interlaced ? "broadcast-h264-1080i50-180s.ts" : "broadcast-h264-1080p50-180s.ts",
                                  "1920x1080", interlaced ? "25" : "50", "180", encode, {}});
}

// Ranges (seconds) and the key-frame intervals around their edges, for the joins' floors.
struct Range
{
    double start, end;
};

std::string seconds(double s)
{
    char text[32];
    snprintf(text, sizeof text, "%.2f", s);
    return text;
}

// The floor of keeping `ranges` of `source` (key frames every `gop` seconds): each range copied, and
// each key-frame interval that holds a range's edge decoded and encoded with `encoder`'s fastest preset.
// A codec that codes no picture out of order (VP8, VP9) needs no seam at a range's end: `endSeams` false.
std::string floorScript(const std::string &source, const std::vector<Range> &ranges, double gop, double total,
                        const std::string &encoder, const std::string &out, const std::string &extension = "mp4",
                        bool endSeams = true)
{
    const std::string fastest = encoder == "libx264" || encoder == "libx265"     ? "-preset ultrafast "
                                : encoder == "libvpx" || encoder == "libvpx-vp9" ? "-deadline realtime -cpu-used 8 "
                                                                                 : "";
    std::string script;
    int n = 0;
    for (const Range &r : ranges) {
        script += "ffmpeg -nostdin -v error -ss " + seconds(r.start) + " -to " + seconds(r.end) + " -i '" +
                  source + "' -c copy '" + out + "/copy" + std::to_string(n) + "." + extension + "' && ";
        for (double edge : {r.start, r.end}) {
            const double from = std::floor(edge / gop) * gop;
            if (edge - from < 0.001 || edge >= total || (edge == r.end && !endSeams))
                continue; // on a key frame, or the file's end: no seam
            script += "ffmpeg -nostdin -v error -ss " + seconds(from) + " -t " + seconds(gop) + " -i '" +
                      source + "' -an -c:v " + encoder + " " + fastest +
                      (encoder == "libx265" ? "-x265-params log-level=error " : "") + "'" + out + "/seam" +
                      std::to_string(n) + (edge == r.start ? "a" : "b") + "." + extension + "' && ";
        }
        ++n;
    }
    return script + "true";
}

int64_t duration(const std::string &input)
{
    MEDIA_HANDLE h = apiMediaConvertCreate();
    int64_t d = apiMediaConvertSetInputMedia(h, input.c_str()) > 0 ? apiMediaConvertGetDuration(h) : 0;
    apiMediaConvertClose(h);
    return d;
}

} // namespace

std::vector<std::string> copyYardstickCases()
{
    return {"cut-copy",         "split-copy",         "batch-copy",           "removal-copy",
            "merge-copy",       "hevc-cut-copy",      "vob-removal-copy",     "phone-removal-copy",
            "hevc-open-removal-copy", "hevc-open-cut-copy", "avi-removal-copy", "mov422-removal-copy",
            "ts-cut-copy", "ts-removal-copy", "ts-progressive-cut-copy", "ts-progressive-removal-copy",
            "webm-removal-copy"};
}

int runCopyYardstick(const std::string &name, int runs, const std::string &self, const std::string &cache,
                     const std::string &folder)
{
    std::filesystem::create_directories(cache);
    std::vector<std::string> ours, theirs;
    std::string floor = "ffmpeg -c copy";
    const std::string out = folder + "/yardstick";
    const std::string chains = (std::filesystem::path(self).parent_path() / "cutter_chains").string();
    if (name == "cut-copy" || name == "split-copy") {
        const std::string source = longSource(cache);
        if (source.empty())
            return 1;
        if (name == "cut-copy") {
            ours = {self, "--ours-cut", source, out + "/ours.mp4", kCutStart, kCutEnd};
            theirs = {"ffmpeg", "-nostdin", "-v",   "error", "-ss",  kCutStart,          "-to",
                      kCutEnd,  "-i",       source, "-c",    "copy", out + "/ffmpeg.mp4"};
        } else {
            ours = {chains, "--ours-split", source, out};
            const double total = double(duration(source)) / 1e6;
            std::vector<Range> pieces;
            for (int i = 0; i < kSplitPieces; ++i)
                pieces.push_back({total * i / kSplitPieces, total * (i + 1) / kSplitPieces});
            theirs = {"sh", "-c", floorScript(source, pieces, 10.0, total, "libx264", out)};
            floor = "ffmpeg copy + seams";
        }
    } else if (name == "batch-copy") {
        const std::vector<std::string> sources = batchSources(cache);
        if (sources.empty())
            return 1;
        ours = {chains, "--ours-batch", out};
        ours.insert(ours.end(), sources.begin(), sources.end());
        std::string script;
        for (size_t i = 0; i < sources.size(); ++i)
            script += "ffmpeg -nostdin -v error -ss " + std::string(kBatchStart) + " -to " + kBatchEnd +
                      " -i '" + sources[i] + "' -c copy '" + out + "/ffmpeg-batch" + std::to_string(i) +
                      ".mp4' && ";
        theirs = {"sh", "-c", script + "true"};
    } else if (name == "removal-copy" || name == "merge-copy") {
        const std::string source = joinSource(cache);
        if (source.empty())
            return 1;
        const double total = double(duration(source)) / 1e6;
        const std::vector<Range> ranges =
            name == "removal-copy" ? std::vector<Range>{{0, 295.32}, {308.32, total}}
                                   : std::vector<Range>{{65.32, 125.32}, {245.32, 305.32}, {425.32, 485.32}};
        ours = {self, "--ours-join-ranges", out + "/ours.mp4", source};
        for (const Range &r : ranges) {
            ours.push_back(seconds(r.start));
            ours.push_back(r.end >= total ? "0" : seconds(r.end));
        }
        theirs = {"sh", "-c", floorScript(source, ranges, 10.0, total, "libx264", out)};
        floor = "ffmpeg copy + seams";
    } else if (name == "hevc-cut-copy") {
        const std::string source = hevcSource(cache);
        if (source.empty())
            return 1;
        ours = {self, "--ours-cut", source, out + "/ours.mp4", "61.32", "121.32"};
        theirs = {"sh", "-c", floorScript(source, {{61.32, 121.32}}, 4.0, 1e9, "libx265", out)};
        floor = "ffmpeg copy + seams";
    } else if (name == "avi-removal-copy") {
        const std::string source = xvidSource(cache);
        if (source.empty())
            return 1;
        const double total = double(duration(source)) / 1e6;
        const std::vector<Range> ranges = {{0, 120.5}, {133.7, total}};
        ours = {self, "--ours-join-ranges", out + "/ours.avi", source, "0", "120.50", "133.70", "0"};
        theirs = {"sh", "-c", floorScript(source, ranges, 10.0, total, "mpeg4", out, "avi")};
        floor = "ffmpeg copy + seams";
    } else if (name == "webm-removal-copy") {
        const std::string source = screenRecordingSource(cache);
        if (source.empty())
            return 1;
        const double total = double(duration(source)) / 1e6;
        const std::vector<Range> ranges = {{0, 75.3}, {88.3, total}};
        ours = {self, "--ours-join-ranges", out + "/ours.webm", source, "0", "75.30", "88.30", "0"};
        theirs = {"sh", "-c", floorScript(source, ranges, 250.0 / 30, total, "libvpx-vp9", out, "webm", false)};
        floor = "ffmpeg copy + seams";
    } else if (name == "vob-removal-copy") {
        const std::string source = dvdSource(cache);
        if (source.empty())
            return 1;
        const double total = double(duration(source)) / 1e6;
        const std::vector<Range> ranges = {{0, 60.3}, {73.5, total}};
        ours = {self, "--ours-join-ranges", out + "/ours.vob", source};
        for (const Range &r : ranges) {
            ours.push_back(seconds(r.start));
            ours.push_back(r.end >= total ? "0" : seconds(r.end));
        }
        theirs = {"sh", "-c", floorScript(source, ranges, 0.6, total, "mpeg2video", out, "vob")};
    } else if (name == "hevc-open-removal-copy" || name == "hevc-open-cut-copy") {
        const std::string source = openGopHevcSource(cache);
        if (source.empty())
            return 1;
        const double total = double(duration(source)) / 1e6;
        // Key frames 10 s apart (250 pictures at 25 fps; testsrc2 has no scene cuts).
        if (name == "hevc-open-removal-copy") {
            const std::vector<Range> ranges = {{0, 295.32}, {308.32, total}};
            ours = {self, "--ours-join-ranges", out + "/ours.mp4", source, "0", "295.32", "308.32", "0"};
            theirs = {"sh", "-c", floorScript(source, ranges, 10.0, total, "libx265", out)};
        } else {
            ours = {self, "--ours-cut", source, out + "/ours.mp4", "125.32", "185.32"};
            theirs = {"sh", "-c", floorScript(source, {{125.32, 185.32}}, 10.0, total, "libx265", out)};
        }
        floor = "ffmpeg copy + seams";
    } else if (name == "mov422-removal-copy") {
        const std::string source = cameraSource(cache);
        if (source.empty())
            return 1;
        const double total = double(duration(source)) / 1e6;
        const std::vector<Range> ranges = {{0, 25.5}, {38.5, total}};
        ours = {self, "--ours-join-ranges", out + "/ours.mov", source, "0", "25.50", "38.50", "0"};
        theirs = {"sh", "-c", floorScript(source, ranges, 1.001, total, "libx264", out, "mov")};
        floor = "ffmpeg copy + seams";
    } else if (name.rfind("ts-", 0) == 0) {
        const bool interlaced = name.find("progressive") == std::string::npos;
        const std::string source = broadcastSource(cache, interlaced);
        if (source.empty())
            return 1;
        const double total = double(duration(source)) / 1e6;
        // Key frames a second apart; both cuts fall mid-GOP.
        const std::vector<Range> ranges = name.find("removal") != std::string::npos
                                              ? std::vector<Range>{{0, 75.32}, {88.32, total}}
                                              : std::vector<Range>{{60.32, 120.32}};
        if (ranges.size() == 2)
            ours = {self, "--ours-join-ranges", out + "/ours.ts", source, "0", "75.32", "88.32", "0"};
        else
            ours = {self, "--ours-cut", source, out + "/ours.ts", "60.32", "120.32"};
        theirs = {"sh", "-c", floorScript(source, ranges, 1.0, total, "libx264", out, "ts")};
        floor = "ffmpeg copy + seams";
    } else if (name == "phone-removal-copy") {
        const std::string source = phoneSource(cache);
        if (source.empty())
            return 1;
        const double total = double(duration(source)) / 1e6;
        const std::vector<Range> ranges = {{0, 25.5}, {38.5, total}};
        ours = {self, "--ours-join-ranges", out + "/ours.mov", source, "0", "25.50", "38.50", "0"};
        theirs = {"sh", "-c", floorScript(source, ranges, 1.0, total, "libx265", out)};
        floor = "ffmpeg copy + seams";
    } else {
        return 2;
    }

    std::vector<double> ratios, memory, oursTime, theirsTime;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Measure a = runProcess(ours);
        Measure b = runProcess(theirs);
        if (!a.ok || !b.ok) {
            fprintf(stderr, "%s run %d failed (ours %s, ffmpeg %s)\n", name.c_str(), i,
                    a.ok ? "ok" : "failed", b.ok ? "ok" : "failed");
            return 1;
        }
        printf("%s run %d: ours %.2f s %ld KiB, %s %.2f s %ld KiB\n", name.c_str(), i, a.seconds, a.peakKb,
               floor.c_str(), b.seconds, b.peakKb);
        fflush(stdout);
        ratios.push_back(a.seconds / b.seconds);
        memory.push_back(double(a.peakKb) / double(b.peakKb));
        oursTime.push_back(a.seconds);
        theirsTime.push_back(b.seconds);
    }
    std::filesystem::remove_all(out);
    printf("%s: ours %.2f s, %s %.2f s (medians)\n", name.c_str(), median(oursTime), floor.c_str(),
           median(theirsTime));
    printf("%s wall-time ratio (ours / %s, median of %d pairs): %.3f\n", name.c_str(), floor.c_str(), runs,
           median(ratios));
    printf("%s peak-memory ratio (ours / %s, median of %d pairs): %.3f\n", name.c_str(), floor.c_str(), runs,
           median(memory));
    return 0;
}

} // namespace bench
