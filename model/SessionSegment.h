#pragma once

#include "model/SegmentMode.h"
#include "model/WordTiming.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// One stretch of a session's recording, kept in Session.segments. A segment made without an id gets a
// new random one. Dictation writes one Think segment starting at 0 with no word timings.
struct SessionSegment {
    QUuid id = QUuid::createUuid();
    SegmentMode mode = SegmentMode::Think;
    double start = 0;
    QString text{};
    QList<WordTiming> words{};

    QJsonObject toJson() const;
    static std::optional<SessionSegment> fromJson(const QJsonObject& json);

    bool operator==(const SessionSegment&) const = default;
};

size_t qHash(const SessionSegment& value, size_t seed = 0);
