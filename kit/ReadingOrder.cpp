/*
 * Works out the order in which focus moves through the controls under a scope from where they lie,
 * not from Qt's focus chain. Each parent's children are put in rows and walked depth first, and a
 * move then steps through that list, wrapping at its ends. The list is built anew for each move,
 * so widgets shown, hidden or moved in between are accounted for.
 */
#include "kit/ReadingOrder.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace ReadingOrder {
namespace {

// `children` in rows: a widget that starts below every widget of the row so far starts a new row.
QList<QWidget*> inRows(QList<QWidget*> children)
{
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    QList<QWidget*> ordered;
    qsizetype rowStart = 0;
    int rowBottom = 0;
    for (qsizetype i = 0; i < children.size(); ++i) {
        QWidget* child = children[i];
        // A row reaches down to its lowest widget: with one from 0 to 30 and one from 10 to 40, a
        // third at 39 still joins them, while one at 40 starts a new row.
        if (i > rowStart && child->y() >= rowBottom) {
            std::stable_sort(ordered.begin() + rowStart, ordered.end(),
                             [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
            rowStart = i;
        }
        rowBottom = i == rowStart ? child->geometry().bottom() + 1
                                  : std::max(rowBottom, child->geometry().bottom() + 1);
        ordered.append(child);
    }
    std::stable_sort(ordered.begin() + rowStart, ordered.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    return ordered;
}

void collect(const QWidget* parent, QList<QWidget*>& into)
{
    QList<QWidget*> children;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden())
            children.append(child);
    }
    for (QWidget* child : inRows(children)) {
        // Disabling a widget disables its children too, so the whole branch is left out.
        if (!child->isEnabled())
            continue;
        // A widget that hands its focus to one of its own children is reached through that child.
        QWidget* proxy = child->focusProxy();
        const bool handsOn = proxy && child->isAncestorOf(proxy);
        if (!handsOn && (child->focusPolicy() & Qt::TabFocus))
            into.append(child);
        collect(child, into);
    }
}

} // namespace

QList<QWidget*> focusables(const QWidget* scope)
{
    QList<QWidget*> found;
    if (scope && scope->isVisible())
        collect(scope, found);
    return found;
}

bool focusNext(QWidget* scope, bool next)
{
    const QList<QWidget*> order = focusables(scope);
    if (order.isEmpty()) {
        scope->setFocus(Qt::TabFocusReason);
        return true;
    }
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    const qsizetype count = order.size();
    // Adding `count - 1` steps back without going negative: of 4 controls, back from 0 gives 3 % 4
    // = 3, and on from 3 gives 4 % 4 = 0. With the focus outside the list, it enters at the near
    // end.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* reached = order[to];
    reached->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Qt scrolls a control into view only when its own focus chain moved there.
    for (QWidget* w = reached->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w);
            area && area->widget() && area->widget()->isAncestorOf(reached))
            area->ensureWidgetVisible(reached);
    }
    return true;
}

} // namespace ReadingOrder
