/*
 * Builds and drives the cut column of the easy cutter. It holds a list panel with a bar-less
 * scroll view whose content has one CutItemView per cut, move and clear buttons above it, a Copy,
 * Modify and Delete overlay that moves between rows, and a cut-time panel of start and stop fields
 * with steppers. m_list supplies the count, selected index, modify mode and move limits, and it
 * takes the overlay index. reload rebuilds every row from it, and showSelection, showModifyState,
 * refreshRow and the hover handlers bring the rows, overlay and panel in line after it changes.
 * Button presses and row hovers reach the caller only through the later callback in Actions.
 */
#include "cutters/EasyCutterCutColumn.h"

#include "controls/PNQButton.h"
#include "controls/PNQScrollView.h"
#include "controls/PNQView.h"
#include "controls/RDTextField.h"
#include "controls/TextLabel.h"
#include "cutters/EasyCutterCutList.h"
#include "platform/FontAlias.h"
#include "platform/Stepper.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace {

const QColor kLightPanel(245, 245, 245);
constexpr double kTimePanelWidth = 216;
constexpr double kTimePanelHeight = 48;
constexpr double kPanelBelowRow = 48; // room under the last row for the cut-time panel

QImage image(const QString &name)
{
    return ResourceService::imageWithfileName(name);
}

QString loc(const char *key)
{
    return LanguageService::localizedStringForKey(QString::fromLatin1(key));
}

TextLabel *label(platform::View *parent, const platform::Rect &frame, const QString &text, double size)
{
    auto *l = new TextLabel(frame, parent);
    l->setText(text);
    l->setTextColor(Qt::black);
    l->setTextFont(platform::FontAlias::systemFont(size));
    return l;
}

PNQButton *imageButton(platform::View *parent, const platform::Rect &frame, const QString &stem)
{
    auto *b = new PNQButton(frame, parent);
    b->setStateImages(stem);
    b->setSelectedImage(b->downImage());
    return b;
}

} // namespace

void EasyCutterCutColumn::build(platform::View *back, double x, const Actions &actions,
                                const FieldDelegates &delegates)
{
    m_actions = actions;
    // The list sits at y 50 and is 60 shorter than back: a back 500 high gives a list 440 high.
    const double listHeight = back->frame().height() - 60;
    m_fileItemListView = new PNQView(platform::makeRect(x, 50, width, listHeight), back);
    m_fileItemListView->setBackGroundColor(kLightPanel);
    m_itemsScrollview = new PNQScrollView(m_fileItemListView);
    m_itemsScrollview->setGeometry(0, 0, int(width), int(listHeight));
    m_itemsScrollview->setFrameShape(QFrame::NoFrame);
    // No bars show; scrollToSelectItem moves the view by setting the vertical bar's value.
    m_itemsScrollview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_itemsScrollview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable, so the content keeps the height reload gives it and can be taller than the
    // viewport.
    m_itemsScrollview->setWidgetResizable(false);
    m_itemsScrollview->setStyleSheet(QStringLiteral("background: transparent;"));
    m_filesContentView = new PNQView(platform::makeRect(0, 0, width, listHeight));
    m_filesContentView->setBackGroundColor(kLightPanel);
    m_filesContentView->setAutoresizesSubviews(false);
    m_itemsScrollview->setWidget(m_filesContentView);
    // Must run before the mouseDownAction assignments below, which read m_copyBtn, m_modifyBtn and
    // m_deleteBtn.
    buildOverlay();
    initSelectItemTimeChangeView(delegates);

    // Wraps an action so that a press defers it through m_actions.later; with no later or no
    // action the press does nothing. Each wrapper holds a copy of the action as m_actions has it
    // at build time.
    const auto later = [this](const std::function<void()> &action) {
        return [this, action](PNQButton *) {
            if (m_actions.later && action)
                m_actions.later(action);
        };
    };
    // Up and down sit at the column's left end and clear 32 in from its right end, all 28 square
    // at y 14.
    m_upMoveBtn = imageButton(back, platform::makeRect(x + 4, 14, 28, 28), QStringLiteral("Cut/btnMoveUp"));
    m_downMoveBtn =
        imageButton(back, platform::makeRect(x + 36, 14, 28, 28), QStringLiteral("Cut/btnMoveDown"));
    m_clearBtn =
        imageButton(back, platform::makeRect(x + width - 32, 14, 28, 28), QStringLiteral("Cut/btnClear"));
    m_upMoveBtn->mouseDownAction = later(m_actions.moveUp);
    m_downMoveBtn->mouseDownAction = later(m_actions.moveDown);
    m_clearBtn->mouseDownAction = later(m_actions.clear);
    m_copyBtn->mouseDownAction = later(m_actions.copy);
    m_modifyBtn->mouseDownAction = later(m_actions.modify);
    m_deleteBtn->mouseDownAction = later(m_actions.remove);
}

