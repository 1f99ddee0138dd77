/*
 * Works through a list of to-dos with one request in flight at a time. start() resets the counters
 * and calls next(), which passes over to-dos that need no brief, sends one request and returns;
 * that request's callback counts the outcome and calls next() again. When the list runs out or the
 * context is gone, finish() reports the counts.
 */
#include "screens/BriefBatch.h"

#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"
#include "platform/store/StoreError.h"
#include "screens/logic/BriefBatchPlan.h"
#include "state/MacAppState.h"

BriefBatch::BriefBatch(MacAICache& cache, QObject* parent) : QObject(parent), m_cache(cache) {}

BriefBatch& BriefBatch::shared()
{
    // Never deleted, so it lasts until the process ends.
    static BriefBatch* batch = new BriefBatch(MacAICache::shared());
    return *batch;
}

bool BriefBatch::start(store::Context& context, MacAppState& state, const QList<TodoItem*>& work)
{
    if (m_running)
        return false;
    m_context = &context;
    m_state = &state;
    m_work.clear();
    for (TodoItem* todo : work)
        m_work.append(store::Held<TodoItem>(todo));
    m_next = 0;
    m_built = 0;
    m_failed = 0;
    m_running = true;
    // Sent before next(), which may finish within this call if every to-do is skipped; listeners
    // then still hear the start before the end.
    emit runningChanged();
    next();
    return true;
}

void BriefBatch::next()
{
    while (m_context && m_next < m_work.size()) {
        TodoItem* todo = m_work[m_next++];
        if (todo->isDeleted() || !todo->context())
            continue;
        const QString key = MacAI::todoKey(todo->id());
        if (m_cache.briefs().contains(key) || m_cache.building().contains(key))
            continue;
        m_cache.insertBuilding(key);
        m_request =
            MacAI::brief(this, *todo, newestEntry(), [this, key](MacAI::Outcome<MacAI::Brief> outcome) {
                ++(outcome.ok() ? m_built : m_failed);
                m_cache.removeBuilding(key);
                next();
            });
        return;
    }
    finish();
}

Entry* BriefBatch::newestEntry() const
{
    // The brief takes the journal as it stands when its turn comes. Without it the brief is still
    // worth asking for, so a failed read only leaves the context out.
    try {
        return m_context->fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false))
            .value(0);
    } catch (const store::StoreError&) {
        return nullptr;
    }
}

void BriefBatch::finish()
{
    m_work.clear();
    // Cleared before the signals, so a slot handling them can start another batch.
    m_running = false;
    const QString notice = BriefBatchPlan::notice(m_built, m_failed);
    if (m_state)
        m_state->flash(notice);
    emit runningChanged();
    emit finished(notice);
}
