/*
 * Checks how ClipExportJob turns a clip's edits, the stored editor output settings, music tracks
 * and watermarks into calls on the recording engine, and how it names output files. Each test
 * installs a RecordingEngine, whose recorded calls are read back as lines of text. It writes the
 * user defaults before configure runs, builds ExportSources around a clip from makeClip, and
 * compares the filtered log with expected lines. Tests that run more than once on one engine call
 * RecordingEngine::reset in between, so earlier lines and preset results do not carry over.
 */
#include "editor/ClipExportJob.h"
#include "model/AudioStreamInfo.h"
#include "model/FileData.h"
#include "model/MusicInfo.h"
#include "model/SimpleData.h"
#include "model/SubtitleParam.h"
#include "model/WaterParam.h"
#include "platform/UserDefaults.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/SharedFixtures.h"
#include "toolkit/EditorOutputSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using Lines = std::vector<std::string>;
// Fixed job handle passed to every configure and addDubbingMusic call in this file.
const MEDIA_HANDLE kJob = reinterpret_cast<MEDIA_HANDLE>(intptr_t(77));

// Builds a clip at /videos/<name> whose source and target are both 1920x1080 and whose source
// lasts 60 s, with an mp4 target extension. The target width is what a custom frame size falls
// back to, and the extension is why outputPath turns clip.mov into clip.mp4.
std::shared_ptr<SimpleData> makeClip(const QString &name = QStringLiteral("clip.mov"))
{
    auto clip = std::make_shared<SimpleData>();
    clip->setName(name);
    clip->setPath(QStringLiteral("/videos/") + name);
    clip->setSourceData(std::make_shared<FileData>());
    clip->setTargetData(std::make_shared<FileData>());
    clip->sourceData()->setWidth(1920);
    clip->sourceData()->setHeight(1080);
    clip->sourceData()->setDuration(60);
    clip->targetData()->setWidth(1920);
    clip->targetData()->setHeight(1080);
    clip->targetData()->setExtension(QStringLiteral("mp4"));
    return clip;
}

// Writes the nine editor titles (absent where the map has none) and the custom numbers.
void storeTitles(const std::map<EditorOutputSettings::Title, QString> &titles,
                 const std::map<QString, QString> &extra = {})
{
    auto &d = platform::UserDefaults::standard();
    // Every title from 0 to TitleCount-1 is either set or removed, so a value written by an
    // earlier case never survives into the next one.
    for (int i = 0; i < EditorOutputSettings::TitleCount; ++i) {
        const auto title = static_cast<EditorOutputSettings::Title>(i);
        const QString key = EditorOutputSettings::keyForTitle(title, EditorOutputSettings::KeyFamily::Editor);
        if (titles.count(title))
            d.setValue(key, titles.at(title));
        else
            d.remove(key);
    }
    // The custom numbers are cleared first and written from extra only afterwards, so a case that
    // supplies them wins and one that does not sees none.
    for (const char *key :
         {"resolutionSelectCustom-Width", "resolutionSelectCustom-Height", "bitSelectCustom-Value"})
        d.remove(QLatin1String(key));
    for (const auto &[key, value] : extra)
        d.setValue(key, value);
}

// Runs the whole set-up for one job writing to output and returns its code and message; a fresh
// ClipExportJob is built from the sources on every call.
ChainedExportJob::SetUp configure(const ExportSources &sources, const QString &output = "/out/clip.mp4")
{
    return ClipExportJob(sources).configure(kJob, output);
}

// Call names the settings test filters the log by; rotate is among them, so every case expects at
// least a rotate line.
const Lines kSettingCalls = {"vcodec", "frameSize",    "videoBitrate",  "fps",
                             "acodec", "audioBitrate", "encodeContext", "rotate"};

} // namespace

