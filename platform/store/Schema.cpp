/*
 * Builds the plain descriptions a schema is made of, looks names up in them and checks a whole
 * schema version. The static makers each fill one property and leave the fields that belong to
 * other kinds at their defaults, so a reader has to look at the kind before the type.
 * SchemaVersion::validate() ties the parts together: it resolves relationships and indexes by name
 * through entity() and indexOf(), and throws at the first fault it meets. The free functions at
 * the end give a type's zero value and its name for messages.
 */
#include "platform/store/Schema.h"

#include "platform/store/StoreError.h"
#include "platform/store/ValueCoding.h"

#include <QSet>
#include <algorithm>

namespace store {

// A to-many counts as a list by its kind alone: toMany() leaves the type at String, so a test of
// the type would miss it.
bool PropertyDescription::isList() const
{
    return kind == PropertyKind::ToMany || type == AttributeType::StringList ||
           type == AttributeType::UuidList || type == AttributeType::ValueList;
}

PropertyDescription PropertyDescription::attribute(QString name, AttributeType type, bool optional,
                                                   QVariant defaultValue, bool unique, QString storedName)
{
    PropertyDescription p;
    p.kind = PropertyKind::Attribute;
    p.name = std::move(name);
    p.type = type;
    p.optional = optional;
    p.defaultValue = std::move(defaultValue);
    p.unique = unique;
    p.storedName = std::move(storedName);
    return p;
}

// A to-one made here is optional and names no inverse; SchemaModel works that out from the to-many
// that names it.
PropertyDescription PropertyDescription::toOne(QString name, QString target)
{
    PropertyDescription p;
    p.kind = PropertyKind::ToOne;
    p.name = std::move(name);
    p.optional = true;
    p.target = std::move(target);
    return p;
}

// The inverse is taken as given here; validate() later requires it to be a to-one of the target
// that leads back to the owner.
PropertyDescription PropertyDescription::toMany(QString name, QString target, DeleteRule rule,
                                                QString inverse, QString storedName)
{
    PropertyDescription p;
    p.kind = PropertyKind::ToMany;
    p.name = std::move(name);
    p.optional = true;
    p.target = std::move(target);
    p.deleteRule = rule;
    p.inverse = std::move(inverse);
    p.storedName = std::move(storedName);
    return p;
}

// Searches by the declared name, not the stored one. Test for -1 before using the result as an
// index into properties.
int EntityDescription::indexOf(const QString& propertyName) const
{
    for (int i = 0; i < properties.size(); ++i) {
        if (properties[i].name == propertyName)
            return i;
    }
    return -1;
}

QString Version::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

// Takes exactly three non-negative numbers: "1.2" has two parts and fails, "1.2." has three but
// the empty last one is no number, and "1.-2.3" parses but fails the sign test.
std::optional<Version> Version::parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    Version v;
    bool ok[3];
    v.major = parts[0].toInt(&ok[0]);
    v.minor = parts[1].toInt(&ok[1]);
    v.patch = parts[2].toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || v.major < 0 || v.minor < 0 || v.patch < 0)
        return std::nullopt;
    return v;
}

// The entity stays owned by the shared pointer in the list, so the result must not outlive its
// last holder.
const EntityDescription* SchemaVersion::entity(const QString& name) const
{
    for (const auto& e : entities) {
        if (e->name == name)
            return e.get();
    }
    return nullptr;
}

namespace {

// Names become SQL identifiers (quoted) and JSON keys; the store's own columns start with "_".
// Checked by hand rather than with a pattern: every open validates the schemas, and the first
// pattern loads the regular-expression engine for the rest of the run.
bool isPlainName(const QString& name)
{
    // Only ASCII letters pass, so an accented letter is refused. The emptiness test below comes
    // first because front() needs a character to return.
    const auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    if (name.isEmpty() || !letter(name.front()))
        return false;
    return std::all_of(name.cbegin() + 1, name.cend(),
                       [&](QChar c) { return letter(c) || (c >= u'0' && c <= u'9') || c == u'_'; });
}

[[noreturn]] void invalid(const SchemaVersion& schema, const QString& message)
{
    throw StoreError(StoreError::Kind::InvalidSchema,
                     QStringLiteral("schema %1: %2").arg(schema.version.toString(), message));
}

} // namespace

