/*
 * Builds the libavfilter descriptions and graphs that bring every join clip to one JoinFormat, and
 * the two-input chains that blend neighbouring clips. ColourDescription::resolved fills a clip's
 * unspecified colour fields from its height and pixel format, so that clipVideoChain can tell
 * whether a zscale conversion is needed. That chain runs fps first, then the optional conversion,
 * then FilterGraphBuilder's fitting and pixel-format chain. buildClipVideo checks the source and
 * retries once without the conversion when the converting graph cannot be created. Transition
 * graphs take frames already in the output format, described by videoSourceArgs and
 * audioSourceArgs.
 */
#include "engine/JoinGraphBuilder.h"

#include "engine/EngineLog.h"
#include "media/MediaJoin.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace engine {

namespace {

std::string rational(AVRational r)
{
    // For example {25, 1} gives "25/1", the form the fps filter and buffer arguments take.
    return std::to_string(r.num) + "/" + std::to_string(r.den);
}

std::string audioFormat(const JoinFormat &format)
{
    return FilterGraphBuilder::audioFormatFilter(format.sampleRate, format.sampleFormat, format.layout);
}

const char *xfadeName(int code)
{
    // Any code other than the two slides, including an unknown one, falls back to a plain fade.
    switch (code) {
    // xfade names a slide by the way the pictures move: from the left, they move right.
    case MEDIA_TRANSITION_SLIDE_LEFT:
        return "slideright";
    case MEDIA_TRANSITION_SLIDE_DOWN:
        return "slidedown";
    default:
        return "fade";
    }
}

// A real conversion of the pictures from one description to another (light, gamut, matrix, range).
std::string colourConversion(const ColourDescription &from, const ColourDescription &to)
{
    // Each pair reads like "primariesin=1:primaries=1", the clip's value in and the output's value
    // out.
    auto pair = [](const char *name, int in, int out) {
        return std::string(name) + "in=" + std::to_string(in) + ":" + name + "=" + std::to_string(out);
    };
    // The range pair carries booleans, so full (JPEG) range becomes 1 and every other range 0.
    return "zscale=" + pair("primaries", from.primaries, to.primaries) + ":" +
           pair("transfer", from.transfer, to.transfer) + ":" + pair("matrix", from.matrix, to.matrix) + ":" +
           pair("range", from.range == AVCOL_RANGE_JPEG, to.range == AVCOL_RANGE_JPEG) + ":dither=ordered";
}

} // namespace

ColourDescription ColourDescription::of(const AVCodecParameters *p)
{
    return {p->color_primaries, p->color_trc, p->color_space, p->color_range};
}

bool ColourDescription::tagged() const
{
    return primaries != AVCOL_PRI_UNSPECIFIED || transfer != AVCOL_TRC_UNSPECIFIED ||
           matrix != AVCOL_SPC_UNSPECIFIED || range != AVCOL_RANGE_UNSPECIFIED;
}

ColourDescription ColourDescription::resolved(int height, int pixelFormat) const
{
    // A 720-line picture counts as HD and gets BT.709 fields; a 480-line one gets SMPTE 170M on
    // all three.
    const bool hd = height > 576;
    // 576 and 288 lines are 625-line (PAL) pictures, whose primaries are not the 525-line ones.
    const bool pal = height == 576 || height == 288;
    ColourDescription r = *this;
    if (r.primaries == AVCOL_PRI_UNSPECIFIED)
        r.primaries = hd ? AVCOL_PRI_BT709 : pal ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
    if (r.transfer == AVCOL_TRC_UNSPECIFIED)
        r.transfer = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    if (r.matrix == AVCOL_SPC_UNSPECIFIED)
        r.matrix = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    if (r.range == AVCOL_RANGE_UNSPECIFIED) {
        // Only pixel formats whose name starts with "yuvj" count as full range; an unknown format
        // (null descriptor) stays limited.
        const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(AVPixelFormat(pixelFormat));
        r.range = d && std::string(d->name).rfind("yuvj", 0) == 0 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    }
    return r;
}

std::string JoinGraphBuilder::clipVideoChain(const VideoSource &source, const JoinFormat &format,
                                             const ColourDescription &colour)
{
    // The rate first: pictures before the range start are dropped before they are scaled.
    std::string chain = "fps=" + rational(format.frameRate) + ":start_time=0";
    // The conversion goes in only when the format asks for it and the descriptions differ field by
    // field, range included.
    if (format.convertColour && !(colour == format.colour))
        chain += "," + colourConversion(colour, format.colour);
    VideoSettings settings;
    settings.fitWidth = format.width;
    settings.fitHeight = format.height;
    settings.format = format.pixelFormat;
    std::string rest = FilterGraphBuilder::videoChain(source, settings);
    // FilterGraphBuilder may return nothing to add, so no trailing comma is written.
    if (!rest.empty())
        chain += "," + rest;
    return chain;
}

