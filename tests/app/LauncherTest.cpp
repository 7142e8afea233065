// The application object started offscreen: launcher hover texts, tool windows and the enabled state,
// the language switch and the About box.
#include "app/AboutUsWindowController.h"
#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/ViewController.h"
#include "controls/PNQButton.h"
#include "controls/TextLabel.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/PopUpButton.h"
#include "platform/QtPanels.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/WindowController.h"
#include "profiles/InputFileNameWindowController.h"
#include "services/LanguageService.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// The stored language number lives under this user-defaults key. SetUp and TearDown both remove
// it, so every test starts and ends with no stored choice, and the language tests read it back as
// an integer after a switch.
const QString kLanguageKey = QStringLiteral("AppLanguage");

// Returns the key's text in whatever language LanguageService has set at the moment of the call,
// so an expectation follows a language the test has just switched to.
QString text(const char *key)
{
    return LanguageService::localizedStringForKey(key);
}

// Reads the key from the main bundle's "Main" table in one named language folder, whatever the
// current language is. This lets a test check that a switch reached that language, e.g.
// textIn("LanguageBtnTitle", "de") after choosing German.
QString textIn(const char *key, const char *folder)
{
    return platform::Bundle::main().localizedString(QString::fromLatin1(key), {}, QStringLiteral("Main"),
                                                    QString::fromLatin1(folder));
}

void enter(QWidget *widget)
{
    // The enter event goes straight to the widget at its local point (1, 1), with the matching
    // global point, so a hover is imitated without moving a pointer on the offscreen display.
    const QPointF p(1, 1);
    QEnterEvent event(p, p, widget->mapToGlobal(p));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    // A bare Leave event, sent directly; it is enter()'s counterpart and needs no position.
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

void click(PNQButton *button)
{
    // A left press, then a release at the button's centre, both sent directly. The release lists
    // Qt::NoButton as still held, as a real release does.
    const QPoint centre(button->width() / 2, button->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
}

// The visible top-level window with that title, or null.
platform::Window *visibleWindowTitled(const QString &title)
{
    // Looks only at top-level widgets that are a platform::Window, are visible and carry exactly
    // this title. A closed tool window with the same title is therefore not found again.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<platform::Window *>(widget);
        if (window && window->isVisible() && window->windowTitle() == title)
            return window;
    }
    return nullptr;
}

// Each test gets a freshly launched application with its main window shown and no stored language.
// The launcher's view controller is kept in m_launcher for direct access.
class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key is removed before setLanguage(), so the language is worked out with no stored
        // choice. FirstStartSelectsEnglishEntry depends on that start.
        platform::UserDefaults::standard().remove(kLanguageKey);
        LanguageService::setLanguage();
        // The delegate is built only after the language is set, so its windows and menus are made
        // in that language.
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        m_delegate->mainWindow()->show();
        m_launcher = m_delegate->viewController();
    }

    void TearDown() override
    {
        // The delegate and its windows go first. Then both language keys are removed and the
        // language is applied again, and deferred deletions are run, so nothing carries over into
        // the next test.
        m_delegate.reset();
        platform::UserDefaults::standard().remove(kLanguageKey);
        platform::UserDefaults::standard().remove(
            QString::fromLatin1(platform::UserDefaults::PreferredLanguagesKey));
        LanguageService::setLanguage();
        TestEnvironment::processDeferredDeletes();
    }

    // Every control the launcher disables while a tool window is open, with its name.
    std::vector<std::pair<QString, QWidget *>> launcherControls() const
    {
        // Collects each tool button by index from 0 to ToolCount - 1, then the About and homepage
        // links, then the launcher's own language pop-up only when one is set. The title bar's
        // list is left out because it stays enabled.
        std::vector<std::pair<QString, QWidget *>> controls;
        for (int i = 0; i < ViewController::ToolCount; ++i)
            controls.emplace_back(QStringLiteral("tool %1").arg(i),
                                  m_launcher->toolButton(ViewController::Tool(i)));
        controls.emplace_back(QStringLiteral("about"), m_launcher->aboutButton());
        controls.emplace_back(QStringLiteral("homepage"), m_launcher->homepageButton());
        if (m_launcher->langeuagePopBtn())
            controls.emplace_back(QStringLiteral("launcher's language pop-up"),
                                  m_launcher->langeuagePopBtn());
        return controls;
    }

    std::unique_ptr<AppDelegate> m_delegate;
    ViewController *m_launcher = nullptr;
};

