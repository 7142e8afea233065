/*
 * Exercises EditorExportController through FakeHost, which records what the controller does to the
 * window: alerts, control enabling, button title, progress bar and preview pauses. The first tests
 * install RecordingEngine, whose flags hold, fail or release a job and whose recorded calls
 * ("start", "stop", "close") are counted. The later tests run the real engine on a 60 s fixture
 * and probe the file it writes. Each test follows the same order: fill the host, build the
 * controller on it, then call startExportAction. Results arrive asynchronously, so tests poll
 * convertstart() or runningChain() with waitUntil before checking the host.
 */
#include "editor/EditorExportController.h"
#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "editor/EditorExportHost.h"
#include "model/FileData.h"
#include "model/SimpleData.h"
#include "model/SubtitleParam.h"
#include "model/WaterParam.h"
#include "platform/UserDefaults.h"
#include "profiles/ProfileLibrary.h"
#include "services/LanguageService.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/SharedFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/EditorOutputSettings.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One call to showSimpleAlert or showExportFinished. In these tests tag 2 marks an error or
// refusal and tag 1 the finish dialog.
struct Alert
{
    QString message;
    int tag;
    bool fromExportEnd;
};

// The window as the controller sees it.
class FakeHost : public EditorExportHost
{
public:
    // The clip handed to the controller. Its fields show what a start copied from the edit state.
    std::shared_ptr<SimpleData> clip;
    // The window's edit values as the controller reads them. Tests change them between starts.
    ExportEditState state;
    ExportSources sources;
    bool music = false;
    bool closed = false;
    bool editEnabled = true;
    bool musicEnabled = true;
    bool removeEnabled = true;
    // Counts pausePreview calls. It is only counted here, never checked.
    int pauses = 0;
    // Every message shown, in order. Tests assert its size to prove that exactly one message
    // appears per outcome.
    std::vector<Alert> alerts;
    NSProgressView bar;
    PNQButton button;

    std::shared_ptr<SimpleData> exportClip() const override { return clip; }
    ExportEditState exportEditState() const override { return state; }
    ExportSources exportSources() const override { return sources; }
    bool hasMusic() const override { return music; }
    // The interface getters are const, but the controller needs writable widgets. The cast hands
    // out the host's own members, so tests read their state afterwards.
    NSProgressView *exportProgressView() const override { return const_cast<NSProgressView *>(&bar); }
    PNQButton *startExportBtn() const override { return const_cast<PNQButton *>(&button); }
    void pausePreview() override { ++pauses; }
    void enableEdit(bool e) override { editEnabled = e; }
    void enableMusicEdit(bool e) override { musicEnabled = e; }
    void setRemoveOriginalMusicEnabled(bool e) override { removeEnabled = e; }
    void showSimpleAlert(const QString &m, int tag, bool fromEnd) override
    {
        alerts.push_back({m, tag, fromEnd});
    }
    bool isExportHostClosed() const override { return closed; }
    // Read from sources, so setting sources.outputFolder in setUpHost also sets the folder the
    // controller writes to.
    QString outputFolder() const override { return sources.outputFolder; }
    // The finish dialog is kept as a tag-1 message carrying the folder it opens.
    void showExportFinished(const QString &folder) override { alerts.push_back({folder, 1, true}); }
};

// Removes each editor-family title key from UserDefaults, so output choices stored by an earlier
// test do not shape this export.
void clearTitles()
{
    for (int i = 0; i < EditorOutputSettings::TitleCount; ++i)
        platform::UserDefaults::standard().remove(EditorOutputSettings::keyForTitle(
            static_cast<EditorOutputSettings::Title>(i), EditorOutputSettings::KeyFamily::Editor));
}

// A 160x90 clip with mp4 as target extension. Its name "clip.mp4" is what the export path is
// expected to end with.
std::shared_ptr<SimpleData> makeClip(const QString &path, float duration = 60)
{
    auto clip = std::make_shared<SimpleData>();
    clip->setPath(path);
    clip->setName(QStringLiteral("clip.mp4"));
    clip->setSourceData(std::make_shared<FileData>());
    clip->setTargetData(std::make_shared<FileData>());
    clip->sourceData()->setDuration(duration);
    clip->sourceData()->setWidth(160);
    clip->sourceData()->setHeight(90);
    clip->targetData()->setExtension(QStringLiteral("mp4"));
    return clip;
}

