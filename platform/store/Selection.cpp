/*
 * Reads chosen properties of the matching records in two stages: an Aggregate yields the matching
 * keys, then each key is answered from a record the context holds or from its table row. Both
 * sources give values in the same form and in the order of the requested names. Request errors are
 * thrown before the first visit, while errors during the row loop come out as Fetch errors.
 */
#include "platform/store/Selection.h"

#include "platform/store/Context.h"
#include "platform/store/Database.h"
#include "platform/store/SchemaModel.h"
#include "platform/store/ValueCoding.h"

#include <algorithm>

namespace store {

Selection::Selection(Context& context, const QString& entity, QList<Condition> conditions)
    : m_context(context), m_entity(entity), m_conditions(std::move(conditions))
{
}

// The visitor is called synchronously, once for each key that has a held record or a row. The list
// it gets is reused for the next key, so it must copy what it wants to keep.
void Selection::read(const QStringList& properties,
                     const std::function<void(qint64, const QVariantList&)>& visit) const
{
    const int e = m_context.m_model->indexOf(m_entity);
    if (e < 0)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 is not part of this context's schema").arg(m_entity));
    // The matching keys, pending work included, then each row by its key. Asked in the order of the
    // first condition's property, so that SQLite walks that property's index rather than every row in
    // key order; then put in key order, as a fetch lists them.
    QList<SortDescriptor> order;
    if (!m_conditions.isEmpty()) {
        const EntityDescription& d = *m_context.m_model->entity(e).description;
        const int first = d.indexOf(m_conditions.first().property);
        // An unknown property only means that no order is requested here; the condition itself
        // still goes to the Aggregate.
        const PropertyDescription* p = first >= 0 ? &d.properties[first] : nullptr;
        const bool orderable = p && (p->kind == PropertyKind::ToOne ||
                                     (p->kind == PropertyKind::Attribute &&
                                      (p->type == AttributeType::Int || p->type == AttributeType::Date ||
                                       p->type == AttributeType::Bool || p->type == AttributeType::Double ||
                                       p->type == AttributeType::Float)));
        if (orderable)
            order.append({p->name, true});
    }
    QList<qint64> keys = Aggregate(m_context, m_entity, m_conditions).keys(order);
    // Undoes the order used for the search: keys that came back by date as 7, 2, 5 are visited as
    // 2, 5, 7.
    if (!order.isEmpty())
        std::sort(keys.begin(), keys.end());
    const auto& info = m_context.m_model->entity(e);
    const EntityDescription& description = *info.description;
    QList<int> indexes;
    QByteArray columns;
    // Runs before the test for empty keys, so a wrong name throws even when no record matches. A
    // to-many is refused because it has no column to select.
    for (const QString& name : properties) {
        const int index = description.indexOf(name);
        if (index < 0 || description.properties[index].kind == PropertyKind::ToMany)
            throw StoreError(StoreError::Kind::InvalidRequest,
                             QStringLiteral("%1: cannot read %2").arg(description.name, name));
        indexes.append(index);
        columns += (columns.isEmpty() ? "" : ", ") +
                   Database::quoted(description.properties[index].effectiveStoredName());
    }
    if (keys.isEmpty())
        return;
    const auto& identity = m_context.m_identity[size_t(e)];
    QVariantList values;
    try {
        // One statement serves all keys. With no properties requested it selects "_key", so that
        // the SQL stays valid and the step still shows whether the row exists.
        Statement& st =
            m_context.m_db.prepare("SELECT " + (columns.isEmpty() ? QByteArray("\"_key\"") : columns) +
                                   " FROM " + info.table + " WHERE \"_key\" = ?");
        for (const qint64 key : keys) {
            values.clear();
            // A held record may carry unsaved changes that its row lacks, so memory wins. Its
            // links go through scannedValue() as those of a row do, which keeps both sources
            // alike.
            if (const Record* known = identity.value(key)) {
                for (int index : std::as_const(indexes)) {
                    const PropertyDescription& p = description.properties[index];
                    values.append(p.kind == PropertyKind::ToOne
                                      ? coding::scannedValue(p, Context::storedValue(known, index))
                                      : known->valueAt(index));
                }
                visit(key, values);
                continue;
            }
            st.bindKey(1, key);
            const bool found = st.step();
            if (found) {
                for (int c = 0; c < indexes.size(); ++c) {
                    const PropertyDescription& p = description.properties[indexes[c]];
                    values.append(coding::scannedValue(p, st.columnStorage(c, p.kind, p.type)));
                }
            }
            // SQLite needs the reset before the next key can be bound. Doing it before the visit
            // also means that no read is left open while the visitor runs; the values are already
            // in the list.
            st.reset();
            if (found)
                visit(key, values);
        }
    } catch (const StoreError& error) {
        // The visitor runs inside this try as well, so a StoreError of another kind thrown by it
        // also comes out as Fetch, with its message, code and path kept.
        if (error.kind() == StoreError::Kind::Fetch)
            throw;
        throw StoreError(StoreError::Kind::Fetch, error.message(), error.sqliteCode(), error.path());
    }
}

} // namespace store