// In Arabic the idle hint, which opens with the application's Latin name, is drawn as a right-to-left
// sentence, so its full stop ends it at the left; in English it stays a left-to-right one.
TEST_F(LauncherTest, TheIdleHintReadsInItsLanguagesDirection)
{
    // Language number 8 is "ar" and 0 is "en" in the code table checked by
    // LanguageCodesOfBothSets.
    const struct
    {
        int language;
        Qt::LayoutDirection direction;
    } cases[] = {{8, Qt::RightToLeft}, {0, Qt::LeftToRight}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // Each case drops the old delegate, stores the number and launches anew, so the hint comes
        // from a launch in that language.
        m_delegate.reset();
        platform::UserDefaults::standard().setValue(kLanguageKey, c.language);
        LanguageService::setLanguage();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        m_delegate->mainWindow()->show();
        TextLabel *hint = m_delegate->viewController()->descLabel1();
        ASSERT_TRUE(hint->text().contains(text("Title")));
        ASSERT_TRUE(hint->text().endsWith(u'.'));
        std::optional<Qt::LayoutDirection> drawn;
        // The observer keeps the direction of the one draw whose text equals the hint's, and
        // grab() forces that paint offscreen. The observer is cleared again before `drawn` goes
        // out of scope.
        platform::View::setDrawnTextObserver([&](const platform::View::DrawnText &t) {
            if (t.text == hint->text())
                drawn = t.direction;
        });
        hint->grab();
        platform::View::setDrawnTextObserver(nullptr);
        // The hint must actually have been drawn with that exact text, or there is no direction to
        // compare.
        ASSERT_TRUE(drawn.has_value());
        EXPECT_EQ(*drawn, c.direction);
    }
}

TEST_F(LauncherTest, HoverShowsToolTextAndLeavingShowsIdleTextOneTurnLater)
{
    PNQButton *crop = m_launcher->cropButton();
    PNQButton *split = m_launcher->toolButton(ViewController::Split);
    // Before any hover, the hint is the application's name followed by the normal description.
    EXPECT_EQ(m_launcher->descLabel1()->text(), text("Title") + text("viewController_normalDescLabelString"));

    // Right after the enter, the text is still the idle one, because the change is queued for the
    // event loop. processEvents() must run before the crop text shows.
    enter(crop);
    EXPECT_EQ(m_launcher->descLabel1()->text(), ViewController::idleText())
        << "the work is scheduled, not done";
    TestEnvironment::processEvents();
    EXPECT_EQ(m_launcher->descLabel1()->text(), text("Crop_PlaceholderString"));

    // Leaving over another tool button: the idle text, then that button's text.
    leave(crop);
    // One event turn after leaving, the idle text is back. Entering the split button then shows
    // its own text after a further turn.
    TestEnvironment::processEvents();
    EXPECT_EQ(m_launcher->descLabel1()->text(), ViewController::idleText());
    enter(split);
    TestEnvironment::processEvents();
    EXPECT_EQ(m_launcher->descLabel1()->text(), text("Split_PlaceholderString"));
}

