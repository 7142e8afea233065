/*
 * Tests EasyCutterExport's naming and time helpers, its per-cut and merged job builders, and the
 * easy cutter window's export controls, all against a recording engine that logs each engine call
 * as a text line. The helper run starts a ChainedExportJob and waits for its completion callback,
 * and folder gives each call an empty output folder. Every test installs RecordingEngine before
 * building a job. Tests set its knobs (holdStart, result codes, errorCause, progress) before
 * Start, and later release held jobs so runs can end. RecordingEngine::reset separates the calls
 * of successive runs within one test.
 */
#include "cutters/EasyCutterExport.h"

#include "EasyCutterTestWindow.h"
#include "controls/NSProgressView.h"
#include "tests/support/FinishDialogWatch.h"
#include "tests/support/RecordingEngine.h"
#include "toolkit/ExportFailureText.h"

#include "platform/Format.h"
#include "platform/Log.h"
#include "services/LanguageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Runs `job` to its end through the recording engine and returns its outcome.
ChainedExportJob::Outcome run(ChainedExportJob &job)
{
    // Only the completion callback sets done; if waitUntil gives up, the expectation fails and the
    // default-constructed outcome is returned.
    bool done = false;
    ChainedExportJob::Outcome outcome;
    job.start([&](const ChainedExportJob::Outcome &o) {
        outcome = o;
        done = true;
    });
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
    return outcome;
}

QString folder()
{
    // A new folder on each call means any "(2)" suffix comes from the test's own earlier outputs
    // alone.
    return QString::fromStdString(fixture::freshFolder());
}

} // namespace