void EasyCutterCutColumn::buildOverlay()
{
    // The row's Copy, Modify and Delete buttons along its lower edge.
    m_itemSelectView = new PNQView(platform::makeRect(0, 0, rowWidth, rowHeight), m_filesContentView);
    // Hidden until a row is entered or selected.
    m_itemSelectView->setHidden(true);
    struct OverlayButton
    {
        QPointer<PNQButton> *slot;
        const char *stem;
        const char *titleKey;
        double x, width;
    };
    // Side by side from x 0, 50, 40 and 50 wide (140 in all), each 20 high at y 0 of the overlay.
    const OverlayButton overlay[] = {
        {&m_copyBtn, "Cut/btnCopy", VW_KEY("Copy"), 0, 50},
        {&m_modifyBtn, "Cut/btnModify", VW_KEY("Modify"), 50, 40},
        {&m_deleteBtn, "Cut/btnDeleted", VW_KEY("Deleted"), 90, 50},
    };
    for (const OverlayButton &o : overlay) {
        auto *b = new PNQButton(platform::makeRect(o.x, 0, o.width, 20), m_itemSelectView);
        b->setStateBackgroundImages(QString::fromLatin1(o.stem));
        b->setContentColor(Qt::black);
        b->setFont(platform::FontAlias::systemFont(10));
        b->setContentTitle(loc(o.titleKey));
        *o.slot = b;
    }
}

void EasyCutterCutColumn::initSelectItemTimeChangeView(const FieldDelegates &delegates)
{
    // Centred across the column, for example at x 62 for a width of 340; placeTimePanel sets its
    // y.
    m_selectedItemTimeChangeView =
        new PNQView(platform::makeRect((width - kTimePanelWidth) / 2, 0, kTimePanelWidth, kTimePanelHeight),
                    m_filesContentView);
    m_selectedItemTimeChangeView->setBackGroundImage(image(QStringLiteral("Cut/imgActionBottom.bmp")));
    m_selectedItemTimeChangeView->setHidden(true);
    const QImage field = image(QStringLiteral("Cut/imgWelcome_center.bmp"));
    // The start row sits at y 26 and the stop row at y 2, each a 135 x 20 field row at x 58 after
    // its 54-wide label.
    m_startLabel = label(m_selectedItemTimeChangeView, platform::makeRect(4, 28, 54, 16),
                         loc(VW_KEY("StartFieldLabelstringValue")), 10);
    m_startGroup = buildTimeRow(
        m_selectedItemTimeChangeView, platform::makeRect(58, 26, 135, 20), field, 24, m_startStepper,
        [this] {
            if (m_actions.startStepped)
                m_actions.startStepped();
        },
        delegates);
    m_stopLabel = label(m_selectedItemTimeChangeView, platform::makeRect(4, 4, 54, 16),
                        loc(VW_KEY("stopFieldLabelstringValue")), 10);
    m_stopGroup = buildTimeRow(
        m_selectedItemTimeChangeView, platform::makeRect(58, 2, 135, 20), field, 24, m_stopStepper,
        [this] {
            if (m_actions.stopStepped)
                m_actions.stopStepped();
        },
        delegates);
    // The back views that buildTimeRow made, reached through each row's first field.
    m_startFieldBackV = m_startGroup.fields().first()->superview();
    m_endFieldBackV = m_stopGroup.fields().first()->superview();
}

