#pragma once

#include "model/IdeaStatus.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

class Idea;
class TodoItem;

namespace store {
class Context;
}

// What the ideas space shows and writes, apart from its widgets.
namespace IdeasSpace {

// The ideas the grid shows, in the order given (newest touched first): never one combined into
// another; with no filter every status but "archived" (also texts that are no status), else exactly
// the filter's; and, when `search` is not empty, those whose title, summary and body joined by single
// spaces contain it, case folded. The search is used as typed: a single space matches every idea.
QList<Idea*> visibleIdeas(const QList<Idea*>& ideas, std::optional<IdeaStatus> filter, const QString& search);

// "// 12".
QString countText(qsizetype count);

// What the grid says when it shows nothing: the no-match sentence while there is a search, whatever
// the filter, else where ideas come from.
QString emptyText(const QString& search);

// The ids of the ideas that an open to-do (any day) links to; a finished one does not count.
QSet<QUuid> openTodoIdeaIDs(const QList<TodoItem*>& todos);
bool hasOpenTodo(const Idea& idea, const QSet<QUuid>& openTodoIdeaIDs);

// The sort order of a to-do added after every other: one past the largest, done or not, any day;
// 1 when there is none.
double nextGlobalSortOrder(const QList<TodoItem*>& todos);

// What openTodoIdeaIDs() gives over every to-do, and the to-do nextGlobalSortOrder() finds last in the
// order (none without to-dos): read from the store without making the to-dos, pending changes
// included. Throw store::StoreError.
QSet<QUuid> openTodoIdeaIDs(store::Context& context);
QList<TodoItem*> lastTodoInOrder(store::Context& context);

// The status an idea takes when it is worked on (a to-do made from it, a plan added): "new" becomes
// "developing"; every other text stays as it is.
QString workedOnStatus(const QString& statusRaw);

// How many equal columns fit in `width`: at least 320 wide each, 16 apart, and never fewer than one.
int columnCount(int width);

// The chip titles: "All", then each status capitalised.
QString chipTitle(std::optional<IdeaStatus> status);

} // namespace IdeasSpace