TEST(EasyCutterExport, NamesACutByItsRangeAndTakesTimesToTheNearestMicrosecond)
{
    // Names are HHMMSS.hh for each end: 3725.5 s is 1 h, 2 min, 5.5 s, so "010205.50", and 3730.25
    // s gives "010210.25".
    EXPECT_EQ(EasyCutterExport::cutBaseName({10, 20}), "000010.00-000020.00");
    EXPECT_EQ(EasyCutterExport::cutBaseName({3725.5, 3730.25}), "010205.50-010210.25");
    // The name shows 1.15 and 16.15 as typed, even though neither double is exact.
    EXPECT_EQ(EasyCutterExport::cutBaseName({1.15, 16.15}), "000001.15-000016.15");
    // 2.01 and 16.15 lie a hair below their hundredths even as doubles: truncated, each loses 1 us.
    const struct
    {
        double seconds;
        int64_t us;
    } cases[] = {{1.5, 1500000}, {1.15, 1150000}, {2.01, 2010000}, {16.15, 16150000}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(EasyCutterExport::microseconds(c.seconds), c.us) << c.seconds;
}

TEST(EasyCutterExport, OneConversionPerCutInOrderAndRerunsTakeTheNextFreeName)
{
    RecordingEngine::Installed engine;
    const QString out = folder();
    // The second cut, {0, 0}, has an end of 0, so it converts the whole source with no cut line.
    const QList<EasyCutterExport::Range> cuts = {{10, 20}, {0, 0}};
    std::vector<int> started;
    std::vector<double> progress;
    for (int runIndex = 0; runIndex < 2; ++runIndex) {
        // Resetting per run lets only() see this run's calls alone, while started and progress
        // gather both runs, hence {0, 1, 0, 1}.
        RecordingEngine::reset();
        auto job = EasyCutterExport::perCut(
            "/media/source.mp4", cuts, out, [&](int index) { started.push_back(index); },
            [&](double v) { progress.push_back(v); });
        EXPECT_EQ(run(*job).status, ChainedExportJob::Outcome::Succeeded);
        const std::string suffix = runIndex == 0 ? "" : "(2)";
        // The cut with an end of 0 converts the whole source: no cut time.
        EXPECT_EQ(RecordingEngine::only({"input", "cut", "output"}),
                  (Lines{"input /media/source.mp4", "cut 10000000 20000000",
                         "output " + (out + "/000010.00-000020.00").toStdString() + suffix + ".mp4",
                         "input /media/source.mp4",
                         "output " + (out + "/000000.00-000000.00").toStdString() + suffix + ".mp4"}));
        // One close per cut.
        EXPECT_EQ(RecordingEngine::closes, 2);
    }
    EXPECT_TRUE(QFile::exists(out + "/000010.00-000020.00(2).mp4"));
    EXPECT_EQ(started, (std::vector<int>{0, 1, 0, 1}));
    // Every progress value reported over both runs stays within 0..1.
    for (double v : progress) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
}

TEST(EasyCutterExport, CutsRunTogetherNeverShareAName)
{
    // Both set up before either is written: the second still takes "(2)".
    RecordingEngine::Installed engine;
    const QString out = folder();
    // Null callbacks are accepted. The two equal ranges show that a name is reserved at set-up,
    // before anything is written.
    auto job = EasyCutterExport::perCut("/media/source.mp4", {{10, 20}, {10, 20}}, out, nullptr, nullptr);
    EXPECT_EQ(run(*job).status, ChainedExportJob::Outcome::Succeeded);
    EXPECT_EQ(RecordingEngine::only({"output"}),
              (Lines{"output " + (out + "/000010.00-000020.00.mp4").toStdString(),
                     "output " + (out + "/000010.00-000020.00(2).mp4").toStdString()}));
    EXPECT_TRUE(QFile::exists(out + "/000010.00-000020.00(2).mp4"));
}

TEST(EasyCutterExport, MergedRunJoinsEveryCutWithTheVolumeFactorIntoAFreeDateName)
{
    RecordingEngine::Installed engine;
    const QString out = folder();
    // The date gives the base name 2026-01-31_14-05-09. The empty file created below takes that
    // name, so the merge must move on to "(2)".
    const QDateTime when(QDate(2026, 1, 31), QTime(14, 5, 9));
    QFile taken(out + "/2026-01-31_14-05-09.mkv");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    platform::LogCapture log;
    // The second cut's end of 0 reaches the join as 3500000 0, and joinVolume numbers the clips
    // from 1.
    auto job = EasyCutterExport::merged("/m/s.mkv", {{1, 2}, {3.5f, 0}}, out, 0.98, when, nullptr);
    EXPECT_EQ(run(*job).status, ChainedExportJob::Outcome::Succeeded);
    // Every call up to the start, in order: the output, then each cut with its volume, and nothing else
    // (no audio bit rate: the file keeps the source's streams).
    Lines calls = RecordingEngine::recorded();
    // Drops everything after joinStart, so later progress polls and the close don't affect the
    // comparison.
    calls.erase(std::find(calls.begin(), calls.end(), "joinStart") + 1, calls.end());
    EXPECT_EQ(calls, (Lines{"joinCreate", "joinOutput " + out.toStdString() + "/2026-01-31_14-05-09(2).mkv",
                            "joinClip /m/s.mkv 1000000 2000000", "joinVolume 1 0.98",
                            "joinClip /m/s.mkv 3500000 0", "joinVolume 2 0.98", "joinStart"}));
    // The per-cut run's trace line and the joiner's are not the merge's.
    EXPECT_FALSE(log.containsText("outputFileurl"));
    // Neither trace text may appear in the log of a merged run.
    EXPECT_FALSE(log.containsText("开始时间"));
}

TEST(EasyCutterExport, ASetUpFailureClosesTheJobAndReportsItsCode)
{
    RecordingEngine::Installed engine;
    // A refused clip must fail the job with MEDIA_ERR_INPUT, close the join once and never start
    // it.
    RecordingEngine::addClipResult = 0; // the engine refuses the clip
    auto job =
        EasyCutterExport::merged("/m/s.mp4", {{1, 2}}, folder(), 1.0, QDateTime::currentDateTime(), nullptr);
    const auto outcome = run(*job);
    EXPECT_EQ(outcome.status, ChainedExportJob::Outcome::Failed);
    EXPECT_EQ(outcome.code, MEDIA_ERR_INPUT);
    EXPECT_EQ(RecordingEngine::count("joinStart"), 0);
    EXPECT_EQ(RecordingEngine::count("joinClose"), 1);

    RecordingEngine::reset();
    // The first cut's output set-up fails here, so the single "input" line shows that the later
    // cut is never set up.
    RecordingEngine::outputResult = MEDIA_ERR_OUTPUT;
    auto perCut = EasyCutterExport::perCut("/m/s.mp4", {{1, 2}, {3, 4}}, folder(), nullptr, nullptr);
    const auto failed = run(*perCut);
    EXPECT_EQ(failed.status, ChainedExportJob::Outcome::Failed);
    EXPECT_EQ(failed.code, MEDIA_ERR_OUTPUT);
    EXPECT_EQ(RecordingEngine::count("start"), 0);
    EXPECT_EQ(RecordingEngine::count("input"), 1); // no later cut is set up
}

namespace {

// An empty subclass gives the window export tests their own suite name on the shared fixture.
class EasyCutterWindowExport : public easycuttest::EasyCutterWindowTest
{
};

} // namespace

TEST_F(EasyCutterWindowExport, EmptyListStartsNothingAndTheVolumeSliderGivesTheFactor)
{
    RecordingEngine::Installed engine;
    openWith(easycuttest::longClip());
    // With no cuts, Start neither begins a run nor reaches the engine.
    cutter->startExportAction(nullptr);
    EXPECT_FALSE(cutter->isStartExport());
    EXPECT_TRUE(RecordingEngine::recorded().empty());

    cutAt(10, 20);
    cutter->merageAction();
    // The slider's progress is doubled into the volume factor: 0.49 gives 0.98 in the joinVolume
    // line.
    cutter->volumeSlider()->setProgress(0.49f);
    // Holding the start keeps the run going, so the running state of the controls can be checked.
    RecordingEngine::holdStart = true; // the join runs until the window's close cancels it
    cutter->startExportAction(nullptr);
    EXPECT_TRUE(cutter->isStartExport());
    // While it runs, the list and CUT are off; the add buttons stay on.
    EXPECT_FALSE(cutter->cutStartBtn()->isEnabled());
    EXPECT_FALSE(cutter->cutItemViews().at(0)->isEnabled());
    // Adding a file stays possible mid-run, which the later tests rely on.
    EXPECT_TRUE(cutter->updateFileAddBtn()->isEnabled());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return RecordingEngine::count("joinStart") == 1; }));
    EXPECT_EQ(RecordingEngine::only({"joinVolume"}),
              Lines{"joinVolume 1 " + RecordingEngine::n(0.49f * 2.0)});
}

