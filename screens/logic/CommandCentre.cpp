/*
 * Filters and orders the records behind the home screen's panels. Most functions work on lists
 * already in memory and return new lists of the same pointers, in the order given; openLoops sorts
 * its result. loopCandidates alone queries the store, fetching a bounded set that openLoops can
 * then filter and merge into one order. Times are compared with the `now` passed in, so calls
 * given the same value agree with each other.
 */
#include "screens/logic/CommandCentre.h"

#include "model/Entity.h"
#include "model/LocalDay.h"
#include "model/Signal.h"
#include "model/TodoItem.h"
#include "platform/store/Aggregate.h"
#include "platform/store/Context.h"

#include <algorithm>

namespace CommandCentre {

QList<TodoItem*> todayTodos(const QList<TodoItem*>& todos, const QDateTime& now)
{
    // As an instant: a local date compared with each stored one would be converted every time.
    const qint64 today = startOfLocalDay(now).toMSecsSinceEpoch();
    QList<TodoItem*> result;
    for (TodoItem* todo : todos) {
        // Equality, not a range: a to-do whose stored day is not exactly this local midnight is
        // left out, even if it falls later on the same date.
        if (todo->day().toMSecsSinceEpoch() == today)
            result.append(todo);
    }
    return result;
}

TodoItem* selectedTodo(const QList<TodoItem*>& today, const std::optional<QUuid>& selectedID)
{
    // A picked id that is no longer in the list is no error; control falls through to the first
    // open to-do.
    if (selectedID) {
        for (TodoItem* todo : today) {
            if (todo->id() == *selectedID)
                return todo;
        }
    }
    for (TodoItem* todo : today) {
        if (!todo->isDone())
            return todo;
    }
    return nullptr;
}

QList<QUuid> idsOf(const QList<TodoItem*>& todos)
{
    QList<QUuid> ids;
    ids.reserve(todos.size());
    for (const TodoItem* todo : todos)
        ids.append(todo->id());
    return ids;
}

QList<TodoItem*> openFromToday(const QList<TodoItem*>& todos, const QDateTime& now)
{
    const qint64 today = startOfLocalDay(now).toMSecsSinceEpoch();
    QList<TodoItem*> result;
    for (TodoItem* todo : todos) {
        // With today the 10th, an open to-do of the 9th is dropped, while those of the 10th and
        // 12th stay.
        if (todo->day().toMSecsSinceEpoch() >= today && !todo->isDone())
            result.append(todo);
    }
    return result;
}

QList<Signal*> openLoops(const QList<Signal*>& candidates, const QDateTime& now)
{
    QList<Signal*> result;
    for (Signal* loop : candidates) {
        if (loop->kindRaw() != QLatin1String("loop"))
            continue;
        const QString status = loop->statusRaw();
        if (status == QLatin1String("proposed")) {
            result.append(loop);
        } else if (status == QLatin1String("parked")) {
            // A follow-up date equal to `now` already counts as due.
            const std::optional<QDateTime> followUp = loop->followUpDate();
            if (followUp && *followUp <= now)
                result.append(loop);
        }
    }
    // The smaller key wins among equal times, so the result does not depend on the order of the
    // candidates. Keys 7 and 3 created at 9:00 and key 9 at 10:00 come out as 9, 3, 7.
    std::stable_sort(result.begin(), result.end(), [](const Signal* a, const Signal* b) {
        const QDateTime first = a->createdAt(), second = b->createdAt();
        return first != second ? first > second
                               : a->persistentIdentifier().key < b->persistentIdentifier().key;
    });
    return result;
}

QList<Signal*> loopCandidates(store::Context& context, const QDateTime& now, qsizetype perStatus)
{
    const QString entity = Signal::entityDescription()->name;
    const QString status = QStringLiteral("statusRaw");
    const QList<store::SortDescriptor> newestFirst{{QStringLiteral("createdAt"), false}};
    const store::Condition loop{QStringLiteral("kindRaw"), store::Condition::Op::Equal,
                                QStringLiteral("loop")};
    // Each status gets its own query and its own limit, so many proposed loops cannot crowd out
    // the parked ones. With perStatus 50 up to 100 keys come back, the proposed ones first.
    QList<qint64> keys =
        store::Aggregate(context, entity,
                         {{status, store::Condition::Op::Equal, QStringLiteral("proposed")}, loop})
            .keys(newestFirst, perStatus);
    keys += store::Aggregate(context, entity,
                             {{status, store::Condition::Op::Equal, QStringLiteral("parked")},
                              loop,
                              {QStringLiteral("followUpDate"), store::Condition::Op::LessOrEqual, now}})
                .keys(newestFirst, perStatus);
    QList<Signal*> loops;
    loops.reserve(keys.size());
    for (qint64 key : std::as_const(keys)) {
        // A key that yields no record is skipped, so the list can be shorter than the keys.
        if (Signal* signal = context.record<Signal>(key))
            loops.append(signal);
    }
    return loops;
}

QList<Entity*> ofKind(const QList<Entity*>& entities, const QString& kindRaw)
{
    QList<Entity*> result;
    for (Entity* entity : entities) {
        if (entity->kindRaw() == kindRaw)
            result.append(entity);
    }
    return result;
}

} // namespace CommandCentre
