/*
 * Converts between the assistant protocol's JSON and the wire structs. Two tables pair the coding
 * keys with their JSON names and are searched in both directions, so encoding and decoding share
 * one spelling of the top-level names. A request is built as a JSON tree and a reply is parsed
 * whole, while tryDecode() scans a failed reply for just two strings and returns nothing when
 * either is missing.
 */
#include "assistant/ClaudeWire.h"

#include "platform/core/ShownText.h"
#include "platform/json/JsonCoding.h"
#include "platform/json/JsonScan.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ClaudeWire {

namespace {

using RequestKey = RequestBody::CodingKey;
using ResponseKey = ResponseBody::CodingKey;

constexpr std::pair<RequestKey, const char*> requestKeys[] = {
    {RequestKey::Model, "model"},          {RequestKey::System, "system"},
    {RequestKey::Messages, "messages"},    {RequestKey::Fallbacks, "fallbacks"},
    {RequestKey::MaxTokens, "max_tokens"}, {RequestKey::OutputConfig, "output_config"},
};

constexpr std::pair<ResponseKey, const char*> responseKeys[] = {
    {ResponseKey::Content, "content"},
    {ResponseKey::Model, "model"},
    {ResponseKey::StopReason, "stop_reason"},
};

// The table's size is deduced from the argument, so a new row needs no other change here. A key
// without a row gives a null string, which would then be used as a JSON name: add the row together
// with the key.
template <typename Key, size_t N> QString keyText(const std::pair<Key, const char*> (&table)[N], Key key)
{
    for (const auto& [candidate, text] : table) {
        if (candidate == key)
            return QString::fromLatin1(text);
    }
    return {};
}

// The comparison is exact: "max_tokens" finds MaxTokens, while "maxTokens" finds nothing.
template <typename Key, size_t N>
std::optional<Key> keyFromText(const std::pair<Key, const char*> (&table)[N], const QString& text)
{
    for (const auto& [key, candidate] : table) {
        if (text == QLatin1String(candidate))
            return key;
    }
    return std::nullopt;
}

} // namespace

QString RequestBody::jsonKey(CodingKey key)
{
    return keyText(requestKeys, key);
}

std::optional<RequestBody::CodingKey> RequestBody::codingKey(const QString& jsonKey)
{
    return keyFromText(requestKeys, jsonKey);
}

QByteArray RequestBody::encode() const
{
    QJsonArray conversation;
    for (const Message& message : messages)
        conversation.append(QJsonObject{{QStringLiteral("role"), message.role},
                                        {QStringLiteral("content"), message.content}});

    QJsonObject body{
        {jsonKey(CodingKey::Model), model},
        {jsonKey(CodingKey::System), system},
        {jsonKey(CodingKey::Messages), conversation},
        {jsonKey(CodingKey::MaxTokens), maxTokens},
    };
    // Unset optional parts are left out of the object, not written as null.
    if (fallbacks)
        body.insert(jsonKey(CodingKey::Fallbacks), *fallbacks);
    // A configuration with neither effort nor format set is still sent, as an empty object.
    if (outputConfig) {
        QJsonObject config;
        if (outputConfig->effort)
            config.insert(QStringLiteral("effort"), *outputConfig->effort);
        if (outputConfig->format)
            config.insert(QStringLiteral("format"),
                          QJsonObject{{QStringLiteral("type"), outputConfig->format->type},
                                      {QStringLiteral("schema"), outputConfig->format->schema.toJson()}});
        body.insert(jsonKey(CodingKey::OutputConfig), config);
    }
    return JsonCoding::encode(body);
}

QString ResponseBody::jsonKey(CodingKey key)
{
    return keyText(responseKeys, key);
}

std::optional<ResponseBody::CodingKey> ResponseBody::codingKey(const QString& jsonKey)
{
    return keyFromText(responseKeys, jsonKey);
}

ResponseBody ResponseBody::decode(const QByteArray& bytes)
{
    const JsonReader reply = JsonReader::parse(bytes);
    ResponseBody body;
    // Blocks keep their order, and one without text is kept with its type, so whoever reads the
    // content must check that the text is there.
    for (const JsonReader& block : reply.array(jsonKey(CodingKey::Content)))
        body.content.append(
            Block{block.string(QStringLiteral("type")), block.optionalString(QStringLiteral("text"))});
    body.model = reply.optionalString(jsonKey(CodingKey::Model));
    body.stopReason = reply.optionalString(jsonKey(CodingKey::StopReason));
    return body;
}

ErrorBody ErrorBody::decode(const QByteArray& bytes)
{
    const JsonReader detail = JsonReader::parse(bytes).object(QStringLiteral("error"));
    return ErrorBody{Detail{detail.string(QStringLiteral("type")), detail.string(QStringLiteral("message"))}};
}

std::optional<ErrorBody> ErrorBody::tryDecode(const QByteArray& bytes)
{
    // An error body comes with any failed reply up to the assistant's cap and is read only for its
    // type and message, so nothing else of it is built, and only as much of the message as is shown.
    constexpr qsizetype kTypeChars = 256;
    std::optional<QString> type = JsonScan::string(bytes, {u"error", u"type"}, kTypeChars);
    // Without an error body judge() turns to the account server's own code, then to the raw bytes.
    if (!type)
        return std::nullopt;
    // Asking for one character past the limit lets a message that is too long be told from one
    // that just fits.
    std::optional<QString> message = JsonScan::string(bytes, {u"error", u"message"}, ShownText::kLimit + 1);
    if (!message)
        return std::nullopt;
    return ErrorBody{Detail{std::move(*type), std::move(*message)}};
}

} // namespace ClaudeWire
