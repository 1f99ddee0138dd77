/*
 * Makes a display label from a dimension's raw value.
 */
#include "model/ScoreDimension.h"

QString label(ScoreDimension dimension)
{
    QString text = toRaw(dimension);
    // Writing to text[0] needs at least one character.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}
