// The chain's batch form on the recording engine: steps supplied while the run goes (a step added to the
// source list during the run is still run), steps that may fail without ending the run (counted, each
// reported through `ended`), and a step that may not fail still ending it at once. Steps marked parallel:
// two at a time when cores are idle, ending in any order, and a failure, a cancel or the chain's
// destruction with two running.
#include "toolkit/ChainedExportJob.h"

#include "platform/Log.h"

#include "tests/support/RecordingEngine.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include <optional>

namespace {

// One report made through a step's `ended`: which step, whether it succeeded and its code. The
// defaulted == lets whole vectors of reports be compared in order.
struct Ended
{
    int step;
    bool ok;
    int code;
    bool operator==(const Ended &) const = default;
};

// Each test gets a fresh RecordingEngine through `engine`. It is installed and reset when the
// fixture is built, and stopped and removed when the fixture is destroyed. `ended` collects the
// step reports in the order they arrive.
class ChainedExportJobTest : public ::testing::Test
{
protected:
    // A conversion step for source `index`; `setUpCode` is what its configure reports.
    ChainedExportJob::Step step(int index, bool mayFail, int setUpCode = MEDIA_OK)
    {
        ChainedExportJob::Step s;
        s.mayFail = mayFail;
        // Setting the input is the step's only engine call, so the "input inN.mp4" lines show
        // which steps were configured and in what order. A `setUpCode` other than MEDIA_OK is a
        // refusal at set-up, and such a step never starts.
        s.configure = [index, setUpCode](MEDIA_HANDLE h) {
            const std::string input = "in" + std::to_string(index) + ".mp4";
            EngineApi::current().convertSetInputMedia(h, input.c_str());
            return ChainedExportJob::SetUp{setUpCode, {}};
        };
        // Captures the fixture, so the step must not outlive it.
        s.ended = [this, index](bool ok, int code) { ended.push_back({index, ok, code}); };
        return s;
    }

    ChainedExportJob::Step parallelStep(int index, bool mayFail = false)
    {
        ChainedExportJob::Step s = step(index, mayFail);
        s.parallel = true;
        return s;
    }
    static bool starts(int n)
    {
        // Counts lines that are exactly "start" or begin with "start ", so "joinStart" lines are
        // not included.
        return TestEnvironment::waitUntil([n] { return RecordingEngine::count("start") == n; });
    }

    ChainedExportJob::Outcome run(ChainedExportJob &job)
    {
        std::optional<ChainedExportJob::Outcome> outcome;
        // The finish callback fills `outcome`, which waitUntil polls. On a timeout the failed
        // expectation is recorded and a default Outcome comes back, so the test still reaches its
        // own checks.
        job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(ChainedExportJob::Outcome{});
    }