TEST_F(EasyCutterWindowExport,
       TheBarEndsAtZeroPerCutAndAtItsLastValueMergedAndAFileAddedMeanwhileChangesNoRun)
{
    // Collects the texts of the finish dialogs, so a run's end can be awaited.
    FinishDialogWatch dialogs;
    RecordingEngine::Installed engine;
    openWith(easycuttest::longClip());
    const QString first = cutter->fileData()->path();
    cutAt(10, 20);
    RecordingEngine::holdStart = true;
    // Progress of 40 moves the bar above 0.39, so the later drop to 0 shows the per-cut end
    // behaviour and not a bar that never moved.
    RecordingEngine::convertProgress = 40;
    QTest::mouseClick(cutter->startExportBtn(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->exportProgressView()->progress() > 0.39f; }));

    // A file added during the run takes the window; the run goes on with its own source and cuts.
    ASSERT_TRUE(cutter->addfileBtn()->isEnabled());
    ASSERT_TRUE(cutter->updateFileAddBtn()->isEnabled());
    fixture::Spec spec;
    spec.duration = 3;
    const QString second = QString::fromStdString(fixture::sharedFixture("three.mp4", spec));
    TestEnvironment::scriptedPanels().answerOpenPanel({second});
    // Loading a file mid-run empties the cut list of the new file. The run still uses the first
    // file and its cut.
    QTest::mouseClick(cutter->updateFileAddBtn(), Qt::LeftButton);
    TestEnvironment::processEvents();
    ASSERT_EQ(cutter->fileData()->path(), second);
    EXPECT_EQ(cutter->cutList().count(), 0);
    EXPECT_FALSE(cutter->cutStartBtn()->isEnabled()) << "editing waits for the run's end";
    EXPECT_TRUE(cutter->isStartExport());

    // Releasing job 0 with 1 lets the held conversion end and the run finish.
    RecordingEngine::release(RecordingEngine::job(0), 1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !cutter->isStartExport(); }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogs.texts().size() == 1; }));
    EXPECT_FLOAT_EQ(cutter->exportProgressView()->progress(), 0.0f) << "the per-cut run ends at 0";
    // The only input the run ever set up is the first file, loaded before Start.
    EXPECT_EQ(RecordingEngine::only({"input"}), Lines{"input " + first.toStdString()});
    EXPECT_EQ(cutter->cutList().count(), 0) << "the run selected nothing in the new file's list";
    EXPECT_TRUE(cutter->cutStartBtn()->isEnabled());

    // Merged: the bar rests where the last poll put it (the recording join reports 50 %).
    cutAt(1, 2);
    cutter->merageAction();
    TestEnvironment::processEvents();
    RecordingEngine::reset();
    RecordingEngine::holdStart = true;
    QTest::mouseClick(cutter->startExportBtn(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinStart") == 1; }));
    // The recording join reports 50 %, and after the run ends the merged bar keeps that value.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->exportProgressView()->progress() == 0.5f; }));
    RecordingEngine::release(RecordingEngine::job(0), MEDIA_OK);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !cutter->isStartExport(); }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogs.texts().size() == 2; }));
    EXPECT_FLOAT_EQ(cutter->exportProgressView()->progress(), 0.5f);
}

