/*
 * Turns one clip record and the editor's export sources into engine calls on a conversion handle.
 * configure checks the input first, then the subtitle's readability and path lengths. It then runs
 * applyTitles for encoder settings, applyEdits for the clip's edits, the watermark walk through
 * JobSink and the music tracks, and sets the output path last. The first refusal returns its code
 * and, where there is one, a localized message. step wraps a copy of the job in a chain step, so
 * configure runs later on the handle the chain creates. The constructor fixes the output settings
 * once, so every step of one export uses the same ones.
 */
#include "editor/ClipExportJob.h"

#include "services/LanguageService.h"
#include "toolkit/EditorOutputSettings.h"
#include "toolkit/OutputNaming.h"
#include "editor/RenderCallbacks.h"
#include "editor/WatermarkWalk.h"
#include "model/EngineRecords.h"
#include "model/FileData.h"
#include "model/MusicInfo.h"
#include "model/MusicRanges.h"
#include "model/SimpleData.h"
#include "model/SubtitleParam.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/NumberScan.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

using Title = EditorOutputSettings::Title;

bool hasValue(const QString &title)
{
    // A title of only blanks counts as absent: it makes no engine call and the source's value
    // stays.
    return !title.trimmed().isEmpty();
}

int storedNumber(const char *key)
{
    // The stored string goes through the same integer scan as the titles; an unset key reads as
    // whatever that scan gives for its string.
    return platform::scanInt(platform::UserDefaults::standard().string(QLatin1String(key)));
}

int64_t usFromSeconds(double seconds)
{
    // Truncates toward zero: 1.5 s gives 1500000 us, and 0.0000015 s gives 1.
    return static_cast<int64_t>(seconds * 1000000.0);
}

bool quarterTurn(int degrees)
{
    // Folds any angle into 0..359 first, so negative turns count: -90 gives ((-90 % 360) + 360) %
    // 360 = 270, and 450 gives 90, both quarter turns.
    const int a = ((degrees % 360) + 360) % 360;
    return a == 90 || a == 270;
}

// Hands the walk's records to the job.
class JobSink : public WatermarkWalk::Sink
{
public:
    // The sink holds neither the handle nor the API as owner; configure keeps it on its stack, so
    // both outlive the walk.
    JobSink(MEDIA_HANDLE h, const EngineApi &api) : m_h(h), m_api(api) {}
    void addImage(const IMAGE_WATERMARK_PARAM &r) override
    {
        // Counted whatever the engine answers, so added is the number of watermarks offered, which
        // gates the picture-size check in configure.
        ++added;
        platform::log("suc:%d", m_api.convertAddImageWatermask(m_h, r));
    }
    void addVideo(const VIDEO_WATERMARK_PARAM &r) override
    {
        ++added;
        platform::log("suc:%d", m_api.convertAddVideoWatermark(m_h, r));
    }
    void addText(const TEXT_WATERMARK_PARAM &r) override
    {
        ++added;
        m_api.convertAddTextWatermask(m_h, r);
    }
    void saveFailed(const QString &path) override
    {
        platform::logWarning("cannot write the text watermark picture %@", path);
        // A later failure overwrites an earlier key; configure reads it only after the whole walk.
        failureKey = VW_KEY("WatermarkSaveFailedString");
    }
    void pathTooLong(const QString &path) override
    {
        // The base handler still runs first, then the key is set so configure ends the export.
        WatermarkWalk::Sink::pathTooLong(path);
        failureKey = VW_KEY("WatermarkPathTooLongMessage");
    }
    // Set when a watermark cannot go into the file: the export must not end without it.
    const char *failureKey = nullptr;
    int added = 0; // watermarks handed to the job

private:
    MEDIA_HANDLE m_h;
    const EngineApi &m_api;
};

} // namespace

OutputChoice ClipExportJob::storedChoice()
{
    OutputChoice choice;
    // Titles are read in Title order, so titles[i] lines up with the Title value i that
    // applyTitles indexes by.
    for (int i = 0; i < EditorOutputSettings::TitleCount; ++i)
        choice.titles[i] = platform::UserDefaults::standard().string(EditorOutputSettings::keyForTitle(
            static_cast<Title>(i), EditorOutputSettings::KeyFamily::Editor));
    choice.customWidth = storedNumber("resolutionSelectCustom-Width");
    choice.customHeight = storedNumber("resolutionSelectCustom-Height");
    choice.customBitrate = storedNumber("bitSelectCustom-Value");
    return choice;
}

