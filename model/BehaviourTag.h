#pragma once

#include "platform/store/RecordDeclaration.h"

// A behaviour found in a session (named by id) for a day; kept and synchronised for the phone.
class BehaviourTag : public store::Record {
    QUORVEL_RECORD(BehaviourTag)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, sessionID, setSessionID)
    QUORVEL_ATTRIBUTE(QDateTime, day, setDay)
    QUORVEL_ATTRIBUTE(QString, tagRaw, setTagRaw)
    QUORVEL_ATTRIBUTE(double, confidence, setConfidence, store::Default(0))
    QUORVEL_ATTRIBUTE(std::optional<bool>, confirmedByUser, setConfirmedByUser)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
};
