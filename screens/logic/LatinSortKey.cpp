#include "screens/logic/LatinSortKey.h"

#include <QStringView>
#include <algorithm>
#include <cstring>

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

// How much of a name is taken apart at a time.
constexpr qsizetype kLatinSortKeyPiece = 64;

// Where a name can be cut without changing how its pieces come apart: before a character that does
// not join the one before it (no accent, no second half of a surrogate pair).
bool beginsCluster(QChar c)
{
    return c.combiningClass() == 0 && !c.isLowSurrogate();
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

std::optional<LatinSortKey> LatinSortKey::of(const QString& name)
{
    LatinSortKey key;
    bool afterLetter = false; // accents count only on a letter
    qsizetype start = 0;
    while (start < name.size()) {
        // Accented letters are taken apart into a letter and its accents, which are weighed after it.
        // A piece at a time, each ending before a character that begins its own cluster, so that the
        // pieces come apart as the whole name does and a long name is read only as far as the key goes.
        // (A letter with more accents than a piece holds is taken apart in pieces: putting its accents
        // in order costs the square of their number.)
        qsizetype end = std::min(name.size(), start + kLatinSortKeyPiece);
        const qsizetype longest = std::min(name.size(), start + 2 * kLatinSortKeyPiece);
        while (end < longest && !beginsCluster(name.at(end)))
            ++end;
        const QString decomposed =
            QStringView(name).sliced(start, end - start).toString().normalized(QString::NormalizationForm_D);
        start = end;
        for (const QChar c : decomposed) {
            // The accents on the last kept letter are read; nothing after them is.
            if (key.primary.size() == kKeptWeights && kAccents.indexOf(c) < 0) {
                key.cut = true;
                return key;
            }
            const char16_t u = c.unicode();
            char weight = 0;
            if (u >= u'a' && u <= u'z') {
                weight = char(kFirstLetter + (u - u'a'));
            } else if (u >= u'A' && u <= u'Z') {
                weight = char(kFirstLetter + (u - u'A'));
            } else if (const qsizetype accent = kAccents.indexOf(c); accent >= 0) {
                if (!afterLetter)
                    return std::nullopt;
                key.secondary.append(char(kCommon + 1 + accent));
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
            key.primary.append(weight);
            key.secondary.append(kCommon);
        }
    }
    return key;
}

int LatinSortKey::compare(const LatinSortKey& a, const LatinSortKey& b)
{
    if (!a.cut && !b.cut) {
        if (const int primary = a.primary.compare(b.primary))
            return sign(primary);
        return sign(a.secondary.compare(b.secondary));
    }
    // A cut key holds kKeptWeights weights, the most any key holds: where the shorter one's weights
    // all begin the other's, a whole name comes first, as it does among whole keys; two cut names
    // that agree that far are left equal.
    const qsizetype common = std::min(a.primary.size(), b.primary.size());
    if (const int primary = std::memcmp(a.primary.constData(), b.primary.constData(), size_t(common)))
        return sign(primary);
    if (a.cut && b.cut)
        return 0;
    return a.cut ? 1 : -1;
}
