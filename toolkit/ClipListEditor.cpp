/*
 * Keeps a list tool window's clips in step with its JoinnerTableView. Each edit changes the shared
 * item list first, then hands that same list back to the view, sets its selected row and reloads
 * it. Remove, move and the kept selection all read the selected row from the view. With no view
 * there is no row, so those edits do nothing, while clear and sort still change the items.
 * fittedRange and applyRangeToOthers copy one clip's cut range onto every other clip, each fitted
 * to its own length.
 */
#include "toolkit/ClipListEditor.h"

#include "controls/PNQButton.h"
#include "model/EngineRecords.h"
#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Log.h"
#include "services/LanguageService.h"
#include "toolkit/ToolWidgets.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// A clip without source data counts as 0 s, so a duration sort puts it first. For any start of 0
// or more with stop not below start, fittedRange gives it the range {0, 0}.
float durationOf(const SimpleData &clip)
{
    return clip.sourceData() ? float(clip.sourceData()->duration()) : 0.0f;
}

} // namespace

// m_items is never reassigned after this, only changed in place, so the list the view was handed
// stays the list the editor edits.
ClipListEditor::ClipListEditor() : m_items(std::make_shared<ItemList>()) {}

void ClipListEditor::buildButtons(QWidget *parent, const std::array<platform::Rect, 4> &frames,
                                  const std::array<std::function<void()>, 4> &actions)
{
    const char *keys[] = {VW_KEY("RemoveBtnTitle"), VW_KEY("ClearBtnTitle"), VW_KEY("UpBtnTitle"),
                          VW_KEY("DownBtnTitle")};
    const char *logs[] = {"selectRemove", "selectClear", "selectUp", "selectDown"};
    // Index i ties together the title key, log line, frame, action and m_buttons slot: 0 Remove, 1
    // Clear, 2 Up, 3 Down.
    for (size_t i = 0; i < 4; ++i) {
        PNQButton *button =
            ToolWidgets::listButton(frames[i], LanguageService::localizedStringForKey(keys[i]), parent);
        // The lambda holds its own copy of the action; an empty action still logs the line.
        button->mouseDownAction = [line = logs[i], action = actions[i]](PNQButton *) {
            platform::log("%s", line);
            if (action)
                action();
        };
        m_buttons[i] = button;
    }
}

std::array<PNQButton *, 4> ClipListEditor::buttons() const
{
    // Each QPointer turns into a raw pointer, which is null once that button has been destroyed.
    return {m_buttons[0], m_buttons[1], m_buttons[2], m_buttons[3]};
}

std::shared_ptr<SimpleData> ClipListEditor::selectedClip() const
{
    // -1 stands for "no view", and the bounds check below turns it into a null clip.
    const int64_t row = m_view ? m_view->selectedRow() : -1;
    return row >= 0 && row < m_items->size() ? m_items->at(row) : nullptr;
}

QString ClipListEditor::append(const QList<std::shared_ptr<SimpleData>> &accepted, const QStringList &refused,
                               const std::function<void(SimpleData &)> &prepare)
{
    // prepare sees each clip before it joins the list; append leaves the view alone, so nothing is
    // reloaded here.
    for (const auto &clip : accepted) {
        if (prepare)
            prepare(*clip);
        m_items->append(clip);
    }
    if (refused.isEmpty())
        return QString();
    QStringList names;
    for (const QString &path : refused)
        names << QFileInfo(path).fileName();
    // The names follow the prefix directly and are joined by a bare comma, e.g. "a.xyz,b.doc".
    return LanguageService::localizedStringForKey("nonsupportfilesstringValue") + names.join(u',');
}

bool ClipListEditor::removeSelected()
{
    const int64_t row = m_view ? m_view->selectedRow() : -1;
    // A row of 0 or more only comes from an existing view, so the m_view calls below always have
    // one.
    if (row < 0 || row >= m_items->size())
        return false;
    m_items->removeAt(row);
    m_view->setItems(m_items);
    // The window shows the newly selected clip itself, whatever the list's block flag says.
    m_view->setDisabelSelectBlock(true);
    m_view->reloadData();
    return true;
}