// Trim fields read hours, minutes, seconds and hundredths, so the default range is 10 s to 20 s.
void setUpHost(FakeHost &host, const QString &path, const QString &folder)
{
    host.clip = makeClip(path);
    host.sources.outputFolder = folder;
    host.state.startFields = {0, 0, 10, 0};
    host.state.stopFields = {0, 0, 20, 0};
}

// Looks up a key in the current language, so expectations match whatever the controller shows.
QString localized(const char *key)
{
    return LanguageService::localizedStringForKey(QString::fromUtf8(key));
}

} // namespace

TEST(EditorExportController, TrimFieldsGiveMicroseconds)
{
    // 0 h, 0 min, 10 s and 50 hundredths give 10.5 s, which is 10,500,000 µs.
    EXPECT_DOUBLE_EQ(EditorExportController::fieldsToMicroseconds({0, 0, 10, 50}), 10500000.0);
    // 1 h + 2 min + 3 s = 3723 s, plus 4 hundredths gives 3723.04 s, which is 3,723,040,000 µs.
    EXPECT_DOUBLE_EQ(EditorExportController::fieldsToMicroseconds({1, 2, 3, 4}), 3723040000.0);
}

TEST(EditorExportController, InvalidRangeRefusesWithTheTimeAlert)
{
    RecordingEngine::Installed engine;
    FakeHost host;
    setUpHost(host, "/videos/clip.mp4", QString::fromStdString(fixture::freshFolder()));
    // A value the controller would overwrite on a real start, kept to prove that nothing was
    // copied.
    host.clip->setCutTimeRange_start(1);
    // Stop equal to start gives an empty range, which is refused with the time-order message.
    host.state.stopFields = host.state.startFields;
    host.state.brightness = 50;
    EditorExportController controller(host);
    controller.startExportAction();
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].message, localized("showmessageTime3"));
    EXPECT_EQ(host.alerts[0].tag, 2);
    EXPECT_FALSE(controller.convertstart());
    // The state's brightness of 50 must not reach the clip while the start is refused.
    EXPECT_EQ(host.clip->brightness(), 0) << "nothing is copied from a refused start";
    EXPECT_EQ(host.clip->cutTimeRange_start(), 1);
    EXPECT_TRUE(RecordingEngine::recorded().empty());

    // Deleting the whole clip leaves nothing.
    host.alerts.clear();
    host.state.startFields = {0, 0, 0, 0};
    // With deleteSection set, removing 0 s to 60 s from a 60 s clip would leave no frames.
    host.state.stopFields = {0, 1, 0, 0};
    host.state.deleteSection = true;
    controller.startExportAction();
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].message, localized("DeleteWholeClipString")) << "not a time-order message";
    // Guards against a missing translation: if both sides fell back to the raw key, the check
    // above would pass without showing the right text.
    EXPECT_NE(localized("DeleteWholeClipString"), QStringLiteral("DeleteWholeClipString"));
    EXPECT_FALSE(controller.convertstart());
}

