/*
 * Keeps a record's state as one variant per property, in storage form and indexed by position in
 * the entity; calls by name resolve to a position and then share the indexed path. Each edit
 * through a setter runs in a fixed order: announce, replace the slot, mark dirty, announce again.
 * A relationship lives in the to-one slot alone, and to-many lists are computed from such slots.
 * The referrer lists mirror links between loaded objects, so a link change must update both. Reads
 * may replace a placeholder (an unread text or a bare key) in place, which is not counted as a
 * change.
 */
#include "platform/store/Record.h"

#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "platform/store/RecordLink.h"
#include "platform/store/SchemaModel.h"
#include "platform/store/UnreadText.h"

#include <QSet>
#include <algorithm>

namespace store {

// Only the raw pointer is kept, so the entity description must outlive the record.
Record::Record(EntityPointer entity) : m_entity(entity.get()), m_values(size_t(entity->properties.size()))
{
    initialize();
}

Record::Record(const EntityDescription* entity, MaterializeTag)
    : m_entity(entity), m_values(size_t(entity->properties.size()))
{
}

Record::~Record()
{
    if ((m_flags & Observed) && m_watchers > 0)
        Observation::forget(this);
    // While the context is being torn down, linked records may already be gone, so their pointers
    // must not be followed.
    if (m_context && m_context->m_destroying)
        return;
    // A record nobody inserted: leave no link behind pointing at it.
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (m_values[i].metaType() == QMetaType::fromType<RecordLink>()) {
            Record* target = m_values[i].value<RecordLink>().record;
            auto& list = target->m_referrers;
            // Removes every entry of this record, since two to-one slots may point at the same
            // target and list it twice.
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
    for (Record* referrer : m_referrers) {
        for (auto& slot : referrer->m_values) {
            // Emptied directly: no observer is told and the referrer does not become dirty.
            if (slot.metaType() == QMetaType::fromType<RecordLink>() &&
                slot.value<RecordLink>().record == this)
                slot = QVariant();
        }
    }
}

void Record::initialize()
{
    // Initial values go straight into the backing data: nobody is told.
    for (int i = 0; i < m_entity->properties.size(); ++i) {
        const PropertyDescription& p = m_entity->properties[i];
        QVariant& slot = m_values[size_t(i)];
        if (p.kind != PropertyKind::Attribute) {
            slot = QVariant();
        } else if (p.type == AttributeType::Uuid && !p.optional) {
            // This branch must come before the default is looked at: a typed class's required UUID
            // carries one schema default, which all new records would otherwise share.
            slot = coding::encodeUuid(QUuid::createUuid());
        } else if (p.optional && !p.defaultValue.isValid()) {
            slot = QVariant();
        } else {
            bool ok = false;
            slot =
                coding::toStorage(p.type, p.defaultValue.isValid() ? p.defaultValue : zeroValue(p.type), &ok);
        }
    }
}

// The reference points into the slot itself, so it shows later writes to it. Without a context, or
// when the read fails, the placeholder stays and is what the caller gets; the next call tries
// again.
const QVariant& Record::storage(int index) const
{
    QVariant& slot = const_cast<QVariant&>(m_values[size_t(index)]);
    if (slot.metaType() == QMetaType::fromType<UnreadText>()) [[unlikely]] {
        // A text that cannot be read stays unread: it reads as undecodable, and a save never writes it.
        if (std::optional<QString> text = m_context ? m_context->readText(this, index) : std::nullopt)
            slot = std::move(*text);
    }
    return slot;
}

PersistentIdentifier Record::persistentIdentifier() const
{
    return {m_entity->name, m_key};
}

// A new record counts through its Inserted flag, because markChanged() sets dirty bits only on
// stored ones.
bool Record::hasChanges() const
{
    return (m_flags & (Inserted | Deleted)) || m_dirty != 0;
}

int Record::checkedIndex(const QString& property, PropertyKind kind) const
{
    const int index = m_entity->indexOf(property);
    if (index < 0)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 has no property %2").arg(m_entity->name, property));
    checkIndex(index, kind);
    return index;
}

// Both bounds are tested before the property list is indexed. A position of the wrong kind fails
// like one out of range, so code after this call can rely on the slot's form.
void Record::checkIndex(int index, PropertyKind kind) const
{
    if (index < 0 || index >= m_entity->properties.size() || m_entity->properties[index].kind != kind)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 has no such property at %2").arg(m_entity->name).arg(index));
}

// Gives a null variant when the schema has no default; defaultValue() then decodes null to get the
// type's own empty value.
QVariant Record::defaultStorage(int index) const
{
    const PropertyDescription& p = m_entity->properties[index];
    if (!p.defaultValue.isValid())
        return {};
    bool ok = false;
    return coding::toStorage(p.type, p.defaultValue, &ok);
}

void Record::reportUndecodable(int index) const
{
    // Once per property and thread: a damaged value is read often, and its text stays out of the log.
    static thread_local QSet<QString> reported;
    // The key names entity and property, not the record, so a second damaged record with the same
    // property adds no message on this thread.
    const QString key = m_entity->name + QLatin1Char('.') + m_entity->properties[index].name;
    if (reported.contains(key))
        return;
    reported.insert(key);
    // Only a value type's decoding notes the field it failed at.
    const AttributeType type = m_entity->properties[index].type;
    // Taking the key also empties it, so it cannot be attached to a later report.
    QString field = type == AttributeType::Value || type == AttributeType::ValueList
                        ? std::exchange(coding::failedKey(), QString())
                        : QString();
    qCWarning(logStore).noquote()
        << QStringLiteral("a stored value of %1 cannot be decoded%2; it reads as its default")
               .arg(key, field.isEmpty() ? QString() : QStringLiteral(" at key \"%1\"").arg(field));
}

QVariant Record::value(const QString& property) const
{
    return valueAt(checkedIndex(property, PropertyKind::Attribute));
}

// An empty optional means undecodable, while an optional holding a null variant means there is no
// value. The stored value is decoded once as a test and again in valueAt().
std::optional<QVariant> Record::decodedValue(const QString& property) const
{
    const int index = checkedIndex(property, PropertyKind::Attribute);
    const QVariant& stored = storage(index);
    if (!stored.isNull()) {
        bool ok = false;
        coding::fromStorage(m_entity->properties[index].type, stored, &ok);
        if (!ok) {
            // valueAt() is not reached on this path, so the access is registered here; otherwise
            // an observer would miss a later repair of the value.
            Observation::access(this, index);
            return std::nullopt;
        }
    }
    return valueAt(index);
}

bool Record::hasValue(const QString& property) const
{
    // The slot is inspected directly because storage() would load the whole text.
    const int index = checkedIndex(property, PropertyKind::Attribute);
    // A long text waits in the store only when its row holds one.
    if (m_values[size_t(index)].metaType() == QMetaType::fromType<UnreadText>()) {
        Observation::access(this, index);
        return true;
    }
    return !valueAt(index).isNull();
}

QString Record::textStart(const QString& property, qsizetype length) const
{
    const int index = checkedIndex(property, PropertyKind::Attribute);
    if (m_entity->properties[size_t(index)].type != AttributeType::String)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1.%2 is not a text").arg(m_entity->name, property));
    // QString::left() returns the whole string for a negative length, so -5 becomes 0 and gives an
    // empty text.
    length = std::max<qsizetype>(0, length);
    if (m_values[size_t(index)].metaType() == QMetaType::fromType<UnreadText>() && m_context) {
        Observation::access(this, index);
        // A start that cannot be read is read with the whole text, which reads as a whole read fails.
        if (std::optional<QString> start = m_context->readTextStart(this, index, length))
            return std::move(*start);
    }
    return valueAt(index).toString().left(length);
}

void Record::setValue(const QString& property, const QVariant& value)
{
    setValueAt(checkedIndex(property, PropertyKind::Attribute), value);
}

QVariant Record::valueAt(int index) const
{
    checkIndex(index, PropertyKind::Attribute);
    Observation::access(this, index);
    const PropertyDescription& p = m_entity->properties[index];
    auto fallback = [&] {
        if (p.optional && !p.defaultValue.isValid())
            return QVariant();
        return p.defaultValue.isValid() ? p.defaultValue : zeroValue(p.type);
    };
    const QVariant& stored = storage(index);
    // For an optional attribute null is a real value and hides the default. With a default of 5,
    // an empty slot reads as null, but an undecodable one reads as 5 through the fallback.
    if (stored.isNull())
        return p.optional ? QVariant() : fallback();
    bool ok = false;
    // Cleared first so that a key reported below comes from this decoding and not an earlier one.
    coding::failedKey().clear();
    QVariant value = coding::fromStorage(p.type, stored, &ok);
    if (ok)
        return value;
    reportUndecodable(index);
    return fallback();
}

void Record::setValueAt(int index, const QVariant& value)
{
    checkIndex(index, PropertyKind::Attribute);
    const PropertyDescription& p = m_entity->properties[index];
    bool ok = false;
    QVariant stored = coding::toStorage(p.type, value, &ok);
    // Checked before writeStorage(), so a rejected value leaves the slot, the dirty bits and the
    // observers untouched. Null is accepted only for optional attributes.
    if (!ok || (stored.isNull() && !p.optional))
        throw StoreError(
            StoreError::Kind::InvalidRequest,
            QStringLiteral("%1.%2 takes a %3").arg(m_entity->name, p.name, attributeTypeName(p.type)));
    writeStorage(index, std::move(stored));
}

// Takes storage form and checks neither index nor type; callers do that first. An unread text is
// simply overwritten, without being fetched.
void Record::writeStorage(int index, QVariant stored)
{
    // The old value is neither read nor compared: every write notifies.
    notifyWillChange(index);
    m_values[size_t(index)] = std::move(stored);
    markChanged(index);
    notifyChanged(index);
}

void Record::markChanged(int index)
{
    if (!m_context || !(m_flags & Stored) || (m_flags & Deleted))
        return;
    // One bit per position: index 3 adds 8. The index must stay below 64, the width of the mask.
    m_dirty |= quint64(1) << index;
    // The flag keeps the record from entering the context's list twice, however many properties
    // change.
    if (!(m_flags & InChangedList)) {
        m_flags |= InChangedList;
        m_context->m_changed.push_back(this);
    }
}

// InChangedList counts even with no dirty bits, as the context's list still refers to the record.
// Deleted without Stored does not count by itself.
bool Record::inUse() const
{
    if (m_holds > 0 || m_watchers > 0 || m_dirty != 0 || (m_flags & (Inserted | InChangedList)))
        return true;
    // Deleted and not saved yet: the delete is still pending.
    return (m_flags & Deleted) && (m_flags & Stored);
}

void Record::notifyWillChange(int index)
{
    Observation::willChange(this, index);
    if (m_context)
        m_context->recordWillChange(this, index);
}

void Record::notifyChanged(int index)
{
    Observation::didChange(this, index);
    if (m_context)
        m_context->recordWritten(this, index);
}

Record* Record::toOne(const QString& property) const
{
    return toOneAt(checkedIndex(property, PropertyKind::ToOne));
}

void Record::setToOne(const QString& property, Record* target)
{
    setToOneAt(checkedIndex(property, PropertyKind::ToOne), target);
}

QList<Record*> Record::toMany(const QString& property) const
{
    return toManyAt(checkedIndex(property, PropertyKind::ToMany));
}

void Record::setToMany(const QString& property, const QList<Record*>& records)
{
    setToManyAt(checkedIndex(property, PropertyKind::ToMany), records);
}

Record* Record::toOneAt(int index) const
{
    checkIndex(index, PropertyKind::ToOne);
    Observation::access(this, index);
    Record* target = linkedRecord(index, true);
    // A deleted target reads as none, but the link stays in the slot.
    return target && !target->isDeleted() ? target : nullptr;
}

// A slot is empty, a resolved link, or a bare key that needs the context. With materialize false,
// only objects already in the identity map are found, so a caller can look for a loaded target
// without creating one. If nothing is found the key stays in the slot.
Record* Record::linkedRecord(int index, bool materialize) const
{
    QVariant& slot = const_cast<QVariant&>(m_values[size_t(index)]);
    if (slot.isNull())
        return nullptr;
    if (slot.metaType() == QMetaType::fromType<RecordLink>())
        return slot.value<RecordLink>().record;
    if (!m_context || slot.metaType().id() != QMetaType::LongLong)
        return nullptr;
    const int targetEntity = m_context->m_model->entity(m_entityIndex).properties[size_t(index)].targetEntity;
    const qint64 key = slot.toLongLong();
    Record* target = materialize ? m_context->recordFor(targetEntity, key)
                                 : m_context->m_identity[size_t(targetEntity)].value(key);
    if (!target)
        return nullptr;
    // Resolving is not a write: the link now points at the object, which learns of its referrer.
    slot = QVariant::fromValue(RecordLink{target});
    target->m_referrers.push_back(const_cast<Record*>(this));
    return target;
}

// Compares without resolving the slot. A bare key such as 42 matches a stored target of the same
// context with key 42; the entity is not compared, so the caller must pass a target of the right
// one.
bool Record::linksTo(int index, const Record* target) const
{
    const QVariant& slot = m_values[size_t(index)];
    if (slot.isNull() || !target)
        return false;
    if (slot.metaType() == QMetaType::fromType<RecordLink>())
        return slot.value<RecordLink>().record == target;
    return (target->m_flags & Stored) && target->m_context == m_context && slot.toLongLong() == target->m_key;
}

// Finds the first to-many property of the target that names this to-one as its inverse and this
// entity as its target. The result is -1 when the link has no list on the other side.
int Record::inverseListOf(const Record* target, int toOne) const
{
    const QString& name = m_entity->properties[toOne].name;
    const auto& properties = target->m_entity->properties;
    for (int j = 0; j < properties.size(); ++j) {
        if (properties[j].kind == PropertyKind::ToMany && properties[j].inverse == name &&
            properties[j].target == m_entity->name)
            return j;
    }
    return -1;
}

void Record::setToOneAt(int index, Record* target)
{
    checkIndex(index, PropertyKind::ToOne);
    setLink(index, target, nullptr);
}

// Both checks throw before anything changes. quietList is a record whose list gets no notification
// here, because setToManyAt() announces that list once for the whole assignment.
void Record::setLink(int index, Record* target, const Record* quietList)
{
    const PropertyDescription& p = m_entity->properties[index];
    if (target && target->m_entity->name != p.target)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1.%2 links to %3, not %4")
                             .arg(m_entity->name, p.name, p.target, target->m_entity->name));
    if (target && m_context && target->m_context && m_context != target->m_context)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("records of two contexts cannot be linked"));
    // When just one end has a context, the other is inserted there first, so the notifications and
    // dirty marking below work with a shared context.
    if (target && m_context && !target->m_context)
        m_context->insert(target);
    else if (target && !m_context && target->m_context)
        target->m_context->insert(this);

