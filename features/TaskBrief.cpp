/*
 * Turns a to-do into a brief: a goal, what done looks like, the steps split between assistant and
 * user, and a prompt. A cached assistant brief is used first; without one, the to-do's owner picks
 * a row of fixed texts, and the title, project and latest entry are worked into the goal and
 * prompt. Marking a brief as sent is separate and only updates a list in the user defaults, which
 * making a brief does not read.
 */
#include "features/TaskBrief.h"

#include "features/JournalText.h"
#include "features/MacAI.h"
#include "features/TaskOwner.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "platform/defaults/UserDefaults.h"

#include <QSet>

const QString TaskBrief::sentKey = QStringLiteral("briefs.sent");

namespace {

// Caps the journal text quoted in the prompt, so a long entry does not crowd out the request.
constexpr int promptEntryCharacters = 900;

struct OwnerRow {
    QString doneLooksLike;
    QStringList claudeSteps;
    QStringList youSteps;
};

OwnerRow rowFor(TaskOwner owner)
{
    switch (owner) {
    case TaskOwner::claude:
        return {
            QStringLiteral("A finished draft or answer you can use straight away, plus the one decision you "
                           "need to make."),
            {QStringLiteral("Research"), QStringLiteral("Draft"), QStringLiteral("Recommend")},
            {QStringLiteral("Check"), QStringLiteral("Approve")}};
    case TaskOwner::assist:
        return {QStringLiteral("A ready-to-send version, and anything you need to fill in marked clearly."),
                {QStringLiteral("Draft"), QStringLiteral("Tidy")},
                {QStringLiteral("Fill gaps"), QStringLiteral("Send")}};
    // Leaves the switch for the return below, which also covers a value that no case names.
    case TaskOwner::you:
        break;
    }
    return {
        QStringLiteral("The shortest list of exact steps, with anything Claude can prepare done for you."),
        {QStringLiteral("Prepare")},
        {QStringLiteral("Do it")}};
}

} // namespace

TaskBrief TaskBrief::make(const TodoItem& todo, const Entry* latest)
{
    // The title comes from the to-do and the rest from the cache; neither the owner rules nor
    // `latest` play a part here.
    if (const std::optional<MacAI::Brief> cached = MacAI::cachedBrief(todo.id()))
        return {todo.title(),   cached->goal, cached->doneLooksLike, cached->claudeSteps, cached->youSteps,
                cached->prompt, true};

    const OwnerRow row = rowFor(TaskOwner::of(todo));
    const Entity* project = todo.project();
    const QString goal = project ? goalText(project->name(), todo)
                                 : QStringLiteral("Get \"") + todo.title() + QStringLiteral("\" done today.");

    // Each item becomes a paragraph, joined by blank lines at the end: four without a project or
    // entry text, six with both.
    QStringList paragraphs{QStringLiteral("Help me get this done today: ") + todo.title() + QLatin1Char('.')};
    if (project)
        paragraphs << QStringLiteral("It's part of my project \"") + project->name() + QStringLiteral("\".");
    paragraphs << QStringLiteral("Goal: ") + goal << QStringLiteral("Done looks like: ") + row.doneLooksLike;
    if (latest && !latest->text().isEmpty())
        paragraphs << QStringLiteral("Context from my journal (") + JournalText::dayAndMonth(latest->day()) +
                          QStringLiteral("):\n") +
                          JournalText::leadingCharacters(latest->text(), promptEntryCharacters);
    paragraphs << QStringLiteral(
        "Do as much of it as you can yourself. Where you need me, give me the shortest list of exact steps.");

    return {todo.title(),
            goal,
            row.doneLooksLike,
            row.claudeSteps,
            row.youSteps,
            paragraphs.join(QStringLiteral("\n\n")),
            false};
}

QString TaskBrief::goalText(const QString& projectName, const TodoItem& todo)
{
    return QStringLiteral("Get \"") + todo.title() + QStringLiteral("\" done today for ") + projectName +
           QLatin1Char('.');
}

void TaskBrief::markSent(const QUuid& todoID)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QStringList stored = defaults.stringList(sentKey);
    // Going through a set keeps one key per to-do however often its brief is sent, but the stored
    // list has no dependable order.
    QSet<QString> sent(stored.cbegin(), stored.cend());
    sent.insert(MacAI::todoKey(todoID));
    defaults.setValue(sentKey, QStringList(sent.cbegin(), sent.cend()));
}