TEST_F(EasyCutterWindowExport, AFailedRunSaysWhyAndWhichCutsWereWritten)
{
    auto text = [](const char *key) {
        return LanguageService::localizedStringForKey(QString::fromLatin1(key));
    };
    RecordingEngine::Installed engine;
    openWith(easycuttest::longClip());
    cutAt(10, 20);
    cutAt(30, 40);
    cutAt(50, 60);
    ASSERT_EQ(cutter->cutList().count(), 3);

    // Per cut: the disk fills during the second cut; the third is never set up.
    RecordingEngine::idleCores = 1; // one cut at a time
    // The first cut's start succeeds and the second's fails with an output error; errorCause
    // supplies the cause text.
    RecordingEngine::startResults = {MEDIA_OK, MEDIA_ERR_OUTPUT};
    RecordingEngine::errorCause = MEDIA_CAUSE_DISK_FULL;
    TestEnvironment::scriptedPanels().answerAlert(0);
    cutter->startExportAction(nullptr);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alertTexts().size() == 1; }));
    const Lines outputs = RecordingEngine::only({"output"});
    ASSERT_EQ(outputs.size(), 2u);
    // substr(7) removes the "output " prefix of the recorded line, leaving the path.
    const QString written = QFileInfo(QString::fromStdString(outputs[0].substr(7))).fileName();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(outputs[0].substr(7))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(outputs[1].substr(7))));
    // The alert lists the code line, the cause, 1 of 3 written, the written name, then the
    // unwritten names. The third cut's 60 s end becomes 000100.00, that is 0 h, 1 min, 0 s.
    const QString expected =
        "error:-4\n" + text("causeDiskFullString") + "\n" +
        platform::qformat(text("outputsSummaryString"), 1, 3) + "\n" +
        platform::qformat(text("outputsWrittenString"), ExportFailureText::nameList({written})) + "\n" +
        platform::qformat(
            text("outputsNotWrittenString"),
            ExportFailureText::nameList({"000030.00-000040.00.mp4", "000050.00-000100.00.mp4"}));
    EXPECT_EQ(alertTexts().last().toStdString(), expected.toStdString());

    // Merged: one output, so the code and its cause alone.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !cutter->isStartExport(); }));
    cutter->merageAction();
    TestEnvironment::processEvents();
    RecordingEngine::reset();
    // With one merged output, a failed join start gives the code and its cause and no output
    // lists.
    RecordingEngine::joinStartResult = MEDIA_ERR_OUTPUT;
    RecordingEngine::errorCause = MEDIA_CAUSE_FOLDER_NOT_WRITABLE;
    TestEnvironment::scriptedPanels().answerAlert(0);
    cutter->startExportAction(nullptr);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alertTexts().size() == 2; }));
    EXPECT_EQ(alertTexts().last().toStdString(),
              ("error:-4\n" + text("causeFolderNotWritableString")).toStdString());
}

