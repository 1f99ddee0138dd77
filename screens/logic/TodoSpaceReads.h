#pragma once

#include "screens/logic/TodoSpace.h"

#include <QDateTime>
#include <QList>

class Entry;
class TodoItem;

namespace store {
class Context;
}

// What the To-do space reads from the store: for each part it shows, only the to-dos that part lists
// (made as records) and figures read with SQL for the rest, never every to-do. Each gives what the
// matching TodoSpace function gives over every to-do in sortOrder, pending changes included.
// `today` is the start of the current local day. Throw store::StoreError.
namespace TodoSpaceReads {

// Every to-do of today in sortOrder, whatever its owner: todayList() and nextTodaySortOrder() take it.
QList<TodoItem*> today(store::Context& context, const QDateTime& today);

// The upcoming list's first `shown` to-dos, and how many it has in all.
struct Upcoming {
    QList<TodoItem*> first;
    qint64 count = 0;
};
Upcoming upcoming(store::Context& context, const QDateTime& today,
                  qsizetype shown = TodoSpace::kUpcomingShown);

// The last seven days' bars, from the completions of those days alone.
QList<TodoSpace::WeekBar> weekBars(store::Context& context, const QDateTime& today);

// What the owner sorting sends: the open to-dos of today and later days, in sortOrder.
QList<TodoItem*> classifyInput(store::Context& context, const QDateTime& today);

// The entry of the latest day (of equal days, the first stored); nullptr without entries.
Entry* newestEntry(store::Context& context);

} // namespace TodoSpaceReads
