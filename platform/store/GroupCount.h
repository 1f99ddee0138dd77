#pragma once

#include "platform/store/Aggregate.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace store {

class Context;

// How many records of one entity that match every condition hold each value of one property, counted
// by SQL (GROUP BY) without reading the records. It sees the context's pending inserts, deletes and
// changes as an Aggregate does: while the entity has none the counts are SQL's alone; otherwise they
// are counted over an Aggregate's visit. Takes the properties an Aggregate orders by. Throws
// StoreError like Aggregate.
class GroupCount {
public:
    GroupCount(Context& context, const QString& entity, QList<Condition> conditions = {});

    // Each value (accessor form) held by at least one matching record and how many hold it, in the
    // property's ascending order; records without a value are left out.
    QList<std::pair<QVariant, qint64>> by(const QString& property) const;

private:
    bool hasPending() const;

    Context& m_context;
    QString m_entity;
    QList<Condition> m_conditions;
};

} // namespace store
