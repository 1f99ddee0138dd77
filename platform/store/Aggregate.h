#pragma once

#include "platform/store/FetchDescriptor.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace store {

class Context;
struct EntityDescription;

// A condition on one attribute or to-one link of the records an Aggregate reads. Values are in
// accessor form (a to-one compares its target's key as a qint64); a comparison never matches a
// record without a value, as in SQL.
struct Condition {
    enum class Op { Equal, Less, LessOrEqual, Greater, GreaterOrEqual, IsNull, IsNotNull };
    QString property;
    Op op = Op::Equal;
    QVariant value;
};

// Figures over the records of one entity that match every condition, read with SQL without making
// records: how many there are, the smallest or largest value of a property, the first keys in an
// order, or the values in an order until enough were seen. Like a fetch it sees this context's
// pending inserts, deletes and changes: while the entity has none (the usual case: the program saves
// after each edit) the figure is SQL's alone; otherwise the stored rows of the records with pending
// work are passed over and the records themselves are read from memory.
//
// Conditions and orders take integer, date, boolean, floating-point and to-one properties; equality
// also takes strings and UUIDs. A stored row whose value is missing (NULL) compares as none. Throws
// StoreError: InvalidRequest for an unknown entity or property, a property of another kind or a value
// of the wrong type; Fetch when the store cannot be read.
class Aggregate {
public:
    Aggregate(Context& context, const QString& entity, QList<Condition> conditions = {});

    qint64 count() const;
    // In accessor form; null when no matching record has a value.
    QVariant minimum(const QString& property) const;
    QVariant maximum(const QString& property) const;
    // The keys of the matching records in the order `sortBy` gives (records without a value first when
    // ascending), ties in key order; at most `limit` of them, all when it is negative.
    QList<qint64> keys(const QList<SortDescriptor>& sortBy, qsizetype limit = -1) const;
    // Each matching record's key and value of `property` (accessor form), in that property's order, ties
    // in key order, until `visit` returns false. Reads from the store only as far as it is asked to.
    void visit(const QString& property, bool ascending,
               const std::function<bool(qint64 key, const QVariant& value)>& visit) const;

private:
    struct Bound {
        int property;
        Condition::Op op;
        QVariant storage;
    };
    struct Row {
        qint64 key;
        QVariantList values; // storage form, one per ordered property
    };

    int orderable(const QString& property) const;
    QByteArray where(const QList<Bound>& extra) const;
    void bindAll(class Statement& statement, const QList<Bound>& bounds) const;
    bool matches(const class Record* record, const QList<Bound>& bounds) const;
    // Stored rows in SQL's order, passing over the pending records' rows, until `take` returns false.
    void storedRows(const QList<int>& properties, const QList<SortDescriptor>& sortBy,
                    const QList<Bound>& extra, qsizetype limit, const std::function<bool(Row&&)>& take) const;
    // The pending records that match, in the given order.
    std::vector<Row> pendingRows(const QList<int>& properties, const QList<SortDescriptor>& sortBy,
                                 const QList<Bound>& extra) const;
    bool before(const Row& a, const Row& b, const QList<int>& properties,
                const QList<SortDescriptor>& sortBy) const;
    QVariant extreme(const QString& property, bool smallest) const;

    Context& m_context;
    int m_entity = -1;
    const EntityDescription* m_description = nullptr;
    QList<Bound> m_bounds;
    std::vector<class Record*> m_pending; // the entity's records with pending work, deleted ones included
};

} // namespace store
