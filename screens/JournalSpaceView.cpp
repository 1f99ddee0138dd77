#include "screens/JournalSpaceView.h"

#include "kit/BleedLayout.h"
#include "kit/HUDLabel.h"
#include "kit/HUDPanel.h"
#include "kit/Theme.h"
#include "model/Entry.h"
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

namespace {

constexpr int kJournalSpaceViewColumnSpacing = 18;
constexpr int kListInset = 16;
constexpr int kListSpacing = 10;

store::FetchDescriptor newestFirst()
{
    return store::FetchDescriptor().sortedBy(QStringLiteral("day"), false);
}

} // namespace

JournalSpaceView::JournalSpaceView(store::Context& context, MacAppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_entries(context, newestFirst())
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
    m_model = new JournalEntryModel(m_list);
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
    connect(&m_entries, &store::LiveQuery::changed, this, &JournalSpaceView::showEntries);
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

void JournalSpaceView::showEntries()
{
    const QList<Entry*> entries = m_entries.results();
    m_label->setMeta(JournalSpace::entriesMeta(entries.size()));
    Entry* shown = JournalSpace::selectedEntry(entries, m_state.selectedEntryID());
    // An entry arriving or going keeps the rows the person is reading where they are on screen; at
    // the top of the list the newest entry shows. The selected row stays in view if it was.
    QScrollBar* bar = m_list->verticalScrollBar();
    const QRect viewport = m_list->viewport()->rect();
    const QModelIndex top = bar->value() > bar->minimum() ? m_list->indexAt(QPoint(0, 0)) : QModelIndex();
    Entry* anchor = m_model->entryAt(top);
    const int anchorY = top.isValid() ? m_list->visualRect(top).top() : 0;
    const QModelIndex selectedBefore = m_model->indexOf(shown);
    const bool selectedShown =
        selectedBefore.isValid() && viewport.intersects(m_list->visualRect(selectedBefore));
    m_model->setEntries(entries, shown);
    m_page->showEntry(shown);
    m_placingCurrent = true;
    m_list->selectionModel()->setCurrentIndex(m_model->indexOf(shown), QItemSelectionModel::NoUpdate);
    m_placingCurrent = false;
    if (anchor) {
        // Now, and again once the list has laid out its new rows (which moves them by what was added).
        keepRowAt(anchor, anchorY);
        QTimer::singleShot(0, this, [this, anchor, anchorY] { keepRowAt(anchor, anchorY); });
    }
    if (selectedShown)
        revealShown(QAbstractItemView::EnsureVisible);
}

void JournalSpaceView::keepRowAt(Entry* entry, int y)
{
    // The entry is only compared, never read: it may be gone by now.
    const QModelIndex index = m_model->indexOf(entry);
    if (!index.isValid())
        return;
    m_list->doItemsLayout();
    QScrollBar* bar = m_list->verticalScrollBar();
    bar->setValue(bar->value() + m_list->visualRect(index).top() - y);
}

void JournalSpaceView::showSelection()
{
    Entry* shown = JournalSpace::selectedEntry(m_entries.results(), m_state.selectedEntryID());
    m_model->setSelected(shown);
    m_page->showEntry(shown);
    revealShown(QAbstractItemView::EnsureVisible);
}
