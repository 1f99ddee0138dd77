/*
 * Shows today's to-dos as a filterable table with an add field, beside the upcoming ones and a
 * week of bars. Store changes, tracked reads and cache updates are funnelled through
 * scheduleRefresh() into one queued refresh(), which reads the store again and hands the results
 * to showToday() and showUpcoming(). Adding and toggling write to the context and save, and the
 * table then changes through the context's signals rather than by hand. Rows are made on demand
 * from m_today, so that list has to be filled before the row list is reset. An open brief sheet is
 * tied to m_briefFor, and both change together in setBriefFor().
 */
#include "screens/TodoSpaceView.h"

#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "kit/BleedLayout.h"
#include "kit/ClampedText.h"
#include "kit/ClearScroll.h"
#include "kit/Fonts.h"
#include "kit/HUDLabel.h"
#include "kit/HUDPanel.h"
#include "kit/SheetText.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "platform/store/ObservationTracker.h"
#include "platform/store/StoreError.h"
#include "screens/BriefPanel.h"
#include "screens/BriefSheet.h"
#include "screens/FilterChip.h"
#include "screens/LazyRowList.h"
#include "screens/OwnerSorting.h"
#include "screens/ScreenSave.h"
#include "screens/SpaceSheet.h"
#include "screens/TodoTableRow.h"
#include "screens/WeekBars.h"
#include "screens/logic/TodoSpace.h"
#include "screens/logic/TodoSpaceReads.h"
#include "state/MacAppState.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kTodoSpaceViewColumnSpacing = 24;
constexpr int kTodoSpaceViewSideSpacing = 16;
constexpr int kTodoSpaceViewInset = 16;
constexpr int kTodoSpaceViewPanelSpacing = 12;
constexpr int kUpcomingDayWidth = 56;
// How much of a title an upcoming row is given: more than its one elided line or its accessible name
// shows, and no more of a long title read from the store.
constexpr qsizetype kUpcomingTitleShown = 4096;
constexpr int kChipSpacing = 8;

// Reads the clock at each call, so a refresh that runs after midnight lists the new day. refresh()
// calls it once and passes the same value to its reads, so they cannot fall on two different days.
QDateTime startOfToday()
{
    return startOfLocalDay(QDateTime::currentDateTime());
}

QList<QUuid> idsOf(const QList<TodoItem*>& todos)
{
    QList<QUuid> ids;
    ids.reserve(todos.size());
    for (const TodoItem* todo : todos)
        ids.append(todo->id());
    return ids;
}

// The faint cyan line between the table's header, body and add row.
QWidget* rule()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain child widget does not fill its own background. Without this flag the palette's
    // Window colour would not be painted and the line would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::withOpacity(Theme::cyan(), 0.12));
    line->setPalette(palette);
    return line;
}

