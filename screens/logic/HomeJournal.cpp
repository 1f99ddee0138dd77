#include "screens/logic/HomeJournal.h"

#include "model/DayRecord.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"

#include <QJsonObject>
#include <QUuid>

namespace {

const QString kDay = QStringLiteral("day");

void readEntries(store::Context& context, HomeJournal& journal)
{
    QDateTime newestDay;
    context.scan(Entry::entityDescription()->name, {kDay}, [&](qint64 key, const QVariantList& values) {
        const QDateTime day = values[0].toDateTime();
        journal.entryDays.append(day);
        // Rows come in key order, so only a strictly later day displaces the newest found so far.
        if (!journal.newestEntry || day > newestDay) {
            journal.newestEntry = key;
            newestDay = day;
        }
    });
}

void readClosedDays(store::Context& context, HomeJournal& journal)
{
    context.scan(DayRecord::entityDescription()->name, {kDay, QStringLiteral("items")},
                 [&](qint64, const QVariantList& values) {
                     journal.closedDays.append(HomeStatistics::ClosedDay{
                         values[0].toDateTime(), HomeJournal::doneCount(values[1].toJsonArray())});
                 });
}

void readTodos(store::Context& context, HomeJournal& journal, const QDateTime& now)
{
    // As an instant: a local date compared with each stored one would be converted every time.
    const qint64 today = startOfLocalDay(now).toMSecsSinceEpoch();
    context.scan(TodoItem::entityDescription()->name,
                 {kDay, QStringLiteral("completedAt"), QStringLiteral("id"), QStringLiteral("project"),
                  QStringLiteral("title")},
                 [&](qint64 key, const QVariantList& values) {
                     const QDateTime day = values[0].toDateTime();
                     // Done exactly when completedAt holds a date, as TodoItem::isDone.
                     const bool done = values[1].isValid();
                     const QUuid id = values[2].toUuid();
                     journal.todos.append(HomeStatistics::TodoFacts{day, done, id});
                     // The title tells who can do an open to-do; a done one counts only towards the total.
                     if (!values[3].isNull())
                         journal.projectTodos.append(ProjectTodo{values[3].toLongLong(), done, id,
                                                                 done ? QString() : values[4].toString()});
                     if (day.toMSecsSinceEpoch() >= today)
                         journal.fromToday.append(key);
                 });
}

} // namespace

HomeJournal HomeJournal::read(store::Context& context, const QDateTime& now)
{
    HomeJournal journal;
    readEntries(context, journal);
    readClosedDays(context, journal);
    readTodos(context, journal, now);
    // Kept by the home screen between refreshes: without the room the list grew into.
    journal.projectTodos.squeeze();
    return journal;
}

int HomeJournal::doneCount(const QJsonArray& items)
{
    int done = 0;
    for (const QJsonValue& item : items) {
        const std::optional<DayRecordItem> read =
            item.isObject() ? DayRecordItem::fromJson(item.toObject()) : std::nullopt;
        if (!read)
            return 0;
        done += read->outcome == DayOutcome::Done ? 1 : 0;
    }
    return done;
}
