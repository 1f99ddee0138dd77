#pragma once

#include "platform/store/Context.h"
#include "platform/store/MigrationPlan.h"

#include <memory>

namespace store {

class Database;
class SchemaModel;

struct StoreConfiguration {
    QString path; // the store file; "-wal" and "-shm" companions sit beside it
    // Recorded only: this platform has no cloud database, so nothing is ever sent anywhere.
    bool cloudSync = false;
};

// An open store: one SQLite file in WAL mode at a path, created when missing, brought to the current
// schema inside open(). Any failure throws StoreError (or, from a migration step, whatever the step
// threw) after the connection is closed and the file left as it was, so the caller may move or
// restore the files at once.
class Container {
public:
    static std::unique_ptr<Container> open(const StoreConfiguration& configuration,
                                           const SchemaVersion& schema, const MigrationPlan& plan = {});
    ~Container();

    // The context every screen and service reads and writes through, on the main thread.
    Context& mainContext() { return *m_main; }
    const SchemaVersion& schema() const;
    QString path() const { return m_configuration.path; }
    bool cloudSyncEnabled() const { return m_configuration.cloudSync; }

    // The schema version a store file says it holds, read without creating, locking or changing any
    // file; none when there is no such file or it is not a readable store of ours. Reads the file alone,
    // not its write-ahead log, so a version written by a build that did not close cleanly may show as
    // the one before it.
    static std::optional<Version> storedVersion(const QString& path);

    // The application identifier in the SQLite header marks a file as ours.
    static constexpr qint32 kApplicationId = 0x51564C31; // "QVL1"

private:
    Container() = default;

    StoreConfiguration m_configuration;
    std::unique_ptr<Database> m_db;
    std::shared_ptr<const SchemaModel> m_model;
    std::unique_ptr<Context> m_main;
};

} // namespace store
