#pragma once
// What an MP3 file's first frame says about its sound (the Xing or Info frame an encoder writes in place
// of sound, with the encoder's delay and padding after it): how many frames the file holds, and how many
// samples at its start and end are the encoder's, not the song's. A player leaves those out, so the song
// lasts frames x samples per frame - delay - padding, which is shorter than the frames FFmpeg states as
// the file's length.
#include <cstdint>
#include <optional>

namespace engine {

class Mp3GaplessInfo
{
public:
    int64_t frames = 0;
    int samplesPerFrame = 0;
    int delay = 0;   // samples the encoder put before the song
    int padding = 0; // samples it put after it

    // Samples of the song itself.
    int64_t soundSamples() const { return frames * samplesPerFrame - delay - padding; }

    // Read from the file open on `file` (read with pread: its offset is left alone). Nothing where the
    // file has no such frame, states no frame count, or leaves the delay and padding unsaid.
    static std::optional<Mp3GaplessInfo> read(int file);
};

} // namespace engine
