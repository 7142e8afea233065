// The end-of-edit checks of the trim fields (through the real field), the watermark and music rules,
// the crop fields, and the trim steppers.
#include "tests/editor/LoadedEditor.h"

#include "controls/RDCutProgressView.h"
#include "model/MusicInfo.h"
#include "model/WaterParam.h"
#include "platform/Stepper.h"
#include "platform/Window.h"
#include "services/LanguageService.h"
#include "toolkit/TimeFieldRules.h"

#include <QLineEdit>
#include <QTest>

namespace {

using namespace editortest;

// Each test opens its own editor through LoadedEditorTest, except the rule tests, which call
// TimeFieldRules directly on fresh model objects.
class TimeFieldValidationTest : public LoadedEditorTest
{
protected:
    // Types `text` into `field` as the user would and ends the edit with Return.
    bool typeAndReturn(platform::TextField *field, const QString &text)
    {
        QLineEdit *edit = field->lineEdit();
        edit->setFocus();
        // Selecting all first makes the typed digits replace the field's contents.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // The edit is ended by calling validateEditing directly, and its result is the
        // accepted-or-refused verdict each case checks.
        return field->validateEditing();
    }
};

TEST_F(TimeFieldValidationTest, TrimTimesAreCheckedAgainstEachOther)
{
    openWith(longClip()); // 125.5 s; the fields start at 0 and the stop at 125.5
    const TimeFieldGroup &start = editor->startTimeFields();
    const TimeFieldGroup &stop = editor->stopTimeFields();
    // The cases run in order and each starts from the fields the previous one left: start 10, stop
    // 65.5, a refused stop of 5.5, a refused start of 70 against 65.5, a stop of 65.99, then hour
    // 01 making 3665.99, which is cut back to 125.5.
    const struct
    {
        const char *what;
        bool isStart;
        int index; // 0 hours .. 3 hundredths
        const char *typed;
        const char *alertKey; // null = accepted
    } cases[] = {
        {"start before the stop", true, 2, "10", nullptr},
        {"stop after the start", false, 1, "01", nullptr},                 // 00:01:05.50
        {"stop equal to the start", false, 1, "00", "showmessageTime3"},   // 00:00:05.50 < 10
        {"start at the stop", true, 1, "01", "showmessageTime5"},          // 00:01:10 > 65.5
        {"hundredths move the stop", false, 3, "99", nullptr},             // 00:01:05.99
        {"stop beyond the end, after the start", false, 0, "01", nullptr}, // 01:01:05.99: the end
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        platform::TextField *field = (c.isStart ? start : stop).fields()[c.index];
        // Cut range values are in microseconds, the fields' seconds times 1000000.
        const double before = c.isStart ? editor->cutTimeRange_start() : editor->cutTimeRange_stop();
        const int alerts = TestEnvironment::scriptedPanels().alerts().size();
        if (c.alertKey)
            TestEnvironment::scriptedPanels().answerAlert(0);
        const bool accepted = typeAndReturn(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(accepted, c.alertKey == nullptr);
        if (c.alertKey) {
            ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), alerts + 1);
            EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().last().informativeText,
                      LanguageService::localizedStringForKey(c.alertKey));
            EXPECT_DOUBLE_EQ(c.isStart ? editor->cutTimeRange_start() : editor->cutTimeRange_stop(), before);
            // A refused edit puts the previous time back; 1 microsecond allows for rounding
            // through the fields.
            EXPECT_NEAR((c.isStart ? start : stop).seconds() * 1000000.0, before, 1.0)
                << "the time in force is back in the fields";
            // Focus is checked only after pending events have run.
            TestEnvironment::processEvents();
            EXPECT_TRUE(field->lineEdit()->hasFocus()) << "the field keeps the focus";
            // Leaving the field again passes: the alert comes once.
            EXPECT_TRUE(field->validateEditing());
            EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().size(), alerts + 1);
        } else {
            EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().size(), alerts);
            const double seconds = (c.isStart ? start : stop).seconds();
            EXPECT_DOUBLE_EQ(c.isStart ? editor->cutTimeRange_start() : editor->cutTimeRange_stop(),
                             double(seconds) * 1000000.0);
            // The bar's handle is the time as a fraction of the 125.5 s clip, for example 65.5 /
            // 125.5 ≈ 0.522 for the stop.
            const float fraction = float(seconds / 125.5);
            EXPECT_FLOAT_EQ(c.isStart ? editor->cutProgressView()->lowerValue()
                                      : editor->cutProgressView()->upperValue(),
                            fraction);
        }
    }
    // The stop past the end is the clip's end, in the fields too.
    EXPECT_DOUBLE_EQ(editor->cutTimeRange_stop(), 125500000.0);
    EXPECT_DOUBLE_EQ(stop.seconds(), 125.5);
}

