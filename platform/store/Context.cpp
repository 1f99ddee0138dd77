/*
 * Keeps one object per stored row for a single SQLite connection and carries changes between those
 * objects and their tables. Rows become objects in materializeRow, which asks the identity map
 * first, so reading a row again returns the object already in memory with its unsaved edits.
 * Inserts, edits and deletions wait in three lists; fetches and scans merge that pending work with
 * what the tables hold, and save writes the lists in one transaction before clearing them. A link
 * slot holds either the target's key or the target object itself, and each target keeps a list of
 * its referrers that has to match those slots.
 */
#include "platform/store/Context.h"

#include "platform/log/Log.h"
#include "platform/store/Database.h"
#include "platform/store/RecordLink.h"
#include "platform/store/SchemaModel.h"
#include "platform/store/UnreadText.h"
#include "platform/store/ValueCoding.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace store {

namespace {

// Equality for values in storage form, used when a predicate is checked again in memory. Null
// equals null here, as an IS NULL condition would have it.
bool storageEqual(const QVariant& a, const QVariant& b, AttributeType type)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (type == AttributeType::Double || type == AttributeType::Float)
        return a.toDouble() == b.toDouble();
    return a == b;
}

// Three-way order for sorting: negative, zero or positive. Null comes before every value, so it
// leads an ascending sort and ends a descending one.
int compareStorage(const QVariant& a, const QVariant& b, const PropertyDescription& p)
{
    if (a.isNull() || b.isNull())
        return a.isNull() ? (b.isNull() ? 0 : -1) : 1;
    if (a.metaType() != b.metaType() && !(p.type == AttributeType::Double || p.type == AttributeType::Float))
        return a.metaType().id() < b.metaType().id() ? -1 : 1; // damaged values: any fixed order
    // A link sorts by its target's key, whatever the property's attribute type says.
    if (p.kind == PropertyKind::ToOne)
        return a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
    // The casts read the value in place, without the conversion or copy that a QVariant accessor
    // would make for each comparison. Int, Bool and Date share one branch because all three are
    // held as qint64.
    switch (p.type) {
    case AttributeType::Int:
    case AttributeType::Bool:
    case AttributeType::Date: {
        const qint64 x = *static_cast<const qint64*>(a.constData());
        const qint64 y = *static_cast<const qint64*>(b.constData());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case AttributeType::Double:
    case AttributeType::Float: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case AttributeType::String:
        return QString::compare(*static_cast<const QString*>(a.constData()),
                                *static_cast<const QString*>(b.constData()));
    default:
        return static_cast<const QByteArray*>(a.constData())
            ->compare(*static_cast<const QByteArray*>(b.constData()));
    }
}

} // namespace

// Sets the starting point for an entity's keys, once for each name. The mutex is needed because
// contexts made by workerOpener share this allocator with the context they came from.
void KeyAllocator::load(Database& db, const QByteArray& table, const QString& name)
{
    const std::lock_guard lock(m_mutex);
    // The first load wins. If the table ends at 40 and keys 41 and 42 belong to records not yet
    // saved, loading again for a second context would pull the counter back to 40 and give 41 out
    // twice.
    if (!m_last.contains(name)) {
        // AUTOINCREMENT remembers the largest key a table ever had; keys of rows written with an
        // explicit key are included, so a deleted row's key never comes back.
        qint64 last = 0;
        // SQLite creates sqlite_sequence only with the first AUTOINCREMENT table, and preparing a
        // query on a table that does not exist fails.
        if (db.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'") > 0) {
            Statement& st = db.prepare("SELECT seq FROM sqlite_sequence WHERE name = ?");
            st.bind(1, name);
            if (st.step() && !st.isNull(0))
                last = st.columnInt(0);
            st.reset();
        }
        // The larger of the two counts. With a sequence of 12 and a largest remaining key of 9,
        // because later rows were deleted, the result is 12 and keys 10 to 12 are not used again.
        last = std::max(last, db.queryInt("SELECT max(\"_key\") FROM " + table));
        m_last.insert(name, last);
    }
}

// Works on a connection owned by someone else, which has to outlive this context. m_identity gets
// one map per entity and is sized from m_model, so the class must declare m_model before it.
Context::Context(Database& db, std::shared_ptr<const SchemaModel> model, std::shared_ptr<KeyAllocator> keys,
                 QObject* parent)
    : QObject(parent), m_db(db), m_model(std::move(model)), m_keys(std::move(keys)),
      m_identity(size_t(m_model->entityCount()))
{
    // Inserting cannot fail at the call, so every table's next key is known up front.
    for (int e = 0; e < m_model->entityCount(); ++e) {
        const auto& info = m_model->entity(e);
        m_keys->load(m_db, info.table, info.description->name);
    }
}

// The form for a context that owns its connection. m_db is a reference into m_connection, so
// m_connection has to be declared first in the class; members are initialised in declaration
// order, not in the order written here.
Context::Context(std::unique_ptr<Database> connection, std::shared_ptr<const SchemaModel> model,
                 std::shared_ptr<KeyAllocator> keys)
    : QObject(nullptr), m_connection(std::move(connection)), m_db(*m_connection), m_model(std::move(model)),
      m_keys(std::move(keys)), m_identity(size_t(m_model->entityCount()))
{
    for (int e = 0; e < m_model->entityCount(); ++e) {
        const auto& info = m_model->entity(e);
        m_keys->load(m_db, info.table, info.description->name);
    }
}

