#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One follow-up question asked about a session, kept in Session.digInQuestions. A question made
// without an id gets a new random one; askedAt must be a valid date to be stored.
struct DigInQuestion {
    QUuid id = QUuid::createUuid();
    QString question{};
    QString why{};
    QDateTime askedAt{};
    qint64 round = 0;

    QJsonObject toJson() const;
    static std::optional<DigInQuestion> fromJson(const QJsonObject& json);

    bool operator==(const DigInQuestion&) const = default;
};

size_t qHash(const DigInQuestion& value, size_t seed = 0);
