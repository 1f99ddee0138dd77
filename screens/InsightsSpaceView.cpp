/*
 * Builds a scrolling page of panels once and refills it in refresh(), which reads the recent
 * entries and the insights in one pass. The insight query, the store's signals and the observation
 * tracker all go through scheduleRefresh(), which queues that pass at most once at a time. The
 * three answers act on the insight the last pass put on top: they change records and save with an
 * undo closure, and leave the panels to the next refresh.
 */
#include "screens/InsightsSpaceView.h"

#include "kit/BleedLayout.h"
#include "kit/ClearScroll.h"
#include "kit/Fonts.h"
#include "kit/HUDLabel.h"
#include "kit/HUDPanel.h"
#include "kit/SheetText.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "model/Insight.h"
#include "model/TodoItem.h"
#include "platform/log/Log.h"
#include "platform/store/ObservationTracker.h"
#include "screens/ActionInsightPanel.h"
#include "screens/AttentionBar.h"
#include "screens/PageText.h"
#include "screens/ScoreSparkCard.h"
#include "screens/ScreenSave.h"
#include "screens/StoredTextLoader.h"
#include "screens/logic/AttentionRows.h"
#include "screens/logic/InsightsSpace.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kInsightsSpaceViewColumnSpacing = 18;
constexpr int kGridSpacing = 16;
constexpr int kLowerSpacing = 16;
constexpr int kPanelPadding = 16;
constexpr int kInsightsSpaceViewPanelSpacing = 12;
constexpr int kInsightsSpaceViewRowSpacing = 10;
constexpr int kDifferenceWidth = 48;
constexpr int kCardColumns = 3;

// A panel laid out by its frame, its brackets' glow spilling into the gaps between panels.
BleedLayout* bled(HUDPanel* panel)
{
    return new BleedLayout(panel, HUDPanel::bleed());
}

// A panel of the lower row at the top of its share of the row's width, as tall as its content.
QVBoxLayout* atTop(HUDPanel* panel)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addLayout(bled(panel));
    // Takes up the spare height when the neighbouring panel is the taller one.
    column->addStretch(1);
    return column;
}