// A merge is stoppable whatever was loaded since it started: a file added during it empties the cuts,
// and Cancel or closing the window still stops the join at once.
TEST_F(EasyCutterWindowExport, AMergeStopsOnCancelOrCloseAfterAFileIsAddedDuringIt)
{
    fixture::Spec spec;
    spec.duration = 3;
    const QString second = QString::fromStdString(fixture::sharedFixture("three.mp4", spec));
    // Each pass installs a fresh engine and opens the window again, once stopping by Cancel and
    // once by closing.
    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "closing the window" : "Cancel");
        RecordingEngine::Installed engine;
        openWith(easycuttest::longClip());
        cutAt(10, 20);
        cutter->merageAction();
        RecordingEngine::holdStart = true;
        QTest::mouseClick(cutter->startExportBtn(), Qt::LeftButton);
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinStart") == 1; }));
        TestEnvironment::scriptedPanels().answerOpenPanel({second});
        QTest::mouseClick(cutter->updateFileAddBtn(), Qt::LeftButton);
        TestEnvironment::processEvents();
        ASSERT_EQ(cutter->fileData()->path(), second);
        ASSERT_EQ(cutter->cutList().count(), 0);

        if (byClosing) {
            cutter->close();
        } else {
            // While a run is going, the Start button acts as Cancel.
            QTest::mouseClick(cutter->startExportBtn(), Qt::LeftButton);
            TestEnvironment::processEvents();
        }
        // Exactly one stop is recorded right after Cancel or close, before the join's close is
        // awaited.
        EXPECT_EQ(RecordingEngine::count("stop"), 1) << "the join is stopped at once";
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinClose") == 1; }));
        TestEnvironment::processEvents();
        if (!byClosing)
            EXPECT_FALSE(cutter->isStartExport());
        // Closes the window if it is still open and flushes deferred deletions, so the next pass
        // starts from a new window.
        if (cutter && !cutter->isClosed())
            cutter->close();
        TestEnvironment::processDeferredDeletes();
    }
}

// While a run goes on and after it, the set-start and set-end buttons follow the playhead only (the last
// refresh, the tick and the bar's seek), and the four steppers stay as they were.
TEST_F(EasyCutterWindowExport, TheSetButtonsFollowThePlayheadAndTheSteppersStayUsableThroughARun)
{
    FinishDialogWatch dialogs;
    RecordingEngine::Installed engine;
    openWith(easycuttest::longClip());
    cutAt(10, 20);
    // The duration turns seconds into bar fractions for the seek callback below, for example 5.0f
    // / d.
    const float d = float(cutter->duration());
    const auto steppers = {cutter->startStepper(), cutter->stopStepper(), cutter->startItemStepper(),
                           cutter->stopItemStepper()};
    RecordingEngine::holdStart = true;
    QTest::mouseClick(cutter->startExportBtn(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    TestEnvironment::processEvents();
    for (platform::Stepper *stepper : steppers)
        EXPECT_TRUE(stepper->isEnabled());
    // The bar is off during the run; its seek callback still says where the playhead stands.
    cutter->actionSeekToTimeForCutProgressViewBlock(cutter->cutprogressView(), 5.0f / d);
    EXPECT_TRUE(cutter->selectedLeftBtn()->isEnabled());
    EXPECT_FALSE(cutter->selectedRightBtn()->isEnabled()) << "the playhead is before the start";

    // Releasing with 1 ends the per-cut run, and the dialog wait confirms that it finished.
    RecordingEngine::release(RecordingEngine::job(0), 1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !cutter->isStartExport(); }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialogs.texts().size() == 1; }));
    EXPECT_TRUE(cutter->selectedLeftBtn()->isEnabled());
    EXPECT_FALSE(cutter->selectedRightBtn()->isEnabled()) << "the end of the run enables no set button";
    for (platform::Stepper *stepper : steppers)
        EXPECT_TRUE(stepper->isEnabled());
    EXPECT_TRUE(cutter->cutStartBtn()->isEnabled());
    // At 15 s the playhead lies inside 10..20, so both set buttons come on again.
    cutter->actionSeekToTimeForCutProgressViewBlock(cutter->cutprogressView(), 15.0f / d);
    EXPECT_TRUE(cutter->selectedLeftBtn()->isEnabled());
    EXPECT_TRUE(cutter->selectedRightBtn()->isEnabled());
}