TEST(EditorExportController, StartCopiesEditsAndSuccessShowsTheFinishDialogOnce)
{
    RecordingEngine::Installed engine;
    clearTitles();
    FakeHost host;
    setUpHost(host, "/videos/clip.mp4", QString::fromStdString(fixture::freshFolder()));
    host.state.startFields = {0, 0, 10, 50};
    host.state.stopFields = {0, 1, 10, 50};
    host.state.brightness = 12;
    host.state.playerRotateAngle = 90;
    host.state.keepAspectratio = true;
    host.state.selectedEffectTypeIndexs = {3};
    host.state.subtitleParam = std::make_shared<SubtitleParam>();
    host.state.captionColor = QColor(Qt::yellow);
    host.clip->targetData()->setBitrate(2000);
    host.clip->targetData()->setA_bitrate(128);
    // Keeps the job running so the in-progress button, controls and progress can be checked.
    RecordingEngine::holdStart = true;
    // The engine reports 50, which the bar shows as 0.5.
    RecordingEngine::convertProgress = 50;
    EditorExportController controller(host);
    controller.startExportAction();

    EXPECT_TRUE(controller.convertstart());
    EXPECT_EQ(host.button.contentTitle(), localized("CancelexportTitle"));
    EXPECT_FALSE(host.editEnabled);
    EXPECT_FALSE(host.musicEnabled);
    EXPECT_FALSE(host.removeEnabled);
    // Start 10.5 s and stop 70.5 s are copied as microseconds, giving a 60 s range.
    EXPECT_EQ(host.clip->cutTimeRange_start(), 10500000);
    EXPECT_EQ(host.clip->cutTimeRange_stop(), 70500000);
    EXPECT_EQ(host.clip->brightness(), 12);
    EXPECT_EQ(host.clip->convertRateAngle(), 90);
    EXPECT_TRUE(host.clip->keepAspectratio());
    EXPECT_EQ(host.clip->effectTypes(), QList<int>{3});
    EXPECT_EQ(host.clip->subtitleParam()->fontColor(), QColor(Qt::yellow));
    EXPECT_EQ(host.clip->targetData()->fileSize(), 15960.0f); // 60 s x 2128 kbit/s / 8
    EXPECT_EQ(host.clip->exportPath(), host.sources.outputFolder + "/clip.mp4");

    // Progress is delivered asynchronously, so wait for it before reading the exact value.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return host.bar.progress() > 0.4f; }));
    EXPECT_FLOAT_EQ(host.bar.progress(), 0.5f);
    RecordingEngine::successAfterStop = true; // held only to watch the progress
    RecordingEngine::stop(nullptr);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !controller.convertstart(); }));
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].tag, 1);
    EXPECT_TRUE(host.alerts[0].fromExportEnd);
    EXPECT_EQ(host.button.contentTitle(), localized("Start"));
    EXPECT_FLOAT_EQ(host.bar.progress(), 1.0f);
    EXPECT_TRUE(host.editEnabled);
    EXPECT_FALSE(host.musicEnabled) << "no music: its controls stay off";
    // The job is closed once even on success, and the chain is released afterwards.
    EXPECT_EQ(RecordingEngine::count("close"), 1);
    EXPECT_EQ(controller.runningChain(), nullptr);
}

TEST(EditorExportController, FailuresShowOneMessage)
{
    struct Case
    {
        const char *what;
        int startResult;
        int outputResult;
        int cause;
        bool deleteSection;
        QString message;
    };
    // Each case gives the engine one failure. The message carries the failing code, and the
    // engine's cause, when there is one, goes on a second line.
    const std::vector<Case> cases = {
        {"start failure", MEDIA_ERR_ENCODER, MEDIA_OK, MEDIA_CAUSE_NONE, false, "error:-5"},
        {"a start result of 0", 0, MEDIA_OK, MEDIA_CAUSE_NONE, false, "error:0"},
        {"set-up failure", MEDIA_OK, MEDIA_ERR_OUTPUT, MEDIA_CAUSE_NONE, false, "error:-4"},
        // The engine's cause goes below the code, in the user's language.
        {"a full disk", MEDIA_ERR_OUTPUT, MEDIA_OK, MEDIA_CAUSE_DISK_FULL, false,
         "error:-4\n" + localized("causeDiskFullString")},
        {"a full disk while the section is deleted", MEDIA_ERR_OUTPUT, MEDIA_OK, MEDIA_CAUSE_DISK_FULL, true,
         "error:-4\n" + localized("causeDiskFullString")},
        {"a folder that cannot be written", MEDIA_OK, MEDIA_ERR_OUTPUT, MEDIA_CAUSE_FOLDER_NOT_WRITABLE,
         false, "error:-4\n" + localized("causeFolderNotWritableString")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine per iteration resets counts and flags, so the one-close check below
        // counts only this case.
        RecordingEngine::Installed engine;
        clearTitles();
        RecordingEngine::startResults = {c.startResult};
        RecordingEngine::outputResult = c.outputResult;
        RecordingEngine::errorCause = c.cause;
        FakeHost host;
        setUpHost(host, "/videos/clip.mp4", QString::fromStdString(fixture::freshFolder()));
        host.state.deleteSection = c.deleteSection;
        EditorExportController controller(host);
        controller.startExportAction();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !controller.convertstart(); }));
        // Delivers any queued events after the job ends, so a late second alert would be caught by
        // the size check.
        TestEnvironment::processEvents();
        ASSERT_EQ(host.alerts.size(), 1u);
        EXPECT_EQ(host.alerts[0].message, c.message);
        EXPECT_EQ(host.alerts[0].tag, 2);
        EXPECT_EQ(host.button.contentTitle(), localized("Start"));
        EXPECT_TRUE(host.editEnabled);
        EXPECT_EQ(RecordingEngine::count("close"), 1) << "the job is closed on every path";
    }
}

