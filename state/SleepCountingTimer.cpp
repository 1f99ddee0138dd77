/*
 * Waits for deadlines on CLOCK_BOOTTIME, which runs on through suspend. A timerfd watched by a
 * socket notifier wakes the event loop, with a QTimer in its place when the timerfd cannot be
 * created; both end in fire. A shared offset and a list of active timers let the test clock jump
 * and re-arm those still waiting.
 */
#include "state/SleepCountingTimer.h"

#include <QList>
#include <QSocketNotifier>
#include <QTimer>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

qint64& offset()
{
    static qint64 ms = 0;
    return ms;
}

QList<SleepCountingTimer*>& activeTimers()
{
    static QList<SleepCountingTimer*> timers;
    return timers;
}

qint64 kernelNow()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

SleepCountingTimer::SleepCountingTimer(QObject* parent) : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            // Takes the expiration off the descriptor, which stays readable until then.
            [[maybe_unused]] const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
            fire();
        });
    } else {
        m_fallback = new QTimer(this);
        m_fallback->setSingleShot(true);
        m_fallback->setTimerType(Qt::PreciseTimer);
        connect(m_fallback, &QTimer::timeout, this, &SleepCountingTimer::fire);
    }
}

SleepCountingTimer::~SleepCountingTimer()
{
    activeTimers().removeAll(this);
    if (m_fd >= 0) {
        // Deleted here, not later with the other children, so that it never watches a closed
        // descriptor.
        delete m_notifier;
        ::close(m_fd);
    }
}

qint64 SleepCountingTimer::now()
{
    return kernelNow() + offset();
}

void SleepCountingTimer::startAt(qint64 deadline)
{
    m_deadline = deadline;
    m_active = true;
    // Restarting an active timer only replaces its deadline; it is listed once.
    if (!activeTimers().contains(this))
        activeTimers().append(this);
    arm();
}

void SleepCountingTimer::arm()
{
    // The kernel's clock lacks the test offset; never arm at 0, which would disarm.
    const qint64 at = std::max<qint64>(m_deadline - offset(), 1);
    if (m_fd >= 0) {
        itimerspec wake{};
        // 5250 ms becomes 5 s and 250000000 ns, as tv_nsec must stay below one second.
        wake.it_value.tv_sec = time_t(at / 1000);
        wake.it_value.tv_nsec = long(at % 1000) * 1000000;
        timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &wake, nullptr);
        m_notifier->setEnabled(true);
    } else {
        m_fallback->start(int(std::max<qint64>(at - kernelNow(), 0)));
    }
}

void SleepCountingTimer::stop()
{
    m_active = false;
    activeTimers().removeAll(this);
    if (m_fd >= 0) {
        // A zero it_value disarms the timerfd.
        itimerspec wake{};
        timerfd_settime(m_fd, 0, &wake, nullptr);
        m_notifier->setEnabled(false);
    } else {
        m_fallback->stop();
    }
}

void SleepCountingTimer::fire()
{
    if (!m_active)
        return;
    // Stopped before the signal goes out, so a slot may call startAt again and its new deadline
    // stands.
    stop();
    emit timeout();
}

void SleepCountingTimer::advanceForTesting(qint64 ms)
{
    offset() += ms;
    // With the offset now 4000, a deadline of 10000 is re-armed at kernel time 6000.
    for (SleepCountingTimer* timer : activeTimers())
        timer->arm();
}
