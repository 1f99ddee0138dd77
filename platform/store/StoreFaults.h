#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <functional>

namespace store {

// Fault seam for tests: a process-wide hook consulted before every SQL statement the store runs.
// When it returns an SQLite result code other than 0, the statement fails with that code as if
// SQLite had returned it, so a test can make a fetch, a save, a schema change or the open fail
// without touching file permissions.
class StoreFaults {
public:
    using StatementHook = std::function<int(const QByteArray& sql)>;

    static void setStatementHook(StatementHook hook);
    static void clear() { setStatementHook({}); }
    static int check(const QByteArray& sql);
};

// Fails the statements whose SQL matches pattern with code (SQLITE_IOERR by default) while in scope,
// after letting the first `skip` matches run.
class ScopedStatementFault {
public:
    explicit ScopedStatementFault(const QString& pattern, int code = 10 /* SQLITE_IOERR */, int skip = 0);
    ~ScopedStatementFault();
    ScopedStatementFault(const ScopedStatementFault&) = delete;
    ScopedStatementFault& operator=(const ScopedStatementFault&) = delete;

    int hits() const { return *m_hits; }

private:
    std::shared_ptr<int> m_hits;
};

} // namespace store
