#pragma once

#include "platform/store/Context.h"
#include "platform/store/Held.h"

#include <QAbstractItemView>
#include <QWidget>

class Entry;
class HUDLabel;
class JournalEntryDelegate;
class JournalEntryModel;
class JournalPage;
class MacAppState;
class QListView;

// The Journal space: every entry, newest first, in a list beside the page of the selected one. The list
// reads what its rows show without making the entries; the page's entry is the one record it holds. The
// selection lives in the shared state (a row click sets it; a stale or no id shows the newest entry),
// and "Dig in" asks the window for the dig-in sheet of the entry shown. It reads the store only.
//
// A long journal opens on the rows its first screen can show, down to a screen's height below the entry
// shown; the other rows are read once that screen is painted, or as soon as the list scrolls to them or
// grows taller first.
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
    // Scrolls the list so that the row of the entry with `key` starts at `y` in the list's viewport,
    // if it is listed.
    void keepRowAt(qint64 key, int y);
    enum class Rows { firstScreen, every };
    void showEntries(Rows rows);
    void showSelection();
    // The rows not read yet read, then laid out (see JournalEntryModel).
    void readRest();
    // How many rows a list of `height` can show at most.
    int rowsInHeight(int height) const;
    void revealShown(QAbstractItemView::ScrollHint hint);

    void entriesTouched(const store::Record* record);
    // The key of the entry whose id is the selected one, else of the newest; 0 without entries.
    qint64 shownKey();
    Entry* entryWithKey(qint64 key) const;

    store::Context& m_context;
    MacAppState& m_state;
    store::Held<Entry> m_shown;
    // The list's height the first screen's rows were read for.
    int m_firstScreenHeight = 0;
    bool m_restPending = false;
    bool m_entriesPending = false;
    HUDLabel* m_label;
    QListView* m_list;
    JournalEntryModel* m_model;
    JournalEntryDelegate* m_delegate;
    JournalPage* m_page;
    bool m_revealPending = false;
    // The view moves the list's current row itself: not the person choosing an entry.
    bool m_placingCurrent = false;
};
