/*
 * Draws the splitter's timeline and keeps its split markers: a slider across the middle, a begin
 * marker placed from the slider's frame, and marker image views held in m_times. New markers go
 * through addMarker, which refuses the ends and overlaps, sorts by value through renumber so each
 * marker's index is its place, and selects the new marker. Begin-marker presses, drags and
 * releases, and the slider's delegate calls, all end in the same three callbacks; the begin
 * marker's go through beginMoved one main-loop turn later.
 */
#include "cutters/SplitProgressView.h"

#include "controls/ImageView.h"
#include "controls/PNQImageView.h"
#include "platform/Dispatch.h"
#include "services/ResourceService.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

SplitProgressView::SplitProgressView(const platform::Rect &frame, QWidget *parent)
    : platform::View(frame, parent)
{
    const double W = frame.width();
    const double H = frame.height();
    // Centred on the height: in a 56-point view the slider sits at y 19.5, markerSize tall and the
    // full width.
    m_slider = new RDProgressSlider(platform::makeRect(0, (H - markerSize) / 2, W, markerSize), this);
    m_slider->setDelegate(this);
    m_slider->setProgress(0);

    // Needs the slider made first, since the begin marker is placed from its frame.
    initBeginBtn();
}

void SplitProgressView::initBeginBtn()
{
    const platform::Rect s = m_slider->frame();
    // Starts at x 0 and 5 points inside the slider's far edge; only its x changes afterwards.
    m_beginBtn =
        new PNQImageView(platform::makeRect(0, s.origin.y + s.size.height - 5, markerSize, markerSize), this);
    m_beginBtn->setNormalImage(ResourceService::imageWithfileName("Split/imgBegin_1.bmp"));
    m_beginBtn->setDownImage(ResourceService::imageWithfileName("Split/imgBegin_2.bmp"));
    // Each event passes a pointer to the callback it maps to, so all three read the fraction the
    // same way.
    m_beginBtn->MouseDownBlock = [this](PNQImageView *) {
        beginMoved(&SplitProgressView::MouseDownForSliderBlock);
    };
    m_beginBtn->MouseDraggedBlock = [this](PNQImageView *) {
        beginMoved(&SplitProgressView::ProgressForSliderBlock);
    };
    m_beginBtn->MouseUpBlock = [this](PNQImageView *) {
        beginMoved(&SplitProgressView::MouseUpForSliderBlock);
    };
    m_beginBtn->setHidden(true);
}

SplitProgressView::~SplitProgressView()
{
    m_slider->setDelegate(nullptr);
}

void SplitProgressView::setProgress(float progress)
{
    m_progress = progress;
    m_slider->setProgress(progress);
    setNeedsDisplay();
}

void SplitProgressView::setBeginProgress(double fraction)
{
    // The marker's width is kept inside the view: with width 600 and a 17-point marker, 0.5 puts
    // it at x 291.5.
    const double span = frame().width() - m_beginBtn->frame().width();
    const double x = span > 0 ? span * std::clamp(fraction, 0.0, 1.0) : 0.0;
    m_beginBtn->setFrameOrigin(platform::Point{x, m_beginBtn->frame().origin.y});
}

void SplitProgressView::setDisable(bool disable)
{
    m_disable = disable;
    m_beginBtn->setEnabled(!disable);
    m_beginBtn->setHidden(disable);
    m_slider->setDisable(disable);
}

void SplitProgressView::setHiddenTick(bool hidden)
{
    m_hiddenTick = hidden;
    if (m_slider->tickMarkView())
        m_slider->tickMarkView()->setHidden(hidden);
}

bool SplitProgressView::addSplitItemTime(double fraction)
{
    // Same spacing as the begin marker: in a 600-point view, 0.25 goes to x 145.75.
    return addMarker((frame().width() - markerSize) * fraction, fraction);
}

bool SplitProgressView::addSplitItemTime()
{
    const platform::Rect b = m_beginBtn->frame();
    const double span = frame().width() - b.size.width;
    // The inverse of setBeginProgress; a zero span gives 0, which addMarker refuses.
    return addMarker(b.origin.x, span > 0 ? b.origin.x / span : 0.0);
}