ClipExportJob::ClipExportJob(ExportSources sources, Part part) : m_sources(std::move(sources)), m_part(part)
{
    // Each default is filled only when the sources leave it empty, so a choice already taken, as
    // DeleteSectionExport passes, is kept for every job of that export.
    if (m_sources.waterFolder.isEmpty())
        m_sources.waterFolder = WatermarkWalk::defaultWaterFolder();
    if (!m_sources.outputChoice)
        m_sources.outputChoice = storedChoice();
}

QString ClipExportJob::baseName() const
{
    // completeBaseName drops only the last suffix: "clip.part.mp4" gives "clip.part".
    return QFileInfo(m_sources.clip->name()).completeBaseName();
}

QString ClipExportJob::extension() const
{
    const auto &target = m_sources.clip->targetData();
    // Without a target record the extension is empty.
    return target ? target->extension() : QString();
}

QString ClipExportJob::outputPath() const
{
    // The free name depends on the files already in the folder at the moment of the call.
    return OutputNaming::availablePath(m_sources.outputFolder, baseName(), extension());
}

void ClipExportJob::applyTitles(MEDIA_HANDLE h, const EngineApi &api) const
{
    // Dereferenced without a check: the constructor has always filled it.
    const OutputChoice &choice = *m_sources.outputChoice;
    const auto &t = choice.titles;
    const SimpleData &clip = *m_sources.clip;

    if (hasValue(t[Title::VideoCodec]))
        api.convertSetVcodec(h, t[Title::VideoCodec].trimmed().toUtf8().constData());

    // With keep-aspect on, the source's proportions stay: no forced frame size.
    if (!clip.keepAspectratio() && hasValue(t[Title::FrameSize])) {
        int width = 0;
        int height = 0;
        // Custom starts from the target size and replaces each side only with a stored value above
        // 0: target 1920x1080 with custom width 1280 and height 0 gives 1280x1080.
        if (t[Title::FrameSize].trimmed() == QLatin1String("Custom")) {
            width = clip.targetData() ? clip.targetData()->width() : 0;
            height = clip.targetData() ? clip.targetData()->height() : 0;
            if (choice.customWidth > 0)
                width = choice.customWidth;
            if (choice.customHeight > 0)
                height = choice.customHeight;
        } else {
            // "1280x720" splits into "1280" and "720"; a title with no x gives one piece, read as
            // both width and height.
            const QStringList pieces = t[Title::FrameSize].split(u'x');
            width = platform::scanInt(pieces.first());
            height = platform::scanInt(pieces.last());
        }
        // The total turn is the clip's plus the source's own angle, the same sum applyEdits sends
        // as rotation; with 90 + 0 a 1280x720 choice becomes 720x1280.
        const int angle = clip.convertRateAngle() + (clip.sourceData() ? clip.sourceData()->angle() : 0);
        if (quarterTurn(angle))
            std::swap(width, height);
        // A side of 0 or less, from an unreadable title or Custom with no target, makes no call.
        if (width > 0 && height > 0)
            api.convertSetVideoFrameSize(h, width, height);
    }

    if (hasValue(t[Title::VideoBitRate])) {
        // Custom takes the stored bit rate; any other title gives its leading integer, in kbit/s.
        const int kbps = t[Title::VideoBitRate].trimmed() == QLatin1String("Custom")
                             ? choice.customBitrate
                             : platform::scanInt(t[Title::VideoBitRate]);
        api.convertSetVideoBitrate(h, kbps);
    }
    if (hasValue(t[Title::FrameRate]))
        api.convertSetVideoFps(h, platform::scanDouble(t[Title::FrameRate]));
    if (hasValue(t[Title::AudioCodec]))
        api.convertSetAcodec(h, t[Title::AudioCodec].trimmed().toUtf8().constData());
    if (hasValue(t[Title::AudioBitRate]))
        api.convertSetAudioBitrate(h, platform::scanInt(t[Title::AudioBitRate]));

    const int channels = hasValue(t[Title::Channels]) ? platform::scanInt(t[Title::Channels]) : 0;
    const int rate = hasValue(t[Title::SampleRate]) ? platform::scanInt(t[Title::SampleRate]) : 0;
    // Both go in one call, an unset one as 0: channels "2(Stereo)" and no sample rate send (2, 0).
    if (channels != 0 || rate != 0)
        api.convertSetAudioEncodeContext(h, channels, rate);
}

