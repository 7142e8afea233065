// The batch cutter as a user drives it: opened from the launcher's registry, files added through the
// open panel, ranges chosen in the window, Start clicked; the outputs are probed with ffprobe and
// decoded. Also the range given to all files, reset, refused files, a failing file and a cancel.
#include "cutters/BatchCutterRegistration.h"
#include "cutters/BatchCutterWindowController.h"
#include "toolkit/ClipListEditor.h"
#include "toolkit/ExportFailureText.h"

#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "controls/RDProgressSlider.h"
#include "controls/RDTextField.h"
#include "controls/TextLabel.h"
#include "media/MediaEngine.h"
#include "media/RDMoviePlayer.h"
#include "model/FileData.h"
#include "model/HelpClass.h"
#include "model/SimpleData.h"
#include "platform/Application.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/PopUpButton.h"
#include "platform/Stepper.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "tests/cutters/SideBySideRun.h"
#include "tests/support/FinishDialogWatch.h"
#include "tests/support/LoudestSound.h"
#include "tests/support/MediaFixture.h"
#include "tests/support/MediaFixtureLayout.h"
#include "tests/support/ProbeDecoder.h"
#include "tests/support/ProbeTool.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/SharedFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/JoinnerCell.h"
#include "toolkit/OutputFolderChooser.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <map>
#include <set>
#include <vector>

namespace {

constexpr int kExportWaitMs = 300000;

// The names as a failure alert lists them.
QString names(const QStringList &list)
{
    return ExportFailureText::nameList(list);
}

QString text(const char *key)
{
    return LanguageService::localizedStringForKey(key);
}

// A 4 s clip, 160 x 90, 25 fps, a key frame every second, every frame stamped with its index; copied
// into `folder` as `name`.
QString clipIn(const QString &folder, const QString &name)
{
    fixture::Spec spec;
    spec.duration = 4;
    const QString source = QString::fromStdString(fixture::sharedFixture("four.mp4", spec));
    const QString path = folder + "/" + name;
    QFile::copy(source, path);
    return path;
}

int stampAt(const QString &path, double seconds)
{
    const auto frame = fixture::decodeFrameAt(path.toStdString(), seconds);
    return frame ? fixture::readFrameIndex(*frame) : -1;
}

class BatchCutterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerBatchCutterWindowClass();
        auto *controller = platform::WindowController::create(QStringLiteral("BatchCutterWindowController"));
        cutter = qobject_cast<BatchCutterWindowController *>(controller);
        ASSERT_NE(cutter, nullptr);
        controller->makeKeyAndOrderFront();
        TestEnvironment::processEvents();
        alertsBefore = TestEnvironment::scriptedPanels().alerts().size();
    }
    void TearDown() override
    {
        if (cutter && !cutter->isClosed())
            cutter->close();
        TestEnvironment::processDeferredDeletes();
        TestEnvironment::scriptedPanels().reset();
    }

    void add(const QStringList &paths)
    {
        TestEnvironment::scriptedPanels().answerOpenPanel(paths);
        cutter->addFileAction();
        TestEnvironment::processEvents();
    }
    // "Other…" in the folder pop-up, answered with `folder`.
    void chooseOutputFolder(const QString &folder)
    {
        TestEnvironment::scriptedPanels().answerFolderPanel(folder);
        cutter->folderChooser()->popUpButton()->chooseItemAtIndex(OutputFolderChooser::Other);
        ASSERT_EQ(cutter->outputPath(), folder);
    }
    // Clicks row `row`; the preview and the range controls load that file.
    void selectRow(int row)
    {
        QTest::mouseClick(cutter->fileListTableView()->cells().at(row), Qt::LeftButton);
        TestEnvironment::processEvents();
        ASSERT_EQ(cutter->fileListTableView()->selectedRow(), row);
    }
    struct Range
    {
        int64_t start, stop;
        bool remove; // the range is deleted, the rest kept
    };
    // Gives each listed file its range through its row, as the user does.
    void setRanges(const std::vector<Range> &ranges)
    {
        for (int i = 0; i < int(ranges.size()); ++i) {
            selectRow(i);
            SimpleData &clip = *cutter->fileList()->at(i);
            clip.setCutTimeRange_start(ranges[i].start);
            clip.setCutTimeRange_stop(ranges[i].stop);
            if (ranges[i].remove)
                cutter->unSelectTimeBtn()->actioniconBtn();
        }
    }
    void clickStart()
    {
        QTest::mouseClick(cutter->startJoinnerBtn(), Qt::LeftButton);
        TestEnvironment::processEvents();
    }
    void waitForTheEnd()
    {
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return !cutter->convertstart() && !cutter->runningChain(); }, kExportWaitMs));
        TestEnvironment::processEvents();
    }
    QList<platform::AlertRequest> newAlerts() const
    {
        return TestEnvironment::scriptedPanels().alerts().mid(alertsBefore);
    }
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QPointer<BatchCutterWindowController> cutter;
    FinishDialogWatch dialogs;
    qsizetype alertsBefore = 0;
    const QString sources = QString::fromStdString(fixture::freshFolder());
};

TEST(BatchCutterRange, ApplyToAllHoldsTheBarsRangeWithinEachFile)
{
    struct Case
    {
        float start, stop; // the selected range, seconds
        float duration;
        int64_t expectStart, expectStop;
    };
    const std::vector<Case> cases = {
        {10, 40, 20, 10000000, 20000000},     // longer than the file: the start kept, the end at the end
        {10, 40, 35, 10000000, 35000000},     // runs past the end: the same
        {10, 40, 60, 10000000, 40000000},     // fits: as it is
        {10, 40, 30, 10000000, 30000000},     // ends exactly at the end
        {10.5f, 600, 60, 10500000, 60000000}, // a 1-minute file among 10-minute ones
        {10, 40, 8, 0, 8000000},              // starts past the end, longer than the file: all of it
        {50, 55, 30, 25000000, 30000000},     // starts past the end: its length at the end
    };
    for (const Case &c : cases) {
        const auto r = ClipListEditor::fittedRange(c.start, c.stop, c.duration);
        EXPECT_EQ(r.start, c.expectStart) << c.start << " " << c.duration;
        EXPECT_EQ(r.stop, c.expectStop) << c.start << " " << c.duration;
    }
}

