/*
 * Turns a plan into the texts the sheet shows and into new values for an idea. The values are
 * copied out with of(), changed by applyPlan() without touching the idea, and put into it by
 * writeTo(), so a copy taken beforehand can restore it.
 */
#include "screens/logic/IdeaBuildOut.h"

#include "model/Idea.h"
#include "platform/format/LocaleDates.h"
#include "screens/logic/IdeasSpace.h"

namespace IdeaBuildOut {

namespace {

const QString kBullet = QStringLiteral("• ");

QString bulleted(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines)
        out << kBullet + line;
    return out.join(QLatin1Char('\n'));
}

} // namespace

IdeaValues IdeaValues::of(const Idea& idea)
{
    return {idea.summary(), idea.body(), idea.questions(), idea.statusRaw(), idea.lastTouchedAt()};
}

void IdeaValues::writeTo(Idea& idea) const
{
    idea.setSummary(summary);
    idea.setBody(body);
    idea.setQuestions(questions);
    idea.setStatusRaw(statusRaw);
    idea.setLastTouchedAt(lastTouchedAt);
}

QString buildOutNote(const QStringList& steps, const QDateTime& now)
{
    return QStringLiteral("\n\nBuilt out ") + LocaleDates::dayMonth(now) + QStringLiteral("\nNext steps:\n") +
           bulleted(steps);
}

IdeaValues applyPlan(const IdeaValues& values, const MacAI::IdeaPlan& plan, const QDateTime& now)
{
    IdeaValues next = values;
    // Trimming serves the test only: a pitch with words is stored with its outer spaces.
    if (!plan.pitch.trimmed().isEmpty())
        next.summary = plan.pitch;
    // The note is added at each call, so applying the same plan twice leaves two notes in the
    // body.
    next.body = values.body + buildOutNote(plan.steps, now);
    if (!plan.questions.isEmpty())
        next.questions = plan.questions;
    next.lastTouchedAt = now;
    next.statusRaw = IdeasSpace::workedOnStatus(values.statusRaw);
    return next;
}

QString numberedSteps(const QStringList& steps)
{
    QStringList out;
    out.reserve(steps.size());
    // The number goes in first and the step last, so a "%1" within a step's own text stays as
    // written.
    for (qsizetype i = 0; i < steps.size(); ++i)
        out << QStringLiteral("%1. %2").arg(i + 1).arg(steps[i]);
    return out.join(QLatin1Char('\n'));
}

QString bulletedQuestions(const QStringList& questions)
{
    return bulleted(questions);
}

} // namespace IdeaBuildOut
