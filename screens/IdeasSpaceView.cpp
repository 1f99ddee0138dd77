/*
 * Lays out a header and a card grid and keeps both in step with the store. The chips and the
 * search field change the filter or the text and list again at once, while store writes go through
 * one queued read. A listing hands the grid keys, not records. What a card asks for changes the
 * records first and then saves, passing along a closure that puts the former values back.
 */
#include "screens/IdeasSpaceView.h"

#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "model/Idea.h"
#include "model/TodoItem.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "screens/FilterChip.h"
#include "screens/IdeaBuildOutSheet.h"
#include "screens/IdeaGrid.h"
#include "screens/IdeaSearchField.h"
#include "screens/NewIdeaSheet.h"
#include "screens/ScreenSave.h"
#include "screens/SpaceSheet.h"
#include "screens/logic/IdeasSpace.h"
#include "screens/logic/IdeasSpaceReads.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

IdeasSpaceView::IdeasSpaceView(store::Context& context, MacAppState& state, QWidget& sheetHost,
                               QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state), m_sheet(new SpaceSheet(sheetHost, this))
{
    setObjectName(QStringLiteral("ideasSpace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* title = new SheetTitle(QStringLiteral("IDEAS"), displayFont(QStringLiteral("Rajdhani-Bold"), 34),
                                 Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 10);
    title->setObjectName(QStringLiteral("ideasTitle"));
    header->addLayout(new BleedLayout(title, title->glowPadding(), Qt::AlignLeft | Qt::AlignVCenter));
    m_count = SheetText::label({}, monoFont(11, 500), Theme::ink3());
    m_count->setObjectName(QStringLiteral("ideasCount"));
    m_count->setWordWrap(false);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    header->addStretch(1);
    // The two lists grow together, so chip i chooses filter i; setFilter() depends on that. The
    // click handler copies `status`, because it outlives this loop.
    const auto addChip = [&](std::optional<IdeaStatus> status) {
        auto* chip =
            new FilterChip(IdeasSpace::chipTitle(status), !status, [this, status] { setFilter(status); });
        m_chips.append(chip);
        m_chipFilters.append(status);
        header->addWidget(chip, 0, Qt::AlignVCenter);
    };
    // The chip without a status comes first and starts switched on, which matches `m_filter` being
    // empty at the start.
    addChip(std::nullopt);
    for (IdeaStatus status : allCases<IdeaStatus>())
        addChip(status);
    m_search = new IdeaSearchField;
    header->addWidget(m_search, 0, Qt::AlignVCenter);
    m_newIdea = new HUDButton(QStringLiteral("New idea"), true, Theme::cyan());
    m_newIdea->setObjectName(QStringLiteral("newIdeaButton"));
    m_newIdea->setSymbol(QStringLiteral("plus"));
    header->addLayout(new BleedLayout(m_newIdea, m_newIdea->buttonStyle().bleed(), Qt::AlignVCenter));
    column->addLayout(header);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("ideasScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new IdeaGrid(context, *m_scroll);
    // Has to follow the grid's construction: the grid makes itself the scroll area's widget there,
    // and QScrollArea::setWidget turns a widget's background fill on.
    m_grid->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    connect(m_search, &IdeaSearchField::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        showIdeas();
        m_grid->scrollToTop();
    });
    connect(m_newIdea, &QPushButton::clicked, this, &IdeasSpaceView::openNewIdea);
    connect(m_grid, &IdeaGrid::addTodo, this, [this](Idea* idea) { addTodo(*idea); });
    connect(m_grid, &IdeaGrid::snooze, this, [this](Idea* idea) { snooze(*idea); });
    connect(m_grid, &IdeaGrid::buildOut, this, [this](Idea* idea) { openBuildOut(*idea); });
    connect(m_sheet, &SpaceSheet::dismissRequested, this, &IdeasSpaceView::closeSheet);
    // The list follows the ideas, and which ideas have an open to-do follows the to-dos.
    auto touched = [this](const store::Record* record) {
        // An idea write only lists again; a to-do write also reads the open to-do links again.
        // Writes to other entities cause no read.
        const QString& entity = record->entity().name;
        if (entity == Idea::entityDescription()->name)
            scheduleRead(false);
        else if (entity == TodoItem::entityDescription()->name)
            scheduleRead(true);
    };
    connect(&context, &store::Context::recordInserted, this, touched);
    connect(&context, &store::Context::recordRemoved, this, touched);
    connect(&context, &store::Context::propertyChanged, this,
            [touched](store::Record* record, int) { touched(record); });
    // The links are read before the first listing, because showIdeas() passes `m_openTodo` on to
    // the grid as it stands.
    readOpenTodos();
    showIdeas();
}

IdeasSpaceView::~IdeasSpaceView() = default;

void IdeasSpaceView::scheduleRead(bool todos)
{
    // Merged before the early return: when an idea write has queued the read and a to-do write
    // follows in the same burst, the second call must still leave its mark for the pass already
    // waiting.
    m_todosPending = m_todosPending || todos;
    if (m_readPending)
        return;
    m_readPending = true;
    // The queued call is bound to this view, so Qt drops it if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before reading, so a write reported during the pass queues a new one.
            m_readPending = false;
            if (std::exchange(m_todosPending, false))
                readOpenTodos();
            showIdeas();
        },
        Qt::QueuedConnection);
}

