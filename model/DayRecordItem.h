#pragma once

#include "model/DayOutcome.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One to-do of a closed day as it stood when the day was closed, kept in DayRecord.items. It names its
// project by value (id and name). Unlike the other values it has no default id: the closing code gives
// the to-do's own.
struct DayRecordItem {
    QUuid id{};
    QString title{};
    std::optional<QUuid> projectID{};
    std::optional<QString> projectName{};
    // A ProjectColor name; read it through namedProjectColor().
    std::optional<QString> colorKey{};
    DayOutcome outcome = DayOutcome::Done;
    qint64 carriedOverCount = 0;

    QJsonObject toJson() const;
    static std::optional<DayRecordItem> fromJson(const QJsonObject& json);

    bool operator==(const DayRecordItem&) const = default;
};

size_t qHash(const DayRecordItem& value, size_t seed = 0);
