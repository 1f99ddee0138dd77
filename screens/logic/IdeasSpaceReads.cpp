/*
 * Lists the ideas to show in one scan of the store, filtering each row by its fields and sorting
 * the keys that remain by last touch. The tests match those of IdeasSpace::visibleIdeas(), so a
 * change to one must be made in the other too.
 */
#include "screens/logic/IdeasSpaceReads.h"

#include "model/Idea.h"
#include "platform/store/Context.h"

#include <QDateTime>
#include <algorithm>
#include <vector>

namespace IdeasSpaceReads {

Listed listed(store::Context& context, std::optional<IdeaStatus> filter, const QString& search)
{
    // The scan callback reads the values by position in this list: 0 to 2 are there each time, 3
    // to 5 only with a search.
    QStringList fields{QStringLiteral("lastTouchedAt"), QStringLiteral("statusRaw"),
                       QStringLiteral("combinedIntoID")};
    if (!search.isEmpty())
        fields << QStringLiteral("title") << QStringLiteral("summary") << QStringLiteral("body");
    const QString wanted = filter ? toRaw(*filter) : QString();
    const QString archived = toRaw(IdeaStatus::Archived);
    struct Row {
        qint64 key;
        QDateTime touched;
    };
    std::vector<Row> rows;
    Listed listed;
    // In the store's order, as a fetch lists them before it sorts.
    context.scan(Idea::entityDescription()->name, fields, [&](qint64 key, const QVariantList& values) {
        // Added before the filters, so that hidden ideas count here as well.
        listed.all.insert(key);
        if (!values[2].isNull())
            return;
        const QString status = values[1].toString();
        if (filter ? status != wanted : status == archived)
            return;
        if (!search.isEmpty()) {
            // Joined as IdeasSpace::visibleIdeas() joins them: a search may run across the joint.
            const QString text = values[3].toString() + QLatin1Char(' ') + values[4].toString() +
                                 QLatin1Char(' ') + values[5].toString();
            if (!text.contains(search, Qt::CaseInsensitive))
                return;
        }
        rows.push_back({key, values[0].toDateTime()});
    });
    // Stable, so ties keep the scan's order: rows touched at 10:00, 12:00 and 10:00 come out as
    // second, first, third.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.touched > b.touched; });
    listed.shown.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        listed.shown.append(row.key);
    return listed;
}

} // namespace IdeasSpaceReads
