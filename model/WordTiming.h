#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One word of a transcript with its timing. The unit of start and duration is the writer's; this
// program keeps them as they come.
struct WordTiming {
    QString text{};
    double start = 0;
    double duration = 0;

    QJsonObject toJson() const;
    static std::optional<WordTiming> fromJson(const QJsonObject& json);

    bool operator==(const WordTiming&) const = default;
};

size_t qHash(const WordTiming& value, size_t seed = 0);
