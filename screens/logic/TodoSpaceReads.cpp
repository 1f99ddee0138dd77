#include "screens/logic/TodoSpaceReads.h"

#include "model/Entry.h"
#include "model/TodoItem.h"
#include "platform/store/Aggregate.h"
#include "platform/store/Context.h"

namespace {

const QString kTodoDay = QStringLiteral("day");
const QString kTodoCompleted = QStringLiteral("completedAt");
const QString kTodoOrder = QStringLiteral("sortOrder");

QString todoEntity()
{
    return TodoItem::entityDescription()->name;
}

QList<TodoItem*> todosWithKeys(store::Context& context, const QList<qint64>& keys)
{
    QList<TodoItem*> todos;
    todos.reserve(keys.size());
    for (const qint64 key : keys) {
        if (TodoItem* todo = context.record<TodoItem>(key))
            todos.append(todo);
    }
    return todos;
}

} // namespace

namespace TodoSpaceReads {

QList<TodoItem*> today(store::Context& context, const QDateTime& today)
{
    // Through the day index; equal sortOrders keep the store's order, as in a fetch of every to-do.
    return context.fetch<TodoItem>(
        store::FetchDescriptor().where(kTodoDay, today.toUTC()).sortedBy(kTodoOrder));
}

Upcoming upcoming(store::Context& context, const QDateTime& today, qsizetype shown)
{
    const store::Aggregate later(context, todoEntity(),
                                 {{kTodoDay, store::Condition::Op::Greater, today.toUTC()},
                                  {kTodoCompleted, store::Condition::Op::IsNull, {}}});
    Upcoming upcoming;
    upcoming.count = later.count();
    // Earliest day first, one day's in sortOrder: the order the full list is sorted stably into.
    upcoming.first = todosWithKeys(context, later.keys({{kTodoDay, true}, {kTodoOrder, true}}, shown));
    return upcoming;
}

QList<TodoSpace::WeekBar> weekBars(store::Context& context, const QDateTime& today)
{
    const QDate last = today.toLocalTime().date();
    const store::Aggregate week(
        context, todoEntity(),
        {{kTodoCompleted, store::Condition::Op::GreaterOrEqual, last.addDays(-6).startOfDay().toUTC()},
         {kTodoCompleted, store::Condition::Op::Less, last.addDays(1).startOfDay().toUTC()}});
    QList<QDateTime> completions;
    week.visit(kTodoCompleted, true, [&](qint64, const QVariant& value) {
        completions.append(value.toDateTime());
        return true;
    });
    return TodoSpace::weekBarsOf(completions, today);
}

QList<TodoItem*> classifyInput(store::Context& context, const QDateTime& today)
{
    const store::Aggregate open(context, todoEntity(),
                                {{kTodoDay, store::Condition::Op::GreaterOrEqual, today.toUTC()},
                                 {kTodoCompleted, store::Condition::Op::IsNull, {}}});
    return todosWithKeys(context, open.keys({{kTodoOrder, true}}));
}

Entry* newestEntry(store::Context& context)
{
    const QList<qint64> newest =
        store::Aggregate(context, Entry::entityDescription()->name).keys({{QStringLiteral("day"), false}}, 1);
    return newest.isEmpty() ? nullptr : context.record<Entry>(newest.first());
}

} // namespace TodoSpaceReads
