/*
 * Checks both directions of a structured request: the exact bytes of the body sent, and the rules
 * that turn a reply into an answer or a typed failure. The reply rules run on hand-built bodies
 * through decodeAnswer, with no server or client involved; failureOf folds the result into one
 * int, so success and the failure kinds fit a single data column. Two further tests go through
 * MacAI::attempt, which reports failure in an Outcome instead of throwing: one against the fake
 * server, whose queued replies are used up in order, and one with a client whose key callback
 * throws.
 */
#include "assistant/Keychain.h"
#include "assistant/ServerError.h"
#include "features/MacAIResults.h"
#include "features/StructuredRequest.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/KeychainError.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/fakes/TestAccount.h"
#include "tests/support/TestSupport.h"

#include <QTest>

using Block = ClaudeWire::ResponseBody::Block;
using Kind = ClaudeError::Kind;

namespace {

// The default stop reason is that of a finished answer, so a row names one only where the stop
// reason is what it tests. Passing std::nullopt leaves the field absent.
ClaudeWire::ResponseBody reply(QList<Block> blocks,
                               std::optional<QString> stopReason = QStringLiteral("end_turn"))
{
    ClaudeWire::ResponseBody body;
    body.content = std::move(blocks);
    body.stopReason = std::move(stopReason);
    return body;
}

// Rows that need another block kind, or a text block without its text, build the Block by hand
// instead.
Block text(const QString& text)
{
    return Block{QStringLiteral("text"), text};
}

// The failure's kind, or -1 when the answer decoded.
template <typename T> int failureOf(const ClaudeWire::ResponseBody& body)
{
    // Only ClaudeError is caught, so an exception of another type escapes and fails the run
    // instead of passing for a kind. The -1 relies on no Kind having that value.
    try {
        MacAI::decodeAnswer<T>(body);
        return -1;
    } catch (const ClaudeError& error) {
        return int(error.kind());
    }
}

} // namespace

// Lets a whole reply body be a data column for addColumn and QFETCH. The macro belongs at global
// scope, hence its place after the anonymous namespace is closed.
Q_DECLARE_METATYPE(ClaudeWire::ResponseBody)

