// The preview (time labels, end of play, volume) and the trim panel (playhead buttons, reset, keep or
// delete) on a real player.
#include "tests/editor/LoadedEditor.h"

#include "services/ResourceService.h"
#include "controls/PNQButton.h"
#include "controls/RDCutProgressView.h"
#include "controls/RDProgressSlider.h"
#include "controls/ImageView.h"
#include "tests/controls/ControlTestSupport.h"
#include "model/SimpleData.h"
#include "platform/Timer.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace {

using namespace editortest;

class EditorPreviewTrimTest : public LoadedEditorTest
{
};

TEST_F(EditorPreviewTrimTest, TimeLabelsShowPositionAndLengthWithHundredths)
{
    openWith(longClip());
    EXPECT_DOUBLE_EQ(platform::CMTimeGetSeconds(editor->rdPlayer()->duration()), 125.5);
    EXPECT_EQ(texts(editor->stopTimeFields()), (QStringList{QStringLiteral("00"), QStringLiteral("02"),
                                                            QStringLiteral("05"), QStringLiteral("50")}));
    // A picture starts at 62.5 s (2 a second): paused, the readouts say the picture's moment.
    seek(62.5);
    editor->changePlayerSlider();
    EXPECT_EQ(editor->currentTimeLabel()->stringValue(), QStringLiteral("00:01:02.50"));
    EXPECT_EQ(editor->totalTimeLabel()->stringValue(), QStringLiteral("00:02:05.50"));
    EXPECT_EQ(editor->mCurrentTimeLabel()->stringValue(), QStringLiteral("00:01:02.50"));
    // Whole, not scrolled past their first digits: a line edit keeps 2 pixels inside each side.
    for (platform::TextField *label : {editor->currentTimeLabel(), editor->totalTimeLabel()}) {
        QLineEdit *edit = label->lineEdit();
        EXPECT_LE(QFontMetricsF(edit->font()).horizontalAdvance(edit->text()),
                  edit->contentsRect().width() - 4)
            << edit->text().toStdString();
    }
    EXPECT_FLOAT_EQ(editor->cutProgressView()->progress(), float(62.5 / 125.5));
}

TEST_F(EditorPreviewTrimTest, EndOfPlayReturnsToTheTrimStart)
{
    for (const double start : {0.0, 0.5}) {
        SCOPED_TRACE(start);
        openWith(smallClip());
        editor->setCutTimeRange_start(start * 1000000.0);
        if (start == 0)
            editor->setCutTimeRange_stop(0); // no range set: the whole clip becomes the range
        seek(1.6);
        editor->play();
        ASSERT_TRUE(editor->isPlaying());
        ASSERT_TRUE(editor->timer());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !editor->isPlaying(); }, 10000));
        EXPECT_FALSE(editor->timer());
        EXPECT_NEAR(playerSeconds(), start, 0.001);
        // The slider at the trim start's picture (within one picture of it, 25 per second).
        ASSERT_TRUE(editor->rdPlayer()->waitUntilDrawn(10000));
        TestEnvironment::processEvents();
        EXPECT_NEAR(editor->progressSlider()->progress() * 2.0, start, 0.041);
        EXPECT_DOUBLE_EQ(editor->cutTimeRange_stop(), 2000000.0);
        EXPECT_FALSE(editor->playPauseBtn()->selected());
        editor->close();
        TestEnvironment::processDeferredDeletes();
    }
}

