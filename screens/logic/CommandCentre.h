#pragma once

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <optional>

class Entity;
class Signal;
class TodoItem;

namespace store {
class Context;
}

// What the home screen hands its panels, apart from its widgets: today's queue and its selection,
// the open loops, the people and projects, and the to-dos the owner sorting sends.
namespace CommandCentre {

// The to-dos, in the order given, whose day is exactly the start of `now`'s local day: the same rule
// the top bar counts ready briefs by, so the two never disagree about what "today" holds.
QList<TodoItem*> todayTodos(const QList<TodoItem*>& todos, const QDateTime& now);

// The picked to-do while it is among today's (done or not); else the first open one of today;
// nullptr when there is none.
TodoItem* selectedTodo(const QList<TodoItem*>& today, const std::optional<QUuid>& selectedID);

// The ids of `todos` in their order: what restarts the owner sorting when it changes.
QList<QUuid> idsOf(const QList<TodoItem*>& todos);

// The open to-dos dated today or later, in the order given: what the owner sorting sends. Open
// to-dos of earlier days are never sent.
QList<TodoItem*> openFromToday(const QList<TodoItem*>& todos, const QDateTime& now);

// The loops the people and loops panel is given, newest first (equal times in store order): of
// `candidates`, every proposed loop and every parked one whose follow-up date has come (a parked loop
// without a date waits for ever). Loops of any other status and signals of other kinds are left out.
QList<Signal*> openLoops(const QList<Signal*>& candidates, const QDateTime& now);

// What the home screen gives openLoops(): of the proposed loops and of the parked ones due at `now`, the
// newest `perStatus` of each, read through the signals' index on status and creation, pending changes
// included. openLoops() lists them first as it lists every signal. Throws store::StoreError when the
// store cannot be read.
QList<Signal*> loopCandidates(store::Context& context, const QDateTime& now, qsizetype perStatus);

// The entities of `kindRaw` ("person" or "project"), in the order given.
QList<Entity*> ofKind(const QList<Entity*>& entities, const QString& kindRaw);

} // namespace CommandCentre
