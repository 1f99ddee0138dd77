/*
 * Turns today's open to-dos into one numbered prompt: text() walks the list, asks ownerOf about
 * each open to-do and has line() format it.
 */
#include "screens/logic/DayList.h"

#include "model/Entity.h"
#include "model/TodoItem.h"

#include <QStringList>

namespace DayList {

QString prompt()
{
    return QStringLiteral(
        "Here's my to-do list for today. Take every [CLAUDE] item and do it. For [ASSIST] items, draft what "
        "you can and tell me what you need. For [YOU] items, give me the shortest plan.\n\n");
}

QString line(qsizetype position, const TodoItem& todo, TaskOwner owner)
{
    QString text =
        QString::number(position + 1) + QStringLiteral(". ") + owner.tag() + QLatin1Char(' ') + todo.title();
    if (const Entity* project = todo.project())
        text += QStringLiteral(" (") + project->name() + QLatin1Char(')');
    return text;
}

QString text(const QList<TodoItem*>& today, const OwnerOf& ownerOf)
{
    QStringList lines;
    for (const TodoItem* todo : today) {
        // The lines gathered so far give the position, so done to-dos leave no gap: open, done,
        // open is numbered 1, 2.
        if (!todo->isDone())
            lines.append(line(lines.size(), *todo, ownerOf(*todo)));
    }
    return prompt() + lines.join(QLatin1Char('\n'));
}

} // namespace DayList
