/*
 * Runs an FFmpeg filter graph from one buffer source to one sink, and keeps it fed when its input
 * changes partway through. create() builds and configures the graph, push() sends frames in and
 * pull() takes them out. An audio frame of another rate, sample format or layout first passes a
 * nested converter graph, and a picture of another size or pixel format passes a nested refit
 * graph. forward() moves each nested graph's output into this graph's source, rescaling
 * timestamps. The last timestamp and length seen let the end of input be closed at the right time.
 */
#include "engine/FilterGraph.h"

#include "engine/EngineLog.h"
#include "engine/FilterGraphBuilder.h"

#include <cstring>

namespace engine {

int FilterGraph::create(bool video, const std::string &sourceArgs, const std::string &chain)
{
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        return MEDIA_ERR_NO_MEMORY;
    // Slice threads on every core, as the ffmpeg command does: the filters (scale, eq, overlay, transpose)
    // run between decoding and encoding on the job's one thread, so a single filter thread would leave
    // the other cores idle while they work.
    m_graph->nb_threads = 0;
    const char *sourceName = video ? "buffer" : "abuffer";
    const char *sinkName = video ? "buffersink" : "abuffersink";
    int err = avfilter_graph_create_filter(&m_source, avfilter_get_by_name(sourceName), "in",
                                           sourceArgs.c_str(), nullptr, m_graph.get());
    if (err < 0)
        return mediaError(err, ("creating the filter source " + sourceArgs).c_str());
    err = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name(sinkName), "out", nullptr, nullptr,
                                       m_graph.get());
    if (err < 0)
        return mediaError(err, "creating the filter sink");

