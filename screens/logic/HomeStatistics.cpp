#include "screens/logic/HomeStatistics.h"

#include "features/MacAI.h"
#include "model/LocalDay.h"
#include "platform/store/ValueCoding.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace HomeStatistics {

namespace {

QDate localDate(const QDateTime& moment)
{
    return moment.toLocalTime().date();
}

// Anything before the store's "no date" value is not a real day.
bool isRealDay(const QDateTime& day)
{
    return day.isValid() && day.toMSecsSinceEpoch() >= store::kDistantPastMSecs;
}

// The oldest of the days a journal can hold; days before year 1 are left out as if not there.
std::optional<QDateTime> oldest(const QList<QDateTime>& days)
{
    std::optional<QDateTime> found;
    for (const QDateTime& day : days) {
        if (isRealDay(day) && (!found || day < *found))
            found = day;
    }
    return found;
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
    const QDateTime weekStartDay = startOfLocalWeek(now, firstDay);
    const qint64 weekStart = weekStartDay.toMSecsSinceEpoch();
    const qint64 weekHorizon = weekStartDay.addYears(kThisWeekHorizonYears).toMSecsSinceEpoch();
    const auto inThisWeek = [&](qint64 day) { return day >= weekStart && day < weekHorizon; };
    const qint64 today = startOfLocalDay(now).toMSecsSinceEpoch();

    // Days are compared as the exact dates stored, as the records and to-dos both hold the start of
    // their day.
    qint64 lifetime = 0;
    QSet<qint64> closed;
    closed.reserve(closedDays.size());
    for (const ClosedDay& closedDay : closedDays) {
        const qint64 day = closedDay.day.toMSecsSinceEpoch();
        closed.insert(day);
        lifetime += closedDay.done;
        if (inThisWeek(day))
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
        ++lifetime;
        if (inThisWeek(day))
            ++stats.thisWeek;
    }

    stats.lifetime = int(std::min<qint64>(lifetime, std::numeric_limits<int>::max()));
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
    return int(std::clamp<qint64>(days + 1, 1, std::numeric_limits<int>::max()));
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
