/*
 * Builds a store file in an older schema from a freshly seeded current journal. write() first
 * checks that the older version's attributes and to-one links can be filled from the current
 * schema, then seeds a temporary store and copies it in two passes: records with their attributes,
 * then the links between the copies. The map from current record to copy joins the passes. The
 * summary counts what was seeded, written and left out.
 */
#include "tools/HistoricJournal.h"

#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// The current property a property of the older version is copied from.
QString currentName(const QString& entity, const QString& property)
{
    // In a version that has both links, both are read from the current linkedEntity, as that name
    // maps to itself; secondLinkShare() then makes them differ.
    if (entity == QLatin1String("Tag") && property == QLatin1String("entity"))
        return QStringLiteral("linkedEntity");
    return property;
}

void checkCounterparts(const store::SchemaVersion& schema, const store::SchemaVersion& current)
{
    for (const auto& entity : schema.entities) {
        const store::EntityDescription* now = current.entity(entity->name);
        if (!now)
            throw std::logic_error(qPrintable(QStringLiteral("%1 has no current class").arg(entity->name)));
        for (const auto& p : entity->properties) {
            // To-many sides are not copied, so they need no counterpart.
            if (p.kind == store::PropertyKind::ToMany)
                continue;
            const int index = now->indexOf(currentName(entity->name, p.name));
            const bool same =
                index >= 0 && now->properties[index].kind == p.kind &&
                (p.kind != store::PropertyKind::Attribute || now->properties[index].type == p.type);
            if (!same)
                throw std::logic_error(
                    qPrintable(QStringLiteral("%1.%2 has no current counterpart of its type")
                                   .arg(entity->name, p.name)));
        }
    }
}

// A unique value in a form that compares across records.
QString uniqueKey(const QVariant& value)
{
    // Milliseconds since the epoch give the same instant the same key, whatever time zone the
    // value carries.
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return QString::number(value.toDateTime().toMSecsSinceEpoch());
    return value.toString();
}

// Where a version has both links of a mention, the journal holds mentions of three kinds in turn: the
// first link only (as version 5 left them), both links to the same entity, and a first link that
// names another entity than the second. The second link is the one that lasts.
store::Record* secondLinkShare(int mention, const QString& property, store::Record* entity,
                               const QList<store::Record*>& entities)
{
    const bool second = property == QLatin1String("linkedEntity");
    switch (mention % 3) {
    case 0:
        return second ? nullptr : entity;
    case 1:
        return entity;
    default:
        // With no entity, or no second one to name, the first link stays as it is.
        if (second || !entity || entities.size() < 2)
            return entity;
        // Takes the next entity and wraps at the end: with three entities, index 2 gives (2 + 1) %
        // 3 = 0. With at least two in the list, the result is not the entity itself.
        return entities[(entities.indexOf(entity) + 1) % entities.size()];
    }
}

} // namespace

HistoricSummary HistoricJournal::write(const QString& path, const store::SchemaVersion& schema,
                                       const SeedOptions& options)
{
    const store::SchemaVersion& current = QuorvelSchemaV7::schema();
    // Done before a store is opened, so a mismatch throws without leaving a file at the path.
    checkCounterparts(schema, current);

    HistoricSummary summary;
    QTemporaryDir seedDir;
    if (!seedDir.isValid())
        throw store::StoreError(store::StoreError::Kind::Open, QStringLiteral("no temporary folder"));
    const auto seedStore = store::Container::open({seedDir.filePath(QStringLiteral("seed.store")), false},
                                                  current, store::MigrationPlan{{current}, {}});
    store::Context& from = seedStore->mainContext();
    summary.seeded = JournalSeeder::seed(from, options);

    const auto target = store::Container::open({path, false}, schema, store::MigrationPlan{{schema}, {}});
    store::Context& to = target->mainContext();

    QHash<store::Record*, store::Record*> copies; // current record -> its copy
    QList<std::pair<store::Record*, store::Record*>> order;
    for (const auto& entity : schema.entities) {
        // Entered as 0, so a class without records still appears in the summary.
        summary.written.insert(entity->name, 0);
        summary.leftOut.insert(entity->name, 0);
        QHash<QString, QSet<QString>> seen; // unique property -> values kept
        for (store::Record* record : from.fetch(entity->name)) {
            bool repeats = false;
            for (const auto& p : entity->properties) {
                // Looks at all unique properties before any value is noted as kept: a record that
                // is left out must not reserve its other values and push out a later record.
                if (p.unique && seen[p.name].contains(uniqueKey(record->value(p.name))))
                    repeats = true;
            }
            if (repeats) {
                ++summary.leftOut[entity->name];
                continue;
            }
            store::Record* copy = to.create(entity->name);
            for (const auto& p : entity->properties) {
                if (p.kind != store::PropertyKind::Attribute)
                    continue;
                const QVariant value = record->value(p.name);
                copy->setValue(p.name, value);
                if (p.unique)
                    seen[p.name].insert(uniqueKey(value));
            }
            copies.insert(record, copy);
            order.append(std::make_pair(record, copy));
            ++summary.written[entity->name];
        }
    }
    // Complete before the links are set, as a mention's first link may be moved to any of them.
    QList<store::Record*> entities; // copies, in key order
    for (const auto& [record, copy] : order) {
        if (copy->entity().name == QLatin1String("Entity"))
            entities.append(copy);
    }
    int mentions = 0;
    for (const auto& [record, copy] : order) {
        const bool twoLinks = copy->entity().name == QLatin1String("Tag") &&
                              copy->entity().indexOf(QStringLiteral("linkedEntity")) >= 0;
        for (const auto& p : copy->entity().properties) {
            if (p.kind != store::PropertyKind::ToOne)
                continue;
            // Null when the current link is unset and also when its target was left out; the
            // copy's link then stays unset.
            store::Record* linked = copies.value(record->toOne(currentName(copy->entity().name, p.name)));
            if (twoLinks && p.name != QLatin1String("entry"))
                linked = secondLinkShare(mentions, p.name, linked, entities);
            if (linked)
                copy->setToOne(p.name, linked);
        }
        // Adds 1 for a mention with both links, else 0. It stands after the loop over the
        // properties so that both links of one mention see the same number.
        mentions += twoLinks;
    }
    to.save();
    return summary;
}
