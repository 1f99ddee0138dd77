/*
 * Keeps one process-wide hook that check() asks for a result code, 0 when none is set. A scoped
 * fault replaces whatever hook is installed and leaves none behind, so scopes do not nest.
 */
#include "platform/store/StoreFaults.h"

namespace store {

namespace {
StoreFaults::StatementHook& hook()
{
    static StoreFaults::StatementHook instance;
    return instance;
}
} // namespace

void StoreFaults::setStatementHook(StatementHook h)
{
    hook() = std::move(h);
}

int StoreFaults::check(const QByteArray& sql)
{
    const auto& h = hook();
    return h ? h(sql) : 0;
}

ScopedStatementFault::ScopedStatementFault(const QString& pattern, int code, int skip)
    : m_hits(std::make_shared<int>(0))
{
    const QRegularExpression regex(pattern);
    auto seen = std::make_shared<int>(0);
    auto hits = m_hits;
    StoreFaults::setStatementHook([regex, code, skip, seen, hits](const QByteArray& sql) {
        if (!regex.match(QString::fromUtf8(sql)).hasMatch())
            return 0;
        // With skip 2 the first two matches see 0 and 1 and run; the third sees 2 and fails, as do
        // later ones. Only failed statements count as hits.
        if ((*seen)++ < skip)
            return 0;
        ++*hits;
        return code;
    });
}

ScopedStatementFault::~ScopedStatementFault()
{
    StoreFaults::clear();
}

} // namespace store
