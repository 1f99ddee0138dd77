#pragma once

#include "model/IdeaStatus.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <optional>

class FilterChip;
class HUDButton;
class Idea;
class IdeaGrid;
class IdeaSearchField;
class MacAppState;
class QLabel;
class QScrollArea;
class SpaceSheet;
class TodoItem;

namespace store {
class Context;
}

// The Ideas space: the ideas newest touched first as a grid of cards, filtered by status and a search,
// with "New idea". A card turns its idea into a to-do for today, parks it, or opens the build-out
// sheet; the two sheets cover the whole window (`sheetHost`) and close with the space. Filter, search
// and the open sheet are the space's own and start afresh each time it is shown. It reads which ideas to
// list without making their records (only the cards in view make theirs) and reads again once after a
// burst of writes to ideas or to-dos.
class IdeasSpaceView : public QWidget {
    Q_OBJECT

public:
    IdeasSpaceView(store::Context& context, MacAppState& state, QWidget& sheetHost,
                   QWidget* parent = nullptr);
    ~IdeasSpaceView() override;

    // The ideas the grid lists, in its order (made as records).
    QList<Idea*> visibleIdeas() const;
    std::optional<IdeaStatus> filter() const { return m_filter; }
    // Choosing the status that is on leaves it on; only "All" (none) clears it.
    void setFilter(std::optional<IdeaStatus> filter);

    // A to-do for today after every other, linked to the idea and its project; the idea is touched
    // and "new" becomes "developing". A failed save takes it all back and says so.
    void addTodo(Idea& idea);
    // Parks the idea and touches it; a failed save takes it back and says so.
    void snooze(Idea& idea);
    void openNewIdea();
    void openBuildOut(Idea& idea);
    void closeSheet();

    IdeaGrid* grid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }
    IdeaSearchField* searchField() const { return m_search; }
    QLabel* countLabel() const { return m_count; }
    const QList<FilterChip*>& chips() const { return m_chips; }
    HUDButton* newIdeaButton() const { return m_newIdea; }
    SpaceSheet* sheet() const { return m_sheet; }

private:
    // Reads which ideas to list again and shows them.
    void showIdeas();
    void readOpenTodos();
    void scheduleRead(bool todos);

    store::Context& m_context;
    MacAppState& m_state;
    QList<qint64> m_shown;
    bool m_readPending = false;
    bool m_todosPending = false;
    std::optional<IdeaStatus> m_filter;
    QString m_searchText;
    // Kept between to-do changes: a keystroke in the search does not walk every to-do again.
    QSet<QUuid> m_openTodo;

    QLabel* m_count;
    QList<FilterChip*> m_chips;
    QList<std::optional<IdeaStatus>> m_chipFilters; // what each chip chooses
    IdeaSearchField* m_search;
    HUDButton* m_newIdea;
    QScrollArea* m_scroll;
    IdeaGrid* m_grid;
    SpaceSheet* m_sheet;
};
