/*
 * Turns a cited day's text into a date and looks up its entry, trying an exact store query before
 * a scan of all entries. A day that parses is returned even when no entry is found.
 */
#include "screens/logic/AskCitation.h"

#include "model/Entry.h"
#include "platform/format/DateFormatter.h"
#include "platform/store/Context.h"

#include <QTimeZone>

namespace AskCitation {

Lookup find(store::Context& context, const QString& text)
{
    Lookup lookup;
    const QDateTime read = dayKeyFormatter().date(text);
    // The formatter reads a few texts loosely; only what it would write itself counts as a day.
    if (!read.isValid() || dayKeyFormatter().string(read) != text)
        return lookup;
    lookup.day = read.date();
    try {
        const QDateTime start = lookup.day.startOfDay();
        const QList<Entry*> exact =
            context.fetch<Entry>(store::FetchDescriptor().where(QStringLiteral("day"), start));
        if (!exact.isEmpty()) {
            lookup.entry = exact.first();
            return lookup;
        }
        // The exact query misses entries stored at another time of day; here the first match in
        // fetch order wins.
        const QList<Entry*> all = context.fetch<Entry>(store::FetchDescriptor());
        for (Entry* entry : all) {
            if (entry->day().toLocalTime().date() == lookup.day) {
                lookup.entry = entry;
                break;
            }
        }
    } catch (const std::exception&) {
        // A failed read counts as no entry, while the day stays set.
        lookup.entry = nullptr;
    }
    return lookup;
}

QString missingNote(const QDate& day)
{
    return QStringLiteral("No entry for %1.").arg(dayKeyFormatter().string(day.startOfDay()));
}

} // namespace AskCitation
