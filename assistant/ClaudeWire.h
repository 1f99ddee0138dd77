#pragma once

#include "platform/json/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The bodies of the assistant messages protocol ("/v1/messages", also relayed unchanged by the
// account server's "/v1/claude"). Requests are only encoded, replies and error bodies only decoded,
// all through JsonCoding: sorted keys, compact, unknown keys ignored.
namespace ClaudeWire {

struct RequestBody {
    struct Message {
        QString role; // "user" or "assistant"
        QString content;
    };
    struct OutputConfig {
        struct Format {
            QString type; // "json_schema"
            JSONValue schema;
        };
        std::optional<QString> effort;
        std::optional<Format> format;
    };

    // JSON keys of the body; a key from any other text is nothing.
    enum class CodingKey { Model, System, Messages, Fallbacks, MaxTokens, OutputConfig };
    static QString jsonKey(CodingKey key);
    static std::optional<CodingKey> codingKey(const QString& jsonKey);

    QString model;
    qint64 maxTokens = 0;
    QString system;          // written also when empty
    QList<Message> messages; // written also when empty
    std::optional<OutputConfig> outputConfig;
    std::optional<QString> fallbacks; // "default" asks for server-side fallbacks

    // Throws JsonEncodingError (a schema number that is not finite); nothing is half-written.
    QByteArray encode() const;
};

struct ResponseBody {
    struct Block {
        QString type;                // required
        std::optional<QString> text; // absent for blocks of other kinds
    };

    enum class CodingKey { Content, Model, StopReason };
    static QString jsonKey(CodingKey key);
    static std::optional<CodingKey> codingKey(const QString& jsonKey);

    QList<Block> content; // required
    std::optional<QString> stopReason;
    std::optional<QString> model;

    // Throws JsonDecodingError.
    static ResponseBody decode(const QByteArray& bytes);
};

struct ErrorBody {
    struct Detail {
        QString type; // e.g. "billing_error"
        QString message;
    };
    Detail error;

    // Throws JsonDecodingError when "error" or either of its texts is missing or not text.
    static ErrorBody decode(const QByteArray& bytes);
    // The same, with nothing for bytes that are no error body; the message is read only as far as it
    // can be shown (ShownText::kLimit and one more character, so that a cut shows).
    static std::optional<ErrorBody> tryDecode(const QByteArray& bytes);
};

} // namespace ClaudeWire
