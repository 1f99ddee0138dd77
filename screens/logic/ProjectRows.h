#pragma once

#include "features/TaskOwner.h"
#include "model/ProjectColor.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>

class Entity;
class TodoItem;

// One line of the projects panel: a project's open to-dos, those of them the assistant can do
// alone, and the share already done.
struct ProjectRow {
    // The project's id: it tells rows apart, so two projects of one name are two rows.
    QUuid id;
    QString name;
    int open = 0;
    int claude = 0;
    double progress = 0; // done ÷ all, 0 to 1
    ProjectColor color = ProjectColor::White;

    friend bool operator==(const ProjectRow&, const ProjectRow&) = default;
};

using TaskOwnerOf = std::function<TaskOwner(const TodoItem&)>;

// The projects to list, busiest first: of `projects` (in their order) those whose status is not
// exactly "archived" or "killed" and that have to-dos in `todos`, sorted by open to-dos, largest
// first, equal counts keeping their order; at most six. A to-do belongs to the project with its
// project's id. `ownerOf` tells who can do an open to-do (TaskOwner::of on screen).
QList<ProjectRow> projectRows(const QList<Entity*>& projects, const QList<TodoItem*>& todos,
                              const TaskOwnerOf& ownerOf);

// The meta text beside the title: "// 03 active" for three rows.
QString projectsMeta(qsizetype rows);
