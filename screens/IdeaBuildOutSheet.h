#pragma once

#include "features/MacAIResults.h"
#include "kit/HUDBackground.h"
#include "model/Idea.h"
#include "platform/store/Held.h"
#include "platform/tasks/Task.h"

#include <functional>
#include <optional>

class AssistantAvailability;
class HUDButton;
class MacAppState;
class QLabel;
class QVBoxLayout;

namespace store {
class Context;
}

// The sheet in which the assistant plans one idea: a pitch, why it could work, next steps and open
// questions, and "Add to idea", which writes the plan into the idea. The plan is asked for once, when
// the sheet is first shown (or once the assistant becomes usable while it is open); a failure shows
// its sentence and stays. Closing the sheet stops a request still running.
class IdeaBuildOutSheet : public HUDBackground {
    Q_OBJECT

public:
    IdeaBuildOutSheet(Idea& idea, store::Context& context, MacAppState& state, std::function<void()> dismiss,
                      QWidget* parent = nullptr);
    ~IdeaBuildOutSheet() override;

    // Asks for the plan (nothing while the assistant cannot be used).
    void loadPlan();
    // Writes the plan into the idea and saves; a failed save puts the idea back and says so.
    void applyPlan();

    const std::optional<MacAI::IdeaPlan>& plan() const { return m_plan; }
    const std::optional<QString>& error() const { return m_error; }
    bool saved() const { return m_saved; }
    HUDButton* addButton() const { return m_addButton; }
    HUDButton* closeButton() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showContent();
    QWidget* planWidget();
    void updateAddButton();

    store::Held<Idea> m_idea;
    store::Context& m_context;
    MacAppState& m_state;
    std::function<void()> m_dismiss;
    AssistantAvailability* m_availability;
    Task m_task;
    bool m_requested = false;
    bool m_shownOnce = false;

    std::optional<MacAI::IdeaPlan> m_plan;
    std::optional<QString> m_error;
    bool m_saved = false;
    std::optional<QString> m_saveFailure;

    HUDButton* m_close;
    QVBoxLayout* m_contentSlot;
    QWidget* m_content = nullptr;
    HUDButton* m_addButton = nullptr;
    QLabel* m_saveFailureLabel = nullptr;
};
