#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A fixed date pattern in a fixed locale, in the machine's time zone. Patterns use QLocale's letters
// ("dddd" for the weekday's name, "yyyy" for the calendar year).
class DateFormatter {
public:
    DateFormatter(const QLocale& locale, const QString& pattern);

    QString string(const QDateTime& date) const;
    // The local date and time the text describes; invalid when the text does not fit the pattern.
    QDateTime date(const QString& text) const;

    const QString& pattern() const { return m_pattern; }

private:
    QLocale m_locale;
    QString m_pattern;
};

// Shared formatters, each made once on first use (from any thread).

// "2026-03-01": day keys, independent of the person's locale.
const DateFormatter& dayKeyFormatter();
// "Sunday 1 March 2026".
const DateFormatter& longDateFormatter();
// "March 2026".
const DateFormatter& monthYearFormatter();
// The short texts of lists and captions, British like the long date: "1 Mar", "Sun 1 Mar", "Sun 1"
// and "09:05".
const DateFormatter& dayMonthFormatter();
const DateFormatter& weekdayDayMonthFormatter();
const DateFormatter& weekdayDayFormatter();
const DateFormatter& timeFormatter();
