// Real splits through the window and the engine: the files are probed and decoded.
#include "tests/cutters/SideBySideRun.h"
#include "tests/cutters/SplitterWindow.h"

#include "controls/NSProgressView.h"
#include "controls/TextLabel.h"
#include "cutters/SplitProgressView.h"
#include "model/FileData.h"
#include "model/HelpClass.h"
#include "model/SimpleData.h"
#include "platform/Log.h"
#include "platform/PopUpButton.h"
#include "platform/Stepper.h"
#include "platform/TextField.h"
#include "services/LanguageService.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"
#include "toolkit/EngineApi.h"
#include "toolkit/OutputFolderChooser.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

namespace {

constexpr int kExportWaitMs = 120000;

int firstStamp(const QString &path)
{
    const auto frame = fixture::decodeFrameAt(path.toStdString(), 0.0);
    return frame ? fixture::readFrameIndex(*frame) : -2;
}

double probedDuration(const QString &path)
{
    return fixture::probe(path.toStdString()).duration;
}

} // namespace

class SplitterEndToEndTest : public SplitterWindowTest
{
protected:
    // Clicks Start and waits for the finish dialog.
    void runToFinish()
    {
        const int dialogs = dialogTexts.size();
        click(splitter->startExportBtn());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogTexts.size() > dialogs; }, kExportWaitMs));
        EXPECT_EQ(dialogTexts.last(), QStringLiteral("Splitfinishedstring"));
        EXPECT_FALSE(splitter->exportRun().isRunning());
        EXPECT_FLOAT_EQ(splitter->exportProgressView()->progress(), 1.0f);
    }
    // Manual split points at these times of the 12 s clip, placed by moving the marker as the user does.
    void splitManuallyAt(std::initializer_list<double> times)
    {
        splitter->limiteachManuallySegmentAction();
        SplitProgressView *timeline = splitter->playerSlider();
        const double span = timeline->frame().width() - SplitProgressView::markerSize;
        for (double seconds : times) {
            timeline->beginBtn()->setFrameOrigin(
                platform::Point{span * seconds / 12.0, timeline->beginBtn()->frame().origin.y});
            // The marker's release moves the preview, where the point then goes.
            timeline->MouseUpForSliderBlock(float(seconds / 12.0));
            splitter->splitItemAction();
        }
    }
    QString file(const QString &name) const { return folder + '/' + name; }
    int64_t splitBySize(const QString &source, double parts);
    // Splits `source` by size with `megabytes` typed in the custom entry; returns the limit in bytes.
    int64_t splitBySize(const QString &source, const QString &megabytes);
    // The written pieces in their order (split2 before split10).
    QStringList pieces() const
    {
        QStringList names = files();
        auto number = [](const QString &name) {
            return name.section(QStringLiteral("-split"), -1).section('.', 0, 0).toInt();
        };
        std::sort(names.begin(), names.end(),
                  [&](const QString &a, const QString &b) { return number(a) < number(b); });
        return names;
    }
    void expectEveryPictureAndSampleOnce(const QString &source, int64_t limit);
};

TEST_F(SplitterEndToEndTest, ByFiveSecondsGivesThreeNumberedFilesStartingOnTheirFrames)
{
    openWith(twelveSecondClip());
    click(splitter->splitBtn());
    runToFinish();
    const QStringList names = {"fixture-twelve-split1.mp4", "fixture-twelve-split2.mp4",
                               "fixture-twelve-split3.mp4"};
    ASSERT_EQ(files(), names);
    const double expected[3] = {5, 5, 2};
    const int firstFrame[3] = {0, 125, 250};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(probedDuration(file(names[i])), expected[i], 0.1) << names[i].toStdString();
        EXPECT_EQ(firstStamp(file(names[i])), firstFrame[i]) << names[i].toStdString();
    }

    // A second run continues the numbering.
    runToFinish();
    EXPECT_EQ(files().size(), 6);
    EXPECT_EQ(firstStamp(file("fixture-twelve-split4.mp4")), 0);
    EXPECT_EQ(firstStamp(file("fixture-twelve-split6.mp4")), 250);
}

