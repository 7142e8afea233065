/*
 * A row view for one clip in a join list. It shows a thumbnail, the file name, the source's
 * duration, frame size and file size, the cut length, a default-format check box, a transition
 * pop-up and a progress bar that starts hidden. setFileData() fills these from a SimpleData and
 * keeps it. The check box and the pop-up write the user's choice back into that SimpleData, then
 * call the owner's callback. Clicks, selection and enabling go through mouseDown(), setSelected()
 * and setEnabele(), and drawRect() paints the background chosen by the selected state. Positions
 * come from the frame's width W and height H, and the right-hand controls are pinned with
 * MinXMargin.
 */
#include "toolkit/JoinnerCell.h"

#include "controls/ImageView.h"
#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "controls/TextLabel.h"
#include "model/HelpClass.h"
#include "model/SimpleData.h"
#include "platform/Dispatch.h"
#include "platform/FontAlias.h"
#include "platform/PopUpButton.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

QFont labelFont()
{
    // One 11-point system font serves every label and control in the row.
    return platform::FontAlias::systemFont(11);
}

} // namespace

JoinnerCell::JoinnerCell(const platform::Rect &frame, QWidget *parent) : platform::View(frame, parent)
{
    const double W = frame.width();
    const double H = frame.height();

    m_thumbImageView = new ImageView(platform::makeRect(5, H - 53, 76, 48), this);
    m_thumbImageView->setImageScaling(ImageView::Scaling::ProportionallyDown);

    // Half the row wide until setFormatBoxHidden() widens it; the label grows with the row.
    m_scrLabel = makeLabel(platform::makeRect(82, H - 17, W / 2 - 85, 12), QString());
    m_scrLabel->setAutoresizingMask(WidthSizable);
    m_sourceLabel = makeLabel(platform::makeRect(82, H - 34, 50, 12),
                              LanguageService::localizedStringForKey("SourceLabelTitle"));
    // Placeholder texts until setFileData() fills in the source's figures.
    m_sourceDurationLabel = makeLabel(platform::makeRect(137, H - 34, 70, 12), QStringLiteral("00:00:00"));
    m_sourceFrameLabel = makeLabel(platform::makeRect(212, H - 34, 66, 12), QStringLiteral("0000x0000"));
    m_sourceSizeLabel = makeLabel(platform::makeRect(283, H - 34, 70, 12), QStringLiteral("0.00MB"));
    m_cuttedLabel = makeLabel(platform::makeRect(82, H - 51, 50, 12),
                              LanguageService::localizedStringForKey("CuttedLabelTitle"));
    m_cuttedTimeLabel = makeLabel(platform::makeRect(137, H - 51, 70, 12),
                                  LanguageService::localizedStringForKey("CuttedLabelTitle"));

    // The top row's right half: beside the source details the longer translations would run into them.
    m_defaultoutputformat = new PNQButton(platform::makeRect(W - 240, H - 35, 240, 20), this);
    m_defaultoutputformat->setAutoresizingMask(MinXMargin);
    m_defaultoutputformat->setContentImagePosition(1);
    m_defaultoutputformat->setNormalImage(ResourceService::imageWithfileName("Join/CheckBox_NoCheck.bmp"));
    m_defaultoutputformat->setSelectedImage(ResourceService::imageWithfileName("Join/CheckBox_Checked.bmp"));
    m_defaultoutputformat->setContentTitle(QStringLiteral("  ") +
                                           LanguageService::localizedStringForKey("default_formatBtnTitle"));
    m_defaultoutputformat->setContentColor(Qt::black);
    m_defaultoutputformat->setFont(labelFont());
    m_defaultoutputformat->setIsCheckType(true);
    // The click is handled later on the main queue. The QPointer becomes null if the cell is
    // destroyed before then, so nothing runs on a dead cell.
    QPointer<JoinnerCell> self(this);
    m_defaultoutputformat->mouseDownAction = [self](PNQButton *) {
        platform::dispatchMain([self] {
            if (self)
                self->defaultFormatAction();
        });
    };

    m_effectLabel = makeLabel(platform::makeRect(W - 240, H - 52, 100, 12),
                              LanguageService::localizedStringForKey("Transition_EffectLabelTitle"));
    m_effectLabel->setAutoresizingMask(MinXMargin);
    m_effectBtn = new platform::PopUpButton(platform::makeRect(W - 140, H - 58, 132, 22), false, this);
    m_effectBtn->setAutoresizingMask(MinXMargin);
    m_effectBtn->setFont(labelFont());
    // In the order of the transition codes 0..3.
    m_effectBtn->addItemsWithTitles({LanguageService::localizedStringForKey("NORMALItemTitle"),
                                     LanguageService::localizedStringForKey("LEFTItemTitle"),
                                     LanguageService::localizedStringForKey("TOPItemTitle"),
                                     LanguageService::localizedStringForKey("FADEOUTItemTitle")});
    // Starts at "normal"; setFileData() selects the clip's own code.
    m_effectBtn->selectItemAtIndex(0);
    m_effectBtn->action = [this](platform::PopUpButton &sender) { transitionAction(&sender); };

    // On the cut line after its time: across the middle it would cover the source's figures of a row as
    // narrow as the batch cutter's.
    const double barX = std::max(W - 220, 212.0);
    m_progress = new NSProgressView(platform::makeRect(barX, H - 50, W - 20 - barX, 10), this);
    m_progress->setAutoresizingMask(MinXMargin);
    m_progress->setProgress(0);
    m_progress->hide();
}

JoinnerCell::~JoinnerCell() = default;

TextLabel *JoinnerCell::makeLabel(const platform::Rect &frame, const QString &text)
{
    auto *label = new TextLabel(frame, this);
    label->setTextFont(labelFont());
    label->setTextColor(Qt::black);
    label->setText(text);
    return label;
}

