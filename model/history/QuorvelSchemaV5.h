#pragma once

#include "model/history/FrozenClass.h"

// Schema 5.0.0: no unique attributes, a default for every property that is not optional, optional
// to-many lists (those of Entry and Idea renamed, keeping their version-4 names as stored names).
// Frozen: stores written with it are opened under it and migrated; nothing else uses it.
struct QuorvelSchemaV5 {
    static store::Version versionIdentifier() { return {5, 0, 0}; }
    // The declaration tables, in model-list order.
    static QList<history::FrozenClass> classes();
    static QList<store::EntityPointer> models() { return schema().entities; }
    // Built and validated at each call: only opening an older store needs it, and briefly.
    static store::SchemaVersion schema();
};
