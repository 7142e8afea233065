/*
 * Builds the editor's row of tool buttons from a fixed table and keeps weak pointers to them, so
 * the window can later find, select and enable them. build() must run first: it fills m_buttons in
 * table order, so slot i of m_buttons always pairs with entry i of kTools. button() and select()
 * rely on that pairing to go from a tool bit to its button. Clicks reach the window only through
 * the `open` callback that build() stores in each button.
 */
#include "editor/EditorToolStrip.h"

#include "editor/EditVideoWindowController.h"
#include "editor/EditorWindowViews.h"
#include "platform/FontAlias.h"
#include "platform/View.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

namespace {

// One button of the strip: bit, image stem, title key.
struct ToolInfo
{
    // The tool value handed to `open` on a click and compared by button() and select().
    qint64 bit;
    const char *stem;
    const char *titleKey;
};
// In strip order.
constexpr ToolInfo kTools[] = {
    {EditVideoWindowController::ToolTrim, "btnCut", VW_KEY("tool_trimItemTitle")},
    {EditVideoWindowController::ToolCrop, "btnCrop", VW_KEY("tool_cropItemTitle")},
    {EditVideoWindowController::ToolEffect, "btnEffect", VW_KEY("tool_effectItemTitle")},
    {EditVideoWindowController::ToolWatermark, "btnWaterMark", VW_KEY("tool_watermarkItemTitle")},
    {EditVideoWindowController::ToolSubtitle, "btnSubtitle", VW_KEY("tool_subtitleItemTitle")},
    {EditVideoWindowController::ToolRotate, "btnRotation", VW_KEY("tool_rotateItemTitle")},
    {EditVideoWindowController::ToolMusic, "btnMusic", VW_KEY("tool_musicItemTitle")},
};

QImage image(const QString &name)
{
    return ResourceService::imageWithfileName(name);
}

} // namespace

void EditorToolStrip::build(platform::View *bar, double height, std::function<void(qint64)> open)
{
    int position = 0;
    for (const ToolInfo &tool : kTools) {
        const QString stem = QStringLiteral("SubFun/") + QString::fromLatin1(tool.stem);
        // Buttons sit on a 125-point pitch, 124 wide with a 1-point gap. The third (position 2)
        // spans x 251 to 375, and the seventh ends at 875, inside the 876-point strip the window
        // centres.
        auto *button = new PNQButton(platform::makeRect(1 + 125 * position, 0, 124, height));
        button->setNormalImage(image(stem + "_Normal.bmp"));
        button->setDownImage(image(stem + "_Down.bmp"));
        button->setSelectedImage(image(stem + "_Down.bmp"));
        button->setOnImage(image(stem + "_On.bmp"));
        button->setDisAbleImage(image(stem + "_Disable.bmp"));
        // Our tool images are icons beside the title, not whole button faces, so a white title would
        // vanish on the white tool bar: the title takes the accent colour.
        button->setContentColor(EditorWindowViews::kAccent);
        button->setLeftIconWidth(10); // a 5-point gap, leaving the longer titles room beside the icon
        button->setContentImagePosition(0);
        button->setContentTitle(LanguageService::localizedStringForKey(tool.titleKey));
        button->setFont(platform::FontAlias::systemFont(12));
        button->setCornerRadius(1);
        button->setBorderWidth(0);
        button->setEnabled(false);
        const qint64 bit = tool.bit;
        // The bit is copied into a local, so the lambda captures a plain value and its own copy of
        // `open` rather than anything tied to the loop.
        button->mouseDownAction = [open, bit](PNQButton *) { open(bit); };
        m_buttons[position] = button;
        bar->addSubview(button);
        ++position;
    }
}

QList<PNQButton *> EditorToolStrip::buttons() const
{
    QList<PNQButton *> list;
    // A destroyed button shows up as a null entry, so the list always holds kCount entries.
    for (const auto &button : m_buttons)
        list << button.data();
    return list;
}

PNQButton *EditorToolStrip::button(qint64 tool) const
{
    // A linear search over the table. A bit not in it, or a button not built yet or already
    // destroyed (its QPointer reads null), gives null.
    for (int i = 0; i < kCount; ++i)
        if (kTools[i].bit == tool)
            return m_buttons[i];
    return nullptr;
}

void EditorToolStrip::select(qint64 tool) const
{
    // Destroyed buttons are skipped. A bit that matches no tool clears every selection.
    for (int i = 0; i < kCount; ++i)
        if (m_buttons[i])
            m_buttons[i]->setSelected(kTools[i].bit == tool);
}

void EditorToolStrip::setEnabled(bool enabled) const
{
    for (const auto &button : m_buttons)
        if (button)
            button->setEnabled(enabled);
}