TEST_F(TimeFieldValidationTest, StopNotAfterStartBeyondTheEndHasItsOwnAlert)
{
    // The arguments are start, stop and clip end: a stop of 150 not after a start of 200 and past
    // the end gets showmessageTime2, equal times get showmessageTime3, and a stop of 130 after a
    // start of 10 passes even though it is past the end.
    EXPECT_STREQ(TimeFieldRules::trimStop(200, 150, 125.5f).alertKey, "showmessageTime2");
    EXPECT_STREQ(TimeFieldRules::trimStop(10, 10, 125.5f).alertKey, "showmessageTime3");
    EXPECT_TRUE(TimeFieldRules::trimStop(10, 130, 125.5f).accepted);
}

TEST_F(TimeFieldValidationTest, WatermarkTimesAreStoredOnlyWhenAccepted)
{
    // D is the clip's length in seconds for the watermark cases.
    const float D = 60;
    // With start 10 and duration 20: a start of 60 is allowed but the duration is cut to 0; 61 is
    // past D; a duration of 50 ends exactly at 60, while 51 would end at 61; the file is 5 s long,
    // so a file start of 6 or a file end of 5.5 is refused and 5 is kept.
    const struct
    {
        const char *what;
        std::function<TimeFieldRules::Verdict(WaterParam &)> edit;
        const char *alertKey;
        float startTime, duration, fileStart, fileEnd; // afterwards
    } cases[] = {
        {"start at the clip's end shortens the duration to 0",
         [&](WaterParam &w) { return TimeFieldRules::watermarkStart(60, D, w); }, nullptr, 60, 0, 1, 4},
        {"start beyond the end", [&](WaterParam &w) { return TimeFieldRules::watermarkStart(61, D, w); },
         "showmessageTime4", 10, 20, 1, 4},
        {"duration inside the clip",
         [&](WaterParam &w) { return TimeFieldRules::watermarkDuration(50, D, w); }, nullptr, 10, 50, 1, 4},
        {"duration past the end is not stored",
         [&](WaterParam &w) { return TimeFieldRules::watermarkDuration(51, D, w); }, "showmessageTime4", 10,
         20, 1, 4},
        {"file start beyond the file is not stored",
         [](WaterParam &w) { return TimeFieldRules::watermarkFileStart(6, w); }, "showmessageTime4", 10, 20,
         1, 4},
        {"file end beyond the file is not stored",
         [](WaterParam &w) { return TimeFieldRules::watermarkFileEnd(5.5f, w); }, "showmessageTime4", 10, 20,
         1, 4},
        {"file end inside the file", [](WaterParam &w) { return TimeFieldRules::watermarkFileEnd(5, w); },
         nullptr, 10, 20, 1, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh WaterParam for each case means every edit starts from the same values.
        WaterParam water;
        water.setStartTime(10);
        water.setDuration(20);
        water.setFileDuration(5);
        water.setFileStartTime(1);
        water.setFileEndTime(4);
        const TimeFieldRules::Verdict v = c.edit(water);
        EXPECT_EQ(v.accepted, c.alertKey == nullptr);
        if (c.alertKey) {
            EXPECT_STREQ(v.alertKey, c.alertKey);
        }
        // A refused edit must leave all four times exactly as they were.
        EXPECT_FLOAT_EQ(water.startTime(), c.startTime);
        EXPECT_FLOAT_EQ(water.duration(), c.duration);
        EXPECT_FLOAT_EQ(water.fileStartTime(), c.fileStart);
        EXPECT_FLOAT_EQ(water.fileEndTime(), c.fileEnd);
    }
}

TEST_F(TimeFieldValidationTest, MusicTimesKeepTheirOrder)
{
    // The music sits at 10..30 of the clip with a used part starting at 2 and lasting 8, so it
    // ends at 10. Moving the position end to 15 shrinks the span to 5 and cuts the part to 5. A
    // prune start of 4 keeps the end at 10, leaving 6. A prune end of 40 would give 38 but is
    // capped to the 20 s span.
    const struct
    {
        const char *what;
        std::function<TimeFieldRules::Verdict(MusicInfo &)> edit;
        bool accepted;
        const char *alertKey;
        float positionStart, positionEnd, pruneStart, pruneDiration;
    } cases[] = {
        {"position start at the end, silently refused",
         [](MusicInfo &m) { return TimeFieldRules::musicPositionStart(30, m); }, false, nullptr, 10, 30, 2,
         8},
        {"position end at the start", [](MusicInfo &m) { return TimeFieldRules::musicPositionEnd(10, m); },
         false, "showmessageTime3", 10, 30, 2, 8},
        {"position end shortens the used part",
         [](MusicInfo &m) { return TimeFieldRules::musicPositionEnd(15, m); }, true, nullptr, 10, 15, 2, 5},
        {"prune start at the prune end",
         [](MusicInfo &m) { return TimeFieldRules::musicPruneStart(10, 40, m); }, false, "showmessageTime5",
         10, 30, 2, 8},
        {"prune start keeps the prune end",
         [](MusicInfo &m) { return TimeFieldRules::musicPruneStart(4, 40, m); }, true, nullptr, 10, 30, 4, 6},
        {"prune start past the music's own end would leave less than nothing",
         [](MusicInfo &m) { return TimeFieldRules::musicPruneStart(6, 5, m); }, false, "showmessageTime5", 10,
         30, 2, 8},
        {"prune end at the prune start", [](MusicInfo &m) { return TimeFieldRules::musicPruneEnd(2, m); },
         false, "showmessageTime6", 10, 30, 2, 8},
        {"prune end longer than the span", [](MusicInfo &m) { return TimeFieldRules::musicPruneEnd(40, m); },
         true, nullptr, 10, 30, 2, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MusicInfo music;
        music.setPositionStart(10);
        music.setPositionEnd(30);
        music.setPruneStart(2);
        music.setPruneDiration(8);
        music.setPrune(true); // a part chosen: its own rules
        const TimeFieldRules::Verdict v = c.edit(music);
        EXPECT_EQ(v.accepted, c.accepted);
        if (c.alertKey) {
            EXPECT_STREQ(v.alertKey, c.alertKey);
        } else {
            // Accepted edits and the silent refusal both report no alert key.
            EXPECT_EQ(v.alertKey, nullptr);
        }
        EXPECT_FLOAT_EQ(music.positionStart(), c.positionStart);
        EXPECT_FLOAT_EQ(music.positionEnd(), c.positionEnd);
        EXPECT_FLOAT_EQ(music.pruneStart(), c.pruneStart);
        EXPECT_FLOAT_EQ(music.pruneDiration(), c.pruneDiration);
    }
}

TEST_F(TimeFieldValidationTest, CropPositionsStayInsideThePicture)
{
    using Crop = TimeFieldRules::CropField;
    // Crop positions are whole pixels inside a 160 x 90 picture.
    const platform::Rect c = platform::makeRect(20, 10, 100, 60); // in 160 x 90
    // A negative left is clamped to 0; a left of 90 with width 100 would reach 190, so it is
    // pulled back to 160 - 100 = 60.
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Left, -5, c, 160, 90), platform::makeRect(0, 10, 100, 60));
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Left, 90, c, 160, 90), platform::makeRect(60, 10, 100, 60));
    // The typed top is counted down from the picture's upper edge while the stored y is not: 90 -
    // 60 - 5 = 25, and 90 - 60 - 50 = -20 is clamped to 0.
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Top, 50, c, 160, 90), platform::makeRect(20, 0, 100, 60));
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Top, 5, c, 160, 90), platform::makeRect(20, 25, 100, 60));
    // A fractional size is cut down to whole pixels: 80.7 becomes 80.
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Width, 80.7, c, 160, 90), platform::makeRect(20, 10, 80, 60));
    // A size past the edge pulls the rectangle back inside; one under 2 pixels is taken as 2.
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Width, 150, c, 160, 90), platform::makeRect(10, 10, 150, 60));
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Height, 1, c, 160, 90), platform::makeRect(20, 10, 100, 2));
    // A picture 1 pixel wide or high keeps its whole side, whatever is typed.
    const platform::Rect thin = platform::makeRect(0, 0, 1, 90);
    // The 1-pixel width stays 1 when 40 is typed, while a height of 30 inside the 90 rows is kept.
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Width, 40, thin, 1, 90), platform::makeRect(0, 0, 1, 90));
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Height, 30, thin, 1, 90), platform::makeRect(0, 0, 1, 30));
    // In a 1-pixel-high picture a width of 40 is kept, and the height stays 1 rather than being
    // raised to 2.
    EXPECT_EQ(TimeFieldRules::cropEdit(Crop::Width, 40, platform::makeRect(0, 0, 160, 1), 160, 1),
              platform::makeRect(0, 0, 40, 1));
}

