// Snapshots of the shown frame into the output folder, and the rotate panel's reset.
#include "tests/editor/LoadedEditor.h"

#include "services/LanguageService.h"
#include "editor/tools/RDUICliper.h"
#include "model/FileData.h"
#include "model/SimpleData.h"
#include "model/SubtitleParam.h"
#include "model/WaterParam.h"
#include "tests/support/MarkerBounds.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

using namespace editortest;

// The fixture adds nothing of its own; LoadedEditorTest's TearDown closes the window and resets
// the scripted panels, so the alert lists checked below hold only this test's alerts.
class EditorSnapshotTest : public LoadedEditorTest
{
};

TEST_F(EditorSnapshotTest, RotatedClipGivesAPortraitPictureAndNeverOverwrites)
{
    openWith(smallClip()); // 160 x 90
    // A quarter turn swaps the sides, so the 160 x 90 clip is expected at 90 x 160 once the view
    // has been refreshed.
    editor->rotateTool().setPlayerRotateAngle(90);
    editor->refreshPlayerView();
    ASSERT_EQ(editor->getVideoSizeForTrack(), (platform::Size{90, 160}));
    const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8, 9));
    // Both snapshots get the same fixed stamp, so the second name cannot differ by time and has to
    // take the "(2)" ending instead of overwriting the first file.
    editor->setSnapshotClock([stamp] { return stamp; });
    // A folder that does not exist yet is made.
    const QString folder = editor->outputPath();
    // Deleting the folder first makes the first snapshot create it.
    QDir(folder).removeRecursively();

    const QString first = editor->actionCarameraBtn();
    const QString second = editor->actionCarameraBtn();
    // The stamp is written as year-month-day, an underscore, then hour-minute-second joined by
    // dashes.
    EXPECT_EQ(first, folder + "/2024-05-06_07-08-09.png");
    EXPECT_EQ(second, folder + "/2024-05-06_07-08-09(2).png");
    for (const QString &path : {first, second}) {
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull()) << path.toStdString();
        EXPECT_EQ(picture.size(), QSize(90, 160));
        // The fixture's marked corner is top-left; turned clockwise it sits top-right.
        const QColor corner = picture.pixelColor(85, 5);
        // A strong green with little red is taken as the marker's colour.
        EXPECT_GT(corner.green(), 150);
        EXPECT_LT(corner.red(), 100);
    }
    // A failed write would leave an alert here, so an empty list means both files were written.
    EXPECT_TRUE(TestEnvironment::scriptedPanels().alerts().isEmpty());
}

// Pixels 4:3 wide (120 x 90 shown 160 x 90, as a 16:9 DVD stores 720 x 576 shown 1024 x 576): the
// snapshot is the picture as the preview shows it, its height kept and its width scaled, so the marker
// square of the file's pixels comes out 4:3 wide; turned a quarter, 90 x 120 pixels 3:4 wide come 68 x 120.
TEST_F(EditorSnapshotTest, PixelsThatAreNotSquareAreWrittenAtTheShapeShown)
{
    openWith(QString::fromStdString(fixture::sharedFixture("snapshot-wide-pixels.mp4", fixture::widePixelsSpec())));
    // The two rows are the expected sizes: 160 x 90 unturned, and for the quarter turn 90 file
    // pixels scaled by 3/4 give 67.5, written as 68, with the 120 height kept.
    const struct
    {
        int rotation;
        QSize written;
    } cases[] = {{0, QSize(160, 90)}, {90, QSize(68, 120)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rotation);
        editor->rotateTool().setPlayerRotateAngle(c.rotation);
        editor->refreshPlayerView();
        // The snapshot is only taken once the player reports a drawn frame after the new rotation.
        ASSERT_TRUE(editor->rdPlayer()->waitUntilDrawn(10000));
        const QImage picture(editor->actionCarameraBtn());
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.written);
        // The marker's shape is measured only in the unturned picture.
        if (c.rotation == 0) {
            const QRect marker = markerBounds(picture);
            ASSERT_FALSE(marker.isEmpty());
            // A square in file pixels widened by 4/3 should measure about 1.33; the 0.15 allows
            // for edge rounding.
            EXPECT_NEAR(double(marker.width()) / marker.height(), 4.0 / 3.0, 0.15);
        }
    }
    EXPECT_TRUE(TestEnvironment::scriptedPanels().alerts().isEmpty());
}

