#include "screens/logic/HomeStatistics.h"

#include "features/MacAI.h"
#include "model/DayRecord.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"

#include <QStringList>
#include <algorithm>

namespace HomeStatistics {

namespace {

QDate localDate(const QDateTime& moment)
{
    return moment.toLocalTime().date();
}

} // namespace

QDateTime startOfLocalWeek(const QDateTime& now, Qt::DayOfWeek firstDay)
{
    const QDate today = localDate(now);
    const int back = (today.dayOfWeek() - int(firstDay) + 7) % 7;
    return today.addDays(-back).startOfDay(Qt::LocalTime);
}

CoreStats coreStats(const QList<Entry*>& entries, const QList<TodoItem*>& todos,
                    const QList<DayRecord*>& records, const QSet<QString>& sent, const QDateTime& now,
                    Qt::DayOfWeek firstDay)
{
    CoreStats stats;
    // Compared as instants: comparing a stored (UTC) date with a local one converts the local one again
    // on every comparison, and each conversion asks the C library for the time zone.
    const qint64 weekStart = startOfLocalWeek(now, firstDay).toMSecsSinceEpoch();
    const qint64 today = startOfLocalDay(now).toMSecsSinceEpoch();

    // Days are compared as the exact dates stored, as the records and to-dos both hold the start of
    // their day.
    QSet<qint64> closedDays;
    closedDays.reserve(records.size());
    for (const DayRecord* record : records) {
        const qint64 day = record->day().toMSecsSinceEpoch();
        closedDays.insert(day);
        int done = 0;
        for (const DayRecordItem& item : record->items())
            done += item.outcome == DayOutcome::Done ? 1 : 0;
        stats.lifetime += done;
        if (day >= weekStart)
            stats.thisWeek += done;
    }

    for (const TodoItem* todo : todos) {
        const qint64 day = todo->day().toMSecsSinceEpoch();
        if (!todo->isDone()) {
            if (day == today)
                ++stats.totalToday;
            continue;
        }
        if (day == today) {
            ++stats.totalToday;
            ++stats.doneToday;
        }
        if (!sent.isEmpty() && sent.contains(MacAI::todoKey(todo->id())))
            ++stats.withClaude;
        if (closedDays.contains(day))
            continue;
        ++stats.lifetime;
        if (day >= weekStart)
            ++stats.thisWeek;
    }

    if (!entries.isEmpty())
        stats.since = entries.last()->day();
    stats.streak = streak(entries, now);
    stats.dayNumber = dayNumber(entries, now);
    return stats;
}

int streak(const QList<Entry*>& entries, const QDateTime& now)
{
    QSet<QDate> journalled;
    journalled.reserve(entries.size());
    for (const Entry* entry : entries)
        journalled.insert(localDate(entry->day()));
    QDate day = localDate(now);
    if (!journalled.contains(day))
        day = day.addDays(-1);
    int count = 0;
    while (journalled.contains(day)) {
        ++count;
        day = day.addDays(-1);
    }
    return count;
}

int dayNumber(const QList<Entry*>& entries, const QDateTime& now)
{
    if (entries.isEmpty())
        return 1;
    const qint64 days = localDate(entries.last()->day()).daysTo(localDate(now));
    return int(std::max<qint64>(days + 1, 1));
}

QString greetingSubtitle(const CoreStats& stats, const QString& newestTitle)
{
    QStringList pieces{QStringLiteral("Day ") + QString::number(stats.dayNumber),
                       QString::number(stats.streak) + QStringLiteral("-day streak")};
    if (!newestTitle.isEmpty())
        pieces.append(newestTitle);
    return pieces.join(QStringLiteral("  \u00B7  "));
}

} // namespace HomeStatistics
