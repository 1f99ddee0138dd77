#pragma once

#include "model/Idea.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

class IdeaCard;
class QLabel;
class QScrollArea;

namespace store {
class Context;
}

// The ideas space's grid inside its scroll area: as many equal columns as fit, and one card per idea,
// built only once its row comes into view (or the keyboard reaches the row next to it) and then kept for that
// idea while it is in the store, so a store write or a new search re-fills cards instead of rebuilding them.
// The grid is given the ideas' keys: the record of an idea is made with its card. Rows all have the card's
// height, so the grid's height is known without building a card. With no idea it shows a sentence.
class IdeaGrid : public QWidget {
    Q_OBJECT

public:
    // Becomes the widget of `scroll` and follows its viewport's width; the ideas are `context`'s.
    IdeaGrid(store::Context& context, QScrollArea& scroll);

    // The keys of the ideas to show in this order, which of them an open to-do links to, and the
    // sentence shown when there are none.
    void setIdeas(const QList<qint64>& keys, const QSet<QUuid>& openTodoIdeaIDs, const QString& emptyText);
    // Deletes the cards of the ideas whose key is not in `keys` (every idea of the store).
    void keepCardsOf(const QSet<qint64>& keys);
    // Back to the first row: another filter or search is another list, not the same one moved.
    void scrollToTop();

    int columns() const;
    // The card of `idea` when it has been built.
    IdeaCard* cardFor(const Idea* idea) const;
    // The cards showing now, in the order of the ideas: those of the rows in view and of the rows
    // either side of a card holding the keyboard focus.
    QList<IdeaCard*> cardsInView() const;
    int builtCards() const { return int(m_cards.size()); }
    QLabel* emptyLabel() const { return m_empty; }

    // The height the grid needs at `width`.
    int heightFor(int width) const;

signals:
    void addTodo(Idea* idea);
    void buildOut(Idea* idea);
    void snooze(Idea* idea);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToViewport();
    void placeCards();
    IdeaCard* card(qint64 key);
    // The place in the list of the card holding the keyboard focus, or -1.
    qsizetype focusedIndex() const;

    store::Context& m_context;
    QScrollArea& m_scroll;
    QList<qint64> m_keys;
    QSet<QUuid> m_openTodo;
    // By the record's key in the store: two ideas may share an `id`, never a key.
    QHash<qint64, IdeaCard*> m_cards;
    QList<IdeaCard*> m_inView;
    QLabel* m_empty;
};
