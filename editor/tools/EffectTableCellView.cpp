/*
 * Builds a list row from a check-box button and a title label, and lays both out again in
 * layoutRow() when the check mark, highlight, enabled flag, title, font or selected colour
 * changes. Every report to the delegate first passes answers(); a disabled row sends no check-box
 * or mouse-down report.
 */
#include "editor/tools/EffectTableCellView.h"

#include "controls/Button.h"
#include "controls/TextLabel.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "services/ResourceService.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Title colour of a disabled row, whatever its highlight.
const QColor kDisabledTitle(173, 173, 173);
const QColor kAccent(33, 176, 235);
} // namespace

EffectTableCellView::EffectTableCellView(const platform::Rect &frame, QWidget *parent)
    : platform::View(frame, parent)
{
    const double h = frame.height();
    // The 15-point check box is centred in the row: a 30-point row puts it at y = 7.5.
    m_checkView = new Button(platform::makeRect(10, (h - 15) / 2, 15, 15), this);
    m_checkView->action = [this](Button *) { checkAction(); };
    m_titleLabel = new TextLabel(platform::makeRect(35, (h - 16) / 2, frame.width() - 35, 16), this);
    m_titleLabel->setTextFont(platform::FontAlias::systemFont(13));
    m_titleLabel->setAutoresizingMask(platform::View::HeightSizable);
    m_normalImage = ResourceService::imageWithfileName(QStringLiteral("Join/CheckBox_NoCheck.bmp"));
    m_heightedImage = m_normalImage;
    m_selectedImage = ResourceService::imageWithfileName(QStringLiteral("Join/CheckBox_Checked.bmp"));
    // No delegate is set yet, so this only lays out the row with an unticked check box.
    selected(false);
}

EffectTableCellView::~EffectTableCellView()
{
    platform::log("%s", "-[EffectTableCellView dealloc]");
}

namespace {
bool answers(const EffectTableCellViewDelegate *delegate, int report)
{
    // A null delegate answers nothing; otherwise the report's bit must be set in
    // answeredReports().
    return delegate && (delegate->answeredReports() & report);
}
} // namespace

void EffectTableCellView::selected(bool flag)
{
    m_selected = flag;
    layoutRow();
    using D = EffectTableCellViewDelegate;
    // A delegate that also answers the check-box report hears of the highlight from
    // setSelectedRow() instead, so each delegate gets one kind of row-selected report.
    if (!answers(m_delegate, D::CheckBoxReport) && answers(m_delegate, D::RowSelectedReport))
        m_delegate->actionSelectedBlock(this, m_selected, m_row);
    update();
}

void EffectTableCellView::layoutRow()
{
    const double w = frame().width();
    const double h = frame().height();
    // The title is as tall as its text's line: the fonts that draw some languages' scripts have taller lines
    // than the Latin one.
    const QFont font = m_font ? *m_font : platform::FontAlias::systemFont(13);
    const QFontMetricsF metrics(font);
    // The taller of the line height and the title's bounding box, rounded up, plus 1: a 15.2-point
    // line gives 17.
    const double p =
        std::ceil(std::max(metrics.height(), metrics.boundingRect(m_titleLabel->text()).height())) + 1;
    // With a custom font the check box sits at x = 0 and the title at x = 15; otherwise at 10 and
    // 35.
    const double check = m_font ? 0 : 10, title = m_font ? 15 : 35;
    // With a font set, each layout copies the normal colour over the selected one, so a
    // highlighted title keeps the normal colour even after setSelectedColor().
    if (m_font)
        m_selectedColor = m_normalColor;
    m_checkView->setFrame(platform::makeRect(check, (h - 15) / 2, 15, 15));
    m_titleLabel->setFrame(platform::makeRect(title, (h - p) / 2, w - title, p));
    m_titleLabel->setTextFont(font);
    m_checkView->setImage(m_selected ? m_selectedImage : m_normalImage);
    m_titleLabel->setTextColor(titleColor());
}

void EffectTableCellView::setSelectedRow(bool flag)
{
    m_selectedRow = flag;
    using D = EffectTableCellViewDelegate;
    // The report goes out before the new layout and redraw.
    if (answers(m_delegate, D::CheckBoxReport) && answers(m_delegate, D::RowSelectedReport))
        m_delegate->actionSelectedBlock(this, m_selectedRow, m_row);
    layoutRow();
    update();
}

void EffectTableCellView::setEnable(bool flag)
{
    m_enable = flag;
    layoutRow();
    update();
}

QString EffectTableCellView::title() const
{
    return m_titleLabel->text();
}

void EffectTableCellView::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    layoutRow();
}

void EffectTableCellView::setFont(const QFont &font)
{
    m_font = font;
    layoutRow();
}

void EffectTableCellView::setSelectedColor(const QColor &color)
{
    m_selectedColor = color;
    layoutRow();
    update();
}

void EffectTableCellView::setNormalColor(const QColor &color)
{
    m_normalColor = color;
    // Only the title colour changes; no layout or redraw.
    m_titleLabel->setTextColor(titleColor());
}

QColor EffectTableCellView::titleColor() const
{
    if (!m_enable)
        return kDisabledTitle;
    return m_selectedRow ? m_selectedColor : m_normalColor;
}

void EffectTableCellView::checkAction()
{
    // The check mark itself is not changed here; the delegate decides what the click means.
    if (m_enable && answers(m_delegate, EffectTableCellViewDelegate::CheckBoxReport))
        m_delegate->actionSelectedForEffectTableCellViewBlock(this, m_row);
}

void EffectTableCellView::mouseDown(const platform::MouseEvent &)
{
    if (m_enable && answers(m_delegate, EffectTableCellViewDelegate::MouseDownReport))
        m_delegate->actionMouseDownForEffectTableCellViewBlock(this, m_row);
}

void EffectTableCellView::drawRect(QPainter &painter, const platform::Rect &dirty)
{
    // Row kNoBackgroundRow paints nothing; other rows fill the dirty area with the accent colour
    // when highlighted, else white.
    if (m_row != kNoBackgroundRow)
        painter.fillRect(QRectF(dirty.minX(), dirty.minY(), dirty.width(), dirty.height()),
                         m_selectedRow ? kAccent : QColor(Qt::white));
}