QString Context::storePath() const
{
    return m_db.path();
}

// Returns a function that opens a second connection to the same file with a context of its own. It
// captures the path and the shared model and allocator but not this, so it can be called after
// this context is gone. Sharing the allocator keeps the two contexts from giving new records the
// same key.
std::function<std::unique_ptr<Context>()> Context::workerOpener() const
{
    return [path = m_db.path(), model = m_model, keys = m_keys] {
        std::unique_ptr<Database> connection = Database::open(path);
        try {
            connection->exec("PRAGMA synchronous = FULL");
            // Its reads are whole-table scans, read once into a form of their own: through a small page
            // cache, not a memory map, whose pages would stay in the process's memory as long as the
            // system spares them.
            connection->exec("PRAGMA cache_size = -8192");
            // SQLite reads a negative cache size as KiB, so the line above allows about 8 MiB
            // whatever the page size. A map size of zero turns memory mapping off.
            connection->exec("PRAGMA mmap_size = 0");
        } catch (const StoreError& error) {
            throw StoreError(StoreError::Kind::Open, error.message(), error.sqliteCode(), error.path());
        }
        return std::unique_ptr<Context>(new Context(std::move(connection), model, keys));
    };
}

// The records are destroyed here, while the identity maps and the other members still exist, and
// with m_destroying already true when their destructors run.
Context::~Context()
{
    m_destroying = true;
    m_owned.clear();
}

const SchemaVersion& Context::schema() const
{
    return m_model->schema();
}

int Context::entityIndex(const Record* record) const
{
    return m_model->indexOf(&record->entity());
}

void Context::checkTyped(const EntityDescription* entity) const
{
    if (m_model->indexOf(entity) < 0)
        throw StoreError(
            StoreError::Kind::InvalidRequest,
            QStringLiteral("the record class %1 is not part of this context's schema").arg(entity->name));
}

// Takes ownership of the record and of everything reachable from it through resolved links that
// has no context yet. Null, or a record already in this context, changes nothing. The checks on
// the record come before its first change, so one that is refused still belongs to the caller.
void Context::insert(Record* record)
{
    if (!record || record->m_context == this)
        return;
    if (record->m_context)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("a record of another context cannot be inserted"));
    const int e = entityIndex(record);
    if (e < 0)
        throw StoreError(
            StoreError::Kind::InvalidRequest,
            QStringLiteral("%1 is not part of this context's schema").arg(record->entity().name));
    const auto& info = m_model->entity(e);
    // Set before any link is followed, which is what ends the recursion. When A and B link to each
    // other, inserting A reaches B, and B finds that A already has a context.
    record->m_context = this;
    record->m_entityIndex = e;
    record->m_key = m_keys->next(info.description->name);
    record->m_flags |= Record::Inserted;
    m_identity[size_t(e)].insert(record->m_key, record);
    // From here on the context owns the object, and callers keep plain pointers. The identity map
    // and the pending lists point to it without owning it.
    m_owned.emplace_back(record);
    m_inserted.push_back(record);
    // Records linked to it that belong to no context come along.
    for (const QVariant& slot : record->m_values) {
        // Only resolved links are followed. A slot holding a bare key names a row of the store, so
        // there is no object to bring along.
        if (slot.metaType() == QMetaType::fromType<RecordLink>()) {
            Record* target = slot.value<RecordLink>().record;
            if (!target->m_context)
                insert(target);
        }
    }
    // A copy, because the nested inserts emit recordInserted and a receiver may change links, and
    // with them this list, while it is being walked.
    const auto referrers = record->m_referrers;
    for (Record* referrer : referrers) {
        if (!referrer->m_context)
            insert(referrer);
    }
    // Emitted after the linked records were handled. Inserting A that links to a new B therefore
    // announces B first and A second.
    emit recordInserted(record);
}

// Makes a record by entity name and inserts it. The returned pointer stays owned by the context.
Record* Context::create(const QString& entity)
{
    const int e = m_model->indexOf(entity);
    if (e < 0)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 is not part of this context's schema").arg(entity));
    const EntityPointer& description = m_model->entity(e).description;
    Record* record = description->factory ? description->factory() : new Record(description);
    // Runs before insert, so the starting values are in place when recordInserted is emitted.
    // materializeRow does not make this call, since there the row supplies the values.
    if (description->factory)
        record->initialize();
    insert(record);
    return record;
}

// Marks the record deleted and applies the delete rules. The row stays in the file until save, and
// the object stays alive in m_owned until trim lets it go. A null record or one without a context
// is ignored.
void Context::remove(Record* record)
{
    if (!record || !record->m_context)
        return;
    if (record->m_context != this)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("a record of another context cannot be deleted here"));
    removeRecursive(record);
}

