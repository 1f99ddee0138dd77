#pragma once

#include "screens/logic/HomeStatistics.h"
#include "screens/logic/ProjectRows.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <optional>

namespace store {
class Context;
}

// What the home screen's numbers and its newest entry are worked out from, read from the store
// without making records: over a journal of years, holding every entry (with its text) and every
// closed day only to count them would keep megabytes in memory. The entries are read through the
// index on their day, only as far as the figures need.
struct HomeJournal {
    // The entries' days the figures are worked out from, without reading every entry: the oldest real
    // day (year 1 or later; the distant past when a day was lost, as the entry reads it), then the days
    // up to today, latest first, as far back as the streak goes and a little more. HomeStatistics gives the
    // same since, day number and streak for them as for every entry's day.
    QList<QDateTime> entryDays;
    // The key of the entry a fetch sorted by day, newest first, lists first: the newest day, and of
    // entries on one day the one with the smallest key (the sort is stable over key order).
    std::optional<qint64> newestEntry;
    QList<HomeStatistics::ClosedDay> closedDays;
    QList<HomeStatistics::TodoFacts> todos;
    // The to-dos that have a project, in key order; a done one without its title.
    QList<ProjectTodo> projectTodos;
    // The keys of the to-dos dated on the local day of `now` or later, in key order.
    QList<qint64> fromToday;

    // Reads the context's entries, day records and to-dos, pending changes included. Throws
    // store::StoreError when the store cannot be read.
    static HomeJournal read(store::Context& context, const QDateTime& now);
    // What read() gives, kept beside the context from one call to the next until an entry, a day record
    // or a to-do is inserted, changed or removed on it, or the local day of `now` differs: a home
    // screen built again (a person coming back to it) does not read years of journal again. Throws
    // like read().
    static HomeJournal readKept(store::Context& context, const QDateTime& now);

    // How many of a day record's items (in stored form, as a scan gives them) were done, counted as
    // DayRecord::items() reads them: an item that cannot be read spoils the whole list, which then
    // counts nothing.
    static int doneCount(const QJsonArray& items);
};
