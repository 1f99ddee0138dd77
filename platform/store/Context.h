#pragma once

#include "platform/store/FetchDescriptor.h"
#include "platform/store/Record.h"
#include "platform/store/StoreError.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace store {

class Database;
class SchemaModel;
class KeyAllocator;

// A working set of records over the store, on the main thread. It holds one object per stored
// record (identity map), keeps inserts, deletes and changes pending in memory until save(), and
// merges them into every fetch, so an inserted record shows in fetches and live queries at once.
//
// Memory: records stay until trim(), which releases every record that is not in use (see Record:
// held, in a live query's results, watched by a tracker, or with a pending change). A pointer to a
// record is valid until the next trim unless the record is held; while it is held it stays the one
// object for its stored record.
//
// Only one context should write a store at a time (the container's main context, or the context a
// migration step is given); a context does not see another context's unsaved changes.
class Context : public QObject {
    Q_OBJECT
public:
    ~Context() override;

    const SchemaVersion& schema() const;

    // Takes ownership; gives the record its persistent identifier. Linked records that belong to no
    // context come along.
    void insert(Record* record);
    // Deletes at once with the delete rules (cascade deletes the related records, nullify clears
    // their to-one); the rows leave the store at the next save.
    void remove(Record* record);
    // A new record of the named entity with its initial values, inserted (for schemas without classes).
    Record* create(const QString& entity);

    // Throws StoreError (Fetch, or InvalidRequest for an unknown property or a value of the wrong type).
    QList<Record*> fetch(const QString& entity, const FetchDescriptor& descriptor = {});
    template <typename T> QList<T*> fetch(const FetchDescriptor& descriptor = {})
    {
        checkTyped(T::entityDescription().get());
        QList<T*> typed;
        const QList<Record*> records = fetch(T::entityDescription()->name, descriptor);
        typed.reserve(records.size());
        for (Record* record : records)
            typed.append(static_cast<T*>(record));
        return typed;
    }

    // The record with that persistent identifier, made from its row when this context does not hold
    // it yet; nullptr when there is none or it is deleted. Throws StoreError (Fetch) when the row
    // cannot be read.
    Record* record(const PersistentIdentifier& id);
    template <typename T> T* record(qint64 key)
    {
        checkTyped(T::entityDescription().get());
        return static_cast<T*>(record(PersistentIdentifier{T::entityDescription()->name, key}));
    }

    // The largest key the entity's table has ever handed out, as the store held it when this context
    // was made plus the records inserted here since. Reads nothing: it grows when anyone adds a record.
    qint64 largestKey(const QString& entity) const;

    // The named attributes (accessor form, as Record::valueAt gives them) and to-one links (the linked
    // record's key, null when there is none) of every record a fetch of the entity without predicate
    // or sort would list, in that order, without making records: a row whose record this context holds
    // is read from the record (pending changes included, its columns left undecoded), any other row
    // straight from the store. `key` is the record's persistentIdentifier().key. For whole-table reads
    // of large tables. Throws like fetch().
    void scan(const QString& entity, const QStringList& attributes,
              const std::function<void(qint64 key, const QVariantList& values)>& visit);

    // Writes pending inserts, deletes and changes in one SQLite transaction. On failure everything
    // is rolled back, the pending changes stay, and StoreError (Save) is thrown.
    void save();
    bool hasChanges() const;

    // Runs `hook` once what this context has saved is committed: at once, since a save commits as it
    // returns, except in the context a migration step is given, where it runs after the open's one
    // transaction commits. A failed open drops it unrun, so work recorded outside the store (a flag in
    // the preferences) is never recorded for changes that were rolled back. Hooks must not throw.
    void afterCommit(std::function<void()> hook);

    // Opens, on the thread that calls it, a context of its own over a second connection to the same
    // store file, for work off the main thread: it is then used and destroyed on that thread only.
    // The returned function may be called on any thread, also after this context is gone. The new
    // context sees what any context has saved, never another's pending changes, and hands out keys
    // from the same allocator, so that records either one inserts keep keys of their own. Calling it
    // throws StoreError (Open) when the connection cannot be made.
    std::function<std::unique_ptr<Context>()> workerOpener() const;
    // The store file this context reads and writes.
    QString storePath() const;

