/*
 * Works out what a join asks of the engine. It reads the output settings from the titles and user
 * defaults, cuts each clip into microsecond spans on its own timeline, and turns those spans into
 * pieces with volumes and transitions. configure() then sends the settings, the output path and
 * the pieces to the engine in order. The helpers in the unnamed namespace are used only here.
 * piecesFor() works out every clip's spans before it builds any piece, because a transition needs
 * to find the next clip that has anything left. configure() stops at the first refused call and
 * returns that call's code.
 */
#include "toolkit/JoinPlan.h"

#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/NumberScan.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

using Title = EditorOutputSettings::Title;

const QString kCustom = QStringLiteral("Custom");

bool isSet(const QString &title)
{
    // A single blank counts as unset, as an empty title does.
    return !title.isEmpty() && title != QLatin1String(" ");
}

int storedNumber(const char *key)
{
    return platform::scanInt(platform::UserDefaults::standard().string(QString::fromLatin1(key)));
}

// "1280x720" -> 1280, 720 (a title without an x gives its number twice).
void splitSize(const QString &title, int &width, int &height)
{
    // "1280x720" splits into "1280" and "720". A title without an x splits into one piece, so its
    // first and last piece are the same and both sides get the same number.
    const QStringList pieces = title.split(u'x');
    width = platform::scanInt(pieces.first());
    height = platform::scanInt(pieces.last());
}

void customSize(int &width, int &height)
{
    // Only a stored value above 0 replaces the size. A missing or zero value leaves the target
    // size in place.
    if (const int w = storedNumber("resolutionSelectCustom-Width"); w > 0)
        width = w;
    if (const int h = storedNumber("resolutionSelectCustom-Height"); h > 0)
        height = h;
}

uint64_t micros(double seconds)
{
    // The cap of 9e18 stays below the largest uint64_t (about 1.8e19), so the cast cannot
    // overflow. A zero, negative or NaN value gives 0. For example, 2.5 s gives 2,500,000.
    return seconds > 0 ? static_cast<uint64_t>(std::min(seconds * 1e6, 9.0e18)) : 0;
}

struct Span
{
    uint64_t start, stop; // stop is never 0 here: the end is written out
};

// What is left of a clip, as spans on its own timeline.
QList<Span> spansOf(const SimpleData &clip)
{
    const uint64_t end = micros(clip.sourceData() ? clip.sourceData()->duration() : 0);
    // Negative cut times count as 0.
    const uint64_t start = static_cast<uint64_t>(std::max<qint64>(clip.cutTimeRange_start(), 0));
    uint64_t stop = static_cast<uint64_t>(std::max<qint64>(clip.cutTimeRange_stop(), 0));
    // A stop of 0 or past the file's end becomes the end: a 12 s stop on a 10 s file gives
    // 10,000,000. When the length is unknown (end 0), the stop stays as it was.
    if (stop == 0 || (end > 0 && stop > end))
        stop = end;
    QList<Span> spans;
    if (!clip.isTrimFanxuan()) {
        // Without a known length a kept range with no stop is the whole file.
        if (stop == 0 && start == 0)
            spans.append({0, 0});
        else if (stop > start)
            spans.append({start, stop});
        return spans;
    }
    // Remove mode keeps what lies around the range. With a 10 s file and a range of 2–4 s, this
    // gives [0, 2,000,000] and [4,000,000, 10,000,000]. A range that starts at 0 gives no leading
    // span, and one that reaches the end gives no trailing span.
    if (start > 0)
        spans.append({0, std::min(start, end > 0 ? end : start)});
    if (stop < end)
        spans.append({stop, end});
    return spans;
}

double lengthSeconds(const QList<Span> &spans, const SimpleData &clip)
{
    double sum = 0;
    // A span with a stop of 0 counts as the whole file's duration in seconds.
    for (const Span &s : spans)
        sum +=
            s.stop == 0 ? (clip.sourceData() ? clip.sourceData()->duration() : 0) : (s.stop - s.start) / 1e6;
    return sum;
}

} // namespace

