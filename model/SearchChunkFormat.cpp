/*
 * Produces the stored forms of a search chunk's key, text hash and embedding, and reads the
 * embedding back. vectorData() and vectorFromData() must agree on the layout: four bytes a
 * component, little-endian on every machine.
 */
#include "model/SearchChunkFormat.h"

#include "platform/core/UuidKey.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cstring>

namespace SearchChunkFormat {

QString key(const char* prefix, const QUuid& source, qsizetype position)
{
    return QLatin1String(prefix) + uuidKey(source) + QLatin1Char('-') + QString::number(position);
}

QString textHash(const QString& text)
{
    // The hash covers the UTF-8 bytes; another encoding would change the hashes of non-ASCII text.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray vectorData(const std::vector<double>& vector)
{
    QByteArray data(qsizetype(vector.size() * sizeof(quint32)), Qt::Uninitialized);
    char* out = data.data();
    for (const double component : vector) {
        // Narrowing to float can lose precision, so a round trip may not return the exact doubles.
        const float value = static_cast<float>(component);
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian(bits, out);
        out += sizeof bits;
    }
    return data;
}

std::vector<float> vectorFromData(const QByteArray& data)
{
    // Whole division drops an incomplete last component: 10 bytes give 2 floats and the last 2
    // bytes are ignored.
    const qsizetype count = data.size() / qsizetype(sizeof(quint32));
    std::vector<float> vector(std::size_t(count), 0.0f);
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 bits = qFromLittleEndian<quint32>(data.constData() + i * qsizetype(sizeof(quint32)));
        std::memcpy(&vector[std::size_t(i)], &bits, sizeof bits);
    }
    return vector;
}

} // namespace SearchChunkFormat
