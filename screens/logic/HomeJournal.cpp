#include "screens/logic/HomeJournal.h"

#include "features/MacAI.h"
#include "model/DayRecord.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/store/Aggregate.h"
#include "platform/store/Context.h"
#include "platform/store/GroupCount.h"
#include "platform/store/Selection.h"
#include "platform/store/ValueCoding.h"

#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString kDay = QStringLiteral("day");

void readEntries(store::Context& context, HomeJournal& journal, const QDateTime& now)
{
    const QString entity = Entry::entityDescription()->name;
    const store::Aggregate entries(context, entity);
    const QList<qint64> newest = entries.keys({{kDay, false}}, 1);
    if (!newest.isEmpty())
        journal.newestEntry = newest.first();
    const QVariant oldest =
        store::Aggregate(context, entity,
                         {{kDay, store::Condition::Op::GreaterOrEqual, store::distantPast()}})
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

// The closed days and to-dos dated from the start of the week to the horizon of "This week".
void readThisWeek(store::Context& context, HomeJournal& journal, const QDateTime& now, Qt::DayOfWeek firstDay)
{
    const QDateTime weekStart = HomeStatistics::startOfLocalWeek(now, firstDay);
    const QList<store::Condition> inRange{
        {kDay, store::Condition::Op::GreaterOrEqual, weekStart},
        {kDay, store::Condition::Op::Less, weekStart.addYears(HomeStatistics::kThisWeekHorizonYears)}};
    store::Selection(context, DayRecord::entityDescription()->name, inRange)
        .read({kDay, QStringLiteral("items")}, [&](qint64, const QVariantList& values) {
            journal.closedDays.append(HomeStatistics::ClosedDay{
                values[0].toDateTime(), HomeJournal::doneCount(values[1].toJsonArray())});
        });
    store::Selection(context, TodoItem::entityDescription()->name, inRange)
        .read({kDay, QStringLiteral("completedAt"), QStringLiteral("id")},
              [&](qint64, const QVariantList& values) {
                  // Done exactly when completedAt holds a date, as TodoItem::isDone.
                  journal.todos.append(HomeStatistics::TodoFacts{values[0].toDateTime(), values[1].isValid(),
                                                                 values[2].toUuid()});
              });
}

void readTodos(store::Context& context, HomeJournal& journal, const QDateTime& now)
{
    const QString entity = TodoItem::entityDescription()->name;
    const QString project = QStringLiteral("project");
    // In the day's order, which the index on the days gives, then in key order.
    journal.fromToday = store::Aggregate(context, entity,
                                         {{kDay, store::Condition::Op::GreaterOrEqual, startOfLocalDay(now)}})
                            .keys({{kDay, true}});
    std::sort(journal.fromToday.begin(), journal.fromToday.end());
    // The title tells who can do an open to-do; a done one counts only towards its project's total. The
    // open ones are found through the index on completedAt.
    QHash<qint64, qint64> open;
    store::Selection(context, entity,
                     {{QStringLiteral("completedAt"), store::Condition::Op::IsNull, {}},
                      {project, store::Condition::Op::IsNotNull, {}}})
        .read({project, QStringLiteral("id"), QStringLiteral("title")}, [&](qint64,
                                                                            const QVariantList& values) {
            const qint64 key = values[0].toLongLong();
            journal.projectTodos.append(ProjectTodo{key, false, values[1].toUuid(), values[2].toString()});
            ++open[key];
        });
    // Every to-do of each project, counted from the index on the projects alone; less the open ones.
    for (const auto& [key, count] : store::GroupCount(context, entity).by(project)) {
        const qint64 done = count - open.value(key.toLongLong());
        if (done > 0)
            journal.projectDone.insert(key.toLongLong(), done);
    }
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

HomeJournal HomeJournal::read(store::Context& context, const QDateTime& now, Qt::DayOfWeek firstDay)
{
    HomeJournal journal;
    readEntries(context, journal, now);
    readThisWeek(context, journal, now, firstDay);
    readTodos(context, journal, now);
    // Kept by the home screen between refreshes: without the room the list grew into.
    journal.projectTodos.squeeze();
    return journal;
}

int HomeJournal::withClaude(store::Context& context, const QSet<QString>& sent)
{
    const QString entity = TodoItem::entityDescription()->name;
    qint64 count = 0;
    for (const QString& key : sent) {
        const QUuid id(key);
        // Only a key as todoKey writes it names a to-do.
        if (id.isNull() || MacAI::todoKey(id) != key)
            continue;
        count += store::Aggregate(context, entity,
                                  {{QStringLiteral("id"), store::Condition::Op::Equal, id},
                                   {QStringLiteral("completedAt"), store::Condition::Op::IsNotNull, {}}})
                     .count();
    }
    return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

namespace {

// Thrown from inside a scan to leave it when the count is no longer wanted.
struct HomeJournalStopped {};

} // namespace

std::optional<int> HomeJournal::lifetime(store::Context& context, const std::function<bool()>& going)
{
    constexpr int kAskEvery = 1024;
    int rows = 0;
    const auto ask = [&] {
        if (going && ++rows % kAskEvery == 0 && !going())
            throw HomeJournalStopped{};
    };
    QList<HomeStatistics::ClosedDay> closedDays;
    QList<HomeStatistics::TodoFacts> todos;
    try {
        context.scan(DayRecord::entityDescription()->name, {kDay, QStringLiteral("items")},
                     [&](qint64, const QVariantList& values) {
                         ask();
                         closedDays.append(HomeStatistics::ClosedDay{values[0].toDateTime(),
                                                                     doneCount(values[1].toJsonArray())});
                     });
        context.scan(TodoItem::entityDescription()->name, {kDay, QStringLiteral("completedAt")},
                     [&](qint64, const QVariantList& values) {
                         ask();
                         // Only done ones count; an open one changes nothing here.
                         if (values[1].isValid())
                             todos.append(HomeStatistics::TodoFacts{values[0].toDateTime(), true, {}});
                     });
    } catch (const HomeJournalStopped&) {
        return std::nullopt;
    }
    return HomeStatistics::coreStats({}, todos, closedDays, {}, QDateTime::currentDateTime()).lifetime;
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
