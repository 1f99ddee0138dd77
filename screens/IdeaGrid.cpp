/*
 * Shows a long list of ideas as a scrolling grid while building cards only for the rows in view
 * and those around the keyboard focus. setIdeas() stores the keys and sizes the grid for all rows,
 * so the scroll bar is right before the cards exist. placeCards() then does the work after each
 * scroll, resize or focus change: it picks the rows, gets their cards through card(), positions
 * them and hides the rest. Built cards stay in m_cards for reuse until keepCardsOf() drops them.
 */
#include "screens/IdeaGrid.h"

#include "kit/HUDButton.h"
#include "kit/HUDPanel.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Idea.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "screens/IdeaCard.h"
#include "screens/logic/IdeasSpace.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace {

constexpr int kGap = 16;
constexpr int kEmptyTop = 40;

// The visible part of a card. The glow margins are left out because neighbouring cards overlap
// there; only kGap separates the panels.
int rowHeight()
{
    return IdeaCard::widgetHeight() - 2 * HUDPanel::bleed();
}

qint64 keyOf(const Idea* idea)
{
    return idea->persistentIdentifier().key;
}

} // namespace

// The scroll area takes ownership of the grid through setWidget(). Its viewport is watched because
// the grid sets its own size and has to learn of a new width from there.
IdeaGrid::IdeaGrid(store::Context& context, QScrollArea& scroll) : m_context(context), m_scroll(scroll)
{
    setObjectName(QStringLiteral("ideaGrid"));
    m_empty = SheetText::label({}, SheetText::systemFont(14), Theme::ink3(), Qt::AlignHCenter);
    m_empty->setObjectName(QStringLiteral("noIdeas"));
    m_empty->setParent(this);
    m_empty->hide();
    scroll.setWidget(this);
    scroll.viewport()->installEventFilter(this);
    connect(scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, &IdeaGrid::placeCards);
    // The keyboard on a card makes the rows either side of it, so that Tab and Shift+Tab find the
    // next card there; the scroll area then brings it into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now))
            placeCards();
    });
}

// Keys may come in any number, as no card is built for those out of view. Cards whose key is gone
// are hidden, not deleted.
void IdeaGrid::setIdeas(const QList<qint64>& keys, const QSet<QUuid>& openTodoIdeaIDs,
                        const QString& emptyText)
{
    m_keys = keys;
    m_openTodo = openTodoIdeaIDs;
    m_empty->setText(emptyText);
    m_empty->setVisible(keys.isEmpty());
    fitToViewport();
    // Needed besides fitToViewport(): when the new list gives the same size, there is no resize
    // event to place the cards.
    placeCards();
}

// Deletes the cards of all other keys, which frees their widgets and the ideas they hold.
void IdeaGrid::keepCardsOf(const QSet<qint64>& keys)
{
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (keys.contains(it.key())) {
            ++it;
            continue;
        }
        // Removed from the view list first, since placeCards() and focusedIndex() would otherwise
        // use a deleted card.
        m_inView.removeAll(it.value());
        delete it.value();
        it = m_cards.erase(it);
    }
}

void IdeaGrid::scrollToTop()
{
    m_scroll.verticalScrollBar()->setValue(0);
}

int IdeaGrid::columns() const
{
    return IdeasSpace::columnCount(width() - 2 * HUDPanel::bleed());
}

// Finds only a card already built; an idea that has not been near the view gives null.
IdeaCard* IdeaGrid::cardFor(const Idea* idea) const
{
    return idea ? m_cards.value(keyOf(idea)) : nullptr;
}

QList<IdeaCard*> IdeaGrid::cardsInView() const
{
    return m_inView;
}

// Rows are rounded up: 7 ideas in 3 columns give (7 + 2) / 3 = 3 rows, with 2 gaps between them
// and the glow margin at top and bottom. An empty list gets the height of its message instead.
int IdeaGrid::heightFor(int width) const
{
    const int bleed = HUDPanel::bleed();
    if (m_keys.isEmpty())
        return kEmptyTop + m_empty->heightForWidth(width) + 2 * bleed;
    const int columns = IdeasSpace::columnCount(width - 2 * bleed);
    const int rows = int((m_keys.size() + columns - 1) / columns);
    return rows * rowHeight() + (rows - 1) * kGap + 2 * bleed;
}

bool IdeaGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll.viewport() && event->type() == QEvent::Resize)
        fitToViewport();
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void IdeaGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

// As wide as the viewport, so nothing scrolls sideways, and at least as tall. A changed size leads
// to placeCards() through resizeEvent().
void IdeaGrid::fitToViewport()
{
    const int width = m_scroll.viewport()->width();
    resize(width, std::max(heightFor(width), m_scroll.viewport()->height()));
}

