#include "screens/logic/LatinSortKey.h"

#include <QStringView>

namespace {

// Spaces and punctuation in the root collation's order, each its own weight (the no-break space weighs
// what the space does); the digits and then the letters come after them.
constexpr QStringView kPunctuation = u" _-,;:!?.'\u2018\u2019\"()[]{}@*/\\&#%`^+<=>|~$";
constexpr char kFirstDigit = char(kPunctuation.size() + 1);
constexpr char kFirstLetter = char(kFirstDigit + 10);

// The accents of the letters of Western and Central European languages, as the root collation orders
// them after a letter: an unaccented letter (weight 1) comes first.
constexpr QStringView kAccents =
    u"\u0301\u0300\u0306\u0302\u030C\u030A\u0308\u030B\u0303\u0307\u0327\u0328\u0304";
constexpr char kCommon = 1;

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

std::optional<LatinSortKey> LatinSortKey::of(const QString& name)
{
    // Accented letters are taken apart into a letter and its accents, which are weighed after it.
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    // Written in place: a name of any length costs one pass. Each character gives at most one weight
    // of either kind.
    LatinSortKey key;
    key.primary.resize(decomposed.size());
    key.secondary.resize(decomposed.size());
    char* primary = key.primary.data();
    char* secondary = key.secondary.data();
    qsizetype primaryCount = 0;
    qsizetype secondaryCount = 0;
    bool afterLetter = false; // accents count only on a letter
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        char weight = 0;
        if (u >= u'a' && u <= u'z') {
            weight = char(kFirstLetter + (u - u'a'));
        } else if (u >= u'A' && u <= u'Z') {
            weight = char(kFirstLetter + (u - u'A'));
        } else if (const qsizetype accent = kAccents.indexOf(c); accent >= 0) {
            if (!afterLetter)
                return std::nullopt;
            secondary[secondaryCount++] = char(kCommon + 1 + accent);
            continue;
        } else if (u >= u'0' && u <= u'9') {
            weight = char(kFirstDigit + (u - u'0'));
        } else {
            const qsizetype mark = kPunctuation.indexOf(u == u'\u00A0' ? QChar(u' ') : c);
            if (mark < 0)
                return std::nullopt;
            weight = char(1 + mark);
        }
        afterLetter = weight >= kFirstLetter;
        primary[primaryCount++] = weight;
        secondary[secondaryCount++] = kCommon;
    }
    key.primary.truncate(primaryCount);
    key.secondary.truncate(secondaryCount);
    return key;
}

int LatinSortKey::compare(const LatinSortKey& a, const LatinSortKey& b)
{
    if (const int primary = a.primary.compare(b.primary))
        return sign(primary);
    return sign(a.secondary.compare(b.secondary));
}