void ClipExportJob::applyEdits(MEDIA_HANDLE h, const EngineApi &api) const
{
    const SimpleData &clip = *m_sources.clip;

    // An item index past a non-empty stream list leaves the engine's default stream.
    const auto streams = clip.audioStreamInfos();
    const int item = m_sources.audioItemIndex;
    // Without a stream list the pop-up's index goes to the engine as it stands, -1 included; with
    // one, the chosen entry's own engine index is sent.
    if (streams.isEmpty())
        api.convertSetAudioIndex(h, item);
    else if (item >= 0 && item < streams.size() && streams[item])
        api.convertSetAudioIndex(h, streams[item]->index());
    api.convertSetMaineAudioVolume(h, m_sources.mainAudioVolume);

    if (const auto &sub = clip.subtitleParam(); sub && !sub->subtitlePath().isEmpty()) {
        // A subtitle never coloured by the user shows white in the preview, so it exports white too.
        const auto copy = sub->copy();
        if (!copy->fontColor().isValid())
            copy->setFontColor(Qt::white);
        SUBTITLE_PARAM record;
        // A record that cannot be filled drops only the subtitle; the rest of the set-up goes on.
        if (EngineRecords::fillSubtitle(record, *copy))
            api.convertSetSubtitle(h, record);
        else
            platform::logWarning("subtitle path too long: %@", sub->subtitlePath());
    }

    for (int effect : clip.effectTypes())
        api.convertAddImageEffect(h, effect);
    api.convertAdjustBCS(h, clip.brightness(), clip.contrast(), clip.saturation());

    const int64_t start = clip.cutTimeRange_start();
    const int64_t stop = clip.cutTimeRange_stop();
    // A stop of 0 means no range was set: no cut call, and the whole clip converts whatever the
    // part.
    if (stop != 0) {
        switch (m_part) {
        case Part::Whole:
            // With a cut of 2..8 s in a 10 s clip: Whole converts 2..8 s, Before 0..2 s, Behind
            // 8..10 s.
            api.convertSetCutTime(h, start, stop);
            break;
        case Part::Before:
            api.convertSetCutTime(h, 0, start);
            break;
        case Part::Behind: {
            // The source's duration first; when it is 0 or absent the target's, else 0.
            const float seconds = clip.sourceData() && clip.sourceData()->duration() > 0
                                      ? clip.sourceData()->duration()
                                      : (clip.targetData() ? clip.targetData()->duration() : 0.0f);
            api.convertSetCutTime(h, stop, usFromSeconds(seconds));
            break;
        }
        }
    }
    const platform::Rect crop = clip.clipRect();
    // An all-zero clip rectangle means no crop was drawn; any other sends the crop size.
    if (crop.origin.x != 0 || crop.origin.y != 0 || crop.size.width != 0 || crop.size.height != 0)
        api.convertSetCropSize(h, clip.convertCropSize());
    api.convertHFlipStatus(h, clip.hFlip());
    api.convertVFlipStatus(h, clip.vFlip());
    api.convertSetRotateAngle(h,
                              clip.convertRateAngle() + (clip.sourceData() ? clip.sourceData()->angle() : 0));
}

