/*
 * Tests Window and WindowController: the content view and the optional header strip split the
 * window's height, centring keeps a tall window's bottom on the screen, resize, full-screen and
 * close notifications arrive in order, and controllers are built from a registered name and go
 * away once closed. WindowNotes listens for seven window notification names about one window and
 * keeps them in arrival order. CountingController counts windowDidLoad calls in a static shared by
 * all instances.
 */
#include "platform/Window.h"

#include "platform/NotificationCenter.h"
#include "platform/View.h"
#include "platform/WindowController.h"

#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Records the window notifications about one window, in order.
class WindowNotes : public QObject
{
public:
    explicit WindowNotes(const Window *window)
    {
        // Each of the seven names gets its own observer for this window, and every callback
        // appends to the one list, so names holds them all in posting order.
        for (const char *name :
             {NSWindowDidResizeNotification, NSWindowWillStartLiveResizeNotification,
              NSWindowDidEndLiveResizeNotification, NSWindowWillEnterFullScreenNotification,
              NSWindowDidEnterFullScreenNotification, NSWindowDidExitFullScreenNotification,
              NSWindowWillCloseNotification}) {
            NotificationCenter::defaultCenter().addObserver(this, name, window,
                                                            [this](const Notification &n) { names << n.name; });
        }
    }
    // Compares against the Latin-1 name as a QString; gives 0 for a name never posted.
    int count(const char *name) const { return names.count(QString::fromLatin1(name)); }
    QStringList names;
};

class CountingController : public WindowController
{
public:
    // Static and inline, so it needs no out-of-class definition and counts loads across instances;
    // the controller test resets it to 0 before loading.
    static inline int loads = 0;

protected:
    void windowDidLoad() override { ++loads; }
};

} // namespace

TEST(Window, ContentViewFillsTheWindowBelowTheHeaderStrip)
{
    Window window(Size{400, 300});
    EXPECT_EQ(window.contentView()->frame(), makeRect(0, 0, 400, 300));
    window.setTitlebarAppearsTransparent(true);
    ASSERT_NE(window.titlebarView(), nullptr);
    // Frames count y from the bottom: in a 300-high window the strip starts at 300 -
    // titlebarHeight, above the shortened content view.
    EXPECT_EQ(window.contentView()->frame(), makeRect(0, 0, 400, 300 - Window::titlebarHeight));
    EXPECT_EQ(window.titlebarView()->frame(), makeRect(0, 300 - Window::titlebarHeight, 400, Window::titlebarHeight));
    window.setContentSize(Size{500, 350});
    EXPECT_EQ(window.contentView()->frame(), makeRect(0, 0, 500, 350 - Window::titlebarHeight));
    // After the resize the strip still ends at the new top edge, 350.
    EXPECT_EQ(window.titlebarView()->frame().maxY(), 350);
}

// Centring a window nearly as tall as the screen leaves room for the title bar the window manager adds
// above it, so its bottom edge stays on the screen; it never goes above the screen's top, and a smaller
// window is centred as it was.
TEST(Window, CentringKeepsATallWindowsBottomOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // For an area 1000 high at y 0: a 500-high window gets top 250; a 950-high one is raised to 50
    // - TitleBarRoom; a 990-high one is held at the area's top, 0.
    struct Case
    {
        int height;
        int top;
    } cases[] = {{area.height() / 2, area.y() + (area.height() - area.height() / 2) / 2},
                 {area.height() - 50, area.y() + 50 - Window::TitleBarRoom},
                 {area.height() - 10, area.y()}};
    for (const Case &c : cases) {
        Window window(Size{400, double(c.height)});
        // Every expected top depends on the window getting exactly the asked height.
        ASSERT_EQ(window.height(), c.height);
        window.center();
        EXPECT_EQ(window.pos().y(), c.top) << "height " << c.height;
        EXPECT_EQ(window.pos().x(), area.x() + (area.width() - 400) / 2);
    }
}

