#pragma once

#include "platform/store/MigrationPlan.h"
#include "platform/store/SchemaModel.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace store {

class Database;
class KeyAllocator;

// Carries a store from its stored version to the current one through a plan's stages, inside the
// caller's transaction. Internal to the store (Container::open uses it).
class Migrator {
public:
    Migrator(Database& db, const MigrationPlan& plan, std::shared_ptr<KeyAllocator> keys);

    void migrate(const Version& stored, const Version& current);
    // What the steps asked to run once the migration commits, in the order they asked.
    std::vector<std::function<void()>> takeCommitHooks() { return std::exchange(m_commitHooks, {}); }

    // The table changes that take a store from one version's layout to the next one's.
    static void applyLightweight(Database& db, const SchemaModel& from, const SchemaModel& to);

private:
    const SchemaVersion* schema(const Version& version) const;
    void runStep(const MigrationStep& step, const SchemaVersion& schema);

    Database& m_db;
    const MigrationPlan& m_plan;
    std::shared_ptr<KeyAllocator> m_keys;
    std::vector<std::function<void()>> m_commitHooks;
};

} // namespace store
