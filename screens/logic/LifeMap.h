#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <optional>

class Entity;
class Entry;
class TodoItem;

// What the life map draws and says: the projects and people on its two rings, where each node sits,
// and what the side panel tells about the picked one.
namespace LifeMap {

constexpr qsizetype kMaxProjects = 8;
constexpr qsizetype kMaxPeople = 12;
constexpr qsizetype kMaxOpenTodos = 5;
constexpr qsizetype kMaxRecentEntries = 5;

// `byName` is every entity in NameOrder, so which projects make the cut does not depend on letter case.
// Projects: those of kind "project" that are neither archived nor killed, the first eight by name.
QList<Entity*> projects(const QList<Entity*>& byName);
// People: every entity of kind "person", most mentions (linked tags) first, equal counts by name; the
// first twelve.
QList<Entity*> people(const QList<Entity*>& byName);

// "// 8 projects · 12 people".
QString headerMeta(qsizetype projects, qsizetype people);

// The entity with `id` among all of them (also those off the map); nullptr for none.
Entity* selectedEntity(const QList<Entity*>& entities, const std::optional<QUuid>& id);

// The "Open to-dos" text of a project: its first five open to-dos of `todos` (in the order given,
// which is by sortOrder), one "• title" a line, or "None". Nothing for an entity that is not a project.
std::optional<QString> openTodosText(const Entity& entity, const QList<TodoItem*>& todos);

// The entries that mention the entity, newest day first, entries of one day in the order of their
// tags; an entry mentioned twice is listed once.
QList<Entry*> mentionedEntries(const Entity& entity);
// Its mentions: every linked tag that belongs to an entry, two in one entry counting twice.
qsizetype mentionCount(const Entity& entity);
// "// 3 mentions": the word stays plural for every count.
QString mentionsMeta(qsizetype mentions);
// "Person" for a person, "Project" for any other kind.
QString kindTitle(const Entity& entity);

// The two rings: projects on the inner one (the first straight above the centre), people on the
// outer one (the first 15 degrees clockwise from straight above).
enum class Ring { projects, people };
// Radius of a ring as a share of R, half the map's shorter side.
qreal ringRadius(Ring ring);
// Where node `k` of `n` sits in a map of `size` (y grows downward); the others follow clockwise at
// equal steps.
QPointF nodePoint(qsizetype k, qsizetype n, const QSizeF& size, Ring ring);

// The colour asset a node is drawn in: a project's "project-" colour by its colorKey (white when the
// key names no colour), "amber" for a person.
QString nodeColorAsset(const Entity& entity);

} // namespace LifeMap
