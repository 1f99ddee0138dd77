/*
 * Builds the body of a structured request and takes the answer's bytes out of the reply; both
 * functions work from their input alone, and the header's templates do the sending and decoding
 * between and after them.
 */
#include "features/StructuredRequest.h"

namespace MacAI {

const QSet<QString>& fallbackModels()
{
    static const QSet<QString> models{writingModel};
    return models;
}

ClaudeWire::RequestBody StructuredRequest::body() const
{
    ClaudeWire::RequestBody body;
    body.model = model;
    body.maxTokens = maxTokens;
    body.system = system;
    body.messages = {{QStringLiteral("user"), userMessage}};
    body.outputConfig = ClaudeWire::RequestBody::OutputConfig{
        QStringLiteral("low"),
        ClaudeWire::RequestBody::OutputConfig::Format{QStringLiteral("json_schema"), schema}};
    if (fallbackModels().contains(model))
        body.fallbacks = QStringLiteral("default");
    return body;
}

QByteArray answerBytes(const ClaudeWire::ResponseBody& reply)
{
    // Stop reasons are checked before the content because a reply cut off at the token limit can
    // still hold text, which would reach the decoder as incomplete JSON.
    if (reply.stopReason == QLatin1String("refusal"))
        throw ClaudeError::refused();
    if (reply.stopReason == QLatin1String("max_tokens"))
        throw ClaudeError::truncated();
    for (const ClaudeWire::ResponseBody::Block& block : reply.content) {
        if (block.type != QLatin1String("text"))
            continue;
        // An empty first text block ends the search, even if a later one has text.
        if (!block.text || block.text->isEmpty())
            throw ClaudeError::emptyResponse();
        return block.text->toUtf8();
    }
    throw ClaudeError::emptyResponse();
}

} // namespace MacAI