QString JoinnerCell::sizeText(float megabytes)
{
    // The format keeps one decimal. For example, 2.345 gives "2.3MB", 0.0456 gives "45.6KB", and
    // 0.0005 gives "500.0B".
    if (megabytes >= 1)
        return QString::asprintf("%.1lfMB", double(megabytes));
    // Megabytes here are of 1,000,000 bytes, so the smaller units are decimal too.
    const double kilobytes = double(megabytes) * 1000;
    if (kilobytes >= 1)
        return QString::asprintf("%.1lfKB", kilobytes);
    return QString::asprintf("%.1lfB", kilobytes * 1000);
}

void JoinnerCell::setFileData(const std::shared_ptr<SimpleData> &item)
{
    m_fileData = item;
    // A null item is stored, but the labels and images keep what they showed before.
    if (!item)
        return;
    const std::shared_ptr<FileData> &source = item->sourceData();
    const bool hasPicture = source && source->width() > 0 && source->height() > 0;

    showName();
    QImage thumb = item->thumbImage();
    // The music icon is used only when there is no thumbnail and the source has no picture size.
    if (thumb.isNull() && !hasPicture)
        thumb = ResourceService::imageWithfileName("Cut/musicIconB.png");
    m_thumbImageView->setImage(thumb);
    if (source) {
        m_sourceDurationLabel->setText(HelpClass::returnTimeToStr(source->duration()));
        m_sourceFrameLabel->setText(source->shownSizeText());
        m_sourceSizeLabel->setText(sizeText(source->fileSize()));
    }
    // The cut range is in microseconds: 2,500,000 to 7,500,000 gives 5 s.
    m_cuttedTimeLabel->setText(HelpClass::returnTimeToStr(
        float(item->cutTimeRange_stop() - item->cutTimeRange_start()) / 1000000.0f));
    m_defaultoutputformat->setSelected(item->defaultFormat());
    m_selected = item->selected();
    // The transition code is used directly as the pop-up index, in the order 0..3 that the items
    // were added.
    m_effectBtn->selectItemAtIndex(item->transitionEffect());
    // A clip without a picture hides the check box and the transition controls.
    if (!hasPicture) {
        setFormatBoxHidden(true);
        setTransitionHidden(true);
    }
    update();
}

void JoinnerCell::setSelected(bool selected)
{
    m_selected = selected;
    // The owner is told after the state is stored, so the callback sees the new value.
    if (SelectedBlock)
        SelectedBlock(this, selected);
    update();
}

void JoinnerCell::setEnabele(bool enabele)
{
    m_enabele = enabele;
    // m_enabele also gates mouseDown(), so a disabled row ignores clicks as well.
    m_defaultoutputformat->setEnabled(enabele);
    m_effectBtn->setEnabled(enabele);
}

void JoinnerCell::setTransitionHidden(bool hidden)
{
    m_effectLabel->setHidden(hidden);
    m_effectBtn->setHidden(hidden);
}

void JoinnerCell::setFormatBoxHidden(bool hidden)
{
    m_defaultoutputformat->setHidden(hidden);
    const double W = frame().width();
    // Without the check box the name label takes W - 90; otherwise it keeps the W / 2 - 85 it was
    // built with. showName() then shortens the name again for the new width.
    m_scrLabel->setFrameSize(platform::Size{hidden ? W - 90 : W / 2 - 85, m_scrLabel->frame().height()});
    showName();
}

void JoinnerCell::showName()
{
    const QString name = m_fileData ? QFileInfo(m_fileData->path()).fileName() : QString();
    m_scrLabel->setToolTip(name);
    m_scrLabel->setText(name);
    // Cut in the middle, where names of one series differ least from their kin at both ends.
    const QFontMetricsF metrics(m_scrLabel->drawnFont());
    // A 4-pixel margin is left inside the label before the name is shortened.
    const double room = m_scrLabel->frame().width() - 4;
    if (metrics.horizontalAdvance(name) > room)
        m_scrLabel->setText(metrics.elidedText(name, Qt::ElideMiddle, room));
}

void JoinnerCell::transitionAction(platform::PopUpButton *sender)
{
    // The selected index is the transition code itself.
    const int code = sender->indexOfSelectedItem();
    if (m_fileData)
        m_fileData->setTransitionEffect(code);
    if (SelectedTransitionEffectBlock)
        SelectedTransitionEffectBlock(this);
}

void JoinnerCell::defaultFormatAction()
{
    // This runs from the queued click, so it flips whatever state the box has at that moment.
    const bool checked = !m_defaultoutputformat->selected();
    m_defaultoutputformat->setSelected(checked);
    if (m_fileData)
        m_fileData->setDefaultFormat(checked);
    if (SelecteddefaultFormatoutputBlock)
        SelecteddefaultFormatoutputBlock(this);
}

void JoinnerCell::mouseDown(const platform::MouseEvent &)
{
    // A disabled or already selected row ignores the click. The owner decides the selection
    // through MouseDownBlock.
    if (!m_enabele || m_selected)
        return;
    if (MouseDownBlock)
        MouseDownBlock(this);
    update();
}

void JoinnerCell::mouseUp(const platform::MouseEvent &)
{
    update();
}

void JoinnerCell::drawRect(QPainter &painter, const platform::Rect &)
{
    // An invalid colour or a null image is skipped, so an unset background draws nothing.
    const QColor &color = m_selected ? m_sBackGroundColor : m_nBackGroundColor;
    const QImage &image = m_selected ? m_sBackGroundImage : m_nBackGroundImage;
    if (color.isValid())
        painter.fillRect(QRectF(0, 0, width(), height()), color);
    if (!image.isNull())
        drawImageUpright(painter, bounds(), image);
}
