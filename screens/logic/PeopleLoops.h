#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Entity;
class Signal;

// What the people and loops panel shows: the people mentioned most recently and the first open loops.
namespace PeopleLoops {

// The latest day of the entries that mention the person; the distant past when none does.
QDateTime lastMention(const Entity& person);

// The title of the entry with the latest day among those that mention the person (of equal days, the
// one whose mention came first); nothing when no entry mentions them.
std::optional<QString> lastEntryTitle(const Entity& person);

// The three people mentioned last, latest first; equal last mentions (the never mentioned among them)
// keep the order given.
QList<Entity*> topPeople(const QList<Entity*>& people);

// "Loop · " and the text of each of the first two loops.
QStringList loopLines(const QList<Signal*>& loops);

// The hint shows only when there is neither a person nor a loop to show.
bool showsHint(const QList<Entity*>& people, const QList<Signal*>& loops);

} // namespace PeopleLoops
