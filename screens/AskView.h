#pragma once

#include "kit/HUDBackground.h"
#include "platform/tasks/Task.h"
#include "screens/logic/AskSession.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <optional>

class AssistantAvailability;
class MacAppState;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SheetSpinner;

namespace store {
class Context;
}

// The ask sheet: free questions about the journal, each answered with the days it drew on. The
// conversation lives only as long as the sheet; closing it forgets the turns and stops the question
// being answered (the search index it brought up to date stays saved). A cited day opens that day's
// entry in the journal space and closes the sheet.
class AskView : public HUDBackground {
    Q_OBJECT

public:
    AskView(store::Context& context, MacAppState& state, QWidget* parent = nullptr);
    ~AskView() override;

    // The suggestions offered before the first question, in order.
    static const QStringList& suggestions();

    // Asks what the field holds (Return in the field, or a suggestion).
    void ask();
    // Opens the entry of a cited day and closes the sheet; a day without an entry says so and stays.
    void openCitation(int turnIndex, const QString& day);

    const AskSession& session() const { return m_session; }
    QLineEdit* questionField() const { return m_field; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildQuestionRow();
    void showMiddle();
    void showTurns();
    QWidget* turnWidget(int index, const AskTurn& turn);
    // The line under the question being answered: reading, or waiting to try again.
    QString waitingText() const;
    void showWaiting();

    store::Context& m_context;
    MacAppState& m_state;
    AssistantAvailability* m_availability;
    AskSession m_session;
    Task m_task;
    // A cited day without an entry: the turn it was pressed in and the line shown under its buttons.
    int m_noteTurn = -1;
    QString m_note;
    // While the client waits to try the question again: the failed reply's status and the wait's end.
    struct RetryWait {
        std::optional<int> status;
        QDeadlineTimer end;
    };
    std::optional<RetryWait> m_retry;
    QTimer m_retryTick;
    QPointer<QLabel> m_waiting;

    QLineEdit* m_field;
    SheetSpinner* m_spinner;
    QWidget* m_middle = nullptr;
    QVBoxLayout* m_middleSlot;
    QWidget* m_turnsHolder;
    QVBoxLayout* m_turnsColumn;
};
