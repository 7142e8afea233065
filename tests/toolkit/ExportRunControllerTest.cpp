// The start/cancel/finish controller over a join chain on the recording engine: the running flag, the
// start button's caption, the bar, the controls, and one message at the end (none for a cancel).
#include "toolkit/ExportRunController.h"

#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "services/LanguageService.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/SharedFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/ExportRunHost.h"

#include <gtest/gtest.h>

namespace {

// One recorded host message. The finish dialog is stored with tag 1, and the failure test expects
// tag 2.
struct Alert
{
    QString message;
    int tag = 0;
    bool fromExportEnd = false;
};

// A window's own start title, unlike any other key's text.
const QString kOwnTitle = QStringLiteral("Join them now");

// Records what the controller asks of its host instead of showing anything. controlsEnabled keeps
// every call in order, so {false, true} means disabled once at start and re-enabled once at the
// end. The const getters hand out pointers to the host's own members, so the controller's changes
// land on them.
class FakeHost : public ExportRunHost
{
public:
    // The button starts with a distinct title so tests can see it swapped for the cancel title and
    // then restored.
    FakeHost() { button.setContentTitle(kOwnTitle); }
    NSProgressView *exportProgressView() const override { return const_cast<NSProgressView *>(&bar); }
    PNQButton *startExportBtn() const override { return const_cast<PNQButton *>(&button); }
    void enableControlsForExport(bool enable) override { controlsEnabled.push_back(enable); }
    void showSimpleAlert(const QString &message, int tag, bool fromExportEnd) override
    {
        alerts.push_back({message, tag, fromExportEnd});
    }
    bool isExportHostClosed() const override { return closed; }
    QString outputFolder() const override { return folder; }
    // The finish dialog is kept as a tag-1 message carrying the folder it opens.
    void showExportFinished(const QString &openFolder) override { alerts.push_back({openFolder, 1, true}); }

    NSProgressView bar;
    PNQButton button;
    std::vector<bool> controlsEnabled;
    std::vector<Alert> alerts;
    bool closed = false;
    QString folder;
};

QString text(const char *key)
{
    return LanguageService::localizedStringForKey(key);
}

// A join of two clips with every join setting the engine table offers.
ExportRunController::Launch joinLaunch(const std::string &output)
{
    // The launch receives the controller's progress and finish callbacks and returns whatever
    // startChain returns for a one-step join chain.
    return [output](ExportRunController::Progress progress, ExportRunController::Finish finish) {
        ChainedExportJob::Step step;
        step.kind = ChainedExportJob::Kind::Join;
        // Runs with the engine handle. The step's set-up code is the result of setting the output
        // path, and the other calls only show up in the engine's record.
        step.configure = [output](MEDIA_HANDLE h) {
            const EngineApi &api = EngineApi::current();
            ChainedExportJob::SetUp setUp;
            const int first = api.joinAddMediaClip(h, "a.mp4", 0, 0);
            api.joinAddMediaClip(h, "b.mp4", 0, 0);
            // The recording engine hands back 1 for the first clip, so the expected record reads
            // "joinVolume 1 0.5".
            api.joinSetAudioVolumn(h, first, 0.5);
            api.joinSetTransition(h, first, MEDIA_TRANSITION_FADE, 1000000);
            api.joinSetVideoFrameSize(h, 640, 360);
            api.joinSetVideoFps(h, 25);
            api.joinSetVideoBitrate(h, 1500);
            api.joinSetAudioBitrate(h, 128);
            api.joinSetAudioEncodeContext(h, 2, 48000);
            setUp.code = api.joinSetOutputPath(h, output.c_str());
            return setUp;
        };
        // The engine reports 0 to 100; the controller gets a fraction, so 50 becomes 0.5.
        step.progress = [progress](double percent) { progress(percent / 100.0); };
        return ExportRunController::startChain(
            std::make_unique<ChainedExportJob>(std::vector<ChainedExportJob::Step>{step}), finish);
    };
}

// Members are built in declaration order. The engine is installed before the controller exists,
// and the host outlives nothing the controller refers to.
class ExportRunControllerTest : public ::testing::Test
{
protected:
    RecordingEngine::Installed engine;
    FakeHost host;
    ExportRunController controller{host};
    std::string output = fixture::freshFolder() + "/joined.mp4";
};

} // namespace