TEST_F(LauncherTest, CropOpensEditorWithToolBitFourAndDisablesLauncherUntilItCloses)
{
    // A language pop-up of the launcher's own layout is switched with the launcher's controls.
    platform::PopUpButton ownLanguages(platform::makeRect(0, 0, 80, 24), false, m_launcher);
    // A pop-up made here, parented to the launcher and lent with setLangeuagePopBtn, joins
    // launcherControls(). It is unset at the end, before this stack object is destroyed.
    m_launcher->setLangeuagePopBtn(&ownLanguages);
    click(m_launcher->cropButton());
    TestEnvironment::processEvents();

    // The crop window is found by its localized title. Its controller's class name and
    // toolItemType 4 mark it as the editor opened for cropping.
    platform::Window *tool = visibleWindowTitled(text("Crop_Title"));
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->windowController(), nullptr);
    EXPECT_EQ(tool->windowController()->className(), QStringLiteral("EditVideoWindowController"));
    EXPECT_EQ(tool->windowController()->property("toolItemType").toLongLong(), 4);
    for (const auto &[name, control] : launcherControls())
        EXPECT_FALSE(control->isEnabled()) << name.toStdString();
    EXPECT_FALSE(ownLanguages.isEnabled());
    // The title bar's language list is the application's: it stays usable.
    EXPECT_TRUE(m_delegate->langeuagePopBtn()->isEnabled());

    // Disabled buttons ignore clicks: no second tool window.
    click(m_launcher->toolButton(ViewController::Joinner));
    TestEnvironment::processEvents();
    // The Joinner click went to a disabled button, so no Joinner window may be visible.
    EXPECT_EQ(visibleWindowTitled(text("Joinner_Title")), nullptr);

    // Closing the tool window must re-enable every control at once, with no event processing in
    // between.
    tool->close();
    for (const auto &[name, control] : launcherControls())
        EXPECT_TRUE(control->isEnabled()) << name.toStdString();
    EXPECT_TRUE(ownLanguages.isEnabled());
    m_launcher->setLangeuagePopBtn(nullptr);
}

// Pairs each tool with the controller class and the title key expected for its window.
struct ToolCase
{
    ViewController::Tool tool;
    const char *className;
    const char *titleKey;
    // With 0, only the class and the title are checked, because no toolItemType property is read.
    qint64 toolBit; // 0: not the editor
};

TEST_F(LauncherTest, EachToolButtonOpensItsWindowWithItsTitle)
{
    // The editor-based tools differ only in toolItemType: 1 advanced cut, 2 rotate, 8 effect, 16
    // watermark, 32 subtitle, 64 music. Crop uses 4.
    const ToolCase cases[] = {
        {ViewController::Effect, "EditVideoWindowController", "Effect_Title", 8},
        {ViewController::Subtitle, "EditVideoWindowController", "Subtitle_Title", 32},
        {ViewController::Watermark, "EditVideoWindowController", "Watermark_Title", 16},
        {ViewController::Joinner, "JoinnerWindowController", "Joinner_Title", 0},
        {ViewController::EasyCutter, "EasyCutterWindowcontroller", "EasyCut_Title", 0},
        {ViewController::BatchCutter, "BatchCutterWindowController", "BatchCut_Title", 0},
        {ViewController::AdvancedCutter, "EditVideoWindowController", "AdvancedCut_Title", 1},
        {ViewController::Rotate, "EditVideoWindowController", "Rotate_Title", 2},
        {ViewController::Music, "EditVideoWindowController", "AddMusic_Title", 64},
        {ViewController::Split, "SplitWindowController", "Split_Title", 0},
    };
    // Each case opens its tool, checks it, closes it and runs deferred deletions before the next
    // case clicks.
    for (const ToolCase &c : cases) {
        SCOPED_TRACE(c.titleKey);
        click(m_launcher->toolButton(c.tool));
        TestEnvironment::processEvents();
        platform::Window *tool = visibleWindowTitled(text(c.titleKey));
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->windowController()->className(), QString::fromLatin1(c.className));
        if (c.toolBit != 0) {
            EXPECT_EQ(tool->windowController()->property("toolItemType").toLongLong(), c.toolBit);
        }
        // The button stays disabled while its window is open and is enabled again directly on
        // close.
        EXPECT_FALSE(m_launcher->toolButton(c.tool)->isEnabled());
        tool->close();
        EXPECT_TRUE(m_launcher->toolButton(c.tool)->isEnabled());
        TestEnvironment::processDeferredDeletes();
    }
}

TEST_F(LauncherTest, FirstStartSelectsEnglishEntry)
{
    // On a first start, entry 1 of the 10 is selected. Entry 0 is the list's title, and entries
    // sit one above the stored number: entry 5 stores 4 and entry 3 stores 2.
    EXPECT_EQ(m_delegate->langeuagePopBtn()->indexOfSelectedItem(), 1);
    EXPECT_EQ(m_delegate->langeuagePopBtn()->numberOfItems(), 10);
    // Item tag 10 is the application menu, whose title comes from the same key as the main
    // window's title. Both are in English here.
    EXPECT_EQ(m_delegate->mainMenu()->itemWithTag(10)->text(), textIn("Ixy-de-Rz5.title", "en"));
    EXPECT_EQ(m_delegate->mainWindow()->title(), textIn("Ixy-de-Rz5.title", "en"));
}

