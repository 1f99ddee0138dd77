#include "screens/CommandCentreView.h"

#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "features/TaskBrief.h"
#include "features/TaskOwner.h"
#include "kit/BleedLayout.h"
#include "kit/ClearScroll.h"
#include "kit/HUDPanel.h"
#include "model/DayRecord.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/Signal.h"
#include "model/Tag.h"
#include "model/TodoItem.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"
#include "platform/store/StoreError.h"
#include "screens/BriefBatch.h"
#include "screens/BriefPanel.h"
#include "screens/Greeting.h"
#include "screens/LifeCore.h"
#include "screens/OwnerSorting.h"
#include "screens/PeopleLoopsPanel.h"
#include "screens/ProjectsPanel.h"
#include "screens/ScreenSave.h"
#include "screens/TaskQueuePanel.h"
#include "screens/ThisMorningPanel.h"
#include "screens/logic/BriefBatchPlan.h"
#include "screens/logic/CommandCentre.h"
#include "screens/logic/DayList.h"
#include "screens/logic/HomeJournal.h"
#include "screens/logic/HomeStatistics.h"
#include "screens/logic/HomeStatisticsWorker.h"
#include "screens/logic/NameOrder.h"
#include "state/MacAppState.h"
#include "state/SleepCountingTimer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kCommandCentreViewColumnSpacing = 30;
constexpr int kCommandCentreViewSideSpacing = 16;
constexpr int kCentreSpacing = 14;

const QString kCommandCentreViewPairFirst = QStringLiteral("Pair with your iPhone to build briefs");

QDateTime now()
{
    return QDateTime::currentDateTime();
}

TaskOwner ownerOf(const TodoItem& todo)
{
    return TaskOwner::of(todo);
}

// The three columns. Heights that follow widths (the brief's wrapped texts) are laid out inside each
// column, but the scroll area is not told of them: it would hold the columns at their preferred
// height, and only their minimum must not be squeezed.
class ColumnsLayout : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;
    bool hasHeightForWidth() const override { return false; }
};

// A side panel of the fixed column width, its glow spilling into the space around it.
BleedLayout* sidePanel(HUDPanel* panel)
{
    panel->setFixedWidth(CommandCentreView::kSideWidth + 2 * HUDPanel::bleed());
    return new BleedLayout(panel, HUDPanel::bleed());
}

} // namespace

CommandCentreView::CommandCentreView(store::Context& context, MacAppState& state, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state),
      m_entities(context, store::FetchDescriptor().sortedBy(QStringLiteral("name"))), m_sent(readSent())
{
    setObjectName(QStringLiteral("commandCentre"));

    m_projects = new ProjectsPanel(state);
    m_morning = new ThisMorningPanel(state);
    m_greeting = new Greeting;
    m_core = new LifeCore;
    m_core->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_brief = new BriefPanel(
        nullptr, nullptr, [this](const QUuid& id) { markSent(id); }, state);
    m_queue = new TaskQueuePanel;
    m_people = new PeopleLoopsPanel;

    // The columns never squeeze below what they need: when the window is too short for them even with
    // the core given way, the space scrolls.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // Like every list here it scrolls without a bar: the panels cut by the window's edge say there is more.
    m_scroll = clearScrollArea(false);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    auto* columns = new QWidget;
    auto* row = new ColumnsLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kCommandCentreViewColumnSpacing);

    auto* left = new QVBoxLayout;
    left->setSpacing(kCommandCentreViewSideSpacing);
    left->addLayout(sidePanel(m_projects));
    left->addLayout(sidePanel(m_morning));
    left->addStretch(1);
    row->addLayout(left);

    auto* centre = new QVBoxLayout;
    centre->setSpacing(kCentreSpacing);
    centre->addWidget(m_greeting);
    centre->addWidget(m_core, 1);
    centre->addLayout(new BleedLayout(m_brief, HUDPanel::bleed()));
    row->addLayout(centre, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(kCommandCentreViewSideSpacing);
    right->addLayout(sidePanel(m_queue), 1);
    right->addLayout(sidePanel(m_people));
    row->addLayout(right);
    m_scroll->setWidget(columns);
    // setWidget() makes the columns paint a background of their own; the backdrop shows through.
    columns->setAutoFillBackground(false);
    frame->addWidget(m_scroll);

    connect(m_queue, &TaskQueuePanel::selectRequested, this, &CommandCentreView::select);
    connect(m_queue, &TaskQueuePanel::toggleRequested, this, &CommandCentreView::toggle);
    connect(m_queue, &TaskQueuePanel::copyDayRequested, this, &CommandCentreView::copyDay);
    connect(m_queue, &TaskQueuePanel::buildAllRequested, this, &CommandCentreView::buildAll);

    connect(&context, &store::Context::recordInserted, this, &CommandCentreView::journalTouched);
    connect(&context, &store::Context::recordRemoved, this, &CommandCentreView::journalTouched);
    connect(&context, &store::Context::propertyChanged, this,
            [this](store::Record* record, int) { journalTouched(record); });
    connect(&m_entities, &store::LiveQuery::changed, this, [this] { schedule(false); });
    // Owner tags and the projects' assistant counts follow the verdicts.
    connect(&MacAICache::shared(), &MacAICache::ownersChanged, this, [this] { schedule(false); });
    BriefBatch& batch = BriefBatch::shared();
    connect(&batch, &BriefBatch::runningChanged, this,
            [this, &batch] { m_queue->setBuilding(batch.running()); });
    m_queue->setBuilding(batch.running());

    connect(&HomeStatisticsWorker::of(context), &HomeStatisticsWorker::lifetimeCounted, this, [this] {
        m_stats.lifetime = HomeStatisticsWorker::of(m_context).lifetime();
        m_core->setStats(m_stats);
    });
    connect(&HomeStatisticsWorker::of(context), &HomeStatisticsWorker::mentionsRead, this,
            [this] { schedule(false); });

    m_sorting = new OwnerSorting([this] { return CommandCentre::openFromToday(fromToday(), now()); }, this);

    m_dayTurn = new SleepCountingTimer(this);
    connect(m_dayTurn, &SleepCountingTimer::timeout, this, [this] {
        refreshStatsOrKeep();
        refresh();
        followDayTurn();
    });
    followDayTurn();

    refreshStats();
    refresh();
}

