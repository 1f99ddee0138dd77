#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <compare>
#include <functional>
#include <memory>
#include <utility>

// A schema is data: the store creates tables, materialises records and derives migrations from these
// descriptions alone. The current schema's descriptions come from the record classes
// (RecordDeclaration.h); older, frozen versions are written out as plain descriptions.
namespace store {

class Record;

enum class AttributeType {
    Uuid,
    Date,
    String,
    Int,
    Double,
    Float,
    Bool,
    Data,
    StringList,
    UuidList,
    Value,
    ValueList
};
enum class PropertyKind { Attribute, ToOne, ToMany };
enum class DeleteRule { Nullify, Cascade };

struct PropertyDescription {
    PropertyKind kind = PropertyKind::Attribute;
    QString name;

    // Attributes. defaultValue is in the form the accessors use (QUuid, QDateTime, QString, qint64,
    // double, float, bool, QByteArray, QStringList, QList<QUuid>, QJsonObject for a value type,
    // QJsonArray for a list of them); an invalid QVariant means "none declared", which gives none for
    // an optional and the type's zero value otherwise.
    AttributeType type = AttributeType::String;
    bool optional = false;
    bool unique = false;
    QVariant defaultValue;

    // Relationships. Only the to-many side declares a delete rule and names its inverse (a to-one
    // property of the target); a to-one side without a declaration takes nullify and is paired with
    // whichever to-many names it.
    QString target;
    QString inverse;
    DeleteRule deleteRule = DeleteRule::Nullify;

    // The name the store keeps the property under; a newer schema version that renames a property
    // records the old name here, so stored data and migrations carry over.
    QString storedName;

    QString effectiveStoredName() const { return storedName.isEmpty() ? name : storedName; }
    bool isList() const;

    static PropertyDescription attribute(QString name, AttributeType type, bool optional = false,
                                         QVariant defaultValue = {}, bool unique = false,
                                         QString storedName = {});
    static PropertyDescription toOne(QString name, QString target);
    static PropertyDescription toMany(QString name, QString target, DeleteRule rule, QString inverse,
                                      QString storedName = {});
};

struct EntityDescription {
    QString name;
    QList<PropertyDescription> properties;
    // Makes the typed record class around stored data; empty for schemas without classes (generic records).
    std::function<Record*()> factory;

    int indexOf(const QString& propertyName) const;
};

using EntityPointer = std::shared_ptr<const EntityDescription>;

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;

    auto operator<=>(const Version&) const = default;
    QString toString() const;
    static std::optional<Version> parse(const QString& text);
};

// One version of the schema: its identifier and its entities in order. Throws StoreError
// (InvalidSchema) from validate() when names clash, an inverse does not resolve within this version,
// or a default does not fit its type.
// A plain index on one attribute, for reads that filter or order by it; with `then`, on a second
// attribute after it, for reads that filter by the first and order by the second: they read only the
// rows they return instead of every row of the first's value. It is no part of the layout a store is
// checked against: the store adds it when it opens (an index is additive, so a store with or without it
// opens alike) and a migration drops it with its columns.
struct IndexDescription {
    IndexDescription(QString entityName, QString propertyName, QString thenName = {})
        : entity(std::move(entityName)), property(std::move(propertyName)), then(std::move(thenName))
    {
    }

    QString entity;
    QString property;
    QString then;
};

struct SchemaVersion {
    SchemaVersion() = default;
    SchemaVersion(Version number, QList<EntityPointer> entityList, QList<IndexDescription> indexList = {})
        : version(number), entities(std::move(entityList)), indexes(std::move(indexList))
    {
    }

    Version version;
    QList<EntityPointer> entities;
    QList<IndexDescription> indexes;

    const EntityDescription* entity(const QString& name) const;
    void validate() const;
};

// The zero value of an attribute type in accessor form (the distant past for dates, a null UUID).
QVariant zeroValue(AttributeType type);
QString attributeTypeName(AttributeType type);

} // namespace store