TEST_F(SplitterEndToEndTest, AfterARunEveryModesValueControlsAndTheBeginMarkerAreOnUntilTheNextModeChange)
{
    // Several files chosen: the window takes the first.
    open();
    TestEnvironment::scriptedPanels().answerOpenPanel({twelveSecondClip(), QStringLiteral("/nowhere/b.mp4")});
    splitter->addFileAction();
    ASSERT_TRUE(splitter->fileData());
    EXPECT_EQ(splitter->fileData()->path(), twelveSecondClip());
    ASSERT_FALSE(TestEnvironment::scriptedPanels().openPanels().isEmpty());
    EXPECT_TRUE(TestEnvironment::scriptedPanels().openPanels().last().allowsMultipleSelection);
    folder = QString::fromStdString(fixture::freshFolder());
    TestEnvironment::scriptedPanels().answerFolderPanel(folder);
    splitter->folderChooser()->popUpButton()->chooseItemAtIndex(OutputFolderChooser::Other);

    ASSERT_EQ(splitter->mode(), SplitWindowController::Mode::Time);
    EXPECT_FALSE(splitter->split_sizepopBtn()->isEnabled()) << "before a run only the mode's own value";
    click(splitter->splitBtn());
    platform::LogCapture log;
    runToFinish();
    EXPECT_TRUE(log.contains("转换完成"));
    EXPECT_FALSE(log.contains("转换失败"));

    // Editing comes back whole: every mode's value controls, the split button and the begin marker.
    for (QWidget *w : std::initializer_list<QWidget *>{
             splitter->split_timepopBtn(), splitter->split_sizepopBtn(), splitter->averageTextField(),
             splitter->averagestepper(), splitter->splitBtn()})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_FALSE(splitter->playerSlider()->beginBtn()->isHidden());
    EXPECT_EQ(splitter->mode(), SplitWindowController::Mode::Time) << "the mode itself stays";

    // The next mode change sets them by the mode again.
    splitter->limiteachFilesizeSegmentAction();
    EXPECT_FALSE(splitter->split_timepopBtn()->isEnabled());
    EXPECT_FALSE(splitter->averageTextField()->isEnabled());
    EXPECT_TRUE(splitter->split_sizepopBtn()->isEnabled());
    EXPECT_TRUE(splitter->playerSlider()->beginBtn()->isHidden());
}

TEST_F(SplitterEndToEndTest, ACancelledRunLogsThatItDidNotFinish)
{
    openWith(twelveSecondClip());
    click(splitter->splitBtn());
    platform::LogCapture log;
    click(splitter->startExportBtn());
    click(splitter->startExportBtn()); // cancel
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.contains("转换失败"); }, kExportWaitMs));
    EXPECT_FALSE(log.contains("转换完成"));
}

TEST_F(SplitterEndToEndTest, ThreeManualPointsGiveFourFiles)
{
    openWith(twelveSecondClip());
    splitManuallyAt({2.0, 6.0, 9.0});
    ASSERT_EQ(points().size(), 4);
    runToFinish();
    ASSERT_EQ(files().size(), 4);
    double total = 0;
    int frames = 0;
    for (const QString &name : files()) {
        total += probedDuration(file(name));
        frames += fixture::countVideoFrames(file(name).toStdString());
    }
    EXPECT_NEAR(total, 12.0, 0.15);
    EXPECT_EQ(frames, 300);
}

