#pragma once

#include "platform/store/StoreFaults.h"

#include <QRegularExpression>
#include <QStringList>

// Records every statement the store runs while in scope and, when given a pattern, fails the matching
// ones with an I/O error.
class StatementLog {
public:
    explicit StatementLog(const QString& failing = {})
    {
        const QRegularExpression fault(failing);
        store::StoreFaults::setStatementHook([this, fault, failing](const QByteArray& sql) {
            const QString text = QString::fromUtf8(sql);
            m_statements.append(text);
            return !failing.isEmpty() && fault.match(text).hasMatch() ? 10 /* SQLITE_IOERR */ : 0;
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
};
