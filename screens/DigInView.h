#pragma once

#include "kit/HUDBackground.h"
#include "platform/tasks/Task.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class AssistantAvailability;
class Entry;
class HUDButton;
class MacAppState;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace store {
class Context;
}

// The dig-in sheet: three follow-up questions about one entry, an answer field under each, and
// "Add to entry", which appends the answered ones to the entry's text under a "Dig in" line and
// saves. The questions are asked for when the sheet is shown and again on "Try again"; closing the
// sheet stops a request still running.
class DigInView : public HUDBackground {
    Q_OBJECT

public:
    DigInView(Entry& entry, store::Context& context, MacAppState& state, std::function<void()> dismiss,
              QWidget* parent = nullptr);
    ~DigInView() override;

    // Asks for the questions (nothing while the assistant cannot be used).
    void loadQuestions();
    // Appends the answered questions and saves; a failed save puts the text back and says so.
    void addToEntry();

    const QStringList& questions() const { return m_questions; }
    QStringList answers() const;
    std::optional<QString> error() const { return m_error; }
    bool saved() const { return m_saved; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showContent();
    QWidget* questionsWidget();
    void updateAddButton();

    Entry& m_entry;
    store::Context& m_context;
    MacAppState& m_state;
    std::function<void()> m_dismiss;
    AssistantAvailability* m_availability;
    Task m_task;
    bool m_shownOnce = false;

    QStringList m_questions;
    std::optional<QString> m_error;
    bool m_saved = false;
    std::optional<QString> m_saveFailure;

    QVBoxLayout* m_contentSlot;
    QWidget* m_content = nullptr;
    QList<QPlainTextEdit*> m_answerFields;
    HUDButton* m_addButton = nullptr;
    QLabel* m_saveFailureLabel = nullptr;
};
