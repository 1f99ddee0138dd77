/*
 * Codes an item for tomorrow as a JSON object, decodes it with every key required, and hashes it.
 */
#include "model/TomorrowItem.h"

#include "model/ValueCoding.h"

using namespace ValueCoding;

QJsonObject TomorrowItem::toJson() const
{
    return {
        {"id", encodeUuid(id)},
        {"text", text},
        {"isDone", isDone},
    };
}

std::optional<TomorrowItem> TomorrowItem::fromJson(const QJsonObject& json)
{
    FieldReader in(json);
    // No field falls back to its declared default: an item without "isDone", or with 1 in its
    // place, decodes to none.
    TomorrowItem value{
        .id = in.uuid("id"),
        .text = in.string("text"),
        .isDone = in.boolean("isDone"),
    };
    if (!in.ok())
        return std::nullopt;
    return value;
}

size_t qHash(const TomorrowItem& value, size_t seed)
{
    return hashFields(seed, value.id, value.text, value.isDone);
}
