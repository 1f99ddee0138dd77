#pragma once

#include "platform/store/RecordDeclaration.h"

class Entry;

// A note imported into the journal and attached to an entry; it stays when the entry goes.
class ImportedNote : public store::Record {
    QUORVEL_RECORD(ImportedNote)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QString, title, setTitle)
    QUORVEL_ATTRIBUTE(QString, body, setBody)
    QUORVEL_ATTRIBUTE(QDateTime, lastModified, setLastModified)
    QUORVEL_ATTRIBUTE(QDateTime, receivedAt, setReceivedAt)
    QUORVEL_ATTRIBUTE(QString, contentHash, setContentHash)
    QUORVEL_ATTRIBUTE(bool, isProcessed, setIsProcessed)
    QUORVEL_TO_ONE(Entry, entry, setEntry)
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Entry.h"
