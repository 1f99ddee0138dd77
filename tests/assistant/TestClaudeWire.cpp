/*
 * Pins the exact JSON bytes that request bodies and answer schemas encode to, and checks how
 * replies, error bodies and structured answers are read back. A function ending in `_data` fills a
 * table of rows, and the slot of the same name then runs once per row and fetches the columns by
 * name. The schemas built in the unnamed namespace feed the byte-exact schema rows, and one of
 * them is also embedded in a full request body. Decoded replies are flattened into one line of
 * text before comparison, so a row can state a whole reply as a short string. Inputs are literals
 * and no server takes part.
 */
#include "assistant/ClaudeWire.h"
#include "platform/json/JsonCoding.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QTimeZone>
#include <limits>

using ClaudeWire::ErrorBody;
using ClaudeWire::RequestBody;
using ClaudeWire::ResponseBody;

namespace {

// Converts with fromUtf8, so a description may hold characters beyond ASCII as long as the literal
// is UTF-8.
JSONValue describedString(const char* description)
{
    return JSONValue::stringSchema(QString::fromUtf8(description));
}

// The answers the assistant features ask for, built the way they build them.
JSONValue sortingSchema()
{
    // The nullopt takes the place of a description: the owner is limited by its enum alone, and
    // the expected bytes have no "description" key for it.
    const JSONValue item = JSONValue::objectSchema(
        {{"id", describedString("The task id, copied exactly.")},
         {"owner", JSONValue::stringSchema(std::nullopt, QStringList{"CLAUDE", "ASSIST", "YOU"})}});
    return JSONValue::objectSchema({{"items", JSONValue::arraySchema(item)}});
}

JSONValue briefSchema()
{
    // The members are listed in reading order, but the expected bytes sort them, both in
    // "properties" and in "required": goal comes first here and third there, after claudeSteps and
    // doneLooksLike. Reordering these lines must not change the encoded schema.
    return JSONValue::objectSchema({
        {"goal", describedString("One sentence: what this achieves.")},
        {"doneLooksLike", describedString("One sentence: the finished output.")},
        {"claudeSteps", JSONValue::arraySchema(describedString("One or two words."),
                                               QStringLiteral("2 to 4 steps Claude does."))},
        {"youSteps", JSONValue::arraySchema(describedString("One or two words."),
                                            QStringLiteral("0 to 3 steps the person does."))},
        {"prompt",
         describedString("A complete, self-contained prompt the person can paste into Claude to get this "
                         "done, written in the first person as them. Include all relevant context.")},
    });
}

JSONValue ideaPlanSchema()
{
    // The string items of steps and questions carry no description of their own, so they encode as
    // just {"type":"string"}; the guidance sits on the array instead. The brief's steps differ in
    // describing both levels.
    return JSONValue::objectSchema({
        {"pitch", describedString("The idea in one sharp sentence.")},
        {"why", describedString("Two or three sentences on why it could work.")},
        {"steps",
         JSONValue::arraySchema(JSONValue::stringSchema(),
                                QStringLiteral("Three to five concrete next steps, smallest first."))},
        {"questions",
         JSONValue::arraySchema(JSONValue::stringSchema(),
                                QStringLiteral("Two or three questions to answer before committing."))},
    });
}

JSONValue digInSchema()
{
    // The number three exists only as wording in the description. The expected bytes hold no
    // minimum or maximum item count, so a reply with two questions would still fit this schema.
    return JSONValue::objectSchema(
        {{"questions",
          JSONValue::arraySchema(JSONValue::stringSchema(), QStringLiteral("Exactly three questions."))}});
}

JSONValue askAnswerSchema()
{
    // A nested object gets its own "additionalProperties":false and its own "required" list, and
    // its keys are sorted too: heading is given first here, but body comes first in the bytes.
    const JSONValue section = JSONValue::objectSchema(
        {{"heading", describedString("A few words.")}, {"body", describedString("Two or three sentences.")}});
    return JSONValue::objectSchema({
        {"headline", describedString("The direct answer in one or two sentences.")},
        {"sections", JSONValue::arraySchema(section, QStringLiteral("Zero to four short sections."))},
        {"sourceDates",
         JSONValue::arraySchema(describedString("yyyy-MM-dd"),
                                QStringLiteral("Dates of the excerpts relied on, most relevant first."))},
    });
}

// Used twice: as the whole expectation of the dig-in row, and spliced in after "schema": in the
// full request row. The schema therefore has to encode to the same bytes alone and nested. The two
// raw literals join with nothing between them, so a space at the seam would become part of the
// bytes.
const char digInBytes[] =
    R"({"additionalProperties":false,"properties":{"questions":{"description":"Exactly three questions.",)"
    R"("items":{"type":"string"},"type":"array"}},"required":["questions"],"type":"object"})";

// "stop=-" and "text=-" mark absent values.
QString summary(const ResponseBody& body)
{
    // A dash after the colon means the block has no text, and nothing after the colon means the
    // text is empty. A thinking block followed by an empty text block gives "thinking:-,text:".
    QStringList blocks;
    for (const ResponseBody::Block& block : body.content)
        blocks.append(block.type + u':' + block.text.value_or(QStringLiteral("-")));
    // With no blocks the joined part is empty, so the line starts directly with the stop reason,
    // as in ";stop=-;model=-".
    return blocks.join(u',') + QStringLiteral(";stop=") + body.stopReason.value_or(QStringLiteral("-")) +
           QStringLiteral(";model=") + body.model.value_or(QStringLiteral("-"));
}

} // namespace

