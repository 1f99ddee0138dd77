#pragma once

#include <QDateTime>
#include <optional>

// The home screen's statistics, worked out from the journal by the home screen and shown by the life
// core. A plain value; never stored.
struct CoreStats {
    // Today's to-dos that are done, and all of today's to-dos.
    int doneToday = 0;
    int totalToday = 0;
    // Completions of to-dos dated in the current week, and of all time; the latter is nothing until it
    // has been counted (it reads the whole journal, so the home screen counts it after showing).
    int thisWeek = 0;
    std::optional<int> lifetime;
    // Done to-dos whose brief was handed to the assistant.
    int withClaude = 0;
    // Consecutive days with an entry, counted back from today (or from yesterday while today has none).
    int streak = 0;
    // The day of the oldest entry, as stored; nothing without entries.
    std::optional<QDateTime> since;
    // How many calendar days the journal spans, today included.
    int dayNumber = 1;

    friend bool operator==(const CoreStats&, const CoreStats&) = default;
};
