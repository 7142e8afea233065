#pragma once
// One configured libavfilter graph with a single source and a single sink. Frames are pushed in and
// pulled out; FilterGraphBuilder decides what lies between.
#include "engine/FFmpeg.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class FilterGraph
{
public:
    // Builds "buffer"/"abuffer" (with `sourceArgs`) -> `chain` -> "buffersink"/"abuffersink" and
    // configures it. An empty chain passes frames through. MEDIA_OK or below 0.
    int create(bool video, const std::string &sourceArgs, const std::string &chain);

    bool isValid() const { return m_sink != nullptr; }

    // Hands one still picture to each further "buffer" source of the chain, in the order they appear
    // in the chain, and ends those inputs there (an overlay then keeps showing the picture).
    int feedStills(std::vector<FramePtr> &stills);

    // Pushes one frame (taking its data) or, with nullptr, the end of the input. The end lies one frame
    // after the last frame pushed, so filters that fill time (fps) keep that frame. A picture of another
    // size or pixel format than the graph was built for (a stream whose size changes mid-stream) is
    // first fitted into the graph's size with black bars and converted to its format, so every edit and
    // the encoder see pictures of one size and none is cropped or stretched. An audio frame's pts counts
    // in 1 / its own sample rate; sound whose rate, sample format or channel layout differs from the
    // source's (a broadcast changes it at a programme boundary: 2.0 to 5.1, 48 to 44.1 kHz) is converted
    // to the source's first, so the chain sees one format throughout and no sample is lost.
    int push(AVFrame *frame);
    // 0 with a frame, AVERROR(EAGAIN) when it needs more input, AVERROR_EOF after the end.
    int pull(AVFrame *frame);

    // The output's time base and frame rate (0/1 when not constant).
    AVRational timeBase() const;
    AVRational frameRate() const;
    int width() const;
    int height() const;
    int format() const;
    AVRational sampleAspectRatio() const;
    int sampleRate() const;
    // Makes the audio sink hand out frames of exactly `samples` samples (the last may be shorter).
    void setFrameSize(int samples);

private:
    int add(AVFrame *frame);
    int refit(AVFrame *frame);
    bool takesAsIs(const AVFrame &frame) const;
    int convert(AVFrame *frame);
    // Hands what the converter has made on to the source; with `end`, flushes and drops it first.
    int drainConverter(bool end);
    // Pushes every frame `inner` (a graph that adapts frames for this one) has ready into this graph's
    // source, its time counted in `timeBase`; `what` names a failure.
    int forward(FilterGraph &inner, AVRational timeBase, const char *what);

    FilterGraphPtr m_graph;
    std::unique_ptr<FilterGraph> m_refit; // fits pictures of another size, built for the last such size
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    int64_t m_lastPts = AV_NOPTS_VALUE;
    int64_t m_lastLength = 0;
    // An audio source's format (the layout always of native or unspecified order: nothing to free).
    bool m_audio = false;
    int m_sampleRate = 0;
    int m_sampleFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout m_layout{};
    std::unique_ptr<FilterGraph> m_converter; // from the format the sound has changed to
};

} // namespace engine
