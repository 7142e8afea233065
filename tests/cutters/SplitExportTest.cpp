// The split run as the engine sees it (recording engine): one conversion per piece with the size limit
// where the mode asks, pieces that follow where the engine says the previous one ended, set-up failures
// and the finish dialog.
#include "tests/cutters/SplitterWindow.h"

#include "controls/NSProgressView.h"
#include "cutters/SplitExport.h"
#include "model/HelpClass.h"
#include "platform/Format.h"
#include "platform/TextField.h"
#include "services/LanguageService.h"
#include "tests/support/RecordingEngine.h"
#include "toolkit/ExportFailureText.h"

#include <cmath>

namespace {

std::vector<std::string> cuts()
{
    return RecordingEngine::only({"cut"});
}

} // namespace

class SplitExportTest : public SplitterWindowTest
{
protected:
    // Starts a run and waits for its end.
    void runToEnd()
    {
        click(splitter->startExportBtn());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !splitter->exportRun().isRunning(); }));
        TestEnvironment::processEvents();
    }
};

TEST_F(SplitExportTest, SizeModeLimitsEveryPieceAndGoesOnWhereTheEngineStopped)
{
    openWith(twelveSecondClip());
    RecordingEngine::Installed engine;
    // Four equal parts of 12 s, in size mode with the 2 MB entry: every job carries 2,097,152 bytes.
    splitter->limiteachAverageSegmentAction();
    splitter->averageTextField()->setStringValue("4");
    click(splitter->splitBtn());
    const QList<double> P = points();
    splitter->limiteachFilesizeSegmentAction(); // clears the markers...
    for (double p : P.mid(0, P.size() - 1))
        splitter->playerSlider()->addSplitItemTime(float(p)); // ...so put them back
    splitter->split_sizepopBtn()->chooseItemAtIndex(1);

    const int64_t D = std::llround(splitter->preview().duration() * 1e6);
    auto at = [D](float p) { return static_cast<int64_t>(double(D) * double(p)); };
    // The second piece ends 1 s early, the last one 0.5 s early: the third starts where the second
    // ended, and one more piece takes the rest.
    RecordingEngine::endTimes = {at(0.25f), at(0.5f) - 1000000, at(0.75f), D - 500000, D};
    runToEnd();

    auto cut = [](int64_t a, int64_t b) { return "cut " + std::to_string(a) + " " + std::to_string(b); };
    EXPECT_EQ(cuts(), std::vector<std::string>({cut(0, at(0.25f)), cut(at(0.25f), at(0.5f)),
                                                cut(at(0.5f) - 1000000, at(0.75f)), cut(at(0.75f), D),
                                                cut(D - 500000, D)}));
    EXPECT_EQ(RecordingEngine::count("limitFileSize 2097152"), 5);
    EXPECT_EQ(files(), QStringList({"fixture-twelve-split1.mp4", "fixture-twelve-split2.mp4",
                                    "fixture-twelve-split3.mp4", "fixture-twelve-split4.mp4",
                                    "fixture-twelve-split5.mp4"}));
    EXPECT_EQ(dialogTexts, QStringList({"Splitfinishedstring"}));
}

TEST_F(SplitExportTest, WithoutAPointNothingIsWrittenAndOtherModesSetNoLimit)
{
    openWith(twelveSecondClip());
    RecordingEngine::Installed engine;
    // Time mode before the split button: no point, so no split (one whole copy would not be one).
    TestEnvironment::scriptedPanels().answerAlert(0);
    click(splitter->startExportBtn());
    EXPECT_FALSE(splitter->exportRun().isRunning());
    ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), 1);
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().first().informativeText,
              LanguageService::localizedStringForKey("splitNoPointString"));
    EXPECT_TRUE(RecordingEngine::recorded().empty());
    EXPECT_TRUE(files().isEmpty());

    splitter->limiteachAverageSegmentAction();
    splitter->averageTextField()->setStringValue("2");
    click(splitter->splitBtn());
    runToEnd();
    EXPECT_EQ(RecordingEngine::count("cut"), 2);
    EXPECT_EQ(RecordingEngine::count("limitFileSize"), 0);
    EXPECT_EQ(RecordingEngine::count("endTime"), 0);
    EXPECT_EQ(RecordingEngine::only({"vcodec", "acodec", "frameSize", "videoBitrate"}).size(), 0u);
    EXPECT_EQ(files(), QStringList({"fixture-twelve-split1.mp4", "fixture-twelve-split2.mp4"}));
    EXPECT_FLOAT_EQ(splitter->exportProgressView()->progress(), 1.0f);
}

TEST_F(SplitExportTest, TimeModePiecesEndOnWholeSteps)
{
    openWith(twelveSecondClip());
    click(splitter->splitBtn()); // a point every 5 s
    RecordingEngine::Installed engine;
    runToEnd();
    // 5 / 12 and 10 / 12 have no exact binary form; the pieces still end on the microsecond of the step.
    const int64_t D = std::llround(splitter->preview().duration() * 1e6);
    EXPECT_EQ(cuts(), std::vector<std::string>(
                          {"cut 0 5000000", "cut 5000000 10000000", "cut 10000000 " + std::to_string(D)}));
}

