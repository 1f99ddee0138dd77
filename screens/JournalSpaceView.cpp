#include "screens/JournalSpaceView.h"

#include "kit/BleedLayout.h"
#include "kit/HUDLabel.h"
#include "kit/HUDPanel.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "platform/log/Log.h"
#include "screens/JournalEntryDelegate.h"
#include "screens/JournalEntryModel.h"
#include "screens/JournalPage.h"
#include "screens/logic/JournalSpace.h"
#include "state/MacAppState.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace {

constexpr int kJournalSpaceViewColumnSpacing = 18;
constexpr int kListInset = 16;
constexpr int kListSpacing = 10;

} // namespace

JournalSpaceView::JournalSpaceView(store::Context& context, MacAppState& state, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state)
{
    setObjectName(QStringLiteral("journalSpace"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kJournalSpaceViewColumnSpacing);

    auto* listPanel = new HUDPanel(Theme::cyan(), kListInset);
    listPanel->setObjectName(QStringLiteral("journalList"));
    listPanel->setFixedWidth(kListWidth + 2 * HUDPanel::bleed());
    listPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(kListSpacing);
    m_label = new HUDLabel(QStringLiteral("Journal"), {}, Theme::ink());
    listColumn->addWidget(m_label);
    m_list = new QListView;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab reaches the list; the arrow keys then go from entry to entry.
    m_list->setFocusPolicy(Qt::StrongFocus);
    // The list scrolls only where this view says (see showEntries), never on its own.
    m_list->setAutoScroll(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_model = new JournalEntryModel(context, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new JournalEntryDelegate(m_list));
    listColumn->addWidget(m_list, 1);
    listPanel->setContentLayout(listColumn);
    auto* panelLayout = static_cast<QVBoxLayout*>(listPanel->layout());
    // The list fills the column's height rather than sitting on a stretch.
    panelLayout->setStretch(0, 1);
    panelLayout->setStretch(1, 0);
    row->addLayout(new BleedLayout(listPanel, HUDPanel::bleed()));

    m_page = new JournalPage;
    row->addLayout(new BleedLayout(m_page, HUDPanel::bleed()), 1);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (Entry* entry = m_model->entryAt(index))
            m_state.setSelectedEntryID(entry->id());
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                Entry* entry = m_model->entryAt(index);
                if (entry && m_list->hasFocus() && !m_placingCurrent)
                    m_state.setSelectedEntryID(entry->id());
            });
    connect(m_page, &JournalPage::digIn, this,
            [this](Entry* entry) { m_state.setDigInEntryID(entry->id()); });
    connect(&context, &store::Context::recordInserted, this, &JournalSpaceView::entriesTouched);
    connect(&context, &store::Context::recordRemoved, this, &JournalSpaceView::entriesTouched);
    connect(&context, &store::Context::propertyChanged, this,
            [this](store::Record* record, int) { entriesTouched(record); });
    connect(&m_state, &MacAppState::selectedEntryIDChanged, this, &JournalSpaceView::showSelection);
    // The entry this space opens on (picked in the life map, a cited day, Home) is brought into view
    // once the list has a size to scroll in.
    m_revealPending = true;
    m_list->viewport()->installEventFilter(this);
    showEntries();
}

bool JournalSpaceView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_revealPending && watched == m_list->viewport() && event->type() == QEvent::Resize &&
        !m_list->viewport()->size().isEmpty()) {
        m_revealPending = false;
        // After the list has laid its rows out for the new size.
        QTimer::singleShot(0, this, [this] { revealShown(QAbstractItemView::PositionAtCenter); });
    }
    return QWidget::eventFilter(watched, event);
}

void JournalSpaceView::revealShown(QAbstractItemView::ScrollHint hint)
{
    const QModelIndex index = m_model->indexOf(m_page->entry());
    // The arrow keys go on from the entry shown.
    m_placingCurrent = true;
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_placingCurrent = false;
    if (index.isValid())
        m_list->scrollTo(index, hint);
}

Entry* JournalSpaceView::shownEntry() const
{
    return m_page->entry();
}

