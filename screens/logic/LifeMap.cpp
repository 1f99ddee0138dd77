/*
 * Chooses the entities for the two rings, places their nodes and builds the side panel's texts.
 * The selection functions filter lists the caller has already ordered and keep that order for
 * ties, so a wrongly sorted input changes who makes the cut. Nothing is cached or modified, and
 * the returned pointers are the caller's entities and the entries their tags lead to.
 */
#include "screens/logic/LifeMap.h"

#include "model/Entity.h"
#include "model/ProjectColor.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace LifeMap {

namespace {

bool isPerson(const Entity& entity)
{
    return entity.kindRaw() == QLatin1String("person");
}

bool isProject(const Entity& entity)
{
    return entity.kindRaw() == QLatin1String("project");
}

} // namespace

QList<Entity*> projects(const QList<Entity*>& byName)
{
    QList<Entity*> shown;
    for (Entity* entity : byName) {
        // Counts the projects kept, not the entities seen, so archived or killed ones take no
        // place.
        if (shown.size() == kMaxProjects)
            break;
        if (!isProject(*entity))
            continue;
        const QString status = entity->statusRaw();
        if (status == QLatin1String("archived") || status == QLatin1String("killed"))
            continue;
        shown.append(entity);
    }
    return shown;
}

QList<Entity*> people(const QList<Entity*>& byName)
{
    // The tag count is taken once per person here, so that sorting needn't fetch the tags in each
    // comparison. It includes tags without an entry, which mentionCount() leaves out.
    QList<std::pair<qsizetype, Entity*>> counted;
    for (Entity* entity : byName) {
        if (isPerson(*entity))
            counted.append({entity->linkedTags().size(), entity});
    }
    // Must stay a stable sort: it is what keeps people with equal counts in name order.
    std::stable_sort(counted.begin(), counted.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Entity*> shown;
    for (qsizetype i = 0; i < counted.size() && i < kMaxPeople; ++i)
        shown.append(counted[i].second);
    return shown;
}

QString headerMeta(qsizetype projectCount, qsizetype peopleCount)
{
    return QStringLiteral("// %1 projects \u00B7 %2 people").arg(projectCount).arg(peopleCount);
}

Entity* selectedEntity(const QList<Entity*>& entities, const std::optional<QUuid>& id)
{
    if (!id)
        return nullptr;
    for (Entity* entity : entities) {
        if (entity->id() == *id)
            return entity;
    }
    return nullptr;
}

std::optional<QString> openTodosText(const Entity& entity, const QList<TodoItem*>& todos)
{
    if (!isProject(entity))
        return std::nullopt;
    QStringList lines;
    for (TodoItem* todo : todos) {
        // Checked before each to-do, so the loop stops after the fifth match without reading the
        // rest.
        if (lines.size() == kMaxOpenTodos)
            break;
        // A to-do may have no project, hence the null test before its id is compared.
        const Entity* project = todo->project();
        if (project && project->id() == entity.id() && !todo->isDone())
            lines.append(QStringLiteral("\u2022 ") + todo->title());
    }
    return lines.isEmpty() ? QStringLiteral("None") : lines.join(QLatin1Char('\n'));
}

QList<Entry*> mentionedEntries(const Entity& entity)
{
    QList<Entry*> entries;
    // Remembers entries by pointer, so a second tag on the same entry is dropped and the first one
    // fixes its place among entries of the same day.
    QSet<Entry*> seen;
    for (Tag* tag : entity.linkedTags()) {
        Entry* entry = tag->entry();
        if (entry && !seen.contains(entry)) {
            seen.insert(entry);
            entries.append(entry);
        }
    }
    // Each day read once, not in every comparison.
    QList<std::pair<QDateTime, Entry*>> dated;
    dated.reserve(entries.size());
    for (Entry* entry : entries)
        dated.append({entry->day(), entry});
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // `dated` holds exactly one pair per entry, so the sorted pointers can overwrite the list in
    // place.
    for (qsizetype i = 0; i < dated.size(); ++i)
        entries[i] = dated[i].second;
    return entries;
}

qsizetype mentionCount(const Entity& entity)
{
    const QList<Tag*> tags = entity.linkedTags();
    return std::count_if(tags.begin(), tags.end(), [](const Tag* tag) { return tag->entry() != nullptr; });
}

QString mentionsMeta(qsizetype mentions)
{
    return QStringLiteral("// %1 mentions").arg(mentions);
}

QString kindTitle(const Entity& entity)
{
    return isPerson(entity) ? QStringLiteral("Person") : QStringLiteral("Project");
}

qreal ringRadius(Ring ring)
{
    return ring == Ring::projects ? 0.42 : 0.86;
}

QPointF nodePoint(qsizetype k, qsizetype n, const QSizeF& size, Ring ring)
{
    const qreal cx = 0.5 * size.width();
    const qreal cy = 0.5 * size.height();
    const qreal radius = ringRadius(ring) * 0.5 * std::min(size.width(), size.height());
    // Keeps the division below valid when n is 0; a lone node gets a full-turn step and sits at
    // its ring's start angle.
    const qreal steps = n >= 2 ? qreal(n) : 1.0;
    // Zero degrees points right and, with y growing downward, angles grow clockwise, so -90 is
    // straight up. Project 2 of 8 gets 2 * 360 / 8 - 90 = 0 degrees; in a 400 by 200 map its
    // radius is 0.42 * 0.5 * 200 = 42, which puts it at (242, 100).
    const qreal degrees = qreal(k) * 360.0 / steps - (ring == Ring::projects ? 90.0 : 75.0);
    const qreal theta = degrees * std::numbers::pi / 180.0;
    return {cx + radius * std::cos(theta), cy + radius * std::sin(theta)};
}

QString nodeColorAsset(const Entity& entity)
{
    if (isPerson(entity))
        return QStringLiteral("amber");
    return projectColorAssetName(namedProjectColor(entity.colorKey()));
}

} // namespace LifeMap
