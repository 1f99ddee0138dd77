#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where a name written in Latin letters sorts among others, without the collation library: the
// Unicode root collation's order, letter case ignored (what an English collator gives at secondary
// strength). Letters first by their base letter, then by their accents; spaces and punctuation before
// digits before letters. The collation library costs two MiB resident once loaded, for the handful of
// names a journal lists; names beyond what is read here (other scripts, letters such as "ß" or "ø"
// that are not a base letter and accents, unusual symbols) have no key and go to the collator.
//
// A key reads a name only as far as its first kKeptWeights base letters, digits and punctuation (and
// the accents on them), so that a name of a megabyte costs what a short one does. Two names compare
// exactly as whole names do unless both run past that many and agree in all of them: those compare
// equal. What lies past the kept weights is not read, so it cannot send a name to the collator.
struct LatinSortKey {
    static constexpr qsizetype kKeptWeights = 128;

    QByteArray primary;   // base letters, digits and punctuation, at most kKeptWeights
    QByteArray secondary; // one weight for each of those, and one for each accent after its letter
    bool cut = false;     // the name goes on past the kept weights

    static std::optional<LatinSortKey> of(const QString& name);

    // Negative, zero or positive, as QCollator::compare is for the two names.
    static int compare(const LatinSortKey& a, const LatinSortKey& b);
};
