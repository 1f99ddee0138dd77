/*
 * Looks up an entry's score by scanning its stored scores in order.
 */
#include "model/Entry.h"

Score* Entry::score(ScoreDimension dimension) const
{
    const QList<Score*> scores = scoresStore();
    for (Score* score : scores) {
        // Unknown text decodes to an empty optional, which equals no dimension.
        if (fromRaw<ScoreDimension>(score->dimensionRaw()) == dimension)
            return score;
    }
    return nullptr;
}
