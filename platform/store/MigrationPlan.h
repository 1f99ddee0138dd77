#pragma once

#include "platform/store/Schema.h"

#include <QList>
#include <functional>

namespace store {

class Context;

// A step of a custom stage. It gets a context over the records of one schema version (generic
// records: access by property name) and may fetch, change and save; whatever it throws fails the
// whole open with that exception, and the store file stays exactly as it was.
using MigrationStep = std::function<void(Context&)>;

struct MigrationStage {
    enum class Kind { Lightweight, Custom };

    Kind kind = Kind::Lightweight;
    Version from;
    Version to;
    MigrationStep willMigrate; // over the older version, before the schema change
    MigrationStep didMigrate;  // over the newer version, after it

    // The schema change is derived from the two versions' descriptions: entities and properties are
    // matched by name, or by the stored name the newer version records; added attributes get their
    // default (a fresh UUID per record for a UUID without one); removed ones are dropped; unique
    // indexes follow the newer version.
    static MigrationStage lightweight(Version from, Version to)
    {
        return {Kind::Lightweight, from, to, {}, {}};
    }
    static MigrationStage custom(Version from, Version to, MigrationStep willMigrate,
                                 MigrationStep didMigrate)
    {
        return {Kind::Custom, from, to, std::move(willMigrate), std::move(didMigrate)};
    }
};

// Every schema version a store may have been written with (oldest first) and the stages between
// consecutive versions. Opening runs the stages from the stored version to the current one, in
// order, inside one transaction.
struct MigrationPlan {
    QList<SchemaVersion> schemas;
    QList<MigrationStage> stages;
};

} // namespace store