// Deletes one record in a fixed order: announce the change to the lists that hold it, mark it,
// deal with the records linking to it, then report the lists as changed and queue the row.
// Cascades call it again for each related record.
void Context::removeRecursive(Record* record)
{
    if (record->isDeleted())
        return;
    const int e = record->m_entityIndex;
    const auto& info = m_model->entity(e);
    const auto& properties = info.description->properties;
    // The lists holding this record are about to lose it.
    std::vector<std::pair<Record*, int>> holdingLists;
    // Only to-one links with a list on the other side matter here. The pairs are remembered so
    // that each notifyWillChange gets its notifyChanged at the end, when the link may no longer be
    // readable the same way.
    for (int i = 0; i < properties.size(); ++i) {
        if (properties[i].kind != PropertyKind::ToOne)
            continue;
        const int list = info.properties[size_t(i)].inverse;
        Record* target = record->linkedRecord(i, false);
        if (target && list >= 0) {
            holdingLists.emplace_back(target, list);
            target->notifyWillChange(list);
        }
    }
    // The mark goes up before the related records are visited. A cascade that leads back here then
    // returns at the first check, and referrers skips records already marked.
    record->m_flags |= Record::Deleted;
    for (int j = 0; j < properties.size(); ++j) {
        if (properties[j].kind != PropertyKind::ToMany)
            continue;
        const auto& pi = info.properties[size_t(j)];
        // The result is a list of its own, so clearing links or deleting records in the loop does
        // not disturb the walk.
        const QList<Record*> related = referrers(record, pi.targetEntity, pi.inverse);
        for (Record* other : related) {
            // Cascade is the only rule that deletes the related records; under every other rule
            // they stay and lose their link.
            if (properties[j].deleteRule == DeleteRule::Cascade)
                removeRecursive(other);
            else
                other->setLink(pi.inverse, nullptr, nullptr);
        }
    }
    // Plain references without a list on this side are cleared too.
    for (const auto& [ie, ip] : info.incoming) {
        // A link whose target has a matching list was handled in the loop above.
        if (m_model->entity(ie).properties[size_t(ip)].inverse >= 0)
            continue;
        for (Record* other : referrers(record, ie, ip))
            other->setLink(ip, nullptr, nullptr);
    }
    for (const auto& [target, list] : holdingLists)
        target->notifyChanged(list);
    // A stored record stays in the identity map until its DELETE is committed, so reading its row
    // before then finds this marked object instead of building a fresh one that looks alive. A
    // record that was never stored has no row, so it only leaves the insert list and the map.
    if (record->m_flags & Record::Stored) {
        m_deleted.push_back(record);
    } else {
        m_inserted.erase(std::remove(m_inserted.begin(), m_inserted.end(), record), m_inserted.end());
        m_identity[size_t(e)].remove(record->m_key);
        record->m_flags &= ~quint32(Record::Inserted);
    }
    emit recordRemoved(record);
}

// Turns the statement's current row into a record. The statement must stand on a row, with the key
// in column 0 and then the entity's columns in the order of columnProperties.
Record* Context::materializeRow(int entity, Statement& statement)
{
    const qint64 key = statement.columnInt(0);
    auto& identity = m_identity[size_t(entity)];
    // The known object is returned untouched, even if the row differs, because its values may be
    // edits that are not saved yet. It may also be marked deleted, which callers check themselves.
    if (Record* known = identity.value(key))
        return known;
    const auto& info = m_model->entity(entity);
    const EntityDescription* description = info.description.get();
    Record* record =
        description->factory ? description->factory() : new Record(description, Record::materializing);
    const auto& properties = description->properties;
    for (size_t c = 0; c < info.columnProperties.size(); ++c) {
        const int p = info.columnProperties[c];
        // The key takes column 0, so the first entry of columnProperties is read from column 1.
        const int column = int(c) + 1;
        // A long text stays in the store until someone reads it (a migration step reads everything).
        if (!m_inMigration && properties[p].kind == PropertyKind::Attribute &&
            properties[p].type == AttributeType::String &&
            statement.columnTextBytes(column) >= kUnreadTextBytes)
            record->m_values[size_t(p)] = QVariant::fromValue(UnreadText{});
        else
            record->m_values[size_t(p)] =
                statement.columnStorage(column, properties[p].kind, properties[p].type);
    }
    record->m_context = this;
    record->m_key = key;
    record->m_entityIndex = entity;
    record->m_flags |= Record::Stored;
    identity.insert(key, record);
    m_owned.emplace_back(record);
    return record;
}

// Resolves a stored link key to its object, from memory if it is there and otherwise with a
// single-row query. Unlike record, it also returns a known object that is marked deleted, and it
// logs failures instead of throwing them.
Record* Context::recordFor(int entity, qint64 key)
{
    if (Record* known = m_identity[size_t(entity)].value(key))
        return known;
    try {
        Statement& st = m_db.prepare(m_model->entity(entity).selectAll + " WHERE \"_key\" = ?");
        st.bindKey(1, key);
        Record* record = st.step() ? materializeRow(entity, st) : nullptr;
        // Ends the read. A SELECT left standing on a row would keep SQLite's read transaction
        // open.
        st.reset();
        if (!record)
            qCWarning(logStore).noquote()
                << "a link points at a missing" << m_model->entity(entity).description->name;
        return record;
    } catch (const StoreError& error) {
        // Reading a property cannot fail: a link that cannot be read reads as none.
        qCWarning(logStore).noquote() << "reading a linked record failed:" << error.description();
        return nullptr;
    }
}

