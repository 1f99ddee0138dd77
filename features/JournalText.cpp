#include "features/JournalText.h"

#include <QTextBoundaryFinder>

namespace JournalText {

namespace {

// Where the day of the month ("d" or "dd", not the weekday "ddd"/"dddd") stands in a date pattern.
qsizetype dayOfMonthPosition(const QString& pattern)
{
    for (qsizetype at = 0; at < pattern.size();) {
        if (pattern.at(at) != QLatin1Char('d')) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < pattern.size() && pattern.at(end) == QLatin1Char('d'))
            ++end;
        if (end - at <= 2)
            return at;
        at = end;
    }
    return -1;
}

} // namespace

QString dayAndMonth(const QDateTime& day, const QLocale& locale)
{
    // The locale's long date pattern tells whether the day comes before the month.
    const QString pattern = locale.dateFormat(QLocale::LongFormat);
    const qsizetype dayAt = dayOfMonthPosition(pattern);
    const qsizetype monthAt = pattern.indexOf(QLatin1Char('M'));
    const bool dayFirst = dayAt < 0 || monthAt < 0 || dayAt < monthAt;
    return locale.toString(day.toLocalTime().date(),
                           dayFirst ? QStringLiteral("d MMMM") : QStringLiteral("MMMM d"));
}

QString leadingCharacters(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0)
        ++seen;
    return seen < count ? text : text.left(finder.position());
}

} // namespace JournalText
