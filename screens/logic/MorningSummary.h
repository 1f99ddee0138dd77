#pragma once

#include "model/ScoreDimension.h"

#include <QList>
#include <QString>
#include <optional>

class Entry;

// How much of the entry's text the panel is given: no more of a long text is read from the store.
constexpr qsizetype kMorningTextShown = 4096;

// What the this-morning panel shows of the newest entry.
struct MorningSummary {
    struct Dial {
        QString label;
        ScoreDimension dimension;
        std::optional<qint64> value; // nothing: the entry has no such score
        friend bool operator==(const Dial&, const Dial&) = default;
    };

    // "// " and the time the entry was made ("// 07:42"); empty without an entry.
    QString meta;
    // The title, or "Untitled" for an empty one (for display only; the entry keeps its title).
    QString title;
    // The text's first kMorningTextShown characters: more than its three clamped lines measure or show.
    QString text;
    // Mood, Energy and Focus; none without an entry.
    QList<Dial> dials;
};

// Reads the entry's title, text, creation time and scores; an empty summary for no entry.
MorningSummary morningSummary(const Entry* entry);

// The entry's score on a dimension: the first score whose dimension is exactly that one, its
// confirmed value when set, else the proposed one; nothing without such a score.
std::optional<qint64> morningScore(const Entry& entry, ScoreDimension dimension);
