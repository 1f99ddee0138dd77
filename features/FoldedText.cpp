/*
 * Reduces a text to a form in which accents and case no longer count, with a shortcut for plain
 * ASCII.
 */
#include "features/FoldedText.h"

#include <QList>
#include <algorithm>

namespace FoldedText {

QString of(const QString& text)
{
    // Most texts are ASCII, which folds to its lower case.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    // Walking code points, not QChars, keeps a surrogate pair whole while its category is looked
    // up.
    for (const char32_t point : decomposed.toUcs4()) {
        if (QChar::category(point) != QChar::Mark_NonSpacing)
            bare.append(QString::fromUcs4(&point, 1));
    }
    return bare.toCaseFolded();
}

} // namespace FoldedText
