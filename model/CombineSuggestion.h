#pragma once

#include "platform/store/RecordDeclaration.h"

// The phone's suggestion to combine two ideas, named by id; kept and synchronised.
class CombineSuggestion : public store::Record {
    QUORVEL_RECORD(CombineSuggestion)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QUuid, firstID, setFirstID)
    QUORVEL_ATTRIBUTE(QUuid, secondID, setSecondID)
    QUORVEL_ATTRIBUTE(QString, reason, setReason)
    QUORVEL_ATTRIBUTE(QString, statusRaw, setStatusRaw)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
};
