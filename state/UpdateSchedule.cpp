/*
 * Repeats the update check for one window: each round arms the next wait, then starts a task whose
 * result goes to the shared state.
 */
#include "state/UpdateSchedule.h"

#include "state/MacAppState.h"

UpdateSchedule::UpdateSchedule(MacAppState* state, QObject* parent) : UpdateSchedule(state, kInterval, parent)
{
}

UpdateSchedule::UpdateSchedule(MacAppState* state, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_state(state),
      m_checkWork([](std::stop_token stop) { return UpdateCheck::latest(stop); })
{
    m_wait.setSingleShot(true);
    m_wait.setTimerType(Qt::PreciseTimer);
    m_wait.setInterval(interval);
    connect(&m_wait, &QTimer::timeout, this, &UpdateSchedule::check);
}

void UpdateSchedule::start()
{
    if (m_running)
        return;
    m_running = true;
    check();
}

void UpdateSchedule::stop()
{
    m_running = false;
    m_wait.stop();
    m_check.cancel();
}

void UpdateSchedule::check()
{
    if (!m_running)
        return;
    // Armed before the return below, so a skipped round still leads to another.
    m_wait.start();
    const auto now = std::chrono::steady_clock::now();
    // With the default times, a check still active at the next round has run for six hours, past
    // the two minutes allowed, and is replaced.
    if (m_check.isActive() && now - m_checkStarted < m_giveUpAfter)
        return; // a slow check is not stacked on; the next round looks again
    m_checkStarted = now;
    m_check = Task::run(this, m_checkWork, [this](UpdateCheck::Result result) {
        // m_state is a QPointer, so a result that arrives after the state is destroyed is dropped.
        if (!result.cancelled && m_state)
            m_state->setUpdate(std::move(result.latest));
    });
}
