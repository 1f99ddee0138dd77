/*
 * Wraps one SQLite connection and its prepared statements for the store, turning SQLite result
 * codes into StoreError. SQL goes either through prepare(), which keeps one Statement per SQL text
 * for the connection's life, or through exec(), which caches nothing. A Statement is bound,
 * stepped, read and then reset, in that order; because it is shared through the cache, whoever
 * used it must leave it reset for the next user. Transactions share the connection's depth
 * counter, which decides between a real transaction and a savepoint, so they must end in the
 * reverse order of their start.
 */
#include "platform/store/Database.h"

#include "platform/log/Log.h"
#include "platform/store/StoreFaults.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>
#include <sys/statvfs.h>

namespace store {

Statement::Statement(Database& db, sqlite3_stmt* handle, QByteArray sql)
    : m_db(db), m_handle(handle), m_sql(std::move(sql))
{
}

Statement::~Statement()
{
    sqlite3_finalize(m_handle);
}

// Values arrive in storage form and the variant's type picks the SQLite type. SQLite refuses to
// bind on a statement that has been stepped and not yet reset. With bytesAsText a byte array is
// stored as TEXT, so its bytes must already be UTF-8.
void Statement::bind(int position, const QVariant& stored, bool bytesAsText)
{
    int rc = SQLITE_OK;
    switch (stored.metaType().id()) {
    // An invalid variant stands for an unset value and becomes SQL NULL.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(m_handle, position);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(m_handle, position, stored.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_handle, position, stored.toDouble());
        break;
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(stored.constData());
        // The length is in bytes, two per UTF-16 unit, so "abc" passes 6. SQLITE_TRANSIENT makes
        // SQLite copy the text, which lets the variant go away before the step.
        rc = sqlite3_bind_text16(m_handle, position, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(stored.constData());
        rc = bytesAsText ? sqlite3_bind_text(m_handle, position, bytes.constData(), int(bytes.size()),
                                             SQLITE_TRANSIENT)
                         : sqlite3_bind_blob(m_handle, position, bytes.constData(), int(bytes.size()),
                                             SQLITE_TRANSIENT);
        break;
    }
    default:
        m_db.fail(
            StoreError::Kind::InvalidRequest,
            QStringLiteral("cannot store a value of type %1").arg(QString::fromLatin1(stored.typeName())), 0);
    }
    if (rc != SQLITE_OK)
        m_db.fail(StoreError::Kind::InvalidRequest, m_db.errorMessage(), rc);
}

void Statement::bindKey(int position, qint64 key)
{
    sqlite3_bind_int64(m_handle, position, key);
}

bool Statement::step()
{
    // The fault check runs on the first step of an execution, not on each row; reset() clears the
    // flag so that the next execution is checked again.
    if (!m_started) {
        m_started = true;
        if (const int injected = StoreFaults::check(m_sql)) {
            reset();
            m_db.fail(StoreError::Kind::Fetch, QString::fromUtf8(sqlite3_errstr(injected)), injected);
        }
    }
    const int rc = sqlite3_step(m_handle);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied before the reset, since later calls on the connection may replace it.
    // Resetting before the throw leaves the cached statement usable for the next caller.
    const QString message = m_db.errorMessage();
    reset();
    m_db.fail(StoreError::Kind::Fetch, message, rc);
}

// Clears the bindings as well, so values must be bound again for each execution; a parameter left
// out then reads as NULL.
void Statement::reset()
{
    sqlite3_reset(m_handle);
    sqlite3_clear_bindings(m_handle);
    m_started = false;
}

// Rows are discarded. If a step throws, it has already reset the statement itself.
void Statement::run()
{
    while (step()) {
    }
    reset();
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_handle);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_handle, column) == SQLITE_NULL;
}

qint64 Statement::columnInt(int column) const
{
    return sqlite3_column_int64(m_handle, column);
}

QString Statement::columnString(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_handle, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_handle, column));
}

int Statement::columnTextBytes(int column) const
{
    // The type is tested first because asking for the byte count of a number would convert it to
    // text. "é" gives 2, an empty text 0.
    return sqlite3_column_type(m_handle, column) == SQLITE_TEXT ? sqlite3_column_bytes(m_handle, column) : -1;
}

// The stored type decides before the declared one: an integer comes back as qint64 whatever the
// attribute type. Text becomes a QString for String attributes, and its raw UTF-8 bytes for
// others.
QVariant Statement::columnStorage(int column, PropertyKind kind, AttributeType type) const
{
    const int sqlType = sqlite3_column_type(m_handle, column);
    switch (sqlType) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_handle, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_handle, column));
    default:
        break;
    }
    if (kind == PropertyKind::Attribute && type == AttributeType::String && sqlType == SQLITE_TEXT)
        return columnString(column);
    const void* data = sqlType == SQLITE_BLOB
                           ? sqlite3_column_blob(m_handle, column)
                           : static_cast<const void*>(sqlite3_column_text(m_handle, column));
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_handle, column));
}

