#pragma once

#include "screens/TitledPanel.h"
#include "screens/logic/MorningSummary.h"

#include <QPointer>

class Entry;
class HUDButton;
class LineClampText;
class MacAppState;
class QLabel;
class ScoreDial;

namespace store {
class ObservationTracker;
class Record;
} // namespace store

// The newest entry on the home screen: when it was made, its title, the start of its text, dials for
// mood, energy and focus, and the buttons to read it in the journal or to dig into it. With no entry,
// an invitation to journal on the phone. It follows the shown entry's and its scores' changes.
class ThisMorningPanel : public TitledPanel {
    Q_OBJECT

public:
    explicit ThisMorningPanel(MacAppState& state, QWidget* parent = nullptr);
    ~ThisMorningPanel() override;

    // The entry to show, or none.
    void setEntry(Entry* entry);
    Entry* entry() const { return m_entry; }
    const MorningSummary& summary() const { return m_summary; }

    QList<ScoreDial*> dials() const { return m_dials; }
    HUDButton* openButton() const { return m_open; }
    HUDButton* digInButton() const { return m_digIn; }

private:
    void refresh();
    QList<QWidget*> entryParts() const;
    void scheduleRefresh();
    void recordRemoved(store::Record* record);

    MacAppState& m_state;
    Entry* m_entry = nullptr;
    QPointer<QObject> m_context;
    MorningSummary m_summary;
    store::ObservationTracker* m_tracker;
    bool m_refreshPending = false;

    QLabel* m_title;
    LineClampText* m_text;
    QList<ScoreDial*> m_dials;
    HUDButton* m_open;
    HUDButton* m_digIn;
    QLabel* m_empty;
};
