#pragma once

#include <QDate>
#include <QString>

class Entry;

namespace store {
class Context;
}

// A day an answer cites, as its button reads ("2025-03-14"), and the entry it leads to.
namespace AskCitation {

struct Lookup {
    // Invalid when the text is not a day key: the button then does nothing.
    QDate day;
    // The entry of that day; nullptr when there is none (or the store could not be read).
    Entry* entry = nullptr;
};

// Reads `text` as a day key and finds that day's entry: first the one stored at the start of the
// local day, else any whose day falls on that local date (an entry stored at 01:00, or before a
// clock change, is still that day's).
Lookup find(store::Context& context, const QString& text);

// The line the sheet shows when a cited day has no entry: "No entry for 2025-03-14.".
QString missingNote(const QDate& day);

} // namespace AskCitation