// What `button` draws, on a transparent ground.
QImage look(PNQButton *button)
{
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// What a button with only `stem`'s normal image looks like at the play button's size.
QImage plainButtonLook(const QString &stem, const QSize &size)
{
    PNQButton reference(platform::makeRect(0, 0, size.width(), size.height()));
    reference.setNormalImage(ResourceService::imageWithfileName(stem + QStringLiteral("_Normal.png")));
    reference.setBorderWidth(0);
    return look(&reference);
}

TEST_F(EditorPreviewTrimTest, PlayButtonShowsPauseWhilePlayingAndPlayWhenPaused)
{
    openWith(longClip());
    PNQButton *button = editor->playPauseBtn();
    const QImage pauseLook = plainButtonLook(QStringLiteral("Join/btnPause"), button->size());
    const QImage playLook = plainButtonLook(QStringLiteral("Join/btnPlay"), button->size());
    ASSERT_NE(pauseLook, playLook);
    EXPECT_EQ(look(button), playLook);
    editor->play();
    ASSERT_TRUE(button->selected());
    EXPECT_EQ(look(button), pauseLook);
    editor->pause();
    EXPECT_EQ(look(button), playLook);
}

TEST_F(EditorPreviewTrimTest, SecondTimerReplacesTheFirstAndPauseEndsIt)
{
    openWith(smallClip());
    editor->addTimer();
    const auto first = editor->timer();
    editor->addTimer();
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(editor->timer()->isValid());
    EXPECT_EQ(editor->timer()->mode(), platform::Timer::Default);
    EXPECT_DOUBLE_EQ(editor->timer()->timeInterval(), 0.1);
    editor->play();
    editor->pause();
    EXPECT_FALSE(editor->timer());
    EXPECT_FALSE(editor->isPlaying());
}

TEST_F(EditorPreviewTrimTest, DraggingThePositionWhilePausedSeeksWithoutPlaying)
{
    openWith(longClip());
    editor->actionMouseDownForProgressSliderBlock(editor->progressSlider(), 0.0f);
    editor->actionProgressForProgressSliderBlock(editor->progressSlider(), 0.5f);
    editor->actionMouseUpForProgressSliderBlock(editor->progressSlider(), 0.5f);
    EXPECT_NEAR(playerSeconds(), 62.75, 0.001);
    EXPECT_EQ(editor->currentTimeLabel()->stringValue(), QStringLiteral("00:01:02.75"));
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_FALSE(editor->timer());
}

TEST_F(EditorPreviewTrimTest, SetStartAndStopAtThePlayhead)
{
    openWith(longClip());
    auto *bar = editor->cutProgressView();
    const double D = 125.5;

    seek(30);
    editor->setStartTrimBtnTouchUp();
    EXPECT_EQ(texts(editor->startTimeFields()), (QStringList{QStringLiteral("00"), QStringLiteral("00"),
                                                             QStringLiteral("30"), QStringLiteral("00")}));
    EXPECT_DOUBLE_EQ(editor->cutTimeRange_start(), 30000000.0);
    EXPECT_EQ(editor->fileData()->cutTimeRange_start(), 30000000);
    EXPECT_FLOAT_EQ(bar->lowerValue(), float(30 / D));

    seek(62.5);
    editor->setStopTrimBtnTouchUp();
    EXPECT_EQ(texts(editor->stopTimeFields()), (QStringList{QStringLiteral("00"), QStringLiteral("01"),
                                                            QStringLiteral("02"), QStringLiteral("50")}));
    EXPECT_EQ(editor->fileData()->cutTimeRange_stop(), 62500000);
    EXPECT_FLOAT_EQ(bar->upperValue(), float(62.5 / D));

    // A stop before the start takes the start back to the beginning.
    seek(20);
    editor->setStopTrimBtnTouchUp();
    EXPECT_EQ(texts(editor->startTimeFields()), QStringList(4, QStringLiteral("00")));
    EXPECT_DOUBLE_EQ(editor->cutTimeRange_start(), 0.0);
    EXPECT_EQ(editor->fileData()->cutTimeRange_start(), 0);
    EXPECT_FLOAT_EQ(bar->lowerValue(), 0.0f);

    // A start after the stop moves the stop to the end.
    seek(100);
    editor->setStartTrimBtnTouchUp();
    EXPECT_DOUBLE_EQ(editor->cutTimeRange_stop(), D * 1000000.0);
    EXPECT_EQ(editor->fileData()->cutTimeRange_stop(), 125500000);
    EXPECT_FLOAT_EQ(bar->upperValue(), 1.0f);
    EXPECT_EQ(texts(editor->stopTimeFields()), (QStringList{QStringLiteral("00"), QStringLiteral("02"),
                                                            QStringLiteral("05"), QStringLiteral("50")}));

    // Reset shows the whole clip but leaves the stored range.
    editor->resetTrimBtnTouchUp();
    EXPECT_EQ(texts(editor->startTimeFields()), QStringList(4, QStringLiteral("00")));
    EXPECT_FLOAT_EQ(bar->lowerValue(), 0.0f);
    EXPECT_FLOAT_EQ(bar->upperValue(), 1.0f);
    EXPECT_DOUBLE_EQ(editor->cutTimeRange_start(), 100000000.0);
    EXPECT_NEAR(playerSeconds(), 0.0, 1e-9);
}

TEST_F(EditorPreviewTrimTest, KeepOrDeleteSeeksAndStartsThePreview)
{
    openWith(longClip());
    seek(50);
    editor->setStartTrimBtnTouchUp();
    editor->actionPreferencesBtn(1);
    EXPECT_TRUE(editor->cutProgressView()->isFanxuan());
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_LT(playerSeconds(), 1.0);
    editor->pause();
    editor->actionPreferencesBtn(0);
    EXPECT_FALSE(editor->cutProgressView()->isFanxuan());
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_NEAR(playerSeconds(), 50.0, 0.5);
    editor->pause();
}

TEST_F(EditorPreviewTrimTest, TrimBarSeeksAreClampedToTheClip)
{
    openWith(longClip());
    const struct
    {
        float fraction;
        double seconds;
    } cases[] = {{-0.5f, 0.0}, {0.5f, 62.75}, {1.5f, 125.5}};
    for (const auto &c : cases) {
        editor->actionSeekToTimeForCutProgressViewBlock(editor->cutProgressView(), c.fraction);
        EXPECT_NEAR(playerSeconds(), c.seconds, 0.001) << c.fraction;
    }
}

// The readout as the trim and position bars' tick and the readout show a time.
QString readout(double seconds)
{
    int h, m, sec, cc;
    TimeFieldGroup::split(float(seconds), h, m, sec, cc);
    return QString::asprintf("%02d:%02d:%02d.%02d", h, m, sec, cc);
}

// The bar a tab shows, its tick and the readout say the moment the picture is at: after playing on the
// trim tab and opening another tab, and after a typed trim time.
TEST_F(EditorPreviewTrimTest, TheReadoutAndTheBarsShowTheMomentOfThePicture)
{
    fixture::Spec spec;
    spec.duration = 6;
    openWith(QString::fromStdString(fixture::sharedFixture("six.mp4", spec)));
    const double duration = 6.0;

    // Played on the trim tab for a while, paused, then the crop tab.
    editor->play();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return playerSeconds() > 0.6; }, 20000));
    editor->pause();
    QTest::mouseClick(editor->toolButton(EditVideoWindowController::ToolCrop), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return editor->progressSlider()->isVisible(); }));
    // The moment of the picture on screen, which "[" takes; the paused clock may stand a little past it.
    const double now = platform::CMTimeGetSeconds(editor->rdPlayer()->pictureTime());
    TestEnvironment::processEvents();
    EXPECT_NEAR(editor->progressSlider()->progress() * duration, now, 0.01) << "the crop tab's handle";
    EXPECT_EQ(editor->currentTimeLabel()->stringValue(), readout(now));

    // Back on the trim tab, End typed past the clip's end: the range takes the end and the fields say so.
    QTest::mouseClick(editor->toolButton(EditVideoWindowController::ToolTrim), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return editor->cutProgressView()->isVisible(); }));
    typeInto(editor->stopTimeFields().fields()[2], QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(editor->cutTimeRange_stop(), duration * 1000000.0);
    EXPECT_EQ(texts(editor->stopTimeFields()), (QStringList{QStringLiteral("00"), QStringLiteral("00"),
                                                            QStringLiteral("06"), QStringLiteral("00")}));
    EXPECT_FLOAT_EQ(editor->cutProgressView()->upperValue(), 1.0f);

    // A typed end and a typed start take the picture, the tick and the readout there.
    for (const auto &[fields, text, seconds] :
         {std::tuple{&editor->stopTimeFields(), QStringLiteral("04"), 4.0},
          std::tuple{&editor->startTimeFields(), QStringLiteral("02"), 2.0}}) {
        SCOPED_TRACE(seconds);
        typeInto(fields->fields()[2], text);
        EXPECT_NEAR(playerSeconds(), seconds, 0.001);
        EXPECT_NEAR(editor->cutProgressView()->progress() * duration, seconds, 0.01);
        EXPECT_EQ(editor->currentTimeLabel()->stringValue(), readout(seconds));
    }
}

