#pragma once

#include "model/ProjectColor.h"

#include <QString>
#include <optional>

class Idea;

// What one idea card shows and which of its buttons can be pressed, apart from its widgets.
struct IdeaCardText {
    // The colour a status tag takes: cyan for "new", the faint ink for "parked", amber for the rest.
    enum class Tone { cyan, faint, amber };

    QString status; // upper case
    Tone tone = Tone::amber;
    bool revisit = false; // "· revisit" follows the status
    QString date;         // last touched, "14 Dec"
    QString title;
    QString text;                   // the summary, else the body
    std::optional<QString> project; // upper case, a very long name cut with "…"; none without a project
    ProjectColor projectColor = ProjectColor::White;
    std::optional<QString> mentions; // "× 3 MENTIONS" from two mentions on
    QString todoButton;              // "+ To-do", or "On to-do" while an open to-do links to it
    bool todoEnabled = true;
    bool snoozeEnabled = true;

    static IdeaCardText of(const Idea& idea, bool hasOpenTodo);

    friend bool operator==(const IdeaCardText&, const IdeaCardText&) = default;
};
