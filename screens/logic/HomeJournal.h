#pragma once

#include "screens/logic/HomeStatistics.h"
#include "screens/logic/ProjectRows.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QLocale>
#include <QSet>
#include <functional>
#include <optional>

namespace store {
class Context;
}

// What the home screen's numbers, its newest entry and its panels are worked out from, read from the
// store without making records and without reading the whole journal: over a journal of years,
// holding or even visiting every entry, closed day and to-do would hold up the screen. What is read
// goes through the indexes on the days, the to-dos' ids and their projects, only as far as the figures
// need; the one figure that needs all of the journal (lifetime) is read apart, off the main thread
// (HomeStatisticsWorker).
struct HomeJournal {
    // The entries' days the figures are worked out from, without reading every entry: the oldest real
    // day (year 1 or later; the distant past when a day was lost, as the entry reads it), then the days
    // up to today, latest first, as far back as the streak goes and a little more. HomeStatistics gives the
    // same since, day number and streak for them as for every entry's day.
    QList<QDateTime> entryDays;
    // The key of the entry a fetch sorted by day, newest first, lists first: the newest day, and of
    // entries on one day the one with the smallest key (the sort is stable over key order).
    std::optional<qint64> newestEntry;
    // The closed days and to-dos that today's and this week's figures count, in key order: those dated
    // from the start of the current week to HomeStatistics' horizon a year on. HomeStatistics::coreStats
    // gives the same doneToday, totalToday and thisWeek for them as for every one.
    QList<HomeStatistics::ClosedDay> closedDays;
    QList<HomeStatistics::TodoFacts> todos;
    // The open to-dos that have a project, in key order, with their titles.
    QList<ProjectTodo> projectTodos;
    // How many done to-dos each project has, by the key of its record.
    QHash<qint64, qint64> projectDone;
    // The keys of the to-dos dated on the local day of `now` or later, in key order.
    QList<qint64> fromToday;

    // Reads the context's entries, day records and to-dos, pending changes included, weeks starting on
    // `firstDay`. Throws store::StoreError when the store cannot be read.
    static HomeJournal read(store::Context& context, const QDateTime& now,
                            Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek());
    // What read() gives, kept beside the context from one call to the next until an entry, a day record
    // or a to-do is inserted, changed or removed on it, or the local day of `now` differs: a home
    // screen built again (a person coming back to it) does not read years of journal again. Throws
    // like read().
    static HomeJournal readKept(store::Context& context, const QDateTime& now);

    // The done to-dos whose id is in `sent` (todoKey texts), counted through the index on the ids, as
    // HomeStatistics::coreStats counts withClaude over every to-do. Throws like read().
    static int withClaude(store::Context& context, const QSet<QString>& sent);
    // Completions of all time, as HomeStatistics::coreStats counts them over every closed day and
    // to-do: reads all of them, so it is for a context off the main thread. `going` is asked between
    // rows; when it returns false the count stops and gives nothing. Throws like read().
    static std::optional<int> lifetime(store::Context& context, const std::function<bool()>& going = {});

    // How many of a day record's items (in stored form, as a scan gives them) were done, counted as
    // DayRecord::items() reads them: an item that cannot be read spoils the whole list, which then
    // counts nothing.
    static int doneCount(const QJsonArray& items);
};
