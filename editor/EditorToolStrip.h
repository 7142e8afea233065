#pragma once
// The editor's strip of seven tool buttons (trim, crop, effect, watermark, subtitle, rotate, music), in
// that order, 124 points wide on a 125-point pitch along the tool bar. Each button has its "SubFun/"
// images, its localised title in the accent colour and starts disabled; a click queues `open` with the
// tool's bit (the window opens the tool one event-loop turn later). select() marks the open tool's button
// alone. Main thread only.
#include "controls/PNQButton.h"

#include <QList>
#include <QPointer>
#include <QtGlobal>

#include <functional>

namespace platform {
class View;
}

class EditorToolStrip
{
public:
    // Makes the buttons in `bar` (`height` high); `open` is called with the clicked tool's bit.
    void build(platform::View *bar, double height, std::function<void(qint64 tool)> open);
    // The buttons in strip order (null before build()).
    QList<PNQButton *> buttons() const;
    // The button of a tool bit; null for a value that names no tool.
    PNQButton *button(qint64 tool) const;
    // Only `tool`'s button is selected.
    void select(qint64 tool) const;
    void setEnabled(bool enabled) const;

private:
    static constexpr int kCount = 7;
    QPointer<PNQButton> m_buttons[kCount];
};
