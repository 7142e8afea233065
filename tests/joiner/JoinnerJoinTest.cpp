// The join started from the window: the engine calls it makes (recording engine), the date-named output
// with a free name, cancel and close; then a real join probed with ffprobe and decoded.
#include "tests/joiner/JoinerFixture.h"

#include "controls/PNQButton.h"
#include "media/MediaJoin.h"
#include "platform/PopUpButton.h"
#include "platform/Stepper.h"
#include "platform/TextField.h"
#include "platform/UserDefaults.h"
#include "services/LanguageService.h"
#include "tests/support/MediaFixture.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"
#include "tests/support/RecordingEngine.h"
#include "toolkit/EditorOutputSettings.h"
#include "toolkit/ExportRunController.h"
#include "toolkit/JoinnerCell.h"
#include "toolkit/OutputFolderChooser.h"
#include "toolkit/OutputFormatChooser.h"
#include "toolkit/TrimPanel.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using namespace joinertest;

QString text(const char *key)
{
    return LanguageService::localizedStringForKey(key);
}

const QDateTime kWhen(QDate(2026, 3, 4), QTime(5, 6, 7));

class JoinnerJoinTest : public JoinerTest
{
protected:
    void openInFreshFolder()
    {
        open();
        joiner->setClock([] { return kWhen; });
        folder = QString::fromStdString(fixture::freshFolder());
        TestEnvironment::scriptedPanels().answerFolderPanel(folder);
        joiner->folderChooser()->popUpButton()->chooseItemAtIndex(OutputFolderChooser::Other);
        ASSERT_EQ(joiner->outputPath(), folder);
    }

    // Chooses a profile of the "Video" category with a real click.
    void chooseProfile(const QString &name)
    {
        OutputFormatChooser *chooser = joiner->formatChooser();
        const int tab = chooser->functionList().indexOf(QStringLiteral("Video"));
        ASSERT_GE(tab, 0);
        chooser->actionFunctionItem(chooser->function_Items().at(tab));
        const int item = chooser->functionItemChilds().indexOf(name);
        ASSERT_GE(item, 0);
        for (int page = 0; page < item / OutputFormatChooser::ProfilesPerPage; ++page)
            chooser->action_right_move_item_Btn(nullptr);
        click(chooser->itemButtons().at(item));
    }

    QStringList filesIn() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    // Starts the join and checks the file it wrote: H.264 at 640 x 360.
    void joinAndExpect640x360();

    void clickStart() { click(joiner->startJoinnerBtn()); }

    QString folder;
};

class JoinnerRecordedJoinTest : public JoinnerJoinTest
{
protected:
    RecordingEngine::Installed engine;
};