// Run once for a plain export and once for a delete-section export, which runs more than one job.
TEST(EditorExportController, CancelShowsNothingAndRestoresAtOnce)
{
    for (const bool deleteSection : {false, true}) {
        SCOPED_TRACE(deleteSection ? "delete-section" : "plain");
        RecordingEngine::Installed engine;
        clearTitles();
        RecordingEngine::holdStart = true;
        FakeHost host;
        // With music present, cancelling must turn the music controls back on, unlike the success
        // test.
        host.music = true;
        setUpHost(host, "/videos/clip.mp4", QString::fromStdString(fixture::freshFolder()));
        host.state.deleteSection = deleteSection;
        EditorExportController controller(host);
        controller.startExportAction();
        // Cancel only after the engine has really started, so a real stop is issued.
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
        controller.startExportAction(); // the same button cancels
        EXPECT_FALSE(controller.convertstart());
        EXPECT_EQ(host.button.contentTitle(), localized("Start"));
        EXPECT_TRUE(host.editEnabled);
        EXPECT_TRUE(host.musicEnabled);
        EXPECT_EQ(RecordingEngine::count("stop"), 1);
        // Whether the stopped job reports the stop or success all the same, no dialog and no error follow.
        RecordingEngine::successAfterStop = deleteSection;
        // The controller has already restored the window, but the stopped job finishes later;
        // waiting for the chain to clear covers that late report.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return controller.runningChain() == nullptr; }));
        TestEnvironment::processEvents();
        EXPECT_TRUE(host.alerts.empty());
        EXPECT_EQ(RecordingEngine::count("start"), 1) << "no later part or join runs";
        // Nothing the stopped job began may remain in the output folder.
        EXPECT_EQ(QDir(host.sources.outputFolder).entryList(QDir::Files), QStringList());
    }
}

TEST(EditorExportController, NothingIsShownOnAClosedWindow)
{
    RecordingEngine::Installed engine;
    clearTitles();
    RecordingEngine::holdStart = true;
    FakeHost host;
    setUpHost(host, "/videos/clip.mp4", QString::fromStdString(fixture::freshFolder()));
    EditorExportController controller(host);
    controller.startExportAction();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    // The window closes before the job ends, so its success must not show the finish dialog.
    host.closed = true;
    RecordingEngine::successAfterStop = true;
    RecordingEngine::stop(nullptr);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return controller.runningChain() == nullptr; }));
    TestEnvironment::processEvents();
    EXPECT_TRUE(host.alerts.empty());
    // The job is still closed although nothing is shown.
    EXPECT_EQ(RecordingEngine::count("close"), 1);
}

// ---- with the real engine ----

namespace {

// Path of a shared 60 s fixture named "sixty.mp4", used by the real-engine tests.
std::string sixtySeconds()
{
    fixture::Spec spec;
    spec.duration = 60;
    return fixture::sharedFixture("sixty.mp4", spec);
}

// Starts an export and waits up to 180000 for it to end. A single tag-1 alert means success, and
// on failure the alert text is printed.
void runToEnd(FakeHost &host, EditorExportController &controller)
{
    controller.startExportAction();
    ASSERT_TRUE(controller.convertstart());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !controller.convertstart(); }, 180000));
    ASSERT_EQ(host.alerts.size(), 1u);
    ASSERT_EQ(host.alerts[0].tag, 1) << host.alerts[0].message.toStdString();
}

} // namespace

