#include "screens/logic/AttentionRows.h"

#include "model/Entity.h"
#include "model/Entry.h"
#include "model/ProjectColor.h"

#include <QHash>
#include <algorithm>

namespace AttentionRows {

Rows attentionRows(const QList<Entry*>& entries)
{
    // Every person shares one row; each project record has its own, whatever its name, so two
    // projects of one name, or a project named "People", are never merged. The context holds one
    // object per record, so the object stands for the record.
    QList<Row> counted;
    qsizetype peopleIndex = -1;
    QHash<const Entity*, qsizetype> projectIndex;
    for (const Entry* entry : entries) {
        for (const Tag* tag : entry->tagsStore()) {
            const Entity* entity = tag->linkedEntity();
            if (!entity)
                continue;
            const bool person = entity->kindRaw() == QLatin1String("person");
            qsizetype index = person ? peopleIndex : projectIndex.value(entity, -1);
            if (index < 0) {
                index = counted.size();
                if (person) {
                    peopleIndex = index;
                    counted.append({QStringLiteral("People"), 0, QStringLiteral("amber")});
                } else {
                    projectIndex.insert(entity, index);
                    counted.append(
                        {entity->name(), 0, projectColorAssetName(namedProjectColor(entity->colorKey()))});
                }
            }
            ++counted[index].count;
        }
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const Row& a, const Row& b) { return a.count > b.count; });
    Rows rows;
    rows.rows = counted.mid(0, kMaxRows);
    qsizetype kept = 0;
    for (const Row& row : rows.rows)
        kept += row.count;
    rows.total = std::max<qsizetype>(kept, 1);
    return rows;
}

qreal segmentWidth(qsizetype count, qsizetype total, qreal barWidth)
{
    return std::max(qreal(count) * barWidth / qreal(std::max<qsizetype>(total, 1)) - kSegmentGap,
                    kMinSegment);
}

QString shareText(qsizetype count, qsizetype total)
{
    return QStringLiteral("%1%").arg(qint64(count) * 100 / qint64(std::max<qsizetype>(total, 1)));
}

} // namespace AttentionRows
