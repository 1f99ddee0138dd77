#pragma once

#include "screens/logic/CoreStats.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

class DayRecord;
class Entry;
class TodoItem;

// The home screen's numbers, worked out from the journal. Reading every closed day's items is the
// costly part over a journal of years, so the home screen works them out when the journal changes or
// the day turns, never while painting.
namespace HomeStatistics {

// The start of the local week holding `now`, weeks starting on `firstDay`.
QDateTime startOfLocalWeek(const QDateTime& now, Qt::DayOfWeek firstDay);

// A completion counts once, on the day its to-do is dated: through the items of that day's record
// when the day is closed, else through the to-do's completedAt. `entries` come newest first; `sent`
// holds the to-do ids (todoKey text) whose brief was handed over. "This week" has no upper bound:
// completions dated after the current week count too.
CoreStats coreStats(const QList<Entry*>& entries, const QList<TodoItem*>& todos,
                    const QList<DayRecord*>& records, const QSet<QString>& sent, const QDateTime& now,
                    Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek());

// Consecutive local days with an entry, counted back from today, or from yesterday while today has
// none; several entries on one day count once.
int streak(const QList<Entry*>& entries, const QDateTime& now);

// Local days from the oldest entry's (the last of `entries`) to today, today included; 1 without
// entries, and never below 1 (an oldest entry dated after today is still day 1).
int dayNumber(const QList<Entry*>& entries, const QDateTime& now);

// "Day 12  ·  3-day streak  ·  Quiet Sunday": the newest entry's title only when it has one.
QString greetingSubtitle(const CoreStats& stats, const QString& newestTitle);

} // namespace HomeStatistics
