/*
 * Turns key changes into classification requests: setKey() restarts the single-shot timer, its
 * timeout calls start(), and m_run holds the current request.
 */
#include "screens/OwnerSorting.h"

#include "features/MacAI.h"

OwnerSorting::OwnerSorting(std::function<QList<TodoItem*>()> openTodos, QObject* parent)
    : QObject(parent), m_openTodos(std::move(openTodos))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(debounce);
    connect(&m_timer, &QTimer::timeout, this, &OwnerSorting::start);
}

void OwnerSorting::setKey(const QList<QUuid>& ids)
{
    // Without the flag, an empty first key would equal the default m_key and start no run.
    if (m_hasKey && ids == m_key)
        return;
    m_hasKey = true;
    m_key = ids;
    m_run.cancel();
    m_timer.start();
}

void OwnerSorting::start()
{
    m_run.cancel();
    if (!MacAI::isAvailable()) {
        emit runFinished();
        return;
    }
    m_run =
        MacAI::classify(this, m_openTodos(), [this](std::optional<RequestFailure>) { emit runFinished(); });
}
