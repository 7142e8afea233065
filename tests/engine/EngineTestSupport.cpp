/*
 * Helpers for the engine tests that build a convert or join job on a handle, run it, close the
 * handle and return the first failing result. cutOrRemove chooses between a convert with cut times
 * and a two-clip join around the removed range. The other helpers join files by stream copy with
 * ffmpeg's concat demuxer, stop a running job from the test's thread and time its return, capture
 * the engine's trace, and count the video packets copied unchanged.
 */
#include "tests/engine/EngineTestSupport.h"

#include "engine/EngineLog.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace enginetest {

std::string clip720p()
{
    fixture::Spec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.duration = 5.0;
    spec.gopSize = 25;
    spec.audio = {fixture::AudioTrack{}};
    return sharedFixture("clip720p.mp4", spec);
}

int join(const std::vector<Clip> &clips, const std::string &output,
         const std::function<int(MEDIA_HANDLE)> &configure)
{
    MEDIA_HANDLE h = apiMediaJoinCreate();
    int r = apiMediaJoinSetOutputPath(h, output.c_str());
    for (const Clip &c : clips) {
        if (r < 0)
            break;
        int id = apiMediaJoinAddMediaClip(h, c.path.c_str(), c.start, c.end);
        // An id of 0 means the clip was refused; a transition is set only when the volume call
        // returned a positive result and a transition was asked for.
        if (id == 0)
            r = MEDIA_ERR_INPUT;
        else if ((r = apiMediaJoinSetAudioVolumn(h, id, c.volume)) > 0 &&
                 c.transition != MEDIA_TRANSITION_NONE)
            r = apiMediaJoinSetTransition(h, id, c.transition, c.transitionLength);
    }
    if (r > 0)
        r = configure(h);
    if (r > 0)
        r = apiMediaJoinStart(h);
    // Close runs on every path, so the handle is released even after a failed setter.
    apiMediaJoinClose(h);
    return r;
}

int cutOrRemove(const std::string &source, const std::string &out, bool removal, int64_t from, int64_t to,
                const char *codec)
{
    if (removal)
        return join({Clip{source, 0, uint64_t(from)}, Clip{source, uint64_t(to), 0}}, out, [&](MEDIA_HANDLE h) {
            // `codec` must not be null; an empty one skips the setter and lets the join go on.
            return *codec ? apiMediaJoinSetVideoCodec(h, codec) : int(MEDIA_OK);
        });
    return convert(source, out, [&](MEDIA_HANDLE h) {
        // A refused codec is reported as MEDIA_ERR_ARGUMENT, not as the setter's own code.
        if (*codec && apiMediaConvertSetVcodec(h, codec) != MEDIA_OK)
            return int(MEDIA_ERR_ARGUMENT);
        return apiMediaConvertSetCutTime(h, from, to);
    });
}

bool joinedByCopy(const std::vector<std::string> &parts, const std::string &out,
                  const std::vector<std::string> &options)
{
    const std::string list = out + ".txt";
    FILE *f = std::fopen(list.c_str(), "w");
    if (!f)
        return false;
    for (const std::string &part : parts)
        std::fprintf(f, "file '%s'\n", part.c_str());
    std::fclose(f);
    // "-safe 0" lets the concat demuxer accept any path written in the list.
    std::vector<std::string> args = {"-f", "concat", "-safe", "0", "-i", list, "-c", "copy"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(out);
    return fixture::runFfmpeg(args);
}

std::vector<std::string> filesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

StoppedRun stopWhileRunning(const std::function<int()> &start, const std::function<double()> &progress,
                            double from, const std::function<int()> &stop)
{
    using Clock = std::chrono::steady_clock;
    // Atomic because the test thread polls it while the worker sets it; `run.result` and
    // `returned` are read only after the join.
    std::atomic<bool> ended{false};
    StoppedRun run;
    Clock::time_point returned;
    std::thread worker([&] {
        run.result = start();
        returned = Clock::now();
        ended = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (progress() < from && !ended && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // When the job already ended, stop is not called and stopResult stays MEDIA_OK; returnedAfter
    // then comes out negative.
    run.runningAtStop = !ended;
    run.progressAtStop = progress();
    const auto stopped = Clock::now();
    if (run.runningAtStop)
        run.stopResult = stop();
    worker.join();
    run.returnedAfter = returned - stopped;
    return run;
}

std::vector<int> run(int first, int last)
{
    std::vector<int> frames;
    // Inclusive of both ends; first greater than last gives an empty list.
    for (int i = first; i <= last; ++i)
        frames.push_back(i);
    return frames;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int traced(const std::function<int()> &job, std::string &log)
{
    // The previous trace setting is put back afterwards, so other tests keep theirs.
    const bool shown = engine::traceShown();
    engine::setTraceShown(true);
    testing::internal::CaptureStderr();
    const int result = job();
    log = testing::internal::GetCapturedStderr();
    engine::setTraceShown(shown);
    return result;
}

size_t copiedPackets(const std::string &source, const std::string &out)
{
    std::vector<std::string> from = fixture::packetHashes(source, "video");
    // Sorted once so each output hash is a binary search; an output packet repeated in the output
    // counts each time it appears.
    std::sort(from.begin(), from.end());
    size_t n = 0;
    for (const std::string &hash : fixture::packetHashes(out, "video"))
        n += std::binary_search(from.begin(), from.end(), hash);
    return n;
}

} // namespace enginetest
