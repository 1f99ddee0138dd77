#include "screens/logic/PeopleLoops.h"

#include "model/Entity.h"
#include "model/Signal.h"
#include "platform/store/ValueCoding.h"

#include <algorithm>

namespace PeopleLoops {

namespace {

constexpr qsizetype kPeopleShown = 3;
constexpr qsizetype kLoopsShown = 2;

// The mentioning entry with the latest day, the first one met on a tie; nullptr for none.
const Entry* latestEntry(const Entity& person)
{
    const Entry* latest = nullptr;
    QDateTime latestDay;
    for (const Tag* tag : person.linkedTags()) {
        const Entry* entry = tag->entry();
        if (!entry)
            continue;
        const QDateTime day = entry->day();
        if (!latest || day > latestDay) {
            latest = entry;
            latestDay = day;
        }
    }
    return latest;
}

} // namespace

QDateTime lastMention(const Entity& person)
{
    const Entry* entry = latestEntry(person);
    return entry ? entry->day() : store::distantPast();
}

std::optional<QString> lastEntryTitle(const Entity& person)
{
    if (const Entry* entry = latestEntry(person))
        return entry->title();
    return std::nullopt;
}

QList<Entity*> topPeople(const QList<Entity*>& people)
{
    // Each person's mentions are read once, not at every comparison.
    QList<std::pair<QDateTime, Entity*>> keyed;
    keyed.reserve(people.size());
    for (Entity* person : people)
        keyed.append({lastMention(*person), person});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Entity*> top;
    for (qsizetype i = 0; i < keyed.size() && i < kPeopleShown; ++i)
        top.append(keyed[i].second);
    return top;
}

QStringList loopLines(const QList<Signal*>& loops)
{
    QStringList lines;
    for (qsizetype i = 0; i < loops.size() && i < kLoopsShown; ++i)
        lines << QStringLiteral("Loop · ") + loops[i]->text();
    return lines;
}

bool showsHint(const QList<Entity*>& people, const QList<Signal*>& loops)
{
    return people.isEmpty() && loops.isEmpty();
}

} // namespace PeopleLoops