// Dragged to a moment between two pictures, the paused preview's readout and bar say the time of the
// picture it shows, not a time no picture starts at.
TEST_F(EditorPreviewTrimTest, ThePausedReadoutIsTheShownPicturesTime)
{
    fixture::Spec spec;
    spec.duration = 6;
    openWith(QString::fromStdString(fixture::sharedFixture("six.mp4", spec)));
    editor->cropAction();
    RDProgressSlider *slider = editor->progressSlider();
    for (const double asked : {1.01, 2.55, 3.93}) {
        SCOPED_TRACE(asked);
        const float p = float(asked / 6.0);
        editor->actionMouseDownForProgressSliderBlock(slider, p);
        editor->actionProgressForProgressSliderBlock(slider, p);
        editor->actionMouseUpForProgressSliderBlock(slider, p);
        ASSERT_TRUE(editor->rdPlayer()->waitUntilDrawn(20000));
        std::vector<uint8_t> bgra(2000 * 2000 * 4);
        int w = 2000, h = 2000;
        ASSERT_TRUE(editor->rdPlayer()->Snapshot(&w, &h, bgra.data()));
        const int shown = fixture::readFrameIndex(fixture::imageFromBgra(bgra, w, h));
        ASSERT_GE(shown, 0);
        const double pictureTime = shown / 25.0;
        EXPECT_NEAR(pictureTime, asked, 0.041) << "a picture next to the asked time";
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] {
                return editor->currentTimeLabel()->stringValue() == readout(pictureTime) &&
                       std::abs(slider->progress() * 6.0 - pictureTime) < 0.001;
            },
            5000))
            << editor->currentTimeLabel()->stringValue().toStdString() << " and " << slider->progress() * 6.0
            << " for picture " << shown;
    }
}

