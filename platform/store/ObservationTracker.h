#pragma once

#include <QObject>
#include <QSet>
#include <utility>

namespace store {

class Record;

// Tells a view or a computed value when something it read is about to change and when it has
// changed. While a tracker is active, every property read of every record is remembered as (record,
// property); a later write to any of them (also of an unchanged value) emits willChange() before the
// new value is in place, then changed() once and forgets them all, so the owner re-reads inside a
// new tracking pass. Trackers nest: the innermost active one records. A record read by a tracker
// that still waits is kept by its context. Main thread only, like every record access.
class ObservationTracker : public QObject {
    Q_OBJECT
public:
    explicit ObservationTracker(QObject* parent = nullptr);
    ~ObservationTracker() override;

    void start();
    void stop();
    bool isTracking() const;

    // Runs work with this tracker active and returns its result.
    template <typename Work> auto track(Work&& work)
    {
        struct Scope {
            ObservationTracker* tracker;
            ~Scope() { tracker->stop(); }
        } scope{this};
        start();
        return std::forward<Work>(work)();
    }

    // Drops what was recorded without firing.
    void reset();

signals:
    // Before the write: the old value still reads.
    void willChange();
    void changed();

private:
    friend class Observation;
    void fire();

    QSet<std::pair<const Record*, int>> m_observed;
    bool m_tracking = false;
    ObservationTracker* m_outer = nullptr;
};

// The registrar every record reports to. Internal to the store: records call access() on each read,
// willChange() before each write and didChange() after it.
class Observation {
public:
    static void access(const Record* record, int property);
    static void willChange(const Record* record, int property);
    static void didChange(const Record* record, int property);
    static void forget(const Record* record);
    static bool isTracking();
};

} // namespace store
