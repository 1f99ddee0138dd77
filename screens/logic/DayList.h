#pragma once

#include "features/TaskOwner.h"

#include <QList>
#include <QString>
#include <functional>

class TodoItem;

// The day on the clipboard as one prompt for the assistant: a fixed instruction paragraph, then one
// numbered line per open to-do of today, tagged with who should do it.
namespace DayList {

using OwnerOf = std::function<TaskOwner(const TodoItem& todo)>;

// The instruction paragraph with its two line feeds: 179 characters, plain ASCII.
QString prompt();

// "2. [ASSIST] Reply to the landlord (Flat)": `position` counts from 0; the project only when there is one.
QString line(qsizetype position, const TodoItem& todo, TaskOwner owner);

// The prompt, then a line for each open to-do of `today` (in its order, numbered without gaps),
// joined by line feeds, with none after the last.
QString text(const QList<TodoItem*>& today, const OwnerOf& ownerOf);

} // namespace DayList
