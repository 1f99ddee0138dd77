#pragma once

#include "platform/store/RecordDeclaration.h"

// One piece of the journal search index. The index keys chunks by `key` and keeps keys unique
// itself; entryID and sessionID link by value. textHash is the SHA-256 of text as 64 lower-case hex
// digits; vector holds the embedding as consecutive little-endian 32-bit floats.
class SearchChunk : public store::Record {
    QUORVEL_RECORD(SearchChunk)
public:
    QUORVEL_ATTRIBUTE(QString, key, setKey)
    QUORVEL_ATTRIBUTE(QUuid, entryID, setEntryID)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, sessionID, setSessionID)
    QUORVEL_ATTRIBUTE(QDateTime, day, setDay)
    QUORVEL_ATTRIBUTE(QString, kindRaw, setKindRaw)
    QUORVEL_ATTRIBUTE(QString, text, setText)
    QUORVEL_ATTRIBUTE(QString, textHash, setTextHash)
    QUORVEL_ATTRIBUTE(QByteArray, vector, setVector)

    // A new chunk holding exactly these values (the day as given). The caller inserts it and saves.
    SearchChunk(const QString& key, const QUuid& entryID, const std::optional<QUuid>& sessionID,
                const QDateTime& day, const QString& kindRaw, const QString& text, const QString& textHash,
                const QByteArray& vector);
};