    Record* old = linkedRecord(index, false);
    // Relinking to the same target leaves this at -1, so that its list is announced once, through
    // newList.
    const int oldList = old && old != target && old != quietList ? inverseListOf(old, index) : -1;
    const int newList = target && target != quietList ? inverseListOf(target, index) : -1;
    notifyWillChange(index);
    if (oldList >= 0)
        old->notifyWillChange(oldList);
    if (newList >= 0)
        target->notifyWillChange(newList);
    if (old) {
        auto& list = old->m_referrers;
        const auto it = std::find(list.begin(), list.end(), this);
        // Removes a single entry, as another to-one slot of this record may still point at the old
        // target.
        if (it != list.end())
            list.erase(it);
    }
    m_values[size_t(index)] = target ? QVariant::fromValue(RecordLink{target}) : QVariant();
    if (target)
        target->m_referrers.push_back(this);
    markChanged(index);
    notifyChanged(index);
    // The lists on both ends changed with it.
    if (oldList >= 0)
        old->notifyChanged(oldList);
    if (newList >= 0)
        target->notifyChanged(newList);
}

QList<Record*> Record::toManyAt(int index) const
{
    checkIndex(index, PropertyKind::ToMany);
    Observation::access(this, index);
    return relatedList(index);
}

QList<Record*> Record::relatedList(int index) const
{
    const PropertyDescription& p = m_entity->properties[index];
    auto* self = const_cast<Record*>(this);
    if (m_context) {
        const auto& info = m_context->m_model->entity(m_entityIndex).properties[size_t(index)];
        return m_context->referrers(self, info.targetEntity, info.inverse);
    }
    QList<Record*> list;
    for (Record* r : m_referrers) {
        // A record with two to-one slots pointing here appears twice among the referrers, hence
        // the duplicate test.
        if (r->m_entity->name != p.target || r->isDeleted() || list.contains(r))
            continue;
        const int inverse = r->m_entity->indexOf(p.inverse);
        // Being a referrer is not enough: the link may come from a different to-one property than
        // this list's inverse.
        if (inverse >= 0 && r->linksTo(inverse, this))
            list.append(r);
    }
    return list;
}

