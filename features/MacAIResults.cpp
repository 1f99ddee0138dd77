/*
 * Decodes the assistant's answers into result types, and writes briefs to JSON and reads them back
 * for storage. Brief::decode() serves both an answer and a stored brief, so Brief::encode() must
 * write the member names that it reads.
 */
#include "features/MacAIResults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace MacAI {

namespace {

// A JSON array of texts, compact.
QByteArray textArray(const QStringList& texts)
{
    return QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact);
}

// One text as a JSON string literal.
QByteArray textLiteral(const QString& text)
{
    // Qt writes documents, not single texts, so the text is wrapped in an array and the brackets
    // are cut off: ["a"] becomes "a", with quotes and escapes done.
    const QByteArray array = textArray({text});
    return array.mid(1, array.size() - 2);
}

} // namespace

// The owner is kept as plain text here; storeVerdicts() decides whether it is a known one.
Classified Classified::decode(const JsonReader& answer)
{
    Classified classified;
    for (const JsonReader& item : answer.array(QStringLiteral("items")))
        classified.items.append({item.string(QStringLiteral("id")), item.string(QStringLiteral("owner"))});
    return classified;
}

Brief Brief::decode(const JsonReader& answer)
{
    return Brief{answer.string(QStringLiteral("goal")), answer.string(QStringLiteral("doneLooksLike")),
                 answer.stringArray(QStringLiteral("claudeSteps")),
                 answer.stringArray(QStringLiteral("youSteps")), answer.string(QStringLiteral("prompt"))};
}

QByteArray Brief::encode() const
{
    return "{\"goal\":" + textLiteral(goal) + ",\"doneLooksLike\":" + textLiteral(doneLooksLike) +
           ",\"claudeSteps\":" + textArray(claudeSteps) + ",\"youSteps\":" + textArray(youSteps) +
           ",\"prompt\":" + textLiteral(prompt) + '}';
}

QByteArray encodeBriefs(const QHash<QString, Brief>& briefs)
{
    QByteArray json("{");
    for (auto it = briefs.cbegin(); it != briefs.cend(); ++it) {
        // Only the opening brace is there before the first brief, so the comma starts with the
        // second; no briefs give {}.
        if (json.size() > 1)
            json += ',';
        json += textLiteral(it.key()) + ':' + it.value().encode();
    }
    return json + '}';
}

QHash<QString, Brief> decodeBriefs(const QByteArray& json)
{
    const JsonReader stored = JsonReader::parse(json);
    if (!stored.json().isObject())
        throw JsonDecodingError(JsonDecodingError::Kind::TypeMismatch, QString(),
                                QStringLiteral("expected an object of briefs"));
    QHash<QString, Brief> briefs;
    const QJsonObject members = stored.json().toObject();
    // An error in one brief is not caught here, so it ends the whole decoding, and MacAICache then
    // starts with no briefs.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        briefs.insert(it.key(), Brief::decode(JsonReader(it.value(), it.key())));
    return briefs;
}

IdeaPlan IdeaPlan::decode(const JsonReader& answer)
{
    return IdeaPlan{answer.string(QStringLiteral("pitch")), answer.string(QStringLiteral("why")),
                    answer.stringArray(QStringLiteral("steps")),
                    answer.stringArray(QStringLiteral("questions"))};
}

DigIn DigIn::decode(const JsonReader& answer)
{
    return DigIn{answer.stringArray(QStringLiteral("questions"))};
}

} // namespace MacAI
