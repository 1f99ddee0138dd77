#include "state/UpdateSchedule.h"

#include "state/MacAppState.h"
#include "state/UpdateCheck.h"

UpdateSchedule::UpdateSchedule(MacAppState* state, QObject* parent) : UpdateSchedule(state, kInterval, parent)
{
}

UpdateSchedule::UpdateSchedule(MacAppState* state, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_state(state)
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
    m_check = Task::run(
        this, [](std::stop_token stop) { return UpdateCheck::latest(stop); },
        [this](UpdateCheck::Result result) {
            if (!result.cancelled && m_state)
                m_state->setUpdate(std::move(result.latest));
            if (m_running)
                m_wait.start();
        });
}