TEST_F(JoinnerRecordedJoinTest, JoinSendsPiecesVolumesTransitionsAndNamesAFreeOutput)
{
    openInFreshFolder();
    // The profile's 1920x1080 is held to the largest clip, and its bit rate follows.
    chooseProfile(QStringLiteral("mp4(H.264)"));
    add({clipOf(160, 90, 2), clipOf(320, 180, 3), clipOf(240, 136, 2)});
    ASSERT_EQ(joiner->fileList()->size(), 3);
    const auto &clips = *joiner->fileList();
    // First: volume 0.5 and a fade into the second (2 s and 2 s left: 2/3 s). Second: removes 1..2 s
    // (two pieces). Third: removes from 0 (one piece, after the range).
    clips[0]->setVolume(0.5);
    clips[0]->setTransitionEffect(MEDIA_TRANSITION_FADE);
    clips[1]->setIsTrimFanxuan(true);
    clips[1]->setCutTimeRange_start(1000000);
    clips[1]->setCutTimeRange_stop(2000000);
    clips[2]->setIsTrimFanxuan(true);
    clips[2]->setCutTimeRange_start(0);
    clips[2]->setCutTimeRange_stop(500000);

    clickStart();
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return !joiner->convertstart() && dialogTexts.size() == 1; }));
    EXPECT_EQ(dialogTexts, QStringList{QStringLiteral("Joinnerfinishedstring")});
    const QString first = folder + QStringLiteral("/2026-03-04_05-06-07.mp4");
    EXPECT_EQ(joiner->lastOutputPath(), first);
    const std::string a = clips[0]->path().toStdString(), b = clips[1]->path().toStdString(),
                      c = clips[2]->path().toStdString();
    // A third of the shorter: the first clip's 2 s against what is left of the second.
    const double firstLength = clips[0]->cutTimeRange_stop() / 1e6;
    const double secondLeft = clips[1]->sourceData()->duration() - 1.0;
    const int64_t fadeLength = int64_t(std::min(firstLength, secondLeft) / 3 * 1e6);
    EXPECT_NEAR(fadeLength, 666666, 20000);
    const auto end = [](const std::shared_ptr<SimpleData> &clip) {
        return std::to_string(qint64(clip->sourceData()->duration() * 1e6));
    };
    EXPECT_EQ(
        RecordingEngine::only({"joinAudioBitrate", "joinAcodec", "joinEncodeContext", "joinVcodec",
                               "joinFrameSize", "joinFps", "joinVideoBitrate", "joinOutput", "joinClip",
                               "joinTransition", "joinVolume"}),
        (std::vector<std::string>{"joinAudioBitrate 192", "joinAcodec aac", "joinEncodeContext 2 48000",
                                  "joinVcodec h264", "joinFrameSize 320 180", "joinFps 30",
                                  "joinVideoBitrate 1000", "joinOutput " + first.toStdString(),
                                  "joinClip " + a + " 0 " + std::to_string(clips[0]->cutTimeRange_stop()),
                                  "joinTransition 1 3 " + std::to_string(fadeLength), "joinVolume 1 0.5",
                                  "joinClip " + b + " 0 1000000", "joinVolume 2 1",
                                  "joinClip " + b + " 2000000 " + end(clips[1]), "joinVolume 3 1",
                                  "joinClip " + c + " 500000 " + end(clips[2]), "joinVolume 4 1"}));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(joiner->startJoinnerBtn()->contentTitle(), text("StartExportTitle"));
    // The bar stays where the last poll put it (the recording engine always answers 50 %; a join that
    // ends before the first poll leaves 0), never filled up to 1.
    const float bar = joiner->joinnerProgressView()->progress();
    EXPECT_TRUE(bar == 0.0f || bar == 0.5f) << bar;

    // The same join again: the date-named file exists, so the new one gets "(2)".
    clickStart();
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return !joiner->convertstart() && dialogTexts.size() == 2; }));
    EXPECT_EQ(joiner->lastOutputPath(), folder + QStringLiteral("/2026-03-04_05-06-07(2).mp4"));
    EXPECT_EQ(filesIn().size(), 2);
}

TEST_F(JoinnerRecordedJoinTest, CancelShowsNothingLeavesNoFileAndGivesTheControlsBack)
{
    openInFreshFolder();
    add({clipOf(160, 90, 2), clipOf(320, 180, 3)});
    RecordingEngine::holdStart = true;
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinStart") == 1; }));
    EXPECT_TRUE(joiner->convertstart());
    EXPECT_NE(joiner->joinHVC(), nullptr);
    EXPECT_EQ(joiner->startJoinnerBtn()->contentTitle(), text("CancelexportTitle"));
    // Nothing of a clip may change meanwhile, nor the chosen format; the chooser still folds and pages.
    EXPECT_FALSE(joiner->removeBtn()->isEnabled());
    EXPECT_FALSE(joiner->fileListTableView()->cells().at(0)->effectBtn()->isEnabled());
    expectChoicesOffHeaderOn();
    EXPECT_TRUE(joiner->formatChooser()->isEnabled());
    // Files may be added: the list grows, stays frozen, and the running join keeps the clips it took.
    EXPECT_TRUE(joiner->addfileBtn()->isEnabled());
    add({clipOf(240, 136, 2)});
    ASSERT_EQ(joiner->fileList()->size(), 3);
    EXPECT_FALSE(joiner->fileListTableView()->enabele());
    EXPECT_FALSE(joiner->fileListTableView()->cells().at(2)->effectBtn()->isEnabled());
    EXPECT_FALSE(joiner->removeBtn()->isEnabled());
    EXPECT_FALSE(joiner->startSecondsField()->isEnabled());
    EXPECT_EQ(RecordingEngine::count("joinClip"), 2);
    EXPECT_TRUE(joiner->convertstart());

    clickStart();
    EXPECT_FALSE(joiner->convertstart());
    EXPECT_EQ(joiner->startJoinnerBtn()->contentTitle(), text("StartExportTitle"));
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinClose") == 1; }));
    TestEnvironment::processEvents();
    EXPECT_EQ(joiner->joinHVC(), nullptr);
    EXPECT_TRUE(dialogTexts.isEmpty());
    EXPECT_TRUE(TestEnvironment::scriptedPanels().alerts().isEmpty());
    EXPECT_TRUE(filesIn().isEmpty()) << filesIn().join(u' ').toStdString();
    EXPECT_TRUE(joiner->addfileBtn()->isEnabled());
    EXPECT_TRUE(joiner->fileListTableView()->cells().at(0)->effectBtn()->isEnabled());
}

