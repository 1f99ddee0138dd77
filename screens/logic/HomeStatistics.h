#pragma once

#include "screens/logic/CoreStats.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QUuid>

// The home screen's numbers, worked out from the journal. Reading every closed day's items is the
// costly part over a journal of years, so the home screen works them out when the journal changes or
// the day turns, never while painting.
namespace HomeStatistics {

// How far past the start of the current week a completion still counts in "This week".
constexpr int kThisWeekHorizonYears = 1;

// A closed day (a day record) as the numbers need it: its day as stored and how many of its items
// were done.
struct ClosedDay {
    QDateTime day;
    int done = 0;
};

// A to-do as the numbers need it.
struct TodoFacts {
    QDateTime day;
    bool done = false;
    QUuid id;
};

// The start of the local week holding `now`, weeks starting on `firstDay`.
QDateTime startOfLocalWeek(const QDateTime& now, Qt::DayOfWeek firstDay);

// A completion counts once, on the day its to-do is dated: through the closed day of that day when
// there is one, else through the to-do being done. `entryDays` are the entries' days as stored, in
// any order; `sent` holds the to-do ids (todoKey text) whose brief was handed over. "This week" also
// counts completions dated after the current week, up to a year on: a to-do dated further ahead (a
// placeholder far in the future, the year 9999) is no completion of this week. Entry days before year 1
// are not real days and are left out of `since` and the day number.
CoreStats coreStats(const QList<QDateTime>& entryDays, const QList<TodoFacts>& todos,
                    const QList<ClosedDay>& closedDays, const QSet<QString>& sent, const QDateTime& now,
                    Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek());

// Consecutive local days with an entry, counted back from today, or from yesterday while today has
// none; several entries on one day count once.
int streak(const QList<QDateTime>& entryDays, const QDateTime& now);

// Local days from the oldest entry's to today, today included; 1 without entries, and never below 1
// (an oldest entry dated after today is still day 1).
int dayNumber(const QList<QDateTime>& entryDays, const QDateTime& now);

// "Day 12  ·  3-day streak  ·  Quiet Sunday": the newest entry's title only when it has one.
QString greetingSubtitle(const CoreStats& stats, const QString& newestTitle);

} // namespace HomeStatistics