void ClipListEditor::clear()
{
    // The items are emptied even with no view attached.
    m_items->clear();
    if (!m_view)
        return;
    m_view->setItems(m_items);
    m_view->reloadData();
}

bool ClipListEditor::moveSelectedUp()
{
    return moveSelected(-1);
}

bool ClipListEditor::moveSelectedDown()
{
    return moveSelected(1);
}

bool ClipListEditor::moveSelected(int64_t by)
{
    const int64_t row = m_view ? m_view->selectedRow() : -1;
    // Row 0 moved up gives -1, and the last of 3 rows (row 2) moved down gives 3; both fail the
    // bounds check and change nothing.
    const int64_t to = row + by;
    if (row < 0 || row >= m_items->size() || to < 0 || to >= m_items->size())
        return false;
    // The selection follows the moved clip to its new row.
    m_items->swapItemsAt(row, to);
    m_view->setSelectedRow(to);
    m_view->setDisabelSelectBlock(true);
    m_view->reloadData();
    return true;
}

void ClipListEditor::sort(SortKey key)
{
    // The selected clip is taken by pointer before sorting, so it can be found again wherever it
    // lands.
    const std::shared_ptr<SimpleData> selected = selectedClip();
    std::stable_sort(m_items->begin(), m_items->end(), [key](const auto &a, const auto &b) {
        if (key == SortKey::Duration)
            return durationOf(*a) < durationOf(*b);
        return QString::localeAwareCompare(a->name(), b->name()) < 0;
    });
    if (!m_view)
        return;
    m_view->setItems(m_items);
    // indexOf gives -1 when nothing was selected (a null clip is not in the list); max turns that
    // into row 0.
    m_view->setSelectedRow(std::max<qsizetype>(0, m_items->indexOf(selected)));
    m_view->setDisabelSelectBlock(true);
    m_view->reloadData();
}

void ClipListEditor::reloadKeepingSelection()
{
    if (!m_view)
        return;
    // The row is kept by index, not by clip, so a list that changed underneath may select a
    // different clip.
    const int64_t row = m_view->selectedRow();
    m_view->setItems(m_items);
    m_view->setSelectedRow(row);
    m_view->setDisabelSelectBlock(true);
    m_view->reloadData();
}

void ClipListEditor::setHintShown(bool shown)
{
    if (m_hint)
        m_hint->setHidden(!shown);
    if (m_view)
        m_view->setHidden(shown);
    // Buttons that have been destroyed are skipped.
    for (const QPointer<PNQButton> &button : m_buttons)
        if (button)
            button->setHidden(shown);
}

// Start 5, stop 12, duration 10 gives 5..10 s. Start 12, stop 15 gives length 3 and so 7..10 s.
// Start 12, stop 30 gives length 18 > 10 and so 0..10 s. Each value is converted by
// EngineRecords::microseconds.
ClipListEditor::Range ClipListEditor::fittedRange(float start, float stop, float duration)
{
    // A start the clip holds is where the user wants it: only the end gives way to a shorter clip.
    if (start < duration)
        return {EngineRecords::microseconds(start), EngineRecords::microseconds(std::min(duration, stop))};
    // Nothing of the range is in the clip: a range of the same length at its end.
    const float length = stop - start;
    if (length > duration)
        return {0, EngineRecords::microseconds(duration)};
    return {EngineRecords::microseconds(duration - length), EngineRecords::microseconds(duration)};
}

void ClipListEditor::applyRangeToOthers(const SimpleData &source, float lower, float upper)
{
    const float length = durationOf(source);
    // A 20 s source with lower 0.25 and upper 0.5 gives 5..10 s; an 8 s clip then gets 5..8 s
    // through fittedRange.
    const float start = length * lower;
    const float stop = length * upper;
    for (const auto &clip : std::as_const(*m_items)) {
        // The source is skipped by address, so only the very object passed in keeps its own range.
        if (clip.get() == &source)
            continue;
        const Range range = fittedRange(start, stop, durationOf(*clip));
        clip->setCutTimeRange_start(range.start);
        clip->setCutTimeRange_stop(range.stop);
        // The keep/remove mode goes to every clip, including those whose range came out empty.
        clip->setIsTrimFanxuan(source.isTrimFanxuan());
    }
}
