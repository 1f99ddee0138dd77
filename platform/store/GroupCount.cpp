/*
 * Counts the records of one entity per distinct value of a property, by one of two routes. Each
 * call first builds an Aggregate, which rejects a bad request before either route runs. When the
 * context holds unsaved work on the entity, the counts are folded from that Aggregate's ordered
 * visit; otherwise the same conditions become one GROUP BY statement, with bound values in the
 * order of its placeholders.
 */
#include "platform/store/GroupCount.h"

#include "platform/store/Context.h"
#include "platform/store/Database.h"
#include "platform/store/SchemaModel.h"
#include "platform/store/ValueCoding.h"

namespace store {

GroupCount::GroupCount(Context& context, const QString& entity, QList<Condition> conditions)
    : m_context(context), m_entity(entity), m_conditions(std::move(conditions))
{
}

// The three lists can mix entities, so each is searched for a record of this one, and the first
// hit ends the search. Unsaved work on other entities leaves the SQL route open.
bool GroupCount::hasPending() const
{
    const int e = m_context.m_model->indexOf(m_entity);
    const auto ofEntity = [&](const std::vector<Record*>& records) {
        for (const Record* record : records) {
            if (m_context.m_model->indexOf(&record->entity()) == e)
                return true;
        }
        return false;
    };
    return ofEntity(m_context.m_inserted) || ofEntity(m_context.m_deleted) || ofEntity(m_context.m_changed);
}

QList<std::pair<QVariant, qint64>> GroupCount::by(const QString& property) const
{
    QList<Condition> conditions = m_conditions;
    // Shutting out nulls by condition makes both routes skip them, so GROUP BY yields no NULL
    // group.
    conditions.append({property, Condition::Op::IsNotNull, {}});
    // Checks the entity, the property and the conditions as any aggregate does.
    const Aggregate valued(m_context, m_entity, conditions);
    QList<std::pair<QVariant, qint64>> counts;
    if (hasPending()) {
        valued.visit(property, true, [&](qint64, const QVariant& value) {
            // Equal values arrive side by side because the visit is ordered by the property, so
            // comparing with the last entry is enough: 3, 3, 5 gives (3, 2) and (5, 1).
            if (counts.isEmpty() || counts.last().first != value)
                counts.append({value, 0});
            ++counts.last().second;
            return true;
        });
        return counts;
    }

    const int e = m_context.m_model->indexOf(m_entity);
    const auto& info = m_context.m_model->entity(e);
    const EntityDescription& description = *info.description;
    const int index = description.indexOf(property);
    const PropertyDescription& grouped = description.properties[index];
    // To-many properties and attributes of other types, such as Uuid, are refused below.
    const bool orderable = grouped.kind == PropertyKind::ToOne ||
                           (grouped.kind == PropertyKind::Attribute &&
                            (grouped.type == AttributeType::Int || grouped.type == AttributeType::Date ||
                             grouped.type == AttributeType::Bool || grouped.type == AttributeType::Double ||
                             grouped.type == AttributeType::Float));
    if (!orderable)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1: cannot group by %2").arg(description.name, property));
    const QByteArray column = Database::quoted(grouped.effectiveStoredName());
    QByteArray where;
    QVariantList bound;
    for (const Condition& condition : std::as_const(conditions)) {
        const PropertyDescription& p = description.properties[description.indexOf(condition.property)];
        where += where.isEmpty() ? " WHERE " : " AND ";
        where += Database::quoted(p.effectiveStoredName());
        switch (condition.op) {
        case Condition::Op::Equal:
            where += " = ?";
            break;
        case Condition::Op::Less:
            where += " < ?";
            break;
        case Condition::Op::LessOrEqual:
            where += " <= ?";
            break;
        case Condition::Op::Greater:
            where += " > ?";
            break;
        case Condition::Op::GreaterOrEqual:
            where += " >= ?";
            break;
        case Condition::Op::IsNull:
            where += " IS NULL";
            // Null tests have no placeholder, so this skips the append below; a value bound here
            // would shift the later ones.
            continue;
        case Condition::Op::IsNotNull:
            where += " IS NOT NULL";
            continue;
        }
        // The Aggregate above has checked that the value converts.
        bool ok = true;
        QVariant storage = p.kind == PropertyKind::ToOne ? QVariant(condition.value.toLongLong())
                                                         : coding::toStorage(p.type, condition.value, &ok);
        // SQLite never treats a blob as equal to text, so the identifier's bytes are turned into a
        // string before binding.
        if (p.kind == PropertyKind::Attribute && p.type == AttributeType::Uuid)
            storage = QString::fromLatin1(storage.toByteArray());
        bound.append(storage);
    }
    try {
        Statement& st = m_context.m_db.prepare("SELECT " + column + ", count(*) FROM " + info.table + where +
                                               " GROUP BY " + column + " ORDER BY " + column);
        // SQLite numbers placeholders from 1.
        for (int i = 0; i < bound.size(); ++i)
            st.bind(i + 1, bound[i]);
        while (st.step()) {
            const QVariant value =
                coding::scannedValue(grouped, st.columnStorage(0, grouped.kind, grouped.type));
            counts.append({value, st.columnInt(1)});
        }
        st.reset();
    } catch (const StoreError& error) {
        // A failure in the SQL route reaches the caller as a Fetch error that keeps the message,
        // SQLite code and path.
        throw StoreError(StoreError::Kind::Fetch, error.message(), error.sqliteCode(), error.path());
    }
    return counts;
}

} // namespace store
