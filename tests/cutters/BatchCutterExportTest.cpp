// What the batch cutter writes of one file: the parts of a kept or removed range (no empty part), and
// the engine calls of its step on the recording engine (a conversion cut to the one part, or a join of
// two copied parts), with "base.ext" then "base(2).ext".
#include "cutters/BatchCutterExport.h"

#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Log.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/SharedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>

namespace {

using Piece = BatchCutterExport::Piece;

// Builds a clip lasting duration seconds, with a cut range in microseconds (4000000 is the end of
// a 4 s clip), the name taken from the last path segment and the target extension from the suffix;
// remove selects removed-range mode.
std::shared_ptr<SimpleData> clip(const QString &path, float duration, int64_t start, int64_t stop,
                                 bool remove)
{
    auto c = std::make_shared<SimpleData>();
    c->setPath(path);
    c->setName(path.section('/', -1));
    c->sourceData()->setDuration(duration);
    c->targetData()->setExtension(path.section('.', -1));
    c->setCutTimeRange_start(start);
    c->setCutTimeRange_stop(stop);
    c->setIsTrimFanxuan(remove);
    return c;
}

TEST(BatchCutterExport, PiecesOfKeptAndRemovedRanges)
{
    struct Case
    {
        const char *what;
        int64_t start, stop;
        bool remove;
        QList<Piece> pieces;
    };
    // A piece whose stop is 0 runs to the end of the file, so {2000000, 0} covers 2 s to the end;
    // pieces of zero length are left out.
    const std::vector<Case> cases = {
        {"kept range", 1000000, 3000000, false, {{1000000, 3000000}}},
        {"kept, stop not set: the whole file", 0, 0, false, {{0, 0}}},
        {"kept, empty range", 2000000, 2000000, false, {}},
        {"removed middle: before and after", 1000000, 2000000, true, {{0, 1000000}, {2000000, 0}}},
        {"removed from 0: only the after part", 0, 2000000, true, {{2000000, 0}}},
        {"removed to the end: only the before part", 1000000, 4000000, true, {{0, 1000000}}},
        {"removed whole file: nothing", 0, 4000000, true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BatchCutterExport::pieces(*clip("/src/a.mp4", 4.0f, c.start, c.stop, c.remove)), c.pieces)
            << c.what;
}

class BatchCutterStepTest : public ::testing::Test
{
protected:
    ChainedExportJob::Outcome run(const std::shared_ptr<SimpleData> &c)
    {
        // If the wait times out, the test fails and a default outcome is returned.
        std::optional<ChainedExportJob::Outcome> outcome;
        ChainedExportJob job({BatchCutterExport::step(c, folder)});
        job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(ChainedExportJob::Outcome{});
    }

    // For the test's lifetime, the recording engine records the calls that the checks below read
    // back.
    RecordingEngine::Installed engine;
    // Each test writes into its own new folder, so output names do not clash across tests.
    const QString folder = QString::fromStdString(fixture::freshFolder());
};

TEST_F(BatchCutterStepTest, KeptRangeIsOneConversionCutToIt)
{
    const auto c = clip("/src/a.mp4", 4.0f, 1000000, 3000000, false);
    EXPECT_EQ(run(c).status, ChainedExportJob::Outcome::Succeeded);
    // only keeps just the listed kinds of call; joinCreate is listed so that any join would show
    // up.
    EXPECT_EQ(RecordingEngine::only({"create", "input", "cut", "output", "joinCreate"}),
              (std::vector<std::string>{"create", "input /src/a.mp4", "cut 1000000 3000000",
                                        "output " + (folder + "/a.mp4").toStdString()}));
    EXPECT_EQ(c->exportPath(), folder + "/a.mp4");
}

TEST_F(BatchCutterStepTest, RemovedMiddleIsAJoinOfTheTwoPartsCopied)
{
    // The existing a.mp4 moves the output name to a(2).mp4.
    QFile(folder + "/a.mp4").open(QIODevice::WriteOnly); // an earlier output of the same name
    const auto c = clip("/src/a.mp4", 4.0f, 1000000, 2000000, true);
    EXPECT_EQ(run(c).status, ChainedExportJob::Outcome::Succeeded);
    // Both pieces go into one join, each with its own range, and both streams are copied.
    EXPECT_EQ(
        RecordingEngine::only({"create", "joinCreate", "joinClip", "joinOutput", "joinAcodec", "joinVcodec"}),
        (std::vector<std::string>{
            "joinCreate", "joinClip /src/a.mp4 0 1000000", "joinClip /src/a.mp4 2000000 0",
            "joinOutput " + (folder + "/a(2).mp4").toStdString(), "joinAcodec copy", "joinVcodec copy"}));
    EXPECT_EQ(c->exportPath(), folder + "/a(2).mp4");
}

TEST_F(BatchCutterStepTest, ARefusedCopyIsToldAndTheJoinGoesOn)
{
    EngineApi refusing = EngineApi::current();
    // Only the audio codec call fails; every other call goes to the API that was in place before.
    refusing.joinSetAudioCodec = [](MEDIA_HANDLE, const char *) { return int(MEDIA_ERR_ENCODER); };
    // install returns the API it replaced, so that API can be put back once the job ends.
    const EngineApi previous = EngineApi::install(refusing);
    std::vector<int> told;
    ChainedExportJob::Step step =
        BatchCutterExport::step(clip("/src/a.mp4", 4.0f, 1000000, 2000000, true), folder, nullptr,
                                [&](int code) { told.push_back(code); });
    std::optional<ChainedExportJob::Outcome> outcome;
    ChainedExportJob job({step});
    job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
    // The previous API goes back before any expectation is checked.
    EngineApi::install(previous);
    EXPECT_EQ(told, std::vector<int>{int(MEDIA_ERR_ENCODER)});
    EXPECT_EQ(RecordingEngine::count("joinVcodec copy"), 1) << "the video copy is still asked for";
    EXPECT_EQ(RecordingEngine::count("joinStart"), 1);
    ASSERT_TRUE(outcome);
    // A refused audio copy is only reported: the video copy, the join start and a success still
    // follow.
    EXPECT_EQ(outcome->status, ChainedExportJob::Outcome::Succeeded);
}

TEST_F(BatchCutterStepTest, RemovedRangeFromTheStartIsAConversionOfTheRest)
{
    EXPECT_EQ(run(clip("/src/b.mkv", 4.0f, 0, 1500000, true)).status, ChainedExportJob::Outcome::Succeeded);
    // Removing from 0 leaves one piece, from 1.5 s to the end, so a plain conversion takes the
    // place of a join.
    EXPECT_EQ(RecordingEngine::count("joinCreate"), 0);
    EXPECT_EQ(RecordingEngine::only({"cut", "output"}),
              (std::vector<std::string>{"cut 1500000 0", "output " + (folder + "/b.mkv").toStdString()}));
}

TEST_F(BatchCutterStepTest, RefusalsFailTheFileWithTheirCode)
{
    // Removing 0 to 4000000 from a 4 s clip leaves no piece, so the step fails before any start
    // call.
    const ChainedExportJob::Outcome whole = run(clip("/src/c.mp4", 4.0f, 0, 4000000, true));
    EXPECT_EQ(whole.status, ChainedExportJob::Outcome::Failed);
    EXPECT_EQ(whole.code, MEDIA_ERR_ARGUMENT) << "removing the whole file leaves nothing to write";
    EXPECT_EQ(RecordingEngine::count("start"), 0);

    // With the add-clip result set to 0 the engine refuses a part, and the step fails with
    // MEDIA_ERR_INPUT before joining.
    RecordingEngine::addClipResult = 0;
    platform::LogCapture log;
    const ChainedExportJob::Outcome refused = run(clip("/src/c.mp4", 4.0f, 1000000, 2000000, true));
    EXPECT_EQ(refused.code, MEDIA_ERR_INPUT) << "a part the engine refuses fails the file";
    // The step logs the refusal, and the test looks for that fixed message.
    EXPECT_TRUE(log.contains("添加失败"));
    EXPECT_EQ(RecordingEngine::count("joinStart"), 0);
}

TEST(BatchCutterExportRun, RemovedRangeOfAFileWhoseSoundStartsFirstTakesOnlyThePicturesShownThere)
{
    // 4 s of picture after 0.52 s of sound (Matroska): picture i shows at 0.52 + i / 25 s on the file's
    // timeline, so removing 1.0 s .. 2.0 s takes pictures 12..36 and repeats none; the sound before the
    // first picture keeps black pictures under it (13 of them).
    fixture::Spec spec;
    spec.duration = 4.0;
    spec.audioOffset = -0.52;
    spec.bFrames = 2;
    // The duration passed, 4.52 s, covers the sound's 0.52 s lead plus the 4 s of picture.
    const auto c = clip(QString::fromStdString(fixture::sharedFixture("early-sound-4s.mkv", spec)), 4.52f,
                        1000000, 2000000, true);
    std::optional<ChainedExportJob::Outcome> outcome;
    ChainedExportJob job({BatchCutterExport::step(c, QString::fromStdString(fixture::freshFolder()))});
    job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }, 120000));
    ASSERT_EQ(outcome->status, ChainedExportJob::Outcome::Succeeded);
    const std::vector<int> frames = fixture::decodeAllFrameIndices(c->exportPath().toStdString());
    // The output holds 13 black pictures for the leading sound, pictures 0..11 before the cut and
    // 37..99 after it: 13 + 12 + 63 = 88, with -1 marking a black picture.
    ASSERT_EQ(frames.size(), 88u);
    EXPECT_EQ(frames.front(), -1);
    EXPECT_EQ(frames[12], -1);
    EXPECT_EQ(frames[13], 0);
    EXPECT_EQ(frames[24], 11);
    // At the seam, picture 11 is followed directly by 37.
    EXPECT_EQ(frames[25], 37);
    EXPECT_EQ(frames.back(), 99);
}

