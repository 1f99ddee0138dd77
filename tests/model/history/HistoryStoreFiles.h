#pragma once

// Reading store files below the store layer, with SQLite itself: the schema text a file holds, a
// canonical dump of its rows, and its bytes.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

inline QString historyFixture(const QString& name)
{
    return QDir(QStringLiteral(QUORVEL_HISTORY_FIXTURES)).filePath(name);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The store file and its companions, as they are on disk.
inline QList<QByteArray> storeFiles(const QString& path)
{
    return {fileBytes(path), fileBytes(path + QStringLiteral("-wal")),
            fileBytes(path + QStringLiteral("-shm"))};
}

class SqliteFile {
public:
    explicit SqliteFile(const QString& path, bool create = false)
    {
        const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Runs a script; returns SQLite's message on failure, an empty text on success.
    QString exec(const QByteArray& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK)
            return {};
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        return text;
    }

    // Each row as its columns joined by "|", text as stored, blobs in hex, NULL as "NULL".
    QStringList rows(const QByteArray& sql)
    {
        QStringList result;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), sqlite3_errmsg(m_db));
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL:
                    columns.append(QStringLiteral("NULL"));
                    break;
                case SQLITE_BLOB:
                    columns.append(
                        QString::fromLatin1(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                                       sqlite3_column_bytes(st, c))
                                                .toHex()));
                    break;
                default:
                    columns.append(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
                }
            }
            result.append(columns.join(QLatin1Char('|')));
        }
        sqlite3_finalize(st);
        return result;
    }

    // The statements that made the file's tables and indexes, in the order they were made.
    QString schemaText()
    {
        QString text;
        for (const QString& sql : rows("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"))
            text += sql + QStringLiteral(";\n");
        return text;
    }

    // Every row of every table, tables by name and rows by key.
    QStringList dump()
    {
        QStringList lines;
        for (const QString& table : rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name != "
                                         "'sqlite_sequence' ORDER BY name")) {
            lines.append(QStringLiteral("# ") + table);
            const QString order = table.startsWith(QLatin1String("_quorvel")) ? QStringLiteral("name")
                                                                              : QStringLiteral("\"_key\"");
            lines.append(rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, order).toUtf8()));
        }
        return lines;
    }

    // The file's values by column: property -> value, for the rows of one table, by key.
    QStringList column(const QString& table, const QString& column)
    {
        return rows(
            QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY \"_key\"").arg(column, table).toUtf8());
    }

private:
    sqlite3* m_db = nullptr;
};
