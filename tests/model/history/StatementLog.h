#pragma once

#include "platform/store/StoreFaults.h"

#include <QRegularExpression>
#include <QStringList>

// Records every statement the store runs while in scope and, when given a pattern, fails the matching
// ones after the first `skip` with an I/O error.
class StatementLog {
public:
    explicit StatementLog(const QString& failing = {}, int skip = 0)
    {
        const QRegularExpression fault(failing);
        store::StoreFaults::setStatementHook([this, fault, failing, skip](const QByteArray& sql) {
            const QString text = QString::fromUtf8(sql);
            m_statements.append(text);
            const bool matches = !failing.isEmpty() && fault.match(text).hasMatch();
            return matches && m_seen++ >= skip ? 10 /* SQLITE_IOERR */ : 0;
        });
    }
    ~StatementLog() { store::StoreFaults::clear(); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    int count(const QString& pattern) const
    {
        const QRegularExpression regex(pattern);
        return int(std::count_if(m_statements.begin(), m_statements.end(),
                                 [&](const QString& sql) { return regex.match(sql).hasMatch(); }));
    }

private:
    QStringList m_statements;
    int m_seen = 0;
};