TEST_F(BatchCutterWindowTest, HelpPanelUntilFilesAreAddedAndAnAddOfRefusedFilesKeepsIt)
{
    EXPECT_FALSE(cutter->contentNoFileView()->isHidden());
    const QString bad1 = sources + "/bad1.mp4", bad2 = sources + "/bad2.mov";
    ASSERT_TRUE(fixture::makeGarbageFile(bad1.toStdString(), 4096));
    ASSERT_TRUE(fixture::makeGarbageFile(bad2.toStdString(), 4096));
    TestEnvironment::scriptedPanels().answerAlert(0);
    add({bad1, bad2});
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts()[0].informativeText, text("nonsupportfilesstringValue") + "bad1.mp4,bad2.mov");
    EXPECT_FALSE(cutter->contentNoFileView()->isHidden()) << "nothing was added";
    EXPECT_TRUE(cutter->cutProgressView()->disable());

    const QString good = clipIn(sources, "good.mp4");
    TestEnvironment::scriptedPanels().answerAlert(0);
    add({bad1, good});
    EXPECT_EQ(newAlerts().last().informativeText, text("nonsupportfilesstringValue") + "bad1.mp4");
    ASSERT_EQ(cutter->fileList()->size(), 1);
    EXPECT_TRUE(cutter->contentNoFileView()->isHidden());
    EXPECT_EQ(cutter->fileList()->at(0)->cutTimeRange_stop(), 4000000)
        << "the range starts as the whole file";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));

    cutter->removeAction();
    EXPECT_FALSE(cutter->contentNoFileView()->isHidden());
    EXPECT_TRUE(cutter->cutProgressView()->disable());
    EXPECT_EQ(cutter->trim().startGroup().fields()[2]->stringValue(), QStringLiteral("00"));
    EXPECT_EQ(cutter->preview().player(), nullptr);
}

// The help panel's heading and three steps, in every language: each text whole (wrapped where long),
// top down without overlapping, inside the box and above the mail row; the mail icon acts one main-queue
// turn after its click.
TEST(BatchCutterHelpPanel, EveryTextIsWholeInEveryLanguageAndTheMailIconOpensAMail)
{
    struct BackToTheDefaultLanguage
    {
        ~BackToTheDefaultLanguage()
        {
            platform::UserDefaults::standard().remove(QStringLiteral("AppLanguage"));
            LanguageService::setLanguage();
        }
    } backToTheDefaultLanguage;
    registerBatchCutterWindowClass();
    for (int language = 0; language < 9; ++language) {
        platform::UserDefaults::standard().setValue(QStringLiteral("AppLanguage"), language);
        LanguageService::setLanguage();
        SCOPED_TRACE(LanguageService::currentLanguageFolder().toStdString());
        QPointer<BatchCutterWindowController> cutter = qobject_cast<BatchCutterWindowController *>(
            platform::WindowController::create(QStringLiteral("BatchCutterWindowController")));
        ASSERT_TRUE(cutter);
        cutter->makeKeyAndOrderFront();
        TestEnvironment::processEvents();

        const std::pair<QLabel *, QString> paragraphs[] = {
            {cutter->gettingstatedlabel(), text("batch_desc")},
            {cutter->joinner_descLabel1(), "1." + text("batch_desc1")},
            {cutter->joinner_descLabel3(), "2." + text("batch_desc2")},
            {cutter->joinner_descLabel4(), "3." + text("batch_desc3")},
        };
        const QWidget *box = cutter->contentNofileTishiView();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        const QRect mailRow =
            cutter->emailIconView()->geometry().united(cutter->email_addressLabel()->geometry());
        int previousBottom = -1;
        for (const auto &[label, expected] : paragraphs) {
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), expected);
            EXPECT_TRUE(label->isVisible());
            // As tall as its text needs at its width, whatever the language.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << expected.toStdString();
            const QRect inBox(label->mapTo(box, QPoint(0, 0)), label->size());
            EXPECT_TRUE(box->rect().contains(inBox)) << expected.toStdString();
            EXPECT_LT(inBox.bottom(), mailRow.top()) << expected.toStdString();
            EXPECT_GT(inBox.top(), previousBottom) << expected.toStdString();
            previousBottom = inBox.bottom();
        }
        EXPECT_EQ(cutter->email_addressLabel()->text(), text("email_address"));
        cutter->close();
        TestEnvironment::processDeferredDeletes();
    }

    QPointer<BatchCutterWindowController> cutter = qobject_cast<BatchCutterWindowController *>(
        platform::WindowController::create(QStringLiteral("BatchCutterWindowController")));
    ASSERT_TRUE(cutter);
    cutter->makeKeyAndOrderFront();
    TestEnvironment::processEvents();
    platform::LogCapture log;
    QTest::mouseClick(cutter->emailIconView(), Qt::LeftButton);
    EXPECT_FALSE(log.contains("email Selected")) << "not yet: one main-queue turn later";
    TestEnvironment::processEvents();
    EXPECT_TRUE(log.contains("email Selected"));
    const QUrl mail(QStringLiteral("mailto:") + text("email_address") +
                    QStringLiteral("?Subject=%20&body=%20"));
    EXPECT_TRUE(TestEnvironment::recordingWorkspace().openedUrls().contains(mail.toString()));
    cutter->close();
    TestEnvironment::processDeferredDeletes();
}