    // With no chain the source feeds the sink directly, so frames pass through unchanged.
    if (chain.empty()) {
        err = avfilter_link(m_source, 0, m_sink, 0);
        if (err < 0)
            return mediaError(err, "linking the filter graph");
    } else {
        // The open ends carry the names that avfilter_graph_parse_ptr matches against the chain:
        // "in" is the source's output feeding the chain, and "out" is the sink's input taking its
        // result.
        FilterInOutPtr outputs(avfilter_inout_alloc());
        FilterInOutPtr inputs(avfilter_inout_alloc());
        if (!outputs || !inputs)
            return MEDIA_ERR_NO_MEMORY;
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        // Ownership passes to parse_ptr, which rewrites the two lists to whatever it left
        // unlinked; those remains are freed just below, on success and on failure alike.
        AVFilterInOut *in = inputs.release();
        AVFilterInOut *out = outputs.release();
        err = avfilter_graph_parse_ptr(m_graph.get(), chain.c_str(), &in, &out, nullptr);
        avfilter_inout_free(&in);
        avfilter_inout_free(&out);
        if (err < 0)
            return mediaError(err, ("parsing the filters " + chain).c_str());
    }
    err = avfilter_graph_config(m_graph.get(), nullptr);
    if (err < 0)
        return mediaError(err, ("configuring the filters " + chain).c_str());
    // The audio format is read from the configured source link. A layout not in native order is
    // replaced by the default layout for its channel count, so takesAsIs() and the converter
    // compare against a native layout.
    m_audio = !video;
    if (m_audio) {
        const AVFilterLink *link = m_source->outputs[0];
        m_sampleRate = link->sample_rate;
        m_sampleFormat = link->format;
        if (link->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
            av_channel_layout_copy(&m_layout, &link->ch_layout);
        else
            av_channel_layout_default(&m_layout, link->ch_layout.nb_channels);
    }
    return MEDIA_OK;
}

// Every extra "buffer" source of the graph, taken in the graph's own filter order and skipping the
// main source, gets one still and is then closed with an end time of 1. When the graph has fewer
// such sources than stills, the result is MEDIA_ERR_GENERIC.
int FilterGraph::feedStills(std::vector<FramePtr> &stills)
{
    size_t next = 0;
    for (unsigned i = 0; i < m_graph->nb_filters && next < stills.size(); ++i) {
        AVFilterContext *f = m_graph->filters[i];
        if (f == m_source || strcmp(f->filter->name, "buffer") != 0)
            continue;
        int err = av_buffersrc_add_frame_flags(f, stills[next++].get(), 0);
        if (err >= 0)
            err = av_buffersrc_close(f, 1, 0);
        if (err < 0)
            return mediaError(err, "feeding a still picture to the filters");
    }
    return next == stills.size() ? MEDIA_OK : MEDIA_ERR_GENERIC;
}

int FilterGraph::push(AVFrame *frame)
{
    if (m_audio && frame && !takesAsIs(*frame))
        return convert(frame);
    if (m_converter) { // back to the source's format, or the end: what the converter holds comes first
        int r = drainConverter(true);
        if (r < 0)
            return r;
    }
    // Closing at the last timestamp plus its length keeps the last frame's duration; for example,
    // audio last stamped 48000 with 1024 samples closes at 49024. With no timestamp seen yet, the
    // null frame goes to add() and ends the input without a time.
    if (!frame && m_lastPts != AV_NOPTS_VALUE) {
        int err = av_buffersrc_close(m_source, m_lastPts + m_lastLength, 0);
        if (err < 0)
            return mediaError(err, "ending the filter input");
        return MEDIA_OK;
    }
    // The source was configured for the first pictures' size and format, so a picture that differs
    // from them is scaled back to them first.
    const AVFilterLink *in = m_source->outputs[0];
    if (frame && in->type == AVMEDIA_TYPE_VIDEO &&
        (frame->width != in->w || frame->height != in->h || frame->format != in->format))
        return refit(frame);
    return add(frame);
}

bool FilterGraph::takesAsIs(const AVFrame &frame) const
{
    if (frame.sample_rate != m_sampleRate || frame.format != m_sampleFormat)
        return false;
    // With an unspecified order only the channel count can be compared, so 2 channels match
    // stereo.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) // the source reads it as its own
        return frame.ch_layout.nb_channels == m_layout.nb_channels;
    return av_channel_layout_compare(&frame.ch_layout, &m_layout) == 0;
}

int FilterGraph::convert(AVFrame *frame)
{
    int r = MEDIA_OK;
    // A converter built for an earlier change is flushed and dropped, so each new format gets a
    // converter of its own.
    if (m_converter && !m_converter->takesAsIs(*frame) && (r = drainConverter(true)) < 0)
        return r;
    if (!m_converter) {
        AudioSource from;
        from.sampleRate = frame->sample_rate;
        from.format = frame->format;
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
            av_channel_layout_copy(&from.layout, &frame->ch_layout);
        else
            av_channel_layout_default(&from.layout, frame->ch_layout.nb_channels);
        // A frame with no rate, sample format or channels cannot be converted and is reported as
        // an input failure.
        if (from.sampleRate <= 0 || from.format == AV_SAMPLE_FMT_NONE || from.layout.nb_channels <= 0)
            return MEDIA_ERR_INPUT;
        char was[64] = {}, now[64] = {};
        av_channel_layout_describe(&m_layout, was, sizeof was);
        av_channel_layout_describe(&from.layout, now, sizeof now);
        engineTrace("the sound changes from %d Hz %s %s to %d Hz %s %s: converted back", m_sampleRate, was,
                    av_get_sample_fmt_name(AVSampleFormat(m_sampleFormat)), from.sampleRate, now,
                    av_get_sample_fmt_name(AVSampleFormat(from.format)));
        // The converter's output is this graph's own configured rate, sample format and layout, so
        // its frames pass takesAsIs() when forwarded.
        AudioSettings settings;
        settings.trimStart = false;
        settings.sampleRate = m_sampleRate;
        settings.format = m_sampleFormat;
        settings.layout = m_layout; // native order: nothing to free
        auto converter = std::make_unique<FilterGraph>();
        r = FilterGraphBuilder::buildAudio(from, settings, *converter);
        av_channel_layout_uninit(&from.layout);
        if (r < 0)
            return r;
        m_converter = std::move(converter);
    }
    if ((r = m_converter->add(frame)) < 0)
        return r;
    // Forwards whatever the converter has ready, leaving it open for the next frames.
    return drainConverter(false);
}

int FilterGraph::drainConverter(bool end)
{
    // Ending sends a null frame so the converter releases what it still holds; the converter is
    // then dropped even when forwarding failed.
    int r = end ? m_converter->push(nullptr) : MEDIA_OK;
    if (r >= 0)
        r = forward(*m_converter, AVRational{1, m_sampleRate}, "converting the sound's changed format");
    if (end)
        m_converter.reset();
    return r;
}

int FilterGraph::forward(FilterGraph &inner, AVRational timeBase, const char *what)
{
    FramePtr frame = makeFrame();
    if (!frame)
        return MEDIA_ERR_NO_MEMORY;
    const AVRational from = inner.timeBase();
    int r = MEDIA_OK;
    while (r >= 0) {
        // EAGAIN or EOF only means the inner graph has nothing more for now, and ends the loop
        // without an error.
        const int err = inner.pull(frame.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            break;
        if (err < 0)
            return mediaError(err, what);
        if (frame->pts != AV_NOPTS_VALUE)
            frame->pts = av_rescale_q(frame->pts, from, timeBase);
        r = add(frame.get());
        // The frame is unreferenced so it can be filled again on the next pull.
        av_frame_unref(frame.get());
    }
    return r;
}

int FilterGraph::add(AVFrame *frame)
{
    if (frame && frame->pts != AV_NOPTS_VALUE) {
        // The length kept for the end of input is the sample count for audio, else the frame's
        // duration, else the step from the previous timestamp; for example, pictures at 0 and 3000
        // with no duration give a length of 3000.
        int64_t step = m_lastPts != AV_NOPTS_VALUE ? frame->pts - m_lastPts : 0;
        if (frame->nb_samples > 0 && frame->sample_rate > 0)
            m_lastLength = frame->nb_samples; // audio sources count in samples
        else if (frame->pkt_duration > 0)
            m_lastLength = frame->pkt_duration;
        else if (step > 0)
            m_lastLength = step;
        m_lastPts = frame->pts;
    }
    int err = av_buffersrc_add_frame_flags(m_source, frame, 0);
    if (err < 0)
        return mediaError(err, "filtering a frame");
    return MEDIA_OK;
}

int FilterGraph::refit(AVFrame *frame)
{
    // Left to the filters, such a picture would pass a graph with no scale of its own unchanged, and an
    // encoder opened for the first size would code its top left corner.
    const AVFilterLink *in = m_source->outputs[0];
    // The refit graph is rebuilt only when a picture differs from the one it was built for, so a
    // run of pictures of the same new size reuses it. For example, 1280x720 pictures reaching a
    // graph configured for 1920x1080 are scaled back to 1920x1080 in the source's pixel format.
    const AVFilterLink *fitted = m_refit ? m_refit->m_source->outputs[0] : nullptr;
    if (!fitted || fitted->w != frame->width || fitted->h != frame->height ||
        fitted->format != frame->format) {
        engineTrace("the pictures change from %dx%d to %dx%d at %lld; fitted into %dx%d", in->w, in->h,
                    frame->width, frame->height, (long long)frame->pts, in->w, in->h);
        const VideoSource source = VideoSource::of(frame, in->time_base);
        VideoSettings settings;
        settings.fitWidth = in->w;
        settings.fitHeight = in->h;
        settings.format = in->format;
        m_refit = std::make_unique<FilterGraph>();
        int r = FilterGraphBuilder::buildVideo(source, settings, *m_refit);
        // A failed build leaves no refit graph, so the next picture tries to build one again.
        if (r < 0) {
            m_refit.reset();
            return r;
        }
    }
    const int r = m_refit->add(frame);
    // The refit graph's output goes into this graph in the main source's own time base.
    return r < 0 ? r : forward(*m_refit, in->time_base, "fitting a picture of another size");
}

int FilterGraph::pull(AVFrame *frame)
{
    // Returns FFmpeg's own codes, so callers can tell EAGAIN and EOF from a failure.
    return av_buffersink_get_frame(m_sink, frame);
}

AVRational FilterGraph::timeBase() const { return av_buffersink_get_time_base(m_sink); }
AVRational FilterGraph::frameRate() const { return av_buffersink_get_frame_rate(m_sink); }
int FilterGraph::width() const { return av_buffersink_get_w(m_sink); }
int FilterGraph::height() const { return av_buffersink_get_h(m_sink); }
int FilterGraph::format() const { return av_buffersink_get_format(m_sink); }
AVRational FilterGraph::sampleAspectRatio() const { return av_buffersink_get_sample_aspect_ratio(m_sink); }
int FilterGraph::sampleRate() const { return av_buffersink_get_sample_rate(m_sink); }
// Makes the sink hand out audio frames of exactly `samples` samples each.
void FilterGraph::setFrameSize(int samples) { av_buffersink_set_frame_size(m_sink, unsigned(samples)); }

} // namespace engine