TimeFieldGroup EasyCutterCutColumn::buildTimeRow(platform::View *parent, const platform::Rect &back,
                                                 const QImage &backImage, double stepperHeight,
                                                 QPointer<platform::Stepper> &stepper,
                                                 std::function<void()> stepped,
                                                 const FieldDelegates &delegates)
{
    auto *backView = new PNQView(back, parent);
    backView->setBackGroundImage(backImage);
    // Four fields share the width with three 8-wide gaps: for 135 they are 27.75 wide at x 0,
    // 35.75, 71.5 and 107.25, and y 2 centres the 16-high fields in 20.
    const double fieldWidth = (back.width() - 3 * 8) / 4;
    const double y = (back.height() - 16) / 2;
    RDTextField *fields[4];
    for (int i = 0; i < 4; ++i) {
        const double x = i * (fieldWidth + 8);
        fields[i] = new RDTextField(platform::makeRect(x, y, fieldWidth, 16), backView);
        fields[i]->setStringValue(QStringLiteral("00"));
        fields[i]->setFieldFont(platform::FontAlias::systemFont(11));
        fields[i]->setAlignment(Qt::AlignCenter);
        fields[i]->setBordered(false);
        fields[i]->setTextColor(Qt::black);
        // Clear, so the row's background image is the field's.
        QPalette clear = fields[i]->lineEdit()->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        fields[i]->lineEdit()->setPalette(clear);
        // Every field of both rows gets the same text and mouse delegates.
        fields[i]->setDelegate(delegates.text);
        fields[i]->setMouseDelegate(delegates.mouse);
        // A colon fills each of the three gaps, after fields 0, 1 and 2.
        if (i < 3) {
            auto *colon =
                label(backView, platform::makeRect(x + fieldWidth, y, 8, 16), QStringLiteral(":"), 11);
            colon->setAlignment(Qt::AlignHCenter);
        }
    }
    // Right of the field row and centred on it: for the start row (y 26, 20 high), the 24-high
    // stepper sits at x 193, y 24.
    stepper = new platform::Stepper(
        platform::makeRect(back.maxX(), back.minY() + (back.height() - stepperHeight) / 2, 20, stepperHeight),
        parent);
    // The stepper only forwards to stepped, which is moved into the lambda so that the lambda owns
    // it.
    stepper->action = [stepped = std::move(stepped)](platform::Stepper &) { stepped(); };
    return TimeFieldGroup(fields[0], fields[1], fields[2], fields[3]);
}

QList<QWidget *> EasyCutterCutColumn::editControls() const
{
    // Controls a caller can enable or disable together; a button that has been deleted comes out
    // as null through its QPointer.
    return {m_copyBtn, m_modifyBtn, m_deleteBtn, m_upMoveBtn, m_downMoveBtn, m_clearBtn};
}

PNQScrollView *EasyCutterCutColumn::itemsScrollview() const
{
    return m_itemsScrollview;
}

void EasyCutterCutColumn::updateMoveButtons()
{
    // The enabled state only follows m_list, so this runs after each change of selection or rows.
    m_upMoveBtn->setEnabled(m_list.canMoveUp());
    m_downMoveBtn->setEnabled(m_list.canMoveDown());
}

void EasyCutterCutColumn::placeOverlay(CutItemView *row)
{
    if (!row)
        return;
    // As a child of the row, the overlay moves with it and is deleted with it unless detachOverlay
    // runs first. setParent hides it, so callers show it themselves, and raise puts it above the
    // row's own children.
    m_itemSelectView->setParent(row);
    m_itemSelectView->setFrame(platform::makeRect(0, 0, rowWidth, rowHeight));
    m_itemSelectView->raise();
}