TEST_F(SplitterEndToEndTest, BySizeEveryFileKeepsTheLimitAndTogetherTheyHoldTheWholeClip)
{
    // Flat for 6 s, then noisy: the bit rate jumps half-way.
    fixture::Spec spec;
    spec.duration = 12;
    spec.noiseFromFrame = 150;
    const QString source = QString::fromStdString(fixture::sharedFixture("vbr.mp4", spec));
    openWith(source);
    splitter->limiteachFilesizeSegmentAction();
    const float F = splitter->fileData()->sourceData()->fileSize();
    // A limit of a quarter of the file: the even points fall short in the noisy half.
    const QString megabytes = QString::number(std::ceil(F / 4 * 1000) / 1000, 'f', 3);
    TestEnvironment::scriptedPanels().answerAlert(0, megabytes);
    platform::PopUpButton *size = splitter->split_sizepopBtn();
    size->chooseItemAtIndex(size->numberOfItems() - 1);
    click(splitter->splitBtn());
    ASSERT_EQ(points().size(), 4);
    runToFinish();

    const int64_t limit = static_cast<int64_t>(megabytes.toFloat() * 1024 * 1024);
    const QStringList names = files();
    ASSERT_GT(names.size(), points().size()) << "the noisy half needed more pieces than the even points";
    double total = 0;
    int frames = 0;
    int expectedFirst = 0;
    for (const QString &name : names) {
        const QString path = file(name);
        EXPECT_LE(QFileInfo(path).size(), limit) << name.toStdString();
        const std::vector<int> indices = fixture::decodeAllFrameIndices(path.toStdString());
        ASSERT_FALSE(indices.empty()) << name.toStdString();
        EXPECT_EQ(indices.front(), expectedFirst)
            << name.toStdString() << " starts where the one before ended";
        expectedFirst = indices.back() + 1;
        frames += int(indices.size());
        total += probedDuration(path);
    }
    EXPECT_EQ(expectedFirst, 300) << "the last file decodes to the end";
    EXPECT_EQ(frames, 300);
    EXPECT_NEAR(total, 12.0, 0.2);
}

// Splits `source` by size with a limit of `parts`-th of its probed size (as typed in the custom entry),
// runs the split and returns the limit in bytes.
int64_t SplitterEndToEndTest::splitBySize(const QString &source, double parts)
{
    const double F = fixture::probe(source.toStdString()).size / 1e6;
    return splitBySize(source, QString::number(std::ceil(F / parts * 1000) / 1000, 'f', 3));
}

int64_t SplitterEndToEndTest::splitBySize(const QString &source, const QString &megabytes)
{
    openWith(source);
    splitter->limiteachFilesizeSegmentAction();
    TestEnvironment::scriptedPanels().answerAlert(0, megabytes);
    platform::PopUpButton *size = splitter->split_sizepopBtn();
    size->chooseItemAtIndex(size->numberOfItems() - 1);
    click(splitter->splitBtn());
    runToFinish();
    return static_cast<int64_t>(megabytes.toFloat() * 1024 * 1024);
}

TEST_F(SplitterEndToEndTest, BySizeEveryPictureAndEverySampleIsWrittenOnceAcrossThePieces)
{
    // A still picture (one key frame) under 128 kbit/s sound: the sound is most of every piece.
    fixture::Spec spec;
    spec.duration = 12;
    spec.gopSize = 300;
    spec.marker = false;
    const QString source = QString::fromStdString(fixture::sharedFixture("still-picture-sound.mp4", spec));
    splitBySize(source, 4);

    const QStringList names = files();
    ASSERT_GE(names.size(), 4) << names.join(' ').toStdString();
    // Each stream's length, summed over the pieces, is the source's: nothing lost, nothing twice.
    auto length = [](const QString &path, const char *type) {
        const fixture::ProbeResult probed = fixture::probe(path.toStdString());
        return probed.count(type) == 1 ? probed.ofType(type)[0].duration : 0.0;
    };
    double video = 0, audio = 0;
    for (const QString &name : names) {
        video += length(file(name), "video");
        audio += length(file(name), "audio");
    }
    EXPECT_NEAR(video, length(source, "video"), 0.001);
    EXPECT_NEAR(audio, length(source, "audio"), 0.001);
}

