/*
 * Turns dates into text and back with one locale and one pattern per object, working in local time
 * in both directions. The functions after the class's methods each return a reference to their own
 * function-local static, so callers share one object and need not copy it.
 */
#include "platform/format/DateFormatter.h"

DateFormatter::DateFormatter(const QLocale& locale, const QString& pattern)
    : m_locale(locale), m_pattern(pattern)
{
}

QString DateFormatter::string(const QDateTime& date) const
{
    // Converting first decides which day is printed: 23:30 UTC on 28 February 2026 gives
    // "2026-03-01" with the day key pattern in a zone one hour ahead.
    return m_locale.toString(date.toLocalTime(), m_pattern);
}

QDateTime DateFormatter::date(const QString& text) const
{
    return m_locale.toDateTime(text, m_pattern);
}

const DateFormatter& dayKeyFormatter()
{
    // The C locale keeps digits and separators fixed, so keys with four-digit years sort as plain
    // text in date order.
    static const DateFormatter formatter(QLocale::c(), QStringLiteral("yyyy-MM-dd"));
    return formatter;
}

const DateFormatter& longDateFormatter()
{
    static const DateFormatter formatter(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                         QStringLiteral("dddd d MMMM yyyy"));
    return formatter;
}

const DateFormatter& monthYearFormatter()
{
    static const DateFormatter formatter(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                         QStringLiteral("MMMM yyyy"));
    return formatter;
}

const DateFormatter& dayMonthFormatter()
{
    static const DateFormatter formatter(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                         QStringLiteral("d MMM"));
    return formatter;
}

const DateFormatter& weekdayDayMonthFormatter()
{
    static const DateFormatter formatter(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                         QStringLiteral("ddd d MMM"));
    return formatter;
}

const DateFormatter& weekdayDayFormatter()
{
    static const DateFormatter formatter(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                         QStringLiteral("ddd d"));
    return formatter;
}

const DateFormatter& timeFormatter()
{
    static const DateFormatter formatter(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                         QStringLiteral("HH:mm"));
    return formatter;
}
