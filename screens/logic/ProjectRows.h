#pragma once

#include "features/TaskOwner.h"
#include "model/ProjectColor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>

class Entity;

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

// What the rows need of a to-do that has a project, as a store scan reads it.
struct ProjectTodo {
    qint64 project = 0; // the key of its project's record
    bool done = false;
    QUuid id;
    QString title;
};

using TaskOwnerOf = std::function<TaskOwner(const ProjectTodo&)>;

// The projects to list, busiest first: of `projects` (in their order) those whose status is not
// exactly "archived" or "killed" and that have to-dos in `todos`, sorted by open to-dos, largest
// first, equal counts keeping their order; at most six. A to-do belongs to the project whose record
// has its project key. `ownerOf` tells who can do an open to-do (TaskOwner::of on screen). `doneCounts`
// adds, by project key, done to-dos that are not in `todos` (counted by the store rather than listed).
QList<ProjectRow> projectRows(const QList<Entity*>& projects, const QList<ProjectTodo>& todos,
                              const TaskOwnerOf& ownerOf, const QHash<qint64, qint64>& doneCounts = {});

// The meta text beside the title: "// 03 active" for three rows.
QString projectsMeta(qsizetype rows);
