#include "screens/logic/HomeJournal.h"

#include "model/DayRecord.h"
#include "model/Entry.h"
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

void readTodos(store::Context& context, HomeJournal& journal)
{
    context.scan(TodoItem::entityDescription()->name,
                 {kDay, QStringLiteral("completedAt"), QStringLiteral("id")},
                 [&](qint64, const QVariantList& values) {
                     // Done exactly when completedAt holds a date, as TodoItem::isDone.
                     journal.todos.append(HomeStatistics::TodoFacts{values[0].toDateTime(),
                                                                    values[1].isValid(), values[2].toUuid()});
                 });
}

} // namespace

HomeJournal HomeJournal::read(store::Context& context)
{
    HomeJournal journal;
    readEntries(context, journal);
    readClosedDays(context, journal);
    readTodos(context, journal);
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
