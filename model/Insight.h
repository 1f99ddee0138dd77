/*
 * Declares a stored record with no logic of its own: the code that computes or shows a finding
 * sets its attributes. It has no relationships; the to-do is linked by id, and the behaviour,
 * dimension and status are plain text, so nothing here checks that they name something real.
 */
#pragma once

#include "platform/store/RecordDeclaration.h"

// A finding that relates a behaviour (tagRaw) to a score dimension (scoreTypeRaw), computed on the
// phone. statusRaw is "active", "snoozed" or "dismissed"; todoID names the to-do added from it.
class Insight : public store::Record {
    QUORVEL_RECORD(Insight)
public:
    // Numbers default to 0, so a 0 in an average or count may also mean that it was never set. The
    // dates, the wording and the to-do link are optional instead, which keeps "not set" apart from
    // every real value.
    QUORVEL_ATTRIBUTE(QString, key, setKey)
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QString, tagRaw, setTagRaw)
    QUORVEL_ATTRIBUTE(QString, scoreTypeRaw, setScoreTypeRaw)
    QUORVEL_ATTRIBUTE(qint64, lagDays, setLagDays, store::Default(0))
    QUORVEL_ATTRIBUTE(double, avgWith, setAvgWith, store::Default(0))
    QUORVEL_ATTRIBUTE(double, avgWithout, setAvgWithout, store::Default(0))
    QUORVEL_ATTRIBUTE(qint64, sampleSize, setSampleSize, store::Default(0))
    QUORVEL_ATTRIBUTE(qint64, daysWith, setDaysWith, store::Default(0))
    QUORVEL_ATTRIBUTE(qint64, daysWithout, setDaysWithout, store::Default(0))
    QUORVEL_ATTRIBUTE(QString, statusRaw, setStatusRaw)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, snoozedUntil, setSnoozedUntil)
    QUORVEL_ATTRIBUTE(qint64, notUsefulCount, setNotUsefulCount, store::Default(0))
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, firstShown, setFirstShown)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, lastShown, setLastShown)
    QUORVEL_ATTRIBUTE(std::optional<QString>, headline, setHeadline)
    QUORVEL_ATTRIBUTE(std::optional<QString>, action, setAction)
    QUORVEL_ATTRIBUTE(std::optional<QString>, wordedFor, setWordedFor)
    QUORVEL_ATTRIBUTE(qint64, suggestedPerWeek, setSuggestedPerWeek, store::Default(0))
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, todoID, setTodoID)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, todoAddedAt, setTodoAddedAt)
};
