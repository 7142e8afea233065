#pragma once
// Opens the editor as a user does from the launcher, for the scripted sessions (the tour and the
// application's memory benchmark).
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "controls/PNQButton.h"
#include "editor/EditVideoWindowController.h"
#include "platform/Window.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>

#include <functional>

// Clicks the launcher's tile of `tool` and waits for a visible tool window that `isIt` accepts (the last
// one found, when several are); nullptr if none shows.
inline platform::Window *openFromLauncher(AppDelegate &delegate, ViewController::Tool tool,
                                          const std::function<bool(platform::Window *)> &isIt)
{
    PNQButton *button = delegate.viewController()->toolButton(tool);
    button->mouseDownAction(button);
    platform::Window *opened = nullptr;
    TestEnvironment::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<platform::Window *>(w);
                window && window->isVisible() && isIt(window))
                opened = window;
        return opened != nullptr;
    });
    return opened;
}

// The window a tile opens, whichever tool it is: any visible window but the launcher's own.
inline platform::Window *openToolFromLauncher(AppDelegate &delegate, ViewController::Tool tool)
{
    return openFromLauncher(delegate, tool, [&](platform::Window *w) { return w != delegate.mainWindow(); });
}

// Clicks the launcher's crop tile and waits for the editor's window to show; nullptr if it does not.
inline EditVideoWindowController *openEditorFromLauncher(AppDelegate &delegate)
{
    const auto isEditor = [](platform::Window *w) {
        return qobject_cast<EditVideoWindowController *>(w->windowController()) != nullptr;
    };
    platform::Window *window = openFromLauncher(delegate, ViewController::Crop, isEditor);
    return window ? qobject_cast<EditVideoWindowController *>(window->windowController()) : nullptr;
}
