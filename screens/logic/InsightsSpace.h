#pragma once

#include "model/ScoreDimension.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

class Entry;
class Insight;
class TodoItem;
class QUuid;

namespace store {
class Context;
}

// What the insights space reads out of the journal: the entries of the last 30 days, which of the
// phone's insights to show and in what order, each dimension's scores, and the habit to-do an
// insight turns into.
namespace InsightsSpace {

constexpr int kWindowDays = 30;
constexpr int kSnoozeDays = 7;
// Rows of "Also this month": the insights after the top one.
constexpr qsizetype kMoreInsights = 5;

// The dimensions that get a score card, in card order; confidence and control have none.
constexpr std::array<ScoreDimension, 6> kCardDimensions{
    ScoreDimension::Happiness,  ScoreDimension::Energy, ScoreDimension::Clarity,
    ScoreDimension::Motivation, ScoreDimension::Stress, ScoreDimension::Connection,
};

// Of `entries`, oldest first, those whose day is at or after `now` less 30 calendar days (clock time
// kept, so an entry stored at midnight leaves the window as the clock passes midnight), oldest first.
// Reads only the days of the window and the one before it, however long the journal.
QList<Entry*> recentEntries(const QList<Entry*>& entries, const QDateTime& now);
// The first moment of that window: kWindowDays before `now`, or `now` where that is no date.
QDateTime windowStart(const QDateTime& now);
// The keys of the entries recentEntries() keeps, oldest first, read from the store's index on their day
// (pending changes included) instead of from every entry. Throws store::StoreError.
QList<qint64> recentEntryKeys(store::Context& context, const QDateTime& now);
// Whether a to-do with that id exists, and the key of the to-do last in the to-do order (none without
// to-dos); read without making every to-do. Throw store::StoreError.
bool todoExists(store::Context& context, const QUuid& id);
std::optional<qint64> lastTodoInOrder(store::Context& context);

// "// last 30 days · 12 entries": plural for every count.
QString windowCaption(qsizetype entries);

// How strongly an insight asks for attention: the size of its difference less one point per "not
// useful" vote. May be negative; it only orders. Averages off the 0 to 10 scale make no difference.
double rank(const Insight& insight);

// The insights to show, highest rank first, equal ranks in the order given: "active" ones, and
// "snoozed" ones whose snoozedUntil is strictly before `now` (without a date a snooze never ends).
// An insight without a headline is left out; an empty headline counts as one.
QList<Insight*> visibleInsights(const QList<Insight*>& insights, const QDateTime& now);

// For each of `dimensions`, the score value of each entry that has one on the 0 to 10 scale, in entry
// order. Each entry's scores are read once for all of them.
QList<QList<qint64>> series(const QList<Entry*>& entries, const QList<ScoreDimension>& dimensions);

// avgWith - avgWithout as "+1.5", "+0.0" or "-1.5"; "–" when either average is off the 0 to 10
// scale (and it then neither rises nor falls: it reads as a rise).
QString differenceText(const Insight& insight);
// Whether the difference shows as a rise (cyan) rather than a fall (accent).
bool differenceRises(const Insight& insight);

// "// 14 sessions": plural for every count.
QString sampleCaption(qint64 sampleSize);
// The insight's dimension label in capitals ("STRESS"); empty when scoreTypeRaw names no dimension.
QString dimensionCaption(const Insight& insight);
// An average as shown on the panel's tiles: "%.1f", or "–" off the 0 to 10 scale.
QString averageText(double average);

// Whether the to-do the insight was turned into is still among `todos`.
bool hasTodo(const Insight& insight, const QList<TodoItem*>& todos);

// The habit to-do an insight becomes, not yet inserted: titled by its action, else its headline
// (blank texts count as absent), else "New habit"; from the insight, dated today, last in the
// to-do order (1 more than the largest sortOrder of `todos`, 1 for none), linked back by insightID,
// with the suggested times a week as its weekly target when there is one.
TodoItem* habitTodoFrom(const Insight& insight, const QList<TodoItem*>& todos, const QDateTime& now);

} // namespace InsightsSpace
