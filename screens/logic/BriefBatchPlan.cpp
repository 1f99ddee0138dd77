/*
 * Picks the to-dos a batch of briefs is built for and words the outcome from two counts.
 */
#include "screens/logic/BriefBatchPlan.h"

#include "model/TodoItem.h"

namespace BriefBatchPlan {

namespace {

QString briefs(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" brief") : QStringLiteral(" briefs"));
}

} // namespace

QList<TodoItem*> workList(const QList<TodoItem*>& today, const OwnerOf& ownerOf)
{
    QList<TodoItem*> work;
    for (TodoItem* todo : today) {
        // The done test comes first, so ownerOf is not called for a finished to-do.
        if (!todo->isDone() && ownerOf(*todo) != TaskOwner::you)
            work.append(todo);
    }
    return work;
}

QString notice(int built, int failed)
{
    // The mixed case must come before the built-only one, which would otherwise swallow the
    // failures: 2 and 1 give "2 briefs built, 1 failed".
    if (built > 0 && failed > 0)
        return briefs(built) + QStringLiteral(" built, ") + QString::number(failed) +
               QStringLiteral(" failed");
    if (built > 0)
        return briefs(built) + QStringLiteral(" built");
    if (failed > 0)
        return QStringLiteral("Couldn't build ") + briefs(failed);
    return QStringLiteral("All briefs are up to date");
}

} // namespace BriefBatchPlan