    RecordingEngine::Installed engine;
    std::vector<Ended> ended;
};

TEST_F(ChainedExportJobTest, SuppliedStepsRunUntilTheSupplierHasNoneIncludingOnesAddedDuringTheRun)
{
    int sources = 2;
    ChainedExportJob job([&](int index, ChainedExportJob::Step &s) {
        // Returning false tells the chain there are no more steps.
        if (index >= sources)
            return false;
        if (index == 0)
            sources = 3; // a source added while the first one runs
        // Index 2 is asked for only after `sources` grew. This shows the chain asks for steps one
        // at a time during the run, not all at the start.
        s = step(index, true);
        return true;
    });
    const ChainedExportJob::Outcome outcome = run(job);
    EXPECT_EQ(outcome.status, ChainedExportJob::Outcome::Succeeded);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(RecordingEngine::only({"input"}),
              (std::vector<std::string>{"input in0.mp4", "input in1.mp4", "input in2.mp4"}));
    EXPECT_EQ(ended, (std::vector<Ended>{{0, true, MEDIA_OK}, {1, true, MEDIA_OK}, {2, true, MEDIA_OK}}));
}

TEST_F(ChainedExportJobTest, StepsThatMayFailAreCountedAndTheRunGoesOn)
{
    // Source 1 fails at its Start, source 2 at its set-up; source 3 still runs.
    RecordingEngine::startResults = {MEDIA_OK, MEDIA_ERR_INPUT, MEDIA_OK};
    ChainedExportJob job([&](int index, ChainedExportJob::Step &s) {
        if (index >= 4)
            return false;
        // Start results are taken one per Start, in order. Steps 0, 1 and 3 start and take
        // MEDIA_OK, MEDIA_ERR_INPUT and MEDIA_OK. Step 2 is refused at set-up and takes none.
        s = step(index, true, index == 2 ? MEDIA_ERR_OUTPUT : MEDIA_OK);
        return true;
    });
    const ChainedExportJob::Outcome outcome = run(job);
    EXPECT_EQ(outcome.status, ChainedExportJob::Outcome::Failed);
    EXPECT_EQ(outcome.failures, 2);
    EXPECT_EQ(outcome.code, MEDIA_ERR_OUTPUT) << "the last failure's code";
    EXPECT_EQ(job.failureCount(), 2);
    EXPECT_EQ(ended, (std::vector<Ended>{{0, true, MEDIA_OK},
                                         {1, false, MEDIA_ERR_INPUT},
                                         {2, false, MEDIA_ERR_OUTPUT},
                                         {3, true, MEDIA_OK}}));
    EXPECT_EQ(RecordingEngine::count("start"), 3) << "the step refused at set-up never starts";
    EXPECT_EQ(RecordingEngine::count("create"), RecordingEngine::count("close")) << "every job is closed";
}

TEST_F(ChainedExportJobTest, AStepThatMayNotFailStillEndsTheRun)
{
    RecordingEngine::startResults = {MEDIA_ERR_INPUT};
    // Step 0 may not fail, so its MEDIA_ERR_INPUT ends the run before step 1 is configured.
    // `failures` counts only failures of steps that may fail, hence 0.
    ChainedExportJob job(std::vector<ChainedExportJob::Step>{step(0, false), step(1, true)});
    const ChainedExportJob::Outcome outcome = run(job);
    EXPECT_EQ(outcome.status, ChainedExportJob::Outcome::Failed);
    EXPECT_EQ(outcome.code, MEDIA_ERR_INPUT);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(RecordingEngine::count("input"), 1);
}

TEST_F(ChainedExportJobTest, AJoinWhoseStartFailsLogsItsCodeAndAConversionDoesNot)
{
    RecordingEngine::joinStartResult = MEDIA_ERR_OUTPUT;
    RecordingEngine::startResults = {MEDIA_ERR_INPUT};
    ChainedExportJob::Step join = step(0, true);
    join.kind = ChainedExportJob::Kind::Join;
    // A set-up that makes no engine call and always succeeds, so the join can fail only at its
    // Start, with MEDIA_ERR_OUTPUT.
    join.configure = [](MEDIA_HANDLE) { return ChainedExportJob::SetUp{MEDIA_OK, {}}; };
    platform::LogCapture log;
    ChainedExportJob job(std::vector<ChainedExportJob::Step>{join, step(1, true)});
    EXPECT_EQ(run(job).failures, 2);
    // Both steps fail, but only the join's code reaches the log.
    EXPECT_TRUE(log.contains(platform::format("errorcode:%d", int(MEDIA_ERR_OUTPUT))));
    EXPECT_FALSE(log.contains(platform::format("errorcode:%d", int(MEDIA_ERR_INPUT))));
    RecordingEngine::joinStartResult = MEDIA_OK;
}

TEST_F(ChainedExportJobTest, AnInputThatCannotBeReadIsNamed)
{
    // Only a Start that could not read its input names the step's files; other codes keep theirs.
    for (const int code : {int(MEDIA_ERR_INPUT), int(MEDIA_ERR_OUTPUT)}) {
        SCOPED_TRACE(code);
        // Each pass builds its own job. The engine is not reset between passes, so only the
        // scripted Start result is set again.
        RecordingEngine::startResults = {code};
        ChainedExportJob::Step s = step(0, false);
        // The names carry folders and a space. `unreadable` lists only the file names, as the
        // expected values below show.
        s.inputs << QStringLiteral("/videos/holiday cut off.mp4") << QStringLiteral("/subs/holiday.srt");
        ChainedExportJob job(std::vector<ChainedExportJob::Step>{s});
        const ChainedExportJob::Outcome outcome = run(job);
        EXPECT_EQ(outcome.code, code);
        EXPECT_TRUE(outcome.message.isEmpty()) << "no set-up text of its own";
        EXPECT_EQ(outcome.unreadable, code == MEDIA_ERR_INPUT
                                          ? QStringList({"holiday cut off.mp4", "holiday.srt"})
                                          : QStringList());
    }
}

TEST_F(ChainedExportJobTest, AFailureCarriesTheEngineCauseOfItsJob)
{
    // The cause is read before the job is closed: a closed job has none.
    struct Case
    {
        const char *what;
        ChainedExportJob::Kind kind;
        int setUpCode;
        int startResult;
    };
    for (const Case &c :
         {Case{"conversion Start", ChainedExportJob::Kind::Convert, MEDIA_OK, MEDIA_ERR_OUTPUT},
          Case{"join Start", ChainedExportJob::Kind::Join, MEDIA_OK, MEDIA_ERR_OUTPUT},
          Case{"set-up", ChainedExportJob::Kind::Convert, MEDIA_ERR_OUTPUT, MEDIA_OK}}) {
        SCOPED_TRACE(c.what);
        // Gives each case a fresh engine; otherwise the scripted results and recorded lines of the
        // previous case would carry over.
        RecordingEngine::reset();
        // Every job that is still open reports disk full, so the cause would be lost only if it
        // were read after the job was closed.
        RecordingEngine::errorCause = MEDIA_CAUSE_DISK_FULL;
        RecordingEngine::startResults = {c.startResult};
        // Both results are set so one case table serves conversions and joins. The set-up case
        // never reaches Start.
        RecordingEngine::joinStartResult = c.startResult;
        ChainedExportJob::Step s = step(0, false, c.setUpCode);
        s.kind = c.kind;
        ChainedExportJob job(std::vector<ChainedExportJob::Step>{s});
        const ChainedExportJob::Outcome outcome = run(job);
        EXPECT_EQ(outcome.status, ChainedExportJob::Outcome::Failed);
        EXPECT_EQ(outcome.code, MEDIA_ERR_OUTPUT);
        EXPECT_EQ(outcome.cause, MEDIA_CAUSE_DISK_FULL);
    }
    RecordingEngine::joinStartResult = MEDIA_OK;
}

TEST_F(ChainedExportJobTest, AFailedRunOfSeveralOutputsNamesWhatWasWrittenAndWhatWasNot)
{
    // Labelled steps: one writes out0.mp4, one reports no output (its label stands for it), the third
    // fails and the fourth is never reached.
    auto labelled = [this](int index, const QString &output) {
        ChainedExportJob::Step s = step(index, false);
        s.label = QStringLiteral("part %1").arg(index);
        // The third SetUp field is the output path. An empty one stands for a step with no file,
        // which is then named by its label.
        s.configure = [output](MEDIA_HANDLE) { return ChainedExportJob::SetUp{MEDIA_OK, {}, output}; };
        return s;
    };
    // Step 0 writes out0.mp4, step 1 succeeds without an output, and step 2 fails with
    // MEDIA_ERR_OUTPUT. Steps may not fail here, so step 3 never starts.
    RecordingEngine::startResults = {MEDIA_OK, MEDIA_OK, MEDIA_ERR_OUTPUT};
    ChainedExportJob job(std::vector<ChainedExportJob::Step>{labelled(0, "/out/out0.mp4"), labelled(1, {}),
                                                             labelled(2, "/out/out2.mp4"),
                                                             labelled(3, "/out/out3.mp4")});
    ChainedExportJob::Outcome outcome = run(job);
    // Written files are named by their file name only, and a step without an output by its label.
    EXPECT_EQ(outcome.written, QStringList({"out0.mp4", "part 1"}));
    EXPECT_EQ(outcome.notWritten, QStringList({"part 2", "part 3"}));

    // Supplied steps that may fail: the files the run never reached are asked for to be named, and a
    // failure with another code than the last one says its own.
    RecordingEngine::reset();
    // Step 0 fails with MEDIA_ERR_INPUT, step 1 succeeds, and step 2 fails with MEDIA_ERR_OUTPUT,
    // which becomes the run's code. Step 0's failure has a different code, so its entry carries
    // that code in the text.
    RecordingEngine::startResults = {MEDIA_ERR_INPUT, MEDIA_OK, MEDIA_ERR_OUTPUT};
    ChainedExportJob supplied([&](int index, ChainedExportJob::Step &s) {
        if (index >= 3)
            return false;
        s = labelled(index, QStringLiteral("/out/file%1.mp4").arg(index));
        s.mayFail = true;
        return true;
    });
    outcome = run(supplied);
    EXPECT_EQ(outcome.code, MEDIA_ERR_OUTPUT);
    EXPECT_EQ(outcome.written, QStringList({"file1.mp4"}));
    EXPECT_EQ(outcome.notWritten, QStringList({"part 0 (error:-3)", "part 2"}));

    // One output is no list.
    RecordingEngine::reset();
    RecordingEngine::startResults = {MEDIA_ERR_OUTPUT};
    // Only one step has a label and an output, so there is no list of several outputs and both
    // lists stay empty.
    ChainedExportJob single(
        std::vector<ChainedExportJob::Step>{labelled(0, "/out/only.mp4"), step(1, false)});
    outcome = run(single);
    EXPECT_TRUE(outcome.written.isEmpty());
    EXPECT_TRUE(outcome.notWritten.isEmpty());
}

TEST_F(ChainedExportJobTest, CancelEndsASuppliedRunAsCancelledWithoutAskingForMore)
{
    // Held Starts keep the first step running until the test acts.
    RecordingEngine::holdStart = true;
    int asked = 0;
    ChainedExportJob job([&](int index, ChainedExportJob::Step &s) {
        ++asked;
        s = step(index, true);
        // The supplier fills a step even when it returns false. Counting its calls shows that
        // cancelling keeps the chain from asking for step 1 at all.
        return index < 5;
    });
    std::optional<ChainedExportJob::Outcome> outcome;
    job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    // Cancelled while step 0's Start is still held.
    job.cancel();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->status, ChainedExportJob::Outcome::Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(ended.empty()) << "a cancelled step reports no end of its own";
}

TEST_F(ChainedExportJobTest, ParallelStepsRunTwoAtATimeInOrderAndEndInAnyOrder)
{
    RecordingEngine::holdStart = true;
    // Every poll sees 50, so each running step counts as half done: two running steps give
    // stepsDone 1.0.
    RecordingEngine::convertProgress = 50;
    // Set once the chain exists, so the progress callbacks can read its stepsDone.
    ChainedExportJob *chain = nullptr;
    std::vector<double> done; // the chain's work done, at every poll of any step
    std::vector<ChainedExportJob::Step> steps{parallelStep(0), parallelStep(1), parallelStep(2),
                                              step(3, false)};
    for (ChainedExportJob::Step &s : steps)
        s.progress = [&](double) { done.push_back(chain->stepsDone()); };
    ChainedExportJob job(std::move(steps));
    chain = &job;
    std::optional<ChainedExportJob::Outcome> outcome;
    job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });

    ASSERT_TRUE(starts(2));
    // Handles are kept in creation order, so while steps start in order, job(0) belongs to step 0
    // and job(1) to step 1.
    EXPECT_EQ(job.runningSteps(), (std::vector<int>{0, 1}));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return job.stepsDone() == 1.0; })) << "two halves";
    EXPECT_EQ(RecordingEngine::count("start"), 2) << "never a third at once";
    EXPECT_EQ(RecordingEngine::only({"input"}), (std::vector<std::string>{"input in0.mp4", "input in1.mp4"}));

    // Step 1 ends first, and step 2 must take its slot while step 0 is still running.
    RecordingEngine::release(RecordingEngine::job(1), MEDIA_OK);
    ASSERT_TRUE(starts(3)) << "the next one takes the place of the one that ended first";
    EXPECT_EQ(job.runningSteps(), (std::vector<int>{0, 2}));
    EXPECT_EQ(ended, (std::vector<Ended>{{1, true, MEDIA_OK}}));

    // Step 0 ends while step 2 is running. Step 3 is not parallel, so it must wait until step 2
    // ends too.
    RecordingEngine::release(RecordingEngine::job(0), MEDIA_OK);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return ended.size() == 2; }));
    QTest::qWait(500); // polls come and go
    EXPECT_EQ(RecordingEngine::count("start"), 3) << "a step not marked waits until it can run alone";
    RecordingEngine::release(RecordingEngine::job(2), MEDIA_OK);
    ASSERT_TRUE(starts(4));
    // Three steps done plus step 3 at half makes 3.5.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return job.stepsDone() == 3.5; }));
    RecordingEngine::release(RecordingEngine::job(3), MEDIA_OK);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));

    EXPECT_EQ(outcome->status, ChainedExportJob::Outcome::Succeeded);
    EXPECT_EQ(ended,
              (std::vector<Ended>{
                  {1, true, MEDIA_OK}, {0, true, MEDIA_OK}, {2, true, MEDIA_OK}, {3, true, MEDIA_OK}}));
    EXPECT_EQ(RecordingEngine::only({"input"}),
              (std::vector<std::string>{"input in0.mp4", "input in1.mp4", "input in2.mp4", "input in3.mp4"}))
        << "started in their order";
    ASSERT_FALSE(done.empty());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end())) << "the work done never goes back";
    EXPECT_EQ(job.stepsDone(), 4.0);
}

