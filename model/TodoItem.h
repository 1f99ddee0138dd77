#pragma once

#include "model/TodoSource.h"
#include "platform/store/RecordDeclaration.h"

class Entity;
class Idea;

// A to-do for one day. `day` is the start of that day in the local calendar, so today's to-dos are
// those whose day equals the start of today. The ids ending in ID link by value.
class TodoItem : public store::Record {
    QUORVEL_RECORD(TodoItem)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QString, title, setTitle)
    QUORVEL_ATTRIBUTE(QString, sourceRaw, setSourceRaw)
    QUORVEL_ATTRIBUTE(QDateTime, day, setDay)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, completedAt, setCompletedAt)
    QUORVEL_ATTRIBUTE(qint64, carriedOverCount, setCarriedOverCount, store::Default(0))
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, remindAt, setRemindAt)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, sourceEntryID, setSourceEntryID)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, sourceSignalID, setSourceSignalID)
    QUORVEL_ATTRIBUTE(double, sortOrder, setSortOrder, store::Default(0))
    QUORVEL_TO_ONE(Entity, project, setProject)
    QUORVEL_TO_ONE(Idea, idea, setIdea)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, insightID, setInsightID)
    QUORVEL_ATTRIBUTE(std::optional<qint64>, weeklyTarget, setWeeklyTarget)
    QUORVEL_ATTRIBUTE(qint64, habitProgress, setHabitProgress, store::Default(0))
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, habitWeekStart, setHabitWeekStart)

    // A new to-do: the title as given, the source's raw value, `day` moved to the start of its local
    // day, createdAt as given. The caller inserts it, saves, and links a project, idea or insight.
    TodoItem(const QUuid& id, const QString& title, TodoSource source, const QDateTime& day,
             const QDateTime& createdAt, double sortOrder);

    // Done exactly when completedAt holds a date, whatever the date.
    bool isDone() const { return completedAt().has_value(); }
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Entity.h"
#include "model/Idea.h"
