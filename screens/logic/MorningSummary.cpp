/*
 * Turns one entry into the texts and dial values of a morning summary; without an entry the result
 * stays default-constructed.
 */
#include "screens/logic/MorningSummary.h"

#include "model/Entry.h"
#include "platform/format/LocaleDates.h"

std::optional<qint64> morningScore(const Entry& entry, ScoreDimension dimension)
{
    // A missing score stays distinct from a score of 0.
    if (const Score* score = entry.score(dimension))
        return score->value();
    return std::nullopt;
}

MorningSummary morningSummary(const Entry* entry)
{
    MorningSummary summary;
    if (!entry)
        return summary;
    summary.meta = QStringLiteral("// ") + LocaleDates::hourAndMinute(entry->createdAt());
    summary.title = entry->title().isEmpty() ? QStringLiteral("Untitled") : entry->title();
    summary.text = entry->textStart(QStringLiteral("text"), kMorningTextShown);
    const std::pair<const char*, ScoreDimension> dials[] = {
        {"Mood", ScoreDimension::Happiness},
        {"Energy", ScoreDimension::Energy},
        {"Focus", ScoreDimension::Clarity},
    };
    // A dial is added even when its score is absent, so an entry gives three dials in this order.
    for (const auto& [label, dimension] : dials)
        summary.dials.append({QString::fromLatin1(label), dimension, morningScore(*entry, dimension)});
    return summary;
}
