/*
 * Finds the entry that last mentioned a person, and ranks people by its day. There are two routes
 * to it: latestEntry() walks one person's tags through their records, while lastMentions() makes
 * two passes over the store and fills a hash by record key. Both forms of topPeople() end in the
 * one that takes such a hash, so the ranking rule is in one place. The loop lines and the hint use
 * only the lists they are given.
 */
#include "screens/logic/PeopleLoops.h"

#include "model/Entity.h"
#include "model/Signal.h"
#include "platform/store/Aggregate.h"
#include "platform/store/Context.h"
#include "platform/store/ValueCoding.h"

#include <algorithm>

namespace PeopleLoops {

namespace {

constexpr qsizetype kPeopleShown = 3;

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
        // The first entry is taken whatever its day; after it only a later day wins, so days 3, 5,
        // 5 leave the first 5.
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
    // The distant past stands in for no entry, so that a caller can compare the result as a plain
    // date.
    return entry ? entry->day() : store::distantPast();
}

std::optional<QString> lastEntryTitle(const Entity& person)
{
    if (const Entry* entry = latestEntry(person))
        return entry->title();
    return std::nullopt;
}

QHash<qint64, LastMention> lastMentions(store::Context& context, const std::function<bool()>& going)
{
    // Rows between two calls of `going`. The count runs on across both passes, and once stopped
    // neither the count nor `going` is touched again.
    constexpr int kAskEvery = 1024;
    int rows = 0;
    bool stopped = false;
    const auto stop = [&] {
        stopped = stopped || (going && ++rows % kAskEvery == 0 && !going());
        return stopped;
    };
    QHash<qint64, qint64> days; // entry key to its day in milliseconds
    // Counted first so that the hash is given its room once rather than growing while it fills.
    days.reserve(qsizetype(store::Aggregate(context, Entry::entityDescription()->name).count()));
    // In the order of the day's index, which holds every key and day: the entries' rows stay unread.
    store::Aggregate(context, Entry::entityDescription()->name)
        .visit(QStringLiteral("day"), true, [&](qint64 key, const QVariant& day) {
            days.insert(key, day.toDateTime().toMSecsSinceEpoch());
            return !stop();
        });
    QHash<qint64, std::pair<qint64, qint64>> latest; // entity key to the day and key of its entry
    // Tags come in key order, the order of an entity's mentions: only a strictly later day displaces
    // the mention found so far.
    context.scan(Tag::entityDescription()->name, {QStringLiteral("linkedEntity"), QStringLiteral("entry")},
                 [&](qint64, const QVariantList& values) {
                     // This callback returns nothing, so a stop cannot end the scan: the remaining
                     // tags pass through here without effect. After a stop in the first pass no
                     // tag gets further than this, and the result is empty.
                     if (stop() || values[0].isNull() || values[1].isNull())
                         return;
                     const qint64 entry = values[1].toLongLong();
                     const auto day = days.constFind(entry);
                     if (day == days.cend())
                         return;
                     const qint64 entity = values[0].toLongLong();
                     const auto found = latest.find(entity);
                     // Tags with days 5, 9, 9 insert the first, replace it with the second and
                     // leave the third out.
                     if (found == latest.end())
                         latest.insert(entity, {*day, entry});
                     else if (*day > found->first)
                         *found = {*day, entry};
                 });
    QHash<qint64, LastMention> mentions;
    mentions.reserve(latest.size());
    for (auto it = latest.cbegin(); it != latest.cend(); ++it)
        mentions.insert(it.key(),
                        LastMention{QDateTime::fromMSecsSinceEpoch(it->first, Qt::UTC), it->second});
    return mentions;
}

QList<Entity*> topPeople(const QList<Entity*>& people)
{
    QHash<qint64, LastMention> mentions;
    for (Entity* person : people) {
        // Someone never mentioned gets no item; the other form gives them the distant past. The
        // entry key is left at 0 because the ranking reads only the day.
        if (const Entry* entry = latestEntry(*person))
            mentions.insert(person->persistentIdentifier().key, {entry->day(), 0});
    }
    return topPeople(people, mentions);
}

QList<Entity*> topPeople(const QList<Entity*>& people, const QHash<qint64, LastMention>& mentions)
{
    QList<std::pair<QDateTime, Entity*>> keyed;
    keyed.reserve(people.size());
    for (Entity* person : people) {
        const auto found = mentions.constFind(person->persistentIdentifier().key);
        keyed.append({found == mentions.cend() ? store::distantPast() : found->day, person});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Entity*> top;
    // The first bound covers lists of fewer than three people, which come back whole.
    for (qsizetype i = 0; i < keyed.size() && i < kPeopleShown; ++i)
        top.append(keyed[i].second);
    return top;
}

QStringList loopLines(const QList<Signal*>& loops)
{
    QStringList lines;
    // Takes the loops from the front as given, so the caller has to put the newest first.
    for (qsizetype i = 0; i < loops.size() && i < kLoopsShown; ++i)
        lines << QStringLiteral("Loop · ") + loops[i]->textStart(QStringLiteral("text"), kLoopTextShown);
    return lines;
}

bool showsHint(const QList<Entity*>& people, const QList<Signal*>& loops)
{
    return people.isEmpty() && loops.isEmpty();
}

} // namespace PeopleLoops
