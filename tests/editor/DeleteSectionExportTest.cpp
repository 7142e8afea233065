/*
 * Tests DeleteSectionExport, which removes the cut range from a clip. It converts the part before
 * the range and the part behind it into temporary files, then joins them by stream copy into the
 * final file. Most tests use the RecordingEngine and inspect its call log, the progress values and
 * which files remain. Two tests run the real engine on generated fixtures and probe the result.
 * run starts an export and waits for its single Outcome callback, so later checks see a finished
 * export.
 */
#include "editor/DeleteSectionExport.h"
#include "toolkit/EditorOutputSettings.h"
#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/ProbeTool.h"
#include "tests/support/SharedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using Lines = std::vector<std::string>;
using Outcome = ChainedExportJob::Outcome;

// Removes every editor output title, so each export runs with defaults and none of an earlier
// test's choices.
void clearTitles()
{
    for (int i = 0; i < EditorOutputSettings::TitleCount; ++i)
        platform::UserDefaults::standard().remove(EditorOutputSettings::keyForTitle(
            static_cast<EditorOutputSettings::Title>(i), EditorOutputSettings::KeyFamily::Editor));
}

// Builds sources whose cut range, from startS to stopS in seconds, is the section to delete,
// converted to microseconds. duration sets both source and target length and so decides where the
// part behind ends.
ExportSources sourcesFor(const QString &path, double startS, double stopS, const QString &folder,
                         float duration = 60)
{
    auto clip = std::make_shared<SimpleData>();
    clip->setPath(path);
    clip->setName(QStringLiteral("clip.mp4"));
    clip->setSourceData(std::make_shared<FileData>());
    clip->setTargetData(std::make_shared<FileData>());
    clip->sourceData()->setDuration(duration);
    clip->targetData()->setDuration(duration);
    clip->targetData()->setExtension(QStringLiteral("mp4"));
    clip->setCutTimeRange_start(static_cast<qint64>(startS * 1000000));
    clip->setCutTimeRange_stop(static_cast<qint64>(stopS * 1000000));
    clip->setIsTrimFanxuan(true);
    ExportSources sources;
    sources.clip = clip;
    sources.outputFolder = folder;
    sources.audioItemIndex = -1;
    return sources;
}

// Writes content to path, creating or truncating the file; used to plant a user's file that has a
// temporary-like name.
void touch(const QString &path, const QByteArray &content = "user")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Returns an empty array when the file cannot be opened, so a missing file never compares equal to
// 'user'.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the export to its end and returns the outcome.
Outcome run(DeleteSectionExport &exporter, std::vector<double> *bar = nullptr, int timeoutMs = 120000)
{
    // Filled only by the done callback. If none arrives within timeoutMs, the waitUntil
    // expectation fails and a Failed outcome with code -999 is returned so callers can still
    // compare it.
    std::optional<Outcome> outcome;
    exporter.start(
        [bar](double v) {
            if (bar)
                bar->push_back(v);
        },
        [&outcome](const Outcome &o) { outcome = o; });
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }, timeoutMs));
    return outcome.value_or(Outcome{Outcome::Failed, -999, {}});
}

} // namespace

// The bar is split into thirds for the before part, the behind part and the join. Before at 50% is
// 0.5/3 = 1/6, Behind at 50% is 1/3+1/6 = 0.5, and Join at 50% is 2/3+1/6 ≈ 0.8333333. With one
// part, Behind at 50% is 0.5.
TEST(DeleteSectionExport, ProgressThirds)
{
    using P = DeleteSectionExport::Phase;
    struct Case
    {
        P phase;
        double percent;
        bool two;
        double bar;
    };
    for (const Case &c : std::vector<Case>{{P::Before, 50, true, 1.0 / 6},
                                           {P::Behind, 50, true, 0.5},
                                           {P::Join, 50, true, 0.8333333},
                                           {P::Before, 0, true, 0},
                                           {P::Join, 100, true, 1},
                                           {P::Behind, 50, false, 0.5}})
        EXPECT_NEAR(DeleteSectionExport::barValue(c.phase, c.percent, c.two), c.bar, 1e-6);
}

