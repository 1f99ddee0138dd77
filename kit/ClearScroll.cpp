/*
 * Builds a scroll area with no parent, so the caller takes ownership.
 */
#include "kit/ClearScroll.h"

#include <QScrollArea>

QScrollArea* clearScrollArea(bool verticalBar)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!verticalBar)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    // The viewport is a separate widget with its own background fill.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}