QLabel* heading(const QString& text, int width)
{
    auto* label = new QLabel(text.toUpper());
    label->setFont(withTracking(monoFont(9, 500), 1.4));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::ink3());
    label->setPalette(palette);
    // A width of 0 leaves the label free to grow; the Task heading uses that together with its
    // stretch to take what the fixed columns leave.
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// One line of the Upcoming panel: the day in cyan, then the title, cut to one line.
class UpcomingRow : public QWidget {
public:
    UpcomingRow(const QString& day, const QString& title) : m_day(day), m_title(title)
    {
        setObjectName(QStringLiteral("upcomingRow"));
        // A screen reader reads a title as far as any real one goes, not a megabyte of it.
        setAccessibleName(m_day + QLatin1Char(' ') + ClampedText::capped(m_title));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The taller of the two fonts decides, rounded up to whole pixels, so a height of 15.2
        // gives a row of 16. The width is a wish, as the size policy lets the row expand.
        const qreal height = std::max(QFontMetricsF(dayFont()).height(), QFontMetricsF(titleFont()).height());
        return QSize(kUpcomingDayWidth + 120, int(std::ceil(height)));
    }
    QSize minimumSizeHint() const override { return QSize(kUpcomingDayWidth, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Both texts share the first line's baseline.
        const QFontMetricsF day(dayFont());
        const QFontMetricsF title(titleFont());
        // Text drawn at a point has its baseline there, so the larger ascent keeps the taller text
        // from being cut at the top and lowers the other to the same line.
        const qreal baseline = std::max(day.ascent(), title.ascent());
        painter.setFont(dayFont());
        painter.setPen(Theme::cyan());
        painter.drawText(QPointF(0, baseline), ClampedText::elideRight(day, m_day, kUpcomingDayWidth));
        painter.setFont(titleFont());
        painter.setPen(Theme::ink2());
        // The title starts at 56 + 8 = 64. In a row 200 wide it gets 136; at the minimum width of
        // 56 the remainder is -8, which is raised to 0 before eliding.
        const qreal titleLeft = kUpcomingDayWidth + 8;
        painter.drawText(QPointF(titleLeft, baseline),
                         ClampedText::elideRight(title, m_title, std::max<qreal>(0, width() - titleLeft)));
    }

private:
    static QFont dayFont() { return monoFont(10, 500); }
    static QFont titleFont() { return SheetText::systemFont(13.5); }

    QString m_day;
    QString m_title;
};

// A layout item does not own its widget, so both are deleted, the widget first while the item can
// still name it. They go at once rather than through the event loop, so this must not run from
// inside an event handler of one of those widgets.
void clearLayout(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// The two builders create the labels, chips and row list that refresh() fills, so they run before
// it. The connections made here mostly just queue a refresh; the direct call at the end fills the
// view before the constructor returns.
TodoSpaceView::TodoSpaceView(store::Context& context, MacAppState& state, QWidget& sheetHost, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state), m_tracker(new store::ObservationTracker(this)),
      m_sorting(new OwnerSorting([this] { return TodoSpaceReads::classifyInput(m_context, startOfToday()); },
                                 this)),
      m_sheet(new SpaceSheet(sheetHost, this))
{
    setObjectName(QStringLiteral("todoSpace"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTodoSpaceViewColumnSpacing);
    row->addLayout(new BleedLayout(buildTable(), HUDPanel::bleed()), 1);
    QWidget* side = buildSide();
    row->addLayout(new BleedLayout(side, HUDPanel::bleed()));

    // Any to-do or entry written, added or deleted: the space reads again once the burst is over.
    const auto touched = [this](const store::Record* record) {
        // Changes to other kinds of record are ignored here. What a row reads from them, such as
        // its project's name, comes in through the tracker instead.
        const QString& entity = record->entity().name;
        if (entity == TodoItem::entityDescription()->name || entity == Entry::entityDescription()->name)
            scheduleRefresh();
    };
    connect(&context, &store::Context::recordInserted, this, touched);
    connect(&context, &store::Context::recordRemoved, this, touched);
    connect(&context, &store::Context::propertyChanged, this,
            [touched](store::Record* record, int) { touched(record); });
    connect(m_tracker, &store::ObservationTracker::changed, this, &TodoSpaceView::scheduleRefresh);
    MacAICache& cache = MacAICache::shared();
    connect(&cache, &MacAICache::ownersChanged, this, &TodoSpaceView::scheduleRefresh);
    connect(&cache, &MacAICache::briefsChanged, this, &TodoSpaceView::scheduleRefresh);
    // Dismissing goes through setBriefFor() rather than closing the sheet directly, so that
    // m_briefFor is let go as well.
    connect(m_sheet, &SpaceSheet::dismissRequested, this, [this] { setBriefFor(nullptr); });
    refresh();
}

// QObject deletes children only after this class's members are gone, which would be too late here.
// Deleting the sheet early also takes it from its parent, so it is not deleted a second time.
TodoSpaceView::~TodoSpaceView()
{
    // The sheet's panel reads the held to-do: it goes at once, before the to-do is let go.
    delete m_sheet;
}

// The chips, headings and add row are placed outside the scroll area and stay put while the rows
// scroll. The method sets the members that showToday() and add() use later.
QWidget* TodoSpaceView::buildTable()
{
    auto* panel = new HUDPanel(Theme::cyan(), 0);
    panel->setObjectName(QStringLiteral("todayTable"));
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kTodoSpaceViewInset, kTodoSpaceViewInset, kTodoSpaceViewInset,
                               kTodoSpaceViewInset);
    header->setSpacing(kChipSpacing);
    m_todayLabel = new HUDLabel(QStringLiteral("Today"), {}, Theme::ink());
    header->addWidget(m_todayLabel, 1);
    header->addStretch(1);
    // The chip and its filter are appended together because showToday() pairs the two lists by
    // index. The click handler copies the owner, since it outlives this call.
    const auto addChip = [&](const QString& title, std::optional<TaskOwner> owner) {
        auto* chip = new FilterChip(title, false, [this, owner] {
            // Only "All" clears the filter; an owner's chip that is on keeps it.
            setFilter(owner);
        });
        m_chips.append(chip);
        m_chipFilters.append(owner);
        header->addWidget(chip);
    };
    addChip(QStringLiteral("All"), std::nullopt);
    for (const TaskOwner owner :
         {TaskOwner(TaskOwner::claude), TaskOwner(TaskOwner::assist), TaskOwner(TaskOwner::you)})
        addChip(owner.rawValue(), owner);
    column->addLayout(header);
    column->addWidget(rule());

    auto* headings = new QHBoxLayout;
    headings->setContentsMargins(TodoTableRow::Columns::sideMargin, 10, TodoTableRow::Columns::sideMargin,
                                 10);
    // With no spacing and the widths and side margin taken from the rows' own column constants,
    // each heading lines up with its column. Spacing added here would shift the headings away from
    // the cells.
    headings->setSpacing(0);
    headings->addWidget(heading(QStringLiteral("#"), TodoTableRow::Columns::number));
    headings->addWidget(heading(QStringLiteral("Task"), 0), 1);
    headings->addWidget(heading(QStringLiteral("Project"), TodoTableRow::Columns::project));
    headings->addWidget(heading(QStringLiteral("Fit"), TodoTableRow::Columns::fit));
    headings->addWidget(heading(QStringLiteral("Status"), TodoTableRow::Columns::status));
    column->addLayout(headings);

    auto* scroll = clearScrollArea(false);
    scroll->setObjectName(QStringLiteral("todayScroll"));
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    // Only the rows in and near the view are made: a day can hold thousands.
    m_rows = new LazyRowList(*scroll);
    bodyColumn->addWidget(m_rows);
    m_emptyText = SheetText::label({}, SheetText::systemFont(13), Theme::ink3());
    m_emptyText->setObjectName(QStringLiteral("emptyToday"));
    m_emptyText->setContentsMargins(kTodoSpaceViewInset, kTodoSpaceViewInset, kTodoSpaceViewInset,
                                    kTodoSpaceViewInset);
    bodyColumn->addWidget(m_emptyText);
    // Takes up the height left over when the rows are few, so they stay at the top.
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    // setWidget() makes the body paint a background of its own; the panel's shows through instead.
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(rule());

    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(kTodoSpaceViewInset, kTodoSpaceViewInset, kTodoSpaceViewInset,
                               kTodoSpaceViewInset);
    addRow->setSpacing(10);
    auto* plus = new QLabel;
    plus->setPixmap(SymbolIcons::pixmap(QStringLiteral("plus"), 14, Theme::cyan(), devicePixelRatioF()));
    plus->setFixedSize(14, 14);
    addRow->addWidget(plus, 0, Qt::AlignVCenter);
    m_addField = SheetText::field(QStringLiteral("Add a to-do for today"), SheetText::systemFont(14));
    m_addField->setObjectName(QStringLiteral("addField"));
    connect(m_addField, &QLineEdit::returnPressed, this, &TodoSpaceView::add);
    addRow->addWidget(m_addField, 1, Qt::AlignVCenter);
    auto* returnKey = new QLabel(QStringLiteral("↵"));
    returnKey->setFont(monoFont(11, 500));
    QPalette keyPalette = returnKey->palette();
    keyPalette.setColor(QPalette::WindowText, Theme::ink3());
    returnKey->setPalette(keyPalette);
    addRow->addWidget(returnKey, 0, Qt::AlignVCenter);
    column->addLayout(addRow);

    panel->setContentLayout(column);
    // The table fills the panel's height rather than sitting on the panel's stretch.
    auto* panelLayout = static_cast<QVBoxLayout*>(panel->layout());
    panelLayout->setStretch(0, 1);
    panelLayout->setStretch(1, 0);
    return panel;
}

QWidget* TodoSpaceView::buildSide()
{
    auto* side = new QWidget;
    side->setObjectName(QStringLiteral("todoSide"));
    // The panels' glow is drawn inside this widget, so its width is the visible side width plus
    // one bleed on the left and one on the right.
    side->setFixedWidth(kSideWidth + 2 * HUDPanel::bleed());
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    // Each panel brings its own bleed to the gap, so two are taken off to leave 16 visible. With a
    // bleed of 5, the spacing of 6 plus 5 above and 5 below makes 16.
    column->setSpacing(kTodoSpaceViewSideSpacing - 2 * HUDPanel::bleed());

    auto* upcoming = new HUDPanel(Theme::cyan(), kTodoSpaceViewInset);
    upcoming->setObjectName(QStringLiteral("upcomingPanel"));
    auto* upcomingColumn = new QVBoxLayout;
    upcomingColumn->setSpacing(kTodoSpaceViewPanelSpacing);
    m_upcomingLabel = new HUDLabel(QStringLiteral("Upcoming"), {}, Theme::ink());
    upcomingColumn->addWidget(m_upcomingLabel);
    // The rows get a layout of their own, so that clearLayout() can empty it without deleting the
    // label above or the text below, and upcomingTexts() can walk it knowing that it holds nothing
    // but rows.
    m_upcomingRows = new QVBoxLayout;
    m_upcomingRows->setSpacing(kTodoSpaceViewPanelSpacing);
    upcomingColumn->addLayout(m_upcomingRows);
    m_nothingAhead = SheetText::label(QStringLiteral("Nothing scheduled ahead."), SheetText::systemFont(13),
                                      Theme::ink3());
    m_nothingAhead->setObjectName(QStringLiteral("nothingAhead"));
    upcomingColumn->addWidget(m_nothingAhead);
    upcoming->setContentLayout(upcomingColumn);
    column->addWidget(upcoming);

    auto* week = new HUDPanel(Theme::cyan(), kTodoSpaceViewInset);
    week->setObjectName(QStringLiteral("weekPanel"));
    auto* weekColumn = new QVBoxLayout;
    weekColumn->setSpacing(kTodoSpaceViewPanelSpacing);
    weekColumn->addWidget(
        new HUDLabel(QStringLiteral("Last 7 days"), QStringLiteral("// done"), Theme::ink()));
    m_weekBars = new WeekBars;
    weekColumn->addLayout(new BleedLayout(m_weekBars, WeekBars::glowPadding()));
    week->setContentLayout(weekColumn);
    column->addWidget(week);
    column->addStretch(1);
    return side;
}

// Refreshes at once rather than through the queue, so the chips and the table have changed by the
// time this returns.
void TodoSpaceView::setFilter(std::optional<TaskOwner> filter)
{
    m_filter = filter;
    refresh();
}

void TodoSpaceView::add()
{
    // A field with nothing but spaces counts as empty: nothing is stored and the text is left as
    // it is.
    const QString title = m_addField->text().trimmed();
    if (title.isEmpty())
        return;
    // One reading of the clock serves the to-do's times and the start of the day its sort order is
    // worked out for, so an addition at midnight cannot mix two days.
    const QDateTime now = QDateTime::currentDateTime();
    // All of today's to-dos, whatever the filter shows; fetched, so that one inserted this very
    // turn counts too.
    const QList<TodoItem*> today = TodoSpaceReads::today(m_context, startOfLocalDay(now));
    auto* todo = new TodoItem(QUuid::createUuid(), title, TodoSource::Typed, now, now,
                              TodoSpace::nextTodaySortOrder(today, startOfLocalDay(now)));
    // The insertion signal queues the refresh that makes the new row, so nothing is added to the
    // table here.
    m_context.insert(todo);
    // A to-do that could not be stored goes again; the text stays in the field to try once more.
    if (ScreenSave::saveOrFlash(m_context, m_state, [this, todo] { m_context.remove(todo); }))
        m_addField->clear();
}

// The property change queues the refresh. If the save fails, the earlier value comes back exactly:
// a to-do done at 09:12 and then unticked returns to 09:12, not to the present time. The undo step
// holds the to-do itself, as it cannot rely on the reference passed in.
void TodoSpaceView::toggle(TodoItem& todo)
{
    const std::optional<QDateTime> before = todo.completedAt();
    todo.setCompletedAt(before ? std::nullopt : std::optional(QDateTime::currentDateTime()));
    ScreenSave::saveOrFlash(m_context, m_state,
                            [held = store::Held<TodoItem>(&todo), before] { held->setCompletedAt(before); });
}

// The one place that opens and closes the brief. Null closes it, which is how a dismissal, the
// sheet's own callback and a deleted to-do all end. The to-do is held before the sheet is made,
// because the sheet's panel reads it for as long as it is open.
void TodoSpaceView::setBriefFor(TodoItem* todo)
{
    m_briefFor = todo;
    if (!todo) {
        m_sheet->close();
        return;
    }
    m_sheet->open(new BriefSheet(*todo, newestEntry(), m_state, [this] { setBriefFor(nullptr); }));
}

// Null while the sheet is closed or when its content is of another type, so callers have to check.
BriefSheet* TodoSpaceView::briefSheet() const
{
    return m_sheet->isOpen() ? qobject_cast<BriefSheet*>(m_sheet->content()) : nullptr;
}

// Lists just the rows made so far, which can be fewer than todayList() holds. The unchecked cast
// holds because makeRow() is the sole source of rows for this list.
QList<TodoTableRow*> TodoSpaceView::rows() const
{
    QList<TodoTableRow*> list;
    for (QWidget* row : m_rows->madeRows())
        list.append(static_cast<TodoTableRow*>(row));
    return list;
}

// The pointers are borrowed from m_today, which the next refresh clears and fills again, so they
// are not for keeping.
QList<TodoItem*> TodoSpaceView::todayList() const
{
    QList<TodoItem*> list;
    list.reserve(m_today.size());
    for (const store::Held<TodoItem>& todo : m_today)
        list.append(todo.get());
    return list;
}

// Gives each row's accessible name, the day, a space and the capped title, and not the elided text
// that is painted.
QStringList TodoSpaceView::upcomingTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_upcomingRows->count(); ++i)
        texts.append(m_upcomingRows->itemAt(i)->widget()->accessibleName());
    return texts;
}

