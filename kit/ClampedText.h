#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

// Eliding and line clamping whose cost follows the room they fill, not the text's length: only a start
// of the text long enough to overflow the room is measured, so a title or name of a megabyte elides as
// quickly as a short one and reads the same.
namespace ClampedText {

// `text` on one line `width` wide, ending in "…" when it goes on (as QFontMetricsF::elidedText gives).
QString elideRight(const QFontMetricsF& metrics, const QString& text, qreal width);

// `text` wrapped at word boundaries (anywhere within a word too long for a line) to `width`, over at
// most `maxLines` lines; the last line allowed holds the rest of the text on one line, elided. Line
// breaks in the text start new lines. Empty for an empty text or no width.
QStringList lines(const QString& text, const QFont& font, qreal width, int maxLines);

// The natural width of `text` on one line, measured over at most `maxCharacters` characters: past
// that it is wider than any screen and the exact figure does not matter.
qreal oneLineWidth(const QFontMetricsF& metrics, const QString& text, qsizetype maxCharacters = 2048);

// How much of a name or title a label that wraps without a limit shows: more than any real one holds.
constexpr qsizetype kLongestLabel = 600;

// `text` up to `maxCharacters` characters, cut between whole characters and ending in "…" when it
// goes on: for labels that lay out all they hold at every layout.
QString capped(const QString& text, qsizetype maxCharacters = kLongestLabel);

} // namespace ClampedText
