#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>

// Blocking work (HTTP, speech, waits) runs on a worker thread; its result comes back to a QObject
// on the main thread. A Task handle owns the work: destroying or cancelling it requests a stop, and
// from then on no result is delivered. The receiver going away has the same effect. Work that
// throws is logged and delivers nothing: an exception never leaves its worker thread, where it
// would end the program. Work that may fail returns its failure as part of its result.
//
// A handle that is dropped at once stops its work at once, hence [[nodiscard]].
class [[nodiscard]] Task {
public:
    Task() = default;
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    // Runs work(std::stop_token) -> T on a new thread, then deliver(T) on the receiver's (main)
    // thread unless the task was cancelled or the receiver destroyed first.
    template <typename Work, typename Deliver> static Task run(QObject* receiver, Work work, Deliver deliver);

    // Runs work(std::stop_token) with nothing to deliver.
    template <typename Work> static Task run(Work work);

    void cancel();
    bool isActive() const; // started, not cancelled, result not yet delivered
    std::stop_token stopToken() const;

    // Blocks until every worker thread started through Task has returned (for orderly shutdown
    // and tests). Returns false if some are still running after the timeout.
    static bool waitForAll(std::chrono::milliseconds timeout);

private:
    struct State {
        std::stop_source stop;
        std::atomic<bool> finished{false};
    };
    static void startThread(std::function<void()> body);
    // Runs body and says whether it returned; what it throws is logged and goes no further.
    template <typename Body> static bool completes(Body&& body) noexcept;
    static void logFailure(std::exception_ptr failure) noexcept;
    static void postToMainThread(std::function<void()> fn);

    std::shared_ptr<State> m_state;
};

// Sleeps on the monotonic clock. Returns true when the whole duration passed, false as soon as a
// stop is requested (within a few milliseconds).
bool sleepFor(std::stop_token token, std::chrono::nanoseconds duration);

template <typename Work, typename Deliver> Task Task::run(QObject* receiver, Work work, Deliver deliver)
{
    Task task;
    task.m_state = std::make_shared<State>();
    QPointer<QObject> target(receiver);
    startThread(
        [state = task.m_state, target, work = std::move(work), deliver = std::move(deliver)]() mutable {
            const std::stop_token token = state->stop.get_token();
            using Result = std::invoke_result_t<Work, std::stop_token>;
            if constexpr (std::is_void_v<Result>) {
                if (!completes([&] { work(token); })) {
                    state->finished = true;
                    return;
                }
                postToMainThread([state, target, deliver = std::move(deliver)]() mutable {
                    if (!target || state->stop.stop_requested())
                        return;
                    state->finished = true;
                    deliver();
                });
            } else {
                std::shared_ptr<Result> result;
                if (!completes([&] { result = std::make_shared<Result>(work(token)); })) {
                    state->finished = true;
                    return;
                }
                postToMainThread([state, target, result, deliver = std::move(deliver)]() mutable {
                    if (!target || state->stop.stop_requested())
                        return;
                    state->finished = true;
                    deliver(std::move(*result));
                });
            }
        });
    return task;
}

template <typename Work> Task Task::run(Work work)
{
    Task task;
    task.m_state = std::make_shared<State>();
    startThread([state = task.m_state, work = std::move(work)]() mutable {
        completes([&] { work(state->stop.get_token()); });
        state->finished = true;
    });
    return task;
}

template <typename Body> bool Task::completes(Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        logFailure(std::current_exception());
        return false;
    }
}
