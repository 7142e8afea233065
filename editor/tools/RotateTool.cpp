/*
 * Builds a panel of four turn and mirror buttons plus a reset button, and holds the rotation angle
 * and the two mirror flags that these buttons change. Each click is first queued onto the main
 * thread through the host, and then the matching action runs. Every action updates the angle or a
 * flag first, then calls the host's pictureTurned and editsChanged, in that order. exportInto
 * copies the same three values into the export state.
 */
#include "editor/tools/RotateTool.h"

#include "controls/PNQButton.h"
#include "controls/PNQView.h"
#include "editor/EditorExportHost.h"
#include "editor/tools/ToolPanel.h"
#include "platform/View.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QLabel>

// Steps a quarter turn counterclockwise. 270, and any value other than 0, 90 or 180, falls to the
// default and gives 180.
int RotateTool::turnedLeft(int angle)
{
    switch (angle) {
    case 0:
        return 270;
    case 90:
        return 0;
    case 180:
        return 90;
    default:
        return 180;
    }
}

// Steps a quarter turn clockwise. 270, and any other unlisted value, gives 0, so 180 -> 270 -> 0.
int RotateTool::turnedRight(int angle)
{
    switch (angle) {
    case 0:
        return 90;
    case 90:
        return 180;
    case 180:
        return 270;
    default:
        return 0;
    }
}

bool RotateTool::mirrorTogglesHFlip(int angle, bool horizontal)
{
    // Example: at 90, a horizontal mirror gives true != true, which is false, so vFlip toggles. At
    // 0 or 180 a horizontal mirror stays hFlip.
    const bool turned = angle == 90 || angle == 270;
    return horizontal != turned;
}

void RotateTool::initAdjustView(platform::View *panel)
{
    using platform::makeRect;
    const double w = panel->frame().width();
    const double h = panel->frame().height();
    m_adjusttopView = new PNQView(makeRect(0, h - 80, w, 80), panel);
    m_adjusttopView->setAutoresizingMask(platform::View::MinYMargin);
    // Four 48-wide buttons take 192 of the width, and the rest is split into five equal gaps
    // around them. For w = 320, g = 25.6, and the buttons start at x = 25.6, 99.2, 172.8 and
    // 246.4, which leaves a last gap of 25.6.
    const double g = (w - 192) / 5;
    const struct
    {
        QPointer<PNQButton> *slot;
        const char *image;
        void (RotateTool::*action)();
    } buttons[] = {{&m_left_ratioBtn, "SubFun/旋转-左.png", &RotateTool::leftRatioAction},
                   {&m_right_ratioBtn, "SubFun/旋转-右.png", &RotateTool::rightRatioAction},
                   {&m_horizontal_mirrorBtn, "SubFun/左右翻转.png", &RotateTool::horizontalMirrorAction},
                   {&m_vertical_mirrorBtn, "SubFun/上下翻转.png", &RotateTool::verticalMirrorAction}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new PNQButton(makeRect((i + 1) * g + 48 * i, 0, 48, 42), m_adjusttopView);
        // One image serves all four states, so only the two background colours tell enabled and
        // disabled apart.
        const QImage image = ResourceService::imageWithfileName(QString::fromUtf8(buttons[i].image));
        b->setNormalImage(image);
        b->setOnImage(image);
        b->setDownImage(image);
        b->setDisAbleImage(image);
        b->setBorderWidth(0);
        b->setBackGroundColor(QColor(90, 216, 238));
        b->setDisAblebackGroundColor(QColor(167, 166, 166));
        b->setSelected(false);
        b->setEnabled(false);
        // The member-function pointer is captured by value, so the lambda still works after the
        // local buttons table is gone.
        b->mouseDownAction = [this, action = buttons[i].action](PNQButton *) {
            m_host.queueOnMain([this, action] { (this->*action)(); });
        };
        *buttons[i].slot = b;
    }
    auto *box = new PNQView(makeRect(40, h - 205, w - 80, 90), panel);
    box->setAutoresizingMask(platform::View::MinYMargin);
    box->setBackgroundColor(QColor(185, 185, 185));
    m_rotateBackImageV = box;
    QLabel *text =
        ToolPanel::description(box, makeRect(0, 0, w - 80, 90),
                               LanguageService::localizedStringForKey("descripationLabelstringValue"));
    // The box is small: a longer language's text takes a smaller size (not under 10 px) to show whole.
    const QSizeF room(w - 80 - 2 * 4 - 2, 90 - 2 * 4);
    // The room is the box's (w - 80) by 90 area, less 4 on each side and 2 more across.
    text->setFont(platform::View::fittingFont(text->font(), text->text(), room, Qt::TextWordWrap));
    // Like the other buttons, reset queues its click; resetRotateTouchUp then queues the reset itself.
    m_resetRotateBtn = ToolPanel::resetButton(panel, makeRect((w - 80) / 2, 15, 80, 30), [this] {
        m_host.queueOnMain([this] { resetRotateTouchUp(); });
    });
}

void RotateTool::enableEdit(bool enable)
{
    ToolPanel::setEnabled({m_left_ratioBtn.data(), m_right_ratioBtn.data(), m_horizontal_mirrorBtn.data(),
                           m_vertical_mirrorBtn.data(), m_resetRotateBtn.data()},
                          enable);
}

void RotateTool::leftRatioAction()
{
    // The button pointer may be null. The turn is applied either way; for example, 0 becomes 270.
    if (m_left_ratioBtn)
        m_left_ratioBtn->setSelected(false);
    turnTo(turnedLeft(m_playerRotateAngle));
}

void RotateTool::rightRatioAction()
{
    if (m_right_ratioBtn)
        m_right_ratioBtn->setSelected(false);
    turnTo(turnedRight(m_playerRotateAngle));
}

void RotateTool::turnTo(int angle)
{
    // The angle is stored before the host is told. pictureTurned gets false here, where
    // resetRotate passes true.
    m_playerRotateAngle = angle;
    m_host.pictureTurned(false);
    m_host.editsChanged();
}

void RotateTool::horizontalMirrorAction()
{
    if (m_horizontal_mirrorBtn)
        m_horizontal_mirrorBtn->setSelected(false);
    mirror(true);
}

void RotateTool::verticalMirrorAction()
{
    if (m_vertical_mirrorBtn)
        m_vertical_mirrorBtn->setSelected(false);
    mirror(false);
}

void RotateTool::mirror(bool horizontal)
{
    // Any nonzero flag counts as set and toggles to 0. Example: at 270, a vertical mirror
    // (horizontal false) gives false != true, so hFlip toggles.
    if (mirrorTogglesHFlip(m_playerRotateAngle, horizontal))
        m_hFlip = m_hFlip ? 0 : 1;
    else
        m_vFlip = m_vFlip ? 0 : 1;
    // The crop moves with the picture: the overlays are laid out again.
    m_host.pictureTurned(false);
    m_host.editsChanged();
}

void RotateTool::resetRotateTouchUp()
{
    m_host.queueOnMain([this] { resetRotate(); });
}

void RotateTool::resetRotate()
{
    m_playerRotateAngle = 0;
    m_hFlip = 0;
    m_vFlip = 0;
    m_host.pictureTurned(true);
    m_host.editsChanged();
}

void RotateTool::exportInto(ExportEditState &state) const
{
    state.playerRotateAngle = m_playerRotateAngle;
    state.hFlip = m_hFlip;
    state.vFlip = m_vFlip;
}