// Each piece within the limit, about source / limit of them, and across them every picture (stamped
// with its index) and every sound sample of the source once, in order.
void SplitterEndToEndTest::expectEveryPictureAndSampleOnce(const QString &source, int64_t limit)
{
    const std::string from = source.toStdString();
    const QStringList names = pieces();
    ASSERT_FALSE(names.isEmpty());
    const double sourceBytes = double(QFileInfo(source).size());
    EXPECT_LE(names.size(), int(std::ceil(sourceBytes / double(limit))) + 1) << names.join(' ').toStdString();
    const std::vector<int> stamps = fixture::decodeAllFrameIndices(from);
    const bool stamped = !stamps.empty() && stamps.front() == 0 && stamps.back() > 0;
    int frames = 0, next = 0;
    int64_t samples = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const std::string path = file(name).toStdString();
        EXPECT_LE(QFileInfo(file(name)).size(), limit);
        EXPECT_TRUE(fixture::decodeErrors(path).empty()) << fixture::decodeErrors(path);
        const std::vector<double> times = fixture::decodeFrameTimes(path);
        ASSERT_FALSE(times.empty());
        frames += int(times.size());
        // The piece's pictures follow one another at the source's rate from its start.
        for (size_t i = 0; i < times.size(); ++i)
            ASSERT_NEAR(times[i], times.front() + double(i) * 0.04, 0.002) << "picture " << i;
        EXPECT_LT(times.front(), 0.03);
        if (stamped) {
            const std::vector<int> indices = fixture::decodeAllFrameIndices(path);
            ASSERT_FALSE(indices.empty());
            EXPECT_EQ(indices.front(), next) << "starts where the piece before ended";
            next = indices.back() + 1;
        }
        samples += fixture::countAudioSamples(path);
    }
    EXPECT_EQ(frames, fixture::countVideoFrames(from));
    if (stamped) {
        EXPECT_EQ(next, stamps.back() + 1);
    }
    EXPECT_NEAR(double(samples), double(fixture::countAudioSamples(from)), 1024)
        << "every sound sample once, within one audio frame";
}

TEST_F(SplitterEndToEndTest, BySizeAStillPicturePodcastKeepsEveryPictureAndSample)
{
    // A title card over a minute of 128 kbit/s sound, split at a few hundred kilobytes; its encoder's
    // usual B-frames code the pictures out of order.
    fixture::Spec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.duration = 60;
    spec.gopSize = 250;
    spec.bFrames = 3;
    spec.stamp = false;
    spec.marker = false;
    const QString source = QString::fromStdString(fixture::sharedFixture("podcast-card.mp4", spec));
    const int64_t limit = splitBySize(source, 7);
    expectEveryPictureAndSampleOnce(source, limit);
}

TEST_F(SplitterEndToEndTest, BySizeALongGopSplitsAtTheLimitBetweenKeyFrames)
{
    // A camera's footage: a key frame every 10 s, B-frames, 1.5 Mbit/s; a limit of 1 MB holds five
    // seconds, so every piece ends and starts between key frames.
    fixture::Spec spec;
    spec.width = 640;
    spec.height = 360;
    spec.duration = 30;
    spec.gopSize = 250;
    spec.bFrames = 2;
    spec.noiseFromFrame = 0;
    spec.videoBitrate = 1500000;
    const QString source = QString::fromStdString(fixture::sharedFixture("camera-gop-10s.mp4", spec));
    const int64_t limit = splitBySize(source, QStringLiteral("1"));
    EXPECT_EQ(limit, 1048576);
    expectEveryPictureAndSampleOnce(source, limit);
}