// The shared frame of the structured requests: what goes out, and how a reply becomes an answer.
class TestStructuredRequest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so test mode is on before a request
    // or client is made.
    void initTestCase() { enterTestMode(); }

    void bodyBytes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("expected");
        // The expected bytes have their keys in alphabetical order at each level and no blanks
        // between tokens, so a change in the encoder's order or spacing fails here even if the
        // JSON means the same. The model names are spelt out too: changing a model constant means
        // changing its row.
        QTest::newRow("writing model asks for fallbacks")
            << MacAI::writingModel
            << QByteArray(
                   R"({"fallbacks":"default","max_tokens":3000,"messages":[{"content":"Task: x","role":"user"}],)"
                   R"("model":"claude-sonnet-5-5","output_config":{"effort":"low","format":{"schema":)"
                   R"({"additionalProperties":false,"properties":{"a":{"type":"string"}},"required":["a"],)"
                   R"("type":"object"},"type":"json_schema"}},"system":"Be brief."})");
        QTest::newRow("sorting model has none")
            << MacAI::sortingModel
            << QByteArray(
                   R"({"max_tokens":3000,"messages":[{"content":"Task: x","role":"user"}],)"
                   R"("model":"claude-haiku-5-5","output_config":{"effort":"low","format":{"schema":)"
                   R"({"additionalProperties":false,"properties":{"a":{"type":"string"}},"required":["a"],)"
                   R"("type":"object"},"type":"json_schema"}},"system":"Be brief."})");
    }

    void bodyBytes()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, expected);
        // The 3000, both texts and the schema come back in the expected bytes, while the 90
        // appears nowhere in them. The "low" effort is not passed in here, so it has to come from
        // the request's own code.
        const MacAI::StructuredRequest request{
            model,
            3000,
            90,
            QStringLiteral("Be brief."),
            QStringLiteral("Task: x"),
            JSONValue::objectSchema({{QStringLiteral("a"), JSONValue::stringSchema()}})};
        QCOMPARE(request.body().encode(), expected);
    }

    void replyRule_data()
    {
        // One valid answer shared by the rows about stop reasons and block kinds, so that a
        // failure there can't be blamed on the text.
        const QString digIn = QStringLiteral(R"({"questions":["Why?"]})");
        QTest::addColumn<ClaudeWire::ResponseBody>("body");
        QTest::addColumn<int>("failure");
        QTest::newRow("good answer") << reply({text(digIn)}) << -1;
        QTest::newRow("no stop reason") << reply({text(digIn)}, std::nullopt) << -1;
        QTest::newRow("other stop reason goes on")
            << reply({text(digIn)}, QStringLiteral("stop_sequence")) << -1;
        // The text would decode, so this row passes only if the stop reason is given more weight
        // than the content. The same holds for the max_tokens row below, whose JSON is complete.
        QTest::newRow("refusal wins over a valid text")
            << reply({text(digIn)}, QStringLiteral("refusal")) << int(Kind::refused);
        QTest::newRow("cut off") << reply({text(digIn)}, QStringLiteral("max_tokens"))
                                 << int(Kind::truncated);
        QTest::newRow("no content") << reply({}) << int(Kind::emptyResponse);
        // The thinking block holds a valid answer and still counts for nothing: only blocks of
        // kind "text" are read.
        QTest::newRow("no text block")
            << reply({Block{QStringLiteral("thinking"), digIn}}) << int(Kind::emptyResponse);
        QTest::newRow("first text block counts after another kind")
            << reply({Block{QStringLiteral("thinking"), QStringLiteral("hmm")}, text(digIn)}) << -1;
        // The first text block decides alone. An empty one is not skipped in favour of a later
        // good one.
        QTest::newRow("empty first text, good second")
            << reply({text(QString()), text(digIn)}) << int(Kind::emptyResponse);
        QTest::newRow("text absent") << reply({Block{QStringLiteral("text"), std::nullopt}})
                                     << int(Kind::emptyResponse);
        // From here on the reply has a normal stop reason and a filled text block, so the failure
        // comes from reading the text itself.
        QTest::newRow("not JSON") << reply({text(QStringLiteral("Sure! Here you go"))})
                                  << int(Kind::decoding);
        QTest::newRow("missing key") << reply({text(QStringLiteral(R"({"asks":[]})"))})
                                     << int(Kind::decoding);
        QTest::newRow("null") << reply({text(QStringLiteral(R"({"questions":null})"))})
                              << int(Kind::decoding);
        QTest::newRow("wrong type") << reply({text(QStringLiteral(R"({"questions":"Why?"})"))})
                                    << int(Kind::decoding);
        // One bad element spoils the whole list: the 2 is neither dropped nor turned into a
        // string.
        QTest::newRow("wrong element type")
            << reply({text(QStringLiteral(R"({"questions":["a",2]})"))}) << int(Kind::decoding);
    }

    void replyRule()
    {
        QFETCH(ClaudeWire::ResponseBody, body);
        QFETCH(int, failure);
        // A -1 row proves only that decoding succeeded. The decoded questions themselves are
        // compared in attemptThroughTheClient.
        QCOMPARE(failureOf<MacAI::DigIn>(body), failure);
    }

    void decodingFailureCarriesTheDecodersDescription()
    {
        try {
            // The item has an id but no owner, so the error's detail has to name the missing key.
            // Only that word is looked for, which leaves the rest of the sentence free to change.
            MacAI::decodeAnswer<MacAI::Classified>(
                reply({text(QStringLiteral(R"({"items":[{"id":"A"}]})"))}));
            QFAIL("decoded");
        } catch (const ClaudeError& error) {
            QCOMPARE(error.kind(), Kind::decoding);
            QVERIFY2(error.detail().contains(QLatin1String("owner")), qPrintable(error.detail()));
        }
    }

    // Sent on the own-key road to the loopback provider; a refusal there comes back as the outcome's error.
    void attemptThroughTheClient()
    {
        AssistantTestEnvironment environment;
        FakeServer& server = environment.server();
        TestAccount::useOwnKey();
        // Replies are queued in the order of the two attempts below: first a good answer, then a
        // refusal. The refusal's "{}" has no questions key and would fail as decoding if it were
        // read, so getting Kind::refused also shows that the stop reason came first.
        server.enqueue("/v1/messages",
                       FakeServer::messagesReply(QStringLiteral(R"({"questions":["One","Two"]})")));
        server.enqueue("/v1/messages",
                       FakeServer::messagesReply(QStringLiteral("{}"), QStringLiteral("refusal")));
        const MacAI::StructuredRequest request{
            MacAI::writingModel,        1000, 60, QStringLiteral("s"), QStringLiteral("m"),
            JSONValue::objectSchema({})};

        const MacAI::Outcome<MacAI::DigIn> good = MacAI::attempt<MacAI::DigIn>(request);
        QVERIFY(good.ok());
        QCOMPARE(good.value->questions, QStringList({QStringLiteral("One"), QStringLiteral("Two")}));
        // Ties the bytes that reached the server to those of body().encode(), whose exact form
        // bodyBytes pins down.
        QCOMPARE(server.requests("/v1/messages").value(0).body, request.body().encode());

        const MacAI::Outcome<MacAI::DigIn> refused = MacAI::attempt<MacAI::DigIn>(request);
        QVERIFY(!refused.ok());
        // A failed QVERIFY leaves the function, so the dereference below is not reached with an
        // empty error.
        QVERIFY(refused.error);
        QCOMPARE(refused.error->claudeError()->kind(), Kind::refused);
    }

    // A failure that is neither the client's nor a cancellation keeps its own sentence.
    void otherFailuresPassAsTheyAre_data()
    {
        // The thrown column is a tag that the key callback turns into an exception; fromTheClient
        // says whether the outcome should still hold a ClaudeError.
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("fromTheClient");
        QTest::newRow("keychain")
            << "keychain"
            << KeychainError(KeychainError::Operation::save, QStringLiteral("locked")).description() << false;
        // Here the sentence is not the exception's own: a JsonDecodingError about accessToken has
        // to be told as the server's unreadable reply.
        QTest::newRow("unreadable refresh reply, told plainly")
            << "decoding" << ServerError::unreadableReply() << false;
        QTest::newRow("the client's own") << "client" << ClaudeError::signedOut().description() << true;
    }

    void otherFailuresPassAsTheyAre()
    {
        QFETCH(QString, thrown);
        QFETCH(QString, description);
        QFETCH(bool, fromTheClient);
        ClaudeClient client;
        // Throwing where the client asks for its key makes the failure start inside attempt, which
        // must return it as an Outcome. The arguments of the keychain error must match those in
        // the data row, since the descriptions are compared.
        client.apiKey = [thrown]() -> std::optional<QString> {
            if (thrown == "keychain")
                throw KeychainError(KeychainError::Operation::save, QStringLiteral("locked"));
            if (thrown == "decoding")
                throw JsonDecodingError(JsonDecodingError::Kind::KeyNotFound, QStringLiteral("accessToken"),
                                        QStringLiteral("missing"));
            throw ClaudeError::signedOut();
        };
        const MacAI::StructuredRequest request{
            MacAI::writingModel,        1000, 60, QStringLiteral("s"), QStringLiteral("m"),
            JSONValue::objectSchema({})};
        const MacAI::Outcome<MacAI::DigIn> outcome = MacAI::attempt<MacAI::DigIn>(request, {}, client);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->description(), description);
        QCOMPARE(outcome.error->claudeError().has_value(), fromTheClient);
    }
};

// Makes a main with a QCoreApplication, so no display is needed. The .moc include follows because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestStructuredRequest)
#include "TestStructuredRequest.moc"