TEST_F(LauncherTest, ChoosingTheListTitleKeepsTheLanguage)
{
    platform::PopUpButton *list = m_delegate->langeuagePopBtn();
    // Choosing entry 5 stores language 4, whose texts come from the "de" folder.
    list->chooseItemAtIndex(5); // German
    ASSERT_EQ(platform::UserDefaults::standard().integer(kLanguageKey), 4);
    // The title entry, activated directly on the combo box as the keyboard would do it, changes
    // neither the stored number nor the texts.
    emit list->comboBox()->activated(0); // the title entry, reached by the keyboard
    EXPECT_EQ(platform::UserDefaults::standard().integer(kLanguageKey), 4);
    EXPECT_EQ(m_delegate->languageBtn()->contentTitle(), textIn("LanguageBtnTitle", "de"));
    EXPECT_EQ(m_launcher->caption(ViewController::Crop)->text(), textIn("tool_cropItemTitle", "de"));
}

TEST_F(LauncherTest, StoredLanguageOutsideTheListIsClampedToItsEnds)
{
    struct Case
    {
        int stored;
        int entry;
        const char *folder;
    };
    // A stored -1 lands on entry 1 ("en"). A stored 9 or 12 lands on entry 9 ("ar"), the last one,
    // so out-of-range numbers go to the nearer end of the list.
    for (const Case c : {Case{-1, 1, "en"}, Case{9, 9, "ar"}, Case{12, 9, "ar"}}) {
        SCOPED_TRACE(c.stored);
        m_delegate.reset();
        platform::UserDefaults::standard().setValue(kLanguageKey, c.stored);
        LanguageService::setLanguage();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        // m_launcher is taken again, because the previous one went away with the old delegate.
        m_launcher = m_delegate->viewController();
        EXPECT_EQ(m_delegate->langeuagePopBtn()->indexOfSelectedItem(), c.entry);
        EXPECT_EQ(m_delegate->languageBtn()->contentTitle(), textIn("LanguageBtnTitle", c.folder));
        EXPECT_EQ(m_launcher->caption(ViewController::Crop)->text(), textIn("tool_cropItemTitle", c.folder));
    }
}

TEST_F(LauncherTest, ChoosingListEntryThreeSwitchesToTraditionalChineseAtOnce)
{
    const QString titleBefore = m_delegate->mainWindow()->title();
    // Entry 3 stores 2 and sets the preferred languages to ["zh_HK"]. The texts then come from the
    // "zh-Hant" folder, with no restart needed.
    m_delegate->langeuagePopBtn()->chooseItemAtIndex(3);

    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.integer(kLanguageKey), 2);
    EXPECT_EQ(defaults.stringList(QString::fromLatin1(platform::UserDefaults::PreferredLanguagesKey)),
              QStringList{QStringLiteral("zh_HK")});

    // Menu tags: 10 is the application menu, with items 100 and 200 inside it; 20 is the language
    // menu and 30 is a further top-level item. Each must already show the new language.
    MainMenu *menu = m_delegate->mainMenu();
    QAction *application = menu->itemWithTag(10);
    EXPECT_EQ(application->text(), textIn("Ixy-de-Rz5.title", "zh-Hant"));
    EXPECT_EQ(MainMenu::itemWithTag(application->menu(), 100)->text(), textIn("5kV-Vb-QxS.title", "zh-Hant"));
    EXPECT_EQ(MainMenu::itemWithTag(application->menu(), 200)->text(), textIn("4sb-4s-VLi.title", "zh-Hant"));
    EXPECT_EQ(menu->itemWithTag(20)->menu()->title(), textIn("LanguageBtnTitle", "zh-Hant"));
    EXPECT_EQ(menu->itemWithTag(30)->text(), textIn("FKE-Sm-Kum.title", "zh-Hant"));
    EXPECT_EQ(m_delegate->languageBtn()->contentTitle(), textIn("LanguageBtnTitle", "zh-Hant"));

    EXPECT_EQ(m_launcher->caption(ViewController::Crop)->text(), textIn("tool_cropItemTitle", "zh-Hant"));
    EXPECT_EQ(m_launcher->caption(ViewController::Joinner)->text(),
              textIn("JoinnervideoWinTitle", "zh-Hant"));
    EXPECT_EQ(m_launcher->descLabel1()->text(),
              textIn("Title", "zh-Hant") + textIn("viewController_normalDescLabelString", "zh-Hant"));
    EXPECT_EQ(m_launcher->homepageButton()->contentTitle(), textIn("HomepageBtnTitle", "zh-Hant"));
    // The links are laid out again for the new widths: right-aligned, 5 points apart.
    const platform::Rect homepage = m_launcher->homepageButton()->frame();
    const platform::Rect about = m_launcher->aboutButton()->frame();
    // After the switch, the links are laid out for their new widths. The homepage link's right
    // edge sits 5 points inside the launcher's width, and the About link ends 5 points left of it.
    EXPECT_DOUBLE_EQ(homepage.maxX(), m_launcher->frame().width() - 5);
    EXPECT_DOUBLE_EQ(about.maxX(), homepage.minX() - 5);

    // The main window's title keeps the text from this launch.
    EXPECT_EQ(m_delegate->mainWindow()->title(), titleBefore) << "the window title changes at the next start";
}