CommandCentreView::~CommandCentreView() = default;

QSet<QString> CommandCentreView::readSent() const
{
    const QStringList sent = UserDefaults::standard().stringList(TaskBrief::sentKey);
    return QSet<QString>(sent.begin(), sent.end());
}

QList<TodoItem*> CommandCentreView::todayTodos() const
{
    return CommandCentre::todayTodos(fromToday(), now());
}

TodoItem* CommandCentreView::selectedTodo() const
{
    return CommandCentre::selectedTodo(todayTodos(), m_selectedID);
}

void CommandCentreView::schedule(bool stats)
{
    m_statsPending = m_statsPending || stats;
    if (m_pending)
        return;
    m_pending = true;
    // One refresh after a burst of writes (a sync, a batch of edits) touching several queries.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        if (m_statsPending)
            refreshStatsOrKeep();
        refresh();
    });
}

void CommandCentreView::journalTouched(const store::Record* record)
{
    const QString& entity = record->entity().name;
    if (entity == Entry::entityDescription()->name || entity == DayRecord::entityDescription()->name ||
        entity == TodoItem::entityDescription()->name)
        schedule(true);
    else if (entity == Tag::entityDescription()->name || entity == Signal::entityDescription()->name)
        schedule(false);
}

QList<TodoItem*> CommandCentreView::fromToday() const
{
    QList<TodoItem*> todos;
    todos.reserve(m_fromToday.size());
    for (TodoItem* todo : m_fromToday) {
        if (!todo->isDeleted())
            todos.append(todo);
    }
    return todos;
}

void CommandCentreView::refreshStats()
{
    m_statsPending = false;
    const QDateTime current = now();
    HomeJournal journal = HomeJournal::readKept(m_context, current);
    QList<store::Held<TodoItem>> fromToday;
    fromToday.reserve(journal.fromToday.size());
    for (qint64 key : std::as_const(journal.fromToday)) {
        if (TodoItem* todo = m_context.record<TodoItem>(key))
            fromToday.append(todo);
    }
    // Queue order: by sort order, ties in key order, as a fetch sorted by it lists them.
    std::stable_sort(fromToday.begin(), fromToday.end(),
                     [](const store::Held<TodoItem>& a, const store::Held<TodoItem>& b) {
                         return a->sortOrder() < b->sortOrder();
                     });
    m_fromToday = std::move(fromToday);
    m_projectTodos = std::move(journal.projectTodos);
    m_projectDone = std::move(journal.projectDone);
    m_newest = journal.newestEntry ? m_context.record<Entry>(*journal.newestEntry) : nullptr;
    // Today's and this week's figures from what was read of them; the hand-overs and the completions
    // of all time from the store, the latter when its count comes.
    m_stats = HomeStatistics::coreStats(journal.entryDays, journal.todos, journal.closedDays, {}, current);
    m_stats.withClaude = HomeJournal::withClaude(m_context, m_sent);
    m_stats.lifetime = HomeStatisticsWorker::of(m_context).lifetime();
    m_subtitle = HomeStatistics::greetingSubtitle(m_stats, m_newest ? m_newest->title() : QString());
    m_core->setStats(m_stats);
    m_greeting->setSubtitle(m_subtitle);
}

