/*
 * Builds media fixture files on demand for the tests and hands out their paths. sharedFixture is
 * the entry point: it remembers each name for the life of the process, copies the file from the
 * folder named by VW_FIXTURE_CACHE when one is set, and otherwise generates it in place under
 * root(). Each clip function fills a Spec and passes it to sharedFixture under a fixed name.
 * clockJumpClip differs: it joins two generated files byte by byte. Everything lands in one media
 * folder inside the test environment's temporary folder, which freshFolder also uses for per-test
 * folders.
 */
#include "tests/support/SharedFixtures.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

namespace fixture {

namespace {

// The static lambda runs only on the first call, so the folder is created once per process and
// later calls just return the path.
std::string root()
{
    static const std::string path = [] {
        std::string p = TestEnvironment::tempDir().toStdString() + "/media";
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

// A 64-bit hash of the bytes: each byte is XORed into the running value, which is then multiplied
// by a fixed constant, wrapping modulo 2^64.
uint64_t fnv1a(const std::string &text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Every test case runs in a process of its own, and the sanitizer run makes the same files again: a
// fixture is generated once into the folder VW_FIXTURE_CACHE names (scripts/test sets it), under a name
// that holds its spec and the generator's version, and each program takes a copy of its own (a test may
// damage the file it is given).
std::string cachedFixture(const std::string &name, const Spec &spec)
{
    // Without the variable, or with it empty, there is no cache, and the caller generates the file
    // itself.
    const char *folder = std::getenv("VW_FIXTURE_CACHE");
    if (!folder || !*folder)
        return {};
    // The key holds the generator's version and the whole spec text. A change in either gives a
    // new hash, so the old cached file is simply not found again.
    const std::string key = std::string(VW_FIXTURE_GENERATOR) + "\n" + describe(spec);
    char hash[17];
    // Sixteen zero-padded hex digits fill the 17-byte buffer with its terminator, so a cached file
    // is named like <16 hex digits>-long.mp4.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(key)));
    const std::string cached = std::string(folder) + "/" + hash + "-" + name;
    std::error_code ec;
    if (!std::filesystem::exists(cached, ec)) {
        std::filesystem::create_directories(folder, ec);
        // Written under a name of this process's own and renamed, so a parallel test never reads half a file.
        const std::string part = cached + ".part" + std::to_string(getpid()) + std::filesystem::path(name).extension().string();
        std::string error;
        // On a failed generation an empty result sends sharedFixture to generate into its own path
        // instead.
        if (!generate(part, spec, &error))
            return {};
        // If the rename fails, the part file is removed and an empty result again sends the caller
        // to generate its own.
        std::filesystem::rename(part, cached, ec);
        if (ec) {
            std::filesystem::remove(part, ec);
            return {};
        }
    }
    return cached;
}

} // namespace

std::string sharedFixture(const std::string &name, const Spec &spec)
{
    static std::map<std::string, std::string> made;
    // Keyed by name only: a later call with the same name returns the first path, whatever spec it
    // passes.
    if (auto it = made.find(name); it != made.end())
        return it->second;
    std::string path = root() + "/fixture-" + name;
    std::error_code ec;
    const std::string cached = cachedFixture(name, spec);
    // The cached file is copied, never handed out, so each program owns its file.
    // overwrite_existing replaces a file left from an earlier run. No cache, or a failed copy,
    // falls through to generating directly.
    if (cached.empty() || !std::filesystem::copy_file(cached, path, std::filesystem::copy_options::overwrite_existing, ec)) {
        std::string error;
        if (!generate(path, spec, &error)) {
            // The path is returned without being remembered, so the next call with this name tries
            // to generate it again.
            ADD_FAILURE() << "cannot generate " << name << ": " << error;
            return path;
        }
    }
    made[name] = path;
    return path;
}

std::string twoSoundTracksClip(int seconds)
{
    Spec spec;
    spec.duration = seconds;
    // Two default tracks are made first. Only the second is then changed, so the first keeps the
    // Spec's default codec and tone.
    spec.audio = {AudioTrack{}, AudioTrack{}};
    spec.audio[0].language = "eng";
    spec.audio[0].title = "Ton";
    spec.audio[1].codec = "libopus";
    spec.audio[1].toneHz = 660;
    spec.audio[1].language = "ger";
    spec.audio[1].title = "Kommentar";
    spec.subtitles = {SubtitleTrack{"subrip", "Untertitel", "fre"}};
    // The length is part of the name, so clips of different lengths get separate files.
    return sharedFixture("two-sound-tracks-" + std::to_string(seconds) + "s.mkv", spec);
}

std::string freshFolder()
{
    // Counts calls in this process, so two calls in one test give names ending -0 and -1 and never
    // clash.
    static int counter = 0;
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test the name falls back to "folder", giving paths such as
    // .../media/folder-3.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "folder";
    std::string path = root() + "/" + name + "-" + std::to_string(counter++);
    std::filesystem::create_directories(path);
    return path;
}

Image imageFromBgra(const std::vector<uint8_t> &bgra, int width, int height)
{
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Four bytes per pixel, in rows of `width` pixels. For width 4, pixel (2, 1) starts at
            // (1 * 4 + 2) * 4 = 24. The buffer must hold at least width * height * 4 bytes.
            const uint8_t *p = &bgra[(size_t(y) * width + x) * 4];
            // The bytes come as blue, green, red, alpha. They are passed on in red, green, blue
            // order, and alpha is dropped.
            image.setPixel(x, y, {p[2], p[1], p[0]});
        }
    return image;
}

std::string longTinyClip()
{
    Spec spec;
    spec.width = 64;
    spec.height = 36;
    spec.fpsNum = 2;
    spec.duration = 125.5;
    // At 2 fps the 125.5 s make 251 pictures, and a group of 20 puts a key frame every 10 s.
    spec.gopSize = 20;
    // An empty list means no sound track at all.
    spec.audio = {};
    return sharedFixture("long.mp4", spec);
}

std::string variableRateClip()
{
    Spec spec;
    spec.fpsNum = 30;
    spec.duration = 12.0;
    // From picture 90 on, each picture lasts three times as long, so 30 fps becomes 10 fps:
    // picture 90 shows at 3 s and picture 91 at 3.1 s.
    spec.slowFromFrame = 90;
    spec.slowFactor = 3;
    spec.gopSize = 30;
    return sharedFixture("variable-rate.mp4", spec);
}

std::string clockJumpClip()
{
    // Holds only a successful join. While it is empty, every call rebuilds the file.
    static std::string path;
    if (!path.empty())
        return path;
    Spec spec;
    spec.duration = 10.0;
    const std::string first = sharedFixture("clock-first.ts", spec);
    // Changed only after the first part was generated, so the two parts differ only in the clock
    // they start on.
    spec.startTime = 5000.0;
    const std::string second = sharedFixture("clock-second.ts", spec);
    // Written next to the two parts, in the shared media folder.
    const std::string joined = std::filesystem::path(first).parent_path() / "two-recordings.ts";
    {
        std::ofstream out(joined, std::ios::binary);
        // Plain byte concatenation, first part then second, with no remuxing.
        for (const std::string &part : {first, second}) {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
        if (!out)
            return joined; // a failure: the next call tries again
    }
    return path = joined;
}

std::string liveWebm()
{
    Spec spec;
    spec.duration = 4.0;
    spec.videoCodec = "libvpx-vp9";
    // Relies on the default Spec having at least one audio track, whose codec is switched to Opus.
    spec.audio[0].codec = "libopus";
    spec.muxerOptions = {{"live", "1"}};
    return sharedFixture("live.webm", spec);
}

Spec widePixelsSpec(double seconds)
{
    Spec spec;
    spec.width = 120;
    spec.height = 90;
    spec.duration = seconds;
    // With 4:3 pixels, the 120 stored columns show as 120 * 4 / 3 = 160, hence 160 x 90.
    spec.pixelAspectNum = 4;
    spec.pixelAspectDen = 3;
    return spec;
}

std::vector<WidePixelClip> widePixelClips()
{
    Spec dvd;
    dvd.width = 720;
    dvd.height = 576;
    dvd.duration = 1.0;
    // With 64:45 pixels, 720 * 64 / 45 = 1024 columns are shown, which matches the "1024x576"
    // paired with this clip below.
    dvd.pixelAspectNum = 64;
    dvd.pixelAspectDen = 45;
    return {{sharedFixture("wide-pixels-hdv-shape.mp4", widePixelsSpec()), "160x90"},
            {sharedFixture("wide-pixels-dvd-16x9.mp4", dvd), "1024x576"}};
}

Spec screenRecordingStillSpec()
{
    Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 8.0;
    spec.gopSize = 50;
    spec.bFrames = 2;
    // From picture 75 on, one picture is held 50 times as long. At 25 pictures a second it starts
    // at 3 s and lasts 2 s, which makes the still.
    spec.slowFromFrame = 75;
    spec.slowFactor = 50;
    spec.slowForFrames = 1;
    // A click every second in the first sound track, which the default Spec must already hold.
    spec.audio.front().clickEvery = 1.0;
    return spec;
}

} // namespace fixture