// Finds the records whose to-one link points at the target, in key order, from the table and from
// memory. Suppose rows 3, 5 and 8 hold the target's key, 5 was relinked in memory, and unsaved
// record 12 links here: the query gives 3, 5 and 8, linksTo drops 5, and the referrer list adds
// 12, so the result is 3, 8, 12.
QList<Record*> Context::referrers(Record* target, int entity, int toOne)
{
    QList<Record*> list;
    const auto& info = m_model->entity(entity);
    // A target that was never saved cannot be named by any row, so only the in-memory links count.
    if (target->m_flags & Record::Stored) {
        const QByteArray column = Database::quoted(info.description->properties[toOne].effectiveStoredName());
        try {
            Statement& st = m_db.prepare(info.selectAll + " WHERE " + column + " = ? ORDER BY \"_key\"");
            st.bindKey(1, target->m_key);
            while (st.step()) {
                Record* record = materializeRow(entity, st);
                if (!record->isDeleted() && record->linksTo(toOne, target))
                    list.append(record);
            }
            st.reset();
        } catch (const StoreError& error) {
            // The rows read before the failure are kept and the in-memory links are still added,
            // so the result may be partial.
            qCWarning(logStore).noquote() << "reading related records failed:" << error.description();
        }
    }
    bool extra = false;
    for (Record* record : target->m_referrers) {
        if (record->m_entityIndex != entity || record->m_context != this || record->isDeleted() ||
            !record->linksTo(toOne, target) || list.contains(record))
            continue;
        list.append(record);
        extra = true;
    }
    // The rows arrive sorted by key already; only records appended from memory can break that
    // order.
    if (extra)
        std::stable_sort(list.begin(), list.end(), [](Record* a, Record* b) { return a->m_key < b->m_key; });
    return list;
}

void Context::recordWillChange(Record* record, int property)
{
    emit propertyWillChange(record, property);
}

void Context::recordWritten(Record* record, int property)
{
    emit propertyChanged(record, property);
}

QList<Record*> Context::fetch(const QString& entityName, const FetchDescriptor& descriptor)
{
    const int e = m_model->indexOf(entityName);
    if (e < 0)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 is not part of this context's schema").arg(entityName));
    return fetchIndex(e, descriptor);
}

// The predicate of a fetch, checked against the entity and put in storage form.
struct Context::FetchFilter {
    int property = -1;              // the filtered property; -1 when the fetch has no predicate
    QVariant storage;               // the value compared with, in storage form; null for "is none"
    const Record* record = nullptr; // the record a to-one predicate links to
    QByteArray where;               // the SQL condition, empty without a predicate
    bool sqlCanMatch = true;        // false when that record is not stored in this context
};

namespace {

[[noreturn]] void invalidRequest(const EntityDescription& entity, const QString& message)
{
    throw StoreError(StoreError::Kind::InvalidRequest, QStringLiteral("%1: %2").arg(entity.name, message));
}

// Turns the sort descriptors into property indexes, one for each descriptor and in the same order,
// because sortRecords pairs the two lists by position. A to-many property has no single value to
// sort by and is refused.
QList<int> sortKeysFor(const EntityDescription& entity, const FetchDescriptor& d)
{
    QList<int> sortKeys;
    for (const auto& sort : d.sortBy) {
        const int index = entity.indexOf(sort.property);
        if (index < 0 || entity.properties[index].kind == PropertyKind::ToMany)
            invalidRequest(entity, QStringLiteral("cannot sort by %1").arg(sort.property));
        sortKeys.append(index);
    }
    return sortKeys;
}

} // namespace

// Runs a fetch in stages: SQL selects by the values on disk, pending records are added, and the
// predicate is then checked against memory. With a filter of 7, a row holding 7 but edited to 9 is
// selected and then dropped, while a row holding 4 but edited to 7 is missed by SQL and comes in
// through addPending. Predicate and sort keys are checked before any query runs.
QList<Record*> Context::fetchIndex(int e, const FetchDescriptor& d)
{
    const EntityDescription& description = *m_model->entity(e).description;
    const FetchFilter filter = filterFor(description, d);
    const QList<int> sortKeys = sortKeysFor(description, d);

    std::vector<Record*> candidates;
    if (filter.sqlCanMatch)
        candidates = fetchStored(e, filter);
    addPending(e, filter, candidates);
    if (filter.property >= 0)
        keepMatching(candidates, description, filter);
    // Without sort keys the result stays in key order, which both fetchStored and addPending leave
    // behind.
    if (!sortKeys.isEmpty())
        sortRecords(candidates, description, sortKeys, d.sortBy);
    return QList<Record*>(candidates.begin(), candidates.end());
}