TEST_F(TimeFieldValidationTest, TrimSteppersWrapAndNeedAStopAfterTheStart)
{
    openWith(longClip());
    const TimeFieldGroup &start = editor->startTimeFields();
    const TimeFieldGroup &stop = editor->stopTimeFields();
    const struct
    {
        int index;
        const char *from;
        const char *to;
    } cases[] = {{3, "99", "00"}, {1, "59", "00"}, {2, "05", "06"}};
    for (const auto &c : cases) {
        // The stop lies after every start below (a step takes it back to the clip's end).
        stop.fields()[0]->setStringValue(QStringLiteral("01"));
        platform::TextField *field = start.fields()[c.index];
        field->setStringValue(QString::fromLatin1(c.from));
        // Pressing in a field makes it the one the start stepper edits, with that field's maximum.
        editor->actionMouseDownForTextFieldBlock(static_cast<RDTextField *>(field));
        EXPECT_EQ(editor->edittingField(), field);
        EXPECT_EQ(editor->startStepper()->maxValue(), c.index == 3 ? 99 : 59);
        editor->startStepper()->stepUp();
        EXPECT_EQ(field->stringValue(), QString::fromLatin1(c.to)) << c.from;
        // A step updates the cut range at once, just as typing would.
        EXPECT_DOUBLE_EQ(editor->cutTimeRange_start(), double(start.seconds()) * 1000000.0);
        // Zeroing the field makes the next case begin from a start of 0.
        field->setStringValue(QStringLiteral("00"));
    }
    // With the stop not after the start, a step changes nothing.
    stop.fields()[0]->setStringValue(QStringLiteral("00"));
    stop.fields()[1]->setStringValue(QStringLiteral("00"));
    stop.fields()[2]->setStringValue(QStringLiteral("00"));
    stop.fields()[3]->setStringValue(QStringLiteral("00"));
    // With every stop field at 00, the stop equals the start of 0.
    platform::TextField *minutes = stop.fields()[1];
    editor->actionMouseDownForTextFieldBlock(static_cast<RDTextField *>(minutes));
    editor->stopStepper()->stepUp();
    EXPECT_EQ(minutes->stringValue(), QStringLiteral("00"));
}