TEST_F(JoinnerRecordedJoinTest, TheFinishDialogOpensTheFolderTheJoinWroteIntoNotOneChosenMeanwhile)
{
    openInFreshFolder();
    add({clipOf(160, 90, 2), clipOf(320, 180, 3)});
    m_dialogWatch.setOpenFolder(true);
    TestEnvironment::recordingWorkspace().clear();
    RecordingEngine::holdStart = true;
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinStart") == 1; }));
    // The folder pop-up stays usable while the join runs: another folder chosen now is the next join's.
    const QString other = QString::fromStdString(fixture::freshFolder());
    ASSERT_TRUE(joiner->folderChooser()->popUpButton()->isEnabled());
    TestEnvironment::scriptedPanels().answerFolderPanel(other);
    joiner->folderChooser()->popUpButton()->chooseItemAtIndex(OutputFolderChooser::Other);
    ASSERT_EQ(joiner->outputPath(), other);

    RecordingEngine::release(joiner->joinHVC(), MEDIA_OK);
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return !joiner->convertstart() && dialogTexts.size() == 1; }));
    EXPECT_EQ(QFileInfo(joiner->lastOutputPath()).absolutePath(), folder);
    EXPECT_EQ(TestEnvironment::recordingWorkspace().revealedFiles().join(u'|').toStdString(),
              folder.toStdString());
}

TEST_F(JoinnerRecordedJoinTest, FailureShowsTheCodeAndItsCauseAndClosingDuringAJoinStopsIt)
{
    openInFreshFolder();
    add({clipOf(160, 90, 2)});
    RecordingEngine::joinStartResult = MEDIA_ERR_OUTPUT;
    RecordingEngine::errorCause = MEDIA_CAUSE_DISK_FULL;
    TestEnvironment::scriptedPanels().answerAlert(0);
    clickStart();
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return TestEnvironment::scriptedPanels().alerts().size() == 1; }));
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts()[0].informativeText,
              "error:-4\n" + LanguageService::localizedStringForKey(QStringLiteral("causeDiskFullString")));
    EXPECT_TRUE(dialogTexts.isEmpty());
    EXPECT_EQ(joiner->joinnerProgressView()->progress(), 0.0f);

    RecordingEngine::joinStartResult = MEDIA_OK;
    RecordingEngine::holdStart = true;
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinStart") == 2; }));
    joiner->close();
    EXPECT_EQ(RecordingEngine::count("stop"), 1);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinClose") == 2; }));
    TestEnvironment::processEvents();
    EXPECT_TRUE(dialogTexts.isEmpty());
    EXPECT_TRUE(filesIn().isEmpty());
}

TEST_F(JoinnerRecordedJoinTest, AClipWithNothingLeftIsSkippedAndNamed)
{
    openInFreshFolder();
    add({clipOf(160, 90, 2), clipOf(320, 180, 3)});
    const auto &gone = joiner->fileList()->at(1);
    gone->setIsTrimFanxuan(true);
    gone->setCutTimeRange_start(0);
    gone->setCutTimeRange_stop(qint64(gone->sourceData()->duration() * 1e6));
    TestEnvironment::scriptedPanels().answerAlert(0);
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogTexts.size() == 1; }));
    ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), 1);
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts()[0].informativeText,
              text("joinNothingLeftString") + gone->name());
    EXPECT_EQ(RecordingEngine::count("joinClip"), 1);
}