// Each case maps stored titles to the exact setting calls. Absent or blank titles make no call,
// codec names are trimmed, '2(Stereo)' yields 2 channels, and a title of Custom takes the number
// stored under its custom key.
TEST(ClipExportJob, OutputSettingsBecomeEngineArguments)
{
    using T = EditorOutputSettings::Title;
    struct Case
    {
        const char *what;
        std::map<T, QString> titles;
        std::map<QString, QString> extra;
        // True suppresses the frameSize call entirely, even when a size is stored.
        bool keepAspect;
        // Degrees given to setConvertRateAngle; 90 swaps the stored 1280x720 into 'frameSize 720
        // 1280'.
        int rotation;
        Lines expected;
    };
    // Custom size case: width '0.00' keeps the target's 1920 while height 480 is used, giving
    // 'frameSize 1920 480'. Channels-alone case: the sample rate is absent and encodeContext
    // receives 0 for it.
    const std::vector<Case> cases = {
        {"fixed size, codecs trimmed, numbers read",
         {{T::VideoCodec, " h264 "},
          {T::FrameSize, "1280x720"},
          {T::FrameRate, "29.97"},
          {T::VideoBitRate, "2000"},
          {T::AudioCodec, "aac"},
          {T::Channels, "2(Stereo)"},
          {T::SampleRate, "44100"},
          {T::AudioBitRate, "128"}},
         {},
         false,
         0,
         {"vcodec h264", "frameSize 1280 720", "videoBitrate 2000", "fps 29.97", "acodec aac",
          "audioBitrate 128", "encodeContext 2 44100", "rotate 0"}},
        {"keep-aspect forces no size", {{T::FrameSize, "1280x720"}}, {}, true, 0, {"rotate 0"}},
        {"custom size keeps the target where the custom number is 0",
         {{T::FrameSize, "Custom"}},
         {{"resolutionSelectCustom-Width", "0.00"}, {"resolutionSelectCustom-Height", "480.00"}},
         false,
         0,
         {"frameSize 1920 480", "rotate 0"}},
        {"custom video bit rate",
         {{T::VideoBitRate, "Custom"}},
         {{"bitSelectCustom-Value", "2500.00"}},
         false,
         0,
         {"videoBitrate 2500", "rotate 0"}},
        {"a quarter turn swaps the size",
         {{T::FrameSize, "1280x720"}},
         {},
         false,
         90,
         {"frameSize 720 1280", "rotate 90"}},
        {"channels alone", {{T::Channels, "2(Stereo)"}}, {}, false, 0, {"encodeContext 2 0", "rotate 0"}},
        {"absent and blank titles make no call",
         {{T::VideoCodec, " "}, {T::Channels, ""}},
         {},
         false,
         0,
         {"rotate 0"}},
    };
    // Every case installs its own engine and rewrites all titles, so neither calls nor settings
    // carry over between cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEngine::Installed engine;
        storeTitles(c.titles, c.extra);
        ExportSources sources;
        sources.clip = makeClip();
        sources.clip->setKeepAspectratio(c.keepAspect);
        sources.clip->setConvertRateAngle(c.rotation);
        EXPECT_EQ(configure(sources).code, MEDIA_OK);
        EXPECT_EQ(RecordingEngine::only(kSettingCalls), c.expected);
    }
}

