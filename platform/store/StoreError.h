#pragma once

#include "platform/core/DescribedError.h"

#include <QString>

namespace store {

// Every failure of the store (opening, migrating, fetching, saving) is thrown as this type. The
// failure screen shows description(), so it carries everything a person or a bug report needs:
// what went wrong, SQLite's own code and text, and which file.
class StoreError : public DescribedError {
public:
    enum class Kind {
        Open,         // the file could not be opened or created
        NotAStore,    // the file is not a store of this program (foreign or damaged)
        NewerVersion, // written by a newer build than this one knows
        NoMigration,  // the stored version has no path to the current schema
        Migration,    // a stage failed; the file is left as it was
        Fetch,
        Save,
        InvalidSchema,  // a schema description contradicts itself (a programming error)
        InvalidRequest, // a fetch or write names a property that does not exist or has another type
    };

    StoreError(Kind kind, QString message, int sqliteCode = 0, QString path = {});

    Kind kind() const { return m_kind; }
    int sqliteCode() const { return m_sqliteCode; }
    QString message() const { return m_message; }
    QString path() const { return m_path; }

    static QString kindName(Kind kind);

private:
    static QString describe(Kind kind, const QString& message, int sqliteCode, const QString& path);

    Kind m_kind;
    QString m_message;
    int m_sqliteCode;
    QString m_path;
};

} // namespace store