void Record::setToManyAt(int index, const QList<Record*>& records)
{
    checkIndex(index, PropertyKind::ToMany);
    const PropertyDescription& p = m_entity->properties[index];
    // The whole list is validated before the first link is touched, so a bad entry leaves the
    // relationship as it was.
    for (Record* r : records) {
        if (!r || r->m_entity->name != p.target)
            throw StoreError(
                StoreError::Kind::InvalidRequest,
                QStringLiteral("%1.%2 holds only %3 records").arg(m_entity->name, p.name, p.target));
    }
    notifyWillChange(index);
    // A separate list is needed because setLink() edits m_referrers during the loops. Going from
    // [A, B] to [B, C, C] unlinks A, leaves B alone and links C once. Going from [A, B] to [B, A]
    // changes no link, so the given order is not kept, yet the list still notifies.
    const QList<Record*> current = relatedList(index);
    const QSet<Record*> wanted(records.begin(), records.end());
    for (Record* r : current) {
        if (!wanted.contains(r))
            r->setLink(r->m_entity->indexOf(p.inverse), nullptr, this);
    }
    const QSet<Record*> existing(current.begin(), current.end());
    QSet<Record*> added;
    for (Record* r : records) {
        if (existing.contains(r) || added.contains(r))
            continue;
        added.insert(r);
        r->setLink(r->m_entity->indexOf(p.inverse), this, this);
    }
    markChanged(index);
    notifyChanged(index);
}

} // namespace store