Entry* TodoSpaceView::newestEntry() const
{
    return TodoSpaceReads::newestEntry(m_context);
}

void TodoSpaceView::scheduleRefresh()
{
    // Requests made while one is waiting are covered by it: twenty property writes in a single
    // turn lead to one refresh.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // Coalesced: a write notifies in the middle of whoever writes, and one edit is many writes.
    QTimer::singleShot(0, this, &TodoSpaceView::refresh);
}

void TodoSpaceView::refresh()
{
    // Cleared before the reads, so a change signalled while this runs queues another refresh
    // instead of being dropped. A direct call from setFilter() does not cancel a timer already
    // started; that one simply refreshes once more.
    m_refreshScheduled = false;
    const QDateTime today = startOfToday();
    // Each read finishes before its result is shown, so a failing read leaves its own part
    // untouched. If the upcoming read fails, the table is already new while the side panels and an
    // open brief stay as they were.
    try {
        showToday(TodoSpaceReads::today(m_context, today), today);
        showUpcoming(TodoSpaceReads::upcoming(m_context, today));
        m_weekBars->setBars(TodoSpaceReads::weekBars(m_context, today));
    } catch (const store::StoreError& error) {
        // From the event loop: what is shown stays rather than the error escaping.
        qCWarning(logStore).noquote() << "the to-dos could not be read:" << error.description();
        return;
    }
    if (m_briefFor && m_briefFor->isDeleted()) {
        // Its to-do deleted (on the phone, say): nothing is left to brief.
        setBriefFor(nullptr);
    } else if (BriefSheet* sheet = briefSheet()) {
        // An entry written since the sheet was opened may now be the newest, so it is looked up
        // again and handed over with the same to-do.
        sheet->panel()->setTodo(m_briefFor, newestEntry());
    }
}

