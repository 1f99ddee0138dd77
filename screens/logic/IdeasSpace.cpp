/*
 * Chooses which ideas the grid shows, words its captions, and works out the status, sort order and
 * to-do links that go with them. Some answers come in two forms: one goes over records already in
 * memory, the other asks the store through an Aggregate. The to-do that lastTodoInOrder() returns
 * can be given to nextGlobalSortOrder() in place of the full list, with the same result.
 */
#include "screens/logic/IdeasSpace.h"

#include "model/Idea.h"
#include "model/TodoItem.h"
#include "platform/store/Aggregate.h"
#include "platform/store/Context.h"

#include <algorithm>

namespace IdeasSpace {

namespace {

constexpr int kMinimumColumn = 320;
constexpr int kGap = 16;

} // namespace

QList<Idea*> visibleIdeas(const QList<Idea*>& ideas, std::optional<IdeaStatus> filter, const QString& search)
{
    const QString wanted = filter ? toRaw(*filter) : QString();
    const QString archived = toRaw(IdeaStatus::Archived);
    QList<Idea*> shown;
    for (Idea* idea : ideas) {
        if (idea->combinedIntoID())
            continue;
        const QString status = idea->statusRaw();
        // Statuses are compared as raw text, so one that matches no known status shows without a
        // filter and is left out under any filter.
        if (filter ? status != wanted : status == archived)
            continue;
        if (!search.isEmpty()) {
            // The fields are joined so that a search may run across the joint, as people read a card.
            const QString text =
                idea->title() + QLatin1Char(' ') + idea->summary() + QLatin1Char(' ') + idea->body();
            if (!text.contains(search, Qt::CaseInsensitive))
                continue;
        }
        shown.append(idea);
    }
    return shown;
}

QString countText(qsizetype count)
{
    return QStringLiteral("// %1").arg(count);
}

QString emptyText(const QString& search)
{
    if (!search.isEmpty())
        return QStringLiteral("No ideas match \"%1\".").arg(search);
    return QStringLiteral("Ideas you talk about or save on your iPhone land here.");
}

QSet<QUuid> openTodoIdeaIDs(const QList<TodoItem*>& todos)
{
    QSet<QUuid> ids;
    for (TodoItem* todo : todos) {
        if (todo->isDone())
            continue;
        if (Idea* idea = todo->idea())
            ids.insert(idea->id());
    }
    return ids;
}

bool hasOpenTodo(const Idea& idea, const QSet<QUuid>& openTodoIdeaIDs)
{
    return openTodoIdeaIDs.contains(idea.id());
}

double nextGlobalSortOrder(const QList<TodoItem*>& todos)
{
    if (todos.isEmpty())
        return 1;
    // Starting from the first order rather than 0 keeps negative orders right: -5 and -2 give -1.
    double largest = todos.first()->sortOrder();
    for (TodoItem* todo : todos)
        largest = std::max(largest, todo->sortOrder());
    return largest + 1;
}

QSet<QUuid> openTodoIdeaIDs(store::Context& context)
{
    const store::Aggregate open(context, TodoItem::entityDescription()->name,
                                {{QStringLiteral("completedAt"), store::Condition::Op::IsNull, {}},
                                 {QStringLiteral("idea"), store::Condition::Op::IsNotNull, {}}});
    // The ideas' keys alone: no to-do is made, and the ideas are those the space shows already.
    QSet<QUuid> ids;
    // Several open to-dos may link to one idea; the set holds its id once.
    open.visit(QStringLiteral("idea"), true, [&](qint64, const QVariant& idea) {
        if (const Idea* linked = context.record<Idea>(idea.toLongLong()))
            ids.insert(linked->id());
        return true;
    });
    return ids;
}

QList<TodoItem*> lastTodoInOrder(store::Context& context)
{
    // One key is asked for, in descending order, so at most one to-do record is made however many
    // the store holds.
    const QList<qint64> last = store::Aggregate(context, TodoItem::entityDescription()->name)
                                   .keys({{QStringLiteral("sortOrder"), false}}, 1);
    return last.isEmpty() ? QList<TodoItem*>() : QList<TodoItem*>{context.record<TodoItem>(last.first())};
}

QString workedOnStatus(const QString& statusRaw)
{
    return statusRaw == toRaw(IdeaStatus::New) ? toRaw(IdeaStatus::Developing) : statusRaw;
}

int columnCount(int width)
{
    // Each column but the last brings a gap, so adding one gap to the width lets every column
    // count as 336. A width of 992 gives 1008 / 336 = 3, 991 gives 2, and 300 gives 0, which is
    // raised to 1.
    return std::max(1, (width + kGap) / (kMinimumColumn + kGap));
}

QString chipTitle(std::optional<IdeaStatus> status)
{
    if (!status)
        return QStringLiteral("All");
    const QString raw = toRaw(*status);
    // Only the first letter changes, so "new" becomes "New".
    return raw.left(1).toUpper() + raw.mid(1);
}

} // namespace IdeasSpace
