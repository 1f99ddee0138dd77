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
#include "screens/logic/JournalSpaceReads.h"
#include "state/MacAppState.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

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
    m_delegate = new JournalEntryDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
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
    // Rows below those read come into view: the rest are read first.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_model->isComplete())
            return;
        const QModelIndex bottom = m_list->indexAt(QPoint(0, m_list->viewport()->height() - 1));
        if (!bottom.isValid() || !bottom.data(JournalEntryModel::ReadRole).toBool())
            readRest();
    });
    // The entry this space opens on (picked in the life map, a cited day, Home) is brought into view
    // once the list has a size to scroll in.
    m_revealPending = true;
    m_list->viewport()->installEventFilter(this);
    showEntries(Rows::firstScreen);
}

bool JournalSpaceView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && !m_model->isComplete()) {
        // Before the list lays its rows out for a taller height than the first screen's rows were read for.
        if (event->type() == QEvent::Resize && m_list->viewport()->height() > m_firstScreenHeight)
            m_model->readRest();
        // The rest once the first screen is on show.
        if (event->type() == QEvent::Paint && !m_restPending) {
            m_restPending = true;
            QTimer::singleShot(0, this, [this] {
                m_restPending = false;
                readRest();
            });
        }
    }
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
            showEntries(Rows::every);
        },
        Qt::QueuedConnection);
}

qint64 JournalSpaceView::shownKey()
{
    const std::optional<QUuid> id = m_state.selectedEntryID();
    if (id && !m_model->isComplete()) {
        // Until every id is read the store finds the entry; one below the rows read has the rest read.
        try {
            const qint64 key = JournalSpaceReads::keyOf(m_context, *id);
            if (key && m_model->indexOfKey(key).isValid())
                return key;
            if (key)
                readRest();
        } catch (const store::StoreError& error) {
            qCWarning(logStore).noquote() << "the selected entry could not be found:" << error.description();
        }
    }
    if (id && m_model->isComplete()) {
        if (const qint64 key = m_model->keyWithId(*id).value_or(0))
            return key;
    }
    return m_model->keyAt(0);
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

int JournalSpaceView::rowsInHeight(int height) const
{
    return height / m_delegate->shortestRow() + 2;
}

void JournalSpaceView::showEntries(Rows read)
{
    QList<JournalEntryModel::Row> rows;
    qsizetype count = 0;
    qint64 shown = 0;
    try {
        if (read == Rows::firstScreen) {
            // Down to a screen's height below the entry shown, in the tallest list this window or a screen
            // makes: the rows above it and around it, wherever it is brought into view.
            m_firstScreenHeight = window()->height();
            for (const QScreen* screen : QGuiApplication::screens())
                m_firstScreenHeight = std::max(m_firstScreenHeight, screen->geometry().height());
            const std::optional<QUuid> id = m_state.selectedEntryID();
            const qint64 selected = id ? JournalSpaceReads::keyOf(m_context, *id) : 0;
            const QList<JournalSpaceReads::Listed> listed =
                JournalSpaceReads::listedHead(m_context, selected, rowsInHeight(m_firstScreenHeight));
            count = JournalSpaceReads::count(m_context);
            if (listed.size() < count && listed.last().day.isValid()) {
                const QHash<qint64, QString> titles =
                    JournalSpaceReads::titlesFrom(m_context, listed.last().day);
                rows.reserve(listed.size());
                for (const JournalSpaceReads::Listed& entry : std::as_const(listed)) {
                    rows.append({entry.key, titles.value(entry.key), entry.day, {}});
                    if (entry.key == selected)
                        shown = selected;
                }
                if (!shown)
                    shown = rows.first().key;
            } else {
                read = Rows::every;
            }
        }
        if (read == Rows::every) {
            rows = JournalEntryModel::readAll(m_context);
            count = rows.size();
        }
    } catch (const store::StoreError& error) {
        // From the event loop: the list stays as it was rather than the error escaping.
        qCWarning(logStore).noquote() << "the journal could not be read:" << error.description();
        return;
    }
    // An entry arriving or going keeps the rows the person is reading where they are on screen; at
    // the top of the list the newest entry shows. The selected row stays in view if it was.
    QScrollBar* bar = m_list->verticalScrollBar();
    const QRect viewport = m_list->viewport()->rect();
    const QModelIndex top = bar->value() > bar->minimum() ? m_list->indexAt(QPoint(0, 0)) : QModelIndex();
    const qint64 anchor = top.isValid() ? m_model->keyAt(top.row()) : 0;
    const int anchorY = top.isValid() ? m_list->visualRect(top).top() : 0;
    const QModelIndex selectedBefore = m_model->indexOf(m_shown);
    const bool selectedShown =
        selectedBefore.isValid() && viewport.intersects(m_list->visualRect(selectedBefore));

    m_label->setMeta(JournalSpace::entriesMeta(count));
    m_model->setEntries(std::move(rows), count, 0);
    if (read == Rows::every)
        shown = shownKey();
    m_shown = entryWithKey(shown);
    m_model->setSelected(shown);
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

void JournalSpaceView::readRest()
{
    m_model->readRest();
    // Laid out now, so that rows coming into view are drawn at their heights from the first frame.
    m_list->doItemsLayout();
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