TEST_F(BatchCutterWindowTest, ApplyToAllCopiesTheModeAndResetGivesTheWholeFileKept)
{
    add({clipIn(sources, "a.mp4"), clipIn(sources, "b.mp4"), clipIn(sources, "c.mp4")});
    ASSERT_EQ(cutter->fileList()->size(), 3);
    selectRow(1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    cutter->cutProgressView()->setLowerValue(0.25f); // 1 s
    cutter->cutProgressView()->setUpperValue(0.75f); // 3 s
    cutter->unSelectTimeBtn()->actioniconBtn();
    // The range commands act at the click, as the radios do.
    QTest::mouseClick(cutter->applytoallBtn(), Qt::LeftButton);
    for (int i : {0, 2}) {
        const SimpleData &clip = *cutter->fileList()->at(i);
        EXPECT_EQ(clip.cutTimeRange_start(), 1000000) << i;
        EXPECT_EQ(clip.cutTimeRange_stop(), 3000000) << i;
        EXPECT_TRUE(clip.isTrimFanxuan()) << "the remove mode goes with the range";
    }
    EXPECT_EQ(cutter->fileListTableView()->selectedRow(), 1) << "the selection stays";
    EXPECT_EQ(cutter->fileList()->at(1)->cutTimeRange_stop(), 4000000) << "the selected file is skipped";

    selectRow(0);
    EXPECT_TRUE(cutter->unSelectTimeBtn()->selected());
    EXPECT_TRUE(cutter->cutProgressView()->isFanxuan());
    QTest::mouseClick(cutter->resetCutterBtn(), Qt::LeftButton);
    const SimpleData &reset = *cutter->fileList()->at(0);
    EXPECT_EQ(reset.cutTimeRange_start(), 0);
    EXPECT_EQ(reset.cutTimeRange_stop(), 4000000);
    EXPECT_FALSE(reset.isTrimFanxuan());
    EXPECT_TRUE(cutter->selectTimeBtn()->selected()) << "the radios follow the reset";
    EXPECT_FALSE(cutter->unSelectTimeBtn()->selected());
    EXPECT_FALSE(cutter->cutProgressView()->isFanxuan()) << "so does the bar's look";
    EXPECT_EQ(cutter->trim().stopGroup().fields()[2]->stringValue(), QStringLiteral("04"));

    // A file whose stop is not set is loaded as the whole file.
    SimpleData &unset = *cutter->fileList()->at(2);
    unset.setCutTimeRange_start(1000000);
    unset.setCutTimeRange_stop(0);
    selectRow(2);
    EXPECT_EQ(unset.cutTimeRange_start(), 0);
    EXPECT_EQ(unset.cutTimeRange_stop(), 4000000);
}

// While a batch runs, the list, fields and range commands are locked, but the steppers stay usable: they
// act on the file exporting now, whose job took its range at its start, and the rows stay frozen.
TEST_F(BatchCutterWindowTest, DuringABatchTheSteppersStayUsableAndTheRowsStayFrozen)
{
    RecordingEngine::Installed engine;
    RecordingEngine::holdStart = true;
    RecordingEngine::successAfterStop = true;
    RecordingEngine::idleCores = 1; // one file at a time
    chooseOutputFolder(QString::fromStdString(fixture::freshFolder()));
    add({clipIn(sources, "a.mp4"), clipIn(sources, "b.mp4")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    TrimPanel &trim = cutter->trim();
    cutter->actionMouseDownForTextFieldBlock(static_cast<RDTextField *>(trim.startGroup().fields()[2]));
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    EXPECT_FALSE(trim.startGroup().fields()[2]->isEnabled());
    EXPECT_FALSE(cutter->resetCutterBtn()->isEnabled());
    ASSERT_TRUE(trim.startStepper()->isEnabled());
    EXPECT_TRUE(trim.stopStepper()->isEnabled());

    trim.startStepper()->stepUp();
    EXPECT_EQ(cutter->fileList()->at(0)->cutTimeRange_start(), 1000000) << "the exporting file's record";
    EXPECT_FALSE(cutter->fileListTableView()->enabele()) << "the rows stay frozen after the step's reload";
    EXPECT_EQ(RecordingEngine::only({"cut"}), std::vector<std::string>{"cut 0 4000000"})
        << "the running job keeps the range it took";
    RecordingEngine::stop(nullptr);
    waitForTheEnd();
}

TEST_F(BatchCutterWindowTest, FieldClicksSetTheSteppersMaximaAndStepsAndTypedTimesMoveThePreview)
{
    add({QString::fromStdString(fixture::longTinyClip())}); // 125.5 s
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    TrimPanel &trim = cutter->trim();
    const auto field = [](const TimeFieldGroup &group, int i) {
        return static_cast<RDTextField *>(group.fields()[i]);
    };

    // A click primes its group's stepper: 60 for hours, minutes and seconds, 100 for hundredths.
    for (int i = 0; i < 4; ++i) {
        cutter->actionMouseDownForTextFieldBlock(field(trim.startGroup(), i));
        EXPECT_EQ(trim.startStepper()->maxValue(), i == 3 ? 100 : 60) << i;
        cutter->actionMouseDownForTextFieldBlock(field(trim.stopGroup(), i));
        EXPECT_EQ(trim.stopStepper()->maxValue(), i == 3 ? 100 : 60) << i;
    }

    // A typed start acts like a step: the stepper takes the value, the preview goes to the start.
    RDTextField *seconds = field(trim.startGroup(), 2);
    cutter->actionMouseDownForTextFieldBlock(seconds);
    seconds->setStringValue(QStringLiteral("59"));
    EXPECT_TRUE(cutter->controlTextShouldEndEditing(seconds));
    const SimpleData &clip = *cutter->fileList()->at(0);
    EXPECT_EQ(clip.cutTimeRange_start(), 59000000);
    EXPECT_EQ(trim.startStepper()->intValue(), 59);
    EXPECT_NEAR(cutter->cutProgressView()->progress(), 59 / cutter->preview().duration(), 1e-4);
    EXPECT_NEAR(cutter->cutProgressView()->lowerValue(), 59 / 125.5, 1e-4);
    EXPECT_TRUE(
        TestEnvironment::waitUntil([&] { return std::abs(cutter->preview().currentTime() - 59) < 0.6; }));

    // One step up shows 60 seconds, which counts as a minute.
    trim.startStepper()->stepUp();
    EXPECT_EQ(seconds->stringValue(), QStringLiteral("60"));
    EXPECT_EQ(trim.startGroup().fields()[1]->stringValue(), QStringLiteral("00"));
    EXPECT_EQ(clip.cutTimeRange_start(), 60000000);

    // The radios change the mode only: the handles, the position and the preview stay where they are.
    const float lower = cutter->cutProgressView()->lowerValue();
    const float progress = cutter->cutProgressView()->progress();
    cutter->unSelectTimeBtn()->actioniconBtn();
    EXPECT_TRUE(clip.isTrimFanxuan());
    EXPECT_TRUE(cutter->cutProgressView()->isFanxuan());
    EXPECT_FLOAT_EQ(cutter->cutProgressView()->lowerValue(), lower);
    EXPECT_FLOAT_EQ(cutter->cutProgressView()->progress(), progress);
    cutter->selectTimeBtn()->actioniconBtn();
    EXPECT_FALSE(clip.isTrimFanxuan());
    EXPECT_FLOAT_EQ(cutter->cutProgressView()->progress(), progress);
}

// Files added after a range edit: the preview, the fields and the bar show the file the list selects,
// and the next step edits that file alone.
TEST_F(BatchCutterWindowTest, AfterAnAddTheNextStepEditsTheSelectedFileAlone)
{
    add({clipIn(sources, "a.mp4"), clipIn(sources, "b.mp4")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    SimpleData &a = *cutter->fileList()->at(0);
    SimpleData &b = *cutter->fileList()->at(1);
    // Each file's range starts as the whole file, as the engine counts it.
    MEDIA_HANDLE probe = MediaOpen(a.path().toUtf8().constData());
    const int64_t whole = MediaGetDuration(probe);
    MediaClose(probe);
    EXPECT_EQ(a.cutTimeRange_stop(), whole);
    EXPECT_EQ(b.cutTimeRange_stop(), whole);

    TrimPanel &trim = cutter->trim();
    const auto field = [](const TimeFieldGroup &group, int i) {
        return static_cast<RDTextField *>(group.fields()[i]);
    };
    selectRow(1);
    cutter->actionMouseDownForTextFieldBlock(field(trim.startGroup(), 2));
    trim.startStepper()->stepUp();
    ASSERT_EQ(b.cutTimeRange_start(), 1000000);

    add({clipIn(sources, "c.mp4")});
    ASSERT_EQ(cutter->fileListTableView()->selectedRow(), 0);
    EXPECT_EQ(trim.startGroup().fields()[2]->stringValue(), QStringLiteral("00"));
    EXPECT_FLOAT_EQ(cutter->cutProgressView()->lowerValue(), 0.0f);
    EXPECT_NEAR(cutter->preview().currentTime(), 0, 0.05);
    // a's stop one second down: a alone changes.
    cutter->actionMouseDownForTextFieldBlock(field(trim.stopGroup(), 2));
    trim.stopStepper()->stepDown();
    EXPECT_EQ(a.cutTimeRange_start(), 0);
    EXPECT_EQ(a.cutTimeRange_stop(), 3000000);
    EXPECT_EQ(b.cutTimeRange_start(), 1000000);
    EXPECT_EQ(b.cutTimeRange_stop(), whole);
}

// The steppers act on the field clicked last, whichever group: after each step the fields, the file's
// range, the bar's handles, the length and the list's row agree at once.
// As a user steps: a click on a field, then one press on the other group's arrow moves that field by
// one step, and the file, the bar and the length follow at once.
TEST_F(BatchCutterWindowTest, OnePressOnTheOtherGroupsArrowMovesTheFieldClickedLastByOneStep)
{
    add({clipIn(sources, "a.mp4")}); // 4 s
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    const SimpleData &clip = *cutter->fileList()->at(0);
    TrimPanel &trim = cutter->trim();
    platform::TextField *startSeconds = trim.startGroup().fields()[2];
    platform::TextField *stopSeconds = trim.stopGroup().fields()[2];
    ASSERT_EQ(stopSeconds->stringValue(), QStringLiteral("04"));
    const auto click = [](QWidget *widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        TestEnvironment::processEvents();
        TestEnvironment::processEvents();
    };
    const auto press = [&](platform::Stepper *stepper, bool up) {
        click(stepper, QPoint(stepper->width() / 2, up ? 3 : stepper->height() - 3));
    };
    const double D = cutter->preview().duration();

    click(stopSeconds->lineEdit(), stopSeconds->lineEdit()->rect().center());
    press(trim.startStepper(), false);
    EXPECT_EQ(stopSeconds->stringValue(), QStringLiteral("03"));
    EXPECT_EQ(startSeconds->stringValue(), QStringLiteral("00"));
    EXPECT_EQ(clip.cutTimeRange_stop(), 3000000);

    click(startSeconds->lineEdit(), startSeconds->lineEdit()->rect().center());
    press(trim.stopStepper(), true);
    EXPECT_EQ(startSeconds->stringValue(), QStringLiteral("01"));
    EXPECT_EQ(stopSeconds->stringValue(), QStringLiteral("03"));
    EXPECT_EQ(clip.cutTimeRange_start(), 1000000);
    EXPECT_EQ(clip.cutTimeRange_stop(), 3000000);
    EXPECT_NEAR(cutter->cutProgressView()->lowerValue(), 1 / D, 1e-4);
    const QString length = HelpClass::returnTimeToStr(2.0f);
    EXPECT_EQ(cutter->cutDurationValueLabel()->text(), length);
    EXPECT_EQ(cutter->fileListTableView()->cells().at(0)->cuttedTimeLabel()->text(), length);
}

// A typed time past the file's end is the file's end: the fields, the range, the bar, the length and
// the row show what the export will write.
TEST_F(BatchCutterWindowTest, ATypedEndPastTheFileEndsAtItsEnd)
{
    add({clipIn(sources, "a.mp4")}); // 4 s
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    const SimpleData &clip = *cutter->fileList()->at(0);
    TrimPanel &trim = cutter->trim();
    const double D = cutter->preview().duration();
    struct Case
    {
        int index; // 0 hours .. 3 hundredths
        const char *typed;
    };
    for (const Case &c : {Case{0, "01"}, Case{2, "805"}, Case{1, "30"}}) {
        SCOPED_TRACE(c.typed);
        platform::TextField *f = trim.stopGroup().fields()[c.index];
        cutter->actionMouseDownForTextFieldBlock(static_cast<RDTextField *>(f));
        f->setStringValue(QString::fromLatin1(c.typed));
        EXPECT_TRUE(cutter->controlTextShouldEndEditing(f));
        EXPECT_EQ(clip.cutTimeRange_stop(), int64_t(D * 1e6));
        EXPECT_NEAR(trim.stopGroup().seconds(), D, 0.01);
        EXPECT_FLOAT_EQ(cutter->cutProgressView()->upperValue(), 1.0f);
        const QString length = HelpClass::returnTimeToStr(float(clip.cutTimeRange_stop() / 1e6));
        EXPECT_EQ(cutter->cutDurationValueLabel()->text(), length);
        EXPECT_EQ(cutter->fileListTableView()->cells().at(0)->cuttedTimeLabel()->text(), length);
    }
}

// A typed range reads back as typed when its file is selected again: the probe keeps the duration as a
// float, which for most lengths (40.08 s here, without sound) differs from the player's by its rounding
// alone.
TEST_F(BatchCutterWindowTest, ATypedStartReadsBackAsTypedAfterTheFileIsSelectedAgain)
{
    fixture::Spec spec;
    spec.duration = 40.08;
    spec.audio.clear();
    const QString odd = QString::fromStdString(fixture::sharedFixture("forty-odd-silent.mp4", spec));
    add({odd, clipIn(sources, "a.mp4")});
    selectRow(0);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    TrimPanel &trim = cutter->trim();
    platform::TextField *seconds = trim.startGroup().fields()[2];
    cutter->actionMouseDownForTextFieldBlock(static_cast<RDTextField *>(seconds));
    seconds->setStringValue(QStringLiteral("35"));
    ASSERT_TRUE(cutter->controlTextShouldEndEditing(seconds));
    const SimpleData &clip = *cutter->fileList()->at(0);
    ASSERT_EQ(clip.cutTimeRange_start(), 35000000);

    for (int again = 0; again < 3; ++again) {
        selectRow(1);
        selectRow(0);
        EXPECT_EQ(clip.cutTimeRange_start(), 35000000) << again;
        EXPECT_EQ(trim.startGroup().fields()[2]->stringValue(), QStringLiteral("35")) << again;
        EXPECT_EQ(trim.startGroup().fields()[3]->stringValue(), QStringLiteral("00")) << again;
    }
}

// A mute is the preview's, not the next file's: the file selected after it plays at its own volume.
TEST_F(BatchCutterWindowTest, AFileSelectedAfterMutingPlaysAtItsOwnVolume)
{
    LoudestSound loudest;
    add({clipIn(sources, "a.mp4"), clipIn(sources, "b.mp4")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    QTest::mouseClick(cutter->volumeBtn(), Qt::LeftButton);
    TestEnvironment::processEvents();
    ASSERT_FLOAT_EQ(cutter->volumeSlider()->progress(), 0.0f) << "muted";

    selectRow(1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    cutter->play();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().currentTime() > 0.5; }, 10000));
    cutter->pause();
    // The fixture's tone peaks at 0.3; at the file's volume of 1.0 it is heard whole.
    EXPECT_GT(loudest.peak(), 0.2f);
    EXPECT_EQ(cutter->volumeBtn()->normalImage(),
              ResourceService::imageWithfileName("Cut/btnOpenVolume_Normal.png"))
        << "the volume button says it plays";
    cutter->close();
    TestEnvironment::processDeferredDeletes();
}

TEST_F(BatchCutterWindowTest, CaptureWritesTheShownFrameUnderTheClocksNameInTheOutputFolder)
{
    const QString out = QString::fromStdString(fixture::freshFolder()) + "/made/here";
    add({clipIn(sources, "a.mp4")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    TestEnvironment::scriptedPanels().answerFolderPanel(out);
    cutter->folderChooser()->popUpButton()->chooseItemAtIndex(OutputFolderChooser::Other);
    cutter->setSnapshotClock([] { return QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9)); });
    {
        platform::LogCapture log;
        EXPECT_EQ(cutter->actionCarameraBtn(), out + "/2026-01-31_14-05-09.png");
        const auto lines = log.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("截取当前图片成功")), 1)
            << "one line a capture";
    }
    cutter->coverstyleAction(1);
    EXPECT_EQ(cutter->actionCarameraBtn(), out + "/2026-01-31_14-05-09.jpg");
    EXPECT_EQ(QImage(out + "/2026-01-31_14-05-09.png").size(), QSize(160, 90));
}

TEST_F(BatchCutterWindowTest, StopKeepsThePictureWhereTheMarkAndTheTimeLabelAre)
{
    add({clipIn(sources, "a.mp4")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    const auto clickAndSettle = [](QWidget *button) {
        QTest::mouseClick(button, Qt::LeftButton);
        TestEnvironment::processEvents();
        TestEnvironment::processEvents();
    };
    clickAndSettle(cutter->playBtn());
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return cutter->cutProgressView()->progress() > 0.3f; }, 30000));
    clickAndSettle(cutter->stopBtn());
    ASSERT_FALSE(cutter->playBtn()->selected());

    const double duration = cutter->preview().duration();
    const double mark = cutter->cutProgressView()->progress() * duration;
    const double at = cutter->preview().currentTime();
    // The mark and the label stay where the last tick put them (at most a tick behind the stop).
    EXPECT_NEAR(at, mark, 0.3);
    EXPECT_NE(cutter->leftTimeLabel()->text(), HelpClass::returnTimeToStr(0));
    // The picture shown is the frame there, not the first one.
    RDMoviePlayer &player = *cutter->preview().player();
    int w = 160, h = 90;
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    ASSERT_TRUE(player.Snapshot(&w, &h, bgra.data()));
    fixture::Image shown(w, h);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c)
            shown.rgb[size_t(i) * 3 + c] = bgra[size_t(i) * 4 + 2 - c];
    EXPECT_NEAR(fixture::readFrameIndex(shown), at * 25, 3);
}

TEST_F(BatchCutterWindowTest, CaptureOfAPortraitPhoneClipIsThePictureAsShown)
{
    // Coded 160 x 90 and stored as turned a quarter: the preview shows it 90 x 160.
    fixture::Spec spec;
    spec.duration = 2;
    spec.displayRotation = 90;
    const QString path = sources + "/phone.mp4";
    QFile::copy(QString::fromStdString(fixture::sharedFixture("phone.mp4", spec)), path);
    const QString out = QString::fromStdString(fixture::freshFolder());
    chooseOutputFolder(out);
    add({path});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    const QString shot = cutter->actionCarameraBtn();
    ASSERT_FALSE(shot.isEmpty());
    EXPECT_EQ(QImage(shot).size(), QSize(90, 160));
}

TEST_F(BatchCutterWindowTest, TheCaptureFormatPopUpOpensInTheButtonRowAndClosesAfterAChoice)
{
    add({clipIn(sources, "a.mp4")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    platform::PopUpButton *popUp = cutter->coverStylePopBtn();
    const QRect volumeClosed = cutter->volumeBtn()->geometry();
    QTest::mouseClick(cutter->cutcoverStyleBtn(), Qt::LeftButton);
    TestEnvironment::processEvents();
    ASSERT_TRUE(popUp->isVisible());
    const QRect button = cutter->cutcoverStyleBtn()->geometry();
    EXPECT_EQ(popUp->geometry().center().y(), button.center().y());
    EXPECT_GT(popUp->geometry().left(), button.right());
    // Nothing of the row or the mode radios under it is covered; the volume controls stay in the panel.
    for (QWidget *other :
         {static_cast<QWidget *>(cutter->volumeBtn()), static_cast<QWidget *>(cutter->volumeSlider()),
          static_cast<QWidget *>(cutter->selectTimeBtn()), static_cast<QWidget *>(cutter->unSelectTimeBtn())})
        EXPECT_FALSE(popUp->geometry().intersects(other->geometry()));
    EXPECT_TRUE(cutter->volumeSlider()->parentWidget()->rect().contains(cutter->volumeSlider()->geometry()));

    popUp->chooseItemAtIndex(2);
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(cutter->coverStyle(), QStringLiteral("bmp"));
    EXPECT_EQ(cutter->volumeBtn()->geometry(), volumeClosed);
}

TEST_F(BatchCutterWindowTest, ExportsEveryFileWithItsOwnRange)
{
    const QString out = QString::fromStdString(fixture::freshFolder());
    chooseOutputFolder(out);
    add({clipIn(sources, "keep.mp4"), clipIn(sources, "middle.mp4"), clipIn(sources, "start.mp4")});
    ASSERT_EQ(cutter->fileList()->size(), 3);
    const std::vector<Range> ranges = {
        {1000000, 3000000, false}, {1000000, 2000000, true}, {0, 1600000, true}};
    setRanges(ranges);
    platform::LogCapture log;
    clickStart();
    EXPECT_TRUE(cutter->convertstart());
    EXPECT_EQ(cutter->startJoinnerBtn()->contentTitle(), text("CancelexportTitle"));
    waitForTheEnd();
    EXPECT_TRUE(log.contains("转换结束")) << "the batch's end";

    EXPECT_TRUE(newAlerts().isEmpty());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Cutterfinishedstring")});
    EXPECT_EQ(cutter->startJoinnerBtn()->contentTitle(), text("StartExportTitle"));
    EXPECT_FLOAT_EQ(cutter->joinnerProgressView()->progress(), 1.0f);
    EXPECT_EQ(filesIn(out), (QStringList{"keep.mp4", "middle.mp4", "start.mp4"}));

    struct Expect
    {
        const char *name;
        double duration;
        int firstStamp;
        double laterAt;
        int laterStamp;
    };
    const Expect expects[3] = {
        {"keep.mp4", 2.0, 25, 1.0, 50},  // 1 s .. 3 s
        {"middle.mp4", 3.0, 0, 1.0, 50}, // 0 .. 1 s, then 2 s .. 4 s
        {"start.mp4", 2.4, 40, 1.0, 65}, // 1.6 s .. 4 s
    };
    for (const Expect &e : expects) {
        const QString path = out + "/" + e.name;
        const fixture::ProbeResult probe = fixture::probe(path.toStdString());
        ASSERT_TRUE(probe.ok) << e.name;
        EXPECT_NEAR(probe.duration, e.duration, 0.1) << e.name;
        EXPECT_EQ(stampAt(path, 0), e.firstStamp) << e.name;
        EXPECT_EQ(stampAt(path, e.laterAt), e.laterStamp) << e.name;
    }
    EXPECT_EQ(cutter->fileList()->at(1)->exportPath(), out + "/middle.mp4");
}

TEST_F(BatchCutterWindowTest, AFileAddedWhileTheBatchRunsIsExportedTooAndEditingStaysLocked)
{
    RecordingEngine::Installed engine;
    RecordingEngine::holdStart = true;
    RecordingEngine::successAfterStop = true; // the hold only keeps the first file running
    const QString out = QString::fromStdString(fixture::freshFolder());
    chooseOutputFolder(out);
    add({clipIn(sources, "first.mp4")});
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    add({clipIn(sources, "second.mp4")});
    EXPECT_EQ(cutter->fileList()->size(), 2);
    EXPECT_FALSE(cutter->selectTimeBtn()->enabled()) << "editing stays locked";
    EXPECT_FALSE(cutter->fileListTableView()->enabele());
    EXPECT_TRUE(cutter->cutProgressView()->disable());
    RecordingEngine::stop(nullptr);
    waitForTheEnd();
    EXPECT_EQ(RecordingEngine::only({"input"}),
              (std::vector<std::string>{"input " + (sources + "/first.mp4").toStdString(),
                                        "input " + (sources + "/second.mp4").toStdString()}));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Cutterfinishedstring")});
    EXPECT_TRUE(cutter->selectTimeBtn()->enabled());
}

TEST_F(BatchCutterWindowTest, AFileWhoseJoinFailsIsNamedWithItsCauseAtTheEndAndTheOthersAreExported)
{
    const QString out = QString::fromStdString(fixture::freshFolder());
    chooseOutputFolder(out);
    const QString broken = clipIn(sources, "broken.mp4");
    add({clipIn(sources, "first.mp4"), broken, clipIn(sources, "last.mp4")});
    ASSERT_EQ(cutter->fileList()->size(), 3);
    // The broken file's range is removed: what is left of it is joined.
    setRanges({{0, 4000000, false}, {1000000, 2000000, true}, {0, 4000000, false}});
    // Cut short on disk after it was added.
    const QString whole = sources + "/whole.mp4";
    ASSERT_TRUE(QFile::rename(broken, whole));
    ASSERT_TRUE(fixture::truncateCopy(whole.toStdString(), broken.toStdString(), 0.3));

    TestEnvironment::scriptedPanels().answerAlert(0);
    clickStart();
    waitForTheEnd();

    EXPECT_TRUE(dialogs.texts().isEmpty()) << "no finished dialog after a failure";
    ASSERT_EQ(newAlerts().size(), 1) << "one alert, at the end";
    // The engine cannot read it to its end, and says so.
    EXPECT_EQ(newAlerts()[0].informativeText,
              "error:-3\n" + text("causeSourceDamagedString") + "\n" +
                  platform::qformat(text("outputsSummaryString"), 2, 3) + "\n" +
                  platform::qformat(text("outputsWrittenString"), names({"first.mp4", "last.mp4"})) + "\n" +
                  platform::qformat(text("outputsNotWrittenString"), names({"broken.mp4"})));
    EXPECT_EQ(filesIn(out), (QStringList{"first.mp4", "last.mp4"}));
    EXPECT_NEAR(fixture::probe((out + "/last.mp4").toStdString()).duration, 4.0, 0.1);
    EXPECT_EQ(cutter->startJoinnerBtn()->contentTitle(), text("StartExportTitle"));
}

// A file whose whole length is removed leaves nothing to write: the alert at the end says so under its
// code, as it says the engine's causes, and the other files are written.
TEST_F(BatchCutterWindowTest, RemovingAWholeFileIsNamedWithItsReasonAndTheOthersAreExported)
{
    const QString out = QString::fromStdString(fixture::freshFolder());
    chooseOutputFolder(out);
    add({clipIn(sources, "first.mp4"), clipIn(sources, "whole.mp4")});
    ASSERT_EQ(cutter->fileList()->size(), 2);
    const int64_t end = cutter->fileList()->at(1)->cutTimeRange_stop();
    setRanges({{0, 2000000, false}, {0, end, true}});

    TestEnvironment::scriptedPanels().answerAlert(0);
    clickStart();
    waitForTheEnd();

    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts()[0].informativeText,
              "error:-6\n" + text("DeleteWholeClipString") + "\n" +
                  platform::qformat(text("outputsSummaryString"), 1, 2) + "\n" +
                  platform::qformat(text("outputsWrittenString"), names({"first.mp4"})) + "\n" +
                  platform::qformat(text("outputsNotWrittenString"), names({"whole.mp4"})));
    EXPECT_EQ(filesIn(out), QStringList{"first.mp4"});
}

TEST_F(BatchCutterWindowTest, AFailedConversionEndsTheBatchWithItsErrorWhileAFailedJoinGoesOn)
{
    RecordingEngine::Installed engine;
    const QString out = QString::fromStdString(fixture::freshFolder());
    chooseOutputFolder(out);
    add({clipIn(sources, "a.mp4"), clipIn(sources, "b.mp4"), clipIn(sources, "c.mp4")});
    ASSERT_EQ(cutter->fileList()->size(), 3);

    // Kept ranges: the first conversion fails on a full disk, and neither later file is started.
    RecordingEngine::idleCores = 1; // one file at a time
    RecordingEngine::startResults = {MEDIA_ERR_OUTPUT};
    RecordingEngine::errorCause = MEDIA_CAUSE_DISK_FULL;
    TestEnvironment::scriptedPanels().answerAlert(0);
    clickStart();
    waitForTheEnd();
    EXPECT_EQ(RecordingEngine::count("start"), 1);
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts()[0].informativeText,
              "error:-4\n" + text("causeDiskFullString") + "\n" +
                  platform::qformat(text("outputsSummaryString"), 0, 3) + "\n" +
                  platform::qformat(text("outputsNotWrittenString"), names({"a.mp4", "b.mp4", "c.mp4"})));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_FLOAT_EQ(cutter->joinnerProgressView()->progress(), 0.0f);
    EXPECT_FALSE(cutter->fileListTableView()->cells().at(0)->progress()->isHidden())
        << "the failed conversion's row keeps its bar";

    // The first file's range removed: its failed join does not stop the others, and the end names it in
    // place of the finished dialog.
    RecordingEngine::reset();
    RecordingEngine::idleCores = 1;
    RecordingEngine::joinStartResult = MEDIA_ERR_INPUT;
    setRanges({{1000000, 2000000, true}, {0, 4000000, false}, {0, 4000000, false}});
    alertsBefore = TestEnvironment::scriptedPanels().alerts().size();
    TestEnvironment::scriptedPanels().answerAlert(0);
    clickStart();
    waitForTheEnd();
    EXPECT_EQ(RecordingEngine::count("joinStart"), 1);
    EXPECT_EQ(RecordingEngine::count("start"), 2);
    EXPECT_TRUE(cutter->fileListTableView()->cells().at(0)->progress()->isHidden())
        << "a failed join's row hides its bar, as every finished row";
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts()[0].informativeText,
              "error:-3\n" + platform::qformat(text("outputsSummaryString"), 2, 3) + "\n" +
                  platform::qformat(text("outputsWrittenString"), names({"b.mp4", "c.mp4"})) + "\n" +
                  platform::qformat(text("outputsNotWrittenString"), names({"a.mp4"})));
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // The same removed range, but the engine refuses its output path, as it would every other file's:
    // the batch ends there with that code, and no later file is set up.
    RecordingEngine::reset();
    RecordingEngine::idleCores = 1;
    RecordingEngine::joinOutputResult = MEDIA_ERR_OUTPUT;
    const QStringList written = filesIn(out);
    alertsBefore = TestEnvironment::scriptedPanels().alerts().size();
    TestEnvironment::scriptedPanels().answerAlert(0);
    clickStart();
    waitForTheEnd();
    EXPECT_EQ(RecordingEngine::count("joinStart"), 0);
    EXPECT_EQ(RecordingEngine::count("input"), 0) << "b and c are not set up";
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_TRUE(newAlerts()[0].informativeText.startsWith("error:-4"))
        << qPrintable(newAlerts()[0].informativeText);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(filesIn(out), written) << "nothing more is written";
}

