/*
 * Draws a range control from stacked draggable pieces: a track, a video bar, a music bar above it,
 * two end handles and a play tick. Values are fractions 0..1 of the track. The setters clamp them
 * and re-lay the pieces in pixels. A drag comes back through mouseDraggedWithSender, which turns
 * the piece's x into fractions, calls the same setters and notifies the delegate. The video bar
 * must be laid before the music bar, which takes its x. The repeat look must be applied after the
 * music bar, whose width it reads.
 */
#include "editor/tools/MusicRangeSlider.h"

#include "services/ResourceService.h"

#include <algorithm>

namespace {
// The tick is 21 points square.
constexpr double kTick = 21;
// Each handle is 10 points wide.
constexpr double kHandle = 10;

QImage image(const char *name)
{
    return ResourceService::imageWithfileName(QString::fromUtf8(name));
}
} // namespace

MusicRangeSlider::MusicRangeSlider(const platform::Rect &frame, QWidget *parent)
    : platform::View(frame, parent)
{
    using platform::makeRect;
    const double W = frame.width(), H = frame.height();
    // Handles are 5 points shorter than the view, never negative.
    m_handleHeight = std::max(0.0, H - 5);
    m_backGroundView = new PNQDraggedView(makeRect(5, 5, W - 10, 12), this);
    m_backGroundView->setImage(image("Cut/imgBack.bmp"));
    m_backGroundView->setEnabled(false); // the track itself does not move
    m_videoPositionView = new PNQDraggedView(makeRect(5, 5, W - 10, 12), this);
    m_videoPositionView->setImage(image("Cut/imgTop.bmp"));
    // Made after the video bar, so it stacks above it; hence the mouse pass-through below.
    m_musicRangeView = new PNQDraggedView(makeRect(5, 5, W - 10, 12), this);
    m_musicRangeView->setImage(image("Cut/pbTop.bmp"));
    // The music bar lets the pointer through to the video bar under it.
    m_musicRangeView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_leftMoveView = new PNQDraggedView(makeRect(0, 5, kHandle, m_handleHeight), this);
    m_rightMoveView = new PNQDraggedView(makeRect(W - kHandle, 5, kHandle, m_handleHeight), this);
    m_leftMoveView->setIsDraw(true);
    m_rightMoveView->setIsDraw(true);
    m_tickMarkView = new PNQDraggedView(makeRect(0, 0, kTick, kTick), this);
    m_tickMarkView->setImage(image("Cut/btnSlip_Normal.png"));
    // Only these four pieces report drags; the track and the music bar never call back.
    for (PNQDraggedView *piece :
         {m_leftMoveView.data(), m_rightMoveView.data(), m_videoPositionView.data(), m_tickMarkView.data()})
        piece->setDelegate(this);
    // Starts with the whole track as the span and an empty music bar.
    setVideoRangeLowerValue(0, 1);
    setMusicRangeLowerValue(0, 0);
}

void MusicRangeSlider::setTravels()
{
    const double bgW = trackWidth();
    // Each piece's travel maps onto its value exactly; a handle stops at the other one.
    m_leftMoveView->setTravel(0, m_positionRightValue * bgW);
    m_rightMoveView->setTravel(m_positionLeftValue * bgW, bgW);
    // The bar's x runs 5 .. 5 + bgW - width, so (x - 5) / bgW covers 0 .. 1 - width.
    m_videoPositionView->setTravel(5, 5 + bgW - m_videoPositionView->frame().width());
    m_tickMarkView->setTravel(0, frame().width() - kTick);
}

void MusicRangeSlider::layVideoRange(double handleY)
{
    const double bgW = trackWidth();
    const float L = m_positionLeftValue, R = m_positionRightValue;
    // With bgW 200, L 0.25 and R 0.75, the bar is at x 55 and 100 wide.
    m_videoPositionView->setFrame(platform::makeRect(L * bgW + 5, 5, std::max(0.0, (R - L) * bgW), 12));
    // The handle starts at 50 and ends at 60, so its centre, 55, lies on the track point for L.
    m_leftMoveView->setFrame(platform::makeRect(L * bgW, handleY, kHandle, m_handleHeight));
    m_rightMoveView->setFrame(platform::makeRect(R * bgW, handleY, kHandle, m_handleHeight));
    // Travels depend on L and R, so they are recomputed after every layout.
    setTravels();
}

void MusicRangeSlider::layMusicRange()
{
    const double bgW = trackWidth();
    // Music duration 0.3 in a span of 0.5 gives a bar 60 wide; a duration past the span is cut to
    // it.
    const double width = std::min(m_musicRightValue, m_positionRightValue - m_positionLeftValue) * bgW;
    m_musicRangeView->setFrame(
        platform::makeRect(m_videoPositionView->frame().origin.x, 5, std::max(0.0, width), 12));
}