// In delete mode the preview plays what the file will hold: it goes on from the end of the deleted
// section when it reaches its start.
TEST_F(EditorPreviewTrimTest, InDeleteModeThePreviewNeverPlaysTheDeletedSection)
{
    fixture::Spec spec;
    spec.duration = 3;
    openWith(QString::fromStdString(fixture::sharedFixture("three.mp4", spec)));
    typeInto(editor->stopTimeFields().fields()[2], QStringLiteral("02"));
    typeInto(editor->startTimeFields().fields()[2], QStringLiteral("01"));
    ASSERT_DOUBLE_EQ(editor->cutTimeRange_start(), 1000000.0);
    ASSERT_DOUBLE_EQ(editor->cutTimeRange_stop(), 2000000.0);

    QList<double> inside;
    double latest = 0;
    editor->actionPreferencesBtn(1); // delete: plays from the start
    ASSERT_TRUE(editor->isPlaying());
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            const double t = playerSeconds();
            latest = std::max(latest, t);
            // A few milliseconds for the jump to be made.
            if (t > 1.03 && t < 1.97)
                inside << t;
            return !editor->isPlaying();
        },
        30000));
    EXPECT_TRUE(inside.isEmpty()) << "played at " << inside.value(0) << " s";
    EXPECT_GT(latest, 2.5) << "and went on after the section";
}

// On a busy machine the main thread runs late: no tick, no timer, no hand-off for a while. The player
// jumps over the deleted section all the same: no picture of it is handed on and its clock never reads
// inside it.
TEST_F(EditorPreviewTrimTest, InDeleteModeABusyMainThreadNeverSeesTheDeletedSection)
{
    fixture::Spec spec;
    spec.duration = 3;
    openWith(QString::fromStdString(fixture::sharedFixture("three.mp4", spec)));
    typeInto(editor->stopTimeFields().fields()[2], QStringLiteral("02"));
    typeInto(editor->startTimeFields().fields()[2], QStringLiteral("01"));
    // The pictures of the playing preview (the end of play goes back to the trim start, paused).
    QList<double> pictures;
    editor->rdPlayer()->setPictureShownBlock([&pictures, this](platform::CMTime t) {
        if (editor->isPlaying())
            pictures << platform::CMTimeGetSeconds(t);
    });

    editor->actionPreferencesBtn(1); // delete: plays from the start
    ASSERT_TRUE(editor->isPlaying());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return playerSeconds() > 0.5; }, 20000));
    // The main thread is held from before the section until the player is well past it.
    QList<double> inside;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    double t = playerSeconds();
    while (t < 2.3 && editor->rdPlayer()->playerStatus() == 1 && std::chrono::steady_clock::now() < deadline) {
        if (t >= 1.0 && t < 2.0)
            inside << t;
        t = playerSeconds();
    }
    EXPECT_GE(t, 2.0) << "it went on after the section";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !editor->isPlaying(); }, 30000));
    EXPECT_TRUE(inside.isEmpty()) << "the clock read " << inside.value(0) << " s";
    const auto shown = std::find_if(pictures.begin(), pictures.end(),
                                    [](double p) { return p >= 1.0 && p < 1.999; });
    EXPECT_EQ(shown, pictures.end()) << "a picture at " << *shown << " s was handed on";
    EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(), [](double p) { return p >= 2.0; }))
        << "the pictures after the section were";
}

} // namespace

// Delete mode, removing the first second of a long clip: the end handle lies left of the bar's start.
// Dragging the start handle to the left stops where the two handles touch (the end's bound wins); the
// sanitizer build, with the standard library's assertions, aborts on bounds handed in reverse.
TEST_F(EditorPreviewTrimTest, StartHandleDraggedWithATinyEndInDeleteMode)
{
    openWith(longClip()); // 125.5 s
    auto *bar = editor->cutProgressView();
    seek(1);
    editor->setStopTrimBtnTouchUp();
    editor->actionPreferencesBtn(1);
    editor->pause();
    ASSERT_TRUE(bar->isFanxuan());
    ASSERT_LT(bar->upperValue() * bar->progressBackView()->frame().width(), 9) << "an end under 9 / bar width";

    const double y = 5; // on the handles' row
    controltest::press(bar, bar->handLeftView()->frame().midX(), y);
    ASSERT_TRUE(bar->handLeft());
    controltest::drag(bar, -100, y);
    controltest::release(bar, -100, y);
    EXPECT_DOUBLE_EQ(bar->handLeftView()->frame().maxX(), bar->handRightView()->frame().minX())
        << "the handles touch";
    EXPECT_LE(bar->lowerValue(), bar->upperValue());
    EXPECT_FLOAT_EQ(bar->lowerValue(), 0.0f);
}
