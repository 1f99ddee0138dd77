/*
 * Formats dates in the caller's locale after converting them to local time. Texts that hold both a
 * day and a month go through inOrder, which asks monthBeforeDay which of two patterns to use.
 * hourAndMinute instead takes the locale's own short time format and cuts it down.
 */
#include "platform/format/LocaleDates.h"

namespace LocaleDates {

namespace {

QString inOrder(const QDateTime& date, const QLocale& locale, const QString& dayFirst,
                const QString& monthFirst)
{
    return locale.toString(date.toLocalTime(), monthBeforeDay(locale) ? monthFirst : dayFirst);
}

} // namespace

QString dayMonth(const QDateTime& date, const QLocale& locale)
{
    return inOrder(date, locale, QStringLiteral("d MMM"), QStringLiteral("MMM d"));
}

QString weekdayDayMonth(const QDateTime& date, const QLocale& locale)
{
    return inOrder(date, locale, QStringLiteral("ddd d MMM"), QStringLiteral("ddd MMM d"));
}

QString weekdayDay(const QDateTime& date, const QLocale& locale)
{
    return locale.toString(date.toLocalTime(), QStringLiteral("ddd d"));
}

QString longDate(const QDateTime& date, const QLocale& locale)
{
    return inOrder(date, locale, QStringLiteral("dddd d MMMM yyyy"), QStringLiteral("dddd MMMM d yyyy"));
}

QString hourAndMinute(const QDateTime& date, const QLocale& locale)
{
    return locale.toString(date.toLocalTime(), hourAndMinuteFormat(locale.timeFormat(QLocale::ShortFormat)));
}

bool monthBeforeDay(const QLocale& locale)
{
    // "M/d/yy" has M at 0 and d at 2, so the month comes first; "dd/MM/yyyy" has M at 3 and d at
    // 0, so it does not. If either letter is missing, indexOf gives -1 and the answer is day
    // first.
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = shortDate.indexOf(u'M');
    return month >= 0 && month < shortDate.indexOf(u'd');
}

QString hourAndMinuteFormat(const QString& timeFormat)
{
    // Read by hand: a pattern here would load the regular-expression engine with the first frame.
    const qsizetype size = timeFormat.size();
    const auto runOf = [&](qsizetype from, QChar letter) {
        while (from < size && timeFormat[from] == letter)
            ++from;
        return from;
    };
    QString kept;
    for (qsizetype i = 0; i < size;) {
        const QChar c = timeFormat[i];
        // A separator goes only when seconds follow it: "HH:mm:ss" keeps its first colon and loses
        // the second with "ss".
        const qsizetype afterSeparator = (c == u':' || c == u'.') ? i + 1 : i;
        if (afterSeparator < size && timeFormat[afterSeparator] == u's') {
            i = runOf(afterSeparator, u's');
            continue;
        }
        // Spaces go only together with a zone after them, so "h:mm:ss AP t" becomes "h:mm AP".
        qsizetype afterSpace = i;
        while (afterSpace < size && timeFormat[afterSpace].isSpace())
            ++afterSpace;
        if (afterSpace < size && timeFormat[afterSpace] == u't') {
            i = runOf(afterSpace, u't');
            continue;
        }
        kept += c;
        ++i;
    }
    // A zone at the front leaves the space after it behind: "t HH:mm" has become " HH:mm" here.
    return kept.trimmed();
}

} // namespace LocaleDates
