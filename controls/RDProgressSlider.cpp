/*
 * A horizontal slider made of a track image, a tint image that ends at the thumb's centre, and a
 * thumb. setProgress and frameDidChange place the thumb from a 0…1 value. Mouse drags and arrow,
 * page, Home and End keys move it and report to the delegate as press, progress and release calls.
 * A press moves the thumb to the pointer only when the delegate implements the press callback,
 * which the file-level flag detects.
 */
#include "controls/RDProgressSlider.h"

#include "services/ResourceService.h"
#include "controls/ImageView.h"
#include "platform/Log.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

// Set by the default press callback: the delegate did not implement it.
bool pressCallbackMissing = false;

} // namespace

// Runs only for a delegate that leaves the press callback to this default; mouseDown reads the
// flag right after the call.
void RDProgressSliderDelegate::actionMouseDownForProgressSliderBlock(RDProgressSlider *, float)
{
    pressCallbackMissing = true;
}

RDProgressSlider::RDProgressSlider(const platform::Rect &frame, QWidget *parent)
    : platform::View(frame, parent)
{
    const double w = frame.width();
    const double h = frame.height();
    const QImage track = ResourceService::imageWithfileName("Cut/imgBack.bmp");
    auto makeTrack = [&] {
        // Back and tint share one frame: full width, 8 high, centred vertically, and resized with
        // the view. The tint is later narrowed so that it ends at the thumb.
        auto *view = new ImageView(platform::makeRect(0, (h - 8) / 2, w, 8), this);
        view->setImage(track);
        view->setImageScaling(ImageView::Scaling::AxesIndependently);
        view->setAutoresizingMask(MinXMargin | MaxXMargin | WidthSizable | MinYMargin | MaxYMargin |
                                  HeightSizable);
        view->setCornerRadius(5);
        return view;
    };
    m_progressBackView = makeTrack();
    m_progressTintView = makeTrack();
    // The thumb starts square and as high as the view; setTickrefresh(true) can give it its
    // image's size instead.
    m_tickMarkView = new ImageView(platform::makeRect(0, 0, h, h), this);
    m_tickMarkView->setImage(ResourceService::imageWithfileName("Cut/btnSlip_Normal.png"));
    m_tickMarkView->setImageScaling(ImageView::Scaling::AxesIndependently);
}

RDProgressSlider::~RDProgressSlider()
{
    platform::log("%s", "-[RDProgressSlider dealloc]");
}

void RDProgressSlider::setTintWidth(double width)
{
    platform::Rect tint = m_progressTintView->frame();
    tint.size.width = width;
    m_progressTintView->setFrame(tint);
}

void RDProgressSlider::setProgress(float progress)
{
    m_progress = progress;
    const double w = frame().width();
    platform::Rect thumb = m_tickMarkView->frame();
    const double room = w - thumb.width();
    // Example: width 200, thumb 20 and progress 0.25 give room 180, x 45 and a tint 45 + 10 = 55
    // wide. Values outside 0…1 are held at the ends.
    const float x = float(room) * progress;
    thumb.origin.x = std::min(std::max(0.0, double(x)), room);
    m_tickMarkView->setFrame(thumb);
    platform::log("progress:%f", progress);
    setTintWidth(thumb.minX() + frame().height() / 2);
}

void RDProgressSlider::frameDidChange()
{
    platform::Rect thumb = m_tickMarkView->frame();
    const double room = frame().width() - thumb.width();
    // Re-places the thumb from the stored value for the new width, with the tint ending at the
    // thumb's centre.
    thumb.origin.x = std::min(std::max(0.0, m_progress * room), room);
    m_tickMarkView->setFrame(thumb);
    platform::log("progress:%f", m_progress);
    setTintWidth(thumb.minX() + thumb.width() / 2);
    repaint();
}

void RDProgressSlider::setTickrefresh(bool on)
{
    m_tickrefresh = on;
    if (!on)
        return;
    // Sizes the thumb to its image and centres it vertically, keeping x; turning the flag off
    // changes nothing.
    const platform::Size size = ImageView::imageSize(m_tickMarkView->image());
    const platform::Rect thumb = m_tickMarkView->frame();
    m_tickMarkView->setFrame(
        platform::makeRect(thumb.minX(), (frame().height() - size.height) / 2, size.width, size.height));
}

void RDProgressSlider::mouseDown(const platform::MouseEvent &event)
{
    if (m_disable)
        return;
    if (!m_delegate)
        return;
    // Cleared before the call. If the default implementation ran, the press does not move the
    // thumb, and only a later drag does.
    pressCallbackMissing = false;
    m_delegate->actionMouseDownForProgressSliderBlock(this, m_progress);
    if (pressCallbackMissing)
        return;
    mouseDragged(event);
}

void RDProgressSlider::mouseDragged(const platform::MouseEvent &event)
{
    if (m_disable)
        return;
    const double px = event.locationInView.x;
    const platform::Rect back = m_progressBackView->frame();
    platform::Rect thumb = m_tickMarkView->frame();
    const double half = thumb.width() / 2;
    // The pointer is the thumb's centre, kept so that the thumb stays on the track. Example: track
    // {0, …, 200}, thumb 20 and pointer 100 give x 90 and progress 90 / 180 = 0.5.
    const double centre = std::min(std::max(px, half), back.maxX() - half);
    thumb.origin.x = centre - half;
    m_tickMarkView->setFrame(thumb);
    setTintWidth(thumb.minX() + half);
    // A track not wider than the thumb leaves no room to slide: the value is 0, not a division by 0.
    const float room = float(back.width() - thumb.width());
    m_progress = room > 0 ? float(thumb.minX() - back.minX()) / room : 0.0f;
    platform::log("progressValue:%f", m_progress);
    if (m_delegate)
        m_delegate->actionProgressForProgressSliderBlock(this, m_progress);
}

void RDProgressSlider::keyPressEvent(QKeyEvent *event)
{
    // Whole hundredths from the value shown, so steps never stall on a fraction.
    const double now = std::round(double(m_progress) * 100);
    // Example: progress 0.347 rounds to 35, so Right gives 36 and stores 0.36. PageDown from 5
    // gives −5, which is held at 0.
    double to = now;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        to = now - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        to = now + 1;
        break;
    case Qt::Key_PageDown:
        to = now - 10;
        break;
    case Qt::Key_PageUp:
        to = now + 10;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = 100;
        break;
    default:
        View::keyPressEvent(event);
        return;
    }
    // These keys are consumed even when the slider is disabled or has no delegate; they then
    // change nothing.
    if (m_disable || !m_delegate)
        return;
    const float value = float(std::clamp(to, 0.0, 100.0) / 100);
    // The delegate may set the slider again from what it stored; each call is handed the key's value.
    m_delegate->actionMouseDownForProgressSliderBlock(this, m_progress);
    setProgress(value);
    platform::log("progressValue:%f", value);
    // The key follows the same order as a mouse click: press, progress, release.
    m_delegate->actionProgressForProgressSliderBlock(this, value);
    m_delegate->actionMouseUpForProgressSliderBlock(this, value);
}

void RDProgressSlider::mouseUp(const platform::MouseEvent &)
{
    if (m_disable)
        return;
    // Reports the value that the last drag, key or setProgress left.
    if (m_delegate)
        m_delegate->actionMouseUpForProgressSliderBlock(this, m_progress);
}