TEST_F(LauncherTest, LanguageMenuEntryStoresItsNumberAndCode)
{
    // In the language menu (tag 20), the entry tagged 105 stores language 5 and the preferred
    // language "ja", and the texts switch at once.
    QAction *japanese = MainMenu::itemWithTag(m_delegate->mainMenu()->itemWithTag(20)->menu(), 105);
    ASSERT_NE(japanese, nullptr);
    japanese->trigger();
    EXPECT_EQ(platform::UserDefaults::standard().integer(kLanguageKey), 5);
    EXPECT_EQ(platform::UserDefaults::standard().stringList(
                  QString::fromLatin1(platform::UserDefaults::PreferredLanguagesKey)),
              QStringList{QStringLiteral("ja")});
    EXPECT_EQ(m_launcher->caption(ViewController::Crop)->text(), textIn("tool_cropItemTitle", "ja"));
}

TEST(AppDelegate, LanguageCodesOfBothSets)
{
    struct Case
    {
        qint64 n;
        int setSize;
        const char *code;
    };
    // With a set of 9, numbers 0 to 8 map to codes and both 9 and -1 fall back to "en". With a set
    // of 4, 1 gives "zh_Hant", 2 "fr", 3 "ja" and 4 "en"; this set spells Traditional Chinese
    // differently from the 9-set's "zh_HK".
    const Case cases[] = {{0, 9, "en"},  {1, 9, "zh_CN"},   {2, 9, "zh_HK"}, {3, 9, "fr"}, {4, 9, "de"},
                          {5, 9, "ja"},  {6, 9, "es"},      {7, 9, "pt"},    {8, 9, "ar"}, {9, 9, "en"},
                          {-1, 9, "en"}, {1, 4, "zh_Hant"}, {2, 4, "fr"},    {3, 4, "ja"}, {4, 4, "en"}};
    for (const Case &c : cases)
        EXPECT_EQ(AppDelegate::languageCode(c.n, c.setSize), QString::fromLatin1(c.code))
            << c.n << " of " << c.setSize;
}

TEST_F(LauncherTest, HomepageLinkOpensHomepageOneTurnLater)
{
    // The log line is written during the click itself, but the recording workspace lists the
    // homepage URL only after one event turn.
    platform::LogCapture log;
    click(m_launcher->homepageButton());
    EXPECT_TRUE(log.contains("select homepage"));
    EXPECT_TRUE(TestEnvironment::recordingWorkspace().openedUrls().isEmpty());
    TestEnvironment::processEvents();
    EXPECT_EQ(TestEnvironment::recordingWorkspace().openedUrls(), QStringList{text("homepageUrl")});
}

