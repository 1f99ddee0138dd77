#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Entity;
class Signal;

namespace store {
class Context;
}

// What the people and loops panel shows: the people mentioned most recently and the first open loops.
namespace PeopleLoops {

// The latest day of the entries that mention the person; the distant past when none does.
QDateTime lastMention(const Entity& person);

// The title of the entry with the latest day among those that mention the person (of equal days, the
// one whose mention came first); nothing when no entry mentions them.
std::optional<QString> lastEntryTitle(const Entity& person);

// The entry a person or project was mentioned in last, as lastMention() and lastEntryTitle() pick it.
struct LastMention {
    QDateTime day;
    qint64 entry = 0; // the entry record's key
};

// Every mentioned person's and project's last mention, by the entity's record key, from two reads of
// the store (the tags' links, the entries' days from their index) without making records. Pending
// changes included.
// Throws store::StoreError when the store cannot be read.
QHash<qint64, LastMention> lastMentions(store::Context& context);

// The three people mentioned last, latest first; equal last mentions (the never mentioned among them)
// keep the order given.
QList<Entity*> topPeople(const QList<Entity*>& people);
// The same, with the last mentions read by lastMentions().
QList<Entity*> topPeople(const QList<Entity*>& people, const QHash<qint64, LastMention>& mentions);

// "Loop · " and the text of each of the first two loops.
QStringList loopLines(const QList<Signal*>& loops);

// The hint shows only when there is neither a person nor a loop to show.
bool showsHint(const QList<Entity*>& people, const QList<Signal*>& loops);

} // namespace PeopleLoops
