#pragma once

#include "kit/HUDPanel.h"
#include "model/Idea.h"
#include "platform/store/Held.h"
#include "screens/logic/IdeaCardText.h"

class HUDButton;
class ColorDot;
class LineClampText;
class QLabel;

// One idea in the ideas grid: status, last touched, title, summary, project and mentions, and the
// three buttons whose choice goes back to the space (a to-do from it, build it out, snooze it). It
// writes nothing. Every card is as tall as the fullest card can be (heightFor()), so the grid knows
// its rows without building them; the buttons sit at the bottom.
class IdeaCard : public HUDPanel {
    Q_OBJECT

public:
    explicit IdeaCard(QWidget* parent = nullptr);

    // Shows `idea`; widgets are only touched where what they show changed.
    void setIdea(Idea* idea, bool hasOpenTodo);
    Idea* idea() const { return m_idea.get(); }
    const IdeaCardText& shown() const { return m_shown; }

    HUDButton* todoButton() const { return m_todo; }
    HUDButton* buildOutButton() const { return m_buildOut; }
    HUDButton* snoozeButton() const { return m_snooze; }

    // The widget's height, its glow margin included.
    static int widgetHeight();

signals:
    void addTodo(Idea* idea);
    void buildOut(Idea* idea);
    void snooze(Idea* idea);

private:
    void showText(const IdeaCardText& text);

    store::Held<Idea> m_idea;
    IdeaCardText m_shown;
    bool m_first = true;
    QLabel* m_status;
    QLabel* m_revisit;
    QLabel* m_date;
    LineClampText* m_title;
    LineClampText* m_text;
    QWidget* m_meta;
    ColorDot* m_dot;
    QLabel* m_project;
    QLabel* m_mentions;
    HUDButton* m_todo;
    HUDButton* m_buildOut;
    HUDButton* m_snooze;
};
