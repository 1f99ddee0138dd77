#include "screens/logic/ProjectRows.h"

#include "model/Entity.h"

#include <QHash>
#include <algorithm>

namespace {

constexpr qsizetype kMaxRows = 6;

bool isActive(const QString& status)
{
    return status != QLatin1String("archived") && status != QLatin1String("killed");
}

} // namespace

QList<ProjectRow> projectRows(const QList<Entity*>& projects, const QList<ProjectTodo>& todos,
                              const TaskOwnerOf& ownerOf, const QHash<qint64, qint64>& doneCounts)
{
    // One pass over the to-dos rather than one per project.
    QHash<qint64, QList<const ProjectTodo*>> byProject;
    for (const ProjectTodo& todo : todos)
        byProject[todo.project].append(&todo);

    QList<ProjectRow> rows;
    for (const Entity* project : projects) {
        if (!isActive(project->statusRaw()))
            continue;
        const qint64 key = project->persistentIdentifier().key;
        const auto own = byProject.constFind(key);
        // A project without a count gives 0, and a negative count is raised to 0.
        const qint64 counted = std::max<qint64>(0, doneCounts.value(key));
        const qsizetype listed = own == byProject.cend() ? 0 : own->size();
        // This also keeps `total` above zero for the division below.
        if (listed == 0 && counted == 0)
            continue;
        ProjectRow row;
        row.id = project->id();
        row.name = project->name();
        if (listed > 0) {
            for (const ProjectTodo* todo : *own) {
                if (todo->done)
                    continue;
                ++row.open;
                // Asked for open to-dos only, so the done ones cost no owner lookup.
                if (ownerOf(*todo) == TaskOwner::claude)
                    ++row.claude;
            }
        }
        const double total = double(listed) + double(counted);
        // With 4 listed, 3 of them open, and 6 counted, this is (10 - 3) / 10 = 0.7.
        row.progress = (total - double(row.open)) / total;
        row.color = namedProjectColor(project->colorKey());
        rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProjectRow& a, const ProjectRow& b) { return a.open > b.open; });
    if (rows.size() > kMaxRows)
        rows.resize(kMaxRows);
    return rows;
}

QString projectsMeta(qsizetype rows)
{
    return QStringLiteral("// %1 active").arg(rows, 2, 10, QLatin1Char('0'));
}
