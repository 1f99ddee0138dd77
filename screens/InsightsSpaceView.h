#pragma once

#include "platform/store/Held.h"
#include "platform/store/LiveQuery.h"

#include <QWidget>

class ActionInsightPanel;
class AttentionBar;
class Entry;
class HUDPanel;
class Insight;
class MacAppState;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ScoreSparkCard;
class StoredTextLoader;
class TodoItem;

namespace store {
class ObservationTracker;
}

// The Insights space: the phone's insights about what lifts and drains the person, the most telling
// one large with its three answers (a habit to-do, a snooze of a week, "not useful"), the next five
// below, six dimensions of the last 30 days as cards, and where the person's mentions went. It ranks
// and shows; it writes only the answers, and a save that fails puts the records back and says so.
class InsightsSpaceView : public QWidget {
    Q_OBJECT

public:
    InsightsSpaceView(store::Context& context, MacAppState& state, QWidget* parent = nullptr);
    ~InsightsSpaceView() override;

    // The insight the action panel shows; nullptr when none is visible.
    Insight* topInsight() const { return m_top; }
    ActionInsightPanel* actionPanel() const { return m_action; }
    HUDPanel* keepJournallingPanel() const { return m_keepJournalling; }
    QString caption() const;
    QList<ScoreSparkCard*> cards() const { return m_cards; }
    // The "Also this month" rows as shown: "difference headline" each.
    QStringList moreRows() const;
    QLabel* nothingElseLabel() const { return m_nothingElse; }
    AttentionBar* attentionBar() const { return m_attention; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void scheduleRefresh();
    void journalTouched(const store::Record* record);
    void refresh();
    void showMore(const QList<Insight*>& visible);

    bool canAnswer() const;
    void addTodo();
    void snooze();
    void markNotUseful();

    store::Context& m_context;
    MacAppState& m_state;
    // The entries of the window, read through the day's index; the to-dos are looked up as needed.
    QList<store::Held<Entry>> m_recent;
    store::Query<Insight> m_insights;
    // Scores, mentions and the entities they name, read through the entries.
    store::ObservationTracker* m_tracker;
    // The headlines and the action, long ones a turn of the event loop at a time.
    StoredTextLoader* m_texts;
    bool m_refreshPending = false;
    store::Held<Insight> m_top;

    QScrollArea* m_scroll;
    QLabel* m_caption;
    ActionInsightPanel* m_action;
    HUDPanel* m_keepJournalling;
    QList<ScoreSparkCard*> m_cards;
    QVBoxLayout* m_moreRows;
    QLabel* m_nothingElse;
    AttentionBar* m_attention;
};
