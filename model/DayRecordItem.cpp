/*
 * Turns a closed day's to-do into a JSON object and back, and hashes it. Both directions use the
 * same seven keys, so a key changed in toJson() must change in fromJson() too.
 */
#include "model/DayRecordItem.h"

#include "model/ValueCoding.h"

using namespace ValueCoding;

QJsonObject DayRecordItem::toJson() const
{
    QJsonObject json{
        {"id", encodeUuid(id)},
        {"title", title},
        {"outcome", encodeEnum(outcome)},
        {"carriedOverCount", carriedOverCount},
    };
    insertOptional(json, "projectID", projectID);
    insertOptional(json, "projectName", projectName);
    insertOptional(json, "colorKey", colorKey);
    return json;
}

std::optional<DayRecordItem> DayRecordItem::fromJson(const QJsonObject& json)
{
    FieldReader in(json);
    DayRecordItem value{
        .id = in.uuid("id"),
        .title = in.string("title"),
        .projectID = in.optionalUuid("projectID"),
        .projectName = in.optionalString("projectName"),
        .colorKey = in.optionalString("colorKey"),
        .outcome = in.enumeration<DayOutcome>("outcome"),
        .carriedOverCount = in.integer("carriedOverCount"),
    };
    // The reader is asked once, after all seven reads, so one bad field rejects the whole item
    // instead of giving a partly filled one.
    if (!in.ok())
        return std::nullopt;
    return value;
}

size_t qHash(const DayRecordItem& value, size_t seed)
{
    // Uses only fields that operator== compares, so equal items get equal hashes.
    return hashFields(seed, value.id, value.title, value.projectID, value.projectName, value.colorKey,
                      value.outcome, value.carriedOverCount);
}