JoinPlan::Settings JoinPlan::settingsFromTitles(const SourceProbe::Titles &titles,
                                                const SimpleData *reference)
{
    Settings s;
    const auto title = [&](Title t) { return titles[t]; };
    if (isSet(title(Title::VideoCodec)))
        s.videoCodec = title(Title::VideoCodec).trimmed();
    if (isSet(title(Title::AudioCodec)))
        s.audioCodec = title(Title::AudioCodec).trimmed();

    const QString size = title(Title::FrameSize);
    const FileData *target = reference ? reference->targetData().get() : nullptr;
    if (reference) {
        // The target size is used when the clip keeps its aspect ratio, when the title is unset,
        // or when it is "Custom". The stored custom numbers replace it only for "Custom" without a
        // kept aspect ratio.
        if (reference->keepAspectratio() || !isSet(size) || size == kCustom) {
            s.width = target ? target->width() : 0;
            s.height = target ? target->height() : 0;
            if (!reference->keepAspectratio() && size == kCustom)
                customSize(s.width, s.height);
        } else {
            splitSize(size, s.width, s.height);
        }
        // A quarter turn either way swaps the sides, so 1280 x 720 becomes 720 x 1280. This is
        // done only when a reference clip is given.
        if (const int angle = reference->convertRateAngle(); std::abs(angle) == 90 || std::abs(angle) == 270)
            std::swap(s.width, s.height);
    } else if (size == kCustom) {
        customSize(s.width, s.height);
    } else if (isSet(size)) {
        splitSize(size, s.width, s.height);
    }

    const QString bitrate = title(Title::VideoBitRate);
    // An unset or "Custom" bit rate starts from the target's bit rate. "Custom" then takes the
    // stored value if it is above 0.
    if (!isSet(bitrate) || bitrate == kCustom) {
        s.videoBitrate = target ? target->bitrate() : 0;
        if (bitrate == kCustom && storedNumber("bitSelectCustom-Value") > 0)
            s.videoBitrate = storedNumber("bitSelectCustom-Value");
    } else {
        s.videoBitrate = platform::scanInt(bitrate);
    }
    if (isSet(title(Title::FrameRate)))
        s.fps = platform::scanDouble(title(Title::FrameRate));
    if (isSet(title(Title::AudioBitRate)))
        s.audioBitrate = platform::scanInt(title(Title::AudioBitRate));
    // "2(Stereo)" reads as its leading number.
    if (isSet(title(Title::Channels)))
        s.channels = platform::scanInt(title(Title::Channels));
    if (isSet(title(Title::SampleRate)))
        s.sampleRate = platform::scanInt(title(Title::SampleRate));

    // The titles as they stand, unset ones included.
    platform::log("编码格式:%@", title(Title::VideoCodec));
    platform::log("视频码分辨率:%@", title(Title::FrameSize));
    platform::log("视频码率:%@", title(Title::VideoBitRate));
    platform::log("视频帧率:%@", title(Title::FrameRate));
    platform::log("音频编码格式:%@", title(Title::AudioCodec));
    platform::log("音频码率:%@", title(Title::AudioBitRate));
    platform::log("音频声道数:%@", title(Title::Channels));
    platform::log("音频采样率:%@", title(Title::SampleRate));
    return s;
}

JoinPlan::Settings JoinPlan::streamCopy()
{
    Settings s;
    s.videoCodec = s.audioCodec = QStringLiteral("copy");
    return s;
}

double JoinPlan::transitionSeconds(double first, double next)
{
    const double shorter = std::min(first, next);
    // For example, clips of 4.5 s and 9 s give 4.5 / 3 = 1.5 s. Clips of 10 s and 8 s give 3 s. A
    // 1.2 s clip gives 0.4 s, which is 0.5 s or less, so it gives 0.
    const double length = shorter < 6.0 ? shorter / 3 : 3.0;
    return length > 0.5 ? length : 0;
}