void JournalSpaceView::entriesTouched(const store::Record* record)
{
    if (m_entriesPending || record->entity().name != Entry::entityDescription()->name)
        return;
    // Read again once after a burst of writes (a sync), as a live query would.
    m_entriesPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_entriesPending = false;
            showEntries();
        },
        Qt::QueuedConnection);
}

qint64 JournalSpaceView::shownKey() const
{
    if (const std::optional<QUuid> id = m_state.selectedEntryID()) {
        for (const auto& [key, entryId] : m_ids) {
            if (entryId == *id)
                return key;
        }
    }
    return m_ids.isEmpty() ? 0 : m_ids.first().first;
}

Entry* JournalSpaceView::entryWithKey(qint64 key) const
{
    try {
        return key ? m_context.record<Entry>(key) : nullptr;
    } catch (const store::StoreError& error) {
        qCWarning(logStore).noquote() << "the journal's entry could not be read:" << error.description();
        return nullptr;
    }
}

void JournalSpaceView::showEntries()
{
    QList<JournalEntryModel::Row> rows;
    QList<std::pair<qint64, QUuid>> ids;
    try {
        // Key order: of entries on one day, the smaller key first, as a fetch sorted by day lists them.
        m_context.scan(Entry::entityDescription()->name,
                       {QStringLiteral("day"), QStringLiteral("title"), QStringLiteral("id")},
                       [&](qint64 key, const QVariantList& values) {
                           rows.append({key, values[1].toString(), values[0].toDateTime()});
                           ids.append({key, values[2].toUuid()});
                       });
    } catch (const store::StoreError& error) {
        // From the event loop: the list stays as it was rather than the error escaping.
        qCWarning(logStore).noquote() << "the journal could not be read:" << error.description();
        return;
    }
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return rows[a].day > rows[b].day; });
    // An entry arriving or going keeps the rows the person is reading where they are on screen; at
    // the top of the list the newest entry shows. The selected row stays in view if it was.
    QScrollBar* bar = m_list->verticalScrollBar();
    const QRect viewport = m_list->viewport()->rect();
    const QModelIndex top = bar->value() > bar->minimum() ? m_list->indexAt(QPoint(0, 0)) : QModelIndex();
    const qint64 anchor = top.isValid() && top.row() < m_ids.size() ? m_ids[top.row()].first : 0;
    const int anchorY = top.isValid() ? m_list->visualRect(top).top() : 0;
    const QModelIndex selectedBefore = m_model->indexOf(m_shown);
    const bool selectedShown =
        selectedBefore.isValid() && viewport.intersects(m_list->visualRect(selectedBefore));

    QList<JournalEntryModel::Row> newestFirst;
    newestFirst.reserve(rows.size());
    m_ids.clear();
    m_ids.reserve(rows.size());
    for (qsizetype i : std::as_const(order)) {
        newestFirst.append(std::move(rows[i]));
        m_ids.append(ids[i]);
    }
    m_label->setMeta(JournalSpace::entriesMeta(newestFirst.size()));
    const qint64 shown = shownKey();
    m_shown = entryWithKey(shown);
    m_model->setEntries(std::move(newestFirst), shown);
    m_page->showEntry(m_shown);
    m_placingCurrent = true;
    m_list->selectionModel()->setCurrentIndex(m_model->indexOfKey(shown), QItemSelectionModel::NoUpdate);
    m_placingCurrent = false;
    if (anchor) {
        // Now, and again once the list has laid out its new rows (which moves them by what was added).
        keepRowAt(anchor, anchorY);
        QTimer::singleShot(0, this, [this, anchor, anchorY] { keepRowAt(anchor, anchorY); });
    }
    if (selectedShown)
        revealShown(QAbstractItemView::EnsureVisible);
}

void JournalSpaceView::keepRowAt(qint64 key, int y)
{
    const QModelIndex index = m_model->indexOfKey(key);
    if (!index.isValid())
        return;
    m_list->doItemsLayout();
    QScrollBar* bar = m_list->verticalScrollBar();
    bar->setValue(bar->value() + m_list->visualRect(index).top() - y);
}

void JournalSpaceView::showSelection()
{
    const qint64 shown = shownKey();
    m_shown = entryWithKey(shown);
    m_model->setSelected(shown);
    m_page->showEntry(m_shown);
    revealShown(QAbstractItemView::EnsureVisible);
}
