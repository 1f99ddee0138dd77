#pragma once

#include "platform/tasks/Task.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <functional>

class TodoItem;

// Keeps the assistant's owner verdicts current while a space is shown. The space hands it a key,
// the ordered ids of the to-dos it lists; whenever the key changes (the first key included) the
// running request is cut and a new run starts once the key has been still for `debounce`, so a
// burst of edits or filter clicks sends one request. A run asks `openTodos` which to-dos to send,
// makes no request while the assistant is unavailable and drops every error. Destroying the sorter
// cuts its request.
//
//     m_sorting = new OwnerSorting([this] { return openTodosFromToday(); }, this);
//     m_sorting->setKey(idsOf(todayList));
class OwnerSorting : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds debounce{300};

    OwnerSorting(std::function<QList<TodoItem*>()> openTodos, QObject* parent = nullptr);

    void setKey(const QList<QUuid>& ids);
    QList<QUuid> key() const { return m_key; }

    bool isPending() const { return m_timer.isActive(); } // a run is waiting out the debounce
    bool isRunning() const { return m_run.isActive(); }   // a request is on its way

signals:
    void runFinished(); // a run ended: answered, failed or skipped (tests wait for it)

private:
    void start();

    std::function<QList<TodoItem*>()> m_openTodos;
    QList<QUuid> m_key;
    bool m_hasKey = false;
    QTimer m_timer;
    Task m_run;
};
