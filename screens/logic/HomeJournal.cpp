#include "screens/logic/HomeJournal.h"

#include "model/DayRecord.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/store/Aggregate.h"
#include "platform/store/Context.h"
#include "platform/store/ValueCoding.h"

#include <QJsonObject>
#include <QUuid>
#include <optional>

namespace {

const QString kDay = QStringLiteral("day");

// The first moment of year 1: earlier days are not real days and count for nothing.
constexpr qint64 kHomeJournalEarliestMSecs = -62135596800000LL;

void readEntries(store::Context& context, HomeJournal& journal, const QDateTime& now)
{
    const QString entity = Entry::entityDescription()->name;
    const store::Aggregate entries(context, entity);
    const QList<qint64> newest = entries.keys({{kDay, false}}, 1);
    if (!newest.isEmpty())
        journal.newestEntry = newest.first();
    const QVariant oldest =
        store::Aggregate(context, entity,
                         {{kDay, store::Condition::Op::GreaterOrEqual,
                           QDateTime::fromMSecsSinceEpoch(kHomeJournalEarliestMSecs, Qt::UTC)}})
            .minimum(kDay);
    if (oldest.isValid())
        journal.entryDays.append(oldest.toDateTime());
    // A day the store lost reads as the distant past, the first moment of year 1, as the entry gives it.
    if (store::Aggregate(context, entity, {{kDay, store::Condition::Op::IsNull, {}}}).count() > 0)
        journal.entryDays.append(store::distantPast());

    // The days a streak is counted over, newest first, from today back to the first day without an entry.
    const QDate today = now.toLocalTime().date();
    const store::Aggregate upToToday(
        context, entity, {{kDay, store::Condition::Op::Less, today.addDays(1).startOfDay(Qt::LocalTime)}});
    QDate wanted = today; // the day the streak needs next
    upToToday.visit(kDay, false, [&](qint64, const QVariant& value) {
        const QDateTime day = value.toDateTime();
        journal.entryDays.append(day);
        const QDate date = day.toLocalTime().date();
        // Without an entry today the streak is counted from yesterday.
        if (wanted == today && date < today)
            wanted = today.addDays(-1);
        if (date == wanted)
            wanted = wanted.addDays(-1);
        // Rows come latest first; a day of margin for a clock turned back over midnight.
        return date.isValid() && date >= wanted.addDays(-2);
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
    readEntries(context, journal, now);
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
