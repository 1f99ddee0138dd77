#pragma once

#include <QString>

// The heading of the home screen: "Good morning" before 12, "Good afternoon" before 18, else
// "Good evening", then ", " and the first name. `hour` is the local hour, 0 to 23.
QString timeOfDayGreeting(int hour, const QString& firstName);
