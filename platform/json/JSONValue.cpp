/*
 * Builds, converts, compares and hashes JSON trees. The factories set a kind together with the one
 * payload that belongs to it, and the accessors check the kind before they touch a payload. Bytes
 * take two steps in either direction: encode() turns the tree into a QJsonValue and hands that to
 * JsonCoding, and decode() passes JsonCoding's parsed tree through fromJson(). The schema builders
 * only combine the factories, so a schema is a value like any other. Equality and qHash() read the
 * same payloads and have to be changed together.
 */
#include "platform/json/JSONValue.h"

#include "platform/json/JsonCoding.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// toObject() returns a reference, so the empty answer for other kinds needs an object that
// outlives the call; emptyArray() does the same for toArray().
const JSONValue::Object& emptyObject()
{
    static const JSONValue::Object empty;
    return empty;
}

const JSONValue::Array& emptyArray()
{
    static const JSONValue::Array empty;
    return empty;
}

// The wire sorts "required" by Unicode code point; QString's own order is by UTF-16 unit, which
// differs once characters outside the Basic Multilingual Plane meet ones above U+E000.
bool codePointLess(const QString& a, const QString& b)
{
    // For example, U+1F600 is stored as units starting with 0xD83D, so QString puts it before
    // U+FF5E; compared as whole code points it comes after.
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

// Converts depth first and carries the path along only for the error message: an infinity as
// second element of member "a" is reported at "a[1]". One bad number anywhere abandons the whole
// conversion.
QJsonValue toJsonAt(const JSONValue& value, const QString& path)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return value.toString();
    case JSONValue::Kind::Number:
        // Qt would write a number that is not finite as null, silently changing the data, so it is
        // refused here.
        if (!std::isfinite(value.toNumber()))
            throw JsonEncodingError(QStringLiteral("invalidValue: %1 is not a finite number (at %2)")
                                        .arg(value.toNumber())
                                        .arg(path.isEmpty() ? QStringLiteral("the top level") : path));
        return value.toNumber();
    case JSONValue::Kind::Bool:
        return value.toBool();
    case JSONValue::Kind::Object: {
        QJsonObject object;
        const JSONValue::Object& members = value.toObject();
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            object.insert(it.key(), toJsonAt(it.value(), path.isEmpty() ? it.key() : path + u'.' + it.key()));
        return object;
    }
    case JSONValue::Kind::Array: {
        QJsonArray array;
        const JSONValue::Array& elements = value.toArray();
        for (size_t i = 0; i < elements.size(); ++i)
            array.append(toJsonAt(elements[i], path + QStringLiteral("[%1]").arg(i)));
        return array;
    }
    case JSONValue::Kind::Null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

} // namespace

JSONValue JSONValue::string(const QString& text)
{
    JSONValue value;
    value.m_kind = Kind::String;
    value.m_string = text;
    return value;
}

JSONValue JSONValue::number(double number)
{
    JSONValue value;
    value.m_kind = Kind::Number;
    value.m_number = number;
    return value;
}

JSONValue JSONValue::boolean(bool truth)
{
    JSONValue value;
    value.m_kind = Kind::Bool;
    value.m_bool = truth;
    return value;
}

// The map is moved into a shared const object, so copying the value later copies a pointer and not
// the members. Kind::Object and a set m_object belong together: toObject() and == dereference the
// pointer after checking the kind alone.
JSONValue JSONValue::object(Object members)
{
    JSONValue value;
    value.m_kind = Kind::Object;
    value.m_object = std::make_shared<const Object>(std::move(members));
    return value;
}

JSONValue JSONValue::array(Array elements)
{
    JSONValue value;
    value.m_kind = Kind::Array;
    value.m_array = std::make_shared<const Array>(std::move(elements));
    return value;
}

QString JSONValue::toString() const
{
    return m_kind == Kind::String ? m_string : QString();
}

double JSONValue::toNumber() const
{
    return m_kind == Kind::Number ? m_number : 0.0;
}

bool JSONValue::toBool() const
{
    return m_kind == Kind::Bool && m_bool;
}

// For an object the reference points into the shared map, so it is valid only while some JSONValue
// still holds that map; do not keep it from a temporary.
const JSONValue::Object& JSONValue::toObject() const
{
    return m_kind == Kind::Object ? *m_object : emptyObject();
}

const JSONValue::Array& JSONValue::toArray() const
{
    return m_kind == Kind::Array ? *m_array : emptyArray();
}

// A missing key gives a default-built value, which is null, so lookups can be chained:
// value["error"]["code"] is null when either step is absent. An absent member and one that is null
// look the same here.
JSONValue JSONValue::operator[](const QString& key) const
{
    return toObject().value(key);
}

JSONValue JSONValue::stringSchema(const std::optional<QString>& description,
                                  const std::optional<QStringList>& allowedValues)
{
    Object schema{{QStringLiteral("type"), string(QStringLiteral("string"))}};
    if (description)
        schema.insert(QStringLiteral("description"), string(*description));
    // Only an absent list leaves "enum" out; a list that is present but empty still writes an
    // empty array.
    if (allowedValues) {
        Array values;
        for (const QString& allowed : *allowedValues)
            values.push_back(string(allowed));
        schema.insert(QStringLiteral("enum"), array(std::move(values)));
    }
    return object(std::move(schema));
}