    // Releases the records that are not in use and returns how many went.
    int trim();
    // The record objects this context has in memory.
    int registeredCount() const { return int(m_owned.size()); }

signals:
    // Before every property write, with the old value still in place; pairs with propertyChanged.
    void propertyWillChange(store::Record* record, int property);
    // After every property write of a record of this context, also of an unchanged value; for a
    // relationship also for the inverse side that changed with it.
    void propertyChanged(store::Record* record, int property);
    void recordInserted(store::Record* record);
    void recordRemoved(store::Record* record);
    void saved();

private:
    friend class Aggregate;
    friend class Container;
    friend class GroupCount;
    friend class Migrator;
    friend class Selection;
    friend class Record;
    friend class LiveQuery;

    Context(Database& db, std::shared_ptr<const SchemaModel> model, std::shared_ptr<KeyAllocator> keys,
            QObject* parent = nullptr);
    Context(std::unique_ptr<Database> connection, std::shared_ptr<const SchemaModel> model,
            std::shared_ptr<KeyAllocator> keys);

    int entityIndex(const Record* record) const;
    void checkTyped(const EntityDescription* entity) const;
    Record* materializeRow(int entity, class Statement& statement);
    Record* recordFor(int entity, qint64 key);
    // A long text left in its row by materializeRow; nothing when it cannot be read.
    std::optional<QString> readText(const Record* record, int property);
    // The first `length` UTF-16 units of such a text, read without the rest; nothing when it cannot be
    // read.
    std::optional<QString> readTextStart(const Record* record, int property, qsizetype length);
    QList<Record*> referrers(Record* target, int entity, int toOne);
    void recordWillChange(Record* record, int property);
    void recordWritten(Record* record, int property);
    void release(Record* record);
    void removeRecursive(Record* record);
    QList<Record*> fetchIndex(int entity, const FetchDescriptor& descriptor);

    // The steps of fetchIndex: the predicate in storage form, the stored rows that match it in SQL,
    // then the pending changes SQL cannot see, filtered and sorted in memory.
    struct FetchFilter;
    FetchFilter filterFor(const EntityDescription& entity, const FetchDescriptor& descriptor) const;
    std::vector<Record*> fetchStored(int entity, const FetchFilter& filter);
    void addPending(int entity, const FetchFilter& filter, std::vector<Record*>& records) const;
    static void keepMatching(std::vector<Record*>& records, const EntityDescription& entity,
                             const FetchFilter& filter);
    static void sortRecords(std::vector<Record*>& records, const EntityDescription& entity,
                            const QList<int>& sortKeys, const QList<SortDescriptor>& sortBy);
    // A property's value in storage form, links as the target's key, unset values as the default.
    static QVariant storedValue(const Record* record, int property);

    // The steps of save, inside its transaction, and the bookkeeping once it committed.
    void insertRows();
    void updateRows();
    void deleteRows();
    void markSaved();
    static void bindColumn(class Statement& statement, int position, const Record* record, int property);

    std::unique_ptr<Database> m_connection; // a worker context's own; closed after its records
    Database& m_db;
    std::shared_ptr<const SchemaModel> m_model;
    std::shared_ptr<KeyAllocator> m_keys;
    std::vector<QHash<qint64, Record*>> m_identity; // per entity
    std::vector<std::unique_ptr<Record>> m_owned;
    std::vector<Record*> m_inserted;
    std::vector<Record*> m_changed;
    std::vector<Record*> m_deleted;
    std::vector<std::function<void()>> m_afterCommit;
    bool m_inMigration = false; // the hooks wait for the open's transaction, which the migrator collects
    bool m_destroying = false;
};

// Hands out row keys: after the largest the table ever had, so a key is never reused. Shared by the
// contexts of one store, on any thread.
class KeyAllocator {
public:
    void load(Database& db, const QByteArray& table, const QString& name);
    qint64 next(const QString& name)
    {
        const std::lock_guard lock(m_mutex);
        return ++m_last[name];
    }
    qint64 last(const QString& name) const
    {
        const std::lock_guard lock(m_mutex);
        return m_last.value(name);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, qint64> m_last;
};

} // namespace store
