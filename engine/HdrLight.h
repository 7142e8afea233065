#pragma once
// HDR10's static light data of a picture stream: the colour volume of the display it was mastered on
// and the light levels of its content. A container may state them (the stream's side data); an HEVC
// stream states them in SEI messages, in its configuration record or in front of its key pictures, where
// phones and encoders put them and players read them. Encoders that write the messages (libx265,
// libx264) are told them (Encoder::setLight), so that the pictures they code say what the source's say.
#include "engine/FFmpeg.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

class HdrLight
{
public:
    // The stream's: its side data, else what the SEI messages of its HEVC configuration state (those in
    // front of its key pictures alone are not looked for).
    static HdrLight of(const AVStream *stream);
    // Takes what an HEVC prefix SEI NAL unit (`length` bytes, its two header bytes first) states, where
    // this holds nothing of the kind yet. Other NAL units are passed by.
    void readSei(const uint8_t *nal, size_t length);
    // Takes what `other` holds and this lacks.
    void add(const HdrLight &other);

    bool empty() const { return !m_display && !m_level; }
    const std::optional<AVMasteringDisplayMetadata> &display() const { return m_display; }
    const std::optional<AVContentLightMetadata> &level() const { return m_level; }

    // The encoder's parameters that state them, as key and value ("master-display" and "max-cll" for
    // libx265, "mastering-display" and "cll" for libx264); empty values for what is not held.
    std::string displayParam() const;
    std::string levelParam() const;

    // Stores them as `stream`'s side data, where it has none of the kind, for the containers that
    // carry them.
    int store(AVStream *stream) const;

private:
    std::optional<AVMasteringDisplayMetadata> m_display;
    std::optional<AVContentLightMetadata> m_level;
};

} // namespace engine
