#pragma once

#include <QString>

// A text as the search compares it: people type names and words without their accents ("Tomas",
// "cafe", "naive") and in any case, so the question's words and the journal's are folded alike before
// they are matched. Compatibility forms are decomposed (a ligature "ﬁ" is "fi"), the accents that sit on
// a letter dropped, and the case folded. Only the matching sees it: stored chunks keep their text as
// written, and the embedding its own words.
namespace FoldedText {

QString of(const QString& text);

} // namespace FoldedText