// Checks the predicate and builds its SQL condition. The result without a predicate has property
// -1, a null storage value and an empty condition, and the later stages test for those.
Context::FetchFilter Context::filterFor(const EntityDescription& description, const FetchDescriptor& d) const
{
    FetchFilter filter;
    if (!d.hasPredicate)
        return filter;
    filter.property = description.indexOf(d.predicateProperty);
    if (filter.property < 0 || description.properties[filter.property].kind == PropertyKind::ToMany)
        invalidRequest(description, QStringLiteral("cannot filter by %1").arg(d.predicateProperty));
    const PropertyDescription& p = description.properties[filter.property];
    if (p.kind == PropertyKind::ToOne) {
        // Without a record the storage value stays null, which asks for records whose link is
        // empty.
        if (d.predicateRecord) {
            if (d.predicateRecord->m_entity->name != p.target)
                invalidRequest(description, QStringLiteral("%1 links to %2").arg(p.name, p.target));
            filter.record = d.predicateRecord;
            filter.sqlCanMatch =
                (d.predicateRecord->m_flags & Record::Stored) && d.predicateRecord->m_context == this;
            filter.storage = d.predicateRecord->m_key;
        }
    } else {
        bool ok = false;
        filter.storage = coding::toStorage(p.type, d.predicateValue, &ok);
        if (!ok)
            invalidRequest(description,
                           QStringLiteral("%1 compares with a %2").arg(p.name, attributeTypeName(p.type)));
    }
    const QByteArray column = Database::quoted(p.effectiveStoredName());
    // In SQL a comparison with NULL is never true, so a null value needs IS NULL. That form has no
    // placeholder, which is why fetchStored binds only when the storage value is not null.
    filter.where = filter.storage.isNull() ? " WHERE " + column + " IS NULL" : " WHERE " + column + " = ?";
    return filter;
}

std::vector<Record*> Context::fetchStored(int e, const FetchFilter& filter)
{
    const auto& info = m_model->entity(e);
    std::vector<Record*> records;
    try {
        Statement& st = m_db.prepare(info.selectAll + filter.where + " ORDER BY \"_key\"");
        if (!filter.storage.isNull()) {
            const auto& p = info.description->properties[filter.property];
            st.bind(1, filter.storage, p.kind == PropertyKind::Attribute && p.type != AttributeType::Data);
        }
        while (st.step()) {
            Record* record = materializeRow(e, st);
            // The row of a deleted record remains in the table until save, so the query still
            // finds it.
            if (!record->isDeleted())
                records.push_back(record);
        }
        st.reset();
    } catch (const StoreError& error) {
        throw StoreError(StoreError::Kind::Fetch, error.message(), error.sqliteCode(), error.path());
    }
    return records;
}

// Pending work is merged in: inserts, and stored records whose filtered property changed.
void Context::addPending(int e, const FetchFilter& filter, std::vector<Record*>& records) const
{
    std::vector<Record*> extras;
    for (Record* record : m_inserted) {
        if (record->m_entityIndex == e && !record->isDeleted())
            extras.push_back(record);
    }
    // These are stored records that the query may have missed because their new value is only in
    // memory. Without a predicate the query returned every row, so nothing needs adding.
    if (filter.property >= 0) {
        for (Record* record : m_changed) {
            // Each property owns the dirty bit at its index: property 3 is tested with 1 shifted
            // by 3, which is 8. The mask has 64 bits, so property indexes must stay below 64.
            if (record->m_entityIndex == e && !record->isDeleted() &&
                (record->m_dirty & (quint64(1) << filter.property)))
                extras.push_back(record);
        }
    }
    if (extras.empty())
        return;
    // A record can already be among the rows, or be both inserted and changed, and must appear
    // once.
    QSet<Record*> seen(records.begin(), records.end());
    for (Record* record : extras) {
        if (!seen.contains(record)) {
            seen.insert(record);
            records.push_back(record);
        }
    }
    // Puts the appended records in their place by key. sortRecords depends on this order for
    // records that compare equal.
    std::sort(records.begin(), records.end(), [](Record* a, Record* b) { return a->m_key < b->m_key; });
}

// Reads one text column straight from its row, for a value that materializeRow left in the store.
// An empty text is still a result; none means that the row or its text is gone or that the read
// failed, and both are logged.
std::optional<QString> Context::readText(const Record* record, int property)
{
    const auto& info = m_model->entity(record->m_entityIndex);
    const QByteArray column = Database::quoted(info.description->properties[property].effectiveStoredName());
    try {
        Statement& st = m_db.prepare("SELECT " + column + " FROM " + info.table + " WHERE \"_key\" = ?");
        st.bindKey(1, record->m_key);
        std::optional<QString> text;
        if (st.step() && st.columnTextBytes(0) >= 0)
            text = st.columnString(0);
        st.reset();
        if (!text)
            qCWarning(logStore).noquote()
                << "a long text of a" << info.description->name << "is gone from its row";
        return text;
    } catch (const StoreError& error) {
        qCWarning(logStore).noquote() << "reading a long text failed:" << error.description();
        return std::nullopt;
    }
}

std::optional<QString> Context::readTextStart(const Record* record, int property, qsizetype length)
{
    const auto& info = m_model->entity(record->m_entityIndex);
    const QByteArray column = Database::quoted(info.description->properties[property].effectiveStoredName());
    try {
        // SQLite counts a text's characters in code points, each one or two UTF-16 units: as many code
        // points as units asked for hold the start, cut to the units afterwards.
        Statement& st =
            m_db.prepare("SELECT substr(" + column + ", 1, ?) FROM " + info.table + " WHERE \"_key\" = ?");
        st.bindKey(1, length);
        st.bindKey(2, record->m_key);
        std::optional<QString> start;
        // Asking for 3 units of an a, an emoji and a b makes SQLite return all 3 code points,
        // which take 4 UTF-16 units; the cut to 3 keeps the a and the emoji.
        if (st.step() && st.columnTextBytes(0) >= 0)
            start = st.columnString(0).left(length);
        st.reset();
        return start;
    } catch (const StoreError& error) {
        qCWarning(logStore).noquote() << "reading the start of a long text failed:" << error.description();
        return std::nullopt;
    }
}

