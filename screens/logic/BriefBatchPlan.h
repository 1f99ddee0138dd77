#pragma once

#include "features/TaskOwner.h"

#include <QList>
#include <QString>
#include <functional>

class TodoItem;

// What "Build out all" asks for and what it says when it is done.
namespace BriefBatchPlan {

using OwnerOf = std::function<TaskOwner(const TodoItem& todo)>;

// The open to-dos of `today`, in its order, that the assistant can take on (their owner is not the
// person). Fixed when the button is pressed; cached briefs are skipped later, as the batch reaches them.
QList<TodoItem*> workList(const QList<TodoItem*>& today, const OwnerOf& ownerOf);

// "3 briefs built", "2 briefs built, 1 failed", "Couldn't build 3 briefs", or, when nothing was
// built and nothing failed, "All briefs are up to date".
QString notice(int built, int failed);

} // namespace BriefBatchPlan
