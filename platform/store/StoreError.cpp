/*
 * Composes the full text of a store error once, at construction, and keeps its parts for callers
 * that need to tell errors apart.
 */
#include "platform/store/StoreError.h"

#include <sqlite3.h>

namespace store {

// The base is initialised before the members, so describe() reads message and path before they are
// moved from.
StoreError::StoreError(Kind kind, QString message, int sqliteCode, QString path)
    : DescribedError(describe(kind, message, sqliteCode, path)), m_kind(kind), m_message(std::move(message)),
      m_sqliteCode(sqliteCode), m_path(std::move(path))
{
}

QString StoreError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Open:
        return QStringLiteral("The journal store could not be opened");
    case Kind::NotAStore:
        return QStringLiteral("The file is not a journal store of this program");
    case Kind::NewerVersion:
        return QStringLiteral("The journal store was written by a newer version of this program");
    case Kind::NoMigration:
        return QStringLiteral("The journal store has a version this program cannot upgrade");
    case Kind::Migration:
        return QStringLiteral("The journal store could not be upgraded");
    case Kind::Fetch:
        return QStringLiteral("Reading the journal store failed");
    case Kind::Save:
        return QStringLiteral("Saving to the journal store failed");
    case Kind::InvalidSchema:
        return QStringLiteral("The store schema is invalid");
    case Kind::InvalidRequest:
        return QStringLiteral("Invalid store request");
    }
    return {};
}

// Optional parts are left out when empty. Kind Save with message "m", code 13 and path "p" gives
// "Saving to the journal store failed: m (SQLite error 13: database or disk is full) [p]".
QString StoreError::describe(Kind kind, const QString& message, int sqliteCode, const QString& path)
{
    QString text = kindName(kind) + QStringLiteral(": ") + message;
    // Zero is SQLite's code for success, so here it means that the error has no SQLite cause to
    // report.
    if (sqliteCode != 0)
        text += QStringLiteral(" (SQLite error %1: %2)")
                    .arg(sqliteCode)
                    .arg(QString::fromUtf8(sqlite3_errstr(sqliteCode)));
    if (!path.isEmpty())
        text += QStringLiteral(" [%1]").arg(path);
    return text;
}

} // namespace store
