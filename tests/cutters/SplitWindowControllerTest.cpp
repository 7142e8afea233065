// The splitter's modes and value entry on a loaded 12 s clip: which markers the split button makes,
// and what clears or keeps them.
#include "tests/cutters/SplitterWindow.h"

#include "controls/PNQButton.h"
#include "controls/PNQView.h"
#include "controls/NSProgressView.h"
#include "controls/TextLabel.h"
#include "cutters/SplitProgressView.h"
#include "model/HelpClass.h"
#include "media/RDMoviePlayer.h"
#include "model/SimpleData.h"
#include "platform/Stepper.h"
#include "platform/TextField.h"
#include "services/LanguageService.h"
#include "tests/support/MediaFixture.h"

#include <QLineEdit>

#include <cmath>

namespace {

// Builds the marker list the split view is expected to report: each time in seconds as a fraction
// of `duration`, then the 1.0 end marker that the view always holds. For {5, 10} on a 12 s clip
// this gives {0.4167, 0.8333, 1.0}.
QList<double> fractions(std::initializer_list<double> seconds, double duration)
{
    QList<double> out;
    for (double s : seconds)
        out << s / duration;
    out << 1.0;
    return out;
}

} // namespace

TEST_F(SplitterWindowTest, LoadingSelectsTimeModeAndTheSplitButtonMarksEveryFiveSeconds)
{
    openWith(twelveSecondClip());
    EXPECT_EQ(splitter->mode(), SplitWindowController::Mode::Time);
    EXPECT_EQ(splitter->split_timepopBtn()->indexOfSelectedItem(), 0);
    EXPECT_FLOAT_EQ(SplitWindowController::popUpValue(splitter->split_timepopBtn()), 5.0f);
    // Loading selects the first time entry, 5 s, but only the split button turns that value into
    // markers.
    EXPECT_EQ(points(), QList<double>({1.0})) << "choosing a mode places no markers by itself";

    click(splitter->splitBtn());
    // The expected fractions divide by the preview's own duration, so they match even if the
    // loaded clip is not exactly 12 s long.
    const double D = splitter->preview().duration();
    expectNear(points(), fractions({5, 10}, D));

    // Another pop-up entry does not recompute; the split button does.
    splitter->split_timepopBtn()->chooseItemAtIndex(1);
    // Choosing entry 1 only changes the selected value; the markers from the 5 s step stay until
    // the next click.
    expectNear(points(), fractions({5, 10}, D));
    click(splitter->splitBtn());
    // Entry 1 gives a 10 s step, so only one point fits before the end: 10 / D, then 1.0.
    expectNear(points(), fractions({10}, D));
}

TEST_F(SplitterWindowTest, ModesClearTheMarkersExceptManualChosenAgain)
{
    openWith(twelveSecondClip());
    click(splitter->splitBtn());
    // Two markers from the 5 s step plus the end marker.
    ASSERT_EQ(points().size(), 3);
    // Switching to size mode drops every marker, leaving only the end.
    splitter->limiteachFilesizeSegmentAction();
    EXPECT_EQ(points(), QList<double>({1.0}));

    splitter->limiteachManuallySegmentAction();
    // Manual mode has no value to split by, so the split button is hidden and the total-time label
    // reads as "/ " plus the length.
    EXPECT_TRUE(splitter->splitBtn()->isHidden());
    EXPECT_TRUE(splitter->totalTimeLabel()->text().startsWith("/ "));
    splitter->playerSlider()->addSplitItemTime(0.5f);
    splitter->limiteachManuallySegmentAction();
    EXPECT_EQ(points(), QList<double>({double(0.5f), 1.0})) << "manual again keeps the hand-set markers";
    splitter->splitAction(); // no mode of its own: nothing changes
    EXPECT_EQ(points(), QList<double>({double(0.5f), 1.0}));

    // Leaving manual for count mode clears the hand-set marker and restores the total-time label's
    // other form.
    splitter->limiteachAverageSegmentAction();
    EXPECT_EQ(points(), QList<double>({1.0}));
    EXPECT_FALSE(splitter->totalTimeLabel()->text().startsWith("/ "));
}

