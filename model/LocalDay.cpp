/*
 * Finds the day's start by way of the local calendar date.
 */
#include "model/LocalDay.h"

QDateTime startOfLocalDay(const QDateTime& moment)
{
    // Converting first matters: 23:30 UTC is already the next day at UTC+2.
    return moment.toLocalTime().date().startOfDay(Qt::LocalTime);
}
