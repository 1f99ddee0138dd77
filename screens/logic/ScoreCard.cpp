/*
 * Reduces stored scores to an average, a change and the points of a line. cardSummary() makes the
 * Summary that averageText() and changeMarker() turn into text, with an empty optional meaning
 * there is nothing to tell. The values must come oldest first, since the end of the list counts as
 * the latest.
 */
#include "screens/logic/ScoreCard.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

namespace ScoreCard {

namespace {

// Summed in floating point: any stored values, however large, add up without overflowing.
double mean(QList<qint64>::const_iterator begin, QList<qint64>::const_iterator end)
{
    const double sum =
        std::accumulate(begin, end, 0.0, [](double total, qint64 value) { return total + double(value); });
    // The range must hold at least one value; cardSummary() sees to that before each call.
    return sum / double(end - begin);
}

} // namespace

Summary cardSummary(const QList<qint64>& stored)
{
    QList<qint64> values;
    values.reserve(stored.size());
    std::copy_if(stored.cbegin(), stored.cend(), std::back_inserter(values), onScale);
    Summary summary;
    if (values.isEmpty())
        return summary;
    summary.average = mean(values.cbegin(), values.cend());
    // Counted after the filter, so seven means seven values on the scale. A 4 followed by seven 6s
    // gives a change of 2.
    if (values.size() > kLatest) {
        const auto split = values.cend() - kLatest;
        summary.change = mean(split, values.cend()) - mean(values.cbegin(), split);
    }
    return summary;
}

QString averageText(const Summary& summary)
{
    return summary.average ? QString::asprintf("%.1f", *summary.average) : QStringLiteral("\u2013");
}

std::optional<ChangeMarker> changeMarker(ScoreDimension dimension, const Summary& summary)
{
    if (!summary.change)
        return std::nullopt;
    const double change = *summary.change;
    const bool rise = change >= 0;
    const QString arrow = rise ? QStringLiteral("\u25B2 ") : QStringLiteral("\u25BC ");
    // True when both sides agree: stress that rises, or another dimension that falls.
    const bool accent = (dimension == ScoreDimension::Stress) == rise;
    // The arrow carries the sign. A fall of 0.04 still reads "▼ 0.0", since the direction is taken
    // before rounding.
    return ChangeMarker{arrow + QString::asprintf("%.1f", std::abs(change)),
                        accent ? ColorRole::accent : ColorRole::cyan};
}

QList<QPointF> sparklinePoints(const QList<qint64>& values, const QSizeF& size)
{
    QList<QPointF> points;
    if (values.size() < 2)
        return points;
    // At least two values keep the divisor above zero; three values across a width of 100 lie 50
    // apart.
    const qreal step = size.width() / qreal(values.size() - 1);
    points.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A score off the scale is drawn on its edge, not over the card's other parts.
        const qreal value = qreal(std::clamp<qint64>(values[i], 0, kTop));
        points.append(QPointF(qreal(i) * step, size.height() * (1 - value / qreal(kTop))));
    }
    return points;
}

} // namespace ScoreCard
