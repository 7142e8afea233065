/*
 * Builds the effects panel into a host view and keeps its values in step with the editor. It lays
 * out four slider rows, a scrolling list of effect rows and a reset button. Each slider change
 * writes its value label; the brightness, contrast and saturation getters read those labels back.
 * The volume goes to the shared VolumeModel and then to the player. Row clicks toggle effect ids
 * in a sorted list that exportInto copies out, so setEffectTypes must come before initEffectView,
 * which reads the catalogue once.
 */
#include "editor/tools/EffectsTool.h"

#include "controls/PNQButton.h"
#include "controls/PNQScrollView.h"
#include "controls/TextLabel.h"
#include "editor/EditorExportHost.h"
#include "editor/tools/ToolPanel.h"
#include "editor/tools/VolumeModel.h"
#include "media/RDMoviePlayer.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/View.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QGroupBox>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Height of one effect row; the list's document is this times the number of catalogue entries.
constexpr double kRowHeight = 30;

int labelValue(const TextLabel *label)
{
    // A missing label or text that is not an integer gives 0, so the getters read 0 before the
    // panel is built.
    return label ? label->text().toInt() : 0;
}
} // namespace

void EffectsTool::initEffectView(platform::View *panel)
{
    using platform::makeRect;
    // Rows are placed downward from the panel's top edge, so y starts at the height and decreases.
    const double w = panel->frame().width();
    const double top = panel->frame().height();
    // Volume 0..2 in hundredths; the colours in whole steps.
    const struct
    {
        // Localisation key of the row's title.
        const char *key;
        // Where the created slider is stored; the loop writes through these pointers into the
        // member fields.
        QPointer<QSlider> *slider;
        QPointer<TextLabel> *value;
        int min, max, start;
        // Called on every value change; member-function pointers let one loop wire all four rows.
        void (EffectsTool::*action)();
    } rows[] = {
        {VW_KEY("VolumeLabelTitle"), &m_volueSlider, &m_volueValueLabel, 0, 200, 100,
         &EffectsTool::action_volueSlider},
        {VW_KEY("BrightnessLabelTitle"), &m_brightnessSlider, &m_brightnessValueLabel, -255, 255, 0,
         &EffectsTool::action_brightnessSlider},
        {VW_KEY("ContrastLabelTitle"), &m_contrastSlider, &m_contrastValueLabel, -100, 100, 0,
         &EffectsTool::action_contrastSlider},
        {VW_KEY("SaturationLabelTitle"), &m_saturationSlider, &m_saturationValueLabe, -100, 100, 0,
         &EffectsTool::action_saturationSlider},
    };
    // One row each, 40 points apart from the top: the title, the slider and its value beside it.
    double y = top - 30;
    // With a panel 300 high, the rows sit at y 270, 230, 190 and 150, and the loop leaves y at 110
    // for the effects label.
    for (const auto &row : rows) {
        ToolPanel::label(panel, makeRect(0, y, 80, 20), LanguageService::localizedStringForKey(row.key));
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setRange(row.min, row.max);
        slider->setValue(row.start);
        // Sliders stay disabled until enableEdit(true) turns them on.
        slider->setEnabled(false);
        // The slider is the connection's context object, so the connection ends when the slider is
        // destroyed.
        QObject::connect(slider, &QSlider::valueChanged, slider,
                         [this, action = row.action] { (this->*action)(); });
        // The slider runs from x 80 to w - 40, which is where the value label starts.
        ToolPanel::hosted(panel, makeRect(80, y, w - 120, 21), slider);
        *row.slider = slider;
        *row.value = ToolPanel::label(panel, makeRect(w - 40, y, 40, 20), QString());
        y -= 40;
    }
    // Must run after the loop: it sets values through the stored slider pointers and fills the
    // empty value labels without reporting an edit.
    showNeutral();

    m_effectLabel = ToolPanel::label(panel, makeRect(5, y, w - 10, 20),
                                     LanguageService::localizedStringForKey("EffectsLabelTitle"));
    const double listTop = y - 4;
    // The list box runs from y 45 up to listTop; with y at 110, listTop is 106 and the height is
    // 61.
    const double listHeight = listTop - 45;
    auto *box = new QGroupBox;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    m_filterScrollView = new PNQScrollView;
    m_filterScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_filterScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The document view keeps the frame buildList gives it, so it can be taller than the viewport
    // and scroll.
    m_filterScrollView->setWidgetResizable(false);
    layout->addWidget(m_filterScrollView);
    ToolPanel::hosted(panel, makeRect(5, 45, w - 10, listHeight), box);
    m_filterScrollDocumentView = new platform::View(platform::Rect{});
    m_filterScrollView->setWidget(m_filterScrollDocumentView);
    // The rows are 24 points narrower than the box, which leaves room for the box margins and the
    // vertical scroll bar.
    buildList(w - 34);

    m_effectReset =
        ToolPanel::resetButton(panel, makeRect((w - 80) / 2, 5, 80, 30), [this] { actionEffectReset(); });
    // Keeps the reset button pinned near the bottom when the panel resizes.
    m_effectReset->setAutoresizingMask(platform::View::MaxYMargin);
    m_effectReset->setNormalBackgroundImage(
        ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Normal.bmp")));
    m_effectReset->setOnBackgroundImage(
        ResourceService::imageWithfileName(QStringLiteral("About/btnOK_On.bmp")));
    m_effectReset->setDownBackgroundImage(
        ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Down.bmp")));
    m_effectReset->setDisAbleBackgroundImage(
        ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Disable.bmp")));
}

void EffectsTool::buildList(double width)
{
    const int n = int(m_effectTypes.size());
    // Total document height; for example, 3 entries give 90.
    const double D = kRowHeight * n;
    m_filterScrollDocumentView->setFrame(platform::makeRect(0, 0, width, D));
    for (int i = 0; i < n; ++i) {
        const QVariantMap entry = m_effectTypes.at(i).toMap();
        auto *cell = new EffectTableCellView(
            platform::makeRect(0, D - kRowHeight * (i + 1), width, kRowHeight), m_filterScrollDocumentView);
        cell->setRow(i);
        cell->setTitle(
            LanguageService::localizedStringForKey(entry.value(QStringLiteral("EffectName")).toString()));
        // Ticked state comes from the selected ids, not the row index, so a rebuilt list shows the
        // current choice.
        cell->selected(m_selectedEffectTypeIndexs.contains(entry.value(QStringLiteral("EffectId")).toInt()));
        cell->setDelegate(this);
        m_effectTableCells.append(cell);
    }
}

void EffectsTool::enableEdit(bool enable)
{
    // Only the sliders, reset and rows change state; the labels stay as they are.
    ToolPanel::setEnabled({m_volueSlider.data(), m_brightnessSlider.data(), m_contrastSlider.data(),
                           m_saturationSlider.data(), m_effectReset.data()},
                          enable);
    for (EffectTableCellView *cell : effectTableCells())
        cell->setEnable(enable);
}

QList<EffectTableCellView *> EffectsTool::effectTableCells() const
{
    QList<EffectTableCellView *> cells;
    // QPointer entries become null when a cell is destroyed; those entries are skipped.
    for (const QPointer<EffectTableCellView> &cell : m_effectTableCells)
        if (cell)
            cells.append(cell);
    return cells;
}

int EffectsTool::brightness() const
{
    // Colour values come from the label text, so they always match what the user sees.
    return labelValue(m_brightnessValueLabel);
}

int EffectsTool::contrast() const
{
    return labelValue(m_contrastValueLabel);
}

int EffectsTool::saturation() const
{
    return labelValue(m_saturationValueLabe);
}

double EffectsTool::volume() const
{
    // Read from the shared model, not the slider, so another tool's setting of the effect volume
    // shows here.
    return m_volumeModel.effectVolume();
}

void EffectsTool::action_volueSlider()
{
    // The slider counts hundredths: the label shows that count itself (n / 100.0 x 100 may fall short).
    const int hundredths = m_volueSlider->value();
    // For example, slider 150 shows "150" and stores 1.5 in the model.
    const double v = hundredths / 100.0;
    m_volueValueLabel->setText(QString::number(hundredths));
    m_volumeModel.setEffectVolume(v);
    // The player gets the model's combined main level; this step is skipped when no player exists.
    if (RDMoviePlayer *player = m_host.rdPlayer().get())
        player->SetMainAudioVolume(m_volumeModel.mainLevel());
    // Lets a paused preview show the new level at once.
    refreshPausedPreview(m_host);
}

void EffectsTool::action_brightnessSlider()
{
    // The label is written before editsChanged, so a host that pulls brightness() sees the new
    // value.
    m_brightnessValueLabel->setText(QString::number(m_brightnessSlider->value()));
    m_host.editsChanged();
}

void EffectsTool::action_contrastSlider()
{
    m_contrastValueLabel->setText(QString::number(m_contrastSlider->value()));
    m_host.editsChanged();
}

void EffectsTool::action_saturationSlider()
{
    m_saturationValueLabe->setText(QString::number(m_saturationSlider->value()));
    m_host.editsChanged();
}

// Sliders and labels at volume 1 and colours 0, without sending anything.
void EffectsTool::showNeutral()
{
    // The model is set first because the volume label below is formatted from it (1.0 × 100 gives
    // "100").
    m_volumeModel.setEffectVolume(1.0);
    for (QSlider *slider : {m_volueSlider.data(), m_brightnessSlider.data(), m_contrastSlider.data(),
                            m_saturationSlider.data()}) {
        if (!slider)
            continue;
        // Without blocking, setValue would emit valueChanged and run the row action, which reports
        // an edit.
        const QSignalBlocker quiet(slider);
        // The volume slider counts hundredths, so 100 is volume 1.
        slider->setValue(slider == m_volueSlider ? 100 : 0);
    }
    if (m_volueValueLabel)
        m_volueValueLabel->setText(QString::asprintf("%.lf", m_volumeModel.effectVolume() * 100));
    for (TextLabel *label :
         {m_brightnessValueLabel.data(), m_contrastValueLabel.data(), m_saturationValueLabe.data()})
        if (label)
            label->setText(QString::asprintf("%i", 0));
    // Clears every chosen effect; the rows are unticked to match.
    m_selectedEffectTypeIndexs.clear();
    for (EffectTableCellView *cell : effectTableCells())
        cell->selected(false);
}

void EffectsTool::actionEffectReset()
{
    // Puts the apply-to-all state at 1, which toggleEffect later turns into 4.
    m_RDplay_To_AllVideos = 1;
    showNeutral();
    // Unlike showNeutral alone, reset sends the level to the player and reports the edit.
    applyToPlayer();
    m_host.editsChanged();
}

void EffectsTool::actionAplayToAllVideos()
{
    // 2 becomes 4; any other value, including 0, 1 or 4, becomes 2.
    m_RDplay_To_AllVideos = m_RDplay_To_AllVideos == 2 ? 4 : 2;
}

void EffectsTool::sourceLoaded()
{
    showNeutral();
    // The player gets the neutral level, but no edit is reported here.
    applyToPlayer();
}

void EffectsTool::applyToPlayer() const
{
    if (RDMoviePlayer *player = m_host.rdPlayer().get())
        player->SetMainAudioVolume(m_volumeModel.mainLevel());
}

void EffectsTool::actionSelectedForEffectTableCellViewBlock(EffectTableCellView *cell, qint64 row)
{
    toggleEffect(cell, row);
}

void EffectsTool::actionMouseDownForEffectTableCellViewBlock(EffectTableCellView *cell, qint64 row)
{
    toggleEffect(cell, row);
}

void EffectsTool::toggleEffect(EffectTableCellView *cell, qint64 row)
{
    // A negative row is treated as row 0.
    row = std::max<qint64>(row, 0);
    // Nothing happens without a player, without a cell, or for a row past the catalogue.
    if (!m_host.rdPlayer() || !cell || row >= m_effectTypes.size())
        return;
    const QVariantMap entry = m_effectTypes.at(int(row)).toMap();
    const int id = entry.value(QStringLiteral("EffectId")).toInt();
    cell->setTitle(
        LanguageService::localizedStringForKey(entry.value(QStringLiteral("EffectName")).toString()));
    if (m_selectedEffectTypeIndexs.contains(id)) {
        cell->selected(false);
        // removeAll drops every copy of the id.
        m_selectedEffectTypeIndexs.removeAll(id);
    } else {
        cell->selected(true);
        m_selectedEffectTypeIndexs.append(id);
    }
    // Only the first choice after a reset moves state 1 to 4; other states are left alone.
    if (!m_selectedEffectTypeIndexs.isEmpty() && m_RDplay_To_AllVideos == 1)
        m_RDplay_To_AllVideos = 4;
    // The row that reported is the list's row at its index from now on.
    if (row < m_effectTableCells.size())
        m_effectTableCells[int(row)] = cell;
    // Kept ascending whatever the click order: choosing 7 and then 3 gives [3, 7].
    std::sort(m_selectedEffectTypeIndexs.begin(), m_selectedEffectTypeIndexs.end());
    for (int i = 0; i < m_selectedEffectTypeIndexs.size(); ++i)
        platform::log("effectType_%d : %d", i, m_selectedEffectTypeIndexs.at(i));
    m_host.editsChanged();
}

void EffectsTool::exportInto(ExportEditState &state) const
{
    // The colour values are the label integers, the same ones the getters return.
    state.brightness = brightness();
    state.contrast = contrast();
    state.saturation = saturation();
    state.volume = m_volumeModel.effectVolume();
    state.selectedEffectTypeIndexs = m_selectedEffectTypeIndexs;
}
