#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

// Header fields in the order they were set or received. Names compare case-insensitively (HTTP/2
// servers send them in lower case, others capitalised).
class HttpHeaders {
public:
    using Field = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // Replaces every field of that name (whatever its case) with one field.
    void set(const QByteArray& name, const QByteArray& value);
    void append(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);

    // The first field of that name.
    std::optional<QByteArray> value(const QByteArray& name) const;
    bool contains(const QByteArray& name) const { return value(name).has_value(); }
    const QList<Field>& fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }
    void clear() { m_fields.clear(); }

private:
    QList<Field> m_fields;
};
