#pragma once

#include "platform/store/Schema.h"
#include "platform/store/StoreError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Database;

// A prepared statement, cached by its SQL text. Every execution is checked against the fault seam
// first. Internal to the store.
class Statement {
public:
    Statement(Database& db, sqlite3_stmt* handle, QByteArray sql);
    ~Statement();

    void bind(int position, const QVariant& stored, bool bytesAsText = false);
    void bindKey(int position, qint64 key);
    bool step(); // true when a row is ready; throws StoreError on failure
    void reset();
    void run(); // step to the end, then reset

    int columnCount() const;
    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    QString columnString(int column) const;
    // The byte length of a TEXT column's UTF-8; -1 for a column of another type.
    int columnTextBytes(int column) const;
    // The column in the storage form of an attribute type (or a key for a to-one).
    QVariant columnStorage(int column, PropertyKind kind, AttributeType type) const;

    const QByteArray& sql() const { return m_sql; }

private:
    Database& m_db;
    sqlite3_stmt* m_handle;
    QByteArray m_sql;
    bool m_started = false;
};

class Database {
public:
    // Opens (creating when missing) the SQLite file at path. Throws StoreError (Open).
    static std::unique_ptr<Database> open(const QString& path);
    ~Database(); // finalises every statement and closes the connection

    Statement& prepare(const QByteArray& sql);
    void exec(const QByteArray& sql);
    qint64 queryInt(const QByteArray& sql, qint64 fallback = 0);

    QString path() const { return m_path; }
    int transactionDepth() const { return m_depth; }
    // Throws the error; an I/O error on a full disk is thrown as SQLITE_FULL, saying so.
    [[noreturn]] void fail(StoreError::Kind kind, const QString& message, int code) const;
    QString errorMessage() const;

    // BEGIN IMMEDIATE at the outermost level, a savepoint inside, so a save made by a migration step
    // nests in the migration's one transaction. Rolls back unless committed.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        void commit();

    private:
        Database& m_db;
        int m_level;
        bool m_done = false;
    };

    static QByteArray quoted(const QString& identifier);

private:
    explicit Database(sqlite3* handle, QString path);
    bool isDiskFull() const;

    sqlite3* m_handle;
    QString m_path;
    QHash<QByteArray, Statement*> m_statements;
    int m_depth = 0;
};

} // namespace store
