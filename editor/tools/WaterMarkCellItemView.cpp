/*
 * Builds and draws one watermark list row: a check-box button, then a title text field. The field
 * holds the title in every state, but it is shown only while an edit of the selected, enabled text
 * row is under way; the rest of the time drawRect paints the field's text itself, elided in the
 * middle. Each setter stores its value and then either repaints or calls updateTitle, which sets
 * the field's frame, font, editability, visibility and colour again. Presses and keystrokes reach
 * the list only through the three callbacks.
 */
#include "editor/tools/WaterMarkCellItemView.h"

#include "controls/PNQButton.h"
#include "platform/Dispatch.h"
#include "platform/FontAlias.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace {
// The check box spans x 5 to 29, so the title starts 5 pixels after it.
constexpr double kTitleX = 34;
} // namespace

WaterMarkCellItemView::WaterMarkCellItemView(const platform::Rect &frame, QWidget *parent)
    : platform::View(frame, parent)
{
    const double h = frame.height();
    // The 24-pixel box is centred vertically: in a row 24 high, (24 - 24) / 2 puts it at y 0.
    m_checkBtn = new PNQButton(platform::makeRect(5, (h - 24) / 2, 24, 24), this);
    m_checkBtn->setNormalImage(
        ResourceService::imageWithfileName(QStringLiteral("Join/CheckBox_NoCheck.bmp")));
    m_checkBtn->setSelectedImage(
        ResourceService::imageWithfileName(QStringLiteral("Join/CheckBox_Checked.bmp")));
    m_checkBtn->mouseDownAction = [this](PNQButton *button) {
        if (!button->isEnabled() || !m_enabled)
            return;
        // The toggle runs on a later main-queue turn, and the row may be deleted before then (a
        // list rebuild deletes every row), so the guard drops it.
        QPointer<WaterMarkCellItemView> self(this);
        platform::dispatchMain([self] {
            if (self)
                self->toggleCheck();
        });
    };
    m_titleLabel =
        new platform::TextField(platform::makeRect(kTitleX, (h - 18) / 2, frame.width() - kTitleX, 18), this);
    m_titleLabel->setBordered(false);
    // The row draws its own background; the title's field only draws its text.
    m_titleLabel->lineEdit()->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setDelegate(this);
    m_titleLabel->setEditable(false);
    // A press on a title that cannot be edited selects the row.
    m_titleLabel->mouseDownHandler = [this](platform::TextField &field) {
        if (field.isEditable())
            return false;
        if (m_enabled && SelectBlock)
            SelectBlock(m_row);
        return true;
    };
    updateTitle();
}

WaterMarkCellItemView::~WaterMarkCellItemView()
{
    // The field holds this row as its delegate; clearing that keeps it from calling back into a
    // row that is being destroyed.
    m_titleLabel->setDelegate(nullptr);
}

void WaterMarkCellItemView::setCheck(bool check)
{
    m_check = check;
    m_checkBtn->setSelected(check);
    update();
}

void WaterMarkCellItemView::setSelected(bool selected)
{
    m_selected = selected;
    // Clearing m_editing makes updateTitle hide the field, and dropping its focus keeps further
    // typing from going to a row that is no longer selected.
    if (!selected) {
        m_editing = false;
        if (m_titleLabel->lineEdit()->hasFocus())
            m_titleLabel->lineEdit()->clearFocus();
    }
    updateTitle();
}

void WaterMarkCellItemView::setType(int type)
{
    m_type = type;
    updateTitle();
}

QString WaterMarkCellItemView::titleStringValue() const
{
    return m_titleLabel->stringValue();
}

void WaterMarkCellItemView::setTitleStringValue(const QString &title)
{
    m_titleLabel->setStringValue(title);
    // Outside an edit the row draws the title itself, so a new one must be drawn now (typed in the
    // panel's field, the text reaches the row keystroke by keystroke).
    update();
}

void WaterMarkCellItemView::setTitleFont(const std::optional<QFont> &font)
{
    m_titleFont = font;
    updateTitle();
}

void WaterMarkCellItemView::setNormalTextColor(const QColor &color)
{
    m_normalTextColor = color;
    updateTitle();
}