TEST_F(SplitExportTest, APieceThatFailsEndsTheRunWithItsCauseAndNamesWhatWasWritten)
{
    openWith(twelveSecondClip());
    click(splitter->splitBtn()); // three pieces: 0-5 s, 5-10 s, 10 s to the end
    const double end = splitter->preview().duration();
    auto piece = [](double from, double to) {
        return HelpClass::returnTimeToStr(float(from)) + QStringLiteral(" – ") +
               HelpClass::returnTimeToStr(float(to));
    };
    auto text = [](const char *key) {
        return LanguageService::localizedStringForKey(QString::fromLatin1(key));
    };
    struct Case
    {
        const char *what;
        int outputResult;
        std::vector<int> startResults;
        int cause;
        int starts;
        QStringList written;
        QStringList notWritten;
    };
    const std::vector<Case> cases = {
        {"the first piece's folder refuses it",
         MEDIA_ERR_OUTPUT,
         {},
         MEDIA_CAUSE_FOLDER_NOT_WRITABLE,
         0,
         {},
         {piece(0, 5), piece(5, 10), piece(10, end)}},
        {"the disk fills during the second piece",
         MEDIA_OK,
         {MEDIA_OK, MEDIA_ERR_OUTPUT},
         MEDIA_CAUSE_DISK_FULL,
         2,
         {"fixture-twelve-split1.mp4"},
         {piece(5, 10), piece(10, end)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &file : files())
            QFile::remove(folder + QLatin1Char('/') + file);
        RecordingEngine::Installed engine;
        RecordingEngine::idleCores = 1; // one piece at a time
        RecordingEngine::outputResult = c.outputResult;
        RecordingEngine::startResults = c.startResults;
        RecordingEngine::errorCause = c.cause;
        const qsizetype alertsBefore = TestEnvironment::scriptedPanels().alerts().size();
        TestEnvironment::scriptedPanels().answerAlert(0);
        runToEnd();
        EXPECT_EQ(RecordingEngine::count("start"), c.starts);
        EXPECT_EQ(RecordingEngine::count("close"), RecordingEngine::count("create")) << "every job is closed";
        ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), alertsBefore + 1);
        QString expected =
            "error:-4\n" +
            text(c.cause == MEDIA_CAUSE_DISK_FULL ? "causeDiskFullString" : "causeFolderNotWritableString") +
            "\n" + platform::qformat(text("outputsSummaryString"), int(c.written.size()), 3);
        if (!c.written.isEmpty())
            expected += "\n" + platform::qformat(text("outputsWrittenString"),
                                                 ExportFailureText::nameList(c.written));
        expected += "\n" + platform::qformat(text("outputsNotWrittenString"),
                                             ExportFailureText::nameList(c.notWritten));
        EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().last().informativeText, expected);
        EXPECT_EQ(files(), c.written);
        EXPECT_TRUE(dialogTexts.isEmpty());
        EXPECT_TRUE(splitter->addfileBtn()->isEnabled());
    }
}

TEST_F(SplitExportTest, ALimitThatHoldsNothingFailsInsteadOfAddingPiecesForEver)
{
    openWith(twelveSecondClip());
    RecordingEngine::Installed engine;
    splitter->limiteachFilesizeSegmentAction();
    RecordingEngine::endTimes = {0}; // the only piece wrote nothing of the source
    TestEnvironment::scriptedPanels().answerAlert(0);
    runToEnd();
    EXPECT_EQ(RecordingEngine::count("start"), 1);
    ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), 1);
    EXPECT_TRUE(TestEnvironment::scriptedPanels().alerts().first().informativeText.startsWith(
        QStringLiteral("error:-6\n")));
}

TEST_F(SplitExportTest, ARunAfterACancelledOneNumbersOnFromTheHighestFile)
{
    openWith(twelveSecondClip());
    // What a cancel with pieces side by side leaves: the third piece was running and was removed.
    for (const char *name :
         {"fixture-twelve-split1.mp4", "fixture-twelve-split2.mp4", "fixture-twelve-split4.mp4"}) {
        QFile file(folder + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    click(splitter->splitBtn()); // three pieces, side by side
    RecordingEngine::Installed engine;
    runToEnd();
    EXPECT_EQ(files(), QStringList({"fixture-twelve-split1.mp4", "fixture-twelve-split2.mp4",
                                    "fixture-twelve-split4.mp4", "fixture-twelve-split5.mp4",
                                    "fixture-twelve-split6.mp4", "fixture-twelve-split7.mp4"}));
    EXPECT_EQ(RecordingEngine::only({"output"}),
              std::vector<std::string>({"output " + (folder + "/fixture-twelve-split5.mp4").toStdString(),
                                        "output " + (folder + "/fixture-twelve-split6.mp4").toStdString(),
                                        "output " + (folder + "/fixture-twelve-split7.mp4").toStdString()}));
}

TEST(SplitExport, SizeLimitCountsMebibytes)
{
    EXPECT_EQ(SplitExport::sizeLimitBytes(2), 2097152);
    EXPECT_EQ(SplitExport::sizeLimitBytes(0.5f), 524288);
    EXPECT_EQ(SplitExport::sizeLimitBytes(0), 0);
    EXPECT_EQ(SplitExport::sizeLimitBytes(-1), 0);
}
