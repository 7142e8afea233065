// The player reads untidy files on the timeline the engine exports them on: a transport stream whose clock
// jumps plays as one continuous recording, and a file that does not state its length plays to its end.
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/MediaFixtureLayout.h"

#include <gtest/gtest.h>

using namespace playertest;
using platform::CMTimeMakeWithSeconds;

using UntidyPlayback = SilentPlayerTest;

TEST_F(UntidyPlayback, AClockJumpPlaysAsOneContinuousRecording)
{
    auto p = openPlayer(fixture::clockJumpClip());
    ASSERT_TRUE(p);
    EXPECT_NEAR(seconds(p->duration()), 20.0, 0.2);
    // Seeks back and forth across the jump show the second recording's pictures after the first's.
    for (const auto &[time, frame] : {std::pair{15.0, 125}, {3.0, 75}, {12.0, 50}, {19.5, 238}}) {
        p->seekTime(CMTimeMakeWithSeconds(time, 600));
        EXPECT_EQ(fixture::readFrameIndex(snapshot(*p)), frame) << "seek to " << time;
    }
}

TEST_F(UntidyPlayback, AFileWithoutAStatedLengthPlaysToItsEnd)
{
    auto p = openPlayer(fixture::liveWebm());
    ASSERT_TRUE(p);
    EXPECT_NEAR(seconds(p->duration()), 4.0, 0.1);
    p->seekTime(CMTimeMakeWithSeconds(3.5, 600));
    EXPECT_EQ(fixture::readFrameIndex(snapshot(*p)), 88);
}