TEST_F(JoinnerRecordedJoinTest, RemovingTheClipOfTheOwnFormatReleasesTheChooserForTheNextJoin)
{
    openInFreshFolder();
    chooseProfile(QStringLiteral("mp4(H.264)"));
    add({clipOf(160, 90, 2), clipOf(320, 180, 3)});
    click(joiner->fileListTableView()->cells().at(1)->defaultoutputformat());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->formatChooser()->choicesEnabled(); }));
    ASSERT_EQ(joiner->outputSettings()->resolutionSelectTitle(), QStringLiteral("320x180"));

    QTest::mouseClick(joiner->fileListTableView()->cells().at(1), Qt::LeftButton, {}, QPoint(3, 3));
    TestEnvironment::processEvents();
    click(joiner->removeBtn());
    ASSERT_EQ(joiner->fileList()->size(), 1);
    EXPECT_TRUE(joiner->formatChooser()->choicesEnabled());
    EXPECT_EQ(joiner->outputSettings()->resolutionSelectTitle(), QStringLiteral("1920x1080"));

    // The profile's size is held to the clip that is left, as before the tick.
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogTexts.size() == 1; }));
    EXPECT_EQ(RecordingEngine::only({"joinVcodec", "joinFrameSize"}),
              (std::vector<std::string>{"joinVcodec h264", "joinFrameSize 160 90"}));
}

TEST_F(JoinnerRecordedJoinTest, AnOwnFormatTickedAndReleasedLeavesTheJoinAsTheProfileMadeIt)
{
    const std::vector<std::string> settings = {"joinVcodec",       "joinFrameSize", "joinFps",
                                               "joinVideoBitrate", "joinAcodec",    "joinAudioBitrate"};
    // How the box is released: unticked, or the list cleared and the same clips added again.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "unticked");
        RecordingEngine::reset();
        dialogTexts.clear();
        openInFreshFolder();
        chooseProfile(QStringLiteral("mp4(H.264)"));
        add({clipOf(160, 90, 2), clipOf(320, 180, 3)});
        clickStart();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogTexts.size() == 1; }));
        const std::vector<std::string> before = RecordingEngine::only(settings);
        ASSERT_EQ(RecordingEngine::only({"joinFrameSize"}),
                  std::vector<std::string>{"joinFrameSize 320 180"});

        click(joiner->fileListTableView()->cells().at(1)->defaultoutputformat());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->formatChooser()->choicesEnabled(); }));
        if (clear) {
            click(joiner->clearBtn());
            add({clipOf(160, 90, 2), clipOf(320, 180, 3)});
        } else {
            click(joiner->fileListTableView()->cells().at(1)->defaultoutputformat());
        }
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return joiner->formatChooser()->choicesEnabled(); }));
        RecordingEngine::reset();
        clickStart();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogTexts.size() == 2; }));
        EXPECT_EQ(RecordingEngine::only(settings), before);
        joiner->close();
        TestEnvironment::processDeferredDeletes();
    }
}

TEST_F(JoinnerRecordedJoinTest, KeepOriginalSetsNothingAndTakesTheFirstClipsExtension)
{
    openInFreshFolder();
    chooseProfile(QStringLiteral("mkv(HEVC)"));
    chooseProfile(QStringLiteral("Keep Original"));
    add({clipOf(160, 90, 2), clipOf(320, 180, 3)});
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogTexts.size() == 1; }));
    // The mkv of the profile before is gone with its titles: the first clip's own extension names the file.
    const QString output = folder + QStringLiteral("/2026-03-04_05-06-07.mp4");
    EXPECT_EQ(joiner->lastOutputPath(), output);
    EXPECT_TRUE(QFileInfo::exists(output));
    EXPECT_EQ(RecordingEngine::only({"joinAudioBitrate", "joinAcodec", "joinEncodeContext", "joinVcodec",
                                     "joinFrameSize", "joinFps", "joinVideoBitrate", "joinOutput"}),
              (std::vector<std::string>{"joinAudioBitrate 0", "joinOutput " + output.toStdString()}));
}

// ---- a real join ----