TEST_F(SplitterWindowTest, SizeAndCountModesMarkTheirParts)
{
    openWith(twelveSecondClip());
    const float F = splitter->fileData()->sourceData()->fileSize();
    splitter->limiteachFilesizeSegmentAction();
    // A custom size of a third of the file: points at 1/3 and 2/3.
    TestEnvironment::scriptedPanels().answerAlert(0, QString::number(F / 3 + 1e-4, 'f', 6));
    platform::PopUpButton *size = splitter->split_sizepopBtn();
    // The custom entry is the last item; choosing it answers the queued alert with the typed size.
    // The extra 1e-4 keeps the typed value above F / 3 after rounding to six decimals. The third
    // step then lands past 1.0 and adds nothing. Without it, the third point could fall just under
    // 1.0.
    size->chooseItemAtIndex(size->numberOfItems() - 1);
    click(splitter->splitBtn());
    expectNear(points(), {1 / 3.0, 2 / 3.0, 1.0});

    splitter->limiteachAverageSegmentAction();
    splitter->averageTextField()->setStringValue("4");
    // The controller reads the new count only when told the text changed, so this call stands in
    // for typing.
    splitter->controlTextDidChange(splitter->averageTextField());
    click(splitter->splitBtn());
    // Four parts give three even points: 0.25, 0.5 and 0.75, then the end.
    expectNear(points(), {0.25, 0.5, 0.75, 1.0});

    // Changing the count clears the markers and follows into the stepper; 6 parts are five markers.
    splitter->averageTextField()->setStringValue("6");
    splitter->controlTextDidChange(splitter->averageTextField());
    EXPECT_EQ(points(), QList<double>({1.0}));
    // The stepper is set from the typed count, so the two controls never disagree.
    EXPECT_EQ(splitter->averagestepper()->intValue(), 6);
    click(splitter->splitBtn());
    // Six parts give five markers; with the end marker that makes six values.
    EXPECT_EQ(points().size(), 6);
}

TEST_F(SplitterWindowTest, ValuesThatMakeNoPiecesMakeNoMarkers)
{
    openWith(twelveSecondClip());
    struct Case
    {
        // The mode selects how the value is entered: count mode through the text field, time and
        // size through the pop-up's custom entry.
        SplitWindowController::Mode mode;
        QString value;
    };
    // No digits, zero, a negative count, one part, a step as long as the clip.
    for (const Case &c :
         {Case{SplitWindowController::Mode::Time, "abc"}, Case{SplitWindowController::Mode::Time, "0"},
          Case{SplitWindowController::Mode::Time, "12"}, Case{SplitWindowController::Mode::Size, "0"},
          Case{SplitWindowController::Mode::Average, "-3"}, Case{SplitWindowController::Mode::Average, "1"},
          Case{SplitWindowController::Mode::Average, "0"}}) {
        // Count mode reads its value from the text field when the split button is pressed. The
        // other modes take the typed value through the alert that the custom entry opens.
        if (c.mode == SplitWindowController::Mode::Average) {
            splitter->limiteachAverageSegmentAction();
            splitter->averageTextField()->setStringValue(c.value);
        } else {
            if (c.mode == SplitWindowController::Mode::Time)
                splitter->limiteachTimeSegmentAction();
            else
                splitter->limiteachFilesizeSegmentAction();
            platform::PopUpButton *popUp = c.mode == SplitWindowController::Mode::Time
                                               ? splitter->split_timepopBtn()
                                               : splitter->split_sizepopBtn();
            TestEnvironment::scriptedPanels().answerAlert(0, c.value);
            // The alert answer must be queued before the custom entry is chosen, since choosing it
            // opens the alert.
            popUp->chooseItemAtIndex(popUp->numberOfItems() - 1);
        }
        click(splitter->splitBtn());
        // Each value must leave only the end marker. For example, "12" as a time step on the 12 s
        // clip equals the whole length, so no point falls inside.
        EXPECT_EQ(points(), QList<double>({1.0})) << c.value.toStdString();
    }
}

