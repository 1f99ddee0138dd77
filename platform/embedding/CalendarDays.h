#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>

// What a day of the calendar is to a person: its date, its weekday and whether it is the weekend, its
// month and season, whether it falls in the colder or the warmer months, and the fixed-date holiday it
// is (Christmas Eve, New Year's Day). An entry's chunks carry these features of the entry's day, and a
// question carries those of the days and periods it names, relative ones ("yesterday", "last Sunday",
// "last week") resolved against the day it is asked, so that "who did I run with yesterday" finds the
// entry of that day without the entry saying "yesterday". Seasons are those of the northern
// hemisphere: the journal does not say where it is written.
namespace CalendarDays {

// A feature and how much it weighs, 1 for a feature of the day's own.
struct Feature {
    QByteArray name;
    double weight = 1;

    bool operator==(const Feature&) const = default;
};

// How much a period's feature of a day (its year, weekday, month, season) weighs beside its date.
inline constexpr double kPeriodWeight = 0.3;
// How much a period a question names weighs beside a date it names.
inline constexpr double kAskedPeriodWeight = 0.25;

// The components of their own that the features take: the weekdays, weekend and weekday, months,
// seasons, colder and warmer months and holidays one each, then the years and the dates.
inline constexpr int kOwnComponents = 34;
inline constexpr int kYearModulus = 8;
inline constexpr int kDateModuli[2] = {17, 19}; // no two dates within 323 days share both
inline constexpr int kComponents = kOwnComponents + kYearModulus + kDateModuli[0] + kDateModuli[1];

// A component of the features' own and the signed weight a feature adds to it.
struct Component {
    int index = 0; // 0 … kComponents - 1
    double weight = 0;

    bool operator==(const Component&) const = default;
};

// Where a feature of ofDay() or namedIn() goes among the kComponents of the days.
QList<Component> componentsOf(const Feature& feature);

// The features of `day`; none for an invalid day.
QList<Feature> ofDay(const QDate& day);

// The features of the days and periods the lower-cased `words` name. A word naming a weekday, month,
// season or holiday ("sunday", "in may", "the colder months", "christmas eve") brings that feature,
// shared by every such day; a word naming a day relative to `today` ("yesterday", "last sunday", "two
// days ago", "last weekend", "last month") brings the date, week, month or year meant, and a holiday
// also its last date up to `today`. Relative words bring nothing when `today` is invalid, and a text
// naming no day brings nothing.
QList<Feature> namedIn(const QStringList& words, const QDate& today);

} // namespace CalendarDays