TEST_F(JoinnerJoinTest, RealJoinOfThreeClipsIsOneFileWithTheirPicturesAndSound)
{
    openInFreshFolder();
    chooseProfile(QStringLiteral("mp4(H.264)"));
    // A smaller frame than the profile's, as the settings window writes it.
    platform::UserDefaults::standard().setValue(
        EditorOutputSettings::keyForTitle(EditorOutputSettings::FrameSize,
                                          EditorOutputSettings::KeyFamily::Joiner),
        QStringLiteral("320x180"));
    add({clipOf(160, 90, 3), clipOf(320, 180, 3), clipOf(240, 136, 2)});
    ASSERT_EQ(joiner->fileList()->size(), 3);
    joiner->outputSettings()->settingChanged(2);
    ASSERT_EQ(joiner->outputSettings()->resolutionSelectTitle(), QStringLiteral("320x180"));
    const auto &clips = *joiner->fileList();
    // A fade from the first (3 s) into the second, which loses 1..2 s (2 s left): 2/3 s overlap.
    clips[0]->setTransitionEffect(MEDIA_TRANSITION_FADE);
    clips[1]->setIsTrimFanxuan(true);
    clips[1]->setCutTimeRange_start(1000000);
    clips[1]->setCutTimeRange_stop(2000000);
    // The last clip at half volume.
    clips[2]->setVolume(0.5);

    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->convertstart(); }, 300000));
    ASSERT_EQ(dialogTexts.size(), 1);
    const std::string out = joiner->lastOutputPath().toStdString();
    ASSERT_EQ(filesIn(), QStringList{QFileInfo(joiner->lastOutputPath()).fileName()});

    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    ASSERT_EQ(probe.count("video"), 1);
    ASSERT_EQ(probe.count("audio"), 1);
    EXPECT_EQ(probe.ofType("video")[0].codecName, "h264");
    EXPECT_EQ(probe.ofType("audio")[0].codecName, "aac");
    EXPECT_EQ(probe.ofType("video")[0].width, 320);
    EXPECT_EQ(probe.ofType("video")[0].height, 180);
    const double expected = 3 + 2 + 2 - 2.0 / 3;
    EXPECT_NEAR(probe.duration, expected, 1.0 / 30 + 0.05);

    // Sound throughout, and the last clip at about -6 dB of the others' level.
    const std::vector<double> windows = fixture::audioRmsWindows(out, 0.25);
    ASSERT_GE(windows.size(), 24u);
    for (size_t i = 0; i + 1 < windows.size(); ++i)
        EXPECT_GT(windows[i], 0.02) << "window " << i;
    const double full = fixture::audioRms(out, 0.5, 2.0);
    const double half = fixture::audioRms(out, expected - 1.5, expected - 0.3);
    ASSERT_GT(full, 0);
    EXPECT_NEAR(20 * std::log10(half / full), -6.02, 1.0);
}

TEST_F(JoinnerJoinTest, TheTrimSteppersEditTheClipItsBarItsLengthAndTheJoin)
{
    openInFreshFolder();
    add({clipOf(320, 180, 3)});
    const auto clip = joiner->selectedClip();
    ASSERT_TRUE(clip);
    const TrimPanel &trim = joiner->trimPanel();
    const auto step = [&](platform::Stepper *stepper, bool up) {
        QTest::mouseClick(stepper, Qt::LeftButton, {},
                          QPoint(stepper->width() / 2, up ? 3 : stepper->height() - 3));
        TestEnvironment::processEvents();
    };
    // The start seconds one up, the stop seconds one down: 1 s .. 2 s of the 3 s clip.
    click(trim.startGroup().fields()[2]->lineEdit());
    step(trim.startStepper(), true);
    EXPECT_EQ(clip->cutTimeRange_start(), 1000000);
    EXPECT_NEAR(joiner->cutProgressView()->lowerValue(), 1.0 / 3, 0.01);
    EXPECT_NEAR(joiner->preview().currentTime(), 1.0, 0.01);
    click(trim.stopGroup().fields()[2]->lineEdit());
    step(trim.stopStepper(), false);
    EXPECT_EQ(clip->cutTimeRange_stop(), 2000000);
    EXPECT_NEAR(joiner->cutProgressView()->upperValue(), 2.0 / 3, 0.01);
    EXPECT_EQ(joiner->cutDurationValueLabel()->text(), QStringLiteral("00:00:01.00"));
    EXPECT_EQ(trim.startGroup().fields()[2]->stringValue(), QStringLiteral("01"));
    EXPECT_EQ(trim.stopGroup().fields()[2]->stringValue(), QStringLiteral("02"));

    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->convertstart(); }, 300000));
    ASSERT_EQ(dialogTexts, QStringList{QStringLiteral("Joinnerfinishedstring")});
    const fixture::ProbeResult probe = fixture::probe(joiner->lastOutputPath().toStdString());
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_NEAR(probe.duration, 1.0, 0.1);
    // The picture starts at the clip's frame at 1 s.
    const std::vector<int> stamps = fixture::decodeAllFrameIndices(joiner->lastOutputPath().toStdString());
    ASSERT_FALSE(stamps.empty());
    EXPECT_EQ(stamps.front(), 25);
}