TEST_F(SplitterWindowTest, CustomEntryAddsItsItemAndACancelKeepsTheValueBefore)
{
    openWith(twelveSecondClip());
    platform::PopUpButton *time = splitter->split_timepopBtn();
    // The custom entry's title is kept so later checks can show that typed values are inserted
    // before it.
    const QString custom = time->lastItemTitle();
    TestEnvironment::scriptedPanels().answerAlert(0, "12.5");
    time->chooseItemAtIndex(time->numberOfItems() - 1);
    EXPECT_FLOAT_EQ(SplitWindowController::popUpValue(time), 12.5f);
    // The typed value gets its own item, and that item becomes the selection.
    EXPECT_TRUE(time->titleOfSelectedItem().startsWith("12.5"));
    EXPECT_EQ(time->lastItemTitle(), custom) << "the custom entry stays last";
    EXPECT_EQ(time->numberOfItems(), 7);

    time->chooseItemAtIndex(2);                       // 20 s
    // Queued before choosing the custom entry, this answer cancels the alert it opens.
    TestEnvironment::scriptedPanels().answerAlert(1); // Cancel
    time->chooseItemAtIndex(time->numberOfItems() - 1);
    // After the cancel, the value is the last one typed (12.5), not the 20 s entry selected just
    // before.
    EXPECT_FLOAT_EQ(SplitWindowController::popUpValue(time), 12.5f) << "the last typed value comes back";
    EXPECT_EQ(time->lastItemTitle(), custom);
}

TEST_F(SplitterWindowTest, ManualButtonsAddSelectAndDeleteMarkers)
{
    openWith(twelveSecondClip());
    splitter->limiteachManuallySegmentAction();
    SplitProgressView *timeline = splitter->playerSlider();
    // No markers: moving the selection changes nothing.
    splitter->leftMoveAction();
    splitter->rightMoveAction();
    EXPECT_EQ(points(), QList<double>({1.0}));

    // Marker left edges run over the view's width minus one marker. A fraction f therefore sits at
    // x = span * f; in a 417-wide view whose edges run over 400 points, 0.25 puts it at x 100.
    const double span = timeline->frame().width() - SplitProgressView::markerSize;
    for (double f : {0.25, 0.5, 0.75}) {
        // As a drag of the begin marker ends: the marker there, its release moving the preview.
        timeline->beginBtn()->setFrameOrigin(
            platform::Point{span * f, timeline->beginBtn()->frame().origin.y});
        // Calling the release block seeks the preview to the fraction. splitItemAction then places
        // the point where the preview stands.
        timeline->MouseUpForSliderBlock(float(f));
        splitter->splitItemAction();
    }
    expectNear(points(), {0.25, 0.5, 0.75, 1.0});
    // From the newest marker, index 2 (0.75), moving left selects index 1 and seeks the preview to
    // half the duration.
    splitter->leftMoveAction();
    EXPECT_EQ(timeline->selectedSplitIndex(), 1);
    EXPECT_NEAR(splitter->preview().currentTime(), 0.5 * splitter->preview().duration(), 0.1);
    // Deleting removes the selected marker, the 0.5 one.
    splitter->deletedItemAction();
    expectNear(points(), {0.25, 0.75, 1.0});
}

