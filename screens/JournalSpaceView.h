#pragma once

#include "platform/store/LiveQuery.h"

#include <QAbstractItemView>
#include <QWidget>

class Entry;
class HUDLabel;
class JournalEntryModel;
class JournalPage;
class MacAppState;
class QListView;

// The Journal space: every entry, newest first, in a list beside the page of the selected one. The
// selection lives in the shared state (a row click sets it; a stale or no id shows the newest entry),
// and "Dig in" asks the window for the dig-in sheet of the entry shown. It reads the store only.
class JournalSpaceView : public QWidget {
    Q_OBJECT

public:
    JournalSpaceView(store::Context& context, MacAppState& state, QWidget* parent = nullptr);

    // The entry the page shows; nullptr without entries.
    Entry* shownEntry() const;
    QListView* list() const { return m_list; }
    HUDLabel* listLabel() const { return m_label; }
    JournalPage* page() const { return m_page; }

    static constexpr int kListWidth = 340;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Scrolls the list so that the row of `entry` starts at `y` in the list's viewport, if it is listed.
    void keepRowAt(Entry* entry, int y);
    void showEntries();
    void showSelection();
    void revealShown(QAbstractItemView::ScrollHint hint);

    MacAppState& m_state;
    store::Query<Entry> m_entries;
    HUDLabel* m_label;
    QListView* m_list;
    JournalEntryModel* m_model;
    JournalPage* m_page;
    bool m_revealPending = false;
    // The view moves the list's current row itself: not the person choosing an entry.
    bool m_placingCurrent = false;
};
