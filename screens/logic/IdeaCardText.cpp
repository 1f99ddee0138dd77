#include "screens/logic/IdeaCardText.h"

#include "model/Idea.h"
#include "model/IdeaStatus.h"
#include "platform/format/LocaleDates.h"

namespace {

// The card's project label shows at most this many characters of a name: past them, upper-casing the
// rest of a name of any length is work nobody sees.
constexpr qsizetype kIdeaCardLongestName = 600;

QString shownUpper(const QString& name)
{
    if (name.size() <= kIdeaCardLongestName)
        return name.toUpper();
    const qsizetype count =
        name.at(kIdeaCardLongestName - 1).isHighSurrogate() ? kIdeaCardLongestName - 1 : kIdeaCardLongestName;
    return name.left(count).toUpper() + QChar(0x2026);
}

} // namespace

IdeaCardText IdeaCardText::of(const Idea& idea, bool hasOpenTodo)
{
    IdeaCardText card;
    const QString status = idea.statusRaw();
    card.status = status.toUpper();
    card.tone = status == toRaw(IdeaStatus::New)      ? Tone::cyan
                : status == toRaw(IdeaStatus::Parked) ? Tone::faint
                                                      : Tone::amber;
    card.revisit = idea.isRevisit();
    card.date = LocaleDates::dayMonth(idea.lastTouchedAt());
    card.title = idea.title();
    card.text = idea.summary().isEmpty() ? idea.body() : idea.summary();
    if (const Entity* project = idea.project()) {
        card.project = shownUpper(project->name());
        card.projectColor = namedProjectColor(project->colorKey());
    }
    if (idea.mentionCount() >= 2)
        card.mentions = QStringLiteral("× %1 mentions").arg(idea.mentionCount()).toUpper();
    card.todoButton = hasOpenTodo ? QStringLiteral("On to-do") : QStringLiteral("+ To-do");
    card.todoEnabled = !hasOpenTodo;
    // Snoozing parks an idea, an archived one too; a parked one has nothing to gain.
    card.snoozeEnabled = status != toRaw(IdeaStatus::Parked);
    return card;
}