// Takes the day's whole list and narrows it by owner in memory. The count line, the rows, the
// empty text and the sorting key all come from the narrowed list.
void TodoSpaceView::showToday(const QList<TodoItem*>& todayTodos, const QDateTime& today)
{
    const QList<TodoItem*> list = TodoSpace::todayList(
        todayTodos, today, m_filter, [](const TodoItem& todo) { return TaskOwner::of(todo); });
    m_todayLabel->setMeta(TodoSpace::todayMeta(list));
    // Two empty optionals compare equal, so without a filter the "All" chip is on and the others
    // are off; with an owner set, that owner's chip alone is on.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(m_chipFilters[i] == m_filter);

    m_today.clear();
    m_today.reserve(list.size());
    for (TodoItem* todo : list)
        m_today.append(todo);
    // The to-dos' own changes reach the space through its query; what a row reads beyond them (its
    // project's name and colour) through the tracker, as each row is made.
    m_tracker->reset();
    // The tracker has to be emptied before this call: makeRow() records its reads as rows are
    // made, and emptying it afterwards would lose them. The fixed height, whatever the index or
    // width, lets rows be placed before they exist.
    m_rows->reset(
        m_today.size(), [this](qsizetype i) { return makeRow(i); },
        [height = TodoTableRow::rowHeight()](qsizetype, int) { return height; });
    m_emptyText->setText(TodoSpace::emptyTodayText(m_filter));
    m_emptyText->setVisible(list.isEmpty());
    // The ids as listed: a change of filter, day or owner that changes them sorts again.
    m_sorting->setKey(idsOf(list));
}

