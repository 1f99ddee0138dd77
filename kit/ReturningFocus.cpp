#include "kit/ReturningFocus.h"

#include <QApplication>

void ReturningFocus::remember(const QWidget* layer)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused != layer && !layer->isAncestorOf(focused) && focused->window() == layer->window())
        m_widget = focused;
}

bool ReturningFocus::restore(const QWidget* layer)
{
    QWidget* target = m_widget;
    m_widget = nullptr;
    if (!target || !target->isVisible() || target->window() != layer->window()) {
        // The remembered widget went with its own layer: the next layer down takes the keyboard.
        target = nullptr;
        QWidget* parent = layer->parentWidget();
        if (!parent)
            return false;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.size() - 1; i >= 0 && !target; --i) {
            auto* sibling = qobject_cast<QWidget*>(siblings.at(i));
            if (sibling && sibling != layer && sibling->isVisible() && !sibling->isWindow() &&
                sibling->focusPolicy() != Qt::NoFocus)
                target = sibling;
        }
        if (!target)
            target = parent;
    }
    target->setFocus(Qt::OtherFocusReason);
    return true;
}