TEST_F(LauncherTest, HelpEntryOpensSupportPage)
{
    // The help item opens the support URL at once, with no event turn in between, unlike the
    // homepage link.
    m_delegate->mainMenu()->helpItemBtn()->trigger();
    EXPECT_EQ(TestEnvironment::recordingWorkspace().openedUrls(), QStringList{text("supprotUrl")});
}

// Runs the About box from the launcher; `whileOpen` acts on it while its modal run is going.
void runAbout(ViewController *launcher, const std::function<void(AboutUsWindowController *)> &whileOpen)
{
    bool acted = false;
    // The block is queued on the main thread, and aboutAction's modal run executes it while the
    // box is open. A failed ASSERT leaves only the block, so `acted` stays false and is reported
    // below.
    platform::dispatchMain([&] {
        platform::Window *window = platform::Application::shared().modalWindow();
        ASSERT_NE(window, nullptr);
        auto *about = qobject_cast<AboutUsWindowController *>(window->windowController());
        ASSERT_NE(about, nullptr);
        acted = true;
        whileOpen(about);
    });
    // Returns once the box's modal run ends. Each caller's `whileOpen` ends it by OK, Space or
    // close.
    launcher->aboutAction(nullptr);
    EXPECT_TRUE(acted);
    EXPECT_FALSE(platform::Application::shared().isModal());
}

TEST_F(LauncherTest, AboutBoxOpensCentredOverLauncherAndEndsOnOk)
{
    // The launcher's frame is read before the box opens. The box must be 480 by 270 and centred on
    // the launcher within 3 points.
    const platform::Rect launcher = m_delegate->mainWindow()->frame();
    runAbout(m_launcher, [&](AboutUsWindowController *about) {
        const platform::Rect frame = about->window()->frame();
        EXPECT_DOUBLE_EQ(frame.width(), 480);
        EXPECT_DOUBLE_EQ(frame.height(), 270);
        // Within the few points that a shown window's frame margins move it by (Window::setFrame() places the
        // frame, frame() reads the client area).
        EXPECT_NEAR(frame.midX(), launcher.midX(), 3);
        EXPECT_NEAR(frame.midY(), launcher.midY(), 3);
        EXPECT_EQ(about->aboutTitleLabel()->text(), text("Title"));
        EXPECT_EQ(about->okBtn()->contentTitle(), text("OKBtnTitle"));
        click(about->okBtn());
    });
}

TEST_F(LauncherTest, TheAboutBoxIsWorkedByTheKeyboard)
{
    bool ran = false;
    runAbout(m_launcher, [&](AboutUsWindowController *about) {
        ran = true;
        // The box is activated and waited for, so that focus queries are meaningful. Tab then
        // cycles OK, left label, right label and back to OK.
        about->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about->window()));
        EXPECT_EQ(QApplication::focusWidget(), about->okBtn());
        QTest::keyClick(about->okBtn(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), about->middleLeftContentLabel());
        QTest::keyClick(about->middleLeftContentLabel(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), about->middleRightContentLabel());
        QTest::keyClick(about->middleRightContentLabel(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), about->okBtn());
        QTest::keyClick(about->okBtn(), Qt::Key_Space);
        // If Space left the box open, the failure is recorded and the box is closed, so that the
        // modal run still ends and runAbout returns.
        if (about->window()->isVisible()) {
            ADD_FAILURE() << "Space on OK left the box open";
            about->window()->close();
        }
    });
    EXPECT_TRUE(ran);
}

TEST_F(LauncherTest, AboutBoxEndsOnCloseButtonAndItsLinksOpenUrls)
{
    runAbout(m_launcher, [](AboutUsWindowController *about) {
        // The left label opens the homepage and the right label opens a mail URL. Closing the
        // window by its close button then ends the run.
        click(about->middleLeftContentLabel());
        click(about->middleRightContentLabel());
        about->window()->close();
    });
    const QStringList urls = TestEnvironment::recordingWorkspace().openedUrls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0], text("homepageUrl"));
    // The mail URL is compared fully encoded: the address, then a query with an encoded space as
    // subject and body.
    EXPECT_EQ(QUrl(urls[1]).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:") + text("email_address") + QStringLiteral("?Subject=%20&body=%20"));
}

