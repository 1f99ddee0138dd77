#pragma once

#include "screens/logic/PeopleLoops.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace store {
class Context;
class Record;
} // namespace store

// What the home screen shows that needs all of the journal read, read on a thread of its own over a
// second connection to the store, so that a journal of years does not hold up the screen: completions
// of all time (every closed day's items and every to-do) and the last mention of every person and
// project (every tag and every entry's day). It reads the journal as saved, so a read starts only while
// the main context has nothing unsaved, and any change to what a value is read from drops the value
// (and stops a read of it under way): it never gives a value for a journal that has changed since.
// One per main context, owned by it; made and used on the main thread, and the context's end waits for
// a read under way to stop.
class HomeStatisticsWorker : public QObject {
    Q_OBJECT
public:
    using Mentions = QHash<qint64, PeopleLoops::LastMention>;

    // The worker of the main context, made at the first call.
    static HomeStatisticsWorker& of(store::Context& main);
    ~HomeStatisticsWorker() override;

    // The value for the journal as it stands when it is known; else nothing, and a read is started (at
    // the next save while the main context has unsaved changes).
    std::optional<int> lifetime();
    std::optional<Mentions> lastMentions();

signals:
    // On the main thread, when a value asked for has come.
    void lifetimeCounted();
    void mentionsRead();

private:
    // One value, the entities it is read from, and the read of it under way.
    struct Slot {
        QStringList entities;
        bool known = false;
        bool wanted = false;  // asked for while unknown
        bool running = false; // a thread is reading (or has read and is not yet joined)
        quint64 generation = 0;
        std::atomic<quint64> current{0}; // the generation a running read is for: it stops when this moves
        std::thread thread;
    };
    using Read = std::function<void(store::Context& context, const std::function<bool()>& going)>;

    explicit HomeStatisticsWorker(store::Context& main);
    void touched(const store::Record* record);
    void ask(Slot& slot);
    void startIfWanted(Slot& slot);
    void startAll();
    void finished(Slot& slot, quint64 generation, bool read);
    Read readerFor(Slot& slot);

    store::Context& m_main;
    Slot m_lifetimeSlot;
    Slot m_mentionsSlot;
    std::optional<int> m_lifetime;
    std::optional<Mentions> m_mentions;
    // Written on the thread that reads, taken on the main thread once the read has ended.
    std::optional<int> m_lifetimeRead;
    std::optional<Mentions> m_mentionsRead;
};
