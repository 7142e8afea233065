// The join progress panel, driven through its delegate: the polled percentage, ignored values, cancel.
#include "joiner/ConvertJoinProgressVC.h"

#include "controls/NSProgressView.h"
#include "controls/TextLabel.h"
#include "platform/Log.h"
#include "services/LanguageService.h"
#include "tests/support/TestEnvironment.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A delegate whose poll answer the test sets through value, and which counts cancels. The second
// test expects polling to stop after this cancel, while a delegate without it keeps polling.
struct Reporter : ConvertJoinProgressDelegate
{
    // Percent, not a fraction: 42.6 shows as "43%" and sets progress to 0.426.
    float value = 0;
    int cancels = 0;
    float changeProgress() override { return value; }
    bool cancelConvertJoin() override
    {
        ++cancels;
        return true;
    }
};

// Answers the poll but not the cancel.
struct ProgressOnly : ConvertJoinProgressDelegate
{
    // Answers 10 on each poll, so the label settles on "10%"; cancelConvertJoin is left to the
    // base delegate.
    float changeProgress() override { return 10; }
};

class ConvertJoinProgressVCTest : public ::testing::Test
{
protected:
    // Each test gets a panel that is loaded and shown, in that order, and it is already polling
    // before any delegate is set.
    ConvertJoinProgressVCTest()
    {
        panel.viewDidLoad();
        panel.show();
    }
    ConvertJoinProgressVC panel{platform::makeRect(0, 0, 420, 120)};
};

TEST_F(ConvertJoinProgressVCTest, ShowsThePolledPercentageAndIgnoresValuesOutOfRange)
{
    EXPECT_EQ(panel.titleLabel()->text(), LanguageService::localizedStringForKey("Amalgamate Video"));
    EXPECT_TRUE(panel.isPolling());
    auto reporter = std::make_shared<Reporter>();
    panel.setJoinDelegate(reporter);

    reporter->value = 42.6f;
    // The poll runs without the test's help, so the test waits for the text; 42.6 rounds to 43
    // there.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return panel.progressStatues() == QStringLiteral("43%"); }));
    EXPECT_NEAR(panel.progress(), 0.426f, 1e-6);
    EXPECT_NEAR(panel.progressView()->progress(), 0.426f, 1e-6);
    EXPECT_EQ(panel.statuesLabel()->text(), QStringLiteral("43%"));

    // Values below 0 or above 100 leave both the fraction and the text as they were, while 100
    // itself is taken.
    for (float ignored : {-1.0f, 101.0f}) {
        reporter->value = ignored;
        panel.convertJoinGetProgress();
        EXPECT_NEAR(panel.progress(), 0.426f, 1e-6) << ignored;
        EXPECT_EQ(panel.progressStatues(), QStringLiteral("43%"));
    }
    reporter->value = 100;
    panel.convertJoinGetProgress();
    EXPECT_EQ(panel.progressStatues(), QStringLiteral("100%"));

    // A delegate that is gone reads as none: nothing changes any more.
    reporter.reset();
    panel.convertJoinGetProgress();
    EXPECT_EQ(panel.progressStatues(), QStringLiteral("100%"));
}

TEST_F(ConvertJoinProgressVCTest, CancelStopsThePollAndTellsTheDelegateOnce)
{
    auto reporter = std::make_shared<Reporter>();
    panel.setJoinDelegate(reporter);
    // One click gives exactly one cancelConvertJoin call.
    QTest::mouseClick(panel.cancelBtn(), Qt::LeftButton);
    EXPECT_EQ(reporter->cancels, 1);
    EXPECT_FALSE(panel.isPolling());
    // The panel stays until its presenter closes it.
    EXPECT_FALSE(panel.isHidden());
    panel.closeWindow();
    EXPECT_TRUE(panel.isHidden());

    // A released panel says so with its method's name.
    platform::LogCapture log;
    // A panel made and freed at once, only to check the line its destructor logs.
    delete new ConvertJoinProgressVC(platform::makeRect(0, 0, 420, 120));
    EXPECT_TRUE(log.contains("-[ConvertJoinProgressVC dealloc]"));
}

TEST_F(ConvertJoinProgressVCTest, CancelWithADelegateThatDoesNotHandleItKeepsPolling)
{
    auto other = std::make_shared<ProgressOnly>();
    panel.setJoinDelegate(other);
    // The cancel does not stop polling, and later polls still update the text.
    QTest::mouseClick(panel.cancelBtn(), Qt::LeftButton);
    EXPECT_TRUE(panel.isPolling());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return panel.progressStatues() == QStringLiteral("10%"); }));
}

} // namespace