TEST_F(BatchCutterWindowTest, TheTimeLabelShowsThePreviewsPositionAfterEverySeek)
{
    add({clipIn(sources, "first.mp4"), clipIn(sources, "second.mp4")});
    // A file whose range starts at 2 s loads at its start.
    cutter->fileList()->at(1)->setCutTimeRange_start(2000000);
    selectRow(1);
    EXPECT_NEAR(cutter->preview().currentTime(), 2.0, 1e-6);
    EXPECT_EQ(cutter->leftTimeLabel()->text(), HelpClass::returnTimeToStr(2.0f));
    // A click on the bar.
    cutter->actionMouseUpForCutProgressViewBlock(cutter->cutProgressView(),
                                                 float(3.0 / cutter->preview().duration()));
    EXPECT_EQ(cutter->leftTimeLabel()->text(),
              HelpClass::returnTimeToStr(float(cutter->preview().currentTime())));
    EXPECT_NEAR(cutter->preview().currentTime(), 3.0, 0.01);
    // Reset goes back to the file's start.
    cutter->resetCutterItemAction();
    EXPECT_EQ(cutter->leftTimeLabel()->text(), HelpClass::returnTimeToStr(0));
}

// After a click on the bar the time label says the time of the picture on screen, which "[" stores (the
// clip has two pictures a second: a click between them shows the next one).
TEST_F(BatchCutterWindowTest, AfterABarClickTheTimeLabelShowsThePictureThatTheStartButtonTakes)
{
    add({QString::fromStdString(fixture::longTinyClip())});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    const double D = cutter->preview().duration();
    cutter->actionMouseUpForCutProgressViewBlock(cutter->cutProgressView(), float(20.2 / D));
    const double shown = cutter->preview().pictureTime();
    ASSERT_GT(std::abs(shown - 20.2), 0.1) << "a picture apart from the asked time";
    const QString readout = HelpClass::returnTimeToStr(float(shown));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return cutter->leftTimeLabel()->text() == readout; }))
        << cutter->leftTimeLabel()->text().toStdString() << " for " << readout.toStdString();
    QTest::mouseClick(cutter->startCutTimeBtn(), Qt::LeftButton);
    TestEnvironment::processEvents();
    TestEnvironment::processEvents();
    EXPECT_NEAR(cutter->fileList()->at(0)->cutTimeRange_start() / 1e6, shown, 1e-3);
    EXPECT_EQ(cutter->leftTimeLabel()->text(), readout);
}

