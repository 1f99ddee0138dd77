#pragma once

#include <QDate>
#include <QMap>
#include <QString>

namespace store {
class Context;
}

struct SeedOptions {
    quint64 seed = 1;
    // Days of journal, ending with today (at least 1).
    int days = 365;
    // The day the journal ends on; an invalid date means the current local date.
    QDate today;
    // Fresh to-dos written for the last day (beside those carried over and an idea's first step);
    // below 1, as many as the phone writes on a usual morning.
    int todayTodos = 0;
};

struct SeedSummary {
    // Records written, by class name.
    QMap<QString, int> counts;
    int total() const;
};

// Writes the journal the phone would have written over a span of days: entries with sessions, scores,
// mentions, emotions, open loops and notes; people and projects; to-dos of past days (closed into day
// records), today and later; ideas with thoughts; health metrics, gratitude, behaviours, insights,
// wrap-ups, a session dictated on the desktop awaiting the phone, and a few search chunks. Every
// class of the current schema gets records. The same options give the same records, values and
// identifiers included: all chance and every UUID come from the seed, all dates from `today`.
class JournalSeeder {
public:
    // Inserts into the context (which must hold the current schema) and saves once at the end;
    // throws store::StoreError when the save fails.
    static SeedSummary seed(store::Context& context, const SeedOptions& options);
};