// Gives the value used for comparing: the target's key for a resolved link, and the default for a
// null in a property that is not optional. Such a null therefore sorts at the default's place and
// not in front of everything.
QVariant Context::storedValue(const Record* record, int index)
{
    const QVariant& slot = record->storage(index);
    if (slot.metaType() == QMetaType::fromType<RecordLink>())
        return slot.value<RecordLink>().record->m_key;
    if (slot.isNull() && !record->entity().properties[index].optional)
        return record->defaultStorage(index);
    return slot;
}

// Applies the predicate to the values in memory, which have the last word over what the query
// selected.
void Context::keepMatching(std::vector<Record*>& records, const EntityDescription& description,
                           const FetchFilter& filter)
{
    const int predicate = filter.property;
    const PropertyDescription& p = description.properties[predicate];
    std::erase_if(records, [&](Record* record) {
        // With a record in the filter, the link must lead to that record; without one, only an
        // empty slot matches.
        if (p.kind == PropertyKind::ToOne)
            return filter.record ? !record->linksTo(predicate, filter.record)
                                 : !record->m_values[size_t(predicate)].isNull();
        return !storageEqual(storedValue(record, predicate), filter.storage, p.type);
    });
}

// Sorts by several keys, each deciding only when those before it are equal. By A ascending and
// then B descending, the pairs (1,5), (1,9), (0,2) become (0,2), (1,9), (1,5).
void Context::sortRecords(std::vector<Record*>& records, const EntityDescription& description,
                          const QList<int>& sortKeys, const QList<SortDescriptor>& sortBy)
{
    std::stable_sort(records.begin(), records.end(), [&](const Record* a, const Record* b) {
        for (int i = 0; i < sortKeys.size(); ++i) {
            const int index = sortKeys[i];
            const auto& p = description.properties[index];
            // The comparison runs many times over, so two attribute values that are both present
            // are compared in place. storedValue would return them unchanged but copied; links and
            // nulls need it for the key or the default.
            const bool direct = p.kind == PropertyKind::Attribute && !a->storage(index).isNull() &&
                                !b->storage(index).isNull();
            const int order = direct ? compareStorage(a->storage(index), b->storage(index), p)
                                     : compareStorage(storedValue(a, index), storedValue(b, index), p);
            if (order != 0)
                return sortBy[i].ascending ? order < 0 : order > 0;
        }
        // Equal in every key, so the stable sort leaves the two in key order.
        return false;
    });
}

// Answers from the key allocator and not from the table, so the result can be larger than any key
// present, for instance after the last rows were deleted.
qint64 Context::largestKey(const QString& entity) const
{
    if (m_model->indexOf(entity) < 0)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 is not part of this context's schema").arg(entity));
    return m_keys->last(entity);
}

// Looks up a record by entity and key. One that is marked deleted counts as absent although its
// row exists until save. A failed read throws here, so null means that there is no such record.
Record* Context::record(const PersistentIdentifier& id)
{
    const int e = m_model->indexOf(id.entity);
    if (e < 0)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 is not part of this context's schema").arg(id.entity));
    if (Record* known = m_identity[size_t(e)].value(id.key))
        return known->isDeleted() ? nullptr : known;
    try {
        Statement& st = m_db.prepare(m_model->entity(e).selectAll + " WHERE \"_key\" = ?");
        st.bindKey(1, id.key);
        Record* found = st.step() ? materializeRow(e, st) : nullptr;
        st.reset();
        return found;
    } catch (const StoreError& error) {
        throw StoreError(StoreError::Kind::Fetch, error.message(), error.sqliteCode(), error.path());
    }
}

