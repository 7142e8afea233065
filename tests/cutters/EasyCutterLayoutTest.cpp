// The easy cutter's window as a user sees it: the elapsed time after a seek by the range bar, the cut
// column inside the panel, the merge box apart from its text, and a new cut's picture upright.
#include "EasyCutterTestWindow.h"

#include "cutters/CutItem.h"
#include "media/RDMoviePlayer.h"
#include "model/HelpClass.h"
#include "platform/Window.h"
#include "services/LanguageService.h"
#include "tests/support/MediaFixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>

using easycuttest::EasyCutterWindowTest;

namespace {

// 4 s, 160 x 90 coded, stored as turned a quarter clockwise: shown 90 x 160, as a phone films it.
QString portraitClip()
{
    fixture::Spec spec;
    spec.duration = 4;
    spec.displayRotation = 90;
    return QString::fromStdString(fixture::sharedFixture("portrait.mp4", spec));
}

QRect inWindow(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

} // namespace

// The readout says the time of the picture on screen, which "[" takes: a seek between two pictures (the
// clip has two a second) shows the next one.
TEST_F(EasyCutterWindowTest, ASeekByTheRangeBarShowsThePicturesTime)
{
    openWith(easycuttest::longClip());
    cutter->actionSeekToTimeForCutProgressViewBlock(cutter->cutprogressView(), 10.0f / cutter->duration());
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return cutter->currentTimeLabel()->text() == HelpClass::returnTimeToStr(10.0f); }));
    cutter->actionSeekToTimeForCutProgressViewBlock(cutter->cutprogressView(), 20.2f / cutter->duration());
    const double shown = cutter->preview().pictureTime();
    ASSERT_GT(std::abs(shown - 20.2), 0.1) << "a picture apart from the asked time";
    const QString readout = HelpClass::returnTimeToStr(float(shown));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return cutter->currentTimeLabel()->text() == readout; }))
        << cutter->currentTimeLabel()->text().toStdString() << " for " << readout.toStdString();
    cutter->setStartAtPlayheadAction();
    TestEnvironment::processEvents();
    EXPECT_NEAR(cutter->cutprogressView()->lowerValue() * cutter->duration(), shown, 0.01);
}

TEST_F(EasyCutterWindowTest, TheCutColumnAndTheMergeBoxSitInsideTheirRoom)
{
    open();
    QWidget *column = cutter->fileItemListView();
    const QRect panel = inWindow(column->parentWidget());
    EXPECT_TRUE(panel.adjusted(4, 4, -4, -4).contains(inWindow(column)))
        << "the column keeps a margin inside the panel";

    const QRect box = inWindow(cutter->merageBtn());
    const QRect text = inWindow(cutter->merageTitleBtn());
    EXPECT_GE(text.left() - box.right(), 4) << "a gap between the box and its text";
    EXPECT_EQ(text.center().y(), box.center().y());
    // Either part ticks the box.
    QTest::mouseClick(cutter->merageTitleBtn(), Qt::LeftButton);
    TestEnvironment::processEvents();
    EXPECT_TRUE(cutter->merageBtn()->selected());
}

TEST_F(EasyCutterWindowTest, ANewCutOfAPortraitClipHasAnUprightPicture)
{
    openWith(portraitClip());
    cutter->cutprogressView()->setUpperValue(1);
    cutter->cutprogressView()->setLowerValue(0);
    cutter->cutAction();
    ASSERT_EQ(cutter->cutList().count(), 1);
    const QImage picture = cutter->cutList().cutAt(0)->thumbImage;
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.height(), picture.width());
}

