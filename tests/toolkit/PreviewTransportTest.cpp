/*
 * Tests the preview transport, which binds a set of playback controls to a PreviewHost's player:
 * two play buttons, a cut progress bar, two time labels, a volume button and a volume slider. Play
 * and pause switch the buttons' selected state and the preview's tick timer, but only once a clip
 * is open. Each tick moves the bar and the labels to the playhead and logs a line unless the
 * controls ask for quiet. Muting swaps the volume images and zeroes the slider. The fixture places
 * every control in a Host's root at fixed frames and sets the slider to 0.5, the value unmuting is
 * expected to bring back.
 */
#include "toolkit/PreviewTransport.h"

#include "controls/PNQButton.h"
#include "controls/RDCutProgressView.h"
#include "controls/RDProgressSlider.h"
#include "controls/TextLabel.h"
#include "media/RDMoviePlayer.h"
#include "model/HelpClass.h"
#include "platform/Log.h"
#include "platform/Timer.h"
#include "services/ResourceService.h"
#include "tests/support/SharedFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/PreviewHost.h"

#include "tests/controls/ControlTestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace controltest;

namespace {

struct PreviewTransportTest : ::testing::Test
{
    PreviewTransportTest()
    {
        // The controls are set before any test call, so play, tick and mute have controls to
        // update.
        transport.setControls({play, trimPlay, bar, left, right, volume, slider});
        slider->setProgress(0.5f);
    }
    // The preview's clip is closed when each test ends.
    ~PreviewTransportTest() override { preview.close(); }

    // The tick counts as running only while the preview has a timer and that timer is valid; pause
    // and stop are expected to invalidate it.
    bool tickRuns() const { return preview.timer() && preview.timer()->isValid(); }

    // Members are built in declaration order, so host exists before the controls parented to
    // host.root, and preview exists before the transport that refers to it.
    Host host{400, 200, Qt::white};
    platform::View *pictureHost = new platform::View(platform::makeRect(0, 100, 160, 90), &host.root);
    PNQButton *play = new PNQButton(platform::makeRect(0, 60, 28, 28), &host.root);
    PNQButton *trimPlay = new PNQButton(platform::makeRect(40, 60, 28, 28), &host.root);
    RDCutProgressView *bar = new RDCutProgressView(platform::makeRect(0, 30, 300, 28), &host.root);
    TextLabel *left = new TextLabel(platform::makeRect(0, 0, 80, 20), &host.root);
    TextLabel *right = new TextLabel(platform::makeRect(300, 0, 80, 20), &host.root);
    PNQButton *volume = new PNQButton(platform::makeRect(100, 60, 28, 28), &host.root);
    RDProgressSlider *slider = new RDProgressSlider(platform::makeRect(140, 66, 110, 16), &host.root);
    PreviewHost preview;
    PreviewTransport transport{preview};
};

} // namespace

TEST_F(PreviewTransportTest, PlayAndPauseDriveBothButtonsAndTheTickAndDoNothingWithoutAPlayer)
{
    // Without an open clip, play does nothing, and the buttons stay unselected.
    transport.play();
    EXPECT_FALSE(transport.isPlaying()) << "no player yet";
    EXPECT_FALSE(play->selected());

    ASSERT_TRUE(preview.open(QString::fromStdString(fixture::longTinyClip()), pictureHost, {}));
    transport.play();
    EXPECT_TRUE(transport.isPlaying());
    EXPECT_TRUE(play->selected());
    EXPECT_TRUE(trimPlay->selected());
    EXPECT_TRUE(tickRuns());

    transport.pause();
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_FALSE(play->selected());
    EXPECT_FALSE(trimPlay->selected());
    EXPECT_FALSE(tickRuns());

    transport.play();
    // stopped() clears the same state as a pause: the playing flag, the button selection and the
    // tick.
    transport.stopped();
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_FALSE(play->selected());
    EXPECT_FALSE(tickRuns());
}

TEST_F(PreviewTransportTest, TickShowsThePlayheadOnTheBarAndTheLabels)
{
    ASSERT_TRUE(preview.open(QString::fromStdString(fixture::longTinyClip()), pictureHost, {}));
    preview.seek(62.0);
    // Events are processed so the seek takes effect before the tick reads the current time.
    TestEnvironment::processEvents();
    {
        platform::LogCapture log;
        transport.tick();
        ASSERT_EQ(log.lines().size(), 1u);
        // rfind with position 0 returns 0 only when the line starts with "player_progress:".
        EXPECT_EQ(log.lines().front().rfind("player_progress:", 0), 0u);
    }
    // A quiet transport (the joiner's) moves the same controls without a line per tick.
    PreviewTransport quiet{preview};
    // The eighth field, false, turns off the log line on each tick.
    quiet.setControls({play, trimPlay, bar, left, right, volume, slider, false});
    platform::LogCapture quietLog;
    quiet.tick();
    EXPECT_TRUE(quietLog.lines().empty());
    const double at = preview.currentTime();
    ASSERT_GT(at, 0);
    // The bar shows currentTime / duration, to within 1e-4.
    EXPECT_NEAR(bar->progress(), at / preview.duration(), 1e-4);
    EXPECT_EQ(left->text(), HelpClass::returnTimeToStr(float(at)));
    EXPECT_EQ(right->text(), HelpClass::returnTimeToStr(float(preview.duration())));
}

TEST_F(PreviewTransportTest, MutingSwapsTheVolumeImagesAndMovesTheSlider)
{
    ASSERT_TRUE(preview.open(QString::fromStdString(fixture::longTinyClip()), pictureHost, {}));
    const QImage closed = ResourceService::imageWithfileName("Cut/btnCloseVolume_Normal.png");
    const QImage open = ResourceService::imageWithfileName("Cut/btnOpenVolume_Normal.png");
    // The two images must differ, or the swap could not be seen.
    ASSERT_NE(closed, open);

    transport.setMuted(true);
    EXPECT_TRUE(transport.isMuted());
    EXPECT_EQ(volume->normalImage(), closed);
    // Muting sets the slider to 0; unmuting returns it to the 0.5 set by the fixture.
    EXPECT_FLOAT_EQ(slider->progress(), 0.0f);

    transport.setMuted(false);
    EXPECT_FALSE(transport.isMuted());
    EXPECT_EQ(volume->normalImage(), open);
    EXPECT_FLOAT_EQ(slider->progress(), 0.5f);
}

TEST_F(PreviewTransportTest, APauseWithAWaitLetsThePlayerRunThatLongFirst)
{
    PreviewTransport::Controls controls{play, trimPlay, bar, left, right, volume, slider};
    controls.tickBeforePlay = true;
    // 50000 microseconds = 50 ms, so pause must take at least 50,000,000 ns before the status
    // changes from the value it had right after play.
    controls.pauseWaitMicroseconds = 50000;
    transport.setControls(controls);
    ASSERT_TRUE(preview.open(QString::fromStdString(fixture::longTinyClip()), pictureHost, {}));
    transport.play();
    EXPECT_TRUE(tickRuns());
    ASSERT_EQ(preview.player()->playerStatus(), 1);
    QElapsedTimer pausing;
    pausing.start();
    transport.pause();
    EXPECT_GE(pausing.nsecsElapsed(), 50'000'000);
    EXPECT_NE(preview.player()->playerStatus(), 1);
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_FALSE(play->selected());
    EXPECT_FALSE(tickRuns());
}
