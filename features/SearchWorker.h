#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace store {
class Context;
}

// The search index's own thread: a context of its own over the store, where the index's memory is
// read, passes bring the index up to date and questions search it, so that none of it holds up the
// main thread. Its work runs in the order it was posted, so a question posted after a pass waits for
// it. Passes are planned and finished on the main context, whose changes say what each catches up
// with: one starts with start(), after every save of the main context that changed the journal, and
// before every question (catchUp()). The index's memory is kept in a file of the cache folder
// (SearchMemoryFile), read instead of the store at the next start when it is still the store's, and
// written on the thread after a pass, at most once a minute. One per main context, owned by it; made and used
// on the main thread, which the context's end waits for the thread to leave (a pass under way stops between
// two entries, its unsaved work left for the next run).
class SearchWorker : public QObject {
    Q_OBJECT
public:
    // Work for the worker's context; nullptr when it could not be opened.
    using Job = std::function<void(store::Context* context)>;

    // The worker of the main context, made (not started) at the first call.
    static SearchWorker& of(store::Context& main);
    ~SearchWorker() override;

    // Starts the thread, once, and the first pass.
    void start();
    // Starts the thread if needed, and a pass when the journal changed since the last one and the main
    // context has nothing unsaved (a pass reads the journal as saved; a later save starts another).
    void catchUp();
    // Runs `job` on the thread after everything posted before it. A job dropped unrun (the worker
    // ending) is destroyed on the thread. Starts the thread if needed.
    void post(Job job);

    // Whether a pass was planned and has not ended yet.
    bool passing() const { return m_passes > 0; }

signals:
    // On the main thread, when a pass has ended: `saved` when the index caught up.
    void passEnded(bool saved);

private:
    explicit SearchWorker(store::Context& main);
    void ensureThread();
    // After a pass that saved: writes the memory's file soon, unless it is in step with it.
    void scheduleFileWrite();
    void writeFile();
    void loop(std::function<std::unique_ptr<store::Context>()> open);

    store::Context& m_main;
    int m_passes = 0;
    bool m_retry = false; // the last pass was not saved
    QString m_file;       // where the memory is kept; empty for none
    QTimer m_fileTimer;
    bool m_fileChecked = false; // the file was brought in step once in this run

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
