#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The one dynamically typed JSON value: it carries the schemas of structured assistant requests and
// reads arbitrary JSON such as the error code of an account-server reply. Immutable and cheap to
// copy; nested objects and arrays are shared, never changed after construction.
//
// There is no integer kind: every JSON number is a double. An object does not order its members;
// the wire order is the encoder's (sorted keys, see JsonCoding).
class JSONValue {
public:
    enum class Kind { String, Number, Bool, Object, Array, Null };
    using Object = QMap<QString, JSONValue>;
    using Array = std::vector<JSONValue>;

    JSONValue() = default; // null
    static JSONValue string(const QString& text);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue object(Object members);
    static JSONValue array(Array elements);
    static JSONValue null() { return {}; }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    // Each accessor gives the payload of its own kind and an empty value for any other.
    QString toString() const;
    double toNumber() const;
    bool toBool() const;
    const Object& toObject() const;
    const Array& toArray() const;
    // Member lookup on an object; null when absent or when this is no object.
    JSONValue operator[](const QString& key) const;

    // Schema builders. Absent arguments leave "description" and "enum" out altogether.
    static JSONValue stringSchema(const std::optional<QString>& description = std::nullopt,
                                  const std::optional<QStringList>& allowedValues = std::nullopt);
    // Every property is required ("required" sorted by code point) and nothing else is allowed.
    static JSONValue objectSchema(const Object& properties,
                                  const std::optional<QString>& description = std::nullopt);
    static JSONValue arraySchema(const JSONValue& items,
                                 const std::optional<QString>& description = std::nullopt);

    // Throws JsonEncodingError when a number anywhere inside is not finite.
    QJsonValue toJson() const;
    static JSONValue fromJson(const QJsonValue& value);
    // Compact, keys sorted; throws JsonEncodingError.
    QByteArray encode() const;
    // Any single JSON value, also a bare scalar; throws JsonDecodingError.
    static JSONValue decode(const QByteArray& bytes);

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    Kind m_kind = Kind::Null;
    QString m_string;
    double m_number = 0;
    bool m_bool = false;
    std::shared_ptr<const Object> m_object;
    std::shared_ptr<const Array> m_array;
};

// Consistent with ==: the kind first, then the payload; -0 hashes as 0, object members hash
// independently of order.
size_t qHash(const JSONValue& value, size_t seed = 0) noexcept;

template <> struct std::hash<JSONValue> {
    size_t operator()(const JSONValue& value) const noexcept { return qHash(value); }
};
