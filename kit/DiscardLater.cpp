/*
 * Hides and detaches a widget, then queues its deletion.
 */
#include "kit/DiscardLater.h"

#include <QWidget>

void discardLater(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    // No parent would delete it now.
    widget->deleteLater();
}
