/*
 * Stores header fields in a list where a name may repeat. set removes the name's earlier fields
 * and adds the new one at the end, append leaves them in place, and value returns the first match.
 */
#include "platform/http/HttpHeaders.h"

namespace {

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Goes through set, so a name given twice keeps only its last value.
HttpHeaders::HttpHeaders(std::initializer_list<Field> fields)
{
    for (const Field& field : fields)
        set(field.first, field.second);
}

void HttpHeaders::set(const QByteArray& name, const QByteArray& value)
{
    remove(name);
    m_fields.append({name, value});
}

void HttpHeaders::append(const QByteArray& name, const QByteArray& value)
{
    m_fields.append({name, value});
}

void HttpHeaders::remove(const QByteArray& name)
{
    m_fields.removeIf([&](const Field& field) { return sameName(field.first, name); });
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray& name) const
{
    for (const Field& field : m_fields) {
        if (sameName(field.first, name))
            return field.second;
    }
    return std::nullopt;
}