void IdeasSpaceView::readOpenTodos()
{
    try {
        m_openTodo = IdeasSpace::openTodoIdeaIDs(m_context);
    } catch (const store::StoreError& error) {
        // From the event loop: the marks shown stay rather than the error escaping.
        qCWarning(logStore).noquote() << "the ideas' to-dos could not be read:" << error.description();
    }
}

QList<Idea*> IdeasSpaceView::visibleIdeas() const
{
    QList<Idea*> ideas;
    // A key the context gives no record for is left out, so the result can be shorter than the
    // count in the header.
    for (const qint64 key : m_shown) {
        if (Idea* idea = m_context.record<Idea>(key))
            ideas.append(idea);
    }
    return ideas;
}

void IdeasSpaceView::setFilter(std::optional<IdeaStatus> filter)
{
    m_filter = filter;
    // Two empty optionals compare equal, so an empty filter switches on the "All" chip and a
    // status switches on its own chip.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(m_chipFilters[i] == filter);
    showIdeas();
    m_grid->scrollToTop();
}

void IdeasSpaceView::showIdeas()
{
    try {
        // A throw here skips both assignments below, so the former keys stay and are simply shown
        // again. Cards are kept by `listed.all` and not by `listed.shown`, so an idea that is
        // merely filtered out keeps its card.
        const IdeasSpaceReads::Listed listed = IdeasSpaceReads::listed(m_context, m_filter, m_searchText);
        m_shown = listed.shown;
        m_grid->keepCardsOf(listed.all);
    } catch (const store::StoreError& error) {
        // From the event loop: the ideas shown stay rather than the error escaping.
        qCWarning(logStore).noquote() << "the ideas could not be read:" << error.description();
    }
    m_count->setText(IdeasSpace::countText(m_shown.size()));
    m_grid->setIdeas(m_shown, m_openTodo, IdeasSpace::emptyText(m_searchText));
}

void IdeasSpaceView::addTodo(Idea& idea)
{
    // Read once, so the to-do's dates and the idea's touch are the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    QList<TodoItem*> last;
    try {
        last = IdeasSpace::lastTodoInOrder(m_context);
    } catch (const store::StoreError& error) {
        // The save below meets the same store and says so if it fails.
        qCWarning(logStore).noquote() << "the to-dos could not be read:" << error.description();
    }
    auto* todo = new TodoItem(QUuid::createUuid(), idea.title(), TodoSource::Idea, now, now,
                              IdeasSpace::nextGlobalSortOrder(last));
    m_context.insert(todo);
    todo->setIdea(&idea);
    todo->setProject(idea.project());
    // Taken before the idea is changed, as the undo needs the former values. The undo borrows
    // these locals by reference, so it may run only while this method has not returned.
    const QDateTime touched = idea.lastTouchedAt();
    const QString status = idea.statusRaw();
    idea.setLastTouchedAt(now);
    idea.setStatusRaw(IdeasSpace::workedOnStatus(status));
    ScreenSave::saveOrFlash(m_context, m_state, [&] {
        m_context.remove(todo);
        idea.setLastTouchedAt(touched);
        idea.setStatusRaw(status);
    });
}

void IdeasSpaceView::snooze(Idea& idea)
{
    // Both former values are read before either is overwritten; the status is kept as its raw
    // text, so the undo restores exactly what was stored.
    const QDateTime touched = idea.lastTouchedAt();
    const QString status = idea.statusRaw();
    idea.setStatusRaw(toRaw(IdeaStatus::Parked));
    idea.setLastTouchedAt(QDateTime::currentDateTime());
    ScreenSave::saveOrFlash(m_context, m_state, [&] {
        idea.setLastTouchedAt(touched);
        idea.setStatusRaw(status);
    });
}

void IdeasSpaceView::openNewIdea()
{
    // The sheet gets a callback for closing itself; that and the host's dismissRequested both end
    // in closeSheet().
    m_sheet->open(new NewIdeaSheet(m_context, [this] { closeSheet(); }));
}

void IdeasSpaceView::openBuildOut(Idea& idea)
{
    m_sheet->open(new IdeaBuildOutSheet(idea, m_context, m_state, [this] { closeSheet(); }));
}

void IdeasSpaceView::closeSheet()
{
    m_sheet->close();
}
