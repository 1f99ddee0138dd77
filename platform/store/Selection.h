#pragma once

#include "platform/store/Aggregate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace store {

class Context;

// The named attributes and to-one links of the records of one entity that match every condition, as
// Context::scan gives them (accessor form; a link as its target's key, null without one), in key order
// and without making records, but reading only the matching rows: the conditions pick them through
// the store's indexes. It sees the context's pending inserts, deletes and changes as an Aggregate does;
// a record this context holds is read from memory. Throws StoreError like Aggregate.
class Selection {
public:
    Selection(Context& context, const QString& entity, QList<Condition> conditions = {});

    void read(const QStringList& properties,
              const std::function<void(qint64 key, const QVariantList& values)>& visit) const;

private:
    Context& m_context;
    QString m_entity;
    QList<Condition> m_conditions;
};

} // namespace store