// Checks entity names, then properties, then indexes. The first loop has to finish before the
// second starts: a relationship may target an entity further down the list, and entity()
// dereferences the entries it walks over, so null ones must be ruled out by then.
void SchemaVersion::validate() const
{
    QSet<QString> entityNames;
    for (const auto& entity : entities) {
        if (!entity || !isPlainName(entity->name))
            invalid(*this, QStringLiteral("an entity has no valid name"));
        if (entityNames.contains(entity->name))
            invalid(*this, QStringLiteral("entity %1 is declared twice").arg(entity->name));
        entityNames.insert(entity->name);
    }
    QSet<QString> pairedToOnes;
    for (const auto& owner : entities) {
        // Exactly 64 properties still pass; 65 are refused.
        if (owner->properties.size() > 64)
            invalid(*this, QStringLiteral("%1 has more than 64 properties").arg(owner->name));
        QSet<QString> names;
        QSet<QString> storedNames;
        for (const auto& p : owner->properties) {
            const QString where = owner->name + QLatin1Char('.') + p.name;
            if (!isPlainName(p.name) || (!p.storedName.isEmpty() && !isPlainName(p.storedName)))
                invalid(*this, QStringLiteral("%1 has an invalid name").arg(where));
            if (names.contains(p.name))
                invalid(*this, QStringLiteral("%1 is declared twice").arg(where));
            names.insert(p.name);
            // Columns are named after the effective stored name, so a property "a" stored as "b"
            // clashes with a property "b" that has no stored name of its own. A to-many has no
            // column and cannot clash.
            if (p.kind != PropertyKind::ToMany) {
                if (storedNames.contains(p.effectiveStoredName()))
                    invalid(*this, QStringLiteral("%1 shares its stored name").arg(where));
                storedNames.insert(p.effectiveStoredName());
            }
            if (p.kind == PropertyKind::Attribute) {
                // The converted value is dropped; only ok counts. An invalid QVariant means that
                // no default was declared, so there is nothing to convert.
                if (p.defaultValue.isValid()) {
                    bool ok = false;
                    coding::toStorage(p.type, p.defaultValue, &ok);
                    if (!ok)
                        invalid(*this, QStringLiteral("the default of %1 is not a %2")
                                           .arg(where, attributeTypeName(p.type)));
                }
                continue;
            }
            if (p.unique)
                invalid(*this, QStringLiteral("%1: only attributes can be unique").arg(where));
            const EntityDescription* target = this->entity(p.target);
            if (!target)
                invalid(*this, QStringLiteral("%1 targets the unknown entity %2").arg(where, p.target));
            // invalid() does not return, so target is non-null from here on.
            if (p.kind == PropertyKind::ToMany) {
                const int inverse = target->indexOf(p.inverse);
                // The range test comes first so that -1 is not used as an index. Both ends must
                // agree: if Folder.items names Item.folder as its inverse, then Item.folder has to
                // be a to-one whose target is Folder.
                if (inverse < 0 || target->properties[inverse].kind != PropertyKind::ToOne ||
                    target->properties[inverse].target != owner->name)
                    invalid(*this, QStringLiteral("the inverse %1.%2 of %3 is not a to-one to %4")
                                       .arg(p.target, p.inverse, where, owner->name));
                // One to-one can serve a single to-many, since SchemaModel keeps one inverse for
                // it. A valid entity name has no dot, so different pairs cannot give the same key.
                const QString key = p.target + QLatin1Char('.') + p.inverse;
                if (pairedToOnes.contains(key))
                    invalid(*this, QStringLiteral("%1 is the inverse of two relationships").arg(key));
                pairedToOnes.insert(key);
            }
        }
    }
    for (const IndexDescription& index : indexes) {
        const EntityDescription* owner = entity(index.entity);
        QStringList properties{index.property};
        if (!index.then.isEmpty())
            properties.append(index.then);
        for (const QString& property : std::as_const(properties)) {
            // An unknown entity also gives -1, which ends the test below before owner is
            // dereferenced.
            const int p = owner ? owner->indexOf(property) : -1;
            if (p < 0 || owner->properties[p].kind != PropertyKind::Attribute)
                invalid(*this,
                        QStringLiteral("the index on %1.%2 names no attribute").arg(index.entity, property));
        }
    }
}

QVariant zeroValue(AttributeType type)
{
    switch (type) {
    case AttributeType::Uuid:
        return QUuid();
    case AttributeType::Date:
        return distantPast();
    case AttributeType::String:
        return QString(QLatin1String(""));
    case AttributeType::Int:
        // The cast decides the type inside the QVariant: a bare 0 would be stored as int, while
        // the accessor form is qint64. The f on the Float case matters in the same way.
        return qint64(0);
    case AttributeType::Double:
        return 0.0;
    case AttributeType::Float:
        return 0.0f;
    case AttributeType::Bool:
        return false;
    case AttributeType::Data:
        return QByteArray("");
    case AttributeType::StringList:
        return QStringList();
    case AttributeType::UuidList:
        return QVariant::fromValue(QList<QUuid>());
    case AttributeType::Value:
        return QJsonObject();
    case AttributeType::ValueList:
        return QJsonArray();
    }
    // Reached only with a value outside the enumeration; the result is then an invalid QVariant.
    return {};
}

QString attributeTypeName(AttributeType type)
{
    switch (type) {
    case AttributeType::Uuid:
        return QStringLiteral("UUID");
    case AttributeType::Date:
        return QStringLiteral("Date");
    case AttributeType::String:
        return QStringLiteral("String");
    case AttributeType::Int:
        return QStringLiteral("Int");
    case AttributeType::Double:
        return QStringLiteral("Double");
    case AttributeType::Float:
        return QStringLiteral("Float");
    case AttributeType::Bool:
        return QStringLiteral("Bool");
    case AttributeType::Data:
        return QStringLiteral("Data");
    case AttributeType::StringList:
        return QStringLiteral("list of String");
    case AttributeType::UuidList:
        return QStringLiteral("list of UUID");
    case AttributeType::Value:
        return QStringLiteral("value type");
    case AttributeType::ValueList:
        return QStringLiteral("list of a value type");
    }
    return {};
}

} // namespace store
