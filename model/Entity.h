#pragma once

#include "platform/store/RecordDeclaration.h"

class Tag;
class TodoItem;
class Idea;

// A person or a project (kindRaw "person" or "project"). Its mentions go with it; its to-dos and
// ideas stay, without a project. colorKey holds a ProjectColor name: read it through
// namedProjectColor(), which gives a colour for any text.
class Entity : public store::Record {
    QUORVEL_RECORD(Entity)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QString, name, setName)
    QUORVEL_ATTRIBUTE(QString, kindRaw, setKindRaw)
    QUORVEL_ATTRIBUTE(QStringList, aliases, setAliases)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
    QUORVEL_ATTRIBUTE(std::optional<qint64>, priorityRank, setPriorityRank)
    QUORVEL_ATTRIBUTE(QString, statusRaw, setStatusRaw)
    QUORVEL_ATTRIBUTE(bool, isGoal, setIsGoal)
    QUORVEL_ATTRIBUTE(bool, isConfirmed, setIsConfirmed, store::Default(true))
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, pulseSnoozedUntil, setPulseSnoozedUntil)
    QUORVEL_ATTRIBUTE(std::optional<QString>, colorKey, setColorKey)
    QUORVEL_ATTRIBUTE(bool, isPersonal, setIsPersonal)
    QUORVEL_TO_MANY(Tag, linkedTags, setLinkedTags, store::DeleteRule::Cascade, linkedEntity)
    QUORVEL_TO_MANY(TodoItem, todos, setTodos, store::DeleteRule::Nullify, project)
    QUORVEL_TO_MANY(Idea, ideas, setIdeas, store::DeleteRule::Nullify, project)
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Idea.h"
#include "model/Tag.h"
#include "model/TodoItem.h"
