/*
 * Turns records into structured requests, sends them through Task::run and passes the decoded
 * results on. Each operation builds its request in full before the task starts, so the worker's
 * lambda reads no record. Owner verdicts go round through MacAICache: classifyRequest() leaves out
 * the to-dos that have one, and storeVerdicts() adds those that come back. Briefs are kept there
 * too, while idea plans and questions go only to the callback. An outcome with neither a value nor
 * an error is passed over without calling back.
 */
#include "features/MacAI.h"

#include "assistant/PromptLibrary.h"
#include "features/JournalText.h"
#include "features/MacAICache.h"
#include "features/TaskOwner.h"
#include "model/Entry.h"
#include "model/Idea.h"
#include "model/TodoItem.h"
#include "platform/core/UuidKey.h"

#include <QTimer>

namespace MacAI {

namespace {

// Counted in characters as a person sees them, so the excerpt can hold more than 2000 QChars.
constexpr int briefEntryCharacters = 2000;

// Lets a schema be written in place as name and value pairs; names are read as Latin-1.
JSONValue::Object members(std::initializer_list<std::pair<const char*, JSONValue>> list)
{
    JSONValue::Object object;
    for (const auto& [name, value] : list)
        object.insert(QString::fromLatin1(name), value);
    return object;
}

// A request's system prompt, shipped in resources/prompts/<name>.md; the file's closing line break
// is not part of it.
QString systemPrompt(const QString& name)
{
    return PromptLibrary::load(name).trimmed();
}

} // namespace

bool isAvailable()
{
    // The session is looked up only when there is no key, as the first true ends the test.
    return ClaudeClient::defaultAPIKey().has_value() || ClaudeClient::defaultHasServerSession();
}

QString todoKey(const QUuid& id)
{
    return uuidKey(id);
}

std::optional<StructuredRequest> classifyRequest(const QList<TodoItem*>& todos)
{
    const MacAICache::Owners& owners = MacAICache::shared().owners();
    QStringList lines;
    for (const TodoItem* todo : todos) {
        // The same text keys the owners map, goes out in the request line and comes back as the
        // item's id, so all three must keep one form or a sorted to-do would be sent again.
        const QString key = todoKey(todo->id());
        if (owners.contains(key))
            continue;
        QString line = QStringLiteral("- id: ") + key + QStringLiteral(" | ") + todo->title();
        if (const Entity* project = todo->project())
            line += QStringLiteral(" | project: ") + project->name();
        lines.append(line);
    }
    // With three to-dos of which two have owners, one line goes out; with all three sorted, or an
    // empty list, the prompt is not even loaded.
    if (lines.isEmpty())
        return std::nullopt;

    // The schema offers the assistant only the raw values of TaskOwner::Value; storeVerdicts()
    // still checks each one that arrives.
    const JSONValue item = JSONValue::objectSchema(members({
        {"id", JSONValue::stringSchema(QStringLiteral("The task id, copied exactly."))},
        {"owner", JSONValue::stringSchema(std::nullopt, rawValues<TaskOwner::Value>())},
    }));
    return StructuredRequest{
        .model = sortingModel,
        .maxTokens = 2000,
        .timeoutSeconds = 60,
        .system = systemPrompt(QStringLiteral("todo_owners_system")),
        .userMessage = QStringLiteral("Tasks:\n") + lines.join(QLatin1Char('\n')),
        .schema = JSONValue::objectSchema(members({{"items", JSONValue::arraySchema(item)}})),
    };
}

// A verdict with an unknown owner is skipped, so its to-do stays unsorted and goes out again with
// the next classify(). Each accepted one passes through setOwner(), which saves the whole map and
// signals: ten verdicts mean ten writes and ten ownersChanged().
void storeVerdicts(const Classified& answer)
{
    MacAICache& cache = MacAICache::shared();
    for (const Classified::Item& item : answer.items) {
        if (TaskOwner::fromRawValue(item.owner))
            cache.setOwner(item.id, item.owner);
    }
}

Task classify(QObject* receiver, const QList<TodoItem*>& todos,
              std::function<void(std::optional<RequestFailure>)> done)
{
    const std::optional<StructuredRequest> request = classifyRequest(todos);
    if (!request) {
        // The zero timer runs the callback from the event loop, after classify() has returned, so
        // a caller never sees it in the middle of its own call. With the receiver as context, the
        // call is dropped if the receiver is destroyed first.
        if (done && receiver)
            QTimer::singleShot(0, receiver, [done] { done(std::nullopt); });
        return {};
    }
    return Task::run(
        receiver, [request = *request](std::stop_token stop) { return attempt<Classified>(request, stop); },
        [done](Outcome<Classified> outcome) {
            // Verdicts are stored before the callback runs, so it already finds them in the cache.
            if (outcome.ok())
                storeVerdicts(*outcome.value);
            if (done && (outcome.ok() || outcome.error))
                done(outcome.error);
        });
}

StructuredRequest briefRequest(const TodoItem& todo, const Entry* latest)
{
    const JSONValue step = JSONValue::stringSchema(QStringLiteral("One or two words."));
    const JSONValue schema = JSONValue::objectSchema(members({
        {"goal", JSONValue::stringSchema(QStringLiteral("One sentence: what this achieves."))},
        {"doneLooksLike", JSONValue::stringSchema(QStringLiteral("One sentence: the finished output."))},
        {"claudeSteps", JSONValue::arraySchema(step, QStringLiteral("2 to 4 steps Claude does."))},
        {"youSteps", JSONValue::arraySchema(step, QStringLiteral("0 to 3 steps the person does."))},
        {"prompt", JSONValue::stringSchema(QStringLiteral(
                       "A complete, self-contained prompt the person can paste into Claude to get this done, "
                       "written in the first person as them. Include all relevant context."))},
    }));

    QString message = QStringLiteral("Task: ") + todo.title();
    if (const Entity* project = todo.project())
        message += QStringLiteral("\nProject: ") + project->name();
    // Without an entry, or with one whose text is empty, the message ends after the task and its
    // project.
    if (latest && !latest->text().isEmpty())
        message += QStringLiteral("\nTheir latest journal entry (") +
                   JournalText::dayAndMonth(latest->day()) + QStringLiteral("):\n") +
                   JournalText::leadingCharacters(latest->text(), briefEntryCharacters);

    return StructuredRequest{
        .model = writingModel,
        .maxTokens = 3000,
        .timeoutSeconds = 90,
        .system = systemPrompt(QStringLiteral("todo_brief_system")),
        .userMessage = message,
        .schema = schema,
    };
}

Task brief(QObject* receiver, const TodoItem& todo, const Entry* latest,
           std::function<void(Outcome<Brief>)> done)
{
    // The cache outlives every view: a brief that arrives is kept whoever asked for it, and before
    // the receiver hears of it (both go through the main thread's queue, in this order).
    MacAICache* cache = &MacAICache::shared();
    // The key is computed and the cache fetched before the worker starts: the to-do need not
    // outlive this call, and a first use of shared() creates the cache on the calling thread,
    // where its queued writes then run.
    return Task::run(
        receiver,
        [request = briefRequest(todo, latest), key = todoKey(todo.id()), cache](std::stop_token stop) {
            Outcome<Brief> outcome = attempt<Brief>(request, stop);
            // A failed attempt writes nothing, so an earlier brief for the same to-do stays
            // cached.
            if (outcome.ok())
                QMetaObject::invokeMethod(
                    cache, [cache, key, brief = *outcome.value] { cache->setBrief(key, brief); },
                    Qt::QueuedConnection);
            return outcome;
        },
        [done](Outcome<Brief> outcome) {
            if (done && (outcome.ok() || outcome.error))
                done(std::move(outcome));
        });
}

// Returns a copy, which later writes to the cache do not change.
std::optional<Brief> cachedBrief(const QUuid& todoID)
{
    const MacAICache::Briefs& briefs = MacAICache::shared().briefs();
    const auto found = briefs.constFind(todoKey(todoID));
    if (found == briefs.cend())
        return std::nullopt;
    return *found;
}

StructuredRequest ideaPlanRequest(const Idea& idea)
{
    const JSONValue text = JSONValue::stringSchema();
    const JSONValue schema = JSONValue::objectSchema(members({
        {"pitch", JSONValue::stringSchema(QStringLiteral("The idea in one sharp sentence."))},
        {"why", JSONValue::stringSchema(QStringLiteral("Two or three sentences on why it could work."))},
        {"steps",
         JSONValue::arraySchema(text, QStringLiteral("Three to five concrete next steps, smallest first."))},
        {"questions",
         JSONValue::arraySchema(text, QStringLiteral("Two or three questions to answer before committing."))},
    }));
    // Title, summary and body each start a line even when empty, so an idea without a summary has
    // a blank line there. Unlike the entry in briefRequest(), the body is not cut.
    QString message = QStringLiteral("Idea: ") + idea.title() + QLatin1Char('\n') + idea.summary() +
                      QLatin1Char('\n') + idea.body();
    if (const Entity* project = idea.project())
        message += QStringLiteral("\nProject: ") + project->name();
    return StructuredRequest{
        .model = writingModel,
        .maxTokens = 2500,
        .timeoutSeconds = 90,
        .system = systemPrompt(QStringLiteral("idea_plan_system")),
        .userMessage = message,
        .schema = schema,
    };
}

Task ideaPlan(QObject* receiver, const Idea& idea, std::function<void(Outcome<IdeaPlan>)> done)
{
    return Task::run(
        receiver,
        [request = ideaPlanRequest(idea)](std::stop_token stop) { return attempt<IdeaPlan>(request, stop); },
        [done](Outcome<IdeaPlan> outcome) {
            if (done && (outcome.ok() || outcome.error))
                done(std::move(outcome));
        });
}

// Sends the entry's whole text. The number of questions is asked for only in the schema's
// description; nothing here or in digIn() checks how many come back.
StructuredRequest digInRequest(const Entry& entry)
{
    const JSONValue schema = JSONValue::objectSchema(members({
        {"questions",
         JSONValue::arraySchema(JSONValue::stringSchema(), QStringLiteral("Exactly three questions."))},
    }));
    return StructuredRequest{
        .model = writingModel,
        .maxTokens = 1000,
        .timeoutSeconds = 60,
        .system = systemPrompt(QStringLiteral("dig_in_system")),
        .userMessage = QStringLiteral("Entry \"") + entry.title() + QStringLiteral("\":\n") + entry.text(),
        .schema = schema,
    };
}

Task digIn(QObject* receiver, const Entry& entry, std::function<void(Outcome<QStringList>)> done)
{
    return Task::run(
        receiver,
        [request = digInRequest(entry)](std::stop_token stop) { return attempt<DigIn>(request, stop); },
        [done](Outcome<DigIn> outcome) {
            if (!done || (!outcome.ok() && !outcome.error))
                return;
            // The callback takes a plain list, so the outcome is rebuilt around the questions, and
            // an error is carried over as it is.
            if (outcome.ok())
                done({outcome.value->questions, std::nullopt});
            else
                done({std::nullopt, outcome.error});
        });
}

} // namespace MacAI
