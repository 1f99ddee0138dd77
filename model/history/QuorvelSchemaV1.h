#pragma once

#include "model/history/FrozenClass.h"

// Schema 1.0.0, the first: ten classes; seven unique attributes, relationships declared on the to-many side.
// Frozen: stores written with it are opened under it and migrated; nothing else uses it.
struct QuorvelSchemaV1 {
    static store::Version versionIdentifier() { return {1, 0, 0}; }
    // The declaration tables, in model-list order.
    static QList<history::FrozenClass> classes();
    static QList<store::EntityPointer> models() { return schema().entities; }
    // Built and validated at each call: only opening an older store needs it, and briefly.
    static store::SchemaVersion schema();
};
