// Not part of the suite: the easy cutter with two cuts (one being modified), the splitter empty and with a
// file and hand-placed split points, and the batch cutter with two files, in English, German and Arabic, each
// saved as a picture of the screen in $VW_SCREENSHOT_DIR, for a look under Xvfb:
//   VW_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s '-screen 0 1366x768x24' env QT_QPA_PLATFORM=xcb \
//     build/bin/test_cutters --gtest_also_run_disabled_tests --gtest_filter='CutterScreenshots.*'
#include "tests/cutters/EasyCutterTestWindow.h"
#include "tests/cutters/SplitterWindow.h"

#include "cutters/BatchCutterRegistration.h"
#include "cutters/BatchCutterWindowController.h"
#include "cutters/SplitProgressView.h"
#include "tests/support/ScreenshotLanguages.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

namespace {

void settleAndShoot(platform::WindowController *controller, const QString &name)
{
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 800)
        TestEnvironment::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("VW_SCREENSHOT_DIR") + u'/' +
                                                         name + QStringLiteral(".png"));
    controller->close();
    TestEnvironment::processDeferredDeletes();
}

class EasyCutterShot : public easycuttest::EasyCutterWindowTest
{
public:
    void TestBody() override {}
    void shoot(const QString &code)
    {
        openWith(easycuttest::longClip());
        cutter->center();
        cutAt(10, 25.5f);
        cutAt(40, 62);
        cutter->cutList().setOverlayIndex(1);
        cutter->modifyAction();
        settleAndShoot(cutter, QStringLiteral("easycutter-") + code);
        cutter = nullptr;
    }
};

class SplitterShot : public SplitterWindowTest
{
public:
    void TestBody() override {}
    void shoot(const QString &code)
    {
        open();
        splitter->center();
        settleAndShoot(splitter, QStringLiteral("splitter-empty-") + code);
        splitter = nullptr;
        openWith(twelveSecondClip());
        splitter->center();
        splitter->limiteachManuallySegmentAction();
        SplitProgressView *timeline = splitter->playerSlider();
        const double span = timeline->frame().width() - SplitProgressView::markerSize;
        for (double seconds : {3.0, 7.5}) {
            timeline->beginBtn()->setFrameOrigin(
                platform::Point{span * seconds / 12.0, timeline->beginBtn()->frame().origin.y});
            // The marker's release moves the preview, where the point then goes.
            timeline->MouseUpForSliderBlock(float(seconds / 12.0));
            splitter->splitItemAction();
        }
        settleAndShoot(splitter, QStringLiteral("splitter-") + code);
        splitter = nullptr;
    }
};

void shootBatchCutter(const QString &code)
{
    registerBatchCutterWindowClass();
    auto open = [] {
        auto *controller = platform::WindowController::create(QStringLiteral("BatchCutterWindowController"));
        auto *cutter = qobject_cast<BatchCutterWindowController *>(controller);
        if (cutter) {
            controller->makeKeyAndOrderFront();
            cutter->center();
        }
        return cutter;
    };
    // Empty: the help panel.
    auto *empty = open();
    ASSERT_NE(empty, nullptr);
    settleAndShoot(empty, QStringLiteral("batchcutter-empty-") + code);
    auto *cutter = open();
    ASSERT_NE(cutter, nullptr);
    fixture::Spec spec;
    spec.duration = 4;
    TestEnvironment::scriptedPanels().answerOpenPanel(
        {easycuttest::longClip(), QString::fromStdString(fixture::sharedFixture("four.mp4", spec))});
    cutter->addFileAction();
    settleAndShoot(cutter, QStringLiteral("batchcutter-") + code);
}

} // namespace

TEST(CutterScreenshots, DISABLED_EasyCutterSplitterAndBatchCutterInEnglishGermanAndArabic)
{
    if (qEnvironmentVariable("VW_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP();
    inScreenshotLanguages([](const QString &code) {
        EasyCutterShot easy;
        easy.shoot(code);
        SplitterShot split;
        split.shoot(code);
        shootBatchCutter(code);
        TestEnvironment::scriptedPanels().reset();
    });
}
