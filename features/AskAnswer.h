#pragma once

#include "platform/json/JsonCoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The assistant's structured answer to a question about the journal. JSON keys are the field names;
// every key is required, other keys are ignored.
struct AskAnswer {
    struct Section {
        QString heading;
        QString body;

        friend bool operator==(const Section&, const Section&) = default;
    };

    QString headline;
    QList<Section> sections;
    QStringList sourceDates; // day keys ("yyyy-MM-dd") of the excerpts the answer relied on

    friend bool operator==(const AskAnswer&, const AskAnswer&) = default;

    // Throws JsonDecodingError.
    static AskAnswer decode(const JsonReader& answer);
    // Compact JSON, keys sorted.
    QByteArray encode() const;
};
