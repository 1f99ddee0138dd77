#pragma once

#include <QDateTime>

// The start of a moment's day in the local calendar and time zone, as a point in time. Where a time
// zone skips midnight, the day starts at its first existing moment.
QDateTime startOfLocalDay(const QDateTime& moment);
