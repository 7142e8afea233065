#pragma once
// For the by-hand screenshot programs: runs `trigger` with the real panels and, once the alert it leads to
// has been drawn, saves the screen with it as `path` and closes it. Whether it was shot.
#include "platform/QtPanels.h"
#include "platform/ScriptedPanels.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QString>
#include <QTimer>

#include <functional>

inline bool shootNextAlert(const QString &path, const std::function<void()> &trigger)
{
    platform::QtPanels real;
    platform::Panels::setInstance(&real);
    bool shot = false;
    int seen = 0;
    QTimer timer;
    timer.setInterval(150);
    // A few ticks after it shows, so that the alert is laid out and drawn.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || ++seen < 4)
            return;
        shot = dialog->screen()->grabWindow(0).save(path);
        dialog->accept();
    });
    timer.start();
    trigger();
    TestEnvironment::waitUntil([&] { return shot; }, 30000);
    timer.stop();
    platform::Panels::setInstance(&TestEnvironment::scriptedPanels());
    return shot;
}