TEST_F(BatchCutterWindowTest, TheSortPullDownShowsWithTheListAndOrdersItsFiles)
{
    EXPECT_TRUE(cutter->sortBtn()->isHidden());
    fixture::Spec spec;
    spec.duration = 2;
    const QString shortClip = sources + "/b-short.mp4";
    QFile::copy(QString::fromStdString(fixture::sharedFixture("two.mp4", spec)), shortClip);
    add({clipIn(sources, "c.mp4"), shortClip, clipIn(sources, "a.mp4")});
    EXPECT_FALSE(cutter->sortBtn()->isHidden());
    auto names = [&] {
        QStringList list;
        for (const auto &clip : *cutter->fileList())
            list << clip->name();
        return list;
    };
    cutter->sortBtn()->chooseItemAtIndex(1);
    TestEnvironment::processEvents();
    EXPECT_EQ(names(), (QStringList{"a.mp4", "b-short.mp4", "c.mp4"}));
    cutter->sortBtn()->chooseItemAtIndex(2);
    TestEnvironment::processEvents();
    EXPECT_EQ(names(), (QStringList{"b-short.mp4", "a.mp4", "c.mp4"}));
}

TEST_F(BatchCutterWindowTest, CancelWithTwoFilesRunningShowsNothingAndLeavesNoPartialFile)
{
    // The jobs are held until they are stopped: a copy with seams may otherwise end before the click.
    fixture::Spec spec;
    spec.duration = 30;
    const QString first = sources + "/long.mp4", second = sources + "/long-too.mp4";
    for (const QString &path : {first, second})
        QFile::copy(QString::fromStdString(fixture::sharedFixture("long30.mp4", spec)), path);
    const QString out = QString::fromStdString(fixture::freshFolder());
    chooseOutputFolder(out);
    add({first, second});
    ASSERT_EQ(cutter->fileList()->size(), 2);
    for (int row : {0, 1}) {
        selectRow(row);
        cutter->fileList()->at(row)->setCutTimeRange_start(10020000);
        cutter->fileList()->at(row)->setCutTimeRange_stop(20020000);
        cutter->unSelectTimeBtn()->actioniconBtn();
    }

    sidebyside::Engine engine(8, true);
    clickStart();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return cutter->runningChain() && cutter->runningChain()->runningSteps().size() == 2; }));
    for (int row : {0, 1})
        EXPECT_FALSE(cutter->fileListTableView()->cells().at(row)->progress()->isHidden())
            << "each row's bar";
    clickStart(); // now the cancel button
    EXPECT_FALSE(cutter->convertstart());
    EXPECT_EQ(cutter->startJoinnerBtn()->contentTitle(), text("StartExportTitle"));
    waitForTheEnd();

    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_TRUE(newAlerts().isEmpty());
    EXPECT_TRUE(filesIn(out).isEmpty()) << qPrintable(filesIn(out).join(", "));
    EXPECT_FLOAT_EQ(cutter->joinnerProgressView()->progress(), 0.0f) << "a cancel never shows completion";
    EXPECT_TRUE(cutter->fileListTableView()->enabele());
    for (int row : {0, 1})
        EXPECT_TRUE(cutter->fileListTableView()->cells().at(row)->progress()->isHidden())
            << "a cancelled file's row keeps no bar";
}