TEST_F(SplitterEndToEndTest, BySizeWritesAboutTheSourceInAboutSourceSizeOverLimitPieces)
{
    // Pictures that cost bits (noise) at a modest rate, a key frame every 3 s: most pieces start between
    // key frames, so most of each is encoded.
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 12;
    spec.gopSize = 75;
    spec.noiseFromFrame = 0;
    spec.videoBitrate = 800000;
    const QString source = QString::fromStdString(fixture::sharedFixture("noisy-800k-gop-3s.mp4", spec));
    const int64_t limit = splitBySize(source, 5);

    const QStringList names = files();
    const double sourceBytes = double(QFileInfo(source).size());
    int64_t total = 0;
    int frames = 0;
    for (const QString &name : names) {
        total += QFileInfo(file(name)).size();
        frames += fixture::countVideoFrames(file(name).toStdString());
    }
    EXPECT_LE(names.size(), int(std::ceil(sourceBytes / double(limit))) + 1) << names.join(' ').toStdString();
    EXPECT_LT(double(total), 1.2 * sourceBytes);
    EXPECT_EQ(frames, 300);
}

namespace {

// The real engine, except that the second Start waits for the cancel before it runs.
std::atomic<int> g_starts{0};
std::atomic<bool> g_stopAsked{false};

int heldStart(MEDIA_HANDLE h)
{
    if (++g_starts == 2) {
        for (int i = 0; i < 1000 && !g_stopAsked; ++i)
            QThread::msleep(10);
    }
    return apiMediaConvertStart(h);
}

int recordedStop(MEDIA_HANDLE h)
{
    g_stopAsked = true;
    return apiMediaConvertStop(h);
}

} // namespace

TEST_F(SplitterEndToEndTest, CancelKeepsFinishedPiecesLeavesNoPartialOneAndShowsNoDialog)
{
    openWith(twelveSecondClip());
    click(splitter->splitBtn());
    EngineApi api;
    api.convertStart = heldStart;
    api.convertStop = recordedStop;
    api.idleCores = [] { return 0; }; // one piece after another: the first is complete when the second starts
    g_starts = 0;
    g_stopAsked = false;
    const EngineApi previous = EngineApi::install(api);

    click(splitter->startExportBtn());
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return g_starts == 2; }, kExportWaitMs));
    click(splitter->startExportBtn()); // cancel
    EXPECT_FALSE(splitter->exportRun().isRunning());
    EXPECT_TRUE(splitter->addfileBtn()->isEnabled());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return splitter->exportRun().runningChain() == nullptr; }));
    TestEnvironment::processEvents();
    EngineApi::install(previous);

    EXPECT_EQ(files(), QStringList({"fixture-twelve-split1.mp4"})) << "no partial or hidden file is left";
    EXPECT_NEAR(probedDuration(file("fixture-twelve-split1.mp4")), 5.0, 0.1);
    EXPECT_EQ(g_starts, 2);
    EXPECT_TRUE(dialogTexts.isEmpty());
    EXPECT_TRUE(TestEnvironment::scriptedPanels().alerts().isEmpty());
}

TEST_F(SplitterEndToEndTest, PiecesRunSideBySideGiveTheSameFilesAsOneAfterAnother)
{
    openWith(twelveSecondClip());
    // Between key frames (one a second): every piece has seams to encode.
    splitManuallyAt({2.3, 6.5, 9.1});
    ASSERT_EQ(points().size(), 4);

    const std::set<std::string> source = sidebyside::videoPackets(twelveSecondClip());
    std::map<QString, sidebyside::Holds> written[2];
    for (const int idle : {0, 8}) {
        SCOPED_TRACE(idle);
        {
            sidebyside::Engine engine(idle);
            runToFinish();
            EXPECT_EQ(sidebyside::mostAtOnce, idle > 0 ? 2 : 1);
        }
        for (const QString &name : files()) {
            written[idle > 0][name] = sidebyside::holds(file(name), source);
            ASSERT_TRUE(QFile::remove(file(name)));
        }
    }
    ASSERT_EQ(written[0].size(), 4u);
    EXPECT_EQ(written[0].begin()->first, "fixture-twelve-split1.mp4");
    EXPECT_TRUE(written[0] == written[1]) << "the same names, frames and packets";
    size_t frames = 0, copied = 0, pictures = 0;
    for (const auto &[name, piece] : written[0]) {
        frames += piece.frames.size();
        copied += piece.copied.size();
        pictures += piece.pictures;
    }
    EXPECT_EQ(frames, 300u);
    EXPECT_GT(copied, pictures / 2) << "mostly copied";
    EXPECT_LT(copied, pictures) << "with seams encoded";
}

