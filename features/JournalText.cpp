#include "features/JournalText.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <optional>

namespace JournalText {

namespace {

// One piece of a date pattern: a field (a run of one pattern letter) or literal text, quotes kept.
struct PatternPiece {
    QString text;
    QChar field; // the pattern letter, or none for literal text
};

QList<PatternPiece> patternPieces(const QString& pattern)
{
    QList<PatternPiece> pieces;
    for (qsizetype at = 0; at < pattern.size();) {
        const QChar c = pattern.at(at);
        qsizetype end = at + 1;
        if (c == QLatin1Char('\'')) {
            end = pattern.indexOf(QLatin1Char('\''), at + 1);
            end = end < 0 ? pattern.size() : end + 1;
        } else if (c.isLetter() && c.unicode() < 128) {
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
        } else {
            while (end < pattern.size() && pattern.at(end) != QLatin1Char('\'') &&
                   !(pattern.at(end).isLetter() && pattern.at(end).unicode() < 128))
                ++end;
        }
        const bool field = c.isLetter() && c.unicode() < 128;
        pieces.append({pattern.mid(at, end - at), field ? c : QChar()});
        at = end;
    }
    return pieces;
}

bool isDayOrMonth(const PatternPiece& piece)
{
    return piece.field == QLatin1Char('M') || (piece.field == QLatin1Char('d') && piece.text.size() <= 2);
}

// The day and month of the locale's long date pattern, with what stands between them and the mark
// that closes the last one ("日", "일", "."), without the year and the weekday.
std::optional<QString> dayAndMonthPattern(const QString& longPattern)
{
    const QList<PatternPiece> pieces = patternPieces(longPattern);
    qsizetype first = -1;
    qsizetype last = -1;
    bool day = false;
    bool month = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!isDayOrMonth(pieces[i]))
            continue;
        first = first < 0 ? i : first;
        last = i;
        (pieces[i].field == QLatin1Char('M') ? month : day) = true;
    }
    if (!day || !month)
        return std::nullopt;
    QString pattern;
    for (qsizetype i = first; i <= last; ++i) {
        if (!pieces[i].field.isNull() && !isDayOrMonth(pieces[i]))
            return std::nullopt; // a year or weekday between them
        pattern += pieces[i].text;
    }
    if (last + 1 < pieces.size() && pieces[last + 1].field.isNull() &&
        !pieces[last + 1].text.startsWith(QLatin1Char('\''))) {
        const QString& after = pieces[last + 1].text;
        qsizetype end = 0;
        while (end < after.size() && !after.at(end).isSpace() && after.at(end) != QLatin1Char(',') &&
               after.at(end) != QChar(0x3001) && after.at(end) != QChar(0xFF0C))
            ++end;
        pattern += after.left(end);
    }
    return pattern;
}

} // namespace

QString dayAndMonth(const QDateTime& day, const QLocale& locale)
{
    const QString pattern =
        dayAndMonthPattern(locale.dateFormat(QLocale::LongFormat)).value_or(QStringLiteral("d MMMM"));
    return locale.toString(day.toLocalTime().date(), pattern);
}

QString leadingCharacters(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    // Finding boundaries costs what the text searched is long: only a start is searched, growing while
    // too few clusters end inside it (a long run of combining marks). A boundary before a start's end
    // is where it is in the whole text, as where a cluster ends depends on what comes before and on
    // the next character only.
    for (qsizetype length = 2 * qsizetype(count) + 16;; length *= 2) {
        const bool whole = length >= text.size();
        const QStringView start = QStringView(text).left(whole ? text.size() : length);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, start);
        int seen = 0;
        while (seen < count && finder.toNextBoundary() >= 0)
            ++seen;
        if (whole)
            return seen < count ? text : text.left(finder.position());
        if (seen == count && finder.position() < start.size())
            return text.left(finder.position());
    }
}

} // namespace JournalText
