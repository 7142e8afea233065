#include "toolkit/FrameCapture.h"

#include "media/RDMoviePlayer.h"
#include "model/SimpleData.h"
#include "platform/View.h"
#include "tests/support/SharedFixtures.h"
#include "toolkit/PreviewHost.h"
#include "toolkit/SourceProbe.h"

#include <QDateTime>
#include <QImage>

#include <gtest/gtest.h>

// A clip a phone filmed upright: stored 320 x 180 with a quarter turn, shown 180 x 320. Its capture is
// the picture as shown; a file without pictures has no size to capture.
TEST(FrameCapture, AListToolsCaptureIsThePictureAsShown)
{
    fixture::Spec upright;
    upright.width = 320;
    upright.height = 180;
    upright.displayRotation = 90;
    fixture::Spec sound;
    sound.hasVideo = false;
    const SourceProbe::Batch batch =
        SourceProbe::probeAll({QString::fromStdString(fixture::sharedFixture("capture-upright.mp4", upright)),
                               QString::fromStdString(fixture::sharedFixture("capture-sound.m4a", sound))},
                              std::nullopt);
    ASSERT_EQ(batch.accepted.size(), 2);
    const SimpleData &clip = *batch.accepted[0];
    EXPECT_EQ(FrameCapture::getVideoSizeForTrack(clip), (platform::Size{180, 320}));
    EXPECT_EQ(FrameCapture::getVideoSizeForTrack(*batch.accepted[1]), platform::Size{});

    platform::View host(platform::makeRect(0, 0, 320, 240));
    PreviewHost preview;
    ASSERT_TRUE(preview.open(clip.path(), &host, {}));
    const QString folder = QString::fromStdString(fixture::freshFolder()) + QStringLiteral("/made/here");
    const QString written = FrameCapture::capture(*preview.player(), FrameCapture::getVideoSizeForTrack(clip),
                                                  folder, QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9)), {});
    EXPECT_EQ(written, folder + QStringLiteral("/2026-01-31_14-05-09.png"));
    EXPECT_EQ(QImage(written).size(), QSize(180, 320));
}
