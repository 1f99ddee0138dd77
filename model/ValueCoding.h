#pragma once

#include "platform/core/RawEnum.h"
#include "platform/store/ValueCoding.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The coding of the small values kept inside records (the store's value types, store::JsonValueType):
// one JSON object per value, keyed by field name, enumerations by raw value, optional fields left out
// when empty. UUIDs and dates take the store's own forms: lower-case text without braces (either case
// is read), and whole milliseconds since the Unix epoch in UTC, so that a date comes back exactly.
//
// This is the reader of stored values: it never throws, and a value that does not decode reads as
// none. JSON on the wire (the assistant, the account server) is read by JsonReader in
// platform/json/JsonCoding.h instead, which throws a JsonDecodingError naming the path.

namespace ValueCoding {

QJsonValue encodeUuid(const QUuid& uuid);
// No date is written as the store's distant past, 0001-01-01T00:00:00Z.
QJsonValue encodeDate(const QDateTime& date);
// JSON has no NaN or infinity; such a number would be written as null and make the whole value, and
// the list it sits in, unreadable. It is written as 0 instead.
QJsonValue encodeNumber(double number);

std::optional<QUuid> decodeUuid(const QJsonValue& value);
std::optional<QDateTime> decodeDate(const QJsonValue& value);
// Whole numbers only: 1.5 is no Int.
std::optional<qint64> decodeInteger(const QJsonValue& value);

// Reads the fields of one stored value. The first missing or malformed field fails the reader; every
// later read then returns a default without looking, so a whole value decodes or none of it does.
class FieldReader {
public:
    explicit FieldReader(const QJsonObject& json) : m_json(json) {}

    bool ok() const { return m_failedKey.isEmpty(); }
    // The key of the first field that could not be read; empty while ok().
    QString failedKey() const { return m_failedKey; }

    QString string(const QString& key);
    double number(const QString& key);
    qint64 integer(const QString& key);
    bool boolean(const QString& key);
    QUuid uuid(const QString& key);
    QDateTime date(const QString& key);

    // Optional fields: missing or null give none; a value of the wrong type still fails.
    std::optional<QString> optionalString(const QString& key);
    std::optional<double> optionalNumber(const QString& key);
    std::optional<QUuid> optionalUuid(const QString& key);

    template <RawEnumeration E> E enumeration(const QString& key)
    {
        const QJsonValue value = take(key);
        if (const auto decoded = value.isString() ? fromRaw<E>(value.toString()) : std::nullopt)
            return *decoded;
        fail(key);
        return E{};
    }

    template <store::JsonValueType T> QList<T> list(const QString& key);

private:
    QJsonValue take(const QString& key) const;
    std::optional<QJsonValue> takeOptional(const QString& key) const;
    void fail(const QString& key);

    const QJsonObject& m_json;
    QString m_failedKey;
};

void insertOptional(QJsonObject& json, const QString& key, const std::optional<QString>& value);
void insertOptional(QJsonObject& json, const QString& key, const std::optional<double>& value);
void insertOptional(QJsonObject& json, const QString& key, const std::optional<QUuid>& value);

template <RawEnumeration E> QJsonValue encodeEnum(E value)
{
    return toRaw(value);
}

} // namespace ValueCoding

template <store::JsonValueType T> QJsonArray encodeList(const QList<T>& values)
{
    QJsonArray array;
    for (const T& value : values)
        array.append(value.toJson());
    return array;
}

// One element that is not an object or does not decode fails the whole list.
template <store::JsonValueType T> std::optional<QList<T>> decodeList(const QJsonArray& array)
{
    QList<T> values;
    values.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<T> value = T::fromJson(element.toObject());
        if (!value)
            return std::nullopt;
        values.append(std::move(*value));
    }
    return values;
}

template <store::JsonValueType T> std::optional<QList<T>> decodeList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    return decodeList<T>(value.toArray());
}

template <store::JsonValueType T> QList<T> ValueCoding::FieldReader::list(const QString& key)
{
    if (auto values = decodeList<T>(take(key)))
        return *values;
    fail(key);
    return {};
}

// Hashing feeds every field in declaration order; an optional feeds a presence marker before its value.
namespace ValueCoding {

template <typename T> void hashField(size_t& seed, const T& field)
{
    seed = QtPrivate::QHashCombine{}(seed, field);
}

template <RawEnumeration E> void hashField(size_t& seed, const E& field)
{
    hashField(seed, toRaw(field));
}

template <typename T> void hashField(size_t& seed, const std::optional<T>& field)
{
    hashField(seed, int(field.has_value()));
    if (field)
        hashField(seed, *field);
}

template <typename... Fields> size_t hashFields(size_t seed, const Fields&... fields)
{
    (hashField(seed, fields), ...);
    return seed;
}

} // namespace ValueCoding