// The class has no fields, so its tests pass nothing to one another and can be run singly or in a
// different order.
class TestClaudeWire : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the first test function, so test mode is on before a row
    // is built or run.
    void initTestCase() { enterTestMode(); }

    // The expected literals are broken across lines for width alone, sometimes in the middle of a
    // sentence. When editing one, keep the space at the end of a broken piece, because it belongs
    // to the description text.
    void structuredAnswerSchemasAreByteExact_data()
    {
        QTest::addColumn<JSONValue>("schema");
        QTest::addColumn<QByteArray>("bytes");
        // Sorting touches keys and the "required" list but not the enum's values: CLAUDE, ASSIST,
        // YOU keep the order they were given in, which is not alphabetical.
        QTest::newRow("to-do sorting")
            << sortingSchema()
            << QByteArray(
                   R"({"additionalProperties":false,"properties":{"items":{"items":{"additionalProperties":false,)"
                   R"("properties":{"id":{"description":"The task id, copied exactly.","type":"string"},)"
                   R"("owner":{"enum":["CLAUDE","ASSIST","YOU"],"type":"string"}},"required":["id","owner"],)"
                   R"("type":"object"},"type":"array"}},"required":["items"],"type":"object"})");
        QTest::newRow("brief")
            << briefSchema()
            << QByteArray(
                   R"({"additionalProperties":false,"properties":{"claudeSteps":{"description":)"
                   R"("2 to 4 steps Claude does.","items":{"description":"One or two words.","type":"string"},)"
                   R"("type":"array"},"doneLooksLike":{"description":"One sentence: the finished output.",)"
                   R"("type":"string"},"goal":{"description":"One sentence: what this achieves.",)"
                   R"("type":"string"},"prompt":{"description":"A complete, self-contained prompt the person )"
                   R"(can paste into Claude to get this done, written in the first person as them. Include )"
                   R"(all relevant context.","type":"string"},"youSteps":{"description":)"
                   R"("0 to 3 steps the person does.","items":{"description":"One or two words.",)"
                   R"("type":"string"},"type":"array"}},"required":["claudeSteps","doneLooksLike","goal",)"
                   R"("prompt","youSteps"],"type":"object"})");
        // "why" is the second member in the builder and the last one here, in the properties as
        // well as in "required".
        QTest::newRow("idea plan")
            << ideaPlanSchema()
            << QByteArray(
                   R"({"additionalProperties":false,"properties":{"pitch":{"description":)"
                   R"("The idea in one sharp sentence.","type":"string"},"questions":{"description":)"
                   R"("Two or three questions to answer before committing.","items":{"type":"string"},)"
                   R"("type":"array"},"steps":{"description":"Three to five concrete next steps, smallest )"
                   R"(first.","items":{"type":"string"},"type":"array"},"why":{"description":)"
                   R"("Two or three sentences on why it could work.","type":"string"}},"required":)"
                   R"(["pitch","questions","steps","why"],"type":"object"})");
        QTest::newRow("dig-in questions") << digInSchema() << QByteArray(digInBytes);
        QTest::newRow("ask answer")
            << askAnswerSchema()
            << QByteArray(
                   R"({"additionalProperties":false,"properties":{"headline":{"description":)"
                   R"("The direct answer in one or two sentences.","type":"string"},"sections":)"
                   R"({"description":"Zero to four short sections.","items":{"additionalProperties":false,)"
                   R"("properties":{"body":{"description":"Two or three sentences.","type":"string"},)"
                   R"("heading":{"description":"A few words.","type":"string"}},"required":["body",)"
                   R"("heading"],"type":"object"},"type":"array"},"sourceDates":{"description":)"
                   R"("Dates of the excerpts relied on, most relevant first.","items":{"description":)"
                   R"("yyyy-MM-dd","type":"string"},"type":"array"}},"required":["headline","sections",)"
                   R"("sourceDates"],"type":"object"})");
    }

    void structuredAnswerSchemasAreByteExact()
    {
        // QFETCH finds a column by the variable's name and needs the same type that addColumn was
        // given, so renaming one of these variables means renaming its column.
        QFETCH(JSONValue, schema);
        QFETCH(QByteArray, bytes);
        // Compares raw bytes and not parsed values, so a change in key order, spacing or escaping
        // fails even where the JSON would still mean the same.
        QCOMPARE(schema.encode(), bytes);
    }

    void requestBodiesAreByteExact_data()
    {
        QTest::addColumn<RequestBody>("body");
        QTest::addColumn<QByteArray>("bytes");

        // Sets just the model and the token limit. The empty messages and system are still
        // written, while the unset output_config and fallbacks are left out altogether. The later
        // rows start from copies of this body.
        RequestBody bare;
        bare.model = QStringLiteral("claude-haiku-5-5");
        bare.maxTokens = 2000;
        QTest::newRow("empty system and conversation are still written")
            << bare
            << QByteArray(R"({"max_tokens":2000,"messages":[],"model":"claude-haiku-5-5","system":""})");

        RequestBody full;
        full.model = QStringLiteral("claude-sonnet-5-5");
        full.maxTokens = 1000;
        full.system = QStringLiteral("Be brief. British English ’");
        // The quotation marks and the line break in the first message have to come out as \" and
        // \n. The order of the two messages is kept, since an array is a sequence; only the keys
        // inside a message are sorted, putting content before role.
        full.messages = {{QStringLiteral("user"), QStringLiteral("Entry \"Monday\":\nText")},
                         {QStringLiteral("assistant"), QStringLiteral("Noted.")}};
        // The type is given before the schema here, but the encoded format object has "schema"
        // first and "type" last, so the text after the spliced-in schema bytes still belongs to
        // the format.
        full.outputConfig = RequestBody::OutputConfig{
            QStringLiteral("low"),
            RequestBody::OutputConfig::Format{QStringLiteral("json_schema"), digInSchema()}};
        full.fallbacks = QStringLiteral("default");
        // The expectation is joined from four pieces: a hand-escaped opening, a raw literal that
        // ends right after "schema":, the shared schema bytes, and the closing part. Each seam
        // must fall exactly where the next piece takes over.
        QTest::newRow("all six keys in sorted order")
            << full
            << (QByteArray("{\"fallbacks\":\"default\",\"max_tokens\":1000,\"messages\":[{\"content\":"
                           "\"Entry \\\"Monday\\\":\\nText\",") // moc misreads backslashes in raw strings
                +
                QByteArray(
                    R"("role":"user"},{"content":"Noted.","role":"assistant"}],"model":"claude-sonnet-5-5",)"
                    R"("output_config":{"effort":"low","format":{"schema":)") +
                digInBytes +
                QByteArray(R"(,"type":"json_schema"}},"system":"Be brief. British English ’"})"));

        // A configuration that is present but holds nothing differs from none at all: this body
        // writes "output_config":{}, while the one it was copied from has no such key.
        RequestBody emptyConfig = bare;
        emptyConfig.outputConfig = RequestBody::OutputConfig{};
        QTest::newRow("output configuration without effort or format")
            << emptyConfig
            << QByteArray(
                   R"({"max_tokens":2000,"messages":[],"model":"claude-haiku-5-5","output_config":{},"system":""})");

        // An effort that is not set is left out of the object and not written as null.
        RequestBody formatOnly = bare;
        formatOnly.outputConfig = RequestBody::OutputConfig{
            std::nullopt,
            RequestBody::OutputConfig::Format{QStringLiteral("json_schema"), JSONValue::stringSchema()}};
        QTest::newRow("format without effort")
            << formatOnly
            << QByteArray(R"({"max_tokens":2000,"messages":[],"model":"claude-haiku-5-5","output_config":)"
                          R"({"format":{"schema":{"type":"string"},"type":"json_schema"}},"system":""})");
    }

    void requestBodiesAreByteExact()
    {
        QFETCH(RequestBody, body);
        QFETCH(QByteArray, bytes);
        QCOMPARE(body.encode(), bytes);
    }

    // JSON has no notation for NaN, so encoding has to fail instead of writing something a reader
    // would refuse. The number sits deep inside the schema to show that the check reaches nested
    // values.
    void requestWithNonFiniteSchemaNumberFailsToEncode()
    {
        RequestBody body;
        body.model = QStringLiteral("m");
        body.outputConfig = RequestBody::OutputConfig{
            std::nullopt,
            RequestBody::OutputConfig::Format{
                QStringLiteral("json_schema"),
                JSONValue::object(
                    {{"maximum", JSONValue::number(std::numeric_limits<double>::quiet_NaN())}})}};
        try {
            body.encode();
            // Reached only when encode() returns normally. The failure it records is not a
            // JsonEncodingError, so the handler below cannot mistake it for the expected outcome.
            QFAIL("encoded");
        } catch (const JsonEncodingError& error) {
            // The message has to name the key that holds the bad number; otherwise a failure in a
            // large schema would give no hint where to look.
            QVERIFY2(error.description().contains(QStringLiteral("maximum")),
                     qPrintable(error.description()));
        }
    }

    void codingKeysMatchExactly_data()
    {
        QTest::addColumn<QString>("text");
        // The keys are stored as ints so that -1 can mean "no key". That works as long as no
        // enumerator has the value -1.
        QTest::addColumn<int>("requestKey"); // -1: none
        QTest::addColumn<int>("responseKey");
        QTest::newRow("max_tokens") << "max_tokens" << int(RequestBody::CodingKey::MaxTokens) << -1;
        QTest::newRow("output_config") << "output_config" << int(RequestBody::CodingKey::OutputConfig) << -1;
        QTest::newRow("model is in both")
            << "model" << int(RequestBody::CodingKey::Model) << int(ResponseBody::CodingKey::Model);
        QTest::newRow("stop_reason") << "stop_reason" << -1 << int(ResponseBody::CodingKey::StopReason);
        // maxTokens is how the C++ field is spelled. The lookup knows the spelling used in the
        // JSON, max_tokens, and must not accept both.
        QTest::newRow("field name is not the key") << "maxTokens" << -1 << -1;
        QTest::newRow("case matters") << "Content" << -1 << -1;
    }

    void codingKeysMatchExactly()
    {
        QFETCH(QString, text);
        QFETCH(int, requestKey);
        QFETCH(int, responseKey);
        const auto request = RequestBody::codingKey(text);
        const auto response = ResponseBody::codingKey(text);
        QCOMPARE(request ? int(*request) : -1, requestKey);
        QCOMPARE(response ? int(*response) : -1, responseKey);
        // Where a lookup succeeds, turning the key back into text must give the input again, so
        // the two mappings cannot drift apart for the keys listed above.
        if (request)
            QCOMPARE(RequestBody::jsonKey(*request), text);
        if (response)
            QCOMPARE(ResponseBody::jsonKey(*response), text);
    }

    void decodesReplies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extra keys at every level are dropped")
            << QByteArray(
                   R"({"id":"msg_1","type":"message","content":[{"type":"text","text":"hi","citations":[]}],)"
                   R"("stop_reason":"end_turn","model":"claude-sonnet-5-5","usage":{"input_tokens":3}})")
            << "text:hi;stop=end_turn;model=claude-sonnet-5-5";
        // An explicit null is read like an absent member: both show as a dash, and neither is an
        // error.
        QTest::newRow("null stop reason and model")
            << QByteArray(R"({"content":[],"stop_reason":null,"model":null})") << ";stop=-;model=-";
        // This reply has no stop_reason and no model, and still decodes. The second block's text
        // is empty but present, so it ends in a bare colon and not in a dash.
        QTest::newRow("block of another kind without text")
            << QByteArray(R"({"content":[{"type":"thinking","thinking":"..."},{"type":"text","text":""}]})")
            << "thinking:-,text:;stop=-;model=-";
        QTest::newRow("null text")
            << QByteArray(R"({"content":[{"type":"text","text":null}],"stop_reason":"refusal"})")
            << "text:-;stop=refusal;model=-";
    }

    void decodesReplies()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(summary(ResponseBody::decode(json)), expected);
    }

    void rejectsUnreadableReplies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        using Kind = JsonDecodingError::Kind;
        // A missing key is reported at the object that lacks it, here the root, whose path is
        // empty. A value that is there but null or of the wrong type is reported at its own key,
        // as the next row shows with "content".
        QTest::newRow("no content") << QByteArray(R"({"stop_reason":"end_turn"})") << int(Kind::KeyNotFound)
                                    << "";
        QTest::newRow("null content")
            << QByteArray(R"({"content":null})") << int(Kind::ValueNotFound) << "content";
        // Indexes count from zero, so the second block is content[1]. The path names the block
        // that lacks the key and not the key itself.
        QTest::newRow("block without type")
            << QByteArray(R"({"content":[{"type":"text","text":"a"},{"text":"b"}]})")
            << int(Kind::KeyNotFound) << "content[1]";
        QTest::newRow("text of the wrong type") << QByteArray(R"({"content":[{"type":"text","text":5}]})")
                                                << int(Kind::TypeMismatch) << "content[0].text";
        QTest::newRow("stop reason of the wrong type")
            << QByteArray(R"({"content":[],"stop_reason":1})") << int(Kind::TypeMismatch) << "stop_reason";
        // Valid JSON of the wrong shape is a type mismatch at the root; the next row, an HTML page
        // such as a gateway might send, fails earlier, as data that is not JSON.
        QTest::newRow("not an object") << QByteArray("[]") << int(Kind::TypeMismatch) << "";
        QTest::newRow("not JSON") << QByteArray("<html>502</html>") << int(Kind::DataCorrupted) << "";
    }

    void rejectsUnreadableReplies()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QString, path);
        try {
            ResponseBody::decode(json);
            QFAIL("decoded");
        } catch (const JsonDecodingError& error) {
            QCOMPARE(int(error.kind()), kind);
            QCOMPARE(error.path(), path);
            // Kind and path are pinned exactly, while the wording of the description is left open
            // as long as there is some.
            QVERIFY(!error.description().isEmpty());
        }
    }

    void readsErrorBodies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected"); // "type|message", empty: not an error body
        QTest::newRow("provider error with extras")
            << QByteArray(
                   R"({"type":"error","error":{"type":"billing_error","message":"No credit","x":1},"request_id":"r"})")
            << "billing_error|No credit";
        // Both type and message must be present as text. With one of them missing or of another
        // type the result is no error body, not a half-filled one.
        QTest::newRow("detail without message")
            << QByteArray(R"({"error":{"type":"overloaded_error"}})") << "";
        QTest::newRow("message of the wrong type")
            << QByteArray(R"({"error":{"type":"a","message":3}})") << "";
        // Here "error" holds text and not an object. ServerAPI::errorCode reads that form; this
        // decoder has to turn it down.
        QTest::newRow("account server code") << QByteArray(R"({"error":"paused"})") << "";
        QTest::newRow("plain text") << QByteArray("Bad gateway") << "";
    }

    void readsErrorBodies()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const std::optional<ErrorBody> body = ErrorBody::tryDecode(json);
        // No error body gives a null QString, which compares equal to the empty string in the
        // table. A decoded body contains at least the "|", so the two outcomes cannot be confused.
        QCOMPARE(body ? body->error.type + u'|' + body->error.message : QString(), expected);
    }

    void readsStructuredAnswersWithPaths()
    {
        // The second item has no owner, and the root has a member nobody asks for. Parsing accepts
        // both, because members are checked when they are read.
        const JsonReader answer =
            JsonReader::parse(R"({"items":[{"id":"A","owner":"YOU"},{"id":"B"}],"extra":true})");
        const QList<JsonReader> items = answer.array(QStringLiteral("items"));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].string(QStringLiteral("owner")), QStringLiteral("YOU"));
        try {
            items[1].string(QStringLiteral("owner"));
            QFAIL("read a missing key");
        } catch (const JsonDecodingError& error) {
            // The full sentence is compared, so the position "items[1]" is proven to be carried
            // from the array into the reader of a single item.
            QCOMPARE(error.description(),
                     QStringLiteral(R"(keyNotFound: no value for the key "owner" (at items[1]))"));
        }
    }

    void datesAreIso8601()
    {
        // These milliseconds are 09:30 UTC on 15 January 2026, the moment the texts below express
        // in different ways.
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1768469400000, QTimeZone::utc());
        QCOMPARE(JsonCoding::isoDate(moment), QStringLiteral("2026-01-15T09:30:00Z"));
        // 10:30 at an offset of one hour is 09:30 UTC. QDateTime compares instants, so the
        // different offset does not matter for equality.
        QCOMPARE(JsonCoding::parseIsoDate(QStringLiteral("2026-01-15T10:30:00+01:00")), moment);
        QCOMPARE(JsonCoding::parseIsoDate(QStringLiteral("2026-01-15T09:30:00.000Z")), moment);
        // Without a zone the same text would mean a different instant on each computer's local
        // time, so it is refused instead of guessed.
        QVERIFY(!JsonCoding::parseIsoDate(QStringLiteral("2026-01-15T09:30:00"))); // no zone
        QVERIFY(!JsonCoding::parseIsoDate(QStringLiteral("15/01/2026")));
    }
};

// Creates a QCoreApplication without a GUI, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestClaudeWire)
#include "TestClaudeWire.moc"
