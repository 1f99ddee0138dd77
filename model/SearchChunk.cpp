/*
 * Fills a new search chunk with the caller's values without computing or checking them, so
 * textHash must already match text and vector must already be encoded.
 */
#include "model/SearchChunk.h"

SearchChunk::SearchChunk(const QString& key, const QUuid& entryID, const std::optional<QUuid>& sessionID,
                         const QDateTime& day, const QString& kindRaw, const QString& text,
                         const QString& textHash, const QByteArray& vector)
    : SearchChunk()
{
    setKey(key);
    setEntryID(entryID);
    setSessionID(sessionID);
    setDay(day);
    setKindRaw(kindRaw);
    setText(text);
    setTextHash(textHash);
    setVector(vector);
}
