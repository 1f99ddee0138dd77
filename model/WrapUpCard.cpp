/*
 * Codes a wrap-up card as a JSON object, decodes it and hashes it; seven fields are required,
 * while the three optional ones may be missing.
 */
#include "model/WrapUpCard.h"

#include "model/ValueCoding.h"

using namespace ValueCoding;

QJsonObject WrapUpCard::toJson() const
{
    QJsonObject json{
        {"id", encodeUuid(id)}, {"kind", encodeEnum(kind)}, {"label", label},     {"decimals", decimals},
        {"prefix", prefix},     {"suffix", suffix},         {"caption", caption},
    };
    // Inserted separately because an empty optional must leave no key. A value that is not finite
    // is left out as well, so that card reads back with none.
    insertOptional(json, "value", value);
    insertOptional(json, "heroText", heroText);
    insertOptional(json, "colorKey", colorKey);
    return json;
}

std::optional<WrapUpCard> WrapUpCard::fromJson(const QJsonObject& json)
{
    FieldReader in(json);
    // A required field added here makes cards stored without it unreadable; an optional read
    // accepts them. "decimals" must be whole: 2 is read, 1.5 fails the card.
    WrapUpCard card{
        .id = in.uuid("id"),
        .kind = in.enumeration<Kind>("kind"),
        .label = in.string("label"),
        .value = in.optionalNumber("value"),
        .decimals = in.integer("decimals"),
        .prefix = in.string("prefix"),
        .suffix = in.string("suffix"),
        .heroText = in.optionalString("heroText"),
        .caption = in.string("caption"),
        .colorKey = in.optionalString("colorKey"),
    };
    if (!in.ok())
        return std::nullopt;
    return card;
}

size_t qHash(const WrapUpCard& value, size_t seed)
{
    return hashFields(seed, value.id, value.kind, value.label, value.value, value.decimals, value.prefix,
                      value.suffix, value.heroText, value.caption, value.colorKey);
}
