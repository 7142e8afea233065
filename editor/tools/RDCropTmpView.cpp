/*
 * Four mouse-transparent views tile the area around a rectangle, and the rectangle is read back
 * from their frames, so layAround and rectBetween undo each other.
 */
#include "editor/tools/RDCropTmpView.h"

#include "platform/Log.h"

using platform::Rect;

RDCropTmpView::RDCropTmpView(QWidget *parent) : View(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

RDCropTmpView::~RDCropTmpView()
{
    platform::log("%s", "-[RDCropTmpView dealloc]");
}

// Left and right span the full height, while top and bottom fill only the width between them. For
// rect (10, 20, 100, 50) in 200 x 100: left is 10 wide, right starts at x 110, top starts at y 70
// and is 30 high, bottom is 20 high.
void RDCropTmpView::layAround(const Rect &rect, platform::Size size, RDCropTmpView *leftView,
                              RDCropTmpView *rightView, RDCropTmpView *topView, RDCropTmpView *bottomView)
{
    const double l = rect.minX();
    const double r = rect.maxX();
    const double b = rect.minY();
    const double t = rect.maxY();
    leftView->setFrame(platform::makeRect(0, 0, l, size.height));
    rightView->setFrame(platform::makeRect(r, 0, size.width - r, size.height));
    topView->setFrame(platform::makeRect(l, t, r - l, size.height - t));
    bottomView->setFrame(platform::makeRect(l, 0, r - l, b));
}

Rect RDCropTmpView::rectBetween(const RDCropTmpView *leftView, const RDCropTmpView *rightView,
                                const RDCropTmpView *topView, const RDCropTmpView *bottomView)
{
    // Each edge is read from the view whose frame layAround pinned to it, so the example above
    // gives back (10, 20, 100, 50), passed through float.
    const float l = float(leftView->frame().width());
    const float b = float(bottomView->frame().height());
    const float r = float(rightView->frame().minX());
    const float t = float(topView->frame().minY());
    return platform::makeRect(l, b, r - l, t - b);
}
