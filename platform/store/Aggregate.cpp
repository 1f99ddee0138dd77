/*
 * Answers counts, extremes, key lists and ordered walks over one entity by combining two sources:
 * rows read with SQL and records with unsaved work held in memory. The constructor checks the
 * conditions, turns them into storage form and gathers the pending records. storedRows() then
 * reads the table without those records' rows, while pendingRows() filters and sorts the records
 * themselves. Both sides must filter and order alike, so where() has its counterpart in matches()
 * and the ORDER BY clause in before(). A change to one of a pair needs the same change in the
 * other.
 */
#include "platform/store/Aggregate.h"

#include "platform/store/Context.h"
#include "platform/store/Database.h"
#include "platform/store/SchemaModel.h"
#include "platform/store/ValueCoding.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace store {

namespace {

[[noreturn]] void aggregateInvalid(const EntityDescription& entity, const QString& message)
{
    throw StoreError(StoreError::Kind::InvalidRequest, QStringLiteral("%1: %2").arg(entity.name, message));
}

bool aggregateOrderable(const PropertyDescription& p)
{
    if (p.kind == PropertyKind::ToOne)
        return true;
    if (p.kind != PropertyKind::Attribute)
        return false;
    switch (p.type) {
    case AttributeType::Int:
    case AttributeType::Date:
    case AttributeType::Bool:
    case AttributeType::Double:
    case AttributeType::Float:
        return true;
    default:
        return false;
    }
}

bool aggregateNumeric(const PropertyDescription& p)
{
    return p.kind == PropertyKind::Attribute &&
           (p.type == AttributeType::Double || p.type == AttributeType::Float);
}

// Storage values of one property, none first, as SQLite orders them for the types Aggregate orders by.
int compareAggregateStorage(const QVariant& a, const QVariant& b, const PropertyDescription& p)
{
    // SQLite ranks NULL below every value, so none is the smallest here too.
    if (a.isNull() || b.isNull())
        return a.isNull() ? (b.isNull() ? 0 : -1) : 1;
    if (aggregateNumeric(p)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Only zero or non-zero matters for these types: the constructor admits them for Equal alone,
    // and orderable() refuses them.
    if (p.kind == PropertyKind::Attribute &&
        (p.type == AttributeType::String || p.type == AttributeType::Uuid))
        return a == b ? 0 : (a.toByteArray() < b.toByteArray() ? -1 : 1);
    // Integers, dates, booleans and to-one keys compare as 64-bit integers; going through double
    // would merge neighbouring values above 2^53.
    const qint64 x = a.toLongLong();
    const qint64 y = b.toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

Aggregate::Aggregate(Context& context, const QString& entity, QList<Condition> conditions)
    : m_context(context), m_entity(context.m_model->indexOf(entity))
{
    if (m_entity < 0)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 is not part of this context's schema").arg(entity));
    m_description = m_context.m_model->entity(m_entity).description.get();
    for (const Condition& condition : conditions) {
        const int index = m_description->indexOf(condition.property);
        if (index < 0 || m_description->properties[index].kind == PropertyKind::ToMany)
            aggregateInvalid(*m_description, QStringLiteral("cannot filter by %1").arg(condition.property));
        const PropertyDescription& p = m_description->properties[index];
        Bound bound{index, condition.op, {}};
        // A null test takes any attribute or to-one link, whatever its type, and ignores the
        // condition's value.
        const bool nullTest =
            condition.op == Condition::Op::IsNull || condition.op == Condition::Op::IsNotNull;
        if (!nullTest) {
            const bool equality = condition.op == Condition::Op::Equal;
            const bool comparable =
                aggregateOrderable(p) || (equality && p.kind == PropertyKind::Attribute &&
                                          (p.type == AttributeType::String || p.type == AttributeType::Uuid));
            if (!comparable)
                aggregateInvalid(*m_description, QStringLiteral("cannot compare %1").arg(p.name));
            bool ok = true;
            bound.storage = p.kind == PropertyKind::ToOne ? QVariant(condition.value.toLongLong(&ok))
                                                          : coding::toStorage(p.type, condition.value, &ok);
            // Refusing a null value here keeps a rule bindAll() relies on: null storage in a bound
            // means a null test, which has no placeholder.
            if (!ok || bound.storage.isNull())
                aggregateInvalid(*m_description,
                                 QStringLiteral("%1 compares with a value of another type").arg(p.name));
            // matches() converts a record's UUID in the same way, so that both sides of the
            // equality test are QStrings.
            if (p.type == AttributeType::Uuid)
                bound.storage = QString::fromLatin1(bound.storage.toByteArray());
        }
        m_bounds.append(bound);
    }
    // Keeps a record once even if several of the context's lists hold it; a second entry would be
    // counted twice. The list is gathered only here, so a record that gets its first pending
    // change after construction is still read from its stored row.
    auto add = [this](Record* record) {
        if (record->m_entityIndex == m_entity &&
            std::find(m_pending.begin(), m_pending.end(), record) == m_pending.end())
            m_pending.push_back(record);
    };
    for (Record* record : context.m_inserted)
        add(record);
    for (Record* record : context.m_deleted)
        add(record);
    for (Record* record : context.m_changed) {
        // A record without dirty properties is left out, so its stored row is used.
        if (record->m_dirty != 0)
            add(record);
    }
}

int Aggregate::orderable(const QString& property) const
{
    const int index = m_description->indexOf(property);
    if (index < 0 || !aggregateOrderable(m_description->properties[index]))
        aggregateInvalid(*m_description, QStringLiteral("cannot order by %1").arg(property));
    return index;
}

// Each comparison adds one placeholder and a null test adds none: Equal on a and IsNotNull on b
// give WHERE a = ? AND b IS NOT NULL, with one value to bind. bindAll() must get the bounds in
// this same order, m_bounds first and then the extra ones.
QByteArray Aggregate::where(const QList<Bound>& extra) const
{
    QByteArray sql;
    for (const Bound& bound : m_bounds + extra) {
        sql += sql.isEmpty() ? " WHERE " : " AND ";
        sql += Database::quoted(m_description->properties[bound.property].effectiveStoredName());
        switch (bound.op) {
        case Condition::Op::Equal:
            sql += " = ?";
            break;
        case Condition::Op::Less:
            sql += " < ?";
            break;
        case Condition::Op::LessOrEqual:
            sql += " <= ?";
            break;
        case Condition::Op::Greater:
            sql += " > ?";
            break;
        case Condition::Op::GreaterOrEqual:
            sql += " >= ?";
            break;
        case Condition::Op::IsNull:
            sql += " IS NULL";
            break;
        case Condition::Op::IsNotNull:
            sql += " IS NOT NULL";
            break;
        }
    }
    return sql;
}

void Aggregate::bindAll(Statement& statement, const QList<Bound>& bounds) const
{
    int position = 1;
    for (const Bound& bound : bounds) {
        // The position moves on only for bounds that have a placeholder, which keeps the values
        // aligned with the question marks.
        if (!bound.storage.isNull())
            statement.bind(position++, bound.storage);
    }
}

bool Aggregate::matches(const Record* record, const QList<Bound>& bounds) const
{
    for (const Bound& bound : bounds) {
        const PropertyDescription& p = m_description->properties[bound.property];
        const QVariant value = Context::storedValue(record, bound.property);
        if (bound.op == Condition::Op::IsNull || bound.op == Condition::Op::IsNotNull) {
            if (value.isNull() != (bound.op == Condition::Op::IsNull))
                return false;
            continue;
        }
        // A comparison with NULL is not true in SQL. Without this test a missing value would rank
        // lowest and match Less.
        if (value.isNull())
            return false;
        QVariant compared = value;
        if (p.kind == PropertyKind::Attribute && p.type == AttributeType::Uuid)
            compared = QString::fromLatin1(value.toByteArray());
        const int order = compareAggregateStorage(compared, bound.storage, p);
        const bool keep = bound.op == Condition::Op::Equal         ? order == 0
                          : bound.op == Condition::Op::Less        ? order < 0
                          : bound.op == Condition::Op::LessOrEqual ? order <= 0
                          : bound.op == Condition::Op::Greater     ? order > 0
                                                                   : order >= 0;
        if (!keep)
            return false;
    }
    return true;
}

// Entry i of `properties` must be the property that sortBy[i] names, because the ORDER BY clause
// and before() pair them by position.
void Aggregate::storedRows(const QList<int>& properties, const QList<SortDescriptor>& sortBy,
                           const QList<Bound>& extra, qsizetype limit,
                           const std::function<bool(Row&&)>& take) const
{
    const auto& info = m_context.m_model->entity(m_entity);
    QByteArray sql = "SELECT \"_key\"";
    for (int index : properties)
        sql += ", " + Database::quoted(m_description->properties[index].effectiveStoredName());
    sql += " FROM " + info.table + where(extra) + " ORDER BY ";
    for (int i = 0; i < sortBy.size(); ++i)
        sql += Database::quoted(m_description->properties[properties[i]].effectiveStoredName()) +
               (sortBy[i].ascending ? " ASC, " : " DESC, ");
    // The key settles ties, always ascending as in before(). This gives both sides the same total
    // order, which merging them depends on.
    sql += "\"_key\"";
    QSet<qint64> passedOver;
    for (const Record* record : m_pending) {
        // A record not yet stored has no row to pass over. For the others the row is out of date,
        // or its record is deleted.
        if (record->m_flags & Record::Stored)
            passedOver.insert(record->m_key);
    }
    // Passed-over rows use up the limit too, so it is widened by their number: a limit of 10 with
    // 3 such records reads up to 13 rows. `take` can therefore get more than `limit` rows.
    if (limit >= 0)
        sql += " LIMIT " + QByteArray::number(limit + passedOver.size());
    try {
        Statement& st = m_context.m_db.prepare(sql);
        bindAll(st, m_bounds + extra);
        while (st.step()) {
            const qint64 key = st.columnInt(0);
            if (passedOver.contains(key))
                continue;
            Row row{key, {}};
            for (int c = 0; c < properties.size(); ++c) {
                const PropertyDescription& p = m_description->properties[properties[c]];
                // Column 0 is the key, so property c is in column c + 1.
                row.values.append(st.columnStorage(c + 1, p.kind, p.type));
            }
            if (!take(std::move(row)))
                break;
        }
        // Also reached when `take` stops early; the reset ends a read that would otherwise stay
        // open on the statement.
        st.reset();
    } catch (const StoreError& error) {
        throw StoreError(StoreError::Kind::Fetch, error.message(), error.sqliteCode(), error.path());
    }
}

std::vector<Aggregate::Row> Aggregate::pendingRows(const QList<int>& properties,
                                                   const QList<SortDescriptor>& sortBy,
                                                   const QList<Bound>& extra) const
{
    std::vector<Row> rows;
    for (const Record* record : m_pending) {
        // Deleted records are in m_pending so that their stored rows are passed over, but they
        // give no row of their own. A changed record is tested by its values in memory, so it can
        // join or leave the result before it is saved.
        if (record->isDeleted() || !matches(record, m_bounds + extra))
            continue;
        Row row{record->m_key, {}};
        for (int index : properties)
            row.values.append(Context::storedValue(record, index));
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(),
              [&](const Row& a, const Row& b) { return before(a, b, properties, sortBy); });
    return rows;
}

bool Aggregate::before(const Row& a, const Row& b, const QList<int>& properties,
                       const QList<SortDescriptor>& sortBy) const
{
    for (int i = 0; i < sortBy.size(); ++i) {
        const int order =
            compareAggregateStorage(a.values[i], b.values[i], m_description->properties[properties[i]]);
        if (order != 0)
            return sortBy[i].ascending ? order < 0 : order > 0;
    }
    // Stays ascending whatever the sort directions are, like the last ORDER BY column.
    return a.key < b.key;
}

qint64 Aggregate::count() const
{
    // With no pending work SQLite can count by itself. Otherwise rows are read one at a time,
    // since those to pass over are known only by key: 100 matching rows, 2 of them with pending
    // changes, give 98, plus the pending records that match now.
    if (m_pending.empty()) {
        try {
            Statement& st = m_context.m_db.prepare("SELECT count(*) FROM " +
                                                   m_context.m_model->entity(m_entity).table + where({}));
            bindAll(st, m_bounds);
            const qint64 found = st.step() ? st.columnInt(0) : 0;
            st.reset();
            return found;
        } catch (const StoreError& error) {
            throw StoreError(StoreError::Kind::Fetch, error.message(), error.sqliteCode(), error.path());
        }
    }
    qint64 found = 0;
    storedRows({}, {}, {}, -1, [&](Row&&) {
        ++found;
        return true;
    });
    return found + qint64(pendingRows({}, {}, {}).size());
}

QVariant Aggregate::extreme(const QString& property, bool smallest) const
{
    const int index = orderable(property);
    const QList<int> properties{index};
    const QList<SortDescriptor> sortBy{{property, smallest}};
    // Without this bound an ascending order would begin with a record that has no value, and the
    // minimum would be null although others have one.
    const QList<Bound> valued{{index, Condition::Op::IsNotNull, {}}};
    std::optional<Row> found;
    storedRows(properties, sortBy, valued, 1, [&](Row&& row) {
        found = std::move(row);
        // The first row in the order is the extreme, so reading ends here.
        return false;
    });
    // The pending rows are sorted, so only the first can win; the loop runs at most once and does
    // nothing when there are none.
    for (Row& row : pendingRows(properties, sortBy, valued)) {
        if (!found || before(row, *found, properties, sortBy))
            found = std::move(row);
        break;
    }
    return found ? coding::scannedValue(m_description->properties[index], found->values[0]) : QVariant();
}

QVariant Aggregate::minimum(const QString& property) const
{
    return extreme(property, true);
}

QVariant Aggregate::maximum(const QString& property) const
{
    return extreme(property, false);
}

QList<qint64> Aggregate::keys(const QList<SortDescriptor>& sortBy, qsizetype limit) const
{
    QList<int> properties;
    for (const SortDescriptor& sort : sortBy)
        properties.append(orderable(sort.property));
    std::vector<Row> rows;
    storedRows(properties, sortBy, {}, limit, [&](Row&& row) {
        rows.push_back(std::move(row));
        return true;
    });
    std::vector<Row> pending = pendingRows(properties, sortBy, {});
    // Both lists are already in before()'s order, so one merge pass is enough.
    if (!pending.empty()) {
        std::vector<Row> merged;
        merged.reserve(rows.size() + pending.size());
        std::merge(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()),
                   std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()),
                   std::back_inserter(merged),
                   [&](const Row& a, const Row& b) { return before(a, b, properties, sortBy); });
        rows = std::move(merged);
    }
    QList<qint64> found;
    // Cuts the surplus from the widened SQL limit and from the merge: with a limit of 10, 13
    // stored rows and 2 pending ones become 15, of which the first 10 are kept.
    const size_t wanted = limit < 0 ? rows.size() : std::min(rows.size(), size_t(limit));
    found.reserve(qsizetype(wanted));
    for (size_t i = 0; i < wanted; ++i)
        found.append(rows[i].key);
    return found;
}

void Aggregate::visit(const QString& property, bool ascending,
                      const std::function<bool(qint64, const QVariant&)>& visit) const
{
    const int index = orderable(property);
    const QList<int> properties{index};
    const QList<SortDescriptor> sortBy{{property, ascending}};
    const PropertyDescription& p = m_description->properties[index];
    std::vector<Row> pending = pendingRows(properties, sortBy, {});
    auto next = pending.begin();
    // Shared by the callback and the loop after it, so that once `visit` returns false neither
    // calls it again.
    bool going = true;
    storedRows(properties, sortBy, {}, -1, [&](Row&& row) {
        // The pending records that come before this row are visited first.
        for (; going && next != pending.end() && before(*next, row, properties, sortBy); ++next)
            going = visit(next->key, coding::scannedValue(p, next->values[0]));
        going = going && visit(row.key, coding::scannedValue(p, row.values[0]));
        return going;
    });
    // Visits the pending records that sort after the last stored row, or all of them when there is
    // none. With stored values 1 and 5 and pending 3 and 9, the callback visits 1, 3 and 5, and
    // this loop visits 9.
    for (; going && next != pending.end(); ++next)
        going = visit(next->key, coding::scannedValue(p, next->values[0]));
}

} // namespace store