TEST(AboutUsWindowController, MailUrlEncodesEveryPartOfTheAddress)
{
    struct Case
    {
        const char *address;
        const char *url;
    };
    // Characters that would break the URL are percent-encoded: a space becomes %20, and &, ? and #
    // become %26, %3F and %23. An empty address still yields a valid mailto URL with the query.
    const Case cases[] = {
        {"support@example.org", "mailto:support@example.org?Subject=%20&body=%20"},
        {"sup port@example.org", "mailto:sup%20port@example.org?Subject=%20&body=%20"},
        {"a&b?c#d@example.org", "mailto:a%26b%3Fc%23d@example.org?Subject=%20&body=%20"},
        {"", "mailto:?Subject=%20&body=%20"},
    };
    for (const Case &c : cases) {
        const QUrl url = AboutUsWindowController::mailUrl(QString::fromUtf8(c.address));
        EXPECT_TRUE(url.isValid()) << c.address;
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.url)) << c.address;
        // Whatever the address, the query decodes to the same empty-looking subject and body.
        EXPECT_EQ(url.query(QUrl::FullyDecoded), QStringLiteral("Subject= &body= ")) << c.address;
    }
}

// A FIFO where the settings file belongs once hung the start-up in QSettings: the launcher comes up with
// the defaults, and the first setting written makes a regular file there.
TEST(AppStart, StartsWithTheDefaultsWhenTheSettingsFileIsAFifo)
{
    // The store path is saved for restoring at the end. The temporary directory and the FIFO in it
    // are removed when `dir` goes out of scope.
    const QString original = platform::UserDefaults::storePath();
    QTemporaryDir dir;
    const QString fifo = dir.filePath("video-workshop.ini");
    // Makes a named pipe, readable and writable by the owner only, at the settings file's path.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        // A true result from end() is read below as the start-up having blocked on the FIFO within
        // these 10 seconds.
        FifoWatchdog watchdog(fifo.toStdString(), std::chrono::seconds(10));
        platform::UserDefaults::setStorePath(fifo);
        LanguageService::setLanguage();
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        delegate.mainWindow()->show();
        TestEnvironment::processEvents();
        ASSERT_FALSE(watchdog.end()) << "the start-up blocked on the FIFO";
        EXPECT_TRUE(delegate.mainWindow()->isVisible());
        EXPECT_EQ(delegate.viewController()->descLabel1()->text(),
                  text("Title") + text("viewController_normalDescLabelString"));
        // Writing a value and syncing must leave a regular file at the FIFO's path, and a path
        // with the ".not-a-file" suffix must exist beside it.
        platform::UserDefaults::standard().setValue(kLanguageKey, 0);
        EXPECT_TRUE(platform::UserDefaults::standard().sync());
        EXPECT_TRUE(QFileInfo(fifo).isFile());
        EXPECT_TRUE(QFileInfo::exists(fifo + ".not-a-file"));
    }
    // The delegate is gone by now. Deferred deletions are run, then the original store path and
    // the language are restored for the tests that follow.
    TestEnvironment::processDeferredDeletes();
    platform::UserDefaults::setStorePath(original);
    LanguageService::setLanguage();
}

} // namespace

// A message box and the custom profile's name prompt are titled with the application's name, in whatever
// language, never with the program's file name.
TEST_F(LauncherTest, DialogsCarryTheApplicationsName)
{
    // The name must not be empty, so that two empty titles cannot pass the comparison.
    const QString name = text("Ixy-de-Rz5.title");
    ASSERT_FALSE(name.isEmpty());

    // Real Qt panels are installed so that a real dialog appears. The scripted panels are put back
    // once the alert has returned.
    platform::QtPanels panels;
    platform::Panels::setInstance(&panels);
    QString alertTitle;
    QTimer watch;
    watch.setInterval(20);
    // Every 20 ms during runAlert's modal run, the active modal widget's title is recorded and the
    // widget is closed, which ends the run.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            alertTitle = dialog->windowTitle();
            dialog->close();
        }
    });
    watch.start();
    platform::AlertRequest alert;
    alert.messageText = QStringLiteral("message");
    panels.runAlert(alert);
    watch.stop();
    platform::Panels::setInstance(&TestEnvironment::scriptedPanels());
    EXPECT_EQ(alertTitle, name);

    // The prompt is only constructed, not run. Its window's title is checked directly.
    InputFileNameWindowController prompt;
    EXPECT_EQ(prompt.window()->title(), name);
}