// Each step is a typed time: the field, the range, the bar's handle and the picture agree at once, within
// the clip (a step past the end is the end).
TEST_F(TimeFieldValidationTest, TrimStepsMoveTheBarAndThePictureAndStayWithinTheClip)
{
    openWith(longClip()); // 125.5 s: the stop reads 00:02:05.50
    const TimeFieldGroup &stop = editor->stopTimeFields();
    platform::TextField *minutes = stop.fields()[1];
    // Pressing in the stop's minutes field makes the stop stepper change minutes.
    editor->actionMouseDownForTextFieldBlock(static_cast<RDTextField *>(minutes));
    struct Case
    {
        bool up;
        double seconds; // the stop after the step
    };
    // Up: 00:03:05.50 is past the end. Down from what the field then reads: 00:01:05.50, then 00:00:05.50.
    for (const Case &c : {Case{true, 125.5}, Case{false, 65.5}, Case{false, 5.5}}) {
        SCOPED_TRACE(c.seconds);
        if (c.up)
            editor->stopStepper()->stepUp();
        else
            editor->stopStepper()->stepDown();
        // The first step up would give 185.5, which is past the end, so the stop becomes 125.5 and
        // the next step counts down from the field's 00:02:05.50.
        EXPECT_DOUBLE_EQ(stop.seconds(), c.seconds);
        EXPECT_DOUBLE_EQ(editor->cutTimeRange_stop(), c.seconds * 1e6);
        EXPECT_FLOAT_EQ(editor->cutProgressView()->upperValue(), float(c.seconds / 125.5));
        // The player seeks to the new stop, to within 1 millisecond.
        EXPECT_NEAR(playerSeconds(), c.seconds, 1e-3);
    }
}

} // namespace