TEST(BatchCutterExportRun, RemovalFromHevcWhosePictureStartsLateLeavesExactlyWhatAKeepTakesEveryRun)
{
    // HEVC in Matroska, 30 fps, sound from 0 and picture i at 0.023 + i / 30 s: removing 2 s .. 6 s
    // leaves pictures 0..59 and 180..239, as keeping 2 s .. 6 s takes 60..179.
    fixture::Spec spec;
    spec.videoCodec = "libx265";
    spec.fpsNum = 30;
    spec.duration = 8.0;
    spec.gopSize = 30;
    spec.startTime = 0.023;
    spec.audioOffset = -0.023;
    const QString source = QString::fromStdString(fixture::sharedFixture("hevc-late-picture-8s.mkv", spec));
    std::vector<int> expected;
    // Built once as the list every run must yield: 120 of the 240 pictures.
    for (int i = 0; i < 240; ++i)
        if (i < 60 || i >= 180)
            expected.push_back(i);
    // Two runs on the same source catch output that differs from one run to the next.
    for (int run = 0; run < 2; ++run) {
        // 8.023 s is the 8 s of picture plus its 0.023 s late start.
        const auto c = clip(source, 8.023f, 2000000, 6000000, true);
        std::optional<ChainedExportJob::Outcome> outcome;
        ChainedExportJob job({BatchCutterExport::step(c, QString::fromStdString(fixture::freshFolder()))});
        job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }, 120000));
        ASSERT_EQ(outcome->status, ChainedExportJob::Outcome::Succeeded);
        EXPECT_EQ(fixture::decodeAllFrameIndices(c->exportPath().toStdString()), expected) << "run " << run;
    }
}

