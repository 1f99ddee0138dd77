#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times written the way the person's locale writes them, in the local time zone: names in
// the locale's language, the month before the day where the locale puts it there, the locale's hour
// cycle. `locale` defaults to the program's locale, which is the system's unless a test pins another.
// The texts in fixed locales are DateFormatter's.
namespace LocaleDates {

// "15 Dec", "Dec 15".
QString dayMonth(const QDateTime& date, const QLocale& locale = QLocale());
// "Tue 15 Dec", "Tue Dec 15".
QString weekdayDayMonth(const QDateTime& date, const QLocale& locale = QLocale());
// "Tue 15".
QString weekdayDay(const QDateTime& date, const QLocale& locale = QLocale());
// "Tuesday 15 December 2026", "Tuesday December 15 2026".
QString longDate(const QDateTime& date, const QLocale& locale = QLocale());
// "09:41", "9:41 AM": hour and minute in the locale's short time form.
QString hourAndMinute(const QDateTime& date, const QLocale& locale = QLocale());

// Whether the locale's short date puts the month before the day.
bool monthBeforeDay(const QLocale& locale);
// A time format without its seconds (and the separator before them) or time zone (and the space
// before it): "HH:mm:ss t" gives "HH:mm".
QString hourAndMinuteFormat(const QString& timeFormat);

} // namespace LocaleDates
