/*
 * Keeps the view at the bottom-left corner after scrollToOrigin(): each scroll-range change puts
 * it back there, until a user scroll action clears the flag.
 */
#include "controls/PNQScrollView.h"

#include <QScrollBar>

PNQScrollView::PNQScrollView(QWidget *parent) : QScrollArea(parent)
{
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            if (m_atOrigin)
                showOrigin();
        });
        // The user's own scrolling (wheel, keys, the bar) takes over.
        connect(bar, &QScrollBar::actionTriggered, this, [this] { m_atOrigin = false; });
    }
}

void PNQScrollView::scrollToOrigin()
{
    m_atOrigin = true;
    showOrigin();
}

void PNQScrollView::showOrigin()
{
    // Qt's vertical maximum is the bottom of the document, where its bottom-up origin lies; the
    // horizontal minimum is its left edge.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}
