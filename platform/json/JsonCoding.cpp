/*
 * Turns JSON bytes into Qt's value tree and back, and reads typed members out of a parsed tree
 * with errors that say where they happened. Parsing first scans the bytes, then weighs the
 * estimated tree against their size, and only then builds it; encoding checks the numbers before
 * it writes. JsonReader wraps one value together with its path from the root, and its member
 * readers go through member(), which settles missing and null values before the type is checked.
 * Nested readers extend the path, so an error deep inside still names its full place.
 */
#include "platform/json/JsonCoding.h"

#include "platform/json/JsonScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace {

// What the parsed tree may cost, against the data's size. Measured on Qt's tree: a value costs up to
// 40 bytes (its element, its text's own copy, lists standing at up to twice their length while they
// grow), a container some 96 more. The tree may take three times the data plus a few megabytes, so
// a reply of small records thousands long is read, while megabytes of "[]," or of single digits, a
// tree of forty times their size, are refused before any of it is built.
constexpr qint64 kElementCost = 40;
constexpr qint64 kContainerCost = 96;
constexpr double kTreeBudgetPerByte = 3;
// 4 MiB granted whatever the size, so small data is not refused for its shape: at 40 bytes each
// this alone covers over 100,000 values.
constexpr qint64 kTreeBudgetFloor = 4 << 20;

// Estimates bytes from the counts alone: 1000 values and 10 containers come to 40000 + 960 =
// 40960. The counts are widened before multiplying so that the product is worked out in 64 bits.
qint64 treeCost(const JsonScan::Shape& shape)
{
    return qint64(shape.values) * kElementCost + qint64(shape.containers) * kContainerCost;
}

// Skips just the four white space characters JSON permits. For blank data it returns the size, so
// the caller must check the index before using it.
qsizetype firstNonSpace(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    return i;
}

QString describePath(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("the top level") : path;
}

// Walks the whole tree before anything is written, because QJsonDocument would put null in place
// of an infinity or NaN without reporting it. The path grows on the way down, as in "a.b[2]", and
// the first bad number ends the walk.
void requireFinite(const QJsonValue& value, const QString& path)
{
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        throw JsonEncodingError(QStringLiteral("invalidValue: %1 is not a finite number (at %2)")
                                    .arg(value.toDouble())
                                    .arg(describePath(path)));
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            requireFinite(array.at(i), path + QStringLiteral("[%1]").arg(i));
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            requireFinite(it.value(), path.isEmpty() ? it.key() : path + u'.' + it.key());
    }
}

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a truth value");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Being noreturn, it lets the readers convert straight after their type check without an else
// branch.
[[noreturn]] void mismatch(const QString& path, const QString& expected, const QJsonValue& found)
{
    throw JsonDecodingError(JsonDecodingError::Kind::TypeMismatch, path,
                            QStringLiteral("expected %1 but found %2").arg(expected, typeName(found)));
}

} // namespace

// The base class is initialised before the members, so describe() reads the path before it is
// moved into m_path. That order must hold, or the message would lose its place.
JsonDecodingError::JsonDecodingError(Kind kind, QString path, const QString& detail)
    : DescribedError(describe(kind, path, detail)), m_kind(kind), m_path(std::move(path))
{
}

QString JsonDecodingError::describe(Kind kind, const QString& path, const QString& detail)
{
    // Indexed by the numeric value of Kind, so the names must stay in the order of the enum and
    // gain an entry whenever it does.
    static const char* const names[] = {"dataCorrupted", "keyNotFound", "valueNotFound", "typeMismatch"};
    return QStringLiteral("%1: %2 (at %3)")
        .arg(QLatin1String(names[static_cast<int>(kind)]), detail, describePath(path));
}

QByteArray JsonCoding::encode(const QJsonValue& value)
{
    requireFinite(value, {});
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only containers: write the scalar as a one-element array and unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the two brackets: 5 is written as "[5]", and the middle 3 - 2 = 1 byte is "5".
    return wrapped.mid(1, wrapped.size() - 2);
}