// The steppers act on the field clicked last, whichever group: each step is in the clip, on the bar, in
// the length and in the list's row at once, and the join takes what the fields read.
TEST_F(JoinnerJoinTest, AStepOfTheOtherGroupsStepperIsInTheClipTheBarTheLengthAndTheJoinAtOnce)
{
    openInFreshFolder();
    add({clipOf(320, 180, 3)});
    const auto clip = joiner->selectedClip();
    ASSERT_TRUE(clip);
    const TrimPanel &trim = joiner->trimPanel();
    const double D = joiner->preview().duration();
    const auto stepUp = [&](platform::Stepper *stepper) {
        QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(stepper->width() / 2, 3));
        TestEnvironment::processEvents();
    };
    // The stop seconds was clicked before; the start seconds is the field both act on now.
    click(trim.stopGroup().fields()[2]->lineEdit());
    click(trim.startGroup().fields()[2]->lineEdit());
    for (const int start : {1, 2}) {
        SCOPED_TRACE(start);
        stepUp(trim.stopStepper());
        EXPECT_EQ(trim.startGroup().fields()[2]->stringValue(), QString::asprintf("%02d", start));
        EXPECT_EQ(clip->cutTimeRange_start(), start * 1000000);
        EXPECT_NEAR(joiner->cutProgressView()->lowerValue(), start / D, 1e-3);
        const QString length = joiner->cutDurationValueLabel()->text();
        EXPECT_EQ(length.left(8), QString::asprintf("00:00:%02d", 3 - start));
        EXPECT_EQ(joiner->fileListTableView()->cells().at(0)->cuttedTimeLabel()->text(), length);
    }

    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->convertstart(); }, 300000));
    ASSERT_EQ(dialogTexts, QStringList{QStringLiteral("Joinnerfinishedstring")});
    const fixture::ProbeResult probe = fixture::probe(joiner->lastOutputPath().toStdString());
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_NEAR(probe.duration, D - 2, 0.1);
    const std::vector<int> stamps = fixture::decodeAllFrameIndices(joiner->lastOutputPath().toStdString());
    ASSERT_FALSE(stamps.empty());
    EXPECT_EQ(stamps.front(), 50) << "from 2 s, as the start field reads";
}

// A 29.97 fps clip's own format: the join is written at its exact rate (30000/1001) with every one of
// its pictures, and the 25 fps clip after it at that rate too.
TEST_F(JoinnerJoinTest, AClipsOwnFormatKeepsItsExactFrameRateAndEveryPicture)
{
    openInFreshFolder();
    fixture::Spec ntsc;
    ntsc.fpsNum = 30000;
    ntsc.fpsDen = 1001;
    ntsc.duration = 2; // 60 pictures
    ntsc.gopSize = 30;
    add({QString::fromStdString(fixture::sharedFixture("join-2997-2s.mp4", ntsc)), clipOf(160, 90, 1)});
    ASSERT_EQ(joiner->fileList()->size(), 2);
    click(joiner->fileListTableView()->cells().at(0)->defaultoutputformat());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->formatChooser()->choicesEnabled(); }));

    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->convertstart(); }, 300000));
    ASSERT_EQ(dialogTexts, QStringList{QStringLiteral("Joinnerfinishedstring")});
    const std::string out = joiner->lastOutputPath().toStdString();
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    ASSERT_EQ(probe.count("video"), 1);
    EXPECT_NEAR(probe.ofType("video")[0].rFrameRate, 30000.0 / 1001, 1e-3);
    // 60 pictures of the first clip and 1 s of the second at 29.97 fps.
    EXPECT_NEAR(double(probe.ofType("video")[0].nbFrames), 90, 1);
    const std::vector<int> stamps = fixture::decodeAllFrameIndices(out);
    ASSERT_GE(stamps.size(), 60u);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(stamps[size_t(i)], i) << "picture " << i << " of the 29.97 fps clip";
}

