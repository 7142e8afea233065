#include "toolkit/FrameCapture.h"

#include "media/RDMoviePlayer.h"
#include "model/SimpleData.h"
#include "platform/View.h"
#include "tests/support/MarkerBounds.h"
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

// Pixels 4:3 wide (120 x 90 shown 160 x 90, as a 16:9 DVD stores 720 x 576): the list tools' capture and
// the file list's thumbnail are the picture at its shape on screen, the thumbnail filled to its edges
// (no bars), its marker square of the file's pixels 4:3 wide as the players show it.
TEST(FrameCapture, PixelsThatAreNotSquareAreCapturedAndThumbnailedAtTheShapeShown)
{
    const SourceProbe::Batch batch = SourceProbe::probeAll(
        {QString::fromStdString(fixture::sharedFixture("capture-wide-pixels.mp4", fixture::widePixelsSpec()))},
        std::nullopt);
    ASSERT_EQ(batch.accepted.size(), 1);
    const SimpleData &clip = *batch.accepted[0];
    EXPECT_EQ(FrameCapture::getVideoSizeForTrack(clip), (platform::Size{160, 90}));

    const QImage thumbnail = clip.thumbImage();
    ASSERT_EQ(thumbnail.size(), QSize(320, 180));
    for (int y : {3, 176})
        EXPECT_GT(thumbnail.pixelColor(160, y).lightness(), 60) << "row " << y << " is picture, not a bar";

    platform::View host(platform::makeRect(0, 0, 320, 240));
    PreviewHost preview;
    ASSERT_TRUE(preview.open(clip.path(), &host, {}));
    const QString folder = QString::fromStdString(fixture::freshFolder());
    const QImage written(FrameCapture::capture(*preview.player(), FrameCapture::getVideoSizeForTrack(clip),
                                               folder, QDateTime(QDate(2026, 2, 1), QTime(9, 0, 0)), {}));
    EXPECT_EQ(written.size(), QSize(160, 90));
    for (const QImage &picture : {thumbnail, written}) {
        const QRect marker = markerBounds(picture);
        ASSERT_FALSE(marker.isEmpty());
        EXPECT_NEAR(double(marker.width()) / marker.height(), 4.0 / 3.0, 0.15) << picture.width();
    }
}
