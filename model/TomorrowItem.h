#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One of an entry's items for tomorrow, kept in Entry.tomorrowsThree. An item made without an id gets
// a new random one.
struct TomorrowItem {
    QUuid id = QUuid::createUuid();
    QString text{};
    bool isDone = false;

    QJsonObject toJson() const;
    static std::optional<TomorrowItem> fromJson(const QJsonObject& json);

    bool operator==(const TomorrowItem&) const = default;
};

size_t qHash(const TomorrowItem& value, size_t seed = 0);
