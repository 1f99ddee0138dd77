#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

class Entry;
class TodoItem;

// The brief the brief panel shows for a to-do: the assistant's cached brief when there is one, else
// one made by fixed rules from the owner, with a prompt ready to paste into the assistant's web chat.
// Made afresh at every call; main thread.
struct TaskBrief {
    QString title;
    QString goal;
    QString doneLooksLike;
    QStringList claudeSteps;
    QStringList youSteps;
    QString prompt;
    bool isAI = false; // the assistant's cached brief, not the rules'

    // `latest` is the newest journal entry, or nothing.
    static TaskBrief make(const TodoItem& todo, const Entry* latest);
    // Get "<title>" done today for <project>.
    static QString goalText(const QString& projectName, const TodoItem& todo);
    // Records that the to-do's brief was handed over (copied or opened) in "briefs.sent".
    static void markSent(const QUuid& todoID);

    static const QString sentKey;
};