ChainedExportJob::SetUp ClipExportJob::configure(MEDIA_HANDLE h, const QString &outputPath,
                                                 const char *musicFailureKey) const
{
    const EngineApi &api = EngineApi::current();
    // Without a clip nothing is set on the handle; the step fails with an argument error and no
    // message.
    if (!m_sources.clip)
        return {MEDIA_ERR_ARGUMENT, {}};
    // A result of 0 or below is a refusal and becomes the step's code.
    if (const int r = api.convertSetInputMedia(h, m_sources.clip->path().toUtf8().constData()); r <= 0)
        return {r, {}};
    // A subtitle file gone since it was chosen fails the export rather than exporting without it.
    if (const auto &sub = m_sources.clip->subtitleParam();
        sub && !sub->subtitlePath().isEmpty() && !QFileInfo(sub->subtitlePath()).isReadable())
        return {MEDIA_ERR_INPUT, LanguageService::localizedStringForKey("SubtitleMissingMessage")};
    // Nor without a subtitle whose path the engine's record cannot hold.
    if (const auto &sub = m_sources.clip->subtitleParam(); sub && !sub->subtitlePath().isEmpty()) {
        // Filled only to test that both paths fit the record; it is never sent, applyEdits fills
        // its own.
        SUBTITLE_PARAM record;
        if (!EngineRecords::copyPath(record.path, sub->subtitlePath()))
            return {MEDIA_ERR_ARGUMENT, LanguageService::localizedStringForKey("SubtitlePathTooLongMessage")};
        // The font is the user's to change, not the subtitle file: the message says which one it is.
        if (!EngineRecords::copyPath(record.szFontFile, sub->fontPath()))
            return {MEDIA_ERR_ARGUMENT,
                    platform::qformat(LanguageService::localizedStringForKey("SubtitleFontPathTooLongMessage"),
                                      QFileInfo(sub->fontPath()).fileName())};
    }
    // Reached only once every check has passed, so a refused set-up leaves only the input on the
    // handle.
    applyTitles(h, api);
    applyEdits(h, api);

    // The text renderer goes in before any text watermark can need it.
    api.convertSetDrawTextCallback(&RenderCallbacks::drawTextWatermarkCallback);
    JobSink sink(h, api);
    WatermarkWalk::walk(m_sources.waterMarkList, m_sources.videoSize, m_sources.watermarkViewWidth,
                        m_sources.waterFolder, sink, -1, m_sources.pixelAspect);
    // Without a watermark the file would not be what the preview shows.
    if (sink.failureKey)
        return {MEDIA_ERR_OUTPUT, LanguageService::localizedStringForKey(QString::fromUtf8(sink.failureKey))};
    // A watermark means a re-encode, and the encoders' pictures need at least 2 x 2 pixels: the
    // refusal says so, not what the engine's error number would suggest.
    const platform::Size &picture = m_sources.videoSize;
    // Checked only with a watermark and a known size: a 1x720 picture with a watermark is refused,
    // a 0x0 one passes.
    if (sink.added > 0 && picture.width > 0 && picture.height > 0 &&
        (picture.width < 2 || picture.height < 2))
        return {MEDIA_ERR_ARGUMENT, LanguageService::localizedStringForKey("PictureTooSmallMessage")};

    // A 0 is a refusal too; with no tracks addDubbingMusic gives 1 and passes. The message key is
    // the caller's.
    if (addDubbingMusic(h) <= 0)
        return {MEDIA_ERR_INPUT, LanguageService::localizedStringForKey(QString::fromUtf8(musicFailureKey))};

    // A part written into a temporary logs the final file instead, so the log names what the user
    // gets.
    platform::log("outputFileurl:%@", m_loggedOutputPath.isEmpty() ? outputPath : m_loggedOutputPath);
    // Creates the folder and any missing parents before the engine is told to write there.
    if (!m_sources.outputFolder.isEmpty())
        QDir().mkpath(m_sources.outputFolder);
    if (const int r = api.convertSetOutputPath(h, outputPath.toUtf8().constData()); r <= 0)
        return {r, {}};
    // An empty SetUp is success.
    return {};
}

int ClipExportJob::addDubbingMusic(MEDIA_HANDLE h) const
{
    const EngineApi &api = EngineApi::current();
    // Starts at 1 so an export with no tracks passes configure's check.
    int result = 1;
    for (const auto &track : m_sources.musicSelecteds) {
        if (!track)
            continue;
        const MusicRanges::Ranges r = MusicRanges::forTrack(*track, MusicRanges::Form::Export);
        // Every range converts from seconds to microseconds; a fade is a fixed 1 s (1000000 us) or
        // none.
        result = api.convertAddDubbingMusic(h, track->path().toUtf8().constData(), usFromSeconds(r.sourceStart),
                                            usFromSeconds(r.sourceEnd), usFromSeconds(r.timelineStart),
                                            usFromSeconds(r.timelineEnd), r.fadeIn ? 1000000 : 0,
                                            r.fadeOut ? 1000000 : 0, r.volume);
        // Only a negative result stops the loop; after a 0 the next track's result replaces it.
        if (result < 0)
            break;
    }
    // Runs even after a failed track.
    if (m_sources.removeOriginalAudio)
        api.convertDisableMainAudio(h);
    return result;
}

ChainedExportJob::Step ClipExportJob::step(const QString &outputPath, platform::Timer::Mode mode,
                                           std::function<void(double)> progress,
                                           const char *musicFailureKey) const
{
    ChainedExportJob::Step s;
    s.kind = ChainedExportJob::Kind::Convert;
    s.pollMode = mode;
    // The lambda holds a copy taken now, so the step works after this object goes and later
    // changes to it do not reach the step.
    const ClipExportJob job = *this;
    // Only the key's pointer is captured, not its text: it must stay valid until the chain
    // configures the step.
    s.configure = [job, outputPath, musicFailureKey](MEDIA_HANDLE h) {
        return job.configure(h, outputPath, musicFailureKey);
    };
    s.progress = std::move(progress);
    if (m_sources.clip) {
        s.inputs << m_sources.clip->path();
        // A subtitle file that is not text fails the job with the same code: it is named too.
        if (const auto &sub = m_sources.clip->subtitleParam(); sub && !sub->subtitlePath().isEmpty())
            s.inputs << sub->subtitlePath();
    }
    return s;
}