TEST_F(ChainedExportJobTest, ASecondStepStartsOnlyWhenCoresAreIdle)
{
    RecordingEngine::holdStart = true;
    // One idle core short of the threshold keeps the second step from starting.
    RecordingEngine::idleCores = ChainedExportJob::kIdleCoresForASecondJob - 1;
    ChainedExportJob job(std::vector<ChainedExportJob::Step>{parallelStep(0), parallelStep(1)});
    std::optional<ChainedExportJob::Outcome> outcome;
    job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });
    ASSERT_TRUE(starts(1));
    QTest::qWait(500); // polls come and go
    EXPECT_EQ(RecordingEngine::count("start"), 1);
    RecordingEngine::idleCores = ChainedExportJob::kIdleCoresForASecondJob;
    ASSERT_TRUE(starts(2)) << "asked again at the next poll";
    // Ends both held Starts with MEDIA_ERR_STOPPED, so the run can finish before the fixture is
    // torn down.
    RecordingEngine::stop(nullptr);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
}

TEST_F(ChainedExportJobTest, AFailureBesideARunningStepStopsItAndEndsOnceItIsBack)
{
    RecordingEngine::holdStart = true;
    ChainedExportJob job(
        std::vector<ChainedExportJob::Step>{parallelStep(0), parallelStep(1), parallelStep(2)});
    std::optional<ChainedExportJob::Outcome> outcome;
    int closedAtTheEnd = -1;
    job.start([&](const ChainedExportJob::Outcome &o) {
        outcome = o;
        // Read inside the finish callback, so it holds the number of closes at the moment the run
        // reports its end.
        closedAtTheEnd = RecordingEngine::closes;
    });
    ASSERT_TRUE(starts(2));
    // Step 1 may not fail, so its MEDIA_ERR_INPUT ends the run. Step 0, still held, is stopped and
    // returns MEDIA_ERR_STOPPED, and step 2 never starts.
    RecordingEngine::release(RecordingEngine::job(1), MEDIA_ERR_INPUT);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));

    EXPECT_EQ(outcome->status, ChainedExportJob::Outcome::Failed);
    EXPECT_EQ(outcome->code, MEDIA_ERR_INPUT);
    EXPECT_EQ(RecordingEngine::count("stop"), 1) << "the step running beside it is stopped";
    EXPECT_EQ(closedAtTheEnd, 2) << "the end waits for the stopped job to come back";
    EXPECT_EQ(ended, (std::vector<Ended>{{1, false, MEDIA_ERR_INPUT}})) << "a stopped step reports nothing";
    EXPECT_EQ(RecordingEngine::count("start"), 2) << "nothing more starts";
}