TEST_F(BatchCutterWindowTest, FilesRunSideBySideGiveTheSameFilesAsOneAfterAnother)
{
    // Two sources of one name: the second still gets "(2)" while the first is being written.
    const QString other = QString::fromStdString(fixture::freshFolder());
    const QStringList paths = {clipIn(sources, "clip.mp4"), clipIn(other, "clip.mp4"),
                               clipIn(sources, "cut.mp4")};
    const QString source = paths[0];
    // Off the key frames (one a second): the seams are encoded.
    const std::vector<Range> ranges = {
        {1300000, 3100000, false}, {1500000, 2500000, true}, {700000, 3300000, false}};
    std::map<QString, sidebyside::Holds> written[2];
    const std::set<std::string> packets = sidebyside::videoPackets(source);
    for (const int idle : {0, 8}) {
        SCOPED_TRACE(idle);
        const QString out = QString::fromStdString(fixture::freshFolder());
        chooseOutputFolder(out);
        add(paths);
        ASSERT_EQ(cutter->fileList()->size(), 3);
        setRanges(ranges);
        {
            sidebyside::Engine engine(idle);
            clickStart();
            waitForTheEnd();
            EXPECT_EQ(sidebyside::mostAtOnce, idle > 0 ? 2 : 1) << "conversions at once";
        }
        EXPECT_EQ(dialogs.texts().size(), idle > 0 ? 2 : 1);
        EXPECT_FLOAT_EQ(cutter->joinnerProgressView()->progress(), 1.0f);
        EXPECT_EQ(filesIn(out), (QStringList{"clip(2).mp4", "clip.mp4", "cut.mp4"}));
        EXPECT_EQ(cutter->fileList()->at(1)->exportPath(), out + "/clip(2).mp4");
        for (const QString &name : filesIn(out))
            written[idle > 0][name] = sidebyside::holds(out + "/" + name, packets);
        cutter->clearAction();
    }
    EXPECT_TRUE(written[0] == written[1]) << "the same frames and packets";
    EXPECT_EQ(written[0]["clip.mp4"].frames.front(), 33);
    const std::vector<int> &joined = written[0]["clip(2).mp4"].frames;
    EXPECT_EQ(std::count_if(joined.begin(), joined.end(), [](int f) { return f > 40 && f < 60; }), 0)
        << "the removed second is left out";
    EXPECT_EQ(joined.back(), 99);
    EXPECT_LT(written[0]["cut.mp4"].copied.size(), written[0]["cut.mp4"].pictures) << "with seams encoded";
}

} // namespace

