#include "kit/ReturningFocus.h"

#include "kit/ReadingOrder.h"

#include <QApplication>

namespace {

// The control nearest to `gone` that is still shown, for a widget hidden while a layer above it had
// the keyboard (a button that gave way to another, a step replaced): the first control of its nearest
// shown ancestor that has any, or that ancestor when it takes the keyboard itself. Nothing when `gone`
// went with a hidden sheet or layer (an ancestor that takes the keyboard itself).
QWidget* shownNear(const QWidget* gone)
{
    for (QWidget* ancestor = gone->parentWidget(); ancestor && !ancestor->isWindow();
         ancestor = ancestor->parentWidget()) {
        if (ancestor->isHidden() && ancestor->focusPolicy() != Qt::NoFocus)
            return nullptr;
        if (!ancestor->isVisible())
            continue;
        if (QWidget* first = ReadingOrder::focusables(ancestor).value(0))
            return first;
        if (ancestor->focusPolicy() != Qt::NoFocus)
            return ancestor;
    }
    return nullptr;
}

} // namespace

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
    if (target && target->window() != layer->window())
        target = nullptr;
    if (target && !target->isVisible())
        target = shownNear(target);
    if (!target) {
        // The remembered widget went with its own layer: the next layer down takes the keyboard.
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
