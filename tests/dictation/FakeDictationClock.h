/*
 * Gives the code under test a wall time, a steady time and delayed calls that move only by hand.
 * The functions handed out by clock() share one State with this object, so advance() and setNow()
 * show through in them at once. Delayed calls wait in that State and run inside advance(), on the
 * caller's stack.
 */
#pragma once

#include "dictation/DictationClock.h"

#include <QPointer>
#include <algorithm>
#include <memory>
#include <vector>

// A clock that moves only when the test says so; delayed calls run as it passes their time.
class FakeDictationClock {
public:
    explicit FakeDictationClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 30)))
        : m_state(std::make_shared<State>())
    {
        m_state->wall = start;
    }

    DictationClock clock() const
    {
        // Each function holds the State itself, so a DictationClock stays usable after this object
        // is gone.
        return {
            [state = m_state] { return state->wall; }, [state = m_state] { return state->steady; },
            [state = m_state](std::chrono::milliseconds delay, QObject* context, std::function<void()> then) {
                state->pending.push_back({state->steady + delay, state->order++, context, std::move(then)});
            }};
    }

    QDateTime now() const { return m_state->wall; }
    // Moves the wall time alone, as when a user sets the clock; due times follow the steady time
    // and stay put.
    void setNow(const QDateTime& wall) { m_state->wall = wall; }
    std::size_t pendingCalls() const { return m_state->pending.size(); }

    // Moves both clocks forward, running each delayed call that falls due, in time order.
    void advance(std::chrono::milliseconds by)
    {
        const auto end = m_state->steady + by;
        // The queue is searched afresh each round, since a call may add another. With
        // advance(10s), a call at 300 ms that asks for 300 ms more has its follow-up run at 600
        // ms.
        for (;;) {
            auto& pending = m_state->pending;
            auto next = std::min_element(pending.begin(), pending.end(), [](const Call& a, const Call& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next == pending.end() || next->due > end)
                break;
            // Taken out before it runs, because the call may grow the vector and invalidate the
            // iterator.
            Call call = std::move(*next);
            pending.erase(next);
            moveTo(call.due);
            // A call whose context was destroyed is dropped, though time still moves to its due
            // moment.
            if (call.context)
                call.then();
        }
        moveTo(end);
    }

private:
    struct Call {
        std::chrono::steady_clock::time_point due;
        int order;
        QPointer<QObject> context;
        std::function<void()> then;
    };
    struct State {
        QDateTime wall;
        std::chrono::steady_clock::time_point steady{};
        std::vector<Call> pending;
        int order = 0;
    };

    void moveTo(std::chrono::steady_clock::time_point at)
    {
        // A due time already reached must not turn the clocks back.
        if (at <= m_state->steady)
            return;
        m_state->wall = m_state->wall.addMSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(at - m_state->steady).count());
        m_state->steady = at;
    }

    std::shared_ptr<State> m_state;
};
