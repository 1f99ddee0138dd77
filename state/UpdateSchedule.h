#pragma once

#include "platform/tasks/Task.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class MacAppState;

// Keeps the state's update offer current for one window: a check at once, then another `interval`
// after each check ends, until stopped or destroyed. Each finished check replaces the offer (none
// when there is no newer release or the check failed); a check cut short by stop() or destruction
// leaves the offer alone, since the other windows still show it.
class UpdateSchedule : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval = std::chrono::hours(6);

    explicit UpdateSchedule(MacAppState* state, QObject* parent = nullptr);
    UpdateSchedule(MacAppState* state, std::chrono::milliseconds interval, QObject* parent = nullptr);

    // Starts the first check; does nothing while already running.
    void start();
    // Cancels the check in flight or the wait before the next one.
    void stop();
    bool isRunning() const { return m_running; }

private:
    void check();

    QPointer<MacAppState> m_state;
    QTimer m_wait;
    Task m_check;
    bool m_running = false;
};