TEST_F(EasyCutterWindowTest, ARefusedFileIsNamedAndThePlayingClipStaysInViewWithItsCuts)
{
    openWith(easycuttest::longClip());
    cutAt(10, 20);
    QTest::mouseClick(cutter->playOrpauseBtn(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cutter->preview().player()->playerStatus() == 1; }));
    RDMoviePlayer *playing = cutter->preview().player().get();
    const QString notes = QString::fromStdString(fixture::freshFolder()) + "/notes.mp4";
    ASSERT_TRUE(fixture::makeGarbageFile(notes.toStdString(), 4096));

    TestEnvironment::scriptedPanels().answerAlert(0);
    TestEnvironment::scriptedPanels().answerOpenPanel({notes});
    QTest::mouseClick(cutter->updateFileAddBtn(), Qt::LeftButton);
    TestEnvironment::processEvents();

    ASSERT_FALSE(alertTexts().isEmpty());
    EXPECT_EQ(alertTexts().last(),
              LanguageService::localizedStringForKey("EasyCutterRefusedFileString") + "notes.mp4");
    ASSERT_TRUE(cutter->fileData()) << "the loaded clip stays";
    EXPECT_EQ(cutter->fileData()->path(), easycuttest::longClip());
    EXPECT_FALSE(cutter->nofileBordView()->isVisible()) << "the clip stays in view";
    EXPECT_TRUE(cutter->cutStartBtn()->isVisible());
    EXPECT_EQ(cutter->preview().player().get(), playing);
    EXPECT_EQ(playing->playerStatus(), 1) << "and goes on playing, with its controls";
    EXPECT_TRUE(cutter->playOrpauseBtn()->isEnabled());
    EXPECT_EQ(cutter->cutList().count(), 1);

    // Whenever the no-file panel covers the preview, the preview stops.
    cutter->enableEditItemShow(false);
    EXPECT_FALSE(cutter->isPlaying());
    EXPECT_EQ(playing->playerStatus(), 0);
}

// Scrolling to the selected cut brings that row's lower edge to the lower edge of the list's visible
// area, wherever the row was, as far as the list's height allows.
TEST_F(EasyCutterWindowTest, ScrollingToTheSelectedCutPutsItsRowAtTheBottom)
{
    openWith(easycuttest::longClip());
    for (int i = 0; i < 8; ++i)
        cutAt(float(i), float(i) + 0.5f);
    auto *scroll = cutter->fileItemListView()->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the rows overflow the list";
    int placed = 0;
    for (int k = 0; k < cutter->cutItemViews().size(); ++k) {
        cutter->cutList().setSelectedCutIndex(k);
        cutter->scrollToSelectItem();
        QWidget *row = cutter->cutItemViews().at(k);
        const int bottom = row->mapTo(scroll->viewport(), QPoint(0, row->height())).y();
        if (bar->value() > 0 && bar->value() < bar->maximum()) {
            EXPECT_EQ(bottom, scroll->viewport()->height()) << k;
            ++placed;
        } else {
            EXPECT_GE(bottom, bar->value() == 0 ? 0 : scroll->viewport()->height()) << k;
        }
    }
    EXPECT_GT(placed, 0) << "some row lies where the list can scroll it to the bottom";
}

// "[" and "]" take the time of the picture on screen, not the time asked of the last seek (the clip has
// two pictures a second: a seek between them shows the next one).
TEST_F(EasyCutterWindowTest, SetStartAndEndTakeThePictureOnScreen)
{
    openWith(easycuttest::longClip());
    for (const bool start : {true, false}) {
        const double asked = start ? 10.2 : 40.2;
        cutter->preview().seek(asked);
        const double shown = cutter->preview().pictureTime();
        ASSERT_GT(std::abs(shown - asked), 0.1) << "a picture apart from the asked time";
        start ? cutter->setStartAtPlayheadAction() : cutter->setEndAtPlayheadAction();
        TestEnvironment::processEvents();
        const float fraction =
            start ? cutter->cutprogressView()->lowerValue() : cutter->cutprogressView()->upperValue();
        EXPECT_NEAR(fraction * cutter->duration(), shown, 0.01) << start;
    }
}

// Every time field is clear: what lies behind it (its row's background) shows through around the digits.
TEST_F(EasyCutterWindowTest, TheTimeFieldsShowTheirRowsBackground)
{
    openWith(easycuttest::longClip());
    const struct
    {
        const char *name;
        platform::View *back;
        const TimeFieldGroup &group;
    } rows[] = {
        {"range start", cutter->startTrimFieldBackV(), cutter->rangeStartGroup()},
        {"range stop", cutter->stopTrimFieldBackV(), cutter->rangeStopGroup()},
        {"cut start", cutter->startFieldBackV(), cutter->cutStartGroup()},
        {"cut stop", cutter->endFieldBackV(), cutter->cutStopGroup()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.back);
        auto *back = qobject_cast<PNQView *>(row.back);
        ASSERT_TRUE(back);
        back->setBackGroundImage(QImage());
        back->setBackGroundColor(QColor(200, 0, 0));
        const QImage picture = back->grab().toImage();
        for (platform::TextField *field : row.group.fields()) {
            ASSERT_EQ(field->superview(), row.back);
            // Beside the centred digits, inside the field.
            const QPoint p = field->geometry().topLeft() + QPoint(2, field->height() / 2);
            EXPECT_EQ(picture.pixelColor(p).name().toStdString(), "#c80000");
        }
    }
}