// Passes chosen values of each record to visit without building objects for rows that are not in
// memory. Stored records come first by key, then inserted ones, with the values in the order of
// attributes. The list given to visit is reused or discarded afterwards, so a visitor that keeps
// it must copy it.
void Context::scan(const QString& entityName, const QStringList& attributes,
                   const std::function<void(qint64, const QVariantList&)>& visit)
{
    const int e = m_model->indexOf(entityName);
    if (e < 0)
        throw StoreError(StoreError::Kind::InvalidRequest,
                         QStringLiteral("%1 is not part of this context's schema").arg(entityName));
    const auto& info = m_model->entity(e);
    const EntityDescription& description = *info.description;
    QList<int> indexes;
    QByteArray columns = "\"_key\"";
    for (const QString& name : attributes) {
        const int index = description.indexOf(name);
        if (index < 0 || description.properties[index].kind == PropertyKind::ToMany)
            throw StoreError(StoreError::Kind::InvalidRequest,
                             QStringLiteral("%1: cannot read %2").arg(description.name, name));
        indexes.append(index);
        columns += ", " + Database::quoted(description.properties[index].effectiveStoredName());
    }
    auto decoded = [&](const Statement& st, int column, int index) {
        const PropertyDescription& p = description.properties[index];
        return coding::scannedValue(p, st.columnStorage(column, p.kind, p.type));
    };
    // A to-one link as its target's key, without bringing the target into memory.
    auto linkedKey = [](const Record* record, int index) {
        // A link to a deleted record reads as none, matching what save would write. A slot that
        // still holds a key is passed on without checking that the row exists.
        const QVariant& slot = record->m_values[size_t(index)];
        if (slot.metaType() == QMetaType::fromType<RecordLink>()) {
            const Record* target = slot.value<RecordLink>().record;
            return target && !target->isDeleted() ? QVariant(target->m_key) : QVariant();
        }
        return slot.isNull() ? QVariant() : QVariant(slot.toLongLong());
    };
    auto fromRecord = [&](Record* record) {
        QVariantList values;
        values.reserve(indexes.size());
        for (int index : std::as_const(indexes))
            values.append(description.properties[index].kind == PropertyKind::ToOne ? linkedKey(record, index)
                                                                                    : record->valueAt(index));
        visit(record->m_key, values);
    };

    const auto& identity = m_identity[size_t(e)];
    // visit runs inside this block while the SELECT is still open, so a StoreError it throws here
    // also comes out as a Fetch error.
    try {
        Statement& st = m_db.prepare("SELECT " + columns + " FROM " + info.table + " ORDER BY \"_key\"");
        QVariantList values;
        while (st.step()) {
            const qint64 key = st.columnInt(0);
            // A record in memory may hold newer values than its row, so it is read from the
            // object. A deleted one is skipped, and in both cases the row itself is not visited.
            if (Record* known = identity.value(key)) {
                if (!known->isDeleted())
                    fromRecord(known);
                continue;
            }
            values.clear();
            for (int c = 0; c < indexes.size(); ++c)
                values.append(decoded(st, c + 1, indexes[c]));
            visit(key, values);
        }
        st.reset();
    } catch (const StoreError& error) {
        throw StoreError(StoreError::Kind::Fetch, error.message(), error.sqliteCode(), error.path());
    }
    // Inserted records carry keys after every stored one, so they come last, in key order.
    std::vector<Record*> inserted;
    for (Record* record : m_inserted) {
        if (record->m_entityIndex == e && !record->isDeleted())
            inserted.push_back(record);
    }
    std::sort(inserted.begin(), inserted.end(), [](Record* a, Record* b) { return a->m_key < b->m_key; });
    for (Record* record : inserted)
        fromRecord(record);
}

// Being in the changed list is not enough: a record there with no dirty bit set has nothing to
// write and does not count.
bool Context::hasChanges() const
{
    if (!m_inserted.empty() || !m_deleted.empty())
        return true;
    return std::any_of(m_changed.begin(), m_changed.end(), [](Record* r) { return r->m_dirty != 0; });
}

// Frees the records that report they are not in use and returns how many went. Plain pointers to
// those records are invalid afterwards.
int Context::trim()
{
    std::vector<std::unique_ptr<Record>> kept;
    kept.reserve(m_owned.size());
    std::vector<std::unique_ptr<Record>> going;
    for (auto& record : m_owned) {
        if (record->inUse())
            kept.push_back(std::move(record));
        else
            going.push_back(std::move(record));
    }
    // The released objects stay alive in going until all of them are detached, because release
    // follows links from one to another.
    m_owned = std::move(kept);
    for (auto& record : going)
        release(record.get());
    // Each record let go of its links above, so the objects can go in any order.
    const int released = int(going.size());
    going.clear();
    return released;
}

// Detaches a record from the identity map and from both ends of its links, so that no remaining
// object points to it once it is destroyed.
void Context::release(Record* record)
{
    auto& identity = m_identity[size_t(record->m_entityIndex)];
    const auto it = identity.constFind(record->m_key);
    // The entry is erased only if it is this very object. A deletion that was saved has already
    // removed its entry, and the key must not take another object's entry with it.
    if (it != identity.constEnd() && it.value() == record)
        identity.erase(it);
    // Links resolved to this object fall back to the stored key and resolve again when read.
    const bool stored = record->m_flags & Record::Stored;
    // If this record is stored under key 17, each slot pointing to it becomes the number 17, which
    // recordFor can resolve later. If it has no row, the slot becomes empty, since its key would
    // lead nowhere.
    for (Record* referrer : record->m_referrers) {
        for (QVariant& slot : referrer->m_values) {
            if (slot.metaType() == QMetaType::fromType<RecordLink>() &&
                slot.value<RecordLink>().record == record)
                slot = stored ? QVariant(record->m_key) : QVariant();
        }
    }
    record->m_referrers.clear();
    // The other direction: each target drops this record from its referrers, which would otherwise
    // hold a pointer to freed memory.
    for (QVariant& slot : record->m_values) {
        if (slot.metaType() != QMetaType::fromType<RecordLink>())
            continue;
        Record* target = slot.value<RecordLink>().record;
        auto& list = target->m_referrers;
        list.erase(std::remove(list.begin(), list.end(), record), list.end());
        slot = target->m_flags & Record::Stored ? QVariant(target->m_key) : QVariant();
    }
}

// Writes all pending work in one transaction, or returns at once if there is none. The lists and
// dirty bits are cleared only after the commit, so a failed save leaves them complete and a later
// call tries the same work again.
void Context::save()
{
    if (!hasChanges())
        return;
    try {
        Database::Transaction transaction(m_db);
        // New rows go in first, so that updated rows can link to them, and rows are deleted last,
        // after the links to them have been rewritten.
        insertRows();
        updateRows();
        deleteRows();
        transaction.commit();
    } catch (const StoreError& error) {
        throw StoreError(StoreError::Kind::Save, error.message(), error.sqliteCode(), error.path());
    }
    markSaved();
    // Emitted after markSaved, so the saved changes no longer count as pending when receivers run.
    emit saved();
}