TEST_F(ChainedExportJobTest, CancelStopsBothRunningStepsAndEndsOnceAfterBoth)
{
    RecordingEngine::holdStart = true;
    ChainedExportJob job(std::vector<ChainedExportJob::Step>{parallelStep(0, true), parallelStep(1, true),
                                                             parallelStep(2, true)});
    int finishes = 0;
    std::optional<ChainedExportJob::Outcome> outcome;
    job.start([&](const ChainedExportJob::Outcome &o) {
        outcome = o;
        ++finishes;
    });
    ASSERT_TRUE(starts(2));
    job.cancel();
    // Checked as soon as cancel returns: both stops have already been sent by then, without
    // waiting for the jobs.
    EXPECT_EQ(RecordingEngine::count("stop"), 2) << "both at once";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
    // Lets any late second finish arrive before the count is checked.
    TestEnvironment::processEvents();
    EXPECT_EQ(outcome->status, ChainedExportJob::Outcome::Cancelled);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(RecordingEngine::closes, 2);
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(RecordingEngine::count("start"), 2);
}

TEST_F(ChainedExportJobTest, DestroyingTheChainClosesBothRunningJobsAndDropsTheirCallbacks)
{
    RecordingEngine::holdStart = true;
    auto job = std::make_unique<ChainedExportJob>(
        std::vector<ChainedExportJob::Step>{parallelStep(0), parallelStep(1), parallelStep(2)});
    bool finished = false;
    job->start([&](const ChainedExportJob::Outcome &) { finished = true; });
    ASSERT_TRUE(starts(2));
    // Destroys the chain while both Starts are still held. The closes are counted right after, so
    // both jobs must already be closed by then.
    job.reset();
    EXPECT_EQ(RecordingEngine::closes, 2);
    // Only now do the held Starts return. Waiting for the global queue and processing events gives
    // their results every chance to reach the callbacks, which must already have been dropped.
    RecordingEngine::stop(nullptr);
    platform::waitForGlobalQueue();
    TestEnvironment::processEvents();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(RecordingEngine::count("start"), 2);
}

} // namespace
