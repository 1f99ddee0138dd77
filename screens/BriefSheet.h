#pragma once

#include "kit/HUDBackground.h"

#include <functional>

class BriefPanel;
class Entry;
class HUDButton;
class MacAppState;
class TodoItem;

// The sheet of the To-do space that shows one to-do's brief: a Close button above the brief panel,
// 720 wide and as high as its content. Copying the brief or opening it in the web chat records the
// hand-over (TaskBrief::markSent); Close runs `dismiss`, and Escape reaches the space through the
// sheet layer.
class BriefSheet : public HUDBackground {
    Q_OBJECT

public:
    static constexpr int kWidth = 720;

    // `entry` is the journal entry offered as context (the newest), or nothing.
    BriefSheet(TodoItem& todo, const Entry* entry, MacAppState& state, std::function<void()> dismiss,
               QWidget* parent = nullptr);

    BriefPanel* panel() const { return m_panel; }
    HUDButton* closeButton() const { return m_close; }

    QSize sizeHint() const override;

private:
    BriefPanel* m_panel;
    HUDButton* m_close;
};