// Deleting 10 to 20 s of a 60 s clip converts 0-10 s and 20-60 s into temporaries, joins them with
// audio and video copied, then removes both temporaries.
TEST(DeleteSectionExport, TwoPartsJoinedByCopyAndTemporariesRemoved)
{
    RecordingEngine::Installed engine;
    clearTitles();
    const QString folder = QString::fromStdString(fixture::freshFolder());
    // A user's file named like the first temporary.
    touch(folder + "/befor_clip.mp4");
    DeleteSectionExport exporter(sourcesFor("/videos/clip.mp4", 10, 20, folder));
    ASSERT_TRUE(exporter.hasBefore() && exporter.hasBehind());
    platform::LogCapture log;
    EXPECT_EQ(run(exporter).status, Outcome::Succeeded);
    // Each part names the file the user gets, not its temporary.
    const std::string named = "outputFileurl:" + (folder + "/clip.mp4").toStdString();
    const Lines logged = log.lines();
    // Exactly two lines, one per converted part.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), named), 2);
    EXPECT_FALSE(log.containsText("outputFileurl:" + (folder + "/befor_").toStdString()));
    EXPECT_FALSE(log.containsText("outputFileurl:" + (folder + "/behand_").toStdString()));

    // The user's befor_clip.mp4 is taken, so the first temporary becomes befor_clip(2).mp4, while
    // behand_clip.mp4 is free and used as is.
    const QString before = folder + "/befor_clip(2).mp4", behind = folder + "/behand_clip.mp4";
    EXPECT_EQ(exporter.beforePath(), before);
    EXPECT_EQ(exporter.behindPath(), behind);
    const Lines expected = {"cut 0 10000000",
                            "output " + before.toStdString(),
                            "cut 20000000 60000000",
                            "output " + behind.toStdString(),
                            "joinOutput " + (folder + "/clip.mp4").toStdString(),
                            "joinClip " + before.toStdString() + " 0 0",
                            "joinClip " + behind.toStdString() + " 0 0",
                            "joinAcodec copy",
                            "joinVcodec copy"};
    EXPECT_EQ(RecordingEngine::only({"cut", "output", "joinOutput", "joinClip", "joinAcodec", "joinVcodec"}),
              expected);
    // The text renderer is set in both parts, before their watermarks.
    EXPECT_EQ(RecordingEngine::count("textCallback"), 2);
    EXPECT_FALSE(QFile::exists(before));
    EXPECT_FALSE(QFile::exists(behind));
    EXPECT_TRUE(QFile::exists(folder + "/clip.mp4"));
    // The user's file keeps its content; only the temporaries the export created are removed.
    EXPECT_EQ(contentOf(folder + "/befor_clip.mp4"), "user");
}

// Three ways of ending early share one folder, which must hold no files afterwards.
TEST(DeleteSectionExport, FailureAndCancelRemoveTemporaries)
{
    const QString folder = QString::fromStdString(fixture::freshFolder());
    {
        RecordingEngine::Installed engine;
        // The first part starts and the second fails with MEDIA_ERR_ENCODER, so the export fails
        // with that code and never reaches the join.
        RecordingEngine::startResults = {MEDIA_OK, MEDIA_ERR_ENCODER};
        DeleteSectionExport exporter(sourcesFor("/videos/clip.mp4", 10, 20, folder));
        const Outcome outcome = run(exporter);
        EXPECT_EQ(outcome.status, Outcome::Failed);
        EXPECT_EQ(outcome.code, MEDIA_ERR_ENCODER);
        EXPECT_EQ(RecordingEngine::count("joinCreate"), 0);
        EXPECT_FALSE(QFile::exists(exporter.beforePath())) << "the first part's file is removed too";
    }
    {
        RecordingEngine::Installed engine;
        // Adding a clip to the join fails, so both finished temporaries must be removed.
        RecordingEngine::addClipResult = 0;
        DeleteSectionExport exporter(sourcesFor("/videos/clip.mp4", 10, 20, folder));
        EXPECT_EQ(run(exporter).status, Outcome::Failed);
        EXPECT_FALSE(QFile::exists(exporter.beforePath()));
        EXPECT_FALSE(QFile::exists(exporter.behindPath()));
    }
    {
        RecordingEngine::Installed engine;
        // holdStart keeps the first conversion running until stopped, and successAfterStop makes
        // it then report success, so only the cancel can make the outcome Cancelled.
        RecordingEngine::holdStart = true;
        RecordingEngine::successAfterStop = true;
        DeleteSectionExport exporter(sourcesFor("/videos/clip.mp4", 10, 20, folder));
        std::optional<Outcome> outcome;
        exporter.start({}, [&](const Outcome &o) { outcome = o; });
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
        exporter.cancel();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
        // The held job reports success after the stop; a cancel still wins, and nothing follows it.
        EXPECT_EQ(outcome->status, Outcome::Cancelled);
        EXPECT_EQ(RecordingEngine::count("start"), 1);
        EXPECT_EQ(RecordingEngine::count("joinCreate"), 0);
        EXPECT_FALSE(QFile::exists(exporter.beforePath()));
        EXPECT_FALSE(QFile::exists(folder + "/clip.mp4"));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

// When the section touches one end, only one part exists. It is converted straight to the final
// file, with no temporary and no join.
TEST(DeleteSectionExport, SectionAtAnEndConvertsOnlyThePartThatExists)
{
    struct Case
    {
        const char *what;
        double start, stop;
        std::string cut;
    };
    for (const Case &c : std::vector<Case>{{"at the start", 0, 20, "cut 20000000 60000000"},
                                           {"at the end", 10, 60, "cut 0 10000000"}}) {
        SCOPED_TRACE(c.what);
        RecordingEngine::Installed engine;
        clearTitles();
        const QString folder = QString::fromStdString(fixture::freshFolder()) + "/" + c.what;
        QDir().mkpath(folder);
        DeleteSectionExport exporter(sourcesFor("/videos/clip.mp4", c.start, c.stop, folder));
        std::vector<double> bar;
        // With holdStart the conversion reports 50% and waits; the first bar value is then 0.5,
        // since a single part uses the whole bar.
        RecordingEngine::convertProgress = 50;
        RecordingEngine::holdStart = true;
        std::optional<Outcome> outcome;
        exporter.start([&](double v) { bar.push_back(v); }, [&](const Outcome &o) { outcome = o; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !bar.empty(); }));
        // successAfterStop is set before stop releases the held conversion, so the export finishes
        // as succeeded.
        RecordingEngine::successAfterStop = true;
        RecordingEngine::stop(nullptr);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->status, Outcome::Succeeded);
        EXPECT_EQ(RecordingEngine::only({"cut", "output", "joinCreate"}),
                  (Lines{c.cut, "output " + (folder + "/clip.mp4").toStdString()}));
        EXPECT_NEAR(bar.front(), 0.5, 1e-6) << "one part fills the whole bar";
    }
    // Deleting everything leaves nothing to export; no range at all deletes nothing.
    EXPECT_TRUE(DeleteSectionExport(sourcesFor("/v.mp4", 0, 60, "/tmp")).isEmpty());
    EXPECT_TRUE(DeleteSectionExport(sourcesFor("/v.mp4", 0, 0, "/tmp")).isEmpty());
}

