/*
 * Lets a confirmed score override the proposed one: confirmed 0 over proposed 7 gives 0.
 */
#include "model/Score.h"

qint64 Score::value() const
{
    return confirmedValue().value_or(proposedValue());
}
