#include "screens/logic/JournalSpace.h"

#include "model/Entry.h"
#include "platform/format/DateFormatter.h"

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
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

QString rowDate(const QDateTime& day)
{
    return weekdayDayMonthFormatter().string(day).toUpper();
}

QString pageDate(const QDateTime& day)
{
    return longDateFormatter().string(day).toUpper();
}

} // namespace JournalSpace