// Real conversion of a generated 60 s file. Deleting 10 to 20 s must leave a probed duration of 50
// s within 0.041 s, with one video and one audio stream.
TEST(DeleteSectionExport, RealEngineRemovesTheSection)
{
    fixture::Spec spec;
    spec.duration = 60;
    const std::string source = fixture::sharedFixture("sixty.mp4", spec);
    clearTitles();
    const QString folder = QString::fromStdString(fixture::freshFolder());
    // A user's file named like the behind temporary must survive; the folder then holds only it
    // and clip.mp4, hence 2 entries.
    touch(folder + "/behand_clip.mp4");
    DeleteSectionExport exporter(sourcesFor(QString::fromStdString(source), 10, 20, folder));
    std::vector<double> bar;
    const Outcome outcome = run(exporter, &bar);
    ASSERT_EQ(outcome.status, Outcome::Succeeded) << outcome.code;

    const fixture::ProbeResult probe = fixture::probe((folder + "/clip.mp4").toStdString());
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_NEAR(probe.duration, 50.0, 0.04 + 0.001);
    EXPECT_EQ(probe.count("video"), 1);
    EXPECT_EQ(probe.count("audio"), 1);
    EXPECT_FALSE(QFile::exists(exporter.beforePath()));
    EXPECT_FALSE(QFile::exists(exporter.behindPath()));
    EXPECT_EQ(contentOf(folder + "/behand_clip.mp4"), "user");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // Progress across both parts and the join never moves backwards beyond rounding.
    for (size_t i = 1; i < bar.size(); ++i)
        EXPECT_GE(bar[i], bar[i - 1] - 1e-6);
}

// Removes 1 to 6.2 s from sources whose video and audio lengths differ, and checks each output
// stream's own length.
TEST(DeleteSectionExport, AStreamThatEndsBeforeTheOtherIsNotPaddedInTheJoin)
{
    struct Case
    {
        const char *name;
        double picture, sound; // seconds of each stream in the source
        double videoOut, audioOut;
    } cases[] = {
        // 1..6.2 s removed: the part behind holds 0.3 s of one stream only. Sound alone is a clip with
        // no picture, which a join shows black to the end, as any sound-only clip; a picture alone is
        // never padded with silence.
        {"sound past the picture", 6.0, 6.5, 1.3, 1.3},
        {"picture past the sound", 6.5, 6.0, 1.3, 1.0},
    };
    clearTitles();
    // Picture 6.0 and sound 6.5: the before part has 1 s of each and the behind part 0.3 s of
    // sound, giving 1.3 s for both streams. Picture 6.5 and sound 6.0: the behind part is 0.3 s of
    // picture, so video is 1.3 s and audio stays 1.0 s.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::Spec spec;
        spec.duration = c.picture;
        spec.audio[0].duration = c.sound;
        const std::string source = fixture::sharedFixture(
            std::string("uneven-") + (c.sound > c.picture ? "sound" : "picture") + ".mp4", spec);
        const QString folder = QString::fromStdString(fixture::freshFolder());
        // The clip's duration is the longer stream's, so the part behind runs to that stream's
        // end.
        DeleteSectionExport exporter(
            sourcesFor(QString::fromStdString(source), 1, 6.2, folder, float(std::max(c.picture, c.sound))));
        const Outcome outcome = run(exporter);
        ASSERT_EQ(outcome.status, Outcome::Succeeded) << outcome.code;

        const fixture::ProbeResult probe = fixture::probe((folder + "/clip.mp4").toStdString());
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_EQ(probe.count("video"), 1);
        ASSERT_EQ(probe.count("audio"), 1);
        EXPECT_NEAR(probe.ofType("video")[0].duration, c.videoOut, 0.04 + 0.001);
        EXPECT_NEAR(probe.ofType("audio")[0].duration, c.audioOut, 0.03);
    }
}
