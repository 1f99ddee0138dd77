#pragma once

#include "assistant/ClaudeClient.h"
#include "features/RequestFailure.h"
#include "platform/http/TransportError.h"
#include "platform/json/JSONValue.h"
#include "platform/json/JsonCoding.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <stop_token>

// The one frame every structured assistant request of the desktop shares: a JSON schema of the
// wanted answer and one user message go out with a fixed model, output limit, system prompt and
// timeout; the reply's first text block is decoded as the answer type.
//
// perform() blocks: run it on a worker thread (Task::run) and write results on the main thread.
//
//     const MacAI::StructuredRequest request{model, 2000, 60, system, message, schema};
//     Task::run(this, [request](std::stop_token stop) {
//         return MacAI::attempt<MyAnswer>(request, stop);
//     }, [](MacAI::Outcome<MyAnswer> outcome) { ... });
//
// An answer type gives `static T decode(const JsonReader& answer)` that throws JsonDecodingError.
namespace MacAI {

inline const QString sortingModel = QStringLiteral("claude-haiku-5-5");
inline const QString writingModel = QStringLiteral("claude-sonnet-5-5");

// Models whose requests ask the service for its server-side fallbacks ("default").
const QSet<QString>& fallbackModels();

struct StructuredRequest {
    QString model;
    qint64 maxTokens = 0;
    double timeoutSeconds = 60;
    QString system;
    QString userMessage;
    JSONValue schema;

    // One user message, effort "low", a "json_schema" format with the schema, fallbacks "default"
    // only for the models of fallbackModels().
    ClaudeWire::RequestBody body() const;
};

// The UTF-8 bytes of the reply's answer, by one rule in this order: stop reason "refusal" throws
// ClaudeError::refused, "max_tokens" ClaudeError::truncated; then only the first block of type
// "text" counts, and no such block or an absent or empty text throws ClaudeError::emptyResponse.
QByteArray answerBytes(const ClaudeWire::ResponseBody& reply);

// The reply decoded as T; text that is not T's JSON throws ClaudeError::decoding with the
// decoder's description of what failed where.
template <typename T> T decodeAnswer(const ClaudeWire::ResponseBody& reply)
{
    const QByteArray bytes = answerBytes(reply);
    try {
        return T::decode(JsonReader::parse(bytes));
    } catch (const JsonDecodingError& error) {
        throw ClaudeError::decoding(error.description());
    }
}

// Sends the request (purpose feature) and decodes the answer. Blocks. Throws what the client throws
// unchanged (ClaudeError, TransportError when `stop` is requested) and the errors of decodeAnswer.
template <typename T>
T perform(const StructuredRequest& request, std::stop_token stop = {},
          const ClaudeClient& client = ClaudeClient())
{
    const ClaudeWire::ResponseBody reply =
        client.send(request.body(), ClaudeClient::Purpose::feature, request.timeoutSeconds, stop);
    return decodeAnswer<T>(reply);
}

// A finished request for a worker thread to hand to the main thread: the answer or the failure.
template <typename T> struct Outcome {
    std::optional<T> value;
    std::optional<RequestFailure> error;

    bool ok() const { return value.has_value(); }
};

// perform() with every failure caught, so that nothing is thrown across the thread boundary: the
// client's errors, and any other failure as it stands (RequestFailure::of). A cancelled request gives
// an outcome without value or error (Task delivers nothing then anyway).
template <typename T>
Outcome<T> attempt(const StructuredRequest& request, std::stop_token stop = {},
                   const ClaudeClient& client = ClaudeClient())
{
    try {
        return {perform<T>(request, stop, client), std::nullopt};
    } catch (...) {
        return {std::nullopt, RequestFailure::of(std::current_exception())};
    }
}

} // namespace MacAI