void EasyCutterCutColumn::placeTimePanel()
{
    // Under the row of the cut it edits (the selected one), whichever row the overlay was on last.
    platform::Rect frame = m_selectedItemTimeChangeView->frame();
    // Only y changes: the panel's top goes 48 before the selected row's top. Because reload makes
    // the content at least rowHeight * count + 48 high, that y is 0 or more for every row. With no
    // valid selected row, the panel keeps its last y.
    const int64_t index = m_list.selectedCutIndex();
    if (index >= 0 && index < m_rows.size() && m_rows.at(index))
        frame.origin.y = m_rows.at(index)->frame().minY() - kPanelBelowRow;
    m_selectedItemTimeChangeView->setFrame(frame);
    // Shown only in modify mode, and raised above the rows, which reload lowers.
    m_selectedItemTimeChangeView->setVisible(m_list.modifyMode());
    m_selectedItemTimeChangeView->raise();
}

void EasyCutterCutColumn::detachOverlay()
{
    // Out of the rows, so that it is not deleted with them, and out of sight.
    m_itemSelectView->setHidden(true);
    m_itemSelectView->setParent(m_filesContentView);
    m_itemSelectView->setHidden(true);
}

bool EasyCutterCutColumn::overlayInRow() const
{
    // When detached, the overlay's parent is the content view; any other parent is a row.
    return m_itemSelectView->parentWidget() != m_filesContentView;
}

void EasyCutterCutColumn::clearRows()
{
    // The overlay goes with the rows; nothing else changes.
    detachOverlay();
    // A row that is already gone is null in its QPointer, and deleting null does nothing.
    for (const auto &row : std::as_const(m_rows))
        delete row.data();
    m_rows.clear();
}

void EasyCutterCutColumn::reload(bool locked)
{
    // The overlay went with the old rows: it shows again when the pointer enters a row (or a row is
    // clicked), and its index stays the row it was on.
    clearRows();

    const int count = m_list.count();
    const double viewHeight = m_itemsScrollview->viewport()->height();
    // The extra 48 leaves room for the panel. For example, rows 120 high, three cuts and a
    // 400-high viewport give max(400, 408) = 408.
    const double height = std::max(viewHeight, rowHeight * count + kPanelBelowRow);
    m_filesContentView->setFrame(platform::makeRect(0, 0, width, height));
    m_filesContentView->resize(int(width), int(height));

    for (int i = 0; i < count; ++i) {
        const auto item = m_list.cutAt(i);
        // Row i starts rowHeight * (i + 1) before the content's height, so row 0 takes the last
        // band: with 408 and rows of 120, row 0 starts at 288 and row 2 at 48, leaving 48 for the
        // panel.
        auto *row = new CutItemView(
            platform::makeRect((width - rowWidth) / 2, height - rowHeight * (i + 1), rowWidth, rowHeight),
            m_filesContentView);
        // Tags count from 1, so tag - 1 is the cut's index in m_list, as showSelection and
        // rowEntered read it.
        row->setTag(i + 1);
        row->setNbackGroundImage(image(QStringLiteral("Cut/ListBottom_Normal.bmp")));
        row->setSbackGroundImage(image(QStringLiteral("Cut/ListBottom_Select.bmp")));
        row->setItem(item);
        row->mouseEntered = [this](CutItemView *r, double, double) {
            // The hover is deferred, and a reload before it runs deletes the row; the QPointer
            // turns null then, and rowEntered returns on null.
            QPointer<CutItemView> guarded(r);
            if (m_actions.later)
                m_actions.later([this, guarded] { rowEntered(guarded); });
        };
        row->mouseExited = [this](CutItemView *r, double, double) {
            QPointer<CutItemView> guarded(r);
            if (m_actions.later)
                m_actions.later([this, guarded] { rowExited(guarded); });
        };
        // A click goes straight to rowClicked, not through later.
        row->action = [this](CutItemView *r) {
            if (m_actions.rowClicked)
                m_actions.rowClicked(r);
        };
        row->setSelected(i == m_list.selectedCutIndex());
        // A locked list disables every row, so none clicks or reports hover.
        row->setEnabled(!locked);
        row->show();
        // Lowered under the overlay and the time panel, which share the content view when
        // detached.
        row->lower();
        m_rows.append(row);
    }
    updateMoveButtons();
    // With no cuts the panel hides whatever the mode; otherwise it follows the selected row and
    // modify mode.
    if (count == 0)
        m_selectedItemTimeChangeView->setHidden(true);
    else
        placeTimePanel();
    scrollToSelectItem();
}

