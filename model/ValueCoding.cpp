/*
 * Converts single values to and from JSON and reads the fields of stored objects. The typed
 * readers fetch a value through take(), check its JSON type and call fail() on a mismatch, after
 * which take() yields nothing more. Callers therefore read all fields first and test ok() once
 * before using the result. A FieldReader only refers to its object, which must outlive it.
 */
#include "model/ValueCoding.h"

#include "platform/store/ValueCoding.h"

#include <cmath>

namespace ValueCoding {

namespace {

bool isNilUuidText(QString text)
{
    // QUuid::fromString accepts text with or without braces, so both spellings of the nil UUID
    // must match here.
    if (text.startsWith(u'{') && text.endsWith(u'}'))
        text = text.mid(1, text.size() - 2);
    return text == QLatin1String("00000000-0000-0000-0000-000000000000");
}

} // namespace

QJsonValue encodeUuid(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

QJsonValue encodeDate(const QDateTime& date)
{
    // Only the instant is kept: a date in another time zone comes back as the same moment in UTC.
    return date.isValid() ? date.toMSecsSinceEpoch() : store::kDistantPastMSecs;
}

QJsonValue encodeNumber(double number)
{
    return std::isfinite(number) ? number : 0.0;
}

std::optional<QUuid> decodeUuid(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const QUuid uuid = QUuid::fromString(text);
    // A null UUID is what fromString gives both for malformed text and for the nil UUID, so the
    // text itself decides: "abc" is refused, the all-zero form is accepted.
    if (uuid.isNull() && !isNilUuidText(text))
        return std::nullopt;
    return uuid;
}

std::optional<QDateTime> decodeDate(const QJsonValue& value)
{
    const auto msecs = decodeInteger(value);
    if (!msecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
}

std::optional<qint64> decodeInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() falls back to its default for fractions and out-of-range numbers, so two different
    // defaults agree only for a real whole number.
    const qint64 first = value.toInteger(0);
    // For 1.5 the two calls give 0 and 1, so it is refused; for 7 both give 7. A stored 0 also
    // passes, as the second call then gives 0 and not its default.
    if (first != value.toInteger(1))
        return std::nullopt;
    return first;
}

QJsonValue FieldReader::take(const QString& key) const
{
    // Undefined is also what a missing key gives, so after a failure the required readers take
    // their failure path and the optional ones return none.
    return ok() ? m_json.value(key) : QJsonValue(QJsonValue::Undefined);
}

std::optional<QJsonValue> FieldReader::takeOptional(const QString& key) const
{
    const QJsonValue value = take(key);
    // Undefined means the key is missing; an explicit null is treated the same way.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

void FieldReader::fail(const QString& key)
{
    // Readers called after a failure end up here again with their own keys; returning early keeps
    // the first key and reports it once per reader. Since ok() tests for an empty m_failedKey,
    // keys must not be empty.
    if (!ok())
        return;
    m_failedKey = key;
    store::coding::noteFailedKey(key);
}

QString FieldReader::string(const QString& key)
{
    const QJsonValue value = take(key);
    if (value.isString())
        return value.toString();
    fail(key);
    return {};
}

double FieldReader::number(const QString& key)
{
    const QJsonValue value = take(key);
    // JSON integers count as doubles too, so 3 reads as 3.0.
    if (value.isDouble())
        return value.toDouble();
    fail(key);
    return 0;
}

qint64 FieldReader::integer(const QString& key)
{
    if (const auto number = decodeInteger(take(key)))
        return *number;
    fail(key);
    return 0;
}

bool FieldReader::boolean(const QString& key)
{
    const QJsonValue value = take(key);
    if (value.isBool())
        return value.toBool();
    fail(key);
    return false;
}

QUuid FieldReader::uuid(const QString& key)
{
    if (const auto uuid = decodeUuid(take(key)))
        return *uuid;
    fail(key);
    return {};
}

QDateTime FieldReader::date(const QString& key)
{
    if (const auto date = decodeDate(take(key)))
        return *date;
    fail(key);
    return {};
}

std::optional<QString> FieldReader::optionalString(const QString& key)
{
    const auto value = takeOptional(key);
    if (!value)
        return std::nullopt;
    if (value->isString())
        return value->toString();
    fail(key);
    return std::nullopt;
}

std::optional<double> FieldReader::optionalNumber(const QString& key)
{
    const auto value = takeOptional(key);
    if (!value)
        return std::nullopt;
    if (value->isDouble())
        return value->toDouble();
    fail(key);
    return std::nullopt;
}

std::optional<QUuid> FieldReader::optionalUuid(const QString& key)
{
    const auto value = takeOptional(key);
    if (!value)
        return std::nullopt;
    // Malformed text is not treated as absent: it fails the reader, and the whole value with it.
    if (const auto uuid = decodeUuid(*value))
        return uuid;
    fail(key);
    return std::nullopt;
}

void insertOptional(QJsonObject& json, const QString& key, const std::optional<QString>& value)
{
    if (value)
        json.insert(key, *value);
}

void insertOptional(QJsonObject& json, const QString& key, const std::optional<double>& value)
{
    // A number JSON cannot hold is no number to keep: left out, it reads back as none.
    if (value && std::isfinite(*value))
        json.insert(key, *value);
}

void insertOptional(QJsonObject& json, const QString& key, const std::optional<QUuid>& value)
{
    // Only an empty optional leaves the key out; a null UUID held in it is written as text.
    if (value)
        json.insert(key, encodeUuid(*value));
}

} // namespace ValueCoding
