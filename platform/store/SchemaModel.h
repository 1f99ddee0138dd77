#pragma once

#include "platform/store/Schema.h"

#include <QByteArray>
#include <QHash>
#include <vector>

namespace store {

class Database;

// A validated schema version resolved for the engine: relationship ends paired, and each entity's
// table layout (one table per entity named after it, "_key" INTEGER PRIMARY KEY AUTOINCREMENT,
// one column per attribute and per to-one under its stored name; a to-many has no column, it is
// derived from its inverse's column). Internal to the store.
class SchemaModel {
public:
    struct PropertyInfo {
        int column = -1;       // position in the table's select list (after "_key"), -1 for to-many
        int targetEntity = -1; // relationships
        int inverse = -1;      // to-many: its to-one on the target; to-one: the to-many naming it, or -1
    };
    struct EntityInfo {
        EntityPointer description;
        QByteArray table;
        QByteArray selectAll;              // "SELECT "_key", ... FROM T"
        std::vector<int> columnProperties; // property index of each column
        std::vector<PropertyInfo> properties;
        std::vector<std::pair<int, int>> incoming; // (entity, to-one property) that can point here
    };

    explicit SchemaModel(SchemaVersion schema); // validates; throws StoreError

    const SchemaVersion& schema() const { return m_schema; }
    int entityCount() const { return int(m_entities.size()); }
    const EntityInfo& entity(int index) const { return m_entities[size_t(index)]; }
    int indexOf(const EntityDescription* entity) const { return m_byPointer.value(entity, -1); }
    int indexOf(const QString& name) const { return m_byName.value(name, -1); }

    // DDL for a new store at this version.
    void createTables(Database& db) const;
    void createTable(Database& db, int entity) const;
    static QByteArray columnType(const PropertyDescription& property);
    static QByteArray uniqueIndexName(const QString& table, const QString& column);
    static QByteArray linkIndexName(const QString& table, const QString& column);
    // `then`: the second column of a two-column index.
    static QByteArray plainIndexName(const QString& table, const QString& column, const QString& then = {});
    // The schema's plain indexes that the store lacks, made.
    void createIndexes(Database& db) const;

private:
    SchemaVersion m_schema;
    std::vector<EntityInfo> m_entities;
    QHash<const EntityDescription*, int> m_byPointer;
    QHash<QString, int> m_byName;
};

} // namespace store
