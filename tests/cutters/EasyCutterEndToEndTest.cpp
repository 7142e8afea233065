/*
 * Drives the easy cutter window end to end on generated clips whose every frame carries its index:
 * cuts get exact times typed into the cut-time panel, the window exports them, and the written
 * files are probed and decoded to check length, first frame and sound. The fixture's helpers build
 * on one another: makeCut uses typeTime, and each test exports through exportAndWait.
 * exportAndWait counts the finish dialogs before clicking, so that each export must add a dialog
 * of its own. The second test opens a new window per case and closes it before the next.
 */
#include "EasyCutterTestWindow.h"

#include "controls/PNQOpenAlert.h"
#include "media/RDMoviePlayer.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "tests/support/FinishDialogWatch.h"
#include "tests/support/MediaFixtureLayout.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Longest wait for an export to finish, 300 s. kFrame below is one frame at 25 fps, 0.04 s, and
// serves as the tolerance on durations.
constexpr int kExportWaitMs = 300000;
constexpr double kFrame = 1.0 / 25;

// 6 s, 160 x 90, 25 fps, with a tone: every frame stamped with its index.
QString sixSeconds()
{
    fixture::Spec spec;
    spec.duration = 6;
    return QString::fromStdString(fixture::sharedFixture("six.mp4", spec));
}

class EasyCutterEndToEnd : public easycuttest::EasyCutterWindowTest
{
protected:
    // Types a time into a group, part by part, and ends the edit as Return does.
    void typeTime(const TimeFieldGroup &group, const QStringList &parts)
    {
        // The group's first four fields get the four parts in order. The window is then asked to
        // end editing on the third field, and refusing fails the test.
        const QList<platform::TextField *> fields = group.fields();
        for (int i = 0; i < 4; ++i)
            fields[i]->setStringValue(parts[i]);
        ASSERT_TRUE(cutter->controlTextShouldEndEditing(fields[2]));
    }

    // Presses CUT, then sets the new cut's exact times in its cut-time panel (modify mode).
    void makeCut(float barStart, float barEnd, const QStringList &start, const QStringList &end)
    {
        cutAt(barStart, barEnd);
        // The new cut is taken to be the last in the list. Entering its row comes before the
        // modify click, which must open the time-change panel.
        const int index = cutter->cutList().count() - 1;
        cutter->rowEntered(cutter->cutItemViews().at(index));
        QTest::mouseClick(cutter->itemModifyBtn(), Qt::LeftButton);
        TestEnvironment::processEvents();
        ASSERT_TRUE(cutter->selectedItemTimeChangeView()->isVisible());
        typeTime(cutter->cutStopGroup(), end);
        typeTime(cutter->cutStartGroup(), start);
        // The second click on the modify button ends modify mode with the typed times.
        QTest::mouseClick(cutter->itemModifyBtn(), Qt::LeftButton);
        TestEnvironment::processEvents();
    }

    void exportAndWait()
    {
        // Remembering the dialog count makes the last wait need a finish dialog from this export,
        // not one left from an earlier run.
        const qsizetype before = m_dialogWatch.texts().size();
        QTest::mouseClick(cutter->startExportBtn(), Qt::LeftButton);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->isStartExport(); }));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !cutter->isStartExport(); }, kExportWaitMs));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_dialogWatch.texts().size() > before; }));
    }

    FinishDialogWatch m_dialogWatch;
};

} // namespace

