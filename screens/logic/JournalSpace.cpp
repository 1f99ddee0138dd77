/*
 * Stateless lookups and text formatting over what the caller passes in. Nothing is stored or
 * written back, and selectedEntry() returns one of the caller's own pointers.
 */
#include "screens/logic/JournalSpace.h"

#include "model/Entry.h"
#include "platform/format/LocaleDates.h"

namespace JournalSpace {

Entry* selectedEntry(const QList<Entry*>& entries, const std::optional<QUuid>& id)
{
    if (id) {
        for (Entry* entry : entries) {
            if (entry->id() == *id)
                return entry;
        }
    }
    return entries.value(0);
}

QString entriesMeta(qsizetype count)
{
    return QStringLiteral("// %1 entries").arg(count);
}

QString displayTitle(const QString& title)
{
    if (title.isEmpty())
        return QStringLiteral("Untitled");
    // Sizes are in UTF-16 units: 200 units pass unchanged, 201 become the first 200 plus the
    // ellipsis, or 199 plus it when unit 200 opens a surrogate pair.
    if (title.size() <= kLongestTitle)
        return title;
    // Cut between whole characters: never half of a pair of UTF-16 units.
    const qsizetype cut = title.at(kLongestTitle - 1).isHighSurrogate() ? kLongestTitle - 1 : kLongestTitle;
    return title.left(cut) + QChar(0x2026);
}

QString rowDate(const QDateTime& day)
{
    return LocaleDates::weekdayDayMonth(day).toUpper();
}

QString pageDate(const QDateTime& day)
{
    return LocaleDates::longDate(day).toUpper();
}

} // namespace JournalSpace