TEST_F(SplitterEndToEndTest, SoundPastThePictureEndsInASoundOnlyLastPart)
{
    // 10 s of picture, 11 s of sound: by five seconds, the third part is the last second of sound.
    fixture::Spec spec;
    spec.duration = 10;
    spec.audio[0].duration = 11;
    const QString source = QString::fromStdString(fixture::sharedFixture("sound-past-picture.mp4", spec));
    const double sourceDuration = fixture::probe(source.toStdString()).duration;
    ASSERT_NEAR(sourceDuration, 11.0, 0.1);
    openWith(source);
    click(splitter->splitBtn());
    runToFinish();

    const QStringList names = files();
    ASSERT_EQ(names.size(), 3) << names.join(' ').toStdString();
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        const fixture::ProbeResult probed = fixture::probe(file(names[i]).toStdString());
        ASSERT_TRUE(probed.ok) << names[i].toStdString() << ": " << probed.error;
        EXPECT_EQ(probed.count("audio"), 1) << names[i].toStdString();
        EXPECT_EQ(probed.count("video"), i < 2 ? 1 : 0) << names[i].toStdString();
        total += probed.duration;
    }
    EXPECT_NEAR(total, sourceDuration, 0.08);
    EXPECT_EQ(fixture::countVideoFrames(file(names[0]).toStdString()) +
                  fixture::countVideoFrames(file(names[1]).toStdString()),
              250);
}

// By hand as a user does it: the timeline clicked at 10 s, the split-point button, Start.
TEST_F(SplitterEndToEndTest, ByHandThePointGoesWhereThePreviewStandsAndStartWithoutOneWritesNothing)
{
    openWith(twelveSecondClip());
    click(splitter->modeButton(SplitWindowController::Mode::Manual));
    ASSERT_EQ(splitter->mode(), SplitWindowController::Mode::Manual);

    // No point yet: Start says so and writes nothing.
    TestEnvironment::scriptedPanels().answerAlert(0);
    const qsizetype alerts = TestEnvironment::scriptedPanels().alerts().size();
    click(splitter->startExportBtn());
    ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), alerts + 1);
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().last().informativeText,
              LanguageService::localizedStringForKey("splitNoPointString"));
    EXPECT_FALSE(splitter->exportRun().isRunning());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(dialogTexts.isEmpty());

    RDProgressSlider *slider = splitter->playerSlider()->slider();
    const double thumb = slider->tickMarkView()->frame().width();
    const double x = thumb / 2 + (slider->width() - thumb) * 10.0 / 12.0;
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(std::lround(x)), slider->height() / 2));
    TestEnvironment::processEvents();
    const double at = splitter->preview().currentTime();
    ASSERT_NEAR(at, 10.0, 0.1);
    EXPECT_EQ(splitter->playerCurrentTimeLabel()->text(), HelpClass::returnTimeToStr(float(at)));

    click(splitter->splitItemBtn());
    ASSERT_EQ(points().size(), 2) << "one point placed";
    EXPECT_NEAR(points()[0] * splitter->preview().duration(), splitter->preview().pictureTime(), 1e-6)
        << "the point goes at the picture on screen";
    EXPECT_NEAR(points()[0] * 12.0, at, 0.05);
    const QString pointTime = HelpClass::returnTimeToStr(float(points()[0] * splitter->preview().duration()));
    EXPECT_EQ(splitter->splitTimeLabel()->text(), pointTime);
    click(splitter->splitItemBtn()); // the same place again: refused, the label keeps the point's time
    EXPECT_EQ(points().size(), 2);
    EXPECT_EQ(splitter->splitTimeLabel()->text(), pointTime);

    // Stop, then "|<" to the point: the time label follows the preview each time.
    click(splitter->stopBtn());
    EXPECT_EQ(splitter->playerCurrentTimeLabel()->text(), HelpClass::returnTimeToStr(0));
    click(splitter->leftMoveBtn());
    EXPECT_NEAR(splitter->preview().currentTime(), points()[0] * splitter->preview().duration(), 0.01);
    EXPECT_EQ(splitter->playerCurrentTimeLabel()->text(),
              HelpClass::returnTimeToStr(float(splitter->preview().currentTime())));

    runToFinish();
    // The point deleted: the label names no time any more.
    click(splitter->deletedItemBtn());
    EXPECT_EQ(points().size(), 1);
    EXPECT_TRUE(splitter->splitTimeLabel()->text().isEmpty());
    const QString base = QFileInfo(twelveSecondClip()).completeBaseName();
    ASSERT_EQ(files(), (QStringList{base + "-split1.mp4", base + "-split2.mp4"}));
    EXPECT_NEAR(probedDuration(file(base + "-split1.mp4")), at, 0.05);
    EXPECT_NEAR(probedDuration(file(base + "-split2.mp4")), 12.0 - at, 0.05);
}

