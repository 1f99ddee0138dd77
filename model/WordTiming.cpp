/*
 * Codes a word and its timing as a JSON object, decodes it and hashes it.
 */
#include "model/WordTiming.h"

#include "model/ValueCoding.h"

using namespace ValueCoding;

QJsonObject WordTiming::toJson() const
{
    return {
        {"text", text},
        {"start", encodeNumber(start)},
        {"duration", encodeNumber(duration)},
    };
}

std::optional<WordTiming> WordTiming::fromJson(const QJsonObject& json)
{
    // All three keys are required: an object without "duration" gives none, not a word of duration
    // 0, and fails the list holding it.
    FieldReader in(json);
    WordTiming value{
        .text = in.string("text"),
        .start = in.number("start"),
        .duration = in.number("duration"),
    };
    if (!in.ok())
        return std::nullopt;
    return value;
}

size_t qHash(const WordTiming& value, size_t seed)
{
    return hashFields(seed, value.text, value.start, value.duration);
}
