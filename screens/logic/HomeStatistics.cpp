#include "screens/logic/HomeStatistics.h"

#include "features/MacAI.h"
#include "model/LocalDay.h"

#include <QStringList>
#include <algorithm>

namespace HomeStatistics {

namespace {

QDate localDate(const QDateTime& moment)
{
    return moment.toLocalTime().date();
}

std::optional<QDateTime> oldest(const QList<QDateTime>& days)
{
    if (days.isEmpty())
        return std::nullopt;
    return *std::min_element(days.begin(), days.end());
}

} // namespace

QDateTime startOfLocalWeek(const QDateTime& now, Qt::DayOfWeek firstDay)
{
    const QDate today = localDate(now);
    const int back = (today.dayOfWeek() - int(firstDay) + 7) % 7;
    return today.addDays(-back).startOfDay(Qt::LocalTime);
}

CoreStats coreStats(const QList<QDateTime>& entryDays, const QList<TodoFacts>& todos,
                    const QList<ClosedDay>& closedDays, const QSet<QString>& sent, const QDateTime& now,
                    Qt::DayOfWeek firstDay)
{
    CoreStats stats;
    // Compared as instants: comparing a stored (UTC) date with a local one converts the local one again
    // on every comparison, and each conversion asks the C library for the time zone.
    const qint64 weekStart = startOfLocalWeek(now, firstDay).toMSecsSinceEpoch();
    const qint64 today = startOfLocalDay(now).toMSecsSinceEpoch();

    // Days are compared as the exact dates stored, as the records and to-dos both hold the start of
    // their day.
    QSet<qint64> closed;
    closed.reserve(closedDays.size());
    for (const ClosedDay& closedDay : closedDays) {
        const qint64 day = closedDay.day.toMSecsSinceEpoch();
        closed.insert(day);
        stats.lifetime += closedDay.done;
        if (day >= weekStart)
            stats.thisWeek += closedDay.done;
    }

    for (const TodoFacts& todo : todos) {
        const qint64 day = todo.day.toMSecsSinceEpoch();
        if (!todo.done) {
            if (day == today)
                ++stats.totalToday;
            continue;
        }
        if (day == today) {
            ++stats.totalToday;
            ++stats.doneToday;
        }
        if (!sent.isEmpty() && sent.contains(MacAI::todoKey(todo.id)))
            ++stats.withClaude;
        if (closed.contains(day))
            continue;
        ++stats.lifetime;
        if (day >= weekStart)
            ++stats.thisWeek;
    }

    stats.since = oldest(entryDays);
    stats.streak = streak(entryDays, now);
    stats.dayNumber = dayNumber(entryDays, now);
    return stats;
}

int streak(const QList<QDateTime>& entryDays, const QDateTime& now)
{
    QSet<QDate> journalled;
    journalled.reserve(entryDays.size());
    for (const QDateTime& entryDay : entryDays)
        journalled.insert(localDate(entryDay));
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

int dayNumber(const QList<QDateTime>& entryDays, const QDateTime& now)
{
    const std::optional<QDateTime> first = oldest(entryDays);
    if (!first)
        return 1;
    const qint64 days = localDate(*first).daysTo(localDate(now));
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
