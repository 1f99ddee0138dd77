#pragma once

#include "kit/HUDBackground.h"

#include <functional>

class HUDButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace store {
class Context;
}

// The sheet in which a person types a new idea: a title, a body, Cancel and Save. Save stores a typed
// idea and closes; when the store refuses, the sheet stays open with the text and says so.
class NewIdeaSheet : public HUDBackground {
    Q_OBJECT

public:
    NewIdeaSheet(store::Context& context, std::function<void()> dismiss, QWidget* parent = nullptr);

    // Stores the idea (nothing without a title) and closes the sheet once it is saved.
    void save();

    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* bodyField() const { return m_body; }
    HUDButton* saveButton() const { return m_save; }
    HUDButton* cancelButton() const { return m_cancel; }
    QLabel* failureLabel() const { return m_failure; }

private:
    void updateSaveButton();

    store::Context& m_context;
    std::function<void()> m_dismiss;
    QLineEdit* m_title;
    QPlainTextEdit* m_body;
    HUDButton* m_cancel;
    HUDButton* m_save;
    QLabel* m_failure;
};
