#include "screens/logic/HomeJournal.h"

#include "model/DayRecord.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"

#include <QJsonObject>
#include <QUuid>
#include <optional>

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

const QString kKeptName = QStringLiteral("homeJournalKept");

// The journal last read on a context, dropped when what it was read from changes.
class KeptJournal : public QObject {
public:
    explicit KeptJournal(store::Context& context) : QObject(&context)
    {
        setObjectName(kKeptName);
        const auto touched = [this](const store::Record* record) {
            const QString& entity = record->entity().name;
            if (entity == Entry::entityDescription()->name ||
                entity == DayRecord::entityDescription()->name ||
                entity == TodoItem::entityDescription()->name)
                journal.reset();
        };
        connect(&context, &store::Context::recordInserted, this, touched);
        connect(&context, &store::Context::recordRemoved, this, touched);
        connect(&context, &store::Context::propertyChanged, this,
                [touched](store::Record* record, int) { touched(record); });
    }

    std::optional<HomeJournal> journal;
    qint64 today = 0; // the start of the local day it was read on
};

} // namespace

HomeJournal HomeJournal::readKept(store::Context& context, const QDateTime& now)
{
    auto* kept =
        static_cast<KeptJournal*>(context.findChild<QObject*>(kKeptName, Qt::FindDirectChildrenOnly));
    if (!kept)
        kept = new KeptJournal(context);
    const qint64 today = startOfLocalDay(now).toMSecsSinceEpoch();
    if (!kept->journal || kept->today != today) {
        kept->journal.reset();
        kept->journal = read(context, now);
        kept->today = today;
    }
    return *kept->journal;
}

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
