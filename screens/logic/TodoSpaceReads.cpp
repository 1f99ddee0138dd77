/*
 * Answers each part of the to-do screen with its own narrow query. The plain list of today is
 * fetched as records directly; the other reads describe their rows with an Aggregate and take from
 * it a count, ordered keys or one column's values, and only the keys kept are turned into records.
 * Conditions on dates compare UTC values, so local times are converted before they go into one.
 */
#include "screens/logic/TodoSpaceReads.h"

#include "model/Entry.h"
#include "model/TodoItem.h"
#include "platform/store/Aggregate.h"
#include "platform/store/Context.h"

namespace {

const QString kReadsTodoDay = QStringLiteral("day");
const QString kReadsTodoCompleted = QStringLiteral("completedAt");
const QString kReadsTodoOrder = QStringLiteral("sortOrder");

QString readsTodoEntity()
{
    return TodoItem::entityDescription()->name;
}

// Keeps the order of the keys. A key for which the context gives no record is skipped, so the
// result can be shorter than the key list.
QList<TodoItem*> readsTodosWithKeys(store::Context& context, const QList<qint64>& keys)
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
        store::FetchDescriptor().where(kReadsTodoDay, today.toUTC()).sortedBy(kReadsTodoOrder));
}

Upcoming upcoming(store::Context& context, const QDateTime& today, qsizetype shown)
{
    const store::Aggregate later(context, readsTodoEntity(),
                                 {{kReadsTodoDay, store::Condition::Op::Greater, today.toUTC()},
                                  {kReadsTodoCompleted, store::Condition::Op::IsNull, {}}});
    Upcoming upcoming;
    // Counted without the limit: with 12 later open to-dos and a `shown` of 5, count is 12 while
    // first holds at most 5.
    upcoming.count = later.count();
    // Earliest day first, one day's in sortOrder: the order the full list is sorted stably into.
    upcoming.first =
        readsTodosWithKeys(context, later.keys({{kReadsTodoDay, true}, {kReadsTodoOrder, true}}, shown));
    return upcoming;
}

QList<TodoSpace::WeekBar> weekBars(store::Context& context, const QDateTime& today)
{
    // Whole local days, half open: for 10 March the range runs from the start of 4 March up to,
    // not including, the start of 11 March. Taking each date's own start keeps the bounds right
    // when a clock change makes a day 23 or 25 hours long.
    const QDate last = today.toLocalTime().date();
    const store::Aggregate week(
        context, readsTodoEntity(),
        {{kReadsTodoCompleted, store::Condition::Op::GreaterOrEqual, last.addDays(-6).startOfDay().toUTC()},
         {kReadsTodoCompleted, store::Condition::Op::Less, last.addDays(1).startOfDay().toUTC()}});
    QList<QDateTime> completions;
    week.visit(kReadsTodoCompleted, true, [&](qint64, const QVariant& value) {
        completions.append(value.toDateTime());
        return true;
    });
    return TodoSpace::weekBarsOf(completions, today);
}

QList<TodoItem*> classifyInput(store::Context& context, const QDateTime& today)
{
    // GreaterOrEqual takes in today's own to-dos, which the Greater in upcoming leaves out.
    const store::Aggregate open(context, readsTodoEntity(),
                                {{kReadsTodoDay, store::Condition::Op::GreaterOrEqual, today.toUTC()},
                                 {kReadsTodoCompleted, store::Condition::Op::IsNull, {}}});
    return readsTodosWithKeys(context, open.keys({{kReadsTodoOrder, true}}));
}

Entry* newestEntry(store::Context& context)
{
    const QList<qint64> newest =
        store::Aggregate(context, Entry::entityDescription()->name).keys({{QStringLiteral("day"), false}}, 1);
    return newest.isEmpty() ? nullptr : context.record<Entry>(newest.first());
}

} // namespace TodoSpaceReads
