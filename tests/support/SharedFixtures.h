#pragma once
// What the media tests of every folder share: fixture files generated once per test program inside
// its temporary folder, a fresh folder per test, and snapshots (BGRA, as the engine and the player
// hand them out) read back as fixture images.
#include "tests/support/MediaFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// Generates `name` from `spec` the first time it is asked for in this program (a failure is a test
// failure, and the next call tries again) and returns its path.
std::string sharedFixture(const std::string &name, const Spec &spec);

// 125.5 s of 64 x 36 frames at 2 fps without sound ("long.mp4"): long enough for hour-minute-second
// texts, quick to make.
std::string longTinyClip();
// 90 pictures at 30 fps, then 90 at 10 fps, as a phone records in dim light ("variable-rate.mp4"): 12 s;
// picture i shows at i / 30 s up to 89, then at 3 s + (i - 90) / 10 s.
std::string variableRateClip();
// Two 10 s recordings at 25 fps (pictures stamped 0 to 249 in each) in one transport stream, the second
// written on a clock 5000 s later, as `cat a.ts b.ts` leaves them ("two-recordings.ts").
std::string clockJumpClip();
// 4 s of VP9 and Opus in a WebM written as a stream, as a browser or a screen recorder writes it: no
// length and no index ("live.webm").
std::string liveWebm();
// `seconds` of H.264 with AAC "eng" titled "Ton", Opus "ger" titled "Kommentar" and French subtitles
// titled "Untertitel", in Matroska ("two-sound-tracks-<seconds>s.mkv"): a file whose every track a cut
// should keep.
std::string twoSoundTracksClip(int seconds);
// `seconds` of 120 x 90 pixels 4:3 wide, shown 160 x 90, as a 16:9 DVD stores 720 x 576 pixels shown
// 1024 x 576: a picture whose shape on screen is not its pixels' (callers add to what it sets).
Spec widePixelsSpec(double seconds = 1.0);
// Clips of 1 s whose pixels are not square, each with the size a window shows for it ("%dx%d"): one
// of widePixelsSpec(), shaped as HDV (1440 x 1080 stored, 1920 x 1080 shown), and a widescreen DVD's
// 720 x 576 at 16:9.
struct WidePixelClip
{
    std::string path;
    std::string shownSize;
};
std::vector<WidePixelClip> widePixelClips();
// A screen recording's shape: 320x180, 25 pictures a second for 8 s with a still between 3 s and 5 s
// (picture 75 shows all of it), key frames every 2 s, B-frames, and a click every second.
Spec screenRecordingStillSpec();
// A new empty folder named after the running test, removed with the program's temporary folder.
std::string freshFolder();

// The top-left `width` x `height` pixels of a BGRA buffer of rows `width` pixels long, as an image.
Image imageFromBgra(const std::vector<uint8_t> &bgra, int width, int height);

} // namespace fixture