TEST_F(SplitterWindowTest, StartWithoutAFileSaysSoAndLoadingAnotherFileReplacesThePreview)
{
    open();
    // Queued so the "no file" alert that Start raises is dismissed.
    TestEnvironment::scriptedPanels().answerAlert(0);
    splitter->startExportAction();
    ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), 1);
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().first().informativeText,
              LanguageService::localizedStringForKey("scrlabelplaceholderString"));

    TestEnvironment::scriptedPanels().answerOpenPanel({twelveSecondClip()});
    splitter->addFileAction();
    ASSERT_TRUE(splitter->preview().player());
    // A QPointer reads null once its widget is deleted, so the later check cannot touch a freed
    // view.
    const QPointer<QWidget> first = splitter->preview().view();
    TestEnvironment::scriptedPanels().answerOpenPanel({twelveSecondClip()});
    splitter->addFileAction();
    // The replaced preview may be deleted later through the event loop; this runs those deletions
    // before the check.
    TestEnvironment::processDeferredDeletes();
    EXPECT_TRUE(!first || first != splitter->preview().view()) << "the old preview is gone";
    EXPECT_TRUE(splitter->preview().player());
}

TEST_F(SplitterWindowTest, TheVolumeSliderShowsTheClipsLevelOnceLoaded)
{
    open();
    EXPECT_FLOAT_EQ(splitter->volumeSlider()->progress(), 0.0f) << "no clip, no level";
    TestEnvironment::scriptedPanels().answerOpenPanel({twelveSecondClip()});
    // A real click on the button, so loading may finish after the click returns; hence the wait
    // below.
    QTest::mouseClick(splitter->addfileBtn(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return splitter->preview().player() != nullptr; }));
    EXPECT_FLOAT_EQ(splitter->volumeSlider()->progress(), 0.5f) << "the clip's level 1.0, as every tool";
}

TEST_F(SplitterWindowTest, ARefusedFileIsNamedAndThePlayingClipStays)
{
    openWith(twelveSecondClip());
    click(splitter->playBtn());
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return splitter->preview().player()->playerStatus() == 1; }));
    RDMoviePlayer *playing = splitter->preview().player().get();
    // A file with a video-like name but 4096 bytes that cannot be decoded, so only probing can
    // reject it.
    const QString notes = QString::fromStdString(fixture::freshFolder()) + "/notes.mp4";
    ASSERT_TRUE(fixture::makeGarbageFile(notes.toStdString(), 4096));

    // Recorded first so the check below can require exactly one new alert.
    const qsizetype alerts = TestEnvironment::scriptedPanels().alerts().size();
    TestEnvironment::scriptedPanels().answerAlert(0);
    TestEnvironment::scriptedPanels().answerOpenPanel({notes});
    click(splitter->addfileBtn());

    ASSERT_EQ(TestEnvironment::scriptedPanels().alerts().size(), alerts + 1);
    // The alert names the refused file after the localized message.
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().last().informativeText,
              LanguageService::localizedStringForKey("nonsupportfilesstringValue") + "notes.mp4");
    ASSERT_TRUE(splitter->fileData());
    EXPECT_EQ(splitter->fileData()->path(), twelveSecondClip());
    EXPECT_EQ(splitter->preview().player().get(), playing) << "the same preview";
    EXPECT_EQ(playing->playerStatus(), 1) << "still playing, in view";
    EXPECT_TRUE(splitter->playerView()->isVisible());
    EXPECT_TRUE(splitter->splitBtn()->isEnabled());
}

// Closing stops a playing preview at once; a paused one is left to go with the window.
TEST_F(SplitterWindowTest, ClosingStopsAPlayingPreviewOnly)
{
    for (const bool playing : {true, false}) {
        openWith(twelveSecondClip());
        splitter->playAction();
        if (!playing)
            splitter->pauseAction();
        splitter->close();
        // Only when playing is the player released by close; a paused one is still there
        // afterwards.
        EXPECT_EQ(splitter->preview().player() == nullptr, playing) << playing;
        TestEnvironment::processDeferredDeletes();
        // Cleared after the deferred deletions, so the next round's openWith works on a new
        // window.
        splitter = nullptr;
    }
}

