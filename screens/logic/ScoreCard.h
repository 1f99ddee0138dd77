#pragma once

#include "model/ScoreDimension.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

// What a score card says about one dimension over the window: its average, how the latest week
// compares with the days before, and where its sparkline runs.
namespace ScoreCard {

// The values a change compares: the last seven against every earlier one.
constexpr qsizetype kLatest = 7;
constexpr qint64 kTop = 10;

// Whether a stored score is on the 0 to 10 scale; a score off it counts as no score.
constexpr bool onScale(qint64 value)
{
    return value >= 0 && value <= kTop;
}

struct Summary {
    std::optional<double> average;
    // Mean of the last seven values less the mean of the earlier ones; only with more than seven.
    std::optional<double> change;
};

// Values off the scale are left out, as if the entry had no such score.
Summary cardSummary(const QList<qint64>& values);

// "7.0", or "–" without values.
QString averageText(const Summary& summary);

enum class ColorRole { cyan, accent };

struct ChangeMarker {
    QString text;
    ColorRole color;
};

// "▲ 0.4" for a rise or no change, "▼ 0.4" for a fall. A rise is good news (cyan) for every
// dimension but stress, where a fall is. Nothing without a change.
std::optional<ChangeMarker> changeMarker(ScoreDimension dimension, const Summary& summary);

// The points of the sparkline in an area of `size`, the first at the left edge and the last at the
// right; 0 at the bottom and 10 at the top. Values outside 0 to 10 are drawn at the nearer edge.
// Empty for fewer than two values: no line, only the faint rule.
QList<QPointF> sparklinePoints(const QList<qint64>& values, const QSizeF& size);

} // namespace ScoreCard