// The real engine writes the default 10 s to 20 s range with the chosen Video/mp4(H.264) profile
// at the 640x360 size chosen in UserDefaults.
TEST(EditorExportController, KeepsTheRangeInTheProfilesFormat)
{
    EditorOutputSettings settings;
    settings.setFunctionItemTitle(QStringLiteral("Video"));
    settings.setViewChildesPf(
        ProfileLibrary::editor().profilePath(QStringLiteral("Video"), QStringLiteral("mp4(H.264)")));
    // The profile's own size is large; a smaller one of its choices keeps the test quick.
    platform::UserDefaults::standard().setValue(QStringLiteral("resolution_SelectTitle"),
                                                QStringLiteral("640x360"));
    FakeHost host;
    setUpHost(host, QString::fromStdString(sixtySeconds()), QString::fromStdString(fixture::freshFolder()));
    EditorExportController controller(host);
    runToEnd(host, controller);

    const fixture::ProbeResult probe = fixture::probe(host.clip->exportPath().toStdString());
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_NE(probe.formatName.find("mp4"), std::string::npos) << probe.formatName;
    EXPECT_NEAR(probe.duration, 10.0, 0.04 + 0.001) << "one frame of the source";
    const auto video = probe.ofType("video");
    const auto audio = probe.ofType("audio");
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(video[0].codecName, "h264");
    EXPECT_EQ(video[0].width, 640);
    EXPECT_EQ(video[0].height, 360);
    // 25 fps is the source's frame rate, because the profile does not set one for a single source.
    EXPECT_NEAR(video[0].avgFrameRate, 25, 0.01)
        << "the source's rate: the profile names none for one source";
    EXPECT_EQ(audio[0].codecName, "aac");
    EXPECT_EQ(audio[0].channels, 2);
    EXPECT_EQ(audio[0].sampleRate, 48000);
    // The first frame is the one shown at 10 s.
    const auto indices = fixture::decodeAllFrameIndices(host.clip->exportPath().toStdString());
    ASSERT_FALSE(indices.empty());
    // At 25 fps, the frame shown at 10 s is index 250, within one frame.
    EXPECT_NEAR(indices.front(), 250, 1);
}

// The same red text watermark is exported twice, ticked and unticked. Only the ticked export may
// show red pixels in the frame decoded at 1 s.
TEST(EditorExportController, OnlyTickedTextWatermarksAreDrawn)
{
    clearTitles();
    const std::string source = sixtySeconds();
    const auto exportWith = [&](bool ticked) {
        FakeHost host;
        setUpHost(host, QString::fromStdString(source), QString::fromStdString(fixture::freshFolder()));
        // A 0 s to 2 s range keeps each export short and still contains the 1 s frame that is
        // decoded.
        host.state.startFields = {0, 0, 0, 0};
        host.state.stopFields = {0, 0, 2, 0};
        auto text = std::make_shared<WaterParam>();
        text->setWaterType(WaterParam::Text);
        text->setSelected(ticked);
        text->setWaterText(QStringLiteral("█████"));
        text->setWaterFontName(QStringLiteral("DejaVu Sans"));
        text->setWaterFontSize(40);
        text->setWaterFontColor(QColor(255, 0, 0));
        // A band across the full width of the frame, given as fractions, starting 0.3 of the way
        // down and 0.5 high.
        text->setWaterPercentClipRect(platform::Rect{{0.0, 0.3}, {1.0, 0.5}});
        // The watermark lasts 60 s, so it covers the decoded 1 s frame.
        text->setDuration(60);
        host.sources.waterMarkList = {text};
        host.sources.videoSize = {160, 90};
        // The view width equals the 160-pixel video width, so placement and font size map 1:1 onto
        // the frame.
        host.sources.watermarkViewWidth = 160;
        EditorExportController controller(host);
        runToEnd(host, controller);
        return fixture::decodeFrameAt(host.clip->exportPath().toStdString(), 1.0);
    };
    // Counts strongly red pixels, with red above 180 and green and blue below 80, so source
    // colours do not count.
    const auto countRed = [](const fixture::Image &image) {
        int red = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const fixture::Rgb p = image.pixel(x, y);
                red += p.r > 180 && p.g < 80 && p.b < 80;
            }
        return red;
    };
    const auto drawn = exportWith(true);
    const auto plain = exportWith(false);
    ASSERT_TRUE(drawn && plain);
    // More than 200 such pixels shows the text was drawn, and none at all in the unticked export
    // shows it was skipped.
    EXPECT_GT(countRed(*drawn), 200);
    EXPECT_EQ(countRed(*plain), 0);
}