QJsonValue JsonCoding::parse(const QByteArray& bytes)
{
    // A pass that builds nothing comes first: invalid data never gets a tree at all, and data whose
    // tree would dwarf it (megabytes of "[]," make one element of every three bytes) is refused.
    JsonScan::Failure failure;
    const std::optional<JsonScan::Shape> shape = JsonScan::shape(bytes, &failure);
    if (!shape) {
        // Blank data fails the scan as well, but gets a message of its own instead of an offset
        // into nothing.
        const bool empty = bytes.trimmed().isEmpty();
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, {},
                                empty ? QStringLiteral("the data is empty")
                                      : QStringLiteral("the data is not valid JSON: %1 at offset %2")
                                            .arg(failure.what)
                                            .arg(failure.offset));
    }
    // One MiB of data may cost 3 * 1048576 + 4194304 = 7340032 bytes, which is room for some
    // 183,500 values if there were no containers.
    if (treeCost(*shape) > qint64(kTreeBudgetPerByte * double(bytes.size())) + kTreeBudgetFloor)
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, {},
                                QStringLiteral("the data holds more values than its size allows"));

    // Only a bare scalar needs wrapping for the container-only parser; a container is read in place.
    const qsizetype first = firstNonSpace(bytes);
    const bool container = first < bytes.size() && (bytes[first] == '{' || bytes[first] == '[');
    QJsonParseError error;
    // A bare 5 is parsed as "[5]", and the added bracket moves each offset by one, which the
    // message below takes back. The earlier scan matters here: without it "1,2" would be wrapped
    // into a valid array and read as 1.
    const QJsonDocument document = QJsonDocument::fromJson(container ? bytes : '[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, {},
                                QStringLiteral("the data is not valid JSON: %1 at offset %2")
                                    .arg(error.errorString())
                                    .arg(container ? error.offset : std::max(0, error.offset - 1)));
    if (document.isObject())
        return document.object();
    if (container)
        return document.array();
    // Reached only for a wrapped scalar, whose array holds that value as its first element.
    return document.array().first();
}

// Converting to UTC first makes the text end in "Z". This format has no fraction, so milliseconds
// are dropped and a round trip keeps whole seconds only.
QString JsonCoding::isoDate(const QDateTime& moment)
{
    return moment.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> JsonCoding::parseIsoDate(const QString& text)
{
    // Accepts times with or without a fraction. An offset is converted at the end: 14:00:00+02:00
    // comes back as 12:00:00 UTC.
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid() || moment.timeSpec() == Qt::LocalTime)
        return std::nullopt; // a date without zone is ambiguous on the wire
    return moment.toUTC();
}

JsonReader JsonReader::parse(const QByteArray& bytes)
{
    return JsonReader(JsonCoding::parse(bytes));
}

// An empty path stands for the root, which messages call "the top level".
JsonReader::JsonReader(QJsonValue value, QString path) : m_value(std::move(value)), m_path(std::move(path)) {}

void JsonReader::requireObject() const
{
    if (!m_value.isObject())
        mismatch(m_path, QStringLiteral("an object"), m_value);
}

QString JsonReader::memberPath(const QString& key) const
{
    return m_path.isEmpty() ? key : m_path + u'.' + key;
}

// The common lookup behind the typed readers. When required, a missing key and a null are two
// different errors: the first is placed at the object that lacks the key, the second at the member
// itself. When not required, a missing key comes back as Undefined and a null as null, and the
// caller decides. A value that is not an object throws in both cases.
QJsonValue JsonReader::member(const QString& key, bool required) const
{
    requireObject();
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        if (required)
            throw JsonDecodingError(JsonDecodingError::Kind::KeyNotFound, m_path,
                                    QStringLiteral("no value for the key \"%1\"").arg(key));
        return QJsonValue(QJsonValue::Undefined);
    }
    if (it->isNull() && required)
        throw JsonDecodingError(JsonDecodingError::Kind::ValueNotFound, memberPath(key),
                                QStringLiteral("expected a value but found null"));
    return *it;
}

// True also for a member that is null, and false rather than an error when this is not an object.
bool JsonReader::contains(const QString& key) const
{
    return m_value.isObject() && m_value.toObject().contains(key);
}

// member() has already dealt with a missing or null value, so a mismatch here means a value of
// another type. The other required readers follow the same two steps.
QString JsonReader::string(const QString& key) const
{
    const QJsonValue value = member(key, true);
    if (!value.isString())
        mismatch(memberPath(key), QStringLiteral("a string"), value);
    return value.toString();
}

