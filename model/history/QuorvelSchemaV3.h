#pragma once

#include "model/history/FrozenClass.h"

// Schema 3.0.0: ideas keep the text, date and source of their first capture, and carry thoughts.
// Frozen: stores written with it are opened under it and migrated; nothing else uses it.
struct QuorvelSchemaV3 {
    static store::Version versionIdentifier() { return {3, 0, 0}; }
    // The declaration tables, in model-list order.
    static QList<history::FrozenClass> classes();
    static QList<store::EntityPointer> models() { return schema().entities; }
    // Built and validated at each call: only opening an older store needs it, and briefly.
    static store::SchemaVersion schema();
};
