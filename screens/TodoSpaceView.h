#pragma once

#include "features/TaskOwner.h"
#include "platform/store/Held.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

class BriefSheet;
class Entry;
class FilterChip;
class HUDLabel;
class LazyRowList;
class MacAppState;
class OwnerSorting;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SpaceSheet;
class TodoItem;
class TodoTableRow;
class WeekBars;

namespace store {
class Context;
class ObservationTracker;
} // namespace store

namespace TodoSpaceReads {
struct Upcoming;
}

// The To-do space: today's to-dos as a numbered table with an owner filter and an add field, beside
// the to-dos of later days and the bars of the last seven days; a to-do's brief opens in a sheet over
// the whole window. While it is shown it keeps the owners of the open to-dos of today and later
// current through the assistant. Its filter, add field and sheet start afresh each time it is built.
//
// What it shows is made again (on the next event-loop turn) whenever a to-do, the project of a row,
// an entry or the cached owners and briefs change; it reads only the to-dos each part lists.
class TodoSpaceView : public QWidget {
    Q_OBJECT

public:
    // `sheetHost` is the widget the brief sheet covers (the window's root).
    TodoSpaceView(store::Context& context, MacAppState& state, QWidget& sheetHost, QWidget* parent = nullptr);
    ~TodoSpaceView() override;

    std::optional<TaskOwner> filter() const { return m_filter; }
    void setFilter(std::optional<TaskOwner> filter);

    // Adds the add field's text as a to-do for today; see the field.
    void add();
    // Marks the to-do done, or not done when it is.
    void toggle(TodoItem& todo);

    // The to-do whose brief sheet is open.
    TodoItem* briefFor() const { return m_briefFor; }
    void setBriefFor(TodoItem* todo);
    BriefSheet* briefSheet() const;

    // What the space shows, for tests and pictures.
    HUDLabel* todayLabel() const { return m_todayLabel; }
    HUDLabel* upcomingLabel() const { return m_upcomingLabel; }
    QList<FilterChip*> chips() const { return m_chips; }
    // The rows of today's table made: those in and near the view, in table order.
    QList<TodoTableRow*> rows() const;
    // Every to-do today's table lists, in its order.
    QList<TodoItem*> todayList() const;
    QLabel* emptyText() const { return m_emptyText; }
    QLineEdit* addField() const { return m_addField; }
    WeekBars* weekBars() const { return m_weekBars; }
    OwnerSorting* sorting() const { return m_sorting; }
    // The upcoming rows' texts as shown: "SUN 20 Title".
    QStringList upcomingTexts() const;

    static constexpr int kSideWidth = 340;

private:
    QWidget* buildTable();
    QWidget* buildSide();
    void scheduleRefresh();
    void refresh();
    // `todayTodos`: every to-do of today, whatever the filter.
    void showToday(const QList<TodoItem*>& todayTodos, const QDateTime& today);
    void showUpcoming(const TodoSpaceReads::Upcoming& upcoming);
    TodoTableRow* makeRow(qsizetype index);
    Entry* newestEntry() const;

    store::Context& m_context;
    MacAppState& m_state;
    std::optional<TaskOwner> m_filter;
    store::Held<TodoItem> m_briefFor;
    store::ObservationTracker* m_tracker;
    OwnerSorting* m_sorting;
    SpaceSheet* m_sheet;
    bool m_refreshScheduled = false;

    HUDLabel* m_todayLabel = nullptr;
    QList<FilterChip*> m_chips;
    QList<std::optional<TaskOwner>> m_chipFilters; // what each chip sets: none for All
    // Today's table as listed; its rows are made as they come into view.
    QList<store::Held<TodoItem>> m_today;
    LazyRowList* m_rows = nullptr;
    QLabel* m_emptyText = nullptr;
    QLineEdit* m_addField = nullptr;
    HUDLabel* m_upcomingLabel = nullptr;
    QVBoxLayout* m_upcomingRows = nullptr;
    QLabel* m_nothingAhead = nullptr;
    WeekBars* m_weekBars = nullptr;
};
