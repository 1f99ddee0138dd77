/*
 * Turns a schema version into index-based tables for the engine and writes the SQL that creates
 * its layout. The constructor validates, numbers the entities, lays out the columns of each and
 * then pairs the relationship ends; the later steps rely on the earlier ones. Afterwards the DDL
 * methods only read that result, so the column order in selectAll and in CREATE TABLE comes from
 * the same columnProperties list. Index names are built in one place each, from stored names.
 */
#include "platform/store/SchemaModel.h"

#include "platform/store/Database.h"

namespace store {

SchemaModel::SchemaModel(SchemaVersion schema) : m_schema(std::move(schema))
{
    // Has to come first: the code below uses looked-up positions as indexes without testing them
    // for -1.
    m_schema.validate();
    for (int e = 0; e < m_schema.entities.size(); ++e) {
        // The raw pointers stay good as keys because m_schema shares ownership of the
        // descriptions. The numbering is complete before the next loop, so a target later in the
        // list resolves too.
        m_byPointer.insert(m_schema.entities[e].get(), e);
        m_byName.insert(m_schema.entities[e]->name, e);
    }
    m_entities.resize(size_t(m_schema.entities.size()));
    for (int e = 0; e < m_schema.entities.size(); ++e) {
        EntityInfo& info = m_entities[size_t(e)];
        info.description = m_schema.entities[e];
        const EntityDescription& d = *info.description;
        info.table = Database::quoted(d.name);
        info.properties.resize(size_t(d.properties.size()));
        QByteArray columns = "\"_key\"";
        for (int p = 0; p < d.properties.size(); ++p) {
            const PropertyDescription& property = d.properties[p];
            PropertyInfo& pi = info.properties[size_t(p)];
            if (property.kind != PropertyKind::Attribute)
                pi.targetEntity = m_byName.value(property.target, -1);
            if (property.kind == PropertyKind::ToMany) {
                // Read from the target's description, since its EntityInfo may not be filled yet.
                pi.inverse = m_schema.entities[pi.targetEntity]->indexOf(property.inverse);
                continue;
            }
            // Columns are numbered without the to-many properties. For an attribute, a to-many and
            // a to-one in that order, the columns are 0, -1 and 1, and columnProperties is {0, 2}.
            // "_key" comes before column 0 in the select list.
            pi.column = int(info.columnProperties.size());
            info.columnProperties.push_back(p);
            columns += ", " + Database::quoted(property.effectiveStoredName());
        }
        info.selectAll = "SELECT " + columns + " FROM " + info.table;
    }
    // Pair each to-one with the to-many that names it, and list who can point at each entity.
    for (int e = 0; e < entityCount(); ++e) {
        // A separate pass because it writes into the target's entry, and all property lists have
        // their size only once the loop above is done. A to-one that no to-many names keeps
        // inverse -1 but is still listed as incoming.
        const EntityDescription& d = *m_entities[size_t(e)].description;
        for (int p = 0; p < d.properties.size(); ++p) {
            const PropertyInfo& pi = m_entities[size_t(e)].properties[size_t(p)];
            if (d.properties[p].kind == PropertyKind::ToMany)
                m_entities[size_t(pi.targetEntity)].properties[size_t(pi.inverse)].inverse = p;
            else if (d.properties[p].kind == PropertyKind::ToOne)
                m_entities[size_t(pi.targetEntity)].incoming.emplace_back(e, p);
        }
    }
}

// The kind is tested before the type because a to-one keeps the default type String, yet its
// column holds the target's integer key. UUIDs, strings, lists and value types fall through to
// TEXT.
QByteArray SchemaModel::columnType(const PropertyDescription& property)
{
    if (property.kind == PropertyKind::ToOne)
        return "INTEGER";
    switch (property.type) {
    case AttributeType::Date:
    case AttributeType::Int:
    case AttributeType::Bool:
        return "INTEGER";
    case AttributeType::Double:
    case AttributeType::Float:
        return "REAL";
    case AttributeType::Data:
        return "BLOB";
    default:
        return "TEXT";
    }
}

// SQLite keeps tables and indexes in one namespace. The leading underscore keeps these names apart
// from entity tables, whose names must start with a letter.
QByteArray SchemaModel::uniqueIndexName(const QString& table, const QString& column)
{
    return Database::quoted(QStringLiteral("_unique_%1_%2").arg(table, column));
}

QByteArray SchemaModel::linkIndexName(const QString& table, const QString& column)
{
    return Database::quoted(QStringLiteral("_link_%1_%2").arg(table, column));
}

QByteArray SchemaModel::plainIndexName(const QString& table, const QString& column, const QString& then)
{
    if (then.isEmpty())
        return Database::quoted(QStringLiteral("_index_%1_%2").arg(table, column));
    return Database::quoted(QStringLiteral("_index_%1_%2_%3").arg(table, column, then));
}

// Indexes are declared with property names, but columns carry stored names, so both parts are
// translated first. Repeating the call is harmless: an index name that already exists is left as
// it is.
void SchemaModel::createIndexes(Database& db) const
{
    for (const IndexDescription& index : m_schema.indexes) {
        const int e = indexOf(index.entity);
        const EntityInfo& info = m_entities[size_t(e)];
        const EntityDescription& d = *info.description;
        const QString column = d.properties[d.indexOf(index.property)].effectiveStoredName();
        const QString then =
            index.then.isEmpty() ? QString() : d.properties[d.indexOf(index.then)].effectiveStoredName();
        QByteArray columns = Database::quoted(column);
        if (!then.isEmpty())
            columns += ", " + Database::quoted(then);
        db.exec("CREATE INDEX IF NOT EXISTS " + plainIndexName(index.entity, column, then) + " ON " +
                info.table + " (" + columns + ')');
    }
}

void SchemaModel::createTable(Database& db, int e) const
{
    const EntityInfo& info = m_entities[size_t(e)];
    const EntityDescription& d = *info.description;
    // With AUTOINCREMENT, SQLite does not hand the key of a deleted row to a new one.
    QByteArray sql = "CREATE TABLE " + info.table + " (\"_key\" INTEGER PRIMARY KEY AUTOINCREMENT";
    for (int p : info.columnProperties)
        sql += ", " + Database::quoted(d.properties[p].effectiveStoredName()) + ' ' +
               columnType(d.properties[p]);
    sql += ')';
    db.exec(sql);
    for (int p : info.columnProperties) {
        const PropertyDescription& property = d.properties[p];
        const QString column = property.effectiveStoredName();
        // A to-many is found by looking for its owner's key in this column, which the index spares
        // a full table scan. In the unique index below, SQLite counts NULLs as distinct, so
        // several rows may lack a value.
        if (property.kind == PropertyKind::ToOne)
            db.exec("CREATE INDEX " + linkIndexName(d.name, column) + " ON " + info.table + " (" +
                    Database::quoted(column) + ')');
        else if (property.unique)
            db.exec("CREATE UNIQUE INDEX " + uniqueIndexName(d.name, column) + " ON " + info.table + " (" +
                    Database::quoted(column) + ')');
    }
}

void SchemaModel::createTables(Database& db) const
{
    for (int e = 0; e < entityCount(); ++e)
        createTable(db, e);
    // Comes last because an index needs its table to exist.
    createIndexes(db);
}

} // namespace store
