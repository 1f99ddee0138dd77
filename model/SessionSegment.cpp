/*
 * Writes a segment as one JSON object, reads it back whole or not at all, and hashes it.
 */
#include "model/SessionSegment.h"

#include "model/ValueCoding.h"

using namespace ValueCoding;

QJsonObject SessionSegment::toJson() const
{
    return {
        {"id", encodeUuid(id)}, {"mode", encodeEnum(mode)},   {"start", encodeNumber(start)},
        {"text", text},         {"words", encodeList(words)},
    };
}

std::optional<SessionSegment> SessionSegment::fromJson(const QJsonObject& json)
{
    FieldReader in(json);
    // Initialisers run in the order written, so when several fields are bad, the reader keeps the
    // first of them in this order.
    SessionSegment value{
        .id = in.uuid("id"),
        .mode = in.enumeration<SegmentMode>("mode"),
        .start = in.number("start"),
        .text = in.string("text"),
        .words = in.list<WordTiming>("words"),
    };
    if (!in.ok())
        return std::nullopt;
    return value;
}

size_t qHash(const SessionSegment& value, size_t seed)
{
    // Covers the same fields as operator==, so equal segments hash alike.
    return hashFields(seed, value.id, value.mode, value.start, value.text, value.words);
}