QList<JoinPlan::Piece> JoinPlan::piecesFor(const QList<std::shared_ptr<SimpleData>> &clips,
                                           QStringList *skipped)
{
    // All spans are worked out first, so that the lookahead below can skip clips with nothing
    // left.
    QList<QList<Span>> spans;
    for (const auto &clip : clips)
        spans.append(spansOf(*clip));

    QList<Piece> pieces;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const SimpleData &clip = *clips[i];
        if (spans[i].isEmpty()) {
            if (skipped)
                skipped->append(clip.name());
            continue;
        }
        for (const Span &span : spans[i])
            pieces.append({clip.path(), span.start, span.stop, clip.volume(), 0, 0, !clip.isTrimFanxuan()});

        // The transition leads into the next clip that has anything left.
        qsizetype next = i + 1;
        while (next < clips.size() && spans[next].isEmpty())
            ++next;
        // No transition follows the last clip that has anything left, or a clip whose effect code
        // is 0 or below.
        if (next >= clips.size() || clip.transitionEffect() <= 0)
            continue;
        // A clip in remove mode always gets 1 s. A clip in keep mode gets a length from both
        // clips' remaining lengths.
        double seconds = 1.0;
        if (!clip.isTrimFanxuan())
            seconds =
                transitionSeconds(lengthSeconds(spans[i], clip), lengthSeconds(spans[next], *clips[next]));
        if (seconds > 0) {
            // The transition goes on this clip's last piece, in microseconds: 1.5 s becomes
            // 1,500,000.
            pieces.last().transition = clip.transitionEffect();
            pieces.last().transitionLength = static_cast<int64_t>(seconds * 1e6);
        }
    }
    return pieces;
}

ChainedExportJob::SetUp JoinPlan::setOutputPath(MEDIA_HANDLE handle, const QString &outputPath)
{
    // The UTF-8 temporary lives until the end of the full expression, so its pointer stays valid
    // during the engine call.
    return ChainedExportJob::SetUp::forOutputPath(
        EngineApi::current().joinSetOutputPath(handle, outputPath.toUtf8().constData()), outputPath);
}

ChainedExportJob::SetUp JoinPlan::configure(MEDIA_HANDLE handle, const Settings &settings,
                                            const QString &outputPath, const QList<Piece> &pieces,
                                            const char *refusedClipLog)
{
    const EngineApi &api = EngineApi::current();
    const auto failed = [](int code) {
        platform::log("error:%d", code);
        return ChainedExportJob::SetUp{code, QString()};
    };
    // The audio bit rate is always sent. Each later call is made only while r stays above 0, so
    // the first refusal skips the rest and its code is returned.
    int r = api.joinSetAudioBitrate(handle, settings.audioBitrate);
    if (r > 0 && !settings.audioCodec.isEmpty())
        r = api.joinSetAudioCodec(handle, settings.audioCodec.toUtf8().constData());
    // The encode context is sent when either value is non-zero; the other one then goes as 0.
    if (r > 0 && (settings.channels != 0 || settings.sampleRate != 0))
        r = api.joinSetAudioEncodeContext(handle, settings.channels, settings.sampleRate);
    if (r > 0 && !settings.videoCodec.isEmpty())
        r = api.joinSetVideoCodec(handle, settings.videoCodec.toUtf8().constData());
    if (r > 0 && settings.width > 0 && settings.height > 0)
        r = api.joinSetVideoFrameSize(handle, settings.width, settings.height);
    if (r > 0 && settings.fps > 0)
        r = api.joinSetVideoFps(handle, settings.fps);
    if (r > 0 && settings.videoBitrate > 0)
        r = api.joinSetVideoBitrate(handle, settings.videoBitrate);
    if (r <= 0)
        return failed(r);
    // A refused output path returns the engine's SetUp as it is, endsChain included, rather than
    // going through failed().
    if (ChainedExportJob::SetUp up = setOutputPath(handle, outputPath); up.endsChain) {
        platform::log("error:%d", up.code);
        return up;
    }

    for (const Piece &piece : pieces) {
        // Only pieces from keep mode are logged.
        if (piece.kept)
            platform::log("开始时间:%u 结束时间:%u 持续时间:%f", piece.start, piece.stop,
                          double(piece.stop) - double(piece.start));
        const int clip =
            api.joinAddMediaClip(handle, piece.path.toUtf8().constData(), piece.start, piece.stop);
        if (clip <= 0) {
            if (refusedClipLog)
                platform::log("%s", refusedClipLog);
            // A negative result is passed on as it is. A result of 0 is reported as
            // MEDIA_ERR_INPUT.
            return failed(clip < 0 ? clip : int(MEDIA_ERR_INPUT));
        }
        if (piece.transition > 0) {
            // A refused transition is only logged; the piece stays and the set-up goes on.
            if (const int t = api.joinSetTransition(handle, clip, piece.transition, piece.transitionLength);
                t <= 0)
                platform::log("转场添加失败:%d", t);
        }
        // A refused volume fails the whole set-up with the engine's result.
        if (const int v = api.joinSetAudioVolumn(handle, clip, piece.volume); v <= 0)
            return failed(v);
    }
    // A default SetUp reports success.
    return {};
}