// Binds one property of a record to a placeholder. It is shared by insertRows and updateRows, so
// both write links in the same way.
void Context::bindColumn(Statement& st, int position, const Record* record, int p)
{
    const PropertyDescription& property = record->entity().properties[p];
    const QVariant& slot = record->m_values[size_t(p)];
    if (property.kind == PropertyKind::ToOne) {
        if (slot.metaType() == QMetaType::fromType<RecordLink>()) {
            const Record* target = slot.value<RecordLink>().record;
            // A link to a deleted record is written as NULL, so that no row keeps the key of a row
            // that is going away.
            st.bind(position, target->isDeleted() ? QVariant() : QVariant(target->m_key));
        } else {
            st.bind(position, slot);
        }
        return;
    }
    // A text that could not be read is refused by the binding, so the save fails rather than write it.
    st.bind(position, record->storage(p), property.type != AttributeType::Data);
}

// Writes each new record with all its columns. Keys were given out in insert, so records that link
// to each other, even in a circle, already know each other's keys and need no second pass.
void Context::insertRows()
{
    for (Record* record : m_inserted) {
        const auto& info = m_model->entity(record->m_entityIndex);
        QByteArray columns = "\"_key\"";
        QByteArray values = "?";
        for (int p : info.columnProperties) {
            columns += ", " + Database::quoted(info.description->properties[p].effectiveStoredName());
            values += ", ?";
        }
        Statement& st =
            m_db.prepare("INSERT INTO " + info.table + " (" + columns + ") VALUES (" + values + ')');
        st.bindKey(1, record->m_key);
        // Placeholder 1 is the key. This loop must follow columnProperties in the same order as
        // the one that built the column list, or values land in the wrong columns.
        int position = 2;
        for (int p : info.columnProperties)
            bindColumn(st, position++, record, p);
        st.run();
    }
}

// Only the columns written since the last save.
void Context::updateRows()
{
    for (Record* record : m_changed) {
        // Deleted records are left to deleteRows, and new ones were just written whole by
        // insertRows; those do not carry the Stored flag until markSaved.
        if (record->isDeleted() || !(record->m_flags & Record::Stored))
            continue;
        const auto& info = m_model->entity(record->m_entityIndex);
        QByteArray assignments;
        QList<int> columns;
        // With properties 0 and 3 dirty the mask is 9, the statement sets two columns, and the key
        // is bound at position 3, where the counter stands after the loop.
        for (int p : info.columnProperties) {
            if (!(record->m_dirty & (quint64(1) << p)))
                continue;
            if (!assignments.isEmpty())
                assignments += ", ";
            assignments += Database::quoted(info.description->properties[p].effectiveStoredName()) + " = ?";
            columns.append(p);
        }
        // An UPDATE with nothing to set is a syntax error in SQL.
        if (columns.isEmpty())
            continue;
        Statement& st = m_db.prepare("UPDATE " + info.table + " SET " + assignments + " WHERE \"_key\" = ?");
        int position = 1;
        for (int p : columns)
            bindColumn(st, position++, record, p);
        st.bindKey(position, record->m_key);
        st.run();
    }
}

void Context::deleteRows()
{
    // Only records that had a row are in this list; removeRecursive drops the others without any
    // SQL.
    for (Record* record : m_deleted) {
        const auto& info = m_model->entity(record->m_entityIndex);
        // A deleted record still reads its values: its long texts are read before the row goes.
        for (int p : info.columnProperties)
            record->storage(p);
        Statement& st = m_db.prepare("DELETE FROM " + info.table + " WHERE \"_key\" = ?");
        st.bindKey(1, record->m_key);
        st.run();
    }
}

// Brings the flags and lists in line with the file after a commit. Calling it earlier would lose
// the record of what still has to be written if the commit failed.
void Context::markSaved()
{
    for (Record* record : m_inserted) {
        record->m_flags = (record->m_flags | Record::Stored) & ~quint32(Record::Inserted);
        record->m_dirty = 0;
    }
    for (Record* record : m_changed) {
        record->m_dirty = 0;
        // The record is about to leave the list, so the flag that says it is listed goes too; left
        // set, it would claim a place the record no longer has.
        record->m_flags &= ~quint32(Record::InChangedList);
    }
    for (Record* record : m_deleted) {
        // With its row gone, the key must no longer resolve to this object. Clearing Stored also
        // makes release empty any slot that still points here, not leave a key without a row. The
        // object itself lives on in m_owned.
        m_identity[size_t(record->m_entityIndex)].remove(record->m_key);
        record->m_flags &= ~quint32(Record::Stored);
    }
    m_inserted.clear();
    m_changed.clear();
    m_deleted.clear();
}

// Runs the hook once the written data is committed. Outside a migration that means before this
// call returns, so the caller should have saved first; during one the hook is moved to
// m_afterCommit and waits there.
void Context::afterCommit(std::function<void()> hook)
{
    if (m_inMigration)
        m_afterCommit.push_back(std::move(hook));
    else
        hook(); // each save commits as it returns
}

} // namespace store
