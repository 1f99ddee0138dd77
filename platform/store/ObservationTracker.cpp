/*
 * Links property reads to the trackers that must hear of later writes, through one table per
 * thread keyed by record and property. access() files the innermost active tracker under the
 * property read; a write looks up that key, announces itself and then fires the trackers found.
 * The table, each tracker's own set and each record's watcher count mirror one another, so
 * access() and reset() change all three together.
 */
#include "platform/store/ObservationTracker.h"

#include "platform/store/Record.h"

#include <QHash>
#include <QList>
#include <QPointer>

namespace store {

namespace {

struct Registry {
    ObservationTracker* current = nullptr;
    QHash<std::pair<const Record*, int>, QList<ObservationTracker*>> observers;
};

Registry& registry()
{
    static thread_local Registry instance;
    return instance;
}

} // namespace

ObservationTracker::ObservationTracker(QObject* parent) : QObject(parent) {}

ObservationTracker::~ObservationTracker()
{
    if (m_tracking)
        stop();
    // Without this the table would keep a pointer to a destroyed tracker.
    reset();
}

void ObservationTracker::start()
{
    if (m_tracking)
        return;
    auto& r = registry();
    // Remembered so that stop() can hand recording back to the enclosing tracker.
    m_outer = r.current;
    r.current = this;
    m_tracking = true;
}

void ObservationTracker::stop()
{
    if (!m_tracking)
        return;
    auto& r = registry();
    if (r.current == this)
        r.current = m_outer;
    m_outer = nullptr;
    m_tracking = false;
}

bool ObservationTracker::isTracking() const
{
    return m_tracking;
}

void ObservationTracker::reset()
{
    auto& r = registry();
    for (const auto& key : std::as_const(m_observed)) {
        auto it = r.observers.find(key);
        if (it == r.observers.end())
            continue;
        if (it->removeAll(this) > 0)
            --key.first->m_watchers;
        if (it->isEmpty())
            r.observers.erase(it);
    }
    m_observed.clear();
}

void ObservationTracker::fire()
{
    // Forgetting first lets a slot of changed() start a new pass whose reads are kept.
    reset();
    emit changed();
}

void Observation::access(const Record* record, int property)
{
    auto& r = registry();
    ObservationTracker* tracker = r.current;
    if (!tracker)
        return;
    const auto key = std::make_pair(record, property);
    if (tracker->m_observed.contains(key))
        return;
    tracker->m_observed.insert(key);
    r.observers[key].append(tracker);
    record->m_flags |= Record::Observed;
    // Counts pairs of tracker and property, not trackers: one tracker reading two properties and
    // another reading one of them give 3.
    ++record->m_watchers;
}

void Observation::willChange(const Record* record, int property)
{
    if (!(record->m_flags & Record::Observed) || record->m_watchers == 0)
        return;
    auto& r = registry();
    const auto it = r.observers.constFind(std::make_pair(record, property));
    if (it == r.observers.constEnd())
        return;
    // A copy, since a slot may alter the table or delete a tracker, which its QPointer then shows
    // as null.
    QList<QPointer<ObservationTracker>> trackers;
    for (auto* tracker : *it)
        trackers.append(tracker);
    for (const auto& tracker : trackers) {
        if (tracker)
            emit tracker->willChange();
    }
}

void Observation::didChange(const Record* record, int property)
{
    if (!(record->m_flags & Record::Observed))
        return;
    auto& r = registry();
    const auto it = r.observers.constFind(std::make_pair(record, property));
    if (it == r.observers.constEnd())
        return;
    // Firing edits the table; a tracker may also be deleted by a slot of an earlier one.
    QList<QPointer<ObservationTracker>> trackers;
    for (auto* tracker : *it)
        trackers.append(tracker);
    for (const auto& tracker : trackers) {
        if (tracker)
            tracker->fire();
    }
}

// Has to run while the record still exists, since reset() writes to m_watchers through the keys
// that trackers hold. Each call scans the whole table.
void Observation::forget(const Record* record)
{
    auto& r = registry();
    for (auto it = r.observers.begin(); it != r.observers.end();) {
        if (it.key().first == record) {
            for (auto* tracker : std::as_const(*it))
                tracker->m_observed.remove(it.key());
            it = r.observers.erase(it);
        } else {
            ++it;
        }
    }
}

bool Observation::isTracking()
{
    return registry().current != nullptr;
}

} // namespace store