// Files added after a trim edit: the preview, the fields and the bar show the clip the list selects, and
// the next step edits that clip alone, as the joined file shows.
TEST_F(JoinnerJoinTest, AfterAnAddTheNextStepEditsTheSelectedClipAlone)
{
    openInFreshFolder();
    add({clipOf(160, 90, 2), clipOf(160, 90, 3)});
    ASSERT_EQ(joiner->fileList()->size(), 2);
    const auto a = joiner->fileList()->at(0);
    const auto b = joiner->fileList()->at(1);
    const TrimPanel &trim = joiner->trimPanel();
    const auto step = [&](platform::Stepper *stepper, bool up) {
        QTest::mouseClick(stepper, Qt::LeftButton, {},
                          QPoint(stepper->width() / 2, up ? 3 : stepper->height() - 3));
        TestEnvironment::processEvents();
    };
    // b from 1 s, by its start seconds stepper.
    QTest::mouseClick(joiner->fileListTableView()->cells().at(1), Qt::LeftButton, {}, QPoint(3, 3));
    TestEnvironment::processEvents();
    TestEnvironment::processEvents();
    ASSERT_EQ(joiner->selectedClip(), b);
    click(trim.startGroup().fields()[2]->lineEdit());
    step(trim.startStepper(), true);
    ASSERT_EQ(b->cutTimeRange_start(), 1000000);
    const int64_t bStop = b->cutTimeRange_stop();

    add({clipOf(160, 90, 2.5)});
    ASSERT_EQ(joiner->fileList()->size(), 3);
    const auto c = joiner->fileList()->at(2);
    const int64_t cStop = c->cutTimeRange_stop();
    ASSERT_EQ(joiner->selectedClip(), a);
    // The panel is a's: its player, its fields, its bar and its length.
    EXPECT_NEAR(joiner->preview().duration(), 2, 0.05);
    EXPECT_EQ(trim.startGroup().fields()[2]->stringValue(), QStringLiteral("00"));
    EXPECT_EQ(trim.stopGroup().fields()[2]->stringValue(), QStringLiteral("02"));
    EXPECT_FLOAT_EQ(joiner->cutProgressView()->lowerValue(), 0.0f);
    EXPECT_EQ(joiner->cutDurationValueLabel()->text().left(8), QStringLiteral("00:00:02"));

    // a's stop one second down: a alone changes.
    click(trim.stopGroup().fields()[2]->lineEdit());
    step(trim.stopStepper(), false);
    EXPECT_EQ(a->cutTimeRange_start(), 0);
    EXPECT_EQ(a->cutTimeRange_stop(), 1000000);
    EXPECT_EQ(b->cutTimeRange_start(), 1000000);
    EXPECT_EQ(b->cutTimeRange_stop(), bStop);
    EXPECT_EQ(c->cutTimeRange_start(), 0);
    EXPECT_EQ(c->cutTimeRange_stop(), cStop);

    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->convertstart(); }, 300000));
    ASSERT_EQ(dialogTexts, QStringList{QStringLiteral("Joinnerfinishedstring")});
    // a's first second (frames 0..24) runs on into b from its second 1 (frames 25..74) without a step
    // back, then c from its start (whatever frame rate the chosen profile writes).
    const std::vector<int> stamps = fixture::decodeAllFrameIndices(joiner->lastOutputPath().toStdString());
    const auto drop = std::adjacent_find(stamps.begin(), stamps.end(), [](int x, int y) { return y < x; });
    ASSERT_NE(drop, stamps.end());
    EXPECT_EQ(stamps.front(), 0);
    EXPECT_EQ(*drop, 74);
    EXPECT_EQ(*(drop + 1), 0);
    std::set<int> seen(stamps.begin(), drop + 1);
    EXPECT_GE(seen.size(), 70u) << "a's and b's pictures, none lost";
}