std::unique_ptr<Database> Database::open(const QString& path)
{
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
        // SQLite can hand back a handle even when opening fails, so it is closed here, after its
        // message was copied; closing null does nothing.
        sqlite3_close_v2(handle);
        throw StoreError(StoreError::Kind::Open, message, rc, path);
    }
    // Keeps result codes in their primary form, which the comparison with SQLITE_IOERR in fail()
    // relies on: an extended write error would be 778 instead of 10.
    sqlite3_extended_result_codes(handle, 0);
    // Waits up to two seconds for another connection's lock before reporting the store as busy.
    sqlite3_busy_timeout(handle, 2000);
    return std::unique_ptr<Database>(new Database(handle, path));
}

Database::Database(sqlite3* handle, QString path) : m_handle(handle), m_path(std::move(path)) {}

Database::~Database()
{
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // some.
    qDeleteAll(m_statements);
    m_statements.clear();
    if (sqlite3_close(m_handle) != SQLITE_OK) {
        qCWarning(logStore) << "closing the store left statements open";
        sqlite3_close_v2(m_handle);
    }
}

// The returned reference stays valid until the Database is destroyed. Two nested uses of the same
// SQL would share one cursor and one set of bindings.
Statement& Database::prepare(const QByteArray& sql)
{
    if (auto* cached = m_statements.value(sql))
        return *cached;
    sqlite3_stmt* handle = nullptr;
    const int rc = sqlite3_prepare_v3(m_handle, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &handle, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(handle);
        fail(StoreError::Kind::Fetch, errorMessage(), rc);
    }
    auto* statement = new Statement(*this, handle, sql);
    m_statements.insert(sql, statement);
    return *statement;
}

void Database::exec(const QByteArray& sql)
{
    if (const int injected = StoreFaults::check(sql))
        fail(StoreError::Kind::Fetch, QString::fromUtf8(sqlite3_errstr(injected)), injected);
    char* error = nullptr;
    const int rc = sqlite3_exec(m_handle, sql.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : errorMessage();
        sqlite3_free(error);
        fail(StoreError::Kind::Fetch, message, rc);
    }
}

qint64 Database::queryInt(const QByteArray& sql, qint64 fallback)
{
    Statement& statement = prepare(sql);
    qint64 value = fallback;
    // NULL counts as no value, so MAX over an empty table yields the fallback.
    if (statement.step() && !statement.isNull(0))
        value = statement.columnInt(0);
    statement.reset();
    return value;
}

void Database::fail(StoreError::Kind kind, const QString& message, int code) const
{
    if (code == SQLITE_IOERR && isDiskFull())
        throw StoreError(kind, message + QStringLiteral(": the disk is full"), SQLITE_FULL, m_path);
    throw StoreError(kind, message, code, m_path);
}

// SQLite reports some writes that found no room as I/O errors: growing the shared-memory file on a
// full tmpfs, for one, leaves no system error behind. The room left beside the store tells.
bool Database::isDiskFull() const
{
    const int system = sqlite3_system_errno(m_handle);
    if (system == ENOSPC || system == EDQUOT)
        return true;
    struct statvfs room {};
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    constexpr unsigned long long kNearlyFull = 256 * 1024;
    // With 4096-byte blocks, 50 free ones make 204800 bytes, under the 262144 limit, and count as
    // full; 64 do not. If the folder cannot be examined, the original I/O error stands.
    return ::statvfs(folder.constData(), &room) == 0 &&
           static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < kNearlyFull;
}

QString Database::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_handle));
}

// Doubles embedded quotes, so a"b becomes "a""b".
QByteArray Database::quoted(const QString& identifier)
{
    QByteArray text = identifier.toUtf8();
    text.replace('"', "\"\"");
    return '"' + text + '"';
}

Database::Transaction::Transaction(Database& db) : m_db(db), m_level(db.m_depth)
{
    // IMMEDIATE takes the write lock now, so contention shows before any work is done. The depth
    // rises only after success: if this throws, no destructor runs to lower it.
    m_db.exec(m_level == 0 ? QByteArray("BEGIN IMMEDIATE") : "SAVEPOINT s" + QByteArray::number(m_level));
    ++m_db.m_depth;
}

Database::Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_depth;
    // ROLLBACK TO undoes the changes but keeps the savepoint open, hence the RELEASE after it.
    const QByteArray sql = m_level == 0 ? QByteArray("ROLLBACK")
                                        : "ROLLBACK TO s" + QByteArray::number(m_level) + "; RELEASE s" +
                                              QByteArray::number(m_level);
    // Not through exec(): a fault injected into the work must not also break the rollback.
    if (sqlite3_exec(m_db.m_handle, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(logStore) << "rollback failed:" << m_db.errorMessage();
}

void Database::Transaction::commit()
{
    // If this throws, m_done stays false and the destructor rolls back and lowers the depth.
    m_db.exec(m_level == 0 ? QByteArray("COMMIT") : "RELEASE s" + QByteArray::number(m_level));
    --m_db.m_depth;
    m_done = true;
}

} // namespace store