double JsonReader::number(const QString& key) const
{
    const QJsonValue value = member(key, true);
    if (!value.isDouble())
        mismatch(memberPath(key), QStringLiteral("a number"), value);
    return value.toDouble();
}

qint64 JsonReader::integer(const QString& key) const
{
    const double value = number(key);
    // The bound is 2^53, beyond which doubles no longer reach every whole number; it also keeps
    // the cast below within qint64. 3.0 passes as 3, while 3.5 is refused. NaN fails the first
    // test because it equals nothing, and an infinity fails the second.
    if (value != std::trunc(value) || std::abs(value) > 9007199254740992.0)
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, memberPath(key),
                                QStringLiteral("%1 is not a whole number").arg(value));
    return static_cast<qint64>(value);
}

bool JsonReader::boolean(const QString& key) const
{
    const QJsonValue value = member(key, true);
    if (!value.isBool())
        mismatch(memberPath(key), QStringLiteral("a truth value"), value);
    return value.toBool();
}

// A value that is not a string fails in string() as a type mismatch; text that is no date, or has
// no zone, is reported as corrupted data, since its type was right.
QDateTime JsonReader::date(const QString& key) const
{
    const QString text = string(key);
    const std::optional<QDateTime> moment = JsonCoding::parseIsoDate(text);
    if (!moment)
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, memberPath(key),
                                QStringLiteral("\"%1\" is not an ISO 8601 date").arg(text));
    return *moment;
}

JsonReader JsonReader::object(const QString& key) const
{
    const QJsonValue value = member(key, true);
    if (!value.isObject())
        mismatch(memberPath(key), QStringLiteral("an object"), value);
    // The new reader takes the longer path with it, so object("a").object("b").string("c") reports
    // its errors at "a.b.c".
    return JsonReader(value, memberPath(key));
}

// Only the array itself is checked here; its elements are checked when each one is converted.
JsonReader::Elements JsonReader::array(const QString& key) const
{
    const QJsonValue value = member(key, true);
    if (!value.isArray())
        mismatch(memberPath(key), QStringLiteral("an array"), value);
    return Elements(value.toArray(), memberPath(key));
}

// One element that is not a string, null included, fails the whole list; nothing is skipped.
QStringList JsonReader::stringArray(const QString& key) const
{
    QStringList texts;
    for (const JsonReader& element : array(key))
        texts.append(element.toString());
    return texts;
}

JSONValue JsonReader::value(const QString& key) const
{
    // contains() is false for anything but an object, so without this check a wrong type would be
    // reported as a missing key.
    requireObject();
    if (!contains(key))
        throw JsonDecodingError(JsonDecodingError::Kind::KeyNotFound, m_path,
                                QStringLiteral("no value for the key \"%1\"").arg(key));
    // Unlike the typed readers, this accepts null as a proper value; only an absent key is an
    // error.
    return JSONValue::fromJson(m_value.toObject().value(key));
}

// Missing and null both mean absent, but a value of the wrong type still throws, so malformed data
// is not mistaken for an omitted member. The other optional readers keep the same rule.
std::optional<QString> JsonReader::optionalString(const QString& key) const
{
    const QJsonValue value = member(key, false);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        mismatch(memberPath(key), QStringLiteral("a string"), value);
    return value.toString();
}

std::optional<double> JsonReader::optionalNumber(const QString& key) const
{
    const QJsonValue value = member(key, false);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        mismatch(memberPath(key), QStringLiteral("a number"), value);
    return value.toDouble();
}

std::optional<bool> JsonReader::optionalBoolean(const QString& key) const
{
    const QJsonValue value = member(key, false);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        mismatch(memberPath(key), QStringLiteral("a truth value"), value);
    return value.toBool();
}

std::optional<JsonReader> JsonReader::optionalObject(const QString& key) const
{
    const QJsonValue value = member(key, false);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        mismatch(memberPath(key), QStringLiteral("an object"), value);
    return JsonReader(value, memberPath(key));
}

// Reads the wrapped value itself and not a member, as needed for array elements or a bare scalar
// at the root; errors therefore carry this reader's own path.
QString JsonReader::toString() const
{
    if (!m_value.isString())
        mismatch(m_path, QStringLiteral("a string"), m_value);
    return m_value.toString();
}

double JsonReader::toNumber() const
{
    if (!m_value.isDouble())
        mismatch(m_path, QStringLiteral("a number"), m_value);
    return m_value.toDouble();
}
