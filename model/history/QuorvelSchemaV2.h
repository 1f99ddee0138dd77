#pragma once

#include "model/history/FrozenClass.h"

// Schema 2.0.0: version 1's ten classes and four planning classes.
// Frozen: stores written with it are opened under it and migrated; nothing else uses it.
struct QuorvelSchemaV2 {
    static store::Version versionIdentifier() { return {2, 0, 0}; }
    // The declaration tables, in model-list order.
    static QList<history::FrozenClass> classes();
    static QList<store::EntityPointer> models() { return schema().entities; }
    // Built and validated at each call: only opening an older store needs it, and briefly.
    static store::SchemaVersion schema();
};