TEST_F(EasyCutterEndToEnd, TwoCutsBecomeTwoFilesThenARerunAndAMergedFile)
{
    openWith(sixSeconds());
    // The last part is hundredths, so {"00","00","04","50"} is 4.50 s, as the checks below
    // confirm. The bar positions only place the cut roughly.
    makeCut(0.5f, 2.5f, {"00", "00", "01", "00"}, {"00", "00", "02", "00"});
    makeCut(2.5f, 5.0f, {"00", "00", "03", "00"}, {"00", "00", "04", "50"});
    ASSERT_EQ(cutter->cutList().count(), 2);
    ASSERT_FLOAT_EQ(cutter->cutList().cutAt(0)->startTime, 1.0f);
    ASSERT_FLOAT_EQ(cutter->cutList().cutAt(1)->endTime, 4.5f);

    const QString out = cutter->outputPath();
    ASSERT_FALSE(out.isEmpty());
    exportAndWait();
    struct Expected
    {
        QString name;
        double duration;
        int firstFrame;
    };
    // Files are named by start and end time. The first frame is start × 25: 1.0 × 25 = 25 and 3.0
    // × 25 = 75.
    const Expected files[] = {{"000001.00-000002.00.mp4", 1.0, 25}, {"000003.00-000004.50.mp4", 1.5, 75}};
    for (const Expected &e : files) {
        const std::string path = (out + "/" + e.name).toStdString();
        const fixture::ProbeResult probe = fixture::probe(path);
        ASSERT_TRUE(probe.ok) << path << " " << probe.error;
        EXPECT_NEAR(probe.duration, e.duration, kFrame) << path;
        const std::vector<int> frames = fixture::decodeAllFrameIndices(path);
        ASSERT_FALSE(frames.empty()) << path;
        EXPECT_EQ(frames.front(), e.firstFrame) << path;
    }

    // The same cuts again: the names are taken, so each gets "(2)".
    exportAndWait();
    EXPECT_TRUE(QFile::exists(out + "/000001.00-000002.00(2).mp4"));
    EXPECT_TRUE(QFile::exists(out + "/000003.00-000004.50(2).mp4"));

    // Merged: one file of the summed length with sound all through it.
    const QStringList before = QDir(out).entryList(QDir::Files);
    // The merge button must end up selected before the export, or the cuts would again be written
    // as separate files.
    QTest::mouseClick(cutter->merageBtn(), Qt::LeftButton);
    TestEnvironment::processEvents();
    ASSERT_TRUE(cutter->merageBtn()->selected());
    exportAndWait();
    // Removing every earlier name leaves only what this export wrote.
    QStringList added = QDir(out).entryList(QDir::Files);
    for (const QString &name : before)
        added.removeAll(name);
    ASSERT_EQ(added.size(), 1) << added.join(",").toStdString();
    const std::string merged = (out + "/" + added.first()).toStdString();
    EXPECT_TRUE(added.first().endsWith(".mp4"));
    const fixture::ProbeResult probe = fixture::probe(merged);
    ASSERT_TRUE(probe.ok) << probe.error;
    // 1.0 s + 1.5 s = 2.5 s, with two frames of tolerance for the join.
    EXPECT_NEAR(probe.duration, 2.5, 2 * kFrame);
    const std::vector<double> levels = fixture::audioRmsWindows(merged, 0.25);
    // 2.5 s in 0.25 s windows gives 10; the loop skips the last window, which may be partial.
    ASSERT_GE(levels.size(), 9u);
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        EXPECT_GT(levels[i], 0.05) << "silent window " << i;
    const std::vector<int> frames = fixture::decodeAllFrameIndices(merged);
    ASSERT_FALSE(frames.empty());
    // The merged file starts with the first cut's first frame, 1.0 × 25 = 25.
    EXPECT_EQ(frames.front(), 25);
}

// At a cut's start the preview shows the picture the cut's file starts with: the first at or after the
// start, also between two pictures and when the picture starts a little after the sound.
TEST_F(EasyCutterEndToEnd, TheCutsFirstPictureIsTheSameInThePreviewAndInTheFile)
{
    fixture::Spec late;
    late.duration = 4;
    late.videoCodec = "libx265";
    late.audioOffset = -0.023; // the sound starts 0.023 s before the picture
    const struct
    {
        QString path;
        QStringList start;
        int frame;
    } cases[] = {
        {sixSeconds(), {"00", "00", "01", "15"}, 29}, // 1.15 s lies between frames 28 and 29
        {QString::fromStdString(fixture::sharedFixture("late-hevc.mkv", late)), {"00", "00", "02", "00"}, 50},
    };
    // The second case expects frame 2.00 × 25 = 50, even though its sound starts before its
    // picture.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        openWith(c.path);
        typeTime(cutter->rangeStartGroup(), c.start);
        QTest::mouseClick(cutter->cutStartBtn(), Qt::LeftButton);
        TestEnvironment::processEvents();
        ASSERT_EQ(cutter->cutList().count(), 1);

        RDMoviePlayer &player = *cutter->preview().player();
        ASSERT_TRUE(player.waitUntilDrawn(5000));
        int w = 160, h = 90;
        std::vector<uint8_t> bgra(size_t(w) * h * 4);
        ASSERT_TRUE(player.Snapshot(&w, &h, bgra.data()));
        fixture::Image shown(w, h);
        // BGRA to RGB: red (k = 0) comes from byte 2, green from byte 1, blue from byte 0.
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < 3; ++k)
                shown.rgb[size_t(i) * 3 + k] = bgra[size_t(i) * 4 + 2 - k];
        EXPECT_EQ(fixture::readFrameIndex(shown), c.frame) << "the preview";

        const QString out = cutter->outputPath();
        const QStringList before = QDir(out).entryList(QDir::Files);
        exportAndWait();
        QStringList added = QDir(out).entryList(QDir::Files);
        for (const QString &name : before)
            added.removeAll(name);
        ASSERT_EQ(added.size(), 1);
        const std::vector<int> frames =
            fixture::decodeAllFrameIndices((out + "/" + added.first()).toStdString());
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front(), c.frame) << "the file";
        // Closing the window and running deferred deletes lets the next case open a fresh window.
        cutter->close();
        TestEnvironment::processDeferredDeletes();
    }
}
