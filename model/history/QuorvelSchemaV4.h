#pragma once

#include "model/history/FrozenClass.h"

// Schema 4.0.0: gratitude, behaviours, insights and wrap-ups; the last version with unique attributes.
// Frozen: stores written with it are opened under it and migrated; nothing else uses it.
struct QuorvelSchemaV4 {
    static store::Version versionIdentifier() { return {4, 0, 0}; }
    // The declaration tables, in model-list order.
    static QList<history::FrozenClass> classes();
    static QList<store::EntityPointer> models() { return schema().entities; }
    // Built and validated at each call: only opening an older store needs it, and briefly.
    static store::SchemaVersion schema();
};
