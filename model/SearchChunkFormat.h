#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <vector>

// How a SearchChunk's fields are written, shared by the search index and by the seed tool that
// writes chunks as the index would: the key, the text hash and the vector bytes.
namespace SearchChunkFormat {

// "entry-", "session-" or "note-", the source's id upper-case with hyphens, "-", the position.
QString key(const char* prefix, const QUuid& source, qsizetype position);

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
QString textHash(const QString& text);

// Each component as the nearest 32-bit float, little-endian, back to back. The reverse ignores a
// trailing remainder of 1 to 3 bytes.
QByteArray vectorData(const std::vector<double>& vector);
std::vector<float> vectorFromData(const QByteArray& data);

} // namespace SearchChunkFormat
