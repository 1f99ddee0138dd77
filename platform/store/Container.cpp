#include "platform/store/Container.h"

#include "platform/log/Log.h"
#include "platform/store/Database.h"
#include "platform/store/Migrator.h"
#include "platform/store/SchemaModel.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <sqlite3.h>

namespace store {

namespace {

constexpr const char* kMetaTable = "\"_quorvel_meta\"";

void verifyLayout(Database& db, const SchemaModel& model)
{
    // A store claiming this version must have its tables and columns; anything else is damage or a
    // migration gone wrong, found here rather than at some later read.
    for (int e = 0; e < model.entityCount(); ++e) {
        const auto& info = model.entity(e);
        QSet<QString> columns;
        Statement& st = db.prepare("SELECT name FROM pragma_table_info(?)");
        st.bind(1, info.description->name);
        while (st.step())
            columns.insert(st.columnString(0));
        st.reset();
        if (columns.isEmpty())
            db.fail(StoreError::Kind::NotAStore,
                    QStringLiteral("the table of %1 is missing").arg(info.description->name), 0);
        for (int p : info.columnProperties) {
            const QString column = info.description->properties[p].effectiveStoredName();
            if (!columns.contains(column))
                db.fail(StoreError::Kind::NotAStore,
                        QStringLiteral("the column %1 of %2 is missing").arg(column, info.description->name),
                        0);
        }
    }
}

QString readVersion(Database& db)
{
    if (db.queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '_quorvel_meta'") ==
        0)
        db.fail(StoreError::Kind::NotAStore, QStringLiteral("the file has no store metadata"), 0);
    Statement& st =
        db.prepare(QByteArray("SELECT value FROM ") + kMetaTable + " WHERE name = 'schemaVersion'");
    QString text;
    if (st.step())
        text = st.columnString(0);
    st.reset();
    return text;
}

void writeVersion(Database& db, const Version& version)
{
    Statement& st = db.prepare(QByteArray("INSERT OR REPLACE INTO ") + kMetaTable +
                               " (name, value) VALUES ('schemaVersion', ?)");
    st.bind(1, version.toString());
    st.run();
}

// Whether the file holds nothing yet; refuses one that is not a store of ours. SQLite accepts any
// file until the first statement reads it, so this is where a foreign or damaged file shows.
bool isEmptyStore(Database& db)
{
    try {
        const qint64 applicationId = db.queryInt("PRAGMA application_id");
        const bool empty = db.queryInt("SELECT count(*) FROM sqlite_master") == 0;
        if (!empty && applicationId != Container::kApplicationId)
            db.fail(StoreError::Kind::NotAStore, QStringLiteral("the file belongs to another program"), 0);
        return empty;
    } catch (const StoreError& error) {
        if (error.kind() == StoreError::Kind::NotAStore)
            throw;
        if (error.sqliteCode() == SQLITE_NOTADB || error.sqliteCode() == SQLITE_CORRUPT)
            db.fail(StoreError::Kind::NotAStore, error.message(), error.sqliteCode());
        db.fail(StoreError::Kind::Open, error.message(), error.sqliteCode());
    }
}

// The version a store of ours holds, once its layout is found to match it; refuses a store of a newer
// build, or one whose tables do not match the version it claims.
Version acceptedVersion(Database& db, const SchemaModel& current, const MigrationPlan& plan)
{
    const Version known = current.schema().version;
    const std::optional<Version> stored = Version::parse(readVersion(db));
    if (!stored)
        db.fail(StoreError::Kind::NotAStore, QStringLiteral("the stored schema version is unreadable"), 0);
    if (*stored > known)
        db.fail(StoreError::Kind::NewerVersion,
                QStringLiteral("it has schema version %1; this build knows versions up to %2")
                    .arg(stored->toString(), known.toString()),
                0);
    if (*stored == known) {
        verifyLayout(db, current);
    } else {
        // An older store must have its own version's layout before any stage changes it: a
        // mislabelled file would otherwise be migrated wrongly instead of refused.
        for (const auto& version : plan.schemas) {
            if (version.version == *stored)
                verifyLayout(db, SchemaModel(version));
        }
    }
    return *stored;
}

void configureConnection(Database& db)
{
    Statement& mode = db.prepare("PRAGMA journal_mode = WAL");
    const QString journal = mode.step() ? mode.columnString(0) : QString();
    mode.reset();
    if (journal.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        db.fail(StoreError::Kind::Open, QStringLiteral("the store cannot use a write-ahead log"), 0);
    db.exec("PRAGMA synchronous = FULL");
    // Whole-table reads (the search index, the journal screens) come from memory after the first:
    // a page cache of 64 MiB and a memory map of up to 1 GiB, which only maps what the file holds.
    db.exec("PRAGMA cache_size = -65536");
    db.exec("PRAGMA mmap_size = 1073741824");
}

void createStore(Database& db, const SchemaModel& model)
{
    Database::Transaction transaction(db);
    db.exec("PRAGMA application_id = " + QByteArray::number(Container::kApplicationId));
    db.exec(QByteArray("CREATE TABLE ") + kMetaTable + " (name TEXT PRIMARY KEY, value TEXT)");
    model.createTables(db);
    writeVersion(db, model.schema().version);
    transaction.commit();
}

// A store written before an index was declared gets it now. Its reads are only slower without it, so
// a failure to make it (a full disk) is logged and the store opens all the same.
void addIndexes(Database& db, const SchemaModel& model)
{
    if (model.schema().indexes.isEmpty())
        return;
    try {
        Database::Transaction transaction(db);
        model.createIndexes(db);
        transaction.commit();
    } catch (const StoreError& error) {
        qCWarning(logStore).noquote() << "the store's indexes could not be added:" << error.description();
    }
}

// One transaction for the whole chain: a failing stage leaves the file as it was. inMigration is true
// while the stages run, so that the caller passes on what they throw as it stands.
void migrateStore(Database& db, const SchemaModel& current, const MigrationPlan& plan,
                  const std::shared_ptr<KeyAllocator>& keys, const Version& stored, bool& inMigration)
{
    Database::Transaction transaction(db);
    inMigration = true;
    Migrator migrator(db, plan, keys);
    migrator.migrate(stored, current.schema().version);
    inMigration = false;
    verifyLayout(db, current);
    writeVersion(db, current.schema().version);
    transaction.commit();
    for (const auto& hook : migrator.takeCommitHooks())
        hook();
}

} // namespace

std::optional<Version> Container::storedVersion(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // immutable: no lock, no -shm or -wal file made, nothing written.
    const QByteArray uri =
        "file:" + QUrl::fromLocalFile(path).path(QUrl::FullyEncoded).toUtf8() + "?immutable=1";
    sqlite3* handle = nullptr;
    std::optional<Version> version;
    if (sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT value FROM \"_quorvel_meta\" WHERE name = 'schemaVersion'", -1,
                               &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version =
                Version::parse(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    return version;
}

const SchemaVersion& Container::schema() const
{
    return m_model->schema();
}

Container::~Container()
{
    m_main.reset(); // records first, then the connection
    m_db.reset();
}

std::unique_ptr<Container> Container::open(const StoreConfiguration& configuration,
                                           const SchemaVersion& schema, const MigrationPlan& plan)
{
    // Schema mistakes are programming errors; find them before touching any file.
    auto model = std::make_shared<const SchemaModel>(schema);
    for (const auto& version : plan.schemas)
        version.validate();

    std::unique_ptr<Container> container(new Container);
    container->m_configuration = configuration;
    container->m_model = model;
    // On any failure below, the container (and with it the connection) is destroyed while the
    // exception leaves this function.
    container->m_db = Database::open(configuration.path);
    Database& db = *container->m_db;

    const bool fresh = isEmptyStore(db);
    bool inMigration = false;
    try {
        // Everything that can refuse the file is read before anything is written to it.
        const std::optional<Version> stored =
            fresh ? std::nullopt : std::optional(acceptedVersion(db, *model, plan));
        configureConnection(db);
        auto keys = std::make_shared<KeyAllocator>();
        if (fresh)
            createStore(db, *model);
        else if (*stored < schema.version)
            migrateStore(db, *model, plan, keys, *stored, inMigration);
        addIndexes(db, *model);
        container->m_main.reset(new Context(db, model, keys));
    } catch (const StoreError& error) {
        // What a migration step threw reaches the caller unchanged; statement failures of the open
        // itself are reported as a failure to open.
        if (inMigration || error.kind() != StoreError::Kind::Fetch)
            throw;
        db.fail(StoreError::Kind::Open, error.message(), error.sqliteCode());
    }
    return container;
}

} // namespace store