// "Slide from the left": halfway through, the next clip fills the left half and the clip that ends the
// right half.
TEST_F(JoinnerJoinTest, TheNextClipSlidesInFromTheSideItsTransitionNames)
{
    openInFreshFolder();
    const auto coloured = [](const char *name, fixture::Rgb colour) {
        fixture::Spec spec;
        spec.duration = 3;
        spec.background = colour;
        return QString::fromStdString(fixture::sharedFixture(name, spec));
    };
    const fixture::Rgb red{200, 30, 30}, blue{30, 30, 200};
    add({coloured("join-red-3s.mp4", red), coloured("join-blue-3s.mp4", blue)});
    ASSERT_EQ(joiner->fileList()->size(), 2);
    JoinnerCell *first = joiner->fileListTableView()->cells().at(0);
    first->effectBtn()->chooseItemAtIndex(MEDIA_TRANSITION_SLIDE_LEFT);
    TestEnvironment::processEvents();
    ASSERT_EQ(joiner->fileList()->at(0)->transitionEffect(), int(MEDIA_TRANSITION_SLIDE_LEFT));
    ASSERT_EQ(first->effectBtn()->titleOfSelectedItem(), text("LEFTItemTitle"));

    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->convertstart(); }, 300000));
    ASSERT_EQ(dialogTexts, QStringList{QStringLiteral("Joinnerfinishedstring")});
    // Two 3 s clips overlap by 1 s, from 2 s to 3 s of the file.
    const auto frame = fixture::decodeFrameAt(joiner->lastOutputPath().toStdString(), 2.5);
    ASSERT_TRUE(frame);
    const int w = frame->width, h = frame->height;
    // The lower half is plain background; a margin keeps off the moving edge in the middle.
    const fixture::MeanColor left = frame->mean(0, h * 3 / 5, w * 2 / 5, h / 3);
    const fixture::MeanColor right = frame->mean(w * 3 / 5, h * 3 / 5, w * 2 / 5, h / 3);
    EXPECT_GT(left.b, left.r + 80) << "the next (blue) clip on the left";
    EXPECT_GT(right.r, right.b + 80) << "the ending (red) clip on the right";
}

TEST_F(JoinnerJoinTest, AJoinOfSmallClipsInAFullHdProfileKeepsTheirSize)
{
    for (const bool tickedAndReleased : {false, true}) {
        SCOPED_TRACE(tickedAndReleased ? "after a tick and untick of a clip's own format" : "as chosen");
        dialogTexts.clear();
        openInFreshFolder();
        chooseProfile(QStringLiteral("mp4(H.264)"));
        add({clipOf(640, 360, 1), clipOf(640, 360, 2)});
        ASSERT_EQ(joiner->fileList()->size(), 2);
        if (tickedAndReleased) {
            QWidget *box = joiner->fileListTableView()->cells().at(0)->defaultoutputformat();
            click(box);
            ASSERT_TRUE(
                TestEnvironment::waitUntil([&] { return !joiner->formatChooser()->choicesEnabled(); }));
            click(joiner->fileListTableView()->cells().at(0)->defaultoutputformat());
            ASSERT_TRUE(
                TestEnvironment::waitUntil([&] { return joiner->formatChooser()->choicesEnabled(); }));
        }
        joinAndExpect640x360();
        joiner->close();
        TestEnvironment::processDeferredDeletes();
    }
}

void JoinnerJoinTest::joinAndExpect640x360()
{
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !joiner->convertstart(); }, 300000));
    ASSERT_EQ(dialogTexts, QStringList{QStringLiteral("Joinnerfinishedstring")});
    const fixture::ProbeResult probe = fixture::probe(joiner->lastOutputPath().toStdString());
    ASSERT_TRUE(probe.ok) << probe.error;
    ASSERT_EQ(probe.count("video"), 1);
    EXPECT_EQ(probe.ofType("video")[0].codecName, "h264");
    EXPECT_EQ(probe.ofType("video")[0].width, 640);
    EXPECT_EQ(probe.ofType("video")[0].height, 360);
}

} // namespace
