/*
 * Turns raw 64-bit draws into bounded integers, fractions and UUIDs by plain integer and bit
 * arithmetic.
 */
#include "tools/SeedRandom.h"

#include <QByteArray>

int SeedRandom::between(int low, int high)
{
    if (high <= low)
        return low;
    // Widening to 64 bits first keeps high - low from overflowing int.
    const quint64 span = quint64(qint64(high) - qint64(low)) + 1;
    return int(qint64(low) + qint64(next() % span));
}

double SeedRandom::unit()
{
    // 53 bits fit a double exactly, so 1 is never reached.
    return double(next() >> 11) * 0x1.0p-53;
}

QUuid SeedRandom::uuid()
{
    QByteArray bytes(16, Qt::Uninitialized);
    const quint64 high = next();
    const quint64 low = next();
    for (int i = 0; i < 8; ++i) {
        bytes[i] = char(high >> (56 - 8 * i));
        bytes[8 + i] = char(low >> (56 - 8 * i));
    }
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes);
}
