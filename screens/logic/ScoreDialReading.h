#pragma once

#include <QString>
#include <optional>

// A score as a dial draws it. The track runs from 0.12 to 0.88 of the circle; a score of 0 to 10
// ends its arc linearly along it.
namespace ScoreDialReading {

constexpr double kTrackStart = 0.12;
constexpr double kTrackEnd = 0.88;

// Where the arc ends: 0.12 + value × 0.76 ÷ 10, at the track's start without a value. A stored value
// off the 0 to 10 scale counts as no value.
double arcEnd(std::optional<qint64> value);

// The figure in the middle: the value ("7"), or "–" without one or off the scale.
QString figure(std::optional<qint64> value);

} // namespace ScoreDialReading
