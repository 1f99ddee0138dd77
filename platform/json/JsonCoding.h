#pragma once

#include "platform/core/DescribedError.h"
#include "platform/json/JSONValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// A value that cannot be written as JSON (a number that is not finite).
class JsonEncodingError : public DescribedError {
public:
    explicit JsonEncodingError(QString description) : DescribedError(std::move(description)) {}
};

// Bytes that do not read as the expected JSON. description() is the full debugging text: what went
// wrong and where, e.g. `keyNotFound: no value for "type" at content[1]`.
class JsonDecodingError : public DescribedError {
public:
    enum class Kind { DataCorrupted, KeyNotFound, ValueNotFound, TypeMismatch };
    JsonDecodingError(Kind kind, QString path, const QString& detail);
    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }

private:
    static QString describe(Kind kind, const QString& path, const QString& detail);

    Kind m_kind;
    QString m_path;
};

// The shared encoder and decoder of everything sent to and read from the assistant and the
// account server: compact output, object keys in lexicographic order, dates as ISO 8601 text.
// Stateless, so usable from any thread.
namespace JsonCoding {
// Throws JsonEncodingError when a number anywhere inside is NaN or infinite (QJsonDocument would
// quietly write null).
QByteArray encode(const QJsonValue& value);
// Any single JSON value, also a bare scalar. Throws JsonDecodingError (DataCorrupted), also for data
// whose parsed tree would take far more memory than the data itself (see JsonScan).
QJsonValue parse(const QByteArray& bytes);

QString isoDate(const QDateTime& moment);                   // "2026-01-15T09:30:00Z"
std::optional<QDateTime> parseIsoDate(const QString& text); // with or without fractional seconds
} // namespace JsonCoding

// The reader of JSON on the wire (replies of the assistant and the account server, and the caches
// that keep such replies). It reads one JSON value by the decoder's rules: keys match exactly, keys
// nobody asks for are ignored, a required key that is missing or null fails, and a value of the
// wrong JSON type fails. Every failure is a JsonDecodingError naming the path of the offending
// value. Values kept inside records are read by ValueCoding::FieldReader instead, which never throws.
//
//     const JsonReader answer = JsonReader::parse(text.toUtf8());
//     for (const JsonReader& item : answer.array("items"))
//         use(item.string("id"), item.string("owner"));
class JsonReader {
public:
    class Elements;

    static JsonReader parse(const QByteArray& bytes);
    explicit JsonReader(QJsonValue value, QString path = {});

    // Required members.
    QString string(const QString& key) const;
    double number(const QString& key) const;
    qint64 integer(const QString& key) const; // a number without fraction
    bool boolean(const QString& key) const;
    QDateTime date(const QString& key) const; // ISO 8601 text
    JsonReader object(const QString& key) const;
    Elements array(const QString& key) const;
    QStringList stringArray(const QString& key) const;
    JSONValue value(const QString& key) const; // any JSON, also null, but present

    // Optional members: absent or null gives nothing; present with another type still fails.
    std::optional<QString> optionalString(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;
    std::optional<bool> optionalBoolean(const QString& key) const;
    std::optional<JsonReader> optionalObject(const QString& key) const;

    bool contains(const QString& key) const;

    // This value itself (for array elements).
    QString toString() const;
    double toNumber() const;
    const QJsonValue& json() const { return m_value; }
    QString path() const { return m_path; }

private:
    QJsonValue member(const QString& key, bool required) const;
    QString memberPath(const QString& key) const;
    void requireObject() const;

    QJsonValue m_value;
    QString m_path;
};

// The elements of an array member, each read as it is reached: no reader (nor path text) is made for
// an element nobody looks at, so a long array costs no more than its parsed tree.
class JsonReader::Elements {
public:
    Elements(QJsonArray array, QString path) : m_array(std::move(array)), m_path(std::move(path)) {}

    qsizetype size() const { return m_array.size(); }
    bool isEmpty() const { return m_array.isEmpty(); }
    JsonReader operator[](qsizetype i) const
    {
        return JsonReader(m_array.at(i), m_path + u'[' + QString::number(i) + u']');
    }
    JsonReader first() const { return (*this)[0]; }
    operator QList<JsonReader>() const
    {
        QList<JsonReader> readers;
        readers.reserve(size());
        for (qsizetype i = 0; i < size(); ++i)
            readers.append((*this)[i]);
        return readers;
    }

    class const_iterator {
    public:
        const_iterator(const Elements* elements, qsizetype index) : m_elements(elements), m_index(index) {}
        JsonReader operator*() const { return (*m_elements)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const Elements* m_elements;
        qsizetype m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QJsonArray m_array;
    QString m_path;
};
