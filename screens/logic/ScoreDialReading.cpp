#include "screens/logic/ScoreDialReading.h"

namespace ScoreDialReading {

namespace {

// A score the scale cannot hold is shown as missing, not as a figure the dial cannot fit.
std::optional<qint64> scoreDialReadingOnScale(std::optional<qint64> value)
{
    if (value && (*value < 0 || *value > 10))
        return std::nullopt;
    return value;
}

} // namespace

double arcEnd(std::optional<qint64> value)
{
    value = scoreDialReadingOnScale(value);
    if (!value)
        return kTrackStart;
    return kTrackStart + double(*value) * (kTrackEnd - kTrackStart) / 10.0;
}

QString figure(std::optional<qint64> value)
{
    value = scoreDialReadingOnScale(value);
    return value ? QString::number(*value) : QStringLiteral("–");
}

} // namespace ScoreDialReading
