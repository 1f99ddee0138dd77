/*
 * Gives tests a frozen schema by its number and a real store file to use it on. The version goes
 * into a FrozenStore, whose open() creates or reopens the file in a temporary folder; context()
 * may be called only while the store is open.
 */
#pragma once

#include "model/history/QuorvelSchemaV1.h"
#include "model/history/QuorvelSchemaV2.h"
#include "model/history/QuorvelSchemaV3.h"
#include "model/history/QuorvelSchemaV4.h"
#include "model/history/QuorvelSchemaV5.h"
#include "model/history/QuorvelSchemaV6.h"
#include "platform/store/Container.h"

#include <QTemporaryDir>
#include <memory>
#include <utility>

// The frozen schemas by major version.
inline store::SchemaVersion frozenVersion(int major)
{
    switch (major) {
    case 1:
        return QuorvelSchemaV1::schema();
    case 2:
        return QuorvelSchemaV2::schema();
    case 3:
        return QuorvelSchemaV3::schema();
    case 4:
        return QuorvelSchemaV4::schema();
    case 5:
        return QuorvelSchemaV5::schema();
    // Numbers other than 1 to 5 end here, so callers must keep to 1 to 6.
    default:
        return QuorvelSchemaV6::schema();
    }
}

inline QList<history::FrozenClass> frozenClasses(int major)
{
    switch (major) {
    case 1:
        return QuorvelSchemaV1::classes();
    case 2:
        return QuorvelSchemaV2::classes();
    case 3:
        return QuorvelSchemaV3::classes();
    case 4:
        return QuorvelSchemaV4::classes();
    case 5:
        return QuorvelSchemaV5::classes();
    default:
        return QuorvelSchemaV6::classes();
    }
}

// A store file in a folder of its own, opened under one version alone (no migration).
class FrozenStore {
public:
    explicit FrozenStore(store::SchemaVersion schema) : m_schema(std::move(schema)) {}

    QString path() const { return m_dir.filePath(QStringLiteral("Quorvel.store")); }

    store::Context& open()
    {
        // Closes the old container before the file is opened again; contexts and records from an
        // earlier open() must not be used after this.
        m_container.reset();
        m_container = store::Container::open({path(), false}, m_schema, store::MigrationPlan{{m_schema}, {}});
        return m_container->mainContext();
    }
    void close() { m_container.reset(); }
    store::Context& context() { return m_container->mainContext(); }

private:
    store::SchemaVersion m_schema;
    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed first: the store is closed before its folder is
    // removed.
    std::unique_ptr<store::Container> m_container;
};