bool SplitProgressView::addMarker(double x, double value)
{
    // A point at either end (or no number at all) would give an empty piece.
    if (!(value > 0.0 && value < 1.0))
        return false;
    const double y = m_slider->frame().origin.y - 12;
    for (PNQImageView *m : m_times) {
        const platform::Rect f = m->frame();
        const double px = x + f.size.width / 2;
        // Refused when the new marker's centre falls on an existing one: with one at x 100, a new
        // x of 92 (centre 100.5) is refused and 83 (centre 91.5) is accepted.
        if (px >= f.origin.x && px < f.origin.x + f.size.width)
            return false;
    }
    auto *marker = new PNQImageView(platform::makeRect(x, y, markerSize, markerSize), this);
    const QImage image = ResourceService::imageWithfileName("Split/btnExample_2.bmp");
    marker->setNormalImage(image);
    marker->setDownImage(image);
    marker->setValue(value);
    QPointer<SplitProgressView> self(this);
    // A click selects its marker a main-loop turn later, as the begin marker's moves follow.
    marker->MouseUpBlock = [self](PNQImageView *m) {
        platform::dispatchMain([self, clicked = QPointer<PNQImageView>(m)] {
            // The index is read when the queued call runs, after any renumbering; both pointers
            // are null if their view was destroyed first.
            if (self && clicked)
                self->setSelectedSplitIndex(clicked->index());
        });
    };
    marker->show();
    m_times.append(marker);
    // Sorting first, then searching, gives the new marker's place: adding 0.3 between 0.2 and 0.5
    // selects index 1.
    renumber();
    m_selectedSplitIndex = m_times.indexOf(marker);
    setNeedsDisplay();
    return true;
}

void SplitProgressView::renumber()
{
    // Stable, so markers of equal value keep the order they were added in.
    std::stable_sort(m_times.begin(), m_times.end(),
                     [](const PNQImageView *a, const PNQImageView *b) { return a->value() < b->value(); });
    for (int i = 0; i < m_times.size(); ++i)
        m_times[i]->setIndex(i);
}

void SplitProgressView::setSelectedSplitIndex(int64_t index)
{
    // Leaves the selection unchanged, so a move past the last marker stays on it.
    if (index < 0 || index >= m_times.size())
        return;
    m_selectedSplitIndex = index;
    PNQImageView *marker = m_times[index];
    // Markers and the begin marker share the same fraction-to-x mapping, so copying the x lines
    // them up; no callback fires.
    m_progress = float(marker->value());
    m_beginBtn->setFrameOrigin(platform::Point{marker->frame().origin.x, m_beginBtn->frame().origin.y});
    m_slider->setProgress(m_progress);
    setNeedsDisplay();
}

void SplitProgressView::removeSplitItemTAtIndex(int64_t index)
{
    if (m_times.isEmpty())
        return;
    if (index >= m_times.size()) {
        // Past the end means the last marker, and the selection moves to it.
        index = m_times.size() - 1;
        m_selectedSplitIndex = index;
    }
    if (index < 0)
        return;
    PNQImageView *marker = m_times.takeAt(index);
    marker->hide();
    marker->deleteLater();
    renumber();
}

void SplitProgressView::removeAllSplitItem()
{
    // The slider and m_selectedSplitIndex are left as they were.
    m_beginBtn->setFrameOrigin(platform::Point{0, m_beginBtn->frame().origin.y});
    for (PNQImageView *marker : std::as_const(m_times)) {
        marker->hide();
        marker->deleteLater();
    }
    m_times.clear();
}

double SplitProgressView::getProgressForIndex(int64_t index) const
{
    return index >= 0 && index < m_times.size() ? m_times[index]->value() : 0.0;
}

QList<double> SplitProgressView::getTimeProgresses() const
{
    QList<double> points;
    for (const PNQImageView *m : m_times)
        points.append(m->value());
    // Markers at 0.25 and 0.5 give 0.25, 0.5, 1.0: three pieces, the last running to the end.
    points.append(1.0);
    return points;
}

void SplitProgressView::beginMoved(Callback SplitProgressView::*callback)
{
    QPointer<SplitProgressView> self(this);
    platform::dispatchMain([self, callback] {
        if (!self)
            return;
        // Read when the queued call runs, from the begin marker's frame at that moment, not from
        // the event.
        const platform::Rect b = self->m_beginBtn->frame();
        const double span = self->frame().width() - b.size.width;
        const float p = span > 0 ? float(b.origin.x / span) : 0.0f;
        self->m_progress = p;
        self->m_slider->setProgress(p);
        // The member pointer picks one of the three callbacks; an empty one is skipped.
        if (const Callback &fn = (*self).*callback)
            fn(p);
    });
}

void SplitProgressView::actionMouseDownForProgressSliderBlock(RDProgressSlider *, float progress)
{
    // Stored before the callback, so progress() already returns the new value inside it.
    m_progress = progress;
    if (MouseDownForSliderBlock)
        MouseDownForSliderBlock(progress);
}

void SplitProgressView::actionProgressForProgressSliderBlock(RDProgressSlider *, float progress)
{
    m_progress = progress;
    if (ProgressForSliderBlock)
        ProgressForSliderBlock(progress);
}

void SplitProgressView::actionMouseUpForProgressSliderBlock(RDProgressSlider *, float progress)
{
    m_progress = progress;
    if (MouseUpForSliderBlock)
        MouseUpForSliderBlock(progress);
}
