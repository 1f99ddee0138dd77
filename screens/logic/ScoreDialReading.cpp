#include "screens/logic/ScoreDialReading.h"

#include <algorithm>

namespace ScoreDialReading {

double arcEnd(std::optional<qint64> value)
{
    if (!value)
        return kTrackStart;
    const double clamped = double(std::clamp<qint64>(*value, 0, 10));
    return kTrackStart + clamped * (kTrackEnd - kTrackStart) / 10.0;
}

QString figure(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("–");
}

} // namespace ScoreDialReading