void EasyCutterCutColumn::showSelection(CutItemView *selected)
{
    // selected must not be null, since its tag is read below.
    placeOverlay(selected);
    m_list.setOverlayIndex(selected->tag() - 1);
    m_itemSelectView->setHidden(false);
    for (const auto &row : std::as_const(m_rows))
        if (row)
            row->setSelected(row == selected);
    // Selecting a row closes the cut-time panel.
    m_selectedItemTimeChangeView->setHidden(true);
    updateMoveButtons();
}

void EasyCutterCutColumn::showModifyState()
{
    // The selected marks follow the list's selected index, not the row the overlay is on.
    for (const auto &row : std::as_const(m_rows))
        if (row)
            row->setSelected(row->tag() - 1 == m_list.selectedCutIndex());
    updateMoveButtons();
    // The Modify button shows pressed while modify mode is on, and rowExited reads this to keep
    // the overlay in place.
    m_modifyBtn->setSelected(m_list.modifyMode());
    placeTimePanel();
}

void EasyCutterCutColumn::refreshRow(int64_t index)
{
    // Out-of-range or deleted rows are skipped; a valid row reloads its picture and text from the
    // list's cut.
    if (index >= 0 && index < m_rows.size() && m_rows.at(index))
        m_rows.at(index)->setItem(m_list.cutAt(index));
}

void EasyCutterCutColumn::scrollToSelectItem()
{
    const int64_t index = m_list.selectedCutIndex();
    if (index < 0 || index >= m_rows.size() || !m_rows.at(index))
        return;
    // The row's lower edge comes to the lower edge of the visible area (as far as the list's height
    // allows); with the cut-time panel shown under the row, the panel's lower edge does.
    const QRect row = m_rows.at(index)->geometry();
    const int below = m_selectedItemTimeChangeView->isHidden() ? 0 : int(kPanelBelowRow);
    // QScrollBar clamps the value to its range. With the row at y 288, 120 high, the panel shown
    // and a 400-high viewport, the value is 288 + 120 + 48 - 400 = 56.
    m_itemsScrollview->verticalScrollBar()->setValue(row.y() + row.height() + below -
                                                     m_itemsScrollview->viewport()->height());
}

void EasyCutterCutColumn::rowEntered(CutItemView *row)
{
    // The row may have been deleted by a reload before this deferred call ran.
    if (!row)
        return;
    // While modifying (the panel shown) the overlay stays where it is.
    if (m_selectedItemTimeChangeView->isHidden()) {
        placeOverlay(row);
        m_list.setOverlayIndex(row->tag() - 1);
    }
    // Shown only on a row: an overlay that went with the old rows stays out of sight.
    if (overlayInRow())
        m_itemSelectView->setHidden(false);
}

void EasyCutterCutColumn::rowExited(CutItemView *)
{
    // While Modify is pressed, the overlay stays on its row.
    if (m_modifyBtn->selected())
        return;
    // Otherwise the overlay leaves the row, and its index falls back to the selected cut.
    detachOverlay();
    m_list.setOverlayIndex(m_list.selectedCutIndex());
}