TEST(Window, ResizeFromCodePostsDidResizeWithoutLiveResize)
{
    Window window(Size{400, 300});
    window.show();
    // Events from showing are handled before notes starts recording, so only the notifications
    // from the frame change are counted.
    TestEnvironment::processEvents();
    WindowNotes notes(&window);
    window.setFrame(makeRect(window.frame().minX(), window.frame().minY(), 500, 320));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return notes.count(NSWindowDidResizeNotification) > 0; }, 3000));
    EXPECT_EQ(notes.count(NSWindowWillStartLiveResizeNotification), 0);
    EXPECT_EQ(window.contentView()->frame(), makeRect(0, 0, 500, 320));
}

TEST(Window, UserResizeIsBracketedByLiveResizeNotifications)
{
    Window window(Size{400, 300});
    window.show();
    TestEnvironment::processEvents();
    WindowNotes notes(&window);
    window.resize(420, 310); // as a window manager's drag does, step by step
    // Handling events between the two steps lets each resize arrive on its own, giving two
    // DidResize notes inside one live-resize bracket.
    TestEnvironment::processEvents();
    window.resize(440, 320);
    // The end of a live resize comes only after the steps stop, hence the longer wait.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return notes.count(NSWindowDidEndLiveResizeNotification) > 0; }, 5000));
    EXPECT_EQ(notes.names.first(), NSWindowWillStartLiveResizeNotification);
    EXPECT_EQ(notes.count(NSWindowWillStartLiveResizeNotification), 1);
    EXPECT_EQ(notes.count(NSWindowDidResizeNotification), 2);
    EXPECT_EQ(notes.names.last(), NSWindowDidEndLiveResizeNotification);
    EXPECT_EQ(window.contentView()->frame(), makeRect(0, 0, 440, 320));
}

TEST(Window, FullScreenTogglePostsInOrder)
{
    Window window(Size{400, 300});
    window.show();
    WindowNotes notes(&window);
    window.toggleFullScreen();
    window.toggleFullScreen();
    // Only full-screen names are kept, so other notes a toggle may post, such as resizes, don't
    // affect the order checked.
    QStringList fullScreenNames;
    for (const QString &name : notes.names) {
        if (name.contains("FullScreen"))
            fullScreenNames << name;
    }
    EXPECT_EQ(fullScreenNames, (QStringList{NSWindowWillEnterFullScreenNotification, NSWindowDidEnterFullScreenNotification,
                                            NSWindowDidExitFullScreenNotification}));
}

TEST(Window, WillCloseIsPostedOncePerClose)
{
    Window window(Size{200, 100});
    WindowNotes notes(&window);
    window.close(); // never shown: nothing closes
    EXPECT_EQ(notes.count(NSWindowWillCloseNotification), 0);
    window.show();
    window.close();
    // A second close of an already closed window posts nothing.
    window.close();
    EXPECT_EQ(notes.count(NSWindowWillCloseNotification), 1);
    window.show();
    window.close();
    EXPECT_EQ(notes.count(NSWindowWillCloseNotification), 2);
}

TEST(WindowController, CreatesRegisteredClassesByName)
{
    WindowController::registerClass<CountingController>("CountingController");
    // A name never registered gives nullptr instead of a controller.
    EXPECT_EQ(WindowController::create("NoSuchController"), nullptr);

    QPointer<WindowController> controller = WindowController::create("CountingController");
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(dynamic_cast<CountingController *>(controller.data()), nullptr);
    EXPECT_EQ(controller->className(), "CountingController");

    CountingController::loads = 0;
    // The first window() call loads the window and runs windowDidLoad; the second returns the same
    // window without loading again.
    Window *window = controller->window();
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(CountingController::loads, 1);
    EXPECT_EQ(window->windowController(), controller.data());

    // Open, it keeps itself alive; closed, it goes.
    controller->setTitle("Tool");
    controller->showWindow();
    // Pending deletions are run here, so a controller that had scheduled its own deletion would
    // already be gone and the QPointer null.
    TestEnvironment::processDeferredDeletes();
    ASSERT_FALSE(controller.isNull());
    EXPECT_EQ(window->title(), "Tool");
    controller->close();
    TestEnvironment::processDeferredDeletes();
    EXPECT_TRUE(controller.isNull());
}
