/*
 * Keeps a fetched list current by listening to the context's change signals. A touch of the right
 * entity queues one refresh on the event loop; the refresh fetches again, swaps the list and then
 * emits changed(). Hold counts on the listed records move with each swap.
 */
#include "platform/store/LiveQuery.h"

#include "platform/log/Log.h"

namespace store {

LiveQuery::LiveQuery(Context& context, QString entity, FetchDescriptor descriptor, QObject* parent)
    : QObject(parent), m_context(&context), m_entity(std::move(entity)), m_descriptor(std::move(descriptor))
{
    connect(&context, &Context::propertyChanged, this, [this](Record* record, int) { touch(record); });
    connect(&context, &Context::recordInserted, this, &LiveQuery::touch);
    connect(&context, &Context::recordRemoved, this, &LiveQuery::touch);
    setRecords(context.fetch(m_entity, m_descriptor)); // a bad entity or predicate throws here, once
    // The predicate's record is held only once the fetch has succeeded, because a constructor that
    // throws runs no destructor to release it.
    if (Record* record = m_descriptor.predicateRecord; record && record->m_context == &context) {
        m_heldPredicate = record;
        ++record->m_holds;
    }
}

LiveQuery::~LiveQuery()
{
    hold(m_records, -1);
    hold({m_heldPredicate}, -1);
}

void LiveQuery::setRecords(QList<Record*> records)
{
    // New holds come before old releases, so a record in both lists never drops to zero holds in
    // between.
    hold(records, 1);
    hold(m_records, -1);
    m_records = std::move(records);
}

void LiveQuery::hold(const QList<Record*>& records, int delta)
{
    // Once the context is gone its records are too.
    if (!m_context)
        return;
    for (Record* record : records) {
        if (record && record->m_context == m_context)
            record->m_holds += delta;
    }
}

void LiveQuery::refresh()
{
    m_scheduled = false;
    evaluate();
    emit changed();
}

void LiveQuery::touch(Record* record)
{
    if (m_scheduled || record->entity().name != m_entity)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // An explicit refresh() clears the flag, so a refresh queued before it finds nothing
            // left to do.
            if (m_scheduled)
                refresh();
        },
        Qt::QueuedConnection);
}

void LiveQuery::evaluate()
{
    if (!m_context)
        return;
    try {
        setRecords(m_context->fetch(m_entity, m_descriptor));
    } catch (const StoreError& error) {
        // Runs from the event loop: keep the last results rather than let the error escape.
        qCWarning(logStore).noquote() << "a live query could not be refreshed:" << error.description();
    }
}

} // namespace store
