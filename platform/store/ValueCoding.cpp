/*
 * Turns property values into the form a column holds and back, reporting a mismatch through ok or
 * nullopt instead of throwing. toStorage and fromStorage choose the coding by attribute type and
 * leave most of the work to the ValueTraits specialisations, which call back into the UUID, date
 * and JSON helpers here. scannedValue builds on fromStorage and puts a fallback in place of what
 * cannot be read. The failed key is state shared per thread with the value type decoders.
 */
#include "platform/store/ValueCoding.h"

#include <QTimeZone>

namespace store {

QDateTime distantPast()
{
    return QDateTime::fromMSecsSinceEpoch(kDistantPastMSecs, Qt::UTC);
}

namespace coding {

QByteArray encodeUuid(const QUuid& uuid)
{
    return uuid.toByteArray(QUuid::WithoutBraces);
}

std::optional<QUuid> decodeUuid(const QVariant& stored)
{
    if (stored.isNull())
        return QUuid();
    if (stored.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray text = stored.toByteArray();
    const QUuid uuid = QUuid::fromString(QLatin1StringView(text));
    // fromString gives the null UUID both for malformed text and for the null UUID written out, so
    // the text itself has to tell the two apart.
    if (uuid.isNull() && text != "00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return uuid;
}

std::optional<QDateTime> decodeDate(const QVariant& stored)
{
    // ValueTraits encodes an invalid date as this same moment, so an absent and an invalid date
    // both read back as a valid distant past.
    if (stored.isNull())
        return distantPast();
    if (stored.metaType().id() != QMetaType::LongLong)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(stored.toLongLong(), Qt::UTC);
}

QByteArray compactJson(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonArray> parseArray(const QVariant& stored)
{
    // A null variant fails here too, so callers that read an absent list or value as an empty one
    // check for null before parsing.
    if (stored.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    // Valid JSON of the wrong shape is refused as well: {"a":1} parses without error but is not an
    // array.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

std::optional<QJsonObject> parseObject(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QVariant toStorage(AttributeType type, const QVariant& value, bool* ok)
{
    *ok = true;
    // A null variant means none, except one typed as text or bytes: that goes on to the switch and
    // is stored as an empty value, or refused if the attribute has another type.
    if (value.isNull() && value.metaType().id() != QMetaType::QString &&
        value.metaType().id() != QMetaType::QByteArray)
        return {};
    const int id = value.metaType().id();
    // A case that accepts the value returns from inside; a break means the variant holds the wrong
    // type and ends at the failure below the switch.
    switch (type) {
    case AttributeType::Uuid:
        if (id == QMetaType::QUuid)
            return encodeUuid(value.toUuid());
        break;
    case AttributeType::Date:
        if (id == QMetaType::QDateTime)
            return ValueTraits<QDateTime>::encode(value.toDateTime());
        break;
    case AttributeType::String:
        if (id == QMetaType::QString)
            return ValueTraits<QString>::encode(value.toString());
        break;
    case AttributeType::Int:
    case AttributeType::Bool:
        // Both types end up as qint64, the only integer form the decoders accept. A Bool is
        // reduced to 0 or 1, so an Int 5 given to a Bool attribute is stored as 1.
        if (id == QMetaType::Bool || id == QMetaType::Int || id == QMetaType::LongLong ||
            id == QMetaType::UInt)
            return type == AttributeType::Bool ? QVariant(qint64(value.toBool() ? 1 : 0))
                                               : QVariant(value.toLongLong());
        break;
    case AttributeType::Double:
    case AttributeType::Float:
        // A Float is narrowed before it is widened again, so the column holds exactly what a later
        // read returns: 0.1 is kept as about 0.100000001.
        if (id == QMetaType::Double || id == QMetaType::Float || id == QMetaType::Int ||
            id == QMetaType::LongLong)
            return type == AttributeType::Float ? QVariant(double(value.toFloat()))
                                                : QVariant(value.toDouble());
        break;
    case AttributeType::Data:
        if (id == QMetaType::QByteArray)
            return ValueTraits<QByteArray>::encode(value.toByteArray());
        break;
    case AttributeType::StringList:
        if (id == QMetaType::QStringList)
            return ValueTraits<QStringList>::encode(value.toStringList());
        break;
    case AttributeType::UuidList:
        // QList<QUuid> has no built-in type id to compare, and canConvert alone would also admit
        // types that are merely convertible, so the exact metatype is required.
        if (value.canConvert<QList<QUuid>>() && value.metaType() == QMetaType::fromType<QList<QUuid>>())
            return ValueTraits<QList<QUuid>>::encode(value.value<QList<QUuid>>());
        break;
    case AttributeType::Value:
        if (id == QMetaType::QJsonObject)
            return compactJson(value.toJsonObject());
        break;
    case AttributeType::ValueList:
        if (id == QMetaType::QJsonArray) {
            const QJsonArray array = value.toJsonArray();
            // One element that is not an object refuses the whole list, since fromStorage would
            // reject such a list when reading it back.
            for (const auto& item : array) {
                if (!item.isObject()) {
                    *ok = false;
                    return {};
                }
            }
            return compactJson(array);
        }
        break;
    }
    *ok = false;
    return {};
}

QVariant fromStorage(AttributeType type, const QVariant& stored, bool* ok)
{
    *ok = true;
    // Null has to be caught before the decoders, which turn it into an initial value such as 0 or
    // the distant past and so would lose the difference between none and a real value.
    if (stored.isNull())
        return {};
    // Carries a decoder's nullopt over to ok. The variant returned then is invalid, just like
    // none, so callers must look at ok to tell the two apart.
    auto wrap = [ok](const auto& decoded) -> QVariant {
        if (!decoded) {
            *ok = false;
            return {};
        }
        return QVariant::fromValue(*decoded);
    };
    switch (type) {
    case AttributeType::Uuid:
        return wrap(decodeUuid(stored));
    case AttributeType::Date:
        return wrap(decodeDate(stored));
    case AttributeType::String:
        return wrap(ValueTraits<QString>::decode(stored));
    case AttributeType::Int:
        return wrap(ValueTraits<qint64>::decode(stored));
    case AttributeType::Bool:
        return wrap(ValueTraits<bool>::decode(stored));
    case AttributeType::Double:
        return wrap(ValueTraits<double>::decode(stored));
    case AttributeType::Float:
        return wrap(ValueTraits<float>::decode(stored));
    case AttributeType::Data:
        return wrap(ValueTraits<QByteArray>::decode(stored));
    case AttributeType::StringList:
        return wrap(ValueTraits<QStringList>::decode(stored));
    case AttributeType::UuidList:
        return wrap(ValueTraits<QList<QUuid>>::decode(stored));
    case AttributeType::Value:
        return wrap(parseObject(stored));
    case AttributeType::ValueList: {
        const auto array = parseArray(stored);
        // A failed parse skips the element check and is reported by wrap below.
        if (array) {
            for (const auto& item : *array) {
                if (!item.isObject()) {
                    *ok = false;
                    return {};
                }
            }
        }
        return wrap(array);
    }
    }
    *ok = false;
    return {};
}

void noteFailedKey(const QString& key)
{
    failedKey() = key;
}

// Handed out by reference because the list decoder edits it in place, putting the element's
// position in front of the key that fromJson noted.
QString& failedKey()
{
    static thread_local QString key; // a context on another thread decodes values of its own
    return key;
}

QVariant scannedValue(const PropertyDescription& p, const QVariant& stored)
{
    // A to-one column holds the target's key, not an attribute, so it bypasses the coding and has
    // no default.
    if (p.kind == PropertyKind::ToOne)
        return stored.isNull() ? QVariant() : QVariant(stored.toLongLong());
    // The declared default comes first; without one an optional gives none and a required property
    // the zero value of its type.
    auto fallback = [&] {
        if (p.optional && !p.defaultValue.isValid())
            return QVariant();
        return p.defaultValue.isValid() ? p.defaultValue : zeroValue(p.type);
    };
    // For an optional, NULL is a real none even when a default is declared. With a default of 5,
    // an optional Int reads NULL as none but a text in its column as 5.
    if (stored.isNull())
        return p.optional ? QVariant() : fallback();
    bool ok = false;
    QVariant value = fromStorage(p.type, stored, &ok);
    return ok ? value : fallback();
}

} // namespace coding
} // namespace store
