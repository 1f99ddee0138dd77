#pragma once

#include "platform/store/Held.h"
#include "platform/store/LiveQuery.h"
#include "screens/logic/CoreStats.h"
#include "screens/logic/PeopleLoops.h"
#include "screens/logic/ProjectRows.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <optional>

class BriefPanel;
class Entity;
class Entry;
class Greeting;
class LifeCore;
class MacAppState;
class OwnerSorting;
class PeopleLoopsPanel;
class QScrollArea;
class ProjectsPanel;
class Signal;
class SleepCountingTimer;
class TaskQueuePanel;
class ThisMorningPanel;
class TodoItem;

// The Home space, "Command centre": projects and the newest entry on the left, the greeting, the
// statistics and the selected to-do's brief in the middle, today's task queue and people and loops
// on the right. It owns the live queries every home panel draws from, the to-do the person picked
// and the set of to-dos whose brief was handed over; the panels show, the space decides.
//
// Everything shown is worked out when the journal changes or the day turns, never while painting.
// The entries, closed days and to-dos are read without keeping their records (a journal of years
// holds megabytes of them); only the newest entry, while it is the newest, and the to-dos of today
// and later are held.
// While shown, it keeps the owners of the open to-dos of today and later sorted, asking again when
// today's list changes.
class CommandCentreView : public QWidget {
    Q_OBJECT

public:
    CommandCentreView(store::Context& context, MacAppState& state, QWidget* parent = nullptr);
    ~CommandCentreView() override;

    static constexpr int kSideWidth = 362;

    // Today's to-dos in queue order, and the one the queue and the brief panel show as selected.
    QList<TodoItem*> todayTodos() const;
    TodoItem* selectedTodo() const;
    const CoreStats& stats() const { return m_stats; }
    QString greetingSubtitle() const { return m_subtitle; }
    const QSet<QString>& briefsSent() const { return m_sent; }

    // The queue's actions, by to-do id: an id not among today's to-dos does nothing.
    void select(const QUuid& id);
    // Ticks the to-do done, or open again, and saves; a failed save puts it back and says so.
    void toggle(const QUuid& id);
    // The day's open to-dos on the clipboard as one prompt.
    void copyDay();
    // Has the assistant build every missing brief of today's open to-dos it can take on.
    void buildAll();
    // Records a hand-over reported by the brief panel.
    void markSent(const QUuid& id);

    TaskQueuePanel* taskQueue() const { return m_queue; }
    BriefPanel* briefPanel() const { return m_brief; }
    LifeCore* lifeCore() const { return m_core; }
    QScrollArea* scrollArea() const { return m_scroll; }
    Greeting* greeting() const { return m_greeting; }
    ProjectsPanel* projectsPanel() const { return m_projects; }
    ThisMorningPanel* morningPanel() const { return m_morning; }
    PeopleLoopsPanel* peopleLoopsPanel() const { return m_people; }
    OwnerSorting* ownerSorting() const { return m_sorting; }

private:
    void schedule(bool stats);
    void refresh();
    // Throws store::StoreError when the journal cannot be read (building the space fails with it).
    void refreshStats();
    void refreshStatsOrKeep();
    void journalTouched(const store::Record* record);
    // m_fromToday, without any deleted since it was read.
    QList<TodoItem*> fromToday() const;
    // The newest proposed loops and the newest parked ones due by now, as many of each as the panel
    // lists, read from the store (in no order).
    QList<Signal*> loopCandidates() const;
    void followDayTurn();
    QSet<QString> readSent() const;

    store::Context& m_context;
    MacAppState& m_state;
    // The to-dos dated today or later, in queue order, and what the projects panel counts of the
    // to-dos that have a project: a journal of years holds thousands of to-dos, read, not kept.
    QList<store::Held<TodoItem>> m_fromToday;
    QList<ProjectTodo> m_projectTodos;
    QHash<qint64, qint64> m_projectDone;
    store::Query<Entity> m_entities;

    // Who was mentioned last, read again after a mention or an entry changed.
    store::Held<Entry> m_newest;
    std::optional<QUuid> m_selectedID;
    QSet<QString> m_sent;
    CoreStats m_stats;
    QString m_subtitle;
    bool m_pending = false;
    bool m_statsPending = false;

    ProjectsPanel* m_projects;
    ThisMorningPanel* m_morning;
    Greeting* m_greeting;
    LifeCore* m_core;
    QScrollArea* m_scroll;
    BriefPanel* m_brief;
    TaskQueuePanel* m_queue;
    PeopleLoopsPanel* m_people;
    OwnerSorting* m_sorting;
    SleepCountingTimer* m_dayTurn;
};
