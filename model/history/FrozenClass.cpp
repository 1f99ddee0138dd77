/*
 * Builds schema versions from hand-written property tables. The functions in declare make the
 * rows, a class gathers its rows into an entity, and frozenSchema() collects the entities and
 * validates the result. Each row pairs the store's description with a flag for a declared initial
 * value.
 */
#include "model/history/FrozenClass.h"

namespace history {

store::EntityPointer FrozenClass::description() const
{
    auto entity = std::make_shared<store::EntityDescription>();
    entity->name = name;
    // Table order is kept. Only the description enters the entity; declaresDefault stays in the
    // table.
    for (const FrozenProperty& p : properties)
        entity->properties.append(p.description);
    return entity;
}

store::SchemaVersion frozenSchema(const store::Version& version, const QList<FrozenClass>& classes)
{
    store::SchemaVersion schema{version, {}};
    for (const FrozenClass& c : classes)
        schema.entities.append(c.description());
    // Links name their target class by text and may point to one later in the list, so validation
    // waits until every class is appended.
    schema.validate();
    return schema;
}

namespace declare {

using store::PropertyDescription;

FrozenProperty attribute(const char* name, store::AttributeType type)
{
    return {PropertyDescription::attribute(QString::fromUtf8(name), type), false};
}

FrozenProperty attribute(const char* name, store::AttributeType type, const QVariant& initial)
{
    return {PropertyDescription::attribute(QString::fromUtf8(name), type, false, initial), true};
}

FrozenProperty unique(const char* name, store::AttributeType type)
{
    return {PropertyDescription::attribute(QString::fromUtf8(name), type, false, {}, true), false};
}

FrozenProperty initialised(const char* name, store::AttributeType type)
{
    // A default in the description would be one fixed value for all records, so for a UUID it is
    // left out and only the flag tells that an initial value is declared.
    if (type == store::AttributeType::Uuid)
        return {PropertyDescription::attribute(QString::fromUtf8(name), type), true};
    return attribute(name, type, store::zeroValue(type));
}

FrozenProperty optional(const char* name, store::AttributeType type)
{
    return {PropertyDescription::attribute(QString::fromUtf8(name), type, true), false};
}

FrozenProperty toOne(const char* name, const char* target)
{
    // The flag is false because a to-one link starts as none, unlike a to-many, which starts as an
    // empty list.
    return {PropertyDescription::toOne(QString::fromUtf8(name), QString::fromUtf8(target)), false};
}

FrozenProperty toMany(const char* name, const char* target, store::DeleteRule rule, const char* inverse,
                      bool optional, const char* storedName)
{
    auto p = PropertyDescription::toMany(QString::fromUtf8(name), QString::fromUtf8(target), rule,
                                         QString::fromUtf8(inverse),
                                         storedName ? QString::fromUtf8(storedName) : QString());
    // Set on the finished description, before it is moved into the row, as the call above is not
    // passed this setting.
    p.optional = optional;
    return {std::move(p), true};
}

} // namespace declare
} // namespace history
