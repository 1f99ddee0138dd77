#pragma once

#include "model/history/FrozenClass.h"

// Schema 6.0.0: a mention's second link to its person or project (Tag.linkedEntity, inverse
// Entity.linkedTags) beside the first, which version 7 drops.
// Frozen: stores written with it are opened under it and migrated; nothing else uses it.
struct QuorvelSchemaV6 {
    static store::Version versionIdentifier() { return {6, 0, 0}; }
    // The declaration tables, in model-list order.
    static QList<history::FrozenClass> classes();
    static QList<store::EntityPointer> models() { return schema().entities; }
    // Built and validated at each call: only opening an older store needs it, and briefly.
    static store::SchemaVersion schema();
};
