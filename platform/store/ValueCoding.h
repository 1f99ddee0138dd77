#pragma once

#include "platform/store/Schema.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <concepts>
#include <optional>

// How attribute values are kept. Each attribute type has one storage form, used both in a record's
// backing data and in its SQLite column, so materialising a row copies values without converting
// them and a save binds them as they are:
//   UUID -> lowercase text without braces (QByteArray); Date -> qint64 milliseconds since the Unix
//   epoch, UTC (exact round trip); String -> QString; Int, Bool -> qint64; Double, Float -> double;
//   Data -> QByteArray (BLOB); lists of text or UUIDs and value types -> compact JSON (QByteArray);
//   none -> a null QVariant. An absent list reads as an empty one.
// A stored value that cannot be decoded reads as the property's default and is logged once; reads
// never throw.
namespace store {

// The one fixed "distant past": 0001-01-01T00:00:00Z.
QDateTime distantPast();
constexpr qint64 kDistantPastMSecs = -62135596800000LL;

// A value type is stored through its JSON coding: fromJson gives nullopt for a missing or malformed
// non-optional field, and one bad element fails a whole list. The journal's value types write and
// read their fields with the helpers of model/ValueCoding.h.
template <typename T>
concept JsonValueType = requires(const T& value, const QJsonObject& object)
{
    {
        value.toJson()
        } -> std::same_as<QJsonObject>;
    {
        T::fromJson(object)
        } -> std::same_as<std::optional<T>>;
};

namespace coding {

// Accessor form (what the typed and generic accessors, defaults and predicates use) to storage form
// and back. ok is false when the value does not fit the type; a null QVariant is "none".
QVariant toStorage(AttributeType type, const QVariant& value, bool* ok);
QVariant fromStorage(AttributeType type, const QVariant& stored, bool* ok);
// A column as a scan reads it, in accessor form (a to-one as its target's key): a value that is missing
// or cannot be read gives the property's default (none for an optional without one).
QVariant scannedValue(const PropertyDescription& property, const QVariant& stored);

QByteArray encodeUuid(const QUuid& uuid);
std::optional<QUuid> decodeUuid(const QVariant& stored);
std::optional<QDateTime> decodeDate(const QVariant& stored);
QByteArray compactJson(const QJsonArray& array);
QByteArray compactJson(const QJsonObject& object);
std::optional<QJsonArray> parseArray(const QVariant& stored);
std::optional<QJsonObject> parseObject(const QVariant& stored);

// The key a value type's decoding failed at, so that the log can name it. fromJson notes the key of
// the field it could not read; decoding a value clears it first and a list puts the element's
// position in front ("[2].text"). Main thread, like every record access.
void noteFailedKey(const QString& key);
QString& failedKey();

} // namespace coding

// ValueTraits<T>: the attribute type of a C++ property type and its coding. decode() gives nullopt
// when the stored value is malformed; a null (absent) value decodes to initial().
template <typename T> struct ValueTraits;

template <> struct ValueTraits<QUuid> {
    static constexpr AttributeType type = AttributeType::Uuid;
    static QVariant encode(const QUuid& v) { return coding::encodeUuid(v); }
    static std::optional<QUuid> decode(const QVariant& s) { return coding::decodeUuid(s); }
};

template <> struct ValueTraits<QDateTime> {
    static constexpr AttributeType type = AttributeType::Date;
    static QVariant encode(const QDateTime& v)
    {
        return v.isValid() ? v.toMSecsSinceEpoch() : kDistantPastMSecs;
    }
    static std::optional<QDateTime> decode(const QVariant& s) { return coding::decodeDate(s); }
};

template <> struct ValueTraits<QString> {
    static constexpr AttributeType type = AttributeType::String;
    static QVariant encode(const QString& v) { return v.isNull() ? QString(QLatin1String("")) : v; }
    static std::optional<QString> decode(const QVariant& s)
    {
        if (s.isNull())
            return QString();
        if (s.metaType().id() != QMetaType::QString)
            return std::nullopt;
        return s.toString();
    }
};

template <> struct ValueTraits<qint64> {
    static constexpr AttributeType type = AttributeType::Int;
    static QVariant encode(qint64 v) { return v; }
    static std::optional<qint64> decode(const QVariant& s)
    {
        if (s.isNull())
            return qint64(0);
        if (s.metaType().id() != QMetaType::LongLong)
            return std::nullopt;
        return s.toLongLong();
    }
};

template <> struct ValueTraits<bool> {
    static constexpr AttributeType type = AttributeType::Bool;
    static QVariant encode(bool v) { return qint64(v ? 1 : 0); }
    static std::optional<bool> decode(const QVariant& s)
    {
        if (s.isNull())
            return false;
        if (s.metaType().id() != QMetaType::LongLong)
            return std::nullopt;
        return s.toLongLong() != 0;
    }
};

template <> struct ValueTraits<double> {
    static constexpr AttributeType type = AttributeType::Double;
    static QVariant encode(double v) { return v; }
    static std::optional<double> decode(const QVariant& s)
    {
        if (s.isNull())
            return 0.0;
        const int id = s.metaType().id();
        if (id != QMetaType::Double && id != QMetaType::LongLong)
            return std::nullopt;
        return s.toDouble();
    }
};

template <> struct ValueTraits<float> {
    static constexpr AttributeType type = AttributeType::Float;
    static QVariant encode(float v) { return double(v); }
    static std::optional<float> decode(const QVariant& s)
    {
        const auto d = ValueTraits<double>::decode(s);
        return d ? std::optional<float>(float(*d)) : std::nullopt;
    }
};

template <> struct ValueTraits<QByteArray> {
    static constexpr AttributeType type = AttributeType::Data;
    static QVariant encode(const QByteArray& v) { return v.isNull() ? QByteArray("") : v; }
    static std::optional<QByteArray> decode(const QVariant& s)
    {
        if (s.isNull())
            return QByteArray();
        if (s.metaType().id() != QMetaType::QByteArray)
            return std::nullopt;
        return s.toByteArray();
    }
};

template <> struct ValueTraits<QStringList> {
    static constexpr AttributeType type = AttributeType::StringList;
    static QVariant encode(const QStringList& v)
    {
        return coding::compactJson(QJsonArray::fromStringList(v));
    }
    static std::optional<QStringList> decode(const QVariant& s)
    {
        if (s.isNull())
            return QStringList();
        const auto array = coding::parseArray(s);
        if (!array)
            return std::nullopt;
        QStringList list;
        list.reserve(array->size());
        for (const auto& item : *array) {
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    }
};

template <> struct ValueTraits<QList<QUuid>> {
    static constexpr AttributeType type = AttributeType::UuidList;
    static QVariant encode(const QList<QUuid>& v)
    {
        QJsonArray array;
        for (const auto& uuid : v)
            array.append(QString::fromLatin1(coding::encodeUuid(uuid)));
        return coding::compactJson(array);
    }
    static std::optional<QList<QUuid>> decode(const QVariant& s)
    {
        if (s.isNull())
            return QList<QUuid>();
        const auto array = coding::parseArray(s);
        if (!array)
            return std::nullopt;
        QList<QUuid> list;
        list.reserve(array->size());
        for (const auto& item : *array) {
            const auto uuid = item.isString() ? coding::decodeUuid(item.toString().toLatin1()) : std::nullopt;
            if (!uuid)
                return std::nullopt;
            list.append(*uuid);
        }
        return list;
    }
};

template <JsonValueType T> struct ValueTraits<T> {
    static constexpr AttributeType type = AttributeType::Value;
    static QVariant encode(const T& v) { return coding::compactJson(v.toJson()); }
    static std::optional<T> decode(const QVariant& s)
    {
        if (s.isNull())
            return T{};
        coding::failedKey().clear();
        const auto object = coding::parseObject(s);
        if (!object)
            return std::nullopt;
        return T::fromJson(*object);
    }
};

template <JsonValueType T> struct ValueTraits<QList<T>> {
    static constexpr AttributeType type = AttributeType::ValueList;
    static QVariant encode(const QList<T>& v)
    {
        QJsonArray array;
        for (const auto& item : v)
            array.append(item.toJson());
        return coding::compactJson(array);
    }
    static std::optional<QList<T>> decode(const QVariant& s)
    {
        if (s.isNull())
            return QList<T>();
        coding::failedKey().clear();
        const auto array = coding::parseArray(s);
        if (!array)
            return std::nullopt;
        QList<T> list;
        list.reserve(array->size());
        for (const auto& item : *array) {
            std::optional<T> value = item.isObject() ? T::fromJson(item.toObject()) : std::nullopt;
            if (!value) {
                QString& key = coding::failedKey();
                key = QStringLiteral("[%1]").arg(list.size()) + (key.isEmpty() ? QString() : '.' + key);
                return std::nullopt;
            }
            list.append(std::move(*value));
        }
        return list;
    }
};

template <typename T> struct ValueTraits<std::optional<T>> {
    static constexpr AttributeType type = ValueTraits<T>::type;
    static QVariant encode(const std::optional<T>& v) { return v ? ValueTraits<T>::encode(*v) : QVariant(); }
    static std::optional<std::optional<T>> decode(const QVariant& s)
    {
        if (s.isNull())
            return std::optional<T>();
        auto value = ValueTraits<T>::decode(s);
        if (!value)
            return std::nullopt;
        return std::optional<T>(std::move(*value));
    }
};

template <typename T> struct IsOptional : std::false_type {
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {
};

} // namespace store