QLabel* monoLabel(const QString& text, qreal size, int weight, const QColor& color)
{
    auto* label = new QLabel(text);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(monoFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A panel of the lower row: a cyan HUD panel around a column that starts with its label.
HUDPanel* lowerPanel(HUDLabel* label, QVBoxLayout*& column)
{
    auto* panel = new HUDPanel(Theme::cyan(), kPanelPadding);
    // Handed back through the reference, so the caller can add its content below the label.
    column = new QVBoxLayout;
    column->setSpacing(kInsightsSpaceViewPanelSpacing);
    column->addWidget(label);
    panel->setContentLayout(column);
    return panel;
}

// Whether the insight's to-do is still there; a store that cannot be read counts it as gone.
bool insightsSpaceViewHasTodo(store::Context& context, const Insight& insight)
{
    const std::optional<QUuid> id = insight.todoID();
    try {
        // An insight without a to-do id gives false here without a lookup in the store.
        return id && InsightsSpace::todoExists(context, *id);
    } catch (const store::StoreError& error) {
        qCWarning(logStore).noquote() << "the insight's to-do could not be looked up:" << error.description();
        return false;
    }
}

} // namespace

InsightsSpaceView::InsightsSpaceView(store::Context& context, MacAppState& state, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state),
      // No sort: the store's order, which is the order the phone added them in, breaks equal ranks.
      m_insights(context), m_tracker(new store::ObservationTracker(this)), m_texts(new StoredTextLoader(this))
{
    setObjectName(QStringLiteral("insightsSpace"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = clearScrollArea(false);
    // The panels' glow reaches past the space's edges into the window's margins.
    outer->addLayout(new BleedLayout(m_scroll, HUDPanel::bleed()));

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    // Room for the glow at the page's edges; the scroll area reaches as far past the space's.
    column->setContentsMargins(HUDPanel::bleed(), HUDPanel::bleed(), HUDPanel::bleed(), HUDPanel::bleed());
    column->setSpacing(kInsightsSpaceViewColumnSpacing);

    // Heading: the title and the window's caption on one baseline.
    auto* header = new QHBoxLayout;
    const QFont titleFont = displayFont(QStringLiteral("Rajdhani-Bold"), 34);
    auto* title = new SheetTitle(QStringLiteral("INSIGHTS"), titleFont, Theme::ink(),
                                 Theme::withOpacity(Theme::cyan(), 0.4), 10);
    title->setObjectName(QStringLiteral("title"));
    header->addLayout(new BleedLayout(title, title->glowPadding(), Qt::AlignBottom));
    m_caption = monoLabel({}, 11, 500, Theme::ink3());
    m_caption->setObjectName(QStringLiteral("caption"));
    // Both texts are aligned by their bottom edges, so the larger font's baseline sits higher by
    // the difference of the descents. The caption is lifted by that much: descents of 10.6 and 3.2
    // differ by 7.4, which becomes a bottom margin of 7. A negative difference counts as 0.
    const qreal descentGap = QFontMetricsF(titleFont).descent() - QFontMetricsF(m_caption->font()).descent();
    m_caption->setContentsMargins(0, 0, 0, std::max(0, int(std::lround(descentGap))));
    header->addWidget(m_caption, 0, Qt::AlignBottom);
    header->addStretch(1);
    column->addLayout(header);

    m_action = new ActionInsightPanel;
    column->addLayout(bled(m_action));
    m_keepJournalling = new HUDPanel(Theme::cyan(), kPanelPadding);
    m_keepJournalling->setObjectName(QStringLiteral("keepJournalling"));
    m_keepJournalling->setContent(SheetText::label(
        QStringLiteral("Keep journalling. After a couple of weeks Quorvel spots what lifts and drains you."),
        SheetText::systemFont(14), Theme::ink2()));
    column->addLayout(bled(m_keepJournalling));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kGridSpacing);
    grid->setVerticalSpacing(kGridSpacing);
    // Cards fill the grid row by row: with three columns, card 4 goes to row 4 / 3 = 1 and column
    // 4 % 3 = 1. Their order in `m_cards` is that of kCardDimensions, which refresh() relies on.
    for (qsizetype i = 0; i < qsizetype(InsightsSpace::kCardDimensions.size()); ++i) {
        auto* card = new ScoreSparkCard(InsightsSpace::kCardDimensions[size_t(i)]);
        // An explicit minimum replaces the card's own minimum size hint in the layout, so a wide
        // card cannot push its column past an equal share.
        card->setMinimumWidth(10);
        m_cards.append(card);
        grid->addLayout(bled(card), int(i / kCardColumns), int(i % kCardColumns));
    }
    for (int c = 0; c < kCardColumns; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    auto* lower = new QHBoxLayout;
    lower->setSpacing(kLowerSpacing);
    QVBoxLayout* moreColumn = nullptr;
    HUDPanel* more =
        lowerPanel(new HUDLabel(QStringLiteral("Also this month"), {}, Theme::ink()), moreColumn);
    more->setObjectName(QStringLiteral("alsoThisMonth"));
    // The rows have a layout of their own, so showMore() can empty it completely without touching
    // the label or the sentence below.
    m_moreRows = new QVBoxLayout;
    m_moreRows->setSpacing(kInsightsSpaceViewPanelSpacing);
    moreColumn->addLayout(m_moreRows);
    m_nothingElse = SheetText::label(QStringLiteral("Nothing else stands out yet."),
                                     SheetText::systemFont(13), Theme::ink3());
    m_nothingElse->setObjectName(QStringLiteral("nothingElse"));
    moreColumn->addWidget(m_nothingElse);
    lower->addLayout(atTop(more), 1);

    QVBoxLayout* attentionColumn = nullptr;
    HUDPanel* attention = lowerPanel(
        new HUDLabel(QStringLiteral("Attention"), QStringLiteral("// where your words went"), Theme::ink()),
        attentionColumn);
    attention->setObjectName(QStringLiteral("attention"));
    m_attention = new AttentionBar;
    attentionColumn->addWidget(m_attention);
    lower->addLayout(atTop(attention), 1);
    column->addLayout(lower);
    column->addStretch(1);
    m_scroll->setWidget(page);
    // The window's backdrop shows through (setWidget turned the page's fill on).
    page->setAutoFillBackground(false);

    connect(m_action, &ActionInsightPanel::addTodo, this, &InsightsSpaceView::addTodo);
    connect(m_action, &ActionInsightPanel::snooze, this, &InsightsSpaceView::snooze);
    connect(m_action, &ActionInsightPanel::notUseful, this, &InsightsSpaceView::markNotUseful);
    // Changes to the insights arrive through this query; journalTouched() looks only at entries
    // and to-dos.
    connect(&m_insights, &store::LiveQuery::changed, this, &InsightsSpaceView::scheduleRefresh);
    connect(&context, &store::Context::recordInserted, this, &InsightsSpaceView::journalTouched);
    connect(&context, &store::Context::recordRemoved, this, &InsightsSpaceView::journalTouched);
    connect(&context, &store::Context::propertyChanged, this,
            [this](store::Record* record, int) { journalTouched(record); });
    connect(m_tracker, &store::ObservationTracker::changed, this, &InsightsSpaceView::scheduleRefresh);
    // Called directly and not queued, so the panels are filled by the time the constructor
    // returns.
    refresh();
}

InsightsSpaceView::~InsightsSpaceView() = default;

QString InsightsSpaceView::caption() const
{
    return m_caption->text();
}

void InsightsSpaceView::journalTouched(const store::Record* record)
{
    // Which entries are in the window, and whether the top insight's to-do is there, follow these.
    const QString& entity = record->entity().name;
    if (entity == Entry::entityDescription()->name || entity == TodoItem::entityDescription()->name)
        scheduleRefresh();
}

void InsightsSpaceView::scheduleRefresh()
{
    // The three queries and the tracker often fire for one write; the space reads everything once.
    if (m_refreshPending)
        return;
    // Stays set until refresh() starts, so further requests before then add nothing to the queue.
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &InsightsSpaceView::refresh, Qt::QueuedConnection);
}

void InsightsSpaceView::refresh()
{
    // Cleared first, so a change reported while this pass runs queues another one and is not lost.
    m_refreshPending = false;
    const QDateTime now = QDateTime::currentDateTime();
    // The two lists run in step: plain pointers for the calculations below, and handles that go
    // into `m_recent` as the fallback for a later pass whose read fails.
    QList<Entry*> window;
    QList<store::Held<Entry>> held;
    try {
        for (qint64 key : InsightsSpace::recentEntryKeys(m_context, now)) {
            if (Entry* entry = m_context.record<Entry>(key)) {
                window.append(entry);
                held.append(entry);
            }
        }
    } catch (const store::StoreError& error) {
        // From the event loop: the entries read last stay rather than the error escaping.
        qCWarning(logStore).noquote() << "the recent entries could not be read:" << error.description();
        // The read can fail partway, after some entries were already added. The partial list is
        // dropped and both lists are rebuilt from the last complete read, so the two never mix.
        window.clear();
        held = m_recent;
        for (const store::Held<Entry>& entry : std::as_const(held))
            window.append(entry.get());
    }
    // Replaced only after the catch block, which still needs the former list. After a failed read
    // this puts the same entries back.
    m_recent = std::move(held);
    // Gets the same `now` as the key read above, so both judge the window by one instant. The
    // caption counts this result, not the raw read.
    const QList<Entry*> recent = InsightsSpace::recentEntries(window, now);
    m_caption->setText(InsightsSpace::windowCaption(recent.size()));

    // A score or mention changed by the phone reaches the space through what it read here.
    m_tracker->reset();
    // Both calculations run inside the closure so that the scores and mentions they read are
    // observed. Worked out outside it, a later change to one of them would not bring a refresh.
    const auto [series, rows] = m_tracker->track([&] {
        const QList<ScoreDimension> dimensions(InsightsSpace::kCardDimensions.begin(),
                                               InsightsSpace::kCardDimensions.end());
        return std::pair(InsightsSpace::series(recent, dimensions), AttentionRows::attentionRows(recent));
    });
    // The series were asked for in the order of kCardDimensions, the order the cards were made in,
    // so the same index means the same dimension. The result must hold at least one series per
    // card.
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setValues(series[i]);
    m_attention->setRows(rows);

    const QList<Insight*> visible = InsightsSpace::visibleInsights(m_insights.results(), now);
    // The first visible insight goes to the action panel and the others to showMore(). With none,
    // `m_top` becomes null, which also makes canAnswer() refuse.
    m_top = visible.isEmpty() ? nullptr : visible.first();
    if (m_top)
        m_action->showInsight(*m_top, insightsSpaceViewHasTodo(m_context, *m_top), *m_texts);
    // These two conditions are opposites, so either the action panel or the "Keep journalling"
    // panel is shown, not both.
    m_action->setVisible(m_top != nullptr);
    m_keepJournalling->setVisible(m_top == nullptr);
    showMore(visible);
}

void InsightsSpaceView::showMore(const QList<Insight*>& visible)
{
    // takeAt() hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here. The row's labels go with it as its children.
    while (QLayoutItem* item = m_moreRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Starts at 1 because the action panel already shows insight 0. With a limit of 5, eight
    // visible insights give rows for 1 to 5, and three give rows for 1 and 2.
    for (qsizetype i = 1; i < visible.size() && i <= InsightsSpace::kMoreInsights; ++i) {
        Insight& insight = *visible[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("moreRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kInsightsSpaceViewRowSpacing);
        QLabel* difference =
            monoLabel(InsightsSpace::differenceText(insight), 11, 700,
                      InsightsSpace::differenceRises(insight) ? Theme::cyan() : Theme::accent());
        difference->setObjectName(QStringLiteral("difference"));
        // The same width in each row, so the headlines start at the same x whatever the length of
        // the difference.
        difference->setFixedWidth(kDifferenceWidth);
        layout->addWidget(difference, 0, Qt::AlignTop);
        auto* headline = new PageText(SheetText::systemFont(13.5), Theme::ink2(), 0);
        headline->setSelectable(false);
        headline->setObjectName(QStringLiteral("headline"));
        // The loader fills the headline from the insight's property of this name; a long text may
        // still be arriving after this method returns.
        m_texts->show(headline, &insight, QStringLiteral("headline"));
        layout->addWidget(headline, 1, Qt::AlignTop);
        m_moreRows->addWidget(row);
    }
    // One visible insight is already in the action panel and leaves no rows, so the sentence shows
    // for one as well as for none.
    m_nothingElse->setVisible(visible.size() <= 1);
}

QStringList InsightsSpaceView::moreRows() const
{
    QStringList rows;
    for (int i = 0; i < m_moreRows->count(); ++i) {
        QWidget* row = m_moreRows->itemAt(i)->widget();
        // Finds the parts by the object names showMore() gives them. The results are used without
        // a null check, so a name must be changed in both places together.
        rows << row->findChild<QLabel*>(QStringLiteral("difference"))->text() + QLatin1Char(' ') +
                    row->findChild<PageText*>(QStringLiteral("headline"))->toPlainText();
    }
    return rows;
}

// Each answer asks this first: refreshes are queued, so a click can come while `m_top` still names
// an insight that is already gone.
bool InsightsSpaceView::canAnswer() const
{
    // An insight the phone removed since the last refresh takes no answer.
    return m_top && !m_top->isDeleted();
}

void InsightsSpaceView::addTodo()
{
    if (!canAnswer())
        return;
    // A handle of its own, because a later refresh may put another insight in `m_top` while the
    // undo must act on the one that was answered.
    const store::Held<Insight> insight = m_top;
    const QDateTime now = QDateTime::currentDateTime();
    // Only the to-do last in the order matters to where the new one goes.
    QList<TodoItem*> last;
    try {
        // With no to-do in the store there is no key and `last` stays empty; the same holds after
        // a failed read.
        if (const std::optional<qint64> key = InsightsSpace::lastTodoInOrder(m_context))
            last.append(m_context.record<TodoItem>(*key));
    } catch (const store::StoreError& error) {
        // The save below meets the same store and says so if it fails.
        qCWarning(logStore).noquote() << "the to-dos could not be read:" << error.description();
    }
    TodoItem* todo = InsightsSpace::habitTodoFrom(*insight, last, now);
    m_context.insert(todo);
    // Read before the link is overwritten. They stay optional, so an insight that had no to-do
    // gets "none" back and not an empty value.
    const std::optional<QUuid> formerTodo = insight->todoID();
    const std::optional<QDateTime> formerAddedAt = insight->todoAddedAt();
    insight->setTodoID(todo->id());
    insight->setTodoAddedAt(now);
    const store::Held<TodoItem> added = todo;
    // Captures handles and copies, so it uses nothing from this method's stack. Removing the to-do
    // and restoring the link belong together; otherwise the insight would keep the id of a to-do
    // that was taken back.
    ScreenSave::saveOrFlash(m_context, m_state, [this, insight, added, formerTodo, formerAddedAt] {
        m_context.remove(added);
        insight->setTodoID(formerTodo);
        insight->setTodoAddedAt(formerAddedAt);
    });
}

void InsightsSpaceView::snooze()
{
    if (!canAnswer())
        return;
    const store::Held<Insight> insight = m_top;
    // The status and the date are saved together because the answer changes both, and undoing just
    // one would leave a mix of the old and new state.
    const QString formerStatus = insight->statusRaw();
    const std::optional<QDateTime> formerUntil = insight->snoozedUntil();
    insight->setStatusRaw(QStringLiteral("snoozed"));
    // Counts from the moment of the answer and not from midnight: with 7 days, an answer on the
    // 3rd at 14:00 stores the 10th at 14:00.
    insight->setSnoozedUntil(QDateTime::currentDateTime().addDays(InsightsSpace::kSnoozeDays));
    ScreenSave::saveOrFlash(m_context, m_state, [insight, formerStatus, formerUntil] {
        insight->setStatusRaw(formerStatus);
        insight->setSnoozedUntil(formerUntil);
    });
}

void InsightsSpaceView::markNotUseful()
{
    if (!canAnswer())
        return;
    const store::Held<Insight> insight = m_top;
    const QString formerStatus = insight->statusRaw();
    // The undo writes this number back and does not subtract one: a count of 2 becomes 3 and
    // returns to exactly 2 if the save fails.
    const qint64 formerCount = insight->notUsefulCount();
    insight->setNotUsefulCount(formerCount + 1);
    insight->setStatusRaw(QStringLiteral("dismissed"));
    ScreenSave::saveOrFlash(m_context, m_state, [insight, formerStatus, formerCount] {
        insight->setStatusRaw(formerStatus);
        insight->setNotUsefulCount(formerCount);
    });
}
