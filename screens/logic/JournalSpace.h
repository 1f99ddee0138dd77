#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class Entry;

// What the journal space shows: which entry its page holds and the texts of its list and page.
namespace JournalSpace {

// The entry whose id is `id`; else (no id, or an id whose entry is gone) the first of `entries`, which
// come newest first; nullptr when there are none.
Entry* selectedEntry(const QList<Entry*>& entries, const std::optional<QUuid>& id);

// "// 12 entries": the word stays plural for every count.
QString entriesMeta(qsizetype count);

// How many characters of a title the list and the page show: a title wraps without a line limit, and
// a longer one (a pasted document, not a title) would take seconds to lay out and pages to show.
constexpr qsizetype kLongestTitle = 200;

// The title as shown: "Untitled" for an empty one; one longer than kLongestTitle characters cut there
// with "…". Never written back to the entry.
QString displayTitle(const QString& title);

// "TUE 15 DEC" for a list row and "TUESDAY 15 DECEMBER 2026" for the page in a British locale ("TUE DEC
// 15" and "TUESDAY DECEMBER 15 2026" in an American one): in the person's locale, upper-cased for
// display only.
QString rowDate(const QDateTime& day);
QString pageDate(const QDateTime& day);

} // namespace JournalSpace
