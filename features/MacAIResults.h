#pragma once

#include "platform/json/JsonCoding.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The structured answers of the desktop's assistant requests. JSON keys are the field names; every
// key is required, null or a value of another JSON type fails the whole answer, other keys are
// ignored. decode() throws JsonDecodingError.
namespace MacAI {

// Who should do each to-do. `owner` stays text: only "CLAUDE", "ASSIST" and "YOU" are kept when the
// verdicts are stored.
struct Classified {
    struct Item {
        QString id;
        QString owner;
        friend bool operator==(const Item&, const Item&) = default;
    };
    QList<Item> items;

    static Classified decode(const JsonReader& answer);
};

// The assistant's brief for one to-do.
struct Brief {
    QString goal;
    QString doneLooksLike;
    QStringList claudeSteps;
    QStringList youSteps;
    QString prompt; // ready to paste into the assistant's web chat

    friend bool operator==(const Brief&, const Brief&) = default;

    static Brief decode(const JsonReader& answer);
    // Compact JSON with the keys in field order, every key present (empty lists as []).
    QByteArray encode() const;
};

// A dictionary of briefs by to-do id text as one JSON object, and back; decoding fails as a whole
// when any brief does (throws JsonDecodingError).
QByteArray encodeBriefs(const QHash<QString, Brief>& briefs);
QHash<QString, Brief> decodeBriefs(const QByteArray& json);

// A plan that turns an idea into something to act on.
struct IdeaPlan {
    QString pitch;
    QString why;
    QStringList steps;
    QStringList questions;

    friend bool operator==(const IdeaPlan&, const IdeaPlan&) = default;

    static IdeaPlan decode(const JsonReader& answer);
};

// Questions that take the person deeper into an entry, as many as the assistant sent.
struct DigIn {
    QStringList questions;

    static DigIn decode(const JsonReader& answer);
};

} // namespace MacAI