TEST_F(LauncherTest, TabReachesTheLanguageTheLinksThenEveryTileInReadingOrderAndSpaceOpensATool)
{
    // The launcher is activated and waited for, so that key clicks and the focus widget refer to
    // it.
    platform::Window *launcherWindow = m_delegate->mainWindow();
    launcherWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(launcherWindow));
    // Tab order: language button, About, homepage, then each tool button by index.
    std::vector<QWidget *> expected{m_delegate->languageBtn(), m_launcher->aboutButton(),
                                    m_launcher->homepageButton()};
    for (int i = 0; i < ViewController::ToolCount; ++i)
        expected.push_back(m_launcher->toolButton(ViewController::Tool(i)));
    // One more Tab wraps round to the language button, which shows that no hidden widget takes
    // part in the chain.
    expected.push_back(m_delegate->languageBtn());
    m_delegate->languageBtn()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget *> reached{QApplication::focusWidget()};
    // Focus starts on the language button, and each of the remaining size - 1 Tabs records where
    // the focus went.
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, expected) << "nothing unseen takes the focus";

    QComboBox *languages = m_delegate->langeuagePopBtn()->comboBox();
    // Space on the language button opens the combo box's list, which is closed again so that
    // nothing stays open.
    QTest::keyClick(m_delegate->languageBtn(), Qt::Key_Space);
    EXPECT_TRUE(languages->view()->isVisible()) << "Space opens the language list";
    languages->hidePopup();

    // Space on the Rotate tile opens the editor with tool bit 2, the same as a click.
    QTest::keyClick(m_launcher->toolButton(ViewController::Rotate), Qt::Key_Space);
    TestEnvironment::processEvents();
    platform::Window *tool = visibleWindowTitled(text("Rotate_Title"));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->windowController()->property("toolItemType").toLongLong(), 2);
    tool->close();
    TestEnvironment::processDeferredDeletes();
}

// Every tool window's Add File and Start buttons are reached by Tab, Add File first.
TEST_F(LauncherTest, EveryToolWindowsAddFileAndStartAreReachedByTab)
{
    // The tools whose windows show Add File and Start buttons, with their title keys.
    const std::pair<ViewController::Tool, const char *> tools[] = {
        {ViewController::Crop, "Crop_Title"},          {ViewController::Joinner, "Joinner_Title"},
        {ViewController::EasyCutter, "EasyCut_Title"}, {ViewController::BatchCutter, "BatchCut_Title"},
        {ViewController::Split, "Split_Title"},
    };
    for (const auto &[t, titleKey] : tools) {
        SCOPED_TRACE(titleKey);
        click(m_launcher->toolButton(t));
        TestEnvironment::processEvents();
        platform::Window *tool = visibleWindowTitled(text(titleKey));
        ASSERT_NE(tool, nullptr);
        // The focus chain's Tab stops, in order.
        std::vector<QWidget *> stops;
        // Walks the window's focus chain from the window until it returns to it or ends, keeping
        // the widgets that accept Tab focus, in order.
        for (QWidget *w = tool->nextInFocusChain(); w && w != tool; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                stops.push_back(w);
        // Returns the index of the first PNQButton whose title is the key's text, or -1 when there
        // is none.
        const auto indexOf = [&](const char *key) {
            for (size_t i = 0; i < stops.size(); ++i)
                if (auto *b = qobject_cast<PNQButton *>(stops[i]); b && b->contentTitle() == text(key))
                    return int(i);
            return -1;
        };
        const int addFile = indexOf("AddFileBtnTitle");
        const int start = indexOf("StartExportTitle");
        ASSERT_GE(addFile, 0);
        // Start must come after Add File, and Add File must be visible and enabled, so Tab really
        // stops on it.
        EXPECT_GT(start, addFile);
        EXPECT_TRUE(stops[addFile]->isVisible() && stops[addFile]->isEnabled());
        tool->close();
        TestEnvironment::processDeferredDeletes();
    }
}