TEST_F(SplitterWindowTest, TheSourcesFactsAreCaptionedBesideTheirValuesOnTheRightBackground)
{
    auto localized = [](const char *key) { return LanguageService::localizedStringForKey(key); };
    // Outer frames are measured from the bottom of the parent. The frame is flipped into Qt's
    // top-left coordinates before the check: with parent height 600 and a frame at y 100 of height
    // 200, maxY is 300 and the rect's top is 300. Both widgets must also share a parent.
    auto within = [](const platform::View *outer, const QWidget *inner) {
        const platform::Rect o = outer->frame();
        const QRect i = inner->geometry();
        const QRect q(o.origin.x, outer->parentWidget()->height() - o.maxY(), o.width(), o.height());
        return inner->parentWidget() == outer->parentWidget() && q.contains(i);
    };
    open();
    ASSERT_TRUE(splitter->contentLeftView() && splitter->contentRightView());
    struct Fact
    {
        TextLabel *caption;
        const char *key;
        TextLabel *value;
        QString before;
    };
    // Each caption, its key, its value label and the value shown before any file is loaded.
    const Fact facts[] = {
        {splitter->resolutionLabel(), "resolutionLabelStringValue", splitter->resolutionValueLabel(),
         QString()},
        {splitter->resoucefilesizeLabel(), "FileSizeLabelStringValue", splitter->resoucefilesizeValueLabel(),
         QStringLiteral("0.0 ") + localized("MBValue")},
        {splitter->resouceTotaltimeLabel(), "TotalTimeLabelStringValue",
         splitter->resouceTotaltimeValueLabel(), QStringLiteral("00:00:00.000")},
    };
    for (const Fact &f : facts) {
        SCOPED_TRACE(f.key);
        ASSERT_TRUE(f.caption && f.value);
        EXPECT_EQ(f.caption->text(), localized(f.key));
        EXPECT_EQ(f.value->text(), f.before);
        EXPECT_EQ(f.caption->geometry().top(), f.value->geometry().top()) << "one row";
        EXPECT_LE(f.caption->geometry().right(), f.value->geometry().left());
        EXPECT_TRUE(within(splitter->contentRightView(), f.caption));
        EXPECT_TRUE(within(splitter->contentRightView(), f.value));
        EXPECT_FALSE(within(splitter->contentLeftView(), f.caption));
    }
    EXPECT_TRUE(
        within(splitter->contentRightView(), splitter->modeButton(SplitWindowController::Mode::Time)));
    EXPECT_TRUE(within(splitter->contentLeftView(), splitter->playerView()));
    EXPECT_TRUE(within(splitter->contentLeftView(), splitter->playerSlider()));
    EXPECT_TRUE(within(splitter->contentLeftView(), splitter->playBtn()));
    // The backgrounds lie under the controls: a click on a control reaches it.
    const QWidget *panel = splitter->playerView()->parentWidget();
    // Later children are painted above earlier ones. Each background must come first, so the
    // controls on it stay on top and receive clicks.
    EXPECT_LT(panel->children().indexOf(splitter->contentLeftView()),
              panel->children().indexOf(splitter->playerView()));
    EXPECT_LT(panel->children().indexOf(splitter->contentRightView()),
              panel->children().indexOf(splitter->resolutionLabel()));

    splitter->loadFile(twelveSecondClip());
    EXPECT_EQ(splitter->resolutionValueLabel()->text(), QStringLiteral("160x90"));
    // The size readout is the source's file size with two decimals and an "MB" suffix.
    EXPECT_EQ(splitter->resoucefilesizeValueLabel()->text(),
              QString::asprintf("%.2f MB", double(splitter->fileData()->sourceData()->fileSize())));
    EXPECT_EQ(splitter->resouceTotaltimeValueLabel()->text(), QStringLiteral("00:00:12.00"));

    // Pixels that are not square: the size the picture is shown at, as the preview shows it.
    for (const fixture::WidePixelClip &clip : fixture::widePixelClips()) {
        // For these clips the readout is the display size, not the stored pixel size.
        ASSERT_TRUE(splitter->loadFile(QString::fromStdString(clip.path)));
        EXPECT_EQ(splitter->resolutionValueLabel()->text().toStdString(), clip.shownSize);
    }
}

