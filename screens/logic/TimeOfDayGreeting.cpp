/*
 * Tests the hours in rising order, so 12 already counts as afternoon and 18 as evening.
 */
#include "screens/logic/TimeOfDayGreeting.h"

QString timeOfDayGreeting(int hour, const QString& firstName)
{
    const QString greeting = hour < 12   ? QStringLiteral("Good morning")
                             : hour < 18 ? QStringLiteral("Good afternoon")
                                         : QStringLiteral("Good evening");
    return greeting + QStringLiteral(", ") + firstName;
}
