#pragma once

#include "model/IdeaCapture.h"
#include "platform/store/RecordDeclaration.h"

class Entity;
class TodoItem;
class IdeaThought;

// An idea. Its thoughts go with it; its to-dos stay, without an idea. The ids ending in ID or IDs
// link to other ideas and signals by value. The two lists keep the stored names they had before
// they were renamed.
class Idea : public store::Record {
    QUORVEL_RECORD(Idea)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QString, title, setTitle)
    QUORVEL_ATTRIBUTE(QString, summary, setSummary)
    QUORVEL_ATTRIBUTE(QString, body, setBody)
    QUORVEL_ATTRIBUTE(std::optional<QString>, audioFileName, setAudioFileName)
    QUORVEL_ATTRIBUTE(QString, statusRaw, setStatusRaw)
    QUORVEL_ATTRIBUTE(QString, captureRaw, setCaptureRaw)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
    QUORVEL_ATTRIBUTE(QDateTime, lastTouchedAt, setLastTouchedAt)
    QUORVEL_ATTRIBUTE(QDateTime, lastMentionedAt, setLastMentionedAt)
    QUORVEL_ATTRIBUTE(qint64, mentionCount, setMentionCount, store::Default(0))
    QUORVEL_ATTRIBUTE(QList<QUuid>, relatedIdeaIDs, setRelatedIdeaIDs)
    QUORVEL_ATTRIBUTE(QStringList, questions, setQuestions)
    QUORVEL_ATTRIBUTE(bool, isRevisit, setIsRevisit)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, lastResurfacedAt, setLastResurfacedAt)
    QUORVEL_ATTRIBUTE(QList<QUuid>, combinedFromIDs, setCombinedFromIDs)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, combinedIntoID, setCombinedIntoID)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, sourceSignalID, setSourceSignalID)
    QUORVEL_ATTRIBUTE(std::optional<QByteArray>, vector, setVector)
    QUORVEL_ATTRIBUTE(std::optional<QString>, vectorHash, setVectorHash)
    QUORVEL_ATTRIBUTE(bool, isProcessed, setIsProcessed)
    QUORVEL_TO_ONE(Entity, project, setProject)
    QUORVEL_TO_MANY(TodoItem, todosStore, setTodosStore, store::DeleteRule::Nullify, idea,
                    store::StoredName("todos"))
    QUORVEL_ATTRIBUTE(std::optional<QString>, originalText, setOriginalText)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, originalCreatedAt, setOriginalCreatedAt)
    QUORVEL_ATTRIBUTE(std::optional<QString>, originalSource, setOriginalSource)
    QUORVEL_TO_MANY(IdeaThought, thoughtsStore, setThoughtsStore, store::DeleteRule::Cascade, idea,
                    store::StoredName("thoughts"))

    // A new idea: status "new", mentioned once, created, touched and mentioned at createdAt, with
    // the body, date and capture kind also kept as its original. The caller inserts it and saves.
    Idea(const QUuid& id, const QString& title, const QString& body, IdeaCapture capture,
         const QDateTime& createdAt);
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Entity.h"
#include "model/IdeaThought.h"
#include "model/TodoItem.h"
