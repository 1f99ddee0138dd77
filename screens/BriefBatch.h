#pragma once

#include "model/TodoItem.h"
#include "platform/store/Held.h"
#include "platform/tasks/Task.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Entry;
class MacAICache;
class MacAppState;

namespace store {
class Context;
}

// Builds the briefs of a list of to-dos one after another, for "Build out all". It belongs to the
// application, not to the screen that started it: leaving Home does not stop a batch, and a Home
// shown again meanwhile sees it running, so no second batch asks for the same briefs. One batch at a
// time in the application.
//
// Each to-do is marked in the cache's `building` set while its request runs, so every build button
// for it reads busy. A to-do whose brief is cached by the time the batch reaches it, or that another
// build is already working on, or that was deleted meanwhile, is skipped. At the end the window's
// notice says how many briefs were built and how many failed.
class BriefBatch : public QObject {
    Q_OBJECT

public:
    explicit BriefBatch(MacAICache& cache, QObject* parent = nullptr);

    // The one batch runner of the process, over the shared cache; created on first use.
    static BriefBatch& shared();

    bool running() const { return m_running; }

    // Starts building the briefs of `work`, in its order, with the newest entry of `context` at each
    // request. False, and nothing started, while a batch runs. The caller checks that the assistant
    // is available.
    bool start(store::Context& context, MacAppState& state, const QList<TodoItem*>& work);

signals:
    void runningChanged();
    // The batch ended with `notice` shown (tests wait for it).
    void finished(const QString& notice);

private:
    void next();
    void finish();
    Entry* newestEntry() const;

    MacAICache& m_cache;
    bool m_running = false;
    QPointer<store::Context> m_context;
    QPointer<MacAppState> m_state;
    QList<store::Held<TodoItem>> m_work;
    qsizetype m_next = 0;
    int m_built = 0;
    int m_failed = 0;
    Task m_request;
};
