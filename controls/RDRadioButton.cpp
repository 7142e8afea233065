/*
 * Builds a radio row from a background image stretched to the frame, a Qt radio button as the icon
 * and a text label to its right. Two flags, m_enabled and m_selected, drive the look: applyLook
 * maps them to the icon's check and the label's colour. A press shows the highlighted colour and
 * image. A release, or a click on the icon itself, goes through actioniconBtn, which selects the
 * button and tells the delegate. Nothing here unselects it; only the owner's setSelected(false)
 * does.
 */
#include "controls/RDRadioButton.h"

#include "controls/ImageView.h"
#include "controls/TextLabel.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"

#include <QPixmap>
#include <QRadioButton>

RDRadioButton::RDRadioButton(const platform::Rect &frame, QWidget *parent) : platform::View(frame, parent)
{
    const double w = frame.width();
    const double h = frame.height();
    m_backgroundView = new ImageView(platform::makeRect(0, 0, w, h), this);
    m_backgroundView->setImageScaling(ImageView::Scaling::AxesIndependently);
    m_backgroundView->setAutoresizingMask(HeightSizable);

    m_iconView = new QRadioButton(this);
    m_iconView->setGeometry(toQt(platform::makeRect(5, (h - 20) / 2, 20, 20)).toRect());
    // Checked only until setSelected(false) at the end of the constructor unchecks it.
    m_iconView->setChecked(true);
    m_iconView->show(); // stays hidden otherwise when the button is made inside a window already on screen
    connect(m_iconView, &QRadioButton::clicked, this, [this] { actioniconBtn(); });

    const double radioWidth = 20;
    m_titleLabel =
        new TextLabel(platform::makeRect(radioWidth + 5, (h - 25) / 2 - 3, w - (radioWidth + 10), 25), this);
    m_titleLabel->setTextFont(platform::FontAlias::fontNamed(".AppleSystemUIFont", 13)
                                  .value_or(platform::FontAlias::systemFont(13)));
    m_titleLabel->setAutoresizingMask(HeightSizable);

    setEnabled(true);
    // All three colours start black; the disabled colour is not set here.
    m_normalColor = m_heightedColor = m_selectedColor = QColor(0, 0, 0);
    setSelected(false);
}

RDRadioButton::~RDRadioButton()
{
    platform::log("%s", "-[RDRadioButton dealloc]");
}

void RDRadioButton::applyLook()
{
    // A disabled button still shows whether it is chosen: a window that locks its radios (a batch cutter
    // while it runs) goes on showing each file's choice in them.
    m_iconView->setChecked(m_selected);
    // The disabled colour wins over the selected one: a disabled, chosen button shows
    // m_disabledColor.
    m_titleLabel->setTextColor(!m_enabled ? m_disabledColor : m_selected ? m_selectedColor : m_normalColor);
}

void RDRadioButton::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_iconView->setEnabled(enabled);
    applyLook();
}

void RDRadioButton::setSelected(bool selected)
{
    m_selected = selected;
    applyLook();
    // An empty title leaves the label's text as it was.
    if (!m_title.isEmpty())
        m_titleLabel->setText(m_title);
}

void RDRadioButton::setFont(const QFont &font)
{
    m_titleLabel->setTextFont(font);
}

void RDRadioButton::mouseDown(const platform::MouseEvent &)
{
    if (!m_enabled)
        return;
    // Without a highlighted image the icon keeps its picture, and only the label changes colour.
    if (!m_heightedImage.isNull())
        m_iconView->setIcon(QPixmap::fromImage(m_heightedImage));
    m_titleLabel->setTextColor(m_heightedColor);
}

void RDRadioButton::mouseUp(const platform::MouseEvent &)
{
    if (m_enabled)
        actioniconBtn();
}

void RDRadioButton::actioniconBtn()
{
    // Clicking always selects and never toggles off, so a second click on a chosen radio tells the
    // delegate again.
    m_selected = true;
    m_iconView->setEnabled(m_enabled);
    applyLook();
    // The delegate hears only from an enabled button with a delegate set.
    if (m_enabled && m_delegate)
        m_delegate->actionMouseUpForRDRadioButtonBlock(this);
}
