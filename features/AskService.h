#pragma once

#include "assistant/ClaudeClient.h"
#include "assistant/PromptLibrary.h"
#include "features/AskAnswer.h"
#include "features/AskTurn.h"
#include "platform/json/JSONValue.h"
#include "platform/tasks/Task.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>
#include <stop_token>

namespace store {
class Context;
}

// Answers free questions about the journal: the search index finds the excerpts that bear on the
// question (and on the one asked just before), two prompt templates ("ask_system", "ask_user") are
// filled with the person's name, today's date, the excerpts, the monthly score history and the
// question, earlier answered turns are replayed as conversation, and the assistant answers in the
// AskAnswer schema. Cited days that match no retrieved excerpt are dropped.
//
// A question has a half that reads the store (index, search, templates), run on the search index's
// thread, and a blocking half (the request), run on a worker thread; the main thread hands it on:
//
//     m_task = AskService::ask(this, question, turns, firstName(), context, ClaudeClient(),
//                              [this](AskService::Outcome outcome) { ... });
//
// or, step by step on one context, prepare() and then send() on a worker thread.
namespace AskService {

inline const QString kModel = QStringLiteral("claude-sonnet-5-5");
inline constexpr qint64 kMaxTokens = 4000;
inline constexpr double kTimeoutSeconds = 90;
inline constexpr int kExcerptLimit = 14;
inline constexpr int kExcerptsPerEntry = 3;

// A question ready to go out: the request body and the day keys of the excerpts it carries.
struct Request {
    ClaudeWire::RequestBody body;
    QStringList retrievedDays;
};

// The end of a question: the answer, or the description of the failure. A cancelled question
// delivers nothing.
struct Outcome {
    std::optional<AskAnswer> answer;
    std::optional<QString> error;
};

// The JSON schema of AskAnswer, built once.
const JSONValue& answerSchema();

// The headline, then "heading: body" per section, joined by line feeds.
QString answerText(const QString& headline, const QList<AskAnswer::Section>& sections);

// One line per month with scores, oldest first: "March 2025: motivation 6.5, happiness 0.0, …";
// "(none yet)" when no entry has a score or the entries cannot be read.
QString scoreHistory(store::Context& context);

// `text` with every "{{key}}" of `values` replaced by its value in one pass: a value is never
// searched for placeholders again, and other keys stay as written.
QString fillPlaceholders(const QString& text, const QHash<QString, QString>& values);

// The first half, on one context: brings the index up to date, searches, fills the templates and
// builds the body. `earlier` holds the conversation's earlier turns, oldest first. Throws
// PromptLibrary::PromptError when a template is missing or unreadable (the index update has run and been
// saved by then). The templates come from the program's own prompts unless a test names another folder.
Request prepare(const QString& question, const QList<AskTurn>& earlier, const QString& firstName,
                store::Context& context, const QDateTime& now = QDateTime::currentDateTime(),
                const QString& promptFolder = PromptLibrary::defaultFolder());

// prepare() without the index update, for a context whose index is up to date.
Request compose(const QString& question, const QList<AskTurn>& earlier, const QString& firstName,
                store::Context& context, const QDateTime& now, const QString& promptFolder);

// The blocking half: sends the body and reads the reply. Throws what the client throws unchanged
// (ClaudeError; TransportError when `stop` is requested) and ClaudeError refused, truncated,
// emptyResponse or decoding for the reply.
AskAnswer send(const Request& request, const ClaudeClient& client, std::stop_token stop = {});

// The entries of `cited` that are among `retrieved`, in the assistant's order, each once.
QStringList filteredSourceDates(const QStringList& cited, const QStringList& retrieved);

// A whole question: prepare()'s work on the search index's thread (SearchWorker), after the index has
// caught up with the journal as saved, send() on a worker thread, `done` on the receiver's thread
// unless the task was cancelled or the receiver is gone; the main thread only hands the question on.
// A template failure is delivered as well, and nothing is sent then. Any failure of the send that is
// not the client's keeps its own sentence (RequestFailure).
[[nodiscard]] Task ask(QObject* receiver, const QString& question, const QList<AskTurn>& earlier,
                       const QString& firstName, store::Context& context, const ClaudeClient& client,
                       std::function<void(Outcome)> done,
                       const QString& promptFolder = PromptLibrary::defaultFolder());

} // namespace AskService
