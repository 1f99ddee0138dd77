#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Entity;
class Signal;

namespace store {
class Context;
}

// What the people and loops panel shows: the people mentioned most recently and the first open loops.
namespace PeopleLoops {

// How many open loops the panel lists, newest first.
constexpr qsizetype kLoopsShown = 2;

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
// changes included. Reads every entry's day and every tag, so the home screen reads it off the main
// thread; `going` is asked between rows, and when it returns false the read stops and gives what it
// found so far. Throws store::StoreError when the store cannot be read.
QHash<qint64, LastMention> lastMentions(store::Context& context, const std::function<bool()>& going = {});

// The three people mentioned last, latest first; equal last mentions (the never mentioned among them)
// keep the order given.
QList<Entity*> topPeople(const QList<Entity*>& people);
// The same, with the last mentions read by lastMentions().
QList<Entity*> topPeople(const QList<Entity*>& people, const QHash<qint64, LastMention>& mentions);

// How much of a loop's text its line is given: more than its one clamped line measures or shows, and
// no more of a long text read from the store.
constexpr qsizetype kLoopTextShown = 4096;

// "Loop · " and the text of each of the first two loops, up to kLoopTextShown characters of it.
QStringList loopLines(const QList<Signal*>& loops);

// The hint shows only when there is neither a person nor a loop to show.
bool showsHint(const QList<Entity*>& people, const QList<Signal*>& loops);

} // namespace PeopleLoops
