#pragma once

#include "platform/store/Schema.h"

#include <QList>

// A record class of a frozen schema version, written out as a table of property descriptions. Frozen
// versions have no record classes of their own: migration reads and writes their records generically,
// by property name.
namespace history {

struct FrozenProperty {
    store::PropertyDescription description;
    // The class declares an initial value other than none: false, true, 0, an empty list, or (where
    // the description cannot hold it) a fresh UUID per record.
    bool declaresDefault = false;
};

struct FrozenClass {
    QString name;
    QList<FrozenProperty> properties;

    store::EntityPointer description() const;
};

// One frozen version: its classes in model-list order, built into a validated schema.
store::SchemaVersion frozenSchema(const store::Version& version, const QList<FrozenClass>& classes);

// Table rows.
namespace declare {

// Not optional, no declared initial value: whoever makes the record supplies the value.
FrozenProperty attribute(const char* name, store::AttributeType type);
// Not optional, with a declared initial value the store learns as the property's default.
FrozenProperty attribute(const char* name, store::AttributeType type, const QVariant& initial);
// Not optional, no declared initial value, unique by itself.
FrozenProperty unique(const char* name, store::AttributeType type);
// Not optional, declared the type's empty value: empty text, 0, false, the distant past, empty data,
// an empty list, or for a UUID a fresh one per record, which stays symbolic (the store gives each
// record its own).
FrozenProperty initialised(const char* name, store::AttributeType type);
// Optional, declared none.
FrozenProperty optional(const char* name, store::AttributeType type);
// A to-one link, declared none; its relationship is declared by the to-many that names it.
FrozenProperty toOne(const char* name, const char* target);
// A to-many list with its delete rule and inverse, declared an empty list. `optional` lists and a
// stored name (the list's earlier name) come with later versions.
FrozenProperty toMany(const char* name, const char* target, store::DeleteRule rule, const char* inverse,
                      bool optional = false, const char* storedName = nullptr);

} // namespace declare
} // namespace history
