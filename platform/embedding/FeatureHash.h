#pragma once

#include <QByteArray>
#include <QtGlobal>

// 64-bit FNV-1a: a fixed, platform-independent hash, so that a feature lands in the same component on
// every run and every machine (std::hash and qHash are seeded or implementation-defined).
// `hash` continues the hash of bytes before these.
constexpr quint64 fnv1a64(const char* data, qsizetype size, quint64 hash = 0xcbf29ce484222325ULL)
{
    for (qsizetype i = 0; i < size; ++i) {
        hash ^= quint64(static_cast<unsigned char>(data[i]));
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

inline quint64 fnv1a64(const QByteArray& bytes)
{
    return fnv1a64(bytes.constData(), bytes.size());
}

// The hash of `first` followed by `second`, without joining them.
inline quint64 fnv1a64(QByteArrayView first, QByteArrayView second)
{
    return fnv1a64(second.data(), second.size(), fnv1a64(first.data(), first.size()));
}