namespace {

QString twoSoundTracksClip()
{
    return QString::fromStdString(fixture::twoSoundTracksClip(12));
}

// Every written piece holds both sound tracks (languages and title kept) and the subtitles, and each
// track's sound, summed over the pieces, is the source's: nothing lost, nothing twice.
void expectBothSoundTracksInEveryPiece(const QStringList &paths)
{
    ASSERT_GE(paths.size(), 3);
    double sound[2] = {0, 0};
    for (const QString &name : paths) {
        SCOPED_TRACE(name.toStdString());
        const std::string path = name.toStdString();
        const fixture::ProbeResult probe = fixture::probe(path);
        ASSERT_TRUE(probe.ok) << probe.error;
        const auto audio = probe.ofType("audio");
        ASSERT_EQ(audio.size(), 2u);
        EXPECT_EQ(audio[0].codecName, "aac");
        EXPECT_EQ(audio[0].language, "eng");
        EXPECT_EQ(audio[1].codecName, "opus");
        EXPECT_EQ(audio[1].language, "ger");
        EXPECT_EQ(audio[1].title, "Kommentar");
        ASSERT_EQ(probe.count("subtitle"), 1);
        EXPECT_EQ(probe.ofType("subtitle")[0].language, "fre");
        const double pictures = fixture::countVideoFrames(path) / 25.0;
        for (int track = 0; track < 2; ++track) {
            const double seconds = fixture::countAudioSamples(path, track) / 48000.0;
            EXPECT_NEAR(seconds, pictures, 0.1) << "track " << track;
            sound[track] += seconds;
        }
    }
    EXPECT_NEAR(sound[0], 12.0, 0.1);
    EXPECT_NEAR(sound[1], 12.0, 0.1);
}

} // namespace

TEST_F(SplitterEndToEndTest, EveryPieceByTimeKeepsBothSoundTracksAndTheSubtitles)
{
    openWith(twoSoundTracksClip());
    click(splitter->splitBtn());
    runToFinish();
    QStringList paths;
    for (const QString &name : pieces())
        paths << file(name);
    expectBothSoundTracksInEveryPiece(paths);
}

TEST_F(SplitterEndToEndTest, EveryPieceBySizeKeepsBothSoundTracksAndTheSubtitles)
{
    splitBySize(twoSoundTracksClip(), 3);
    QStringList paths;
    for (const QString &name : pieces())
        paths << file(name);
    expectBothSoundTracksInEveryPiece(paths);
}