TEST(BatchCutterExportRun, KeptAndRemovedRangesKeepEverySoundTrackAndTheSubtitles)
{
    // 1.3 s .. 3.5 s of a 4 s clip: kept, pictures 33..87 (2.2 s); removed, 0..32 and 88..99 (1.8 s),
    // with the cues of 0 s and 1 s before the seam and the rest of the 3 s cue after it.
    struct Case
    {
        const char *name;
        bool remove;
        double seconds;
        size_t pictures, cues;
    } cases[] = {{"keep", false, 2.2, 55, 3}, {"remove", true, 1.8, 45, 3}};
    // At 25 pictures a second, 1.3 s and 3.5 s fall between pictures, so the kept run is 33..87
    // (55) and the removed case keeps 33 + 12 = 45.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const auto c = clip(QString::fromStdString(fixture::twoSoundTracksClip(4)), 4.0f, 1300000, 3500000, k.remove);
        std::optional<ChainedExportJob::Outcome> outcome;
        ChainedExportJob job({BatchCutterExport::step(c, QString::fromStdString(fixture::freshFolder()))});
        job.start([&](const ChainedExportJob::Outcome &o) { outcome = o; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }, 120000));
        ASSERT_EQ(outcome->status, ChainedExportJob::Outcome::Succeeded);
        const std::string out = c->exportPath().toStdString();
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        // Both sound tracks keep their language, codec and title.
        const auto audio = probe.ofType("audio");
        ASSERT_EQ(audio.size(), 2u);
        EXPECT_EQ(audio[0].language, "eng");
        EXPECT_EQ(audio[1].codecName, "opus");
        EXPECT_EQ(audio[1].language, "ger");
        EXPECT_EQ(audio[1].title, "Kommentar");
        for (int track = 0; track < 2; ++track) {
            // Dividing by 48000 samples a second turns the count into seconds, and an RMS above
            // 0.15 away from the ends shows the sound is not silent.
            EXPECT_NEAR(fixture::countAudioSamples(out, track) / 48000.0, k.seconds, 0.1) << "track " << track;
            EXPECT_GT(fixture::audioRms(out, 0.1, k.seconds - 0.1, track), 0.15) << "track " << track;
        }
        ASSERT_EQ(probe.count("subtitle"), 1);
        EXPECT_EQ(probe.ofType("subtitle")[0].language, "fre");
        // Packet hashes count the subtitle cues written: 3 in both cases.
        EXPECT_EQ(fixture::packetHashes(out, "subtitle").size(), k.cues);
        EXPECT_EQ(fixture::decodeAllFrameIndices(out).size(), k.pictures);
    }
}

} // namespace
