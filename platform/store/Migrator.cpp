/*
 * Walks a store through its migration stages, one after another, until the version reached equals
 * the current one. In a stage, the custom step before the change sees the old layout, the tables
 * are then altered, and the step after it sees the new one. Altering goes table by table: old and
 * new columns are paired, indexes dropped, unpaired columns removed, the rest renamed or added and
 * filled, and indexes built last. Failures leave as exceptions, so undoing a half-done stage rests
 * with the caller's transaction.
 */
#include "platform/store/Migrator.h"

#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "platform/store/Database.h"

#include <algorithm>

namespace store {

Migrator::Migrator(Database& db, const MigrationPlan& plan, std::shared_ptr<KeyAllocator> keys)
    : m_db(db), m_plan(plan), m_keys(std::move(keys))
{
}

const SchemaVersion* Migrator::schema(const Version& version) const
{
    for (const auto& s : m_plan.schemas) {
        if (s.version == version)
            return &s;
    }
    return nullptr;
}

// Each step works in a context of its own, over the model of the version whose layout the tables
// have at that moment. The key allocator is shared, so all steps draw keys from one source.
void Migrator::runStep(const MigrationStep& step, const SchemaVersion& schemaVersion)
{
    auto model = std::make_shared<const SchemaModel>(schemaVersion);
    Context context(m_db, model, m_keys);
    context.m_inMigration = true;
    step(context); // what the step does not save is dropped with its context
    // The hooks are moved out because the context ends with this function, before the migration
    // commits.
    for (auto& hook : context.m_afterCommit)
        m_commitHooks.push_back(std::move(hook));
}

void Migrator::migrate(const Version& stored, const Version& current)
{
    Version at = stored;
    // The guard stops a plan whose stages form a cycle: with stages 1 to 2 and 2 to 1 and a target
    // of 3, it reaches 3, exceeds the stage count of 2, and the run fails instead of looping
    // forever.
    for (int guard = 0; at != current; ++guard) {
        const MigrationStage* stage = nullptr;
        for (const auto& s : m_plan.stages) {
            if (s.from == at) {
                stage = &s;
                break;
            }
        }
        const SchemaVersion* from = schema(at);
        const SchemaVersion* to = stage ? schema(stage->to) : nullptr;
        if (!stage || !from || !to || guard > m_plan.stages.size())
            m_db.fail(StoreError::Kind::NoMigration,
                      QStringLiteral("no migration stage leads from version %1 to %2")
                          .arg(at.toString(), current.toString()),
                      0);
        qCInfo(logStore).noquote() << "migrating the store from" << at.toString() << "to"
                                   << stage->to.toString();
        if (stage->willMigrate)
            runStep(stage->willMigrate, *from);
        try {
            // Runs for custom stages as well: the stage's kind is not consulted, only whether it
            // has steps.
            applyLightweight(m_db, SchemaModel(*from), SchemaModel(*to));
        } catch (const StoreError& error) {
            // A schema error passes unchanged; other store errors become Migration errors that
            // name the stage and keep the SQLite code. Steps run outside this try, so their
            // exceptions pass as thrown.
            if (error.kind() == StoreError::Kind::InvalidSchema)
                throw;
            m_db.fail(StoreError::Kind::Migration,
                      QStringLiteral("stage %1 to %2: %3")
                          .arg(at.toString(), stage->to.toString(), error.message()),
                      error.sqliteCode());
        }
        if (stage->didMigrate)
            runStep(stage->didMigrate, *to);
        at = stage->to;
    }
}

namespace {

using ColumnPair = std::pair<const PropertyDescription*, const PropertyDescription*>; // (old, new)

// Finds the older column that p continues, taking the first match in the old entity's order. A
// property title with the stored name "name" matches an old property called name. A change of
// kind, say from attribute to to-one, matches nothing, so p counts as new.
const PropertyDescription* matchOld(const EntityDescription& old, const PropertyDescription& p)
{
    for (const auto& q : old.properties) {
        if (q.kind == PropertyKind::ToMany || q.kind != p.kind)
            continue;
        if (q.name == p.name || (!p.storedName.isEmpty() && q.name == p.storedName) ||
            q.effectiveStoredName() == p.effectiveStoredName())
            return &q;
    }
    return nullptr;
}

// Each column of the newer entity with the older column it continues, or none for a new one.
QList<ColumnPair> pairColumns(const EntityDescription& was, const EntityDescription& now)
{
    QList<ColumnPair> pairs;
    for (const auto& p : now.properties) {
        if (p.kind == PropertyKind::ToMany)
            continue;
        const PropertyDescription* q = matchOld(was, p);
        // Values are not converted between types, so a matched attribute whose type differs stops
        // the migration.
        if (q && q->kind == PropertyKind::Attribute && (q->type != p.type))
            throw StoreError(StoreError::Kind::Migration,
                             QStringLiteral("%1.%2 changes its type").arg(now.name, p.name));
        pairs.append(std::make_pair(q, &p));
    }
    return pairs;
}

// Indexes first: SQLite does not drop or rename an indexed column.
void dropIndexes(Database& db, const EntityDescription& was)
{
    for (const auto& q : was.properties) {
        if (q.kind == PropertyKind::ToMany)
            continue;
        const QString column = q.effectiveStoredName();
        db.exec("DROP INDEX IF EXISTS " + SchemaModel::uniqueIndexName(was.name, column));
        db.exec("DROP INDEX IF EXISTS " + SchemaModel::linkIndexName(was.name, column));
        db.exec("DROP INDEX IF EXISTS " + SchemaModel::plainIndexName(was.name, column));
    }
    // A plain index on two columns is named after both: every plain index of the table goes, and the
    // store adds those of the newer version once it is migrated.
    Statement& plain = db.prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND "
                                  "name LIKE '\\_index\\_%' ESCAPE '\\'");
    // The backslashes make the underscores literal, since a bare one in LIKE matches any
    // character. The table name is compared with the plain entity name, without quotes.
    plain.bind(1, was.name);
    QStringList names;
    while (plain.step())
        names.append(plain.columnString(0));
    plain.reset();
    // Dropping starts only after the query is reset, as SQLite refuses to drop an index while a
    // read is open on the same connection.
    for (const QString& name : std::as_const(names))
        db.exec("DROP INDEX IF EXISTS " + Database::quoted(name));
}

void dropUnpairedColumns(Database& db, const QByteArray& table, const EntityDescription& was,
                         const QList<ColumnPair>& pairs)
{
    for (const auto& q : was.properties) {
        // Compares addresses, not names, so the pairs must have been built from this same
        // description object.
        const bool kept = std::any_of(pairs.begin(), pairs.end(),
                                      [&q](const ColumnPair& pair) { return pair.first == &q; });
        if (q.kind != PropertyKind::ToMany && !kept)
            db.exec("ALTER TABLE " + table + " DROP COLUMN " + Database::quoted(q.effectiveStoredName()));
    }
}

// Each existing record gets an identifier of its own.
void fillWithNewUuids(Database& db, const QByteArray& table, const QByteArray& column)
{
    std::vector<qint64> keys;
    Statement& select = db.prepare("SELECT \"_key\" FROM " + table);
    while (select.step())
        keys.push_back(select.columnInt(0));
    select.reset();
    Statement& update = db.prepare("UPDATE " + table + " SET " + column + " = ? WHERE \"_key\" = ?");
    for (qint64 key : keys) {
        update.bind(1, coding::encodeUuid(QUuid::createUuid()), true);
        update.bindKey(2, key);
        update.run();
    }
}

// Existing records get the attribute's default, or its zero value when it has none and is not optional.
void fillWithDefault(Database& db, const QByteArray& table, const QByteArray& column,
                     const PropertyDescription& p)
{
    const QVariant value = p.defaultValue.isValid() ? p.defaultValue
                           : p.optional             ? QVariant()
                                                    : zeroValue(p.type);
    // An optional attribute without a default stays as ADD COLUMN left it.
    if (!value.isValid())
        return;
    bool ok = false;
    const QVariant stored = coding::toStorage(p.type, value, &ok);
    // A validated schema's defaults fit their types; a value that does not must not become a column of
    // nulls in a store that says the attribute is never none.
    if (!ok)
        throw StoreError(StoreError::Kind::InvalidSchema,
                         QStringLiteral("the value for the new column %1 is not a %2")
                             .arg(p.name, attributeTypeName(p.type)));
    Statement& update = db.prepare("UPDATE " + table + " SET " + column + " = ?");
    update.bind(1, stored, p.type != AttributeType::Data);
    update.run();
}

// To-one columns return early, so existing records start without a link. Only a required UUID
// without a default gets a distinct value per record; an optional one goes to fillWithDefault(),
// which leaves it empty.
void addColumn(Database& db, const QByteArray& table, const PropertyDescription& p)
{
    const QByteArray column = Database::quoted(p.effectiveStoredName());
    db.exec("ALTER TABLE " + table + " ADD COLUMN " + column + ' ' + SchemaModel::columnType(p));
    if (p.kind != PropertyKind::Attribute)
        return;
    if (p.type == AttributeType::Uuid && !p.optional && !p.defaultValue.isValid())
        fillWithNewUuids(db, table, column);
    else
        fillWithDefault(db, table, column, p);
}

void renameOrAddColumns(Database& db, const QByteArray& table, const QList<ColumnPair>& pairs)
{
    for (const auto& [q, p] : pairs) {
        if (!q)
            addColumn(db, table, *p);
        else if (q->effectiveStoredName() != p->effectiveStoredName())
            db.exec("ALTER TABLE " + table + " RENAME COLUMN " + Database::quoted(q->effectiveStoredName()) +
                    " TO " + Database::quoted(p->effectiveStoredName()));
    }
}

// Runs after the columns are filled, so uniqueness is checked against the final values: two
// records given the same default in a new unique column make the index fail, and the migration
// with it. NULLs do not clash in a SQLite unique index.
void createIndexes(Database& db, const QByteArray& table, const EntityDescription& now,
                   const QList<ColumnPair>& pairs)
{
    for (const auto& [q, p] : pairs) {
        const QString column = p->effectiveStoredName();
        if (p->kind == PropertyKind::ToOne)
            db.exec("CREATE INDEX " + SchemaModel::linkIndexName(now.name, column) + " ON " + table + " (" +
                    Database::quoted(column) + ')');
        else if (p->unique)
            db.exec("CREATE UNIQUE INDEX " + SchemaModel::uniqueIndexName(now.name, column) + " ON " + table +
                    " (" + Database::quoted(column) + ')');
    }
}

// Brings one table of the newer version from the older version's layout, or creates it when the
// entity is new.
void migrateTable(Database& db, const SchemaModel& from, const SchemaModel& to, int entity)
{
    const auto& info = to.entity(entity);
    const EntityDescription& now = *info.description;
    const int oldIndex = from.indexOf(now.name);
    if (oldIndex < 0) {
        to.createTable(db, entity);
        return;
    }
    const EntityDescription& was = *from.entity(oldIndex).description;
    const QList<ColumnPair> pairs = pairColumns(was, now);
    dropIndexes(db, was);
    // Unpaired columns go before new ones come, so an added column can reuse a dropped one's
    // stored name, as when a property changes its kind.
    dropUnpairedColumns(db, info.table, was, pairs);
    renameOrAddColumns(db, info.table, pairs);
    createIndexes(db, info.table, now, pairs);
}

} // namespace

// Entities match by name alone, so one under a new name counts as a removal plus an addition, and
// its records are not carried over.
void Migrator::applyLightweight(Database& db, const SchemaModel& from, const SchemaModel& to)
{
    // Entities that went away.
    for (int e = 0; e < from.entityCount(); ++e) {
        if (to.indexOf(from.entity(e).description->name) < 0)
            db.exec("DROP TABLE " + from.entity(e).table);
    }
    for (int e = 0; e < to.entityCount(); ++e)
        migrateTable(db, from, to, e);
}

} // namespace store