namespace {

// Not a test: run with --gtest_also_run_disabled_tests under xvfb-run, VW_SHOT_DIR set (and AppLanguage
// chosen by VW_SHOT_LANG, 0..8), to write a picture of the window with three files for a look.
TEST(BatchCutterWindowShot, DISABLED_WindowWithThreeFiles)
{
    const QString dir = qEnvironmentVariable("VW_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP();
    platform::UserDefaults::standard().setValue(QStringLiteral("AppLanguage"),
                                                qEnvironmentVariableIntValue("VW_SHOT_LANG"));
    LanguageService::setLanguage();
    registerBatchCutterWindowClass();
    auto *cutter = qobject_cast<BatchCutterWindowController *>(
        platform::WindowController::create(QStringLiteral("BatchCutterWindowController")));
    cutter->makeKeyAndOrderFront();
    TestEnvironment::processEvents();
    const QString sources = QString::fromStdString(fixture::freshFolder());
    if (qEnvironmentVariableIsSet("VW_SHOT_EMPTY")) {
        cutter->window()->grab().save(dir + "/batchcutter-empty-" + LanguageService::currentLanguageFolder() +
                                      ".png");
    }
    TestEnvironment::scriptedPanels().answerOpenPanel(
        {clipIn(sources, "holiday.mp4"), clipIn(sources, "interview.mp4"), clipIn(sources, "concert.mp4")});
    cutter->addFileAction();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player() != nullptr; }));
    cutter->cutProgressView()->setLowerValue(0.25f);
    cutter->cutProgressView()->setUpperValue(0.75f);
    cutter->actionMouseMovedForCutProgressViewBlock(cutter->cutProgressView(), 0.25f, 0.75f, 2);
    cutter->unSelectTimeBtn()->actioniconBtn();
    cutter->applytoallItemAction();
    QTest::qWait(500);
    TestEnvironment::processEvents();
    cutter->window()->grab().save(dir + "/batchcutter-" + LanguageService::currentLanguageFolder() + ".png");
    // The capture-format pop-up open in the button row.
    QTest::mouseClick(cutter->cutcoverStyleBtn(), Qt::LeftButton);
    QTest::qWait(200);
    TestEnvironment::processEvents();
    cutter->window()->grab().save(dir + "/batchcutter-capture-" + LanguageService::currentLanguageFolder() +
                                  ".png");
    QTest::mouseClick(cutter->cutcoverStyleBtn(), Qt::LeftButton);
    // Two files exporting side by side, each row with its own bar (the recording engine holds them).
    {
        RecordingEngine::Installed engine;
        RecordingEngine::holdStart = true;
        RecordingEngine::convertProgress = 40;
        QTest::mouseClick(cutter->startJoinnerBtn(), Qt::LeftButton);
        TestEnvironment::waitUntil([&] { return RecordingEngine::count("joinStart") == 2; });
        QTest::qWait(500);
        TestEnvironment::processEvents();
        cutter->window()->grab().save(dir + "/batchcutter-exporting-" +
                                      LanguageService::currentLanguageFolder() + ".png");
        QTest::mouseClick(cutter->startJoinnerBtn(), Qt::LeftButton);
        TestEnvironment::waitUntil([&] { return !cutter->runningChain(); });
    }
    cutter->close();
    TestEnvironment::processDeferredDeletes();
}

} // namespace
