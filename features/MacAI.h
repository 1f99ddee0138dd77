#pragma once

#include "features/MacAIResults.h"
#include "features/StructuredRequest.h"
#include "platform/tasks/Task.h"

#include <QList>
#include <QUuid>
#include <functional>
#include <optional>

class Entry;
class Idea;
class TodoItem;

// The desktop's structured assistant requests: who should do each to-do, a brief for a to-do, a
// plan for an idea and dig-in questions for an entry.
//
// Each operation starts on the main thread (it reads records), sends on a worker thread and hands
// its outcome to `receiver` on the main thread; nothing is delivered once the returned Task is
// cancelled or destroyed (which also stops the request), or the receiver is gone: keep the Task.
// Cache writes happen on the main thread.
//
//     m_sorting = MacAI::classify(this, openTodos);
//     m_digging = MacAI::digIn(this, entry, [this](MacAI::Outcome<QStringList> outcome) {
//         outcome.ok() ? showQuestions(*outcome.value) : showError(outcome.error->description());
//     });
namespace MacAI {

// Whether a request can be made at all: the person's own key is usable, or an account session is
// stored. Reads the preferences and the keychain afresh; makes no request.
bool isAvailable();

// A to-do id as it keys the caches, the sent list and request lines: upper-case hyphenated UUID.
QString todoKey(const QUuid& id);

// Sorts the to-dos (in the caller's order) that have no verdict yet, and stores the verdicts that
// name a known owner in MacAICache. Without a to-do to send, no request is made and `done` is called
// soon after with no error. Callers normally drop the error.
[[nodiscard]] Task classify(QObject* receiver, const QList<TodoItem*>& todos,
                            std::function<void(std::optional<RequestFailure>)> done = {});

// A brief for the to-do, with the newest entry (or nothing) as context; cached in MacAICache under
// the to-do's id as soon as it arrives, also when the receiver is gone or the Task was let go after
// the answer came, and before `done` sees it. Does not mark MacAICache::building: the caller does.
[[nodiscard]] Task brief(QObject* receiver, const TodoItem& todo, const Entry* latest,
                         std::function<void(Outcome<Brief>)> done = {});
// The cached brief of that to-do, if any.
std::optional<Brief> cachedBrief(const QUuid& todoID);

// A plan for the idea; nothing is stored.
[[nodiscard]] Task ideaPlan(QObject* receiver, const Idea& idea, std::function<void(Outcome<IdeaPlan>)> done);

// Questions about the entry, exactly as the assistant sent them; nothing is stored.
[[nodiscard]] Task digIn(QObject* receiver, const Entry& entry,
                         std::function<void(Outcome<QStringList>)> done);

// The requests and the storing step on their own, for the operations above and their tests.
std::optional<StructuredRequest> classifyRequest(const QList<TodoItem*>& todos); // none: all sorted
void storeVerdicts(const Classified& answer);
StructuredRequest briefRequest(const TodoItem& todo, const Entry* latest);
StructuredRequest ideaPlanRequest(const Idea& idea);
StructuredRequest digInRequest(const Entry& entry);

} // namespace MacAI