// The readout says the time of the picture on screen: a click on the timeline between two pictures (the
// clip has two a second) shows the next one's time, not the time clicked.
TEST_F(SplitterWindowTest, AClickOnTheTimelineShowsThePicturesTime)
{
    openWith(QString::fromStdString(fixture::longTinyClip()));
    RDProgressSlider *slider = splitter->playerSlider()->slider();
    const double thumb = slider->tickMarkView()->frame().width();
    // The thumb's centre travels over the width minus one thumb, starting half a thumb in. With a
    // 20-wide thumb on a 420-wide slider, 20.2 s maps to 10 + 400 * 20.2 / D.
    const double x = thumb / 2 + (slider->width() - thumb) * 20.2 / splitter->preview().duration();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(std::lround(x)), slider->height() / 2));
    TestEnvironment::processEvents();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        // Waits until the shown picture's time and the position differ by over 0.1 s, which proves
        // the click landed between pictures.
        return std::abs(splitter->preview().pictureTime() - splitter->preview().currentTime()) > 0.1;
    })) << "a picture apart from the time clicked";
    // The readout is expected to show the picture's time, not the clicked position.
    const QString readout = HelpClass::returnTimeToStr(float(splitter->preview().pictureTime()));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return splitter->playerCurrentTimeLabel()->text() == readout; }))
        << splitter->playerCurrentTimeLabel()->text().toStdString() << " for " << readout.toStdString();
}

// "Split here" puts the point at the picture on screen, so the point and the readout say one time and the
// piece starts with the picture seen: just after loading a 25 fps clip (the preview stands at 1/30 s, its
// picture at 0.04 s), and after a click between two pictures of a 29.97 fps clip with B-frames.
TEST_F(SplitterWindowTest, SplitHerePutsThePointAtThePictureTheReadoutShows)
{
    fixture::Spec ntsc;
    ntsc.fpsNum = 30000;
    ntsc.fpsDen = 1001;
    ntsc.duration = 4;
    ntsc.bFrames = 2;
    // With no audio, only the video's timing decides where the position and the picture fall.
    ntsc.audio = {};
    const struct
    {
        QString path;
        double clickAt; // seconds; below 0: no click, the position the loading left
    } cases[] = {{twelveSecondClip(), -1},
                 {QString::fromStdString(fixture::sharedFixture("ntsc-4s-bframes.mp4", ntsc)), 2.015}};
    // One window serves both cases; each round loads its clip into it.
    openWith(cases[0].path);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(splitter->loadFile(c.path));
        splitter->limiteachManuallySegmentAction();
        PreviewHost &preview = splitter->preview();
        if (c.clickAt >= 0) {
            RDProgressSlider *slider = splitter->playerSlider()->slider();
            const double thumb = slider->tickMarkView()->frame().width();
            const double x = thumb / 2 + (slider->width() - thumb) * c.clickAt / preview.duration();
            QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(std::lround(x)), slider->height() / 2));
            TestEnvironment::processEvents();
        }
        const QString readout = HelpClass::returnTimeToStr(float(preview.pictureTime()));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return splitter->playerCurrentTimeLabel()->text() == readout; }))
            << splitter->playerCurrentTimeLabel()->text().toStdString() << " for " << readout.toStdString();
        // The case only proves something if the position and the picture really differ.
        ASSERT_NE(HelpClass::returnTimeToStr(float(preview.currentTime())), readout)
            << "the position stands between two pictures";

        click(splitter->splitItemBtn());
        // Placing the point may complete later, so the test waits for the single marker.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return splitter->playerSlider()->splitItemCount() == 1; }));
        EXPECT_EQ(splitter->splitTimeLabel()->text().toStdString(), readout.toStdString());
        EXPECT_EQ(splitter->playerCurrentTimeLabel()->text().toStdString(), readout.toStdString())
            << "split here does not move the picture";
        // The point's fraction times the duration must equal the picture's time, not the position
        // between pictures.
        EXPECT_NEAR(splitter->playerSlider()->getProgressForIndex(0) * preview.duration(), preview.pictureTime(),
                    1e-6);
    }
}
