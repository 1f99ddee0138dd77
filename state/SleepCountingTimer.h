#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

// A single-shot timer on the clock that keeps counting while the machine sleeps. A QTimer counts
// only time awake, so a deadline that falls during sleep would still be the rest of its wait away
// after waking; this one fires as soon as the machine wakes. Main thread.
class SleepCountingTimer : public QObject {
    Q_OBJECT
public:
    explicit SleepCountingTimer(QObject* parent = nullptr);
    ~SleepCountingTimer() override;

    // Milliseconds on that clock.
    static qint64 now();
    // Fires timeout() once when now() reaches `deadline`; a deadline already past fires on the next
    // event-loop turn.
    void startAt(qint64 deadline);
    void stop();
    bool isActive() const { return m_active; }

    // Moves the clock on by `ms` as a sleep of that length would, for every timer: what tests use
    // to put the machine to sleep.
    static void advanceForTesting(qint64 ms);

signals:
    void timeout();

private:
    void arm();
    void fire();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_fallback = nullptr; // where the kernel offers no such timer
    qint64 m_deadline = 0;
    bool m_active = false;
};