void MusicRangeSlider::applyRepeatLook()
{
    // A width of 0 turns the pattern off; otherwise the video bar repeats at each music bar
    // length.
    m_videoPositionView->setRepeatWidth(m_isRepeat ? m_musicRangeView->frame().width() : 0);
    m_videoPositionView->setImage(image(m_isRepeat ? "Cut/pbTop.bmp" : "Cut/imgTop.bmp"));
}

void MusicRangeSlider::setVideoRangeLowerValue(float lower, float upper)
{
    m_positionLeftValue = std::clamp(lower, 0.0f, 1.0f);
    // The upper value never goes below the lower one: (0.6, 0.4) becomes (0.6, 0.6).
    m_positionRightValue = std::clamp(upper, m_positionLeftValue, 1.0f);
    // The setters place the handles at y 0; frameDidChange places them at 5.
    layVideoRange(0);
    applyRepeatLook();
}

void MusicRangeSlider::setMusicRangeLowerValue(float lower, float duration)
{
    // Only the start is kept non-negative, while the duration is clamped to 0..1.
    m_musicLeftValue = std::max(0.0f, lower);
    m_musicRightValue = std::clamp(duration, 0.0f, 1.0f);
    layMusicRange();
    applyRepeatLook();
}

void MusicRangeSlider::setIsRepeat(bool on)
{
    m_isRepeat = on;
    applyRepeatLook();
}

void MusicRangeSlider::setProgress(float p)
{
    m_progress = p;
    const platform::Rect f = m_tickMarkView->frame();
    // p is not clamped here; callers keep it within 0..1.
    m_tickMarkView->setFrame(
        platform::makeRect(p * (frame().width() - kTick), f.origin.y, f.width(), f.height()));
}

void MusicRangeSlider::setEnable(bool e)
{
    m_enable = e;
    for (PNQDraggedView *piece : {m_videoPositionView.data(), m_leftMoveView.data(), m_rightMoveView.data()})
        piece->setEnabled(e);
    m_leftMoveView->setHidden(!e);
    m_rightMoveView->setHidden(!e);
    // In play mode the tick shows and moves; in editing mode it is hidden and inert.
    m_tickMarkView->setHidden(e);
    m_tickMarkView->setEnabled(!e);
}

void MusicRangeSlider::frameDidChange()
{
    // Does nothing until the constructor has created the pieces.
    if (!m_backGroundView)
        return;
    m_backGroundView->setFrame(platform::makeRect(5, 5, frame().width() - 10, 12));
    layVideoRange(5);
    layMusicRange();
    // Re-places the tick against the new width.
    setProgress(m_progress);
    applyRepeatLook();
}

void MusicRangeSlider::mouseDraggedWithSender(PNQDraggedView *sender)
{
    const double bgW = trackWidth();
    // A slider narrower than its margins has no track to map a handle onto (x / 0 would be NaN).
    if (sender != m_tickMarkView && bgW <= 0)
        return;
    const double x = sender->frame().origin.x;
    if (sender == m_tickMarkView) {
        const double travel = frame().width() - kTick;
        // A view no wider than the tick has no travel, and its progress becomes 0.
        m_progress = travel > 0 ? float(x / travel) : 0.0f;
        if (m_delegate)
            m_delegate->changeProgress(this);
    } else if (sender == m_leftMoveView) {
        // An x of 50 on bgW 200 gives 0.25, capped at the right value; the music start follows it.
        const float start = std::min(float(x / bgW), m_positionRightValue);
        setVideoRangeLowerValue(start, m_positionRightValue);
        setMusicRangeLowerValue(start, m_musicRightValue);
    } else if (sender == m_rightMoveView) {
        const float end = std::max(float(x / bgW), m_positionLeftValue);
        setVideoRangeLowerValue(m_positionLeftValue, end);
        // Same values, but the music bar is re-laid because its width depends on R - L.
        setMusicRangeLowerValue(m_musicLeftValue, m_musicRightValue);
    } else if (sender == m_videoPositionView) {
        const float width = m_positionRightValue - m_positionLeftValue;
        // With a span of 0.5, an x of 105 gives 0.5, the largest start allowed.
        const float start = std::clamp(float((x - 5) / bgW), 0.0f, 1.0f - width);
        setVideoRangeLowerValue(start, start + width);
        setMusicRangeLowerValue(start,
                                std::min(m_musicRightValue, m_positionRightValue - m_positionLeftValue));
    }
    // Reached by every sender, so a tick drag reports changeRangeValue after changeProgress.
    if (m_delegate)
        m_delegate->changeRangeValue(this);
}