std::string JoinGraphBuilder::clipAudioChain(double volume, const JoinFormat &format)
{
    std::string chain;
    // A factor within 1e-6 of 1 adds no filter. A negative one is clamped, so -0.5 writes
    // "volume=0.000000,".
    if (std::fabs(volume - 1.0) > 1e-6) {
        char text[64];
        snprintf(text, sizeof text, "volume=%.6f,", std::max(0.0, volume));
        chain += text;
    }
    // Samples before the range start (pts below 0) go; the resampler keeps the timing exact.
    chain += "atrim=start=0,aresample=" + std::to_string(format.sampleRate) + "," + audioFormat(format);
    return chain;
}

int JoinGraphBuilder::buildClipVideo(const VideoSource &source, const JoinFormat &format, FilterGraph &graph,
                                     const ColourDescription &colour)
{
    if (source.width <= 0 || source.height <= 0 || source.format == AV_PIX_FMT_NONE)
        return MEDIA_ERR_INPUT;
    const std::string args = FilterGraphBuilder::videoSourceArgs(source);
    const int r = graph.create(true, args, clipVideoChain(source, format, colour));
    // Retrying is only worthwhile when the failed chain held a zscale. Success, or a failure with
    // no conversion in it, is returned as it is.
    if (r >= 0 || !format.convertColour || colour == format.colour)
        return r;
    // A description the conversion does not know (an old transfer, film primaries): the clip as it is.
    engineTrace("the clip's colours (%d, %d, %d) cannot be converted; they are joined as they are",
                colour.primaries, colour.transfer, colour.matrix);
    // Passing the output's own description as the clip's makes the two equal, so the rebuilt chain
    // has no zscale.
    return graph.create(true, args, clipVideoChain(source, format, format.colour));
}

int JoinGraphBuilder::buildClipAudio(const AudioSource &source, double volume, const JoinFormat &format,
                                     FilterGraph &graph)
{
    if (source.sampleRate <= 0 || source.format == AV_SAMPLE_FMT_NONE || source.layout.nb_channels <= 0)
        return MEDIA_ERR_INPUT;
    return graph.create(false, FilterGraphBuilder::audioSourceArgs(source), clipAudioChain(volume, format));
}

std::string JoinGraphBuilder::transitionChain(bool video, int code, int64_t units, const JoinFormat &format)
{
    if (video) {
        char seconds[64];
        // The duration is units divided by the frame rate: 50 frames at 25/1 gives "2.000000".
        snprintf(seconds, sizeof seconds, "%.6f",
                 double(units) * format.frameRate.den / format.frameRate.num);
        return std::string("[a][b]xfade=transition=") + xfadeName(code) + ":duration=" + seconds +
               ":offset=0,format=" + av_get_pix_fmt_name(AVPixelFormat(format.pixelFormat)) + "[out]";
    }
    // acrossfade takes its length in samples, so `units` goes in unchanged, and the trailing
    // format filter keeps the output's sample format and layout.
    return "[a][b]acrossfade=nb_samples=" + std::to_string(units) + ":curve1=tri:curve2=tri," +
           audioFormat(format) + "[out]";
}

std::string JoinGraphBuilder::videoSourceArgs(const JoinFormat &format)
{
    VideoSource source;
    source.width = format.width;
    source.height = format.height;
    source.format = format.pixelFormat;
    // A time base of one over the frame rate makes each pts one frame slot, matching the join's
    // frame counting.
    source.timeBase = av_inv_q(format.frameRate);
    // Square pixels, since the clip chains have already fitted pictures into the output size.
    source.sampleAspectRatio = {1, 1};
    source.frameRate = format.frameRate;
    return FilterGraphBuilder::videoSourceArgs(source);
}

std::string JoinGraphBuilder::audioSourceArgs(const JoinFormat &format)
{
    AudioSource source;
    source.sampleRate = format.sampleRate;
    source.format = format.sampleFormat;
    source.layout = format.layout; // native order: nothing to copy or free
    return FilterGraphBuilder::audioSourceArgs(source);
}

} // namespace engine