TodoTableRow* TodoSpaceView::makeRow(qsizetype index)
{
    // Copied rather than referenced, and copied again into both callbacks. A click then acts on
    // the to-do the row was made for, even after m_today has been refilled and the same index
    // means another.
    const store::Held<TodoItem> held = m_today[index];
    // Read outside the tracked call, because new briefs arrive through the cache's own signal,
    // which rebuilds the rows.
    const bool hasBrief = MacAICache::shared().briefs().contains(MacAI::todoKey(held->id()));
    return m_tracker->track([&] {
        return new TodoTableRow(
            int(index) + 1, *held, hasBrief, [this, held] { toggle(*held); },
            [this, held] { setBriefFor(held); });
    });
}

// Builds the rows anew each time. The meta line and the empty text go by the count, while the rows
// come from the separate list of first to-dos.
void TodoSpaceView::showUpcoming(const TodoSpaceReads::Upcoming& upcoming)
{
    m_upcomingLabel->setMeta(TodoSpace::upcomingMeta(upcoming.count));
    clearLayout(m_upcomingRows);
    for (TodoItem* todo : upcoming.first) {
        auto* row = new UpcomingRow(TodoSpace::upcomingDay(todo->day()),
                                    todo->textStart(QStringLiteral("title"), kUpcomingTitleShown));
        // Adding the row gives it its parent and has to come before show(); a widget shown without
        // a parent would open as a window of its own.
        m_upcomingRows->addWidget(row);
        row->show();
    }
    m_nothingAhead->setVisible(upcoming.count == 0);
}
