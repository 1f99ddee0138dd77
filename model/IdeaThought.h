#pragma once

#include "platform/store/RecordDeclaration.h"

class Idea;

// A thought added to an idea on the phone; it goes with its idea.
class IdeaThought : public store::Record {
    QUORVEL_RECORD(IdeaThought)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_TO_ONE(Idea, idea, setIdea)
    QUORVEL_ATTRIBUTE(QString, text, setText)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, editedAt, setEditedAt)
    QUORVEL_ATTRIBUTE(QString, sourceRaw, setSourceRaw)
    QUORVEL_ATTRIBUTE(std::optional<QString>, questionText, setQuestionText)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, sourceEntryID, setSourceEntryID)
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Idea.h"
