#pragma once

#include "kit/HUDPanel.h"

class CoreStat;
class HUDButton;
class HUDLabel;
class Insight;
class PageText;
class QLabel;
class StoredTextLoader;

// The insight to act on, large: its headline and suggested action, the averages with and without
// the behaviour, and the three answers the person can give. It only shows and asks; the space does
// the writing.
class ActionInsightPanel : public HUDPanel {
    Q_OBJECT

public:
    explicit ActionInsightPanel(QWidget* parent = nullptr);

    // Shows the insight's texts; `hasTodo` when the to-do made from it is still on the list, which
    // makes the first button say so and stop taking presses.
    // The headline and the action come through `texts`, long ones in a later turn of the event loop.
    void showInsight(Insight& insight, bool hasTodo, StoredTextLoader& texts);

    HUDLabel* header() const { return m_header; }
    QString headline() const;
    // Empty while no action line shows.
    QString action() const;
    HUDButton* todoButton() const { return m_todo; }
    HUDButton* snoozeButton() const { return m_snooze; }
    HUDButton* notUsefulButton() const { return m_notUseful; }
    CoreStat* withStat() const { return m_with; }
    CoreStat* withoutStat() const { return m_without; }
    QString dimensionCaption() const;

signals:
    void addTodo();
    void snooze();
    void notUseful();

private:
    HUDLabel* m_header;
    PageText* m_headline;
    PageText* m_action;
    HUDButton* m_todo;
    HUDButton* m_snooze;
    HUDButton* m_notUseful;
    CoreStat* m_with;
    CoreStat* m_without;
    QLabel* m_dimension;
};