void CommandCentreView::refreshStatsOrKeep()
{
    try {
        refreshStats();
    } catch (const store::StoreError& error) {
        // From the event loop (a write, the day turning): what shows stays rather than the error escaping.
        qCWarning(logStore).noquote() << "the home statistics could not be read:" << error.description();
    }
}

void CommandCentreView::refresh()
{
    const QList<TodoItem*> today = todayTodos();
    Entry* newest = m_newest.get();
    const QList<Entity*> entities = NameOrder::sorted(m_entities.results());
    TodoItem* selected = CommandCentre::selectedTodo(today, m_selectedID);

    m_projects->setData(CommandCentre::ofKind(entities, QStringLiteral("project")), m_projectTodos,
                        m_projectDone);
    m_morning->setEntry(newest);
    m_brief->setTodo(selected, newest);
    m_queue->setItems(today, selected ? std::optional<QUuid>(selected->id()) : std::nullopt,
                      [](const TodoItem& todo) { return TaskOwner::of(todo).rawValue(); });
    // The people come once their last mentions are read (off the main thread over a journal of years):
    // until then only the loops show, never people in an order that may be wrong.
    const std::optional<HomeStatisticsWorker::Mentions> mentions =
        HomeStatisticsWorker::of(m_context).lastMentions();
    const HomeStatisticsWorker::Mentions none;
    m_people->setData(mentions ? CommandCentre::ofKind(entities, QStringLiteral("person")) : QList<Entity*>{},
                      CommandCentre::openLoops(loopCandidates(), now()), mentions ? &*mentions : &none,
                      mentions.has_value());
    m_sorting->setKey(CommandCentre::idsOf(today));
}

QList<Signal*> CommandCentreView::loopCandidates() const
{
    // Only signals that can be open loops, found through the index on their status and creation: done,
    // dismissed and parked ones pile up over the years, and only the rows listed are read.
    try {
        return CommandCentre::loopCandidates(m_context, now(), PeopleLoops::kLoopsShown);
    } catch (const store::StoreError& error) {
        qCWarning(logStore).noquote() << "the open loops could not be read:" << error.description();
        return {};
    }
}

void CommandCentreView::followDayTurn()
{
    // A second past midnight, so that the new day has surely begun by the local clock.
    const QDateTime current = now();
    const qint64 wait = qMax<qint64>(0, current.msecsTo(startOfLocalDay(current.addDays(1)))) + 1000;
    m_dayTurn->startAt(SleepCountingTimer::now() + wait);
}

void CommandCentreView::select(const QUuid& id)
{
    const QList<TodoItem*> today = todayTodos();
    const bool known =
        std::any_of(today.begin(), today.end(), [&](TodoItem* todo) { return todo->id() == id; });
    if (!known)
        return;
    m_selectedID = id;
    refresh();
}

void CommandCentreView::toggle(const QUuid& id)
{
    for (TodoItem* todo : todayTodos()) {
        if (todo->id() != id)
            continue;
        const std::optional<QDateTime> before = todo->completedAt();
        todo->setCompletedAt(before ? std::nullopt : std::optional<QDateTime>(now()));
        ScreenSave::saveOrFlash(m_context, m_state, [todo, before] { todo->setCompletedAt(before); });
        return;
    }
}

void CommandCentreView::copyDay()
{
    QGuiApplication::clipboard()->setText(DayList::text(todayTodos(), ownerOf));
}

void CommandCentreView::buildAll()
{
    if (!MacAI::isAvailable()) {
        m_state.setShowSettings(true);
        m_state.flash(kCommandCentreViewPairFirst);
        return;
    }
    BriefBatch& batch = BriefBatch::shared();
    if (batch.running())
        return;
    batch.start(m_context, m_state, BriefBatchPlan::workList(todayTodos(), ownerOf));
}

void CommandCentreView::markSent(const QUuid& id)
{
    TaskBrief::markSent(id);
    m_sent = readSent();
    refreshStatsOrKeep();
}