JSONValue JSONValue::objectSchema(const Object& properties, const std::optional<QString>& description)
{
    // keys() comes in the map's QString order, so the names are sorted again for the wire. With no
    // properties, "required" is still written, as an empty array.
    QStringList names = properties.keys();
    std::sort(names.begin(), names.end(), codePointLess);
    Array required;
    for (const QString& name : names)
        required.push_back(string(name));
    Object schema{
        {QStringLiteral("type"), string(QStringLiteral("object"))},
        {QStringLiteral("properties"), object(properties)},
        {QStringLiteral("required"), array(std::move(required))},
        {QStringLiteral("additionalProperties"), boolean(false)},
    };
    if (description)
        schema.insert(QStringLiteral("description"), string(*description));
    return object(std::move(schema));
}

JSONValue JSONValue::arraySchema(const JSONValue& items, const std::optional<QString>& description)
{
    Object schema{
        {QStringLiteral("type"), string(QStringLiteral("array"))},
        {QStringLiteral("items"), items},
    };
    if (description)
        schema.insert(QStringLiteral("description"), string(*description));
    return object(std::move(schema));
}

QJsonValue JSONValue::toJson() const
{
    return toJsonAt(*this, {});
}

// Copies the whole tree recursively. Whole numbers arrive as Double too, so one beyond 2^53 may be
// rounded, and an undefined value becomes null just like a JSON null.
JSONValue JSONValue::fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return boolean(json.toBool());
    case QJsonValue::Double:
        return number(json.toDouble());
    case QJsonValue::String:
        return string(json.toString());
    case QJsonValue::Array: {
        Array elements;
        const QJsonArray array = json.toArray();
        elements.reserve(array.size());
        for (const QJsonValue& element : array)
            elements.push_back(fromJson(element));
        return JSONValue::array(std::move(elements));
    }
    case QJsonValue::Object: {
        Object members;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            members.insert(it.key(), fromJson(it.value()));
        return JSONValue::object(std::move(members));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// toJson() meets a number that is not finite first, so its error is thrown before JsonCoding
// starts.
QByteArray JSONValue::encode() const
{
    return JsonCoding::encode(toJson());
}

JSONValue JSONValue::decode(const QByteArray& bytes)
{
    return fromJson(JsonCoding::parse(bytes));
}

bool operator==(const JSONValue& a, const JSONValue& b)
{
    // Different kinds are never equal, so the number 0, false and null all differ. Past this test
    // both sides use the same payload member, which is what lets the cases below read it without
    // looking at the other kinds.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case JSONValue::Kind::String:
        return a.m_string == b.m_string;
    case JSONValue::Kind::Number:
        // Ordinary double comparison: -0 equals 0, and a NaN is not equal even to itself.
        return a.m_number == b.m_number;
    case JSONValue::Kind::Bool:
        return a.m_bool == b.m_bool;
    case JSONValue::Kind::Object:
        return *a.m_object == *b.m_object;
    case JSONValue::Kind::Array:
        return *a.m_array == *b.m_array;
    case JSONValue::Kind::Null:
        break;
    }
    return true;
}

size_t qHash(const JSONValue& value, size_t seed) noexcept
{
    // The kind goes in first so that values with similar payloads, such as false and 0, start from
    // different hashes.
    size_t hash = qHash(static_cast<int>(value.kind()), seed);
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return qHashMulti(seed, hash, value.toString());
    case JSONValue::Kind::Number: {
        // -0 compares equal to 0.0 and is replaced by it, since equal values must have equal
        // hashes.
        const double number = value.toNumber() == 0.0 ? 0.0 : value.toNumber();
        return qHashMulti(seed, hash, number);
    }
    case JSONValue::Kind::Bool:
        return qHashMulti(seed, hash, value.toBool());
    case JSONValue::Kind::Object: {
        // A commutative sum, so that the order members were inserted in cannot matter.
        size_t members = 0;
        const JSONValue::Object& object = value.toObject();
        // Key and value are hashed as a pair before adding, so swapping the values of two keys
        // changes the terms of the sum. Unsigned addition may wrap, which does no harm to a hash.
        for (auto it = object.cbegin(); it != object.cend(); ++it)
            members += qHashMulti(seed, it.key(), qHash(it.value(), seed));
        return qHashMulti(seed, hash, members);
    }
    case JSONValue::Kind::Array: {
        // Unlike the sum for objects, each step feeds on the previous result, so [1,2] and [2,1]
        // are hashed as different sequences, in line with ==.
        size_t result = qHashMulti(seed, hash, value.toArray().size());
        for (const JSONValue& element : value.toArray())
            result = qHashMulti(seed, result, qHash(element, seed));
        return result;
    }
    case JSONValue::Kind::Null:
        break;
    }
    return hash;
}
