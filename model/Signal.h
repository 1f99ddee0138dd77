#pragma once

#include "platform/store/RecordDeclaration.h"

class Entry;

// An item found in an entry, such as an open loop (kindRaw "loop"). It stays when its entry goes.
// projectName names a project entity by its name.
class Signal : public store::Record {
    QUORVEL_RECORD(Signal)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QString, kindRaw, setKindRaw)
    QUORVEL_ATTRIBUTE(QString, text, setText)
    QUORVEL_ATTRIBUTE(QString, statusRaw, setStatusRaw)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, dueDate, setDueDate)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, followUpDate, setFollowUpDate)
    QUORVEL_ATTRIBUTE(bool, isConfirmed, setIsConfirmed)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
    QUORVEL_TO_ONE(Entry, sourceEntry, setSourceEntry)
    QUORVEL_ATTRIBUTE(std::optional<QString>, projectName, setProjectName)
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Entry.h"