TEST_F(EditorSnapshotTest, ChosenFormatDecidesTheFile)
{
    openWith(smallClip());
    // All three files share one stamp but have different suffixes, so none gets a "(2)" name.
    editor->setSnapshotClock([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    const struct
    {
        QString title;
        const char *suffix;
        const char *format;
    } cases[] = {{QStringLiteral("bmp"), "bmp", "bmp"},
                 {QStringLiteral("jpg"), "jpg", "jpeg"},
                 {QStringLiteral("png"), "png", "png"}};
    for (const auto &c : cases) {
        // The pop-up item is looked up by its title, so the test does not depend on the order of
        // the items.
        const int index = editor->coverStylePopBtn()->indexOfItemWithTitle(c.title);
        ASSERT_GE(index, 0);
        // Opening the pop-up shows it, and choosing an item hides it again.
        editor->picStyleBtnAction();
        EXPECT_FALSE(editor->coverStylePopBtn()->isHidden());
        editor->picstyleAction(index);
        EXPECT_TRUE(editor->coverStylePopBtn()->isHidden());
        // After a choice the volume button's left edge must meet the format button's right edge.
        EXPECT_EQ(editor->volumeBtn()->frame().minX(), editor->picStyleBtn()->frame().maxX());
        const QString path = editor->actionCarameraBtn();
        EXPECT_EQ(QFileInfo(path).suffix(), QString::fromLatin1(c.suffix));
        QImageReader reader(path);
        // Qt reports the written format under its own names, "jpeg" for the jpg choice.
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        EXPECT_EQ(reader.size(), QSize(160, 90));
    }
}

TEST_F(EditorSnapshotTest, FailedWriteIsReported)
{
    openWith(smallClip());
    // The output folder's place is taken by a file, so nothing can be written into it.
    const QString folder = editor->outputPath();
    QDir(folder).removeRecursively();
    // An empty file is put where the folder should be, so the folder cannot be made or written
    // into.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The alert's answer is queued before the snapshot, because the alert comes up during the
    // call.
    TestEnvironment::scriptedPanels().answerAlert(0);
    // A failed write returns an empty path.
    EXPECT_TRUE(editor->actionCarameraBtn().isEmpty());
    ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), 1);
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts()[0].informativeText,
              LanguageService::localizedStringForKey("snapshotSaveFailedString"));
    // Removing the blocking file lets the output folder be made again.
    QFile::remove(folder);
}

TEST_F(EditorSnapshotTest, RotateResetReturnsToTheUntouchedPicture)
{
    openWith(smallClip(), EditVideoWindowController::ToolRotate);
    editor->rotateTool().setPlayerRotateAngle(90);
    editor->refreshPlayerView();
    editor->rotateTool().setHFlip(1);
    editor->rotateTool().setVFlip(1);
    // This crop lies inside the turned 90 x 160 picture.
    editor->cropTool().setEditVideoClipRect(platform::makeRect(2, 8, 80, 140));
    editor->setWaterMarkList({std::make_shared<WaterParam>(), std::make_shared<WaterParam>()});
    editor->subtitleParam()->setSubtitlePath(QStringLiteral("/tmp/some.srt"));
    // The text field may not exist yet under the rotate tool, hence the guard.
    if (editor->watermarkTool().waterContentTextField())
        editor->watermarkTool().waterContentTextField()->setStringValue(QStringLiteral("typed"));
    ASSERT_EQ(editor->videoSize(), (platform::Size{90, 160}));

    editor->resetRotateTouchUp();
    // Straight after the call nothing has been reset yet; the reset only runs once pending events
    // have been processed.
    EXPECT_EQ(editor->rotateTool().playerRotateAngle(), 90) << "the reset runs one turn later";
    TestEnvironment::processEvents();

    EXPECT_EQ(editor->rotateTool().playerRotateAngle(), 0);
    EXPECT_EQ(editor->rotateTool().hFlip(), 0);
    EXPECT_EQ(editor->rotateTool().vFlip(), 0);
    const RECT m = editor->cropTool().convertCropSize();
    // After the reset the four crop margins must add up to 0.
    EXPECT_EQ(m.left + m.top + m.right + m.bottom, 0);
    EXPECT_EQ(editor->videoSize(), (platform::Size{160, 90}));
    EXPECT_EQ(editor->cropTool().editVideoClipRect(), platform::makeRect(0, 0, 160, 90));
    EXPECT_TRUE(editor->waterMarkList().isEmpty());
    EXPECT_EQ(editor->waterParam()->waterType(), 1);
    ASSERT_TRUE(editor->watermarkTool().waterContentTextField());
    EXPECT_EQ(editor->watermarkTool().waterContentTextField()->stringValue(),
              LanguageService::localizedStringForKey("watermarkstringValue"));
    EXPECT_EQ(editor->waterParam()->waterText(),
              LanguageService::localizedStringForKey("watermarkstringValue"));
    EXPECT_TRUE(editor->subtitleParam()->subtitlePath().isEmpty());
    // The overlay shows what the file gets: the whole picture.
    EXPECT_NEAR(editor->cliper()->getclipRect().width(), 160, 0.01);
    EXPECT_NEAR(editor->cliper()->getclipRect().height(), 90, 0.01);
    EXPECT_EQ(editor->subtitlePopUpBtn()->indexOfSelectedItem(), 0) << "the pop-up names no file";
    // The player shows the unturned picture again.
    std::vector<uint8_t> buffer(160 * 160 * 4);
    int w = 160, h = 160;
    ASSERT_TRUE(editor->rdPlayer()->Snapshot(&w, &h, buffer.data()));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 90);
}

} // namespace