// Sets nearly every edit on one clip and checks the engine receives them in one fixed order, from
// input through the text renderer to output.
TEST(ClipExportJob, EditsOfTheClipReachTheEngineInOrder)
{
    RecordingEngine::Installed engine;
    storeTitles({});
    ExportSources sources;
    sources.clip = makeClip();
    SimpleData &clip = *sources.clip;
    auto stream = std::make_shared<AudioStreamInfo>();
    stream->setIndex(3);
    // Two streams with audioItemIndex 1 select the second, so the engine gets that stream's own
    // index 3, not the position 1.
    clip.setAudioStreamInfos({std::make_shared<AudioStreamInfo>(), stream});
    sources.audioItemIndex = 1;
    sources.mainAudioVolume = 0.5;
    clip.setEffectTypes({2, 7});
    clip.setBrightness(10);
    clip.setContrast(-5);
    clip.setSaturation(20);
    // Cut times are in microseconds: 10000000 to 20000000 is 10 s to 20 s, passed on unchanged.
    clip.setCutTimeRange_start(10000000);
    clip.setCutTimeRange_stop(20000000);
    // The clip rect differs from the convert crop size, so the expected 'crop 2 4 6 8' shows the
    // crop call takes its numbers from the latter.
    clip.setClipRect(platform::Rect{{10, 10}, {100, 100}});
    clip.setConvertCropSize(RECT{2, 4, 6, 8});
    clip.setHFlip(1);
    // The conversion angle and the source's own angle add up: 270 + 90 gives 'rotate 360', not a
    // value wrapped back to 0.
    clip.setConvertRateAngle(270);
    clip.sourceData()->setAngle(90);
    // The subtitle file must exist when the export starts.
    QTemporaryDir subs;
    const QString srt = subs.filePath(QStringLiteral("a.srt"));
    QFile srtFile(srt);
    ASSERT_TRUE(srtFile.open(QIODevice::WriteOnly));
    srtFile.write("1\n00:00:00,500 --> 00:00:01,500\nHi\n");
    srtFile.close();
    auto subtitle = std::make_shared<SubtitleParam>();
    subtitle->setSubtitlePath(srt);
    subtitle->setFontColor(QColor()); // never chosen
    clip.setSubtitleParam(subtitle);

    ASSERT_EQ(configure(sources).code, MEDIA_OK);
    const Lines expected = {"input /videos/clip.mov", "audioIndex 3", "mainVolume 0.5",
                            // white, as the preview shows a subtitle never coloured
                            "subtitle " + srt.toStdString() + " 4294967040 4294967040", "effect 2",
                            "effect 7", "bcs 10 -5 20", "cut 10000000 20000000", "crop 2 4 6 8", "hflip 1",
                            "vflip 0", "rotate 360", "textCallback", "output /out/clip.mp4"};
    // Only these names are compared, so setting calls recorded during configure do not disturb the
    // order check.
    EXPECT_EQ(RecordingEngine::only({"input", "audioIndex", "mainVolume", "subtitle", "effect", "bcs", "cut",
                                     "crop", "hflip", "vflip", "rotate", "textCallback", "output"}),
              expected);
}

// With index -1 and no stream list, the -1 is passed on as is. Once the clip has a stream list,
// the same -1 makes no audioIndex call. With no cut range or crop set, neither cut nor crop is
// called.
TEST(ClipExportJob, AudioStreamChoiceAndMissingRange)
{
    RecordingEngine::Installed engine;
    storeTitles({});
    ExportSources sources;
    sources.clip = makeClip();
    sources.audioItemIndex = -1; // the pop-up has no item and the clip no stream list
    ASSERT_EQ(configure(sources).code, MEDIA_OK);
    EXPECT_EQ(RecordingEngine::only({"audioIndex", "cut", "crop"}), Lines{"audioIndex -1"});

    RecordingEngine::reset();
    sources.clip->setAudioStreamInfos({std::make_shared<AudioStreamInfo>()});
    ASSERT_EQ(configure(sources).code, MEDIA_OK);
    EXPECT_EQ(RecordingEngine::count("audioIndex"), 0) << "an index past the list keeps the engine's default";
}

