#pragma once

#include "platform/store/ObservationTracker.h"
#include "platform/store/Schema.h"
#include "platform/store/ValueCoding.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace store {

class Context;

// The store's own identifier of a record: its entity and an integer key that is never reused. A
// record gets its key when it is inserted into a context, so it is stable from then on (before and
// after the save); a record not yet inserted has key 0.
struct PersistentIdentifier {
    QString entity;
    qint64 key = 0;

    bool operator==(const PersistentIdentifier&) const = default;
    QString toString() const { return entity + QLatin1Char('/') + QString::number(key); }
};

inline size_t qHash(const PersistentIdentifier& id, size_t seed = 0)
{
    return qHashMulti(seed, id.entity, id.key);
}

// One record. It holds no property values of its own: every read goes to its backing data (a value
// per property, in storage form) and registers an access for observation; every write goes to the
// backing data and notifies, even when the value is unchanged.
//
// Identity: a context holds one object per stored record, so two references are the same record
// exactly when the pointers are equal; property values are never compared.
//
// Ownership: a record made in code (new T) belongs to its creator until it is inserted into a
// context, which then owns it. Linking it to a record of a context inserts it there. The context
// keeps it while it is in use: held (Held, a live query's results), read by a view that is still
// watching it, or carrying a pending insert, change or delete. Context::trim() releases the others,
// deleted ones included; a later fetch gives a new object for the same stored record.
//
// Typed record classes derive from this and declare their properties with RecordDeclaration.h; the
// generic accessors below (by property name) serve schemas without classes and migration steps.
class Record {
public:
    explicit Record(EntityPointer entity);
    virtual ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    const EntityDescription& entity() const { return *m_entity; }
    Context* context() const { return m_context; }
    PersistentIdentifier persistentIdentifier() const;
    bool isDeleted() const { return m_flags & Deleted; }
    bool isStored() const { return m_flags & Stored; }
    bool hasChanges() const;

    // Generic access. Attributes come in accessor form (QUuid, QDateTime, QString, qint64, double,
    // float, bool, QByteArray, QStringList, QList<QUuid>, QJsonObject, QJsonArray; a null QVariant
    // for none). An unknown name or a value of another type throws StoreError (InvalidRequest).
    QVariant value(const QString& property) const;
    void setValue(const QString& property, const QVariant& value);
    // Like value(), but a stored value that cannot be decoded gives nothing instead of the default, so
    // a caller that writes back what it read never replaces damaged data with an empty value.
    std::optional<QVariant> decodedValue(const QString& property) const;
    // Whether value() would give a value rather than none, without reading a long text from its row: a
    // check for a text's presence costs what a short one's does.
    bool hasValue(const QString& property) const;
    // The first `length` UTF-16 units of a text attribute as value() gives it (all of it when shorter,
    // an empty text for none), pending changes included, without reading the rest of a long text from
    // its row: for what shows only a start. Throws StoreError (InvalidRequest) for another type.
    QString textStart(const QString& property, qsizetype length) const;
    Record* toOne(const QString& property) const;
    void setToOne(const QString& property, Record* target);
    QList<Record*> toMany(const QString& property) const;
    void setToMany(const QString& property, const QList<Record*>& records);

    // By position in the entity's property list.
    QVariant valueAt(int index) const;
    void setValueAt(int index, const QVariant& value);
    Record* toOneAt(int index) const;
    void setToOneAt(int index, Record* target);
    QList<Record*> toManyAt(int index) const;
    void setToManyAt(int index, const QList<Record*>& records);

    // The store's way in: a record around stored data, with no initial values written.
    struct MaterializeTag {};
    static constexpr MaterializeTag materializing{};
    Record(const EntityDescription* entity, MaterializeTag);

protected:
    template <typename T> T attributeValue(int index) const
    {
        Observation::access(this, index);
        const QVariant& stored = storage(index);
        if (stored.isNull() && !IsOptional<T>::value)
            return defaultValue<T>(index);
        if (auto decoded = ValueTraits<T>::decode(stored))
            return std::move(*decoded);
        reportUndecodable(index);
        return defaultValue<T>(index);
    }

    template <typename T> void setAttributeValue(int index, const T& value)
    {
        writeStorage(index, ValueTraits<T>::encode(value));
    }

private:
    friend class Aggregate;
    friend class Context;
    friend class Observation;
    friend class ObservationTracker;
    friend class LiveQuery;
    template <typename> friend class Held;

    enum Flag : quint32 { Stored = 1, Deleted = 2, Observed = 4, InChangedList = 8, Inserted = 16 };

    template <typename T> T defaultValue(int index) const
    {
        auto decoded = ValueTraits<T>::decode(defaultStorage(index));
        return decoded ? std::move(*decoded) : *ValueTraits<T>::decode(QVariant());
    }

    void initialize();
    // The slot in storage form; a long text not read yet is read from its row first (a read, not a
    // write: nobody is told).
    const QVariant& storage(int index) const;
    int checkedIndex(const QString& property, PropertyKind kind) const;
    void checkIndex(int index, PropertyKind kind) const;
    Record* linkedRecord(int index, bool materialize) const;
    bool linksTo(int index, const Record* target) const;
    void setLink(int index, Record* target, const Record* quietList);
    QList<Record*> relatedList(int index) const;
    int inverseListOf(const Record* target, int toOne) const;
    QVariant defaultStorage(int index) const;
    void reportUndecodable(int index) const;
    void writeStorage(int index, QVariant stored);
    void markChanged(int index);
    void notifyWillChange(int index);
    void notifyChanged(int index);
    bool inUse() const;

    const EntityDescription* m_entity;
    Context* m_context = nullptr;
    qint64 m_key = 0;
    quint64 m_dirty = 0;
    mutable quint32 m_flags = 0;
    int m_entityIndex = -1;     // in the context's schema
    int m_holds = 0;            // Held handles and live queries that keep it
    mutable int m_watchers = 0; // (property, tracker) pairs waiting for a change of it
    // Backing data, one slot per property in storage form. A to-one slot holds the target's key as
    // read from the store, or a RecordLink once resolved or set; a to-many slot stays empty.
    std::vector<QVariant> m_values;
    // The records whose to-one properties point here in memory (their links), so lists can be
    // derived for records that are not stored yet.
    std::vector<Record*> m_referrers;
};

inline size_t qHash(const Record* record, size_t seed = 0)
{
    return ::qHash(reinterpret_cast<quintptr>(record), seed);
}

} // namespace store