void WaterMarkCellItemView::setSelectTextColor(const QColor &color)
{
    m_selectTextColor = color;
    updateTitle();
}

void WaterMarkCellItemView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void WaterMarkCellItemView::setSelectedBackgroundColor(const QColor &color)
{
    m_selectedBackgroundColor = color;
    update();
}

QFont WaterMarkCellItemView::shownFont() const
{
    if (m_titleFont)
        return *m_titleFont;
    // The "Muna" family at 13 is used only when isalaboLanguage holds and the family is found; in
    // every other case the system font at 13 is used.
    if (LanguageService::isalaboLanguage())
        if (auto muna = platform::FontAlias::fontNamed(QStringLiteral("Muna"), 13))
            return *muna;
    return platform::FontAlias::systemFont(13);
}

QColor WaterMarkCellItemView::shownTextColor() const
{
    const QColor c = m_selected ? m_selectTextColor : m_normalTextColor;
    // An unset colour of either kind gives black.
    return c.isValid() ? c : QColor(Qt::black);
}

void WaterMarkCellItemView::setEnabledRow(bool enable)
{
    m_enabled = enable;
    m_checkBtn->setEnabled(enable);
    updateTitle();
}

void WaterMarkCellItemView::updateTitle()
{
    // The field is there only while the title can be edited; otherwise the row draws the title itself.
    const bool editable = m_selected && m_type == TextRow && m_enabled;
    const QFont font = shownFont();
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // The size comes in pixels when the font is set in pixels, else in points counted as pixels. A
    // set 20-point font makes the field 25 high; with no font set it is 18.
    const double titleHeight = m_titleFont ? float(size) + 5 : 18;
    m_titleLabel->setFrame(platform::makeRect(kTitleX, (frame().height() - titleHeight) / 2,
                                              frame().width() - kTitleX, titleHeight));
    m_titleLabel->setFieldFont(font);
    m_titleLabel->setEditable(editable);
    // Being editable is not enough: the field shows only after mouseDown has started an edit, so
    // the selected row draws its text until it is pressed.
    m_titleLabel->setVisible(editable && m_editing);
    m_titleLabel->setTextColor(shownTextColor());
    update();
}

void WaterMarkCellItemView::toggleCheck()
{
    setCheck(!m_check);
    // The state is stored first, so the callback sees the row already toggled.
    if (CheckWateMarkBlock)
        CheckWateMarkBlock(m_check, m_row);
}

void WaterMarkCellItemView::controlTextDidEndEditing(platform::TextField *)
{
    // Ending the edit hides the field, and drawRect draws the title again.
    m_editing = false;
    updateTitle();
}

void WaterMarkCellItemView::controlTextDidChange(platform::TextField *field)
{
    // Every keystroke repaints the row and is reported with the row's index.
    update();
    if (EditWaterTextBlock)
        EditWaterTextBlock(field->stringValue(), m_row);
}

void WaterMarkCellItemView::mouseDown(const platform::MouseEvent &)
{
    // A press on the selected text row opens its title for editing.
    if (m_titleLabel->isEditable() && !m_editing) {
        m_editing = true;
        updateTitle();
        m_titleLabel->lineEdit()->setFocus();
        return;
    }
    // Any other press, or a press while an edit is already open, only asks the list to select the
    // row.
    if (m_enabled && SelectBlock)
        SelectBlock(m_row);
}

void WaterMarkCellItemView::drawRect(QPainter &painter, const platform::Rect &)
{
    const QColor fill = m_selected ? m_selectedBackgroundColor : m_backgroundColor;
    if (fill.isValid())
        painter.fillRect(QRectF(0, 0, width(), height()), fill);
    // A visible field draws the title itself; painting it here too would show it twice.
    if (m_titleLabel->isVisibleTo(this))
        return;
    // A path longer than the row keeps its start and its file name.
    const QFont font = shownFont();
    const platform::Rect title = m_titleLabel->frame();
    const QString shown =
        QFontMetrics(font).elidedText(m_titleLabel->stringValue(), Qt::ElideMiddle, int(title.width()) - 4);
    drawTextUpright(painter, title, shown, font, shownTextColor(), Qt::AlignLeft | Qt::AlignVCenter);
}