// Each case places one music track and checks the single music call. The expected line gives the
// path, the start and end taken from the file, the start and end where it sits in the clip, the
// fade-in and fade-out lengths and the volume, with times in microseconds.
TEST(ClipExportJob, MusicArithmetic)
{
    struct Case
    {
        const char *what;
        float positionStart, positionEnd, pruneStart, pruneDuration, duration;
        bool repeat, prune, fadeIn, fadeOut;
        std::string expected;
    };
    // Without repeat, a 20 s part placed at 10 s ends at 30 s; with repeat it fills to 70 s, and a
    // ticked fade becomes 1000000. Pruned, the part runs 10 s from pruneStart 5, so 5 to 15 s.
    // Unpruned, a 25 s file in a 30 s span takes 0 to 25 s, while the placement still ends at 30
    // s.
    const std::vector<Case> cases = {
        {"a shorter part without repeat ends early", 10, 70, 0, 20, 20, false, false, false, false,
         "music /m.mp3 0 20000000 10000000 30000000 0 0 0.5"},
        {"repeat fills the span", 10, 70, 0, 20, 20, true, false, true, false,
         "music /m.mp3 0 20000000 10000000 70000000 1000000 0 0.5"},
        {"pruned part", 0, 30, 5, 10, 40, true, true, false, true,
         "music /m.mp3 5000000 15000000 0 30000000 0 1000000 0.5"},
        {"unpruned source is the shorter of span and file", 0, 30, 0, 40, 25, false, false, false, false,
         "music /m.mp3 0 25000000 0 30000000 0 0 0.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEngine::Installed engine;
        auto m = std::make_shared<MusicInfo>();
        m->setPath(QStringLiteral("/m.mp3"));
        m->setPositionStart(c.positionStart);
        m->setPositionEnd(c.positionEnd);
        m->setPruneStart(c.pruneStart);
        m->setPruneDiration(c.pruneDuration);
        m->setDuration(c.duration);
        m->setRepeat(c.repeat);
        m->setPrune(c.prune);
        m->setFadeIn(c.fadeIn);
        m->setFadeOut(c.fadeOut);
        m->setVolume(0.5f);
        ExportSources sources;
        sources.clip = makeClip();
        sources.musicSelecteds = {m};
        // addDubbingMusic is called directly, without configure, so only music-related calls are
        // recorded.
        EXPECT_EQ(ClipExportJob(sources).addDubbingMusic(kJob), MEDIA_OK);
        EXPECT_EQ(RecordingEngine::only({"music"}), Lines{c.expected});
    }
}

// Covers addDubbingMusic's return values and the dropping of the clip's own audio, first alone and
// then through configure.
TEST(ClipExportJob, MusicResultsAndOwnAudio)
{
    RecordingEngine::Installed engine;
    ExportSources sources;
    sources.clip = makeClip();
    sources.removeOriginalAudio = true;
    // No tracks: 1, and the clip's own audio is still dropped.
    EXPECT_EQ(ClipExportJob(sources).addDubbingMusic(kJob), 1);
    EXPECT_EQ(RecordingEngine::recorded(), Lines{"disableMainAudio"});

    RecordingEngine::reset();
    // Two tracks are added, but the engine refuses the first, so the second is never offered.
    for (int i = 0; i < 2; ++i) {
        auto m = std::make_shared<MusicInfo>();
        m->setPath(QStringLiteral("/bad.mp3"));
        sources.musicSelecteds.push_back(m);
    }
    RecordingEngine::musicResult = MEDIA_ERR_INPUT;
    EXPECT_EQ(ClipExportJob(sources).addDubbingMusic(kJob), MEDIA_ERR_INPUT);
    EXPECT_EQ(RecordingEngine::count("music"), 1) << "a refused track ends the loop";
    // The clip's own audio is still dropped exactly once even though adding music failed.
    EXPECT_EQ(RecordingEngine::count("disableMainAudio"), 1);

    // Through the set-up: the refusal is reported with its message and no output is set.
    RecordingEngine::reset();
    RecordingEngine::musicResult = MEDIA_ERR_INPUT;
    storeTitles({});
    // configure reports the refusal with a code at or below zero and the message stored under
    // showmessageTime7, and stops before setting any output.
    const auto setUp = configure(sources);
    EXPECT_LE(setUp.code, 0);
    EXPECT_EQ(setUp.message, LanguageService::localizedStringForKey("showmessageTime7"));
    EXPECT_EQ(RecordingEngine::count("output"), 0);
}

// Four watermarks on a 1920x1080 picture. The unticked one is skipped. Each ticked one is sent
// with its own start 5 s and length 10 s as 5000000 to 15000000, regardless of the clip's 1 to 2 s
// cut.
TEST(ClipExportJob, OnlyTickedWatermarksEachOnceWithTheirOwnTimes)
{
    RecordingEngine::Installed engine;
    storeTitles({});
    const QString waterFolder = QString::fromStdString(fixture::freshFolder()) + "/Water";
    const auto item = [](qint64 kind, bool ticked) {
        auto w = std::make_shared<WaterParam>();
        w->setWaterType(kind);
        w->setSelected(ticked);
        // Against 1920x1080: x = 0.125*1920 = 240, y = 0.125*1080 = 135, width 480 and height 540,
        // so the text call gets 240 135 720 675. Image calls count y from the other edge: 1080-675
        // = 405 to 1080-135 = 945.
        w->setWaterPercentClipRect(platform::Rect{{0.125, 0.125}, {0.25, 0.5}});
        w->setStartTime(5);
        w->setDuration(10);
        return w;
    };
    auto text = item(WaterParam::Text, true);
    text->setWaterText(QStringLiteral("Hello"));
    // Font size 30 is scaled by video width over preview width, 1920/480 = 4, giving 120 in the
    // text call.
    text->setWaterFontSize(30);
    text->setWaterFontColor(QColor()); // none chosen
    auto unticked = item(WaterParam::File, false);
    unticked->setWaterImagePath(QStringLiteral("/pics/unticked.png"));
    auto picture = item(WaterParam::File, true);
    picture->setWaterImagePath(QStringLiteral("/pics/logo.png"));
    // A text watermark carrying a picture is sent as an image. The picture is written into the
    // water folder under its list position, here waterImage_3.png, and that path is stored on the
    // item.
    auto rendered = item(WaterParam::Text, true);
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    rendered->setWaterImage(image);

    ExportSources sources;
    sources.clip = makeClip();
    sources.clip->setCutTimeRange_start(1000000);
    sources.clip->setCutTimeRange_stop(2000000);
    sources.waterMarkList = {text, unticked, picture, rendered};
    sources.videoSize = {1920, 1080};
    sources.watermarkViewWidth = 480; // the preview shows the picture at a quarter
    sources.waterFolder = waterFolder;
    ASSERT_EQ(configure(sources).code, MEDIA_OK);

    const QString renderedPath = waterFolder + "/waterImage_3.png";
    const Lines expected = {
        "textCallback",
        "text Hello 240 135 720 675 120 4294967040 5000000 15000000",
        "image /pics/logo.png 240 405 720 945 5000000 15000000",
        "image " + renderedPath.toStdString() + " 240 405 720 945 5000000 15000000",
    };
    EXPECT_EQ(RecordingEngine::only({"textCallback", "text", "image", "video"}), expected);
    EXPECT_EQ(text->waterFontColor(), QColor(Qt::white)) << "the item keeps the white it was sent with";
    EXPECT_EQ(rendered->waterImagePath(), renderedPath);
    // The written picture keeps the 20x10 size of the source image.
    EXPECT_EQ(QImage(renderedPath).size(), QSize(20, 10));
}

// A file sits where the water folder should be, so the picture cannot be written. The job must
// fail with MEDIA_ERR_OUTPUT rather than send the path the item already holds.
TEST(ClipExportJob, ATextPictureThatCannotBeWrittenFailsTheExportInsteadOfAnOldOne)
{
    RecordingEngine::Installed engine;
    storeTitles({});
    // The folder's place is taken by a file, where a stale picture of an earlier run "is".
    const QString blocked = QString::fromStdString(fixture::freshFolder()) + "/Water";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto rendered = std::make_shared<WaterParam>();
    rendered->setWaterType(WaterParam::Text);
    rendered->setSelected(true);
    rendered->setWaterPercentClipRect(platform::Rect{{0.1, 0.1}, {0.2, 0.2}});
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    rendered->setWaterImage(image);
    // The item already names a path inside the blocked folder, standing for a stale picture the
    // job must not fall back on.
    rendered->setWaterImagePath(blocked + "/waterImage_0.png");

    ExportSources sources;
    sources.clip = makeClip();
    sources.waterMarkList = {rendered};
    sources.videoSize = {1920, 1080};
    sources.waterFolder = blocked;
    const auto setUp = configure(sources);
    EXPECT_EQ(setUp.code, MEDIA_ERR_OUTPUT);
    EXPECT_EQ(setUp.message, LanguageService::localizedStringForKey("WatermarkSaveFailedString"));
    EXPECT_NE(setUp.message, QStringLiteral("WatermarkSaveFailedString")) << "the key has a text";
    EXPECT_TRUE(RecordingEngine::only({"image", "output"}).empty()) << "nothing burnt in, no output set";
}

// Refuses a watermark when the picture is 1x1 and accepts it at 2x2, reusing one text item for
// both sizes.
TEST(ClipExportJob, AWatermarkOnAPictureUnderTwoByTwoIsRefusedSayingSo)
{
    RecordingEngine::Installed engine;
    storeTitles({});
    auto text = std::make_shared<WaterParam>();
    text->setWaterType(WaterParam::Text);
    text->setSelected(true);
    text->setWaterText(QStringLiteral("Hello"));
    text->setWaterPercentClipRect(platform::Rect{{0, 0}, {1, 1}});
    for (const platform::Size size : {platform::Size{1, 1}, platform::Size{2, 2}}) {
        SCOPED_TRACE(size.width);
        // One engine serves both sizes, so the log is reset each time, keeping the 2x2 run's
        // output count at exactly one.
        RecordingEngine::reset();
        ExportSources sources;
        sources.clip = makeClip();
        sources.waterMarkList = {text};
        sources.videoSize = size;
        sources.watermarkViewWidth = 100;
        sources.waterFolder = QString::fromStdString(fixture::freshFolder());
        const auto setUp = configure(sources);
        if (size.width < 2) {
            EXPECT_EQ(setUp.code, MEDIA_ERR_ARGUMENT);
            EXPECT_EQ(setUp.message, LanguageService::localizedStringForKey("PictureTooSmallMessage"));
            EXPECT_NE(setUp.message, QStringLiteral("PictureTooSmallMessage")) << "the key has a text";
            EXPECT_TRUE(RecordingEngine::only({"output"}).empty());
        } else {
            EXPECT_EQ(setUp.code, MEDIA_OK);
            EXPECT_EQ(RecordingEngine::only({"output"}).size(), 1u);
        }
    }
}

// When the engine refuses the input, set-up stops at once: the input call is the only one recorded
// and its code is returned. A refused output likewise ends set-up with that code.
TEST(ClipExportJob, RefusedInputOrOutputEndsTheSetUpWithItsCode)
{
    RecordingEngine::Installed engine;
    storeTitles({});
    ExportSources sources;
    sources.clip = makeClip();
    RecordingEngine::inputResult = MEDIA_ERR_INPUT;
    EXPECT_EQ(configure(sources).code, MEDIA_ERR_INPUT);
    EXPECT_EQ(RecordingEngine::recorded(), Lines{"input /videos/clip.mov"});

    RecordingEngine::reset();
    RecordingEngine::outputResult = MEDIA_ERR_OUTPUT;
    EXPECT_EQ(configure(sources).code, MEDIA_ERR_OUTPUT);
}

// outputPath joins the output folder with the clip name and target extension, then numbers from
// (2) upward while that file exists. Each iteration creates the returned file so the next call
// must skip it.
TEST(ClipExportJob, OutputNameSkipsTakenNames)
{
    ExportSources sources;
    sources.clip = makeClip(QStringLiteral("clip.mov"));
    sources.outputFolder = QString::fromStdString(fixture::freshFolder());
    const ClipExportJob job(sources);
    const QString folder = sources.outputFolder;
    for (const char *expected : {"clip.mp4", "clip(2).mp4", "clip(3).mp4"}) {
        const QString path = job.outputPath();
        EXPECT_EQ(path.toStdString(), (folder + "/" + expected).toStdString());
        QFile file(path);
        // Opening for writing creates the file; it closes when file leaves scope at the end of the
        // iteration.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}
