#pragma once

#include "platform/tasks/Task.h"
#include "state/UpdateCheck.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>

class MacAppState;

// Keeps the state's update offer current for one window: a check at once, then another `interval`
// after each check started, until stopped or destroyed. The next check is armed when a check starts,
// so nothing a check comes to (a failure, a hang, work that throws) ends the schedule. A check still
// running when the next is due is left to finish, unless it has run for giveUpAfter(): it is then
// cancelled and a new one starts. Each finished check replaces the offer (none when there is no newer
// release or the check failed); a check cut short leaves the offer alone, since the other windows
// still show it.
class UpdateSchedule : public QObject {
    Q_OBJECT
public:
    using Check = std::function<UpdateCheck::Result(std::stop_token)>;

    static constexpr std::chrono::milliseconds kInterval = std::chrono::hours(6);
    // Far past the check's own time-out: only a check that ignores it is given up.
    static constexpr std::chrono::milliseconds kGiveUpAfter = std::chrono::minutes(2);

    explicit UpdateSchedule(MacAppState* state, QObject* parent = nullptr);
    UpdateSchedule(MacAppState* state, std::chrono::milliseconds interval, QObject* parent = nullptr);

    // Seams for tests: what a check does (UpdateCheck::latest), and when a running one is given up.
    void setCheck(Check check) { m_checkWork = std::move(check); }
    void setGiveUpAfter(std::chrono::milliseconds after) { m_giveUpAfter = after; }

    // Starts the first check; does nothing while already running.
    void start();
    // Cancels the check in flight or the wait before the next one.
    void stop();
    bool isRunning() const { return m_running; }

private:
    void check();

    QPointer<MacAppState> m_state;
    QTimer m_wait;
    Check m_checkWork;
    std::chrono::milliseconds m_giveUpAfter = kGiveUpAfter;
    Task m_check;
    std::chrono::steady_clock::time_point m_checkStarted;
    bool m_running = false;
};