// The place in m_keys of the card that has the keyboard, or -1 when the focus is elsewhere or that
// card's idea is no longer listed.
qsizetype IdeaGrid::focusedIndex() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return -1;
    for (IdeaCard* card : m_inView) {
        if (card->isAncestorOf(focus) && card->idea())
            return m_keys.indexOf(keyOf(card->idea()));
    }
    return -1;
}

// Returns the card for a key, building it on first use. An idea that cannot be read or found gives
// null and is not remembered, so the next placement tries again.
IdeaCard* IdeaGrid::card(qint64 key)
{
    if (IdeaCard* built = m_cards.value(key))
        return built;
    Idea* idea = nullptr;
    try {
        idea = m_context.record<Idea>(key);
    } catch (const store::StoreError& error) {
        // From the event loop (a scroll, a write): the place stays empty rather than the error escaping.
        qCWarning(logStore).noquote() << "an idea could not be read:" << error.description();
    }
    if (!idea)
        return nullptr;
    auto* card = new IdeaCard(this);
    connect(card, &IdeaCard::addTodo, this, &IdeaGrid::addTodo);
    connect(card, &IdeaCard::buildOut, this, &IdeaGrid::buildOut);
    connect(card, &IdeaCard::snooze, this, &IdeaGrid::snooze);
    card->setIdea(idea, IdeasSpace::hasOpenTodo(*idea, m_openTodo));
    m_cards.insert(key, card);
    return card;
}

// Uses the width, scroll position and keys of the moment, so it can be called after any change and
// in any order.
void IdeaGrid::placeCards()
{
    const int bleed = HUDPanel::bleed();
    const int columns = this->columns();
    const int inner = width() - 2 * bleed;
    const qreal cell = qreal(inner - (columns - 1) * kGap) / columns;
    const int row = rowHeight() + kGap;
    // The part of the grid the viewport shows.
    const int top = -y();
    const int bottom = top + m_scroll.viewport()->height();
    const int firstRow = std::max(0, (top - bleed) / row);
    const int lastRow = std::max(0, (bottom - bleed) / row);
    QList<int> rows;
    for (int r = firstRow; r <= lastRow; ++r)
        rows.append(r);
    // The rows either side of a focused card are made too, wherever the view is: Tab finds the next
    // card there.
    if (const qsizetype focused = focusedIndex(); focused >= 0) {
        const int focusRow = int(focused / columns);
        for (int r = std::max(0, focusRow - 1); r <= focusRow + 1; ++r) {
            if (!rows.contains(r))
                rows.append(r);
        }
        // Focus rows may lie above the view but were added last; the tab order below needs them
        // from top to bottom.
        std::sort(rows.begin(), rows.end());
    }

    QList<IdeaCard*> inView;
    QWidget* previous = nullptr;
    for (int r : std::as_const(rows)) {
        // Ends at the last idea, so a half-filled row or a row past the end adds no more cards
        // than there are.
        const qsizetype end = std::min(m_keys.size(), qsizetype(r + 1) * columns);
        for (qsizetype i = qsizetype(r) * columns; i < end; ++i) {
            IdeaCard* shown = card(m_keys[i]);
            if (!shown)
                continue;
            // Refreshes cards built earlier, whose idea or to-do state may have changed since.
            shown->setIdea(shown->idea(), IdeasSpace::hasOpenTodo(*shown->idea(), m_openTodo));
            const int column = int(i % columns);
            const int x = bleed + int(column * (cell + kGap));
            // The right edge comes from the next column's start, so rounding never alters the gap.
            // With 1000 inside and 3 columns a cell is 322.67: the first card is 322 wide, the
            // second starts at 338 and is 323 wide.
            const int nextX = bleed + int((column + 1) * (cell + kGap)) - kGap;
            shown->setGeometry(x - bleed, bleed + int(i / columns) * row - bleed, nextX - x + 2 * bleed,
                               IdeaCard::widgetHeight());
            shown->show();
            inView.append(shown);
            // Tab goes through the cards in the grid's order, not the order they were made in.
            for (QWidget* button : {shown->todoButton(), shown->buildOutButton(), shown->snoozeButton()}) {
                if (previous)
                    QWidget::setTabOrder(previous, button);
                previous = button;
            }
        }
    }
    // Hides what was in view and no longer is. A focused card scrolled out of sight stays shown,
    // because its row was added above, and so keeps the keyboard.
    for (IdeaCard* card : std::as_const(m_inView)) {
        if (!inView.contains(card))
            card->hide();
    }
    m_inView = inView;
    if (m_keys.isEmpty())
        m_empty->setGeometry(bleed, kEmptyTop, inner, m_empty->heightForWidth(inner));
}
