#pragma once

#include "platform/store/MigrationPlan.h"

class UserDefaults;

// Opens a journal written under any schema version: versions 1.0.0 to 7.0.0 and the six stages
// between them. A store runs, in order, every stage after its own version, inside one transaction.
//
//   1 -> 2 lightweight
//   2 -> 3 after the change, the one-off upgrade jobs (their flags in `flags`, written once the open
//          has committed)
//   3 -> 4, 4 -> 5 lightweight
//   5 -> 6 after the change, every mention's person or project is copied into its second link where
//          that is empty
//   6 -> 7 before the change, the same copy where the second link is still empty, so a store written
//          at version 6 keeps the mentions only its first link holds; then the first link goes
struct QuorvelMigrationPlan {
    // `flags` must outlive every open that uses the plan.
    static store::MigrationPlan plan(UserDefaults& flags);

    static void didMigrateV2toV3(store::Context& v3, UserDefaults& flags);
    // Fetches every mention; where linkedEntity is empty it writes entity into it (also when that is
    // empty too); saves, also when nothing changed.
    static void didMigrateV5toV6(store::Context& v6);
    // Writes entity into linkedEntity only where linkedEntity is empty and entity is not, then saves.
    static void willMigrateV6toV7(store::Context& v6);
};
