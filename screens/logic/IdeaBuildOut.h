#pragma once

#include "features/MacAIResults.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Idea;

// What the build-out sheet shows of a plan and writes into the idea, apart from its widgets.
namespace IdeaBuildOut {

// The fields of an idea that adding a plan changes, so that they can be put back when the save fails.
struct IdeaValues {
    QString summary;
    QString body;
    QStringList questions;
    QString statusRaw;
    QDateTime lastTouchedAt;

    static IdeaValues of(const Idea& idea);
    void writeTo(Idea& idea) const;

    friend bool operator==(const IdeaValues&, const IdeaValues&) = default;
};

// The note appended to the body: an empty line, "Built out " and the day ("14 Dec"), "Next steps:",
// then one "• " line per step. With no steps it ends with the line break after "Next steps:".
QString buildOutNote(const QStringList& steps, const QDateTime& now);

// The idea with the plan added: the pitch as its summary, the note after its body, the plan's
// questions, touched now, and "new" become "developing". A blank pitch keeps the summary and a plan
// without questions keeps the questions: an empty answer must not wipe what the idea held.
IdeaValues applyPlan(const IdeaValues& values, const MacAI::IdeaPlan& plan, const QDateTime& now);

// The plan as the sheet shows it: "1. Call the council" lines, and "• " lines for the questions.
QString numberedSteps(const QStringList& steps);
QString bulletedQuestions(const QStringList& questions);

} // namespace IdeaBuildOut