// begin takes effect at once: it sets the running state, swaps in the cancel title, disables the
// controls and resets the bar, all before the engine finishes.
TEST_F(ExportRunControllerTest, RunsTheJoinAndShowsTheFinishDialogOnce)
{
    host.folder = QStringLiteral("/run/folder");
    controller.begin(joinLaunch(output));
    // A folder chosen while the run goes on is the next run's: the dialog opens the one written into.
    host.folder = QStringLiteral("/chosen/meanwhile");
    EXPECT_TRUE(controller.isRunning());
    EXPECT_EQ(host.button.contentTitle(), text("CancelexportTitle"));
    EXPECT_EQ(host.controlsEnabled, std::vector<bool>{false});
    EXPECT_EQ(host.bar.progress(), 0.0f);

    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !controller.isRunning(); }));
    // Only the join setting calls are compared, in call order. Transition 3 is
    // MEDIA_TRANSITION_FADE as the engine records it.
    EXPECT_EQ(RecordingEngine::only({"joinClip", "joinVolume", "joinTransition", "joinFrameSize", "joinFps",
                                     "joinVideoBitrate", "joinAudioBitrate", "joinEncodeContext"}),
              (std::vector<std::string>{"joinClip a.mp4 0 0", "joinClip b.mp4 0 0", "joinVolume 1 0.5",
                                        "joinTransition 1 3 1000000", "joinFrameSize 640 360", "joinFps 25",
                                        "joinVideoBitrate 1500", "joinAudioBitrate 128",
                                        "joinEncodeContext 2 48000"}));
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].tag, 1);
    EXPECT_EQ(host.alerts[0].message, QStringLiteral("/run/folder"));
    EXPECT_TRUE(host.alerts[0].fromExportEnd);
    EXPECT_EQ(host.button.contentTitle(), kOwnTitle);
    EXPECT_EQ(host.bar.progress(), 1.0f);
    EXPECT_EQ(host.controlsEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(RecordingEngine::count("joinClose"), 1);
}

// The start fails with MEDIA_ERR_INPUT. Events are processed after the wait so a queued alert
// would arrive before the count is checked.
TEST_F(ExportRunControllerTest, FailureShowsTheEngineCodeOnce)
{
    RecordingEngine::joinStartResult = MEDIA_ERR_INPUT;
    controller.begin(joinLaunch(output));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !controller.isRunning(); }));
    TestEnvironment::processEvents();
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].tag, 2);
    // With no cause known, the text is only the code line.
    EXPECT_EQ(host.alerts[0].message, QStringLiteral("error:-3"));
    EXPECT_EQ(host.button.contentTitle(), kOwnTitle);
    // A failed run never reads as complete.
    EXPECT_EQ(host.bar.progress(), 0.0f);
}

// holdStart keeps the engine inside its start call, so the cancel lands mid-run and restores the
// window at once. Waiting for the chain to go away and then processing events shows that no late
// alert follows.
TEST_F(ExportRunControllerTest, CancelRestoresAtOnceAndShowsNothing)
{
    RecordingEngine::holdStart = true;
    controller.begin(joinLaunch(output));
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinStart") == 1; }));
    controller.cancel();
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(host.button.contentTitle(), kOwnTitle);
    EXPECT_EQ(host.controlsEnabled, (std::vector<bool>{false, true}));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return controller.runningChain() == nullptr; }));
    TestEnvironment::processEvents();
    EXPECT_TRUE(host.alerts.empty());
}

// The window closes before the held run ends. successAfterStop makes the stopped run finish as a
// success, yet even that shows nothing.
TEST_F(ExportRunControllerTest, NothingIsShownOnceTheWindowHasClosed)
{
    RecordingEngine::holdStart = true;
    controller.begin(joinLaunch(output));
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("joinStart") == 1; }));
    host.closed = true;
    RecordingEngine::successAfterStop = true;
    RecordingEngine::stop(nullptr);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return controller.runningChain() == nullptr; }));
    TestEnvironment::processEvents();
    EXPECT_TRUE(host.alerts.empty());
}

// A launch that returns no chain restores the title and controls inside begin, with no message.
TEST_F(ExportRunControllerTest, LaunchThatStartsNothingRestoresAtOnce)
{
    controller.begin([](ExportRunController::Progress, ExportRunController::Finish) { return nullptr; });
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(host.button.contentTitle(), kOwnTitle);
    EXPECT_EQ(host.controlsEnabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(host.alerts.empty());
}
