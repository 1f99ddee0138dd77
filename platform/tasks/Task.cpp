/*
 * Runs each body on a detached thread of its own and counts the threads, so that waitForAll can
 * block until none is left. A handle and the closures built by run() share one State: its stop
 * source tells the work to end and keeps a queued result from being delivered. Results reach the
 * receiver through the application's event queue, while failures end in the log.
 */
#include "platform/tasks/Task.h"

#include "platform/log/Log.h"

#include <QMetaObject>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Counts live worker threads so that shutdown can wait for them instead of racing them.
struct WorkerCount {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

WorkerCount& workers()
{
    static auto* count = new WorkerCount; // never destroyed: workers may outlive static teardown
    return *count;
}

} // namespace

Task& Task::operator=(Task&& other) noexcept
{
    // The work being replaced is stopped first, as its handle is lost; the self check keeps an
    // assignment to itself from cancelling its own work.
    if (this != &other) {
        cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

Task::~Task()
{
    cancel();
}

void Task::cancel()
{
    // A default-constructed or moved-from handle has no state, so destroying it stops nothing.
    if (m_state)
        m_state->stop.request_stop();
}

bool Task::isActive() const
{
    return m_state && !m_state->stop.stop_requested() && !m_state->finished;
}

std::stop_token Task::stopToken() const
{
    return m_state ? m_state->stop.get_token() : std::stop_token{};
}

void Task::startThread(std::function<void()> body)
{
    auto& count = workers();
    {
        // Counted before the thread exists; counting inside it would let waitForAll see zero while
        // a worker is still starting.
        std::lock_guard lock(count.mutex);
        ++count.running;
    }
    std::thread([body = std::move(body)]() mutable {
        body();
        body = nullptr; // release captures before the count says we are done
        auto& workerCount = workers();
        std::lock_guard lock(workerCount.mutex);
        if (--workerCount.running == 0)
            workerCount.idle.notify_all();
    }).detach();
}

void Task::logFailure(std::exception_ptr failure) noexcept
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        qCWarning(logApp) << "A background task failed and delivers nothing:" << error.what();
    } catch (...) {
        qCWarning(logApp) << "A background task failed with an unknown exception and delivers nothing";
    }
}

void Task::postToMainThread(std::function<void()> fn)
{
    // Without an application object there is no event loop to deliver to, so the result is
    // dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool Task::waitForAll(std::chrono::milliseconds timeout)
{
    auto& count = workers();
    std::unique_lock lock(count.mutex);
    // Returns at once when nothing is running. True means the threads are done, not that their
    // queued results have been delivered.
    return count.idle.wait_for(lock, timeout, [&] { return count.running == 0; });
}

bool sleepFor(std::stop_token token, std::chrono::nanoseconds duration)
{
    // Nothing notifies this local pair and the predicate stays false, so only the timeout or a
    // stop ends the wait.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // condition_variable_any waits on steady_clock and wakes through a stop callback.
    wake.wait_for(lock, token, duration, [] { return false; });
    return !token.stop_requested();
}
