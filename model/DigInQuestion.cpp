/*
 * Converts a follow-up question to and from JSON under five shared keys, and hashes the same five
 * fields that equality compares.
 */
#include "model/DigInQuestion.h"

#include "model/ValueCoding.h"

using namespace ValueCoding;

QJsonObject DigInQuestion::toJson() const
{
    return {
        {"id", encodeUuid(id)},           {"question", question}, {"why", why},
        {"askedAt", encodeDate(askedAt)}, {"round", round},
    };
}

std::optional<DigInQuestion> DigInQuestion::fromJson(const QJsonObject& json)
{
    FieldReader in(json);
    // Giving id here keeps the struct's default from making a new random one, so the stored
    // identity survives.
    DigInQuestion value{
        .id = in.uuid("id"),
        .question = in.string("question"),
        .why = in.string("why"),
        .askedAt = in.date("askedAt"),
        .round = in.integer("round"),
    };
    if (!in.ok())
        return std::nullopt;
    return value;
}

size_t qHash(const DigInQuestion& value, size_t seed)
{
    return hashFields(seed, value.id, value.question, value.why, value.askedAt, value.round);
}
