/*
 * Follows a question about the journal from its wording to the provider's request, and the reply
 * back to an answer. The text helpers are tested on plain values, `prepare()` on a store from
 * JournalStoreFixture, and `send()` and `ask()` against a loopback FakeServer with queued replies.
 * One recording embedding is installed for the whole test case and emptied before each test, so a
 * test can read back the query the search used. Two long literals, the schema and a whole request,
 * pin the encoded bytes.
 */
#include "features/AskService.h"
#include "features/SearchIndex.h"
#include "model/JournalRecords.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/store/StoreFaults.h"
#include "tests/fakes/FakeServer.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Kind = ClaudeError::Kind;

namespace {

// The real embedding, remembering the texts it was asked for (the search's query comes last).
class RecordingEmbedding : public Embedding {
public:
    int dimension() const override { return SentenceEmbedding::kDimension; }
    QString version() const override { return SentenceEmbedding::english()->version(); }
    std::optional<std::vector<double>> vector(const QString& text) const override
    {
        // Recorded before the real embedding runs, so a text is listed even when no vector comes
        // back for it.
        asked.append(text);
        return SentenceEmbedding::english()->vector(text);
    }
    // Mutable because the overridden `vector()` is const and still has to add to the list.
    mutable QStringList asked;
};

// Midnight in the machine's own time zone. The dates and months expected in the prompts below are
// the calendar days passed in here.
QDateTime localDay(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::LocalTime);
}

// Inserts the entry without saving. A test that needs it in the store file calls `context.save()`
// itself; the returned pointer serves to attach scores.
Entry* addEntry(store::Context& context, const QDateTime& day, const QString& title, const QString& text)
{
    auto* entry = new Entry;
    entry->setId(QUuid::createUuid());
    entry->setDay(day);
    entry->setTitle(title);
    entry->setText(text);
    context.insert(entry);
    return entry;
}

// Sets the proposed value and no other, so the averages expected from `scoreHistory()` are
// averages of proposed values. The score is inserted first and linked to its entry afterwards,
// when both belong to the context.
void addScore(store::Context& context, Entry* entry, const char* dimension, qint64 value)
{
    auto* score = new Score;
    score->setDimensionRaw(QString::fromLatin1(dimension));
    score->setProposedValue(value);
    context.insert(score);
    score->setEntry(entry);
}

// Builds one earlier turn of a conversation: answered when `answer` is given, failed when it is
// nullopt and `error` holds the text.
AskTurn turn(const QString& question, std::optional<AskAnswer> answer, std::optional<QString> error = {})
{
    return AskTurn{QUuid::createUuid(), question, std::move(answer), std::move(error)};
}

// Parses the encoded body so that single fields can be checked without regard to key order. Bytes
// that are not a JSON object give an empty object, and lookups in it then return empty defaults
// that fail the comparisons.
QJsonObject bodyJson(const ClaudeWire::RequestBody& body)
{
    return QJsonDocument::fromJson(body.encode()).object();
}

// The request of a follow-up question over one entry, with the program's own templates.
const QByteArray kQuestionRequest(
    "{\"fallbacks\":\"default\",\"max_tokens\":4000,\"messages\":[{\"content\":\"How often do I "
    "run?\",\"role\":\"user\"}"
    ",{\"content\":\"Twice.\",\"role\":\"assistant\"},{\"content\":\"## Journal excerpts\\n\\nEach excerpt "
    "starts with"
    " its date and where it comes from (entry, transcript or note).\\n\\n[2025-03-14 · entry] Long run. Wen"
    "t running by the river.\\n\\n## Scores by month\\n\\nMarch 2025: motivation 0.0, happiness 0.0, confiden"
    "ce 0.0, energy 8.0, stress 0.0, clarity 0.0, connection 0.0, control 0.0\\n\\n## "
    "Question\\n\\nWhy?\\n\",\""
    "role\":\"user\"}],\"model\":\"claude-sonnet-5-5\",\"output_config\":{\"effort\":\"medium\",\"format\":{"
    "\"schema\":{\"a"
    "dditionalProperties\":false,\"properties\":{\"headline\":{\"description\":\"The direct answer in one or "
    "two "
    "sentences.\",\"type\":\"string\"},\"sections\":{\"description\":\"Zero to four short "
    "sections.\",\"items\":{\"addi"
    "tionalProperties\":false,\"properties\":{\"body\":{\"description\":\"Two or three "
    "sentences.\",\"type\":\"string"
    "\"},\"heading\":{\"description\":\"A few "
    "words.\",\"type\":\"string\"}},\"required\":[\"body\",\"heading\"],\"type\":\"o"
    "bject\"},\"type\":\"array\"},\"sourceDates\":{\"description\":\"Dates of the excerpts relied on, most "
    "relevant"
    " first.\",\"items\":{\"description\":\"yyyy-MM-dd\",\"type\":\"string\"},\"type\":\"array\"}},"
    "\"required\":[\"headline"
    "\",\"sections\",\"sourceDates\"],\"type\":\"object\"},\"type\":\"json_schema\"}},\"system\":\"You are "
    "the reflective"
    " companion inside Ana's private journal. Today is Friday 21 March 2025.\\n\\nAna asks questions about "
    "their own life as it is written down in the journal: daily entries, the transcripts of spoken mornin"
    "g and evening sessions, and notes they imported. Each question comes with the excerpts of the journa"
    "l that a search found for it, and with the monthly averages of the eight scores each day is given (m"
    "otivation, happiness, confidence, energy, stress, clarity, connection, control; 1 to 10, where a hig"
    "h stress score means more stress).\\n\\nHow to answer:\\n\\n- Answer only from the excerpts and the scor"
    "e history you are given. Never invent days, people, events or numbers. When the excerpts do not hold"
    " the answer, say so plainly in the headline and suggest what Ana could write about to find out.\\n- P"
    "ut the direct answer in the headline, in one or two sentences. Then add up to four short sections, e"
    "ach with a heading of a few words and a body of two or three sentences, for the patterns, examples o"
    "r context that matter. Leave out sections that would only repeat the headline.\\n- Speak to Ana direc"
    "tly (\\\"you\\\"), warmly and plainly, in British English. No lists of advice, no diagnosis, no therapy "
    "language.\\n- Refer to days by their date when it helps, and say how long ago they were relative to t"
    "oday.\\n- In sourceDates, list the date (yyyy-MM-dd) of every excerpt the answer relied on, most rele"
    "vant first. Use only dates that appear in the excerpts.\\n- Earlier questions and answers of this con"
    "versation come before the current question; use them to understand follow-up questions.\\n\"}");

} // namespace

class TestAskService : public QObject {
    Q_OBJECT

    RecordingEmbedding m_embedding;

    ClaudeClient client(const FakeServer& server)
    {
        // The variable belongs to the process, so the latest call decides which server is used.
        // Each test calls this with its own server, whose address may differ from the one before.
        qputenv("QUORVEL_ASSISTANT_URL", server.url().toEncoded());
        ClaudeClient client;
        client.apiKey = [] { return std::optional<QString>(QStringLiteral("sk-test")); };
        // One attempt keeps the number of requests predictable: `replies()` expects exactly one
        // per row, and `wholeQuestion()` queues a single error reply for its second question.
        client.maxAttempts = 1;
        return client;
    }

private slots:
    void initTestCase()
    {
        enterTestMode();
        // SearchIndex is handed the address of a member of this object, so the embedding has to be
        // reset in `cleanupTestCase()`, while the object still exists.
        SearchIndex::setEmbedding(&m_embedding);
    }
    void cleanupTestCase() { SearchIndex::resetEmbedding(); }
    // Without this, `asked.last()` could return a query left by an earlier test and hide a search
    // that did not happen.
    void init() { m_embedding.asked.clear(); }

    void answerSchema()
    {
        // Compared as encoded bytes, so descriptions and key order count as well as structure; the
        // keys of each object stand in alphabetical order. The same schema is embedded in
        // `kQuestionRequest`, so a change to it has to be made in both literals.
        QCOMPARE(
            AskService::answerSchema().encode(),
            QByteArray(
                R"({"additionalProperties":false,"properties":{)"
                R"("headline":{"description":"The direct answer in one or two sentences.","type":"string"},)"
                R"("sections":{"description":"Zero to four short sections.","items":{)"
                R"("additionalProperties":false,"properties":{)"
                R"("body":{"description":"Two or three sentences.","type":"string"},)"
                R"("heading":{"description":"A few words.","type":"string"}},)"
                R"("required":["body","heading"],"type":"object"},"type":"array"},)"
                R"("sourceDates":{"description":"Dates of the excerpts relied on, most relevant first.",)"
                R"("items":{"description":"yyyy-MM-dd","type":"string"},"type":"array"}},)"
                R"("required":["headline","sections","sourceDates"],"type":"object"})"));
    }

    void answerText()
    {
        // Without sections the headline stands alone, with no trailing line break. Each section
        // adds a line break, its heading, a colon and its body. This is also the form in which an
        // earlier answer is sent back to the model, as `followUpRequest()` checks.
        QCOMPARE(AskService::answerText(QStringLiteral("Mostly calm."), {}), QStringLiteral("Mostly calm."));
        QCOMPARE(AskService::answerText(QStringLiteral("Mostly calm."),
                                        {{QStringLiteral("Sleep"), QStringLiteral("Better.")},
                                         {QStringLiteral("Work"), QStringLiteral("Busy.")}}),
                 QStringLiteral("Mostly calm.\nSleep: Better.\nWork: Busy."));
    }

    void fillPlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Single braces and a closing pair before an opening pair are ordinary text.
        QTest::newRow("no placeholder") << "Plain {text} }}{{"
                                        << "Plain {text} }}{{";
        QTest::newRow("every occurrence") << "{{name}} and {{name}}"
                                          << "Ana and Ana";
        // Keys match exactly: another case, inner spaces or an unknown key leave the braces as
        // they were.
        QTest::newRow("other keys stay") << "{{Name}} {{ name }} {{other}}"
                                         << "{{Name}} {{ name }} {{other}}";
        // The value of `question` itself contains {{name}}. Filling the keys one after another
        // over the whole text could turn it into "say Ana"; a person's question must reach the
        // model as it was typed.
        QTest::newRow("values are not searched again") << "{{question}}"
                                                       << "say {{name}}";
        // The pair of braces next to the key is the one used up. Of four on each side two remain,
        // giving {{Ana}}.
        QTest::newRow("braces before a placeholder") << "{{{{name}}}}"
                                                     << "{{Ana}}";
        // The same rule with odd counts: three braces on each side leave one on each. Five before
        // and three after `question` leave three before the value and one after it.
        QTest::newRow("one brace around a placeholder") << "{{{name}}} {{{{{question}}}"
                                                        << "{Ana} {{{say {{name}}}";
    }

    void fillPlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AskService::fillPlaceholders(text,
                                              {{QStringLiteral("name"), QStringLiteral("Ana")},
                                               {QStringLiteral("question"), QStringLiteral("say {{name}}")}}),
                 expected);
    }

    void scoreHistory()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        // An empty store and a store whose entries have no scores give the same text.
        QCOMPARE(AskService::scoreHistory(context), QStringLiteral("(none yet)"));
        addEntry(context, localDay(2025, 3, 2), "Unscored", "x");
        QCOMPARE(AskService::scoreHistory(context), QStringLiteral("(none yet)"));

        // April goes in before March and the March days go in backwards, so the expected order of
        // months cannot come from the order of insertion.
        Entry* april = addEntry(context, localDay(2025, 4, 1), "A", "x");
        addScore(context, april, "energy", 9);
        Entry* first = addEntry(context, localDay(2025, 3, 30), "B", "x");
        addScore(context, first, "motivation", 6);
        // Stress is scored on one of the two scored March days and is expected as 3.0, not 1.5: an
        // average divides by the scores present, not by the days. Motivation has both, (6 + 7) / 2
        // = 6.5.
        addScore(context, first, "stress", 3);
        Entry* second = addEntry(context, localDay(2025, 3, 1), "C", "x");
        addScore(context, second, "motivation", 7);
        // 6, 6, 6 and 7 average 6.25 exactly: a tie, written as "%.1f" writes it, to even.
        for (int day : {5, 6, 7}) {
            Entry* more = addEntry(context, localDay(2025, 4, day), "D", "x");
            addScore(context, more, "happiness", 6);
        }
        addScore(context, april, "happiness", 7);
        // A month with at least one score lists all eight dimensions, and those without a score
        // read 0.0. The month of the unscored 2 March entry appears only because other March days
        // have scores.
        const QString expected =
            "March 2025: motivation 6.5, happiness 0.0, confidence 0.0, energy 0.0, stress 3.0, clarity 0.0, "
            "connection 0.0, control 0.0\n"
            "April 2025: motivation 0.0, happiness 6.2, confidence 0.0, energy 9.0, stress 0.0, clarity 0.0, "
            "connection 0.0, control 0.0";
        QCOMPARE(AskService::scoreHistory(context), expected);

        // Saved first so that the reopened store does hold scores. Otherwise "(none yet)" would be
        // the right text even without the fault, and the check would prove nothing.
        context.save();
        store::Context& reopened = fixture.reopen();
        // Makes the reading of entries fail. The history then falls back to the text for no
        // scores, so a question can still be prepared without it.
        store::ScopedStatementFault fault(QStringLiteral("^SELECT .* FROM \"Entry\""), 11);
        QCOMPARE(AskService::scoreHistory(reopened), QStringLiteral("(none yet)"));
    }

    void filteredSourceDates()
    {
        // The first list gives the order and the second says which days are allowed. 2025-03-14 is
        // kept, 2024-01-01 is dropped as not allowed, the repeated 2025-03-14 is dropped, and
        // 2025-03-10 is kept, although the second list has it first.
        QCOMPARE(AskService::filteredSourceDates({"2025-03-14", "2024-01-01", "2025-03-14", "2025-03-10"},
                                                 {"2025-03-10", "2025-03-14", "2025-03-14"}),
                 (QStringList{"2025-03-14", "2025-03-10"}));
        // With no allowed days nothing is left, whatever the first list names.
        QVERIFY(AskService::filteredSourceDates({"2025-03-14"}, {}).isEmpty());
    }

    void firstQuestionRequest()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        addEntry(context, localDay(2025, 3, 14), "Long run", "Went running by the river, ten kilometres.");
        addEntry(context, localDay(2025, 3, 2), "Easy run", "A slow run in the rain.");
        addEntry(context, localDay(2025, 3, 20), "Office", "Meetings all day.");
        context.save();

        // No earlier turns and an empty name: the first makes this a single message, the second
        // makes the system text say "the user". The day is fixed so that the date in that text can
        // be compared.
        const AskService::Request request = AskService::prepare(
            QStringLiteral("How is my running going?"), {}, QString(), context, localDay(2025, 3, 21));
        // The entries had no chunks yet, so their texts are embedded for the index first and the
        // question last.
        QCOMPARE(m_embedding.asked.last(), QStringLiteral("How is my running going?"));
        // One chunk for each of the three short entries. `prepare()` brings the index up to date
        // and saves it itself, which is why the context has no pending changes afterwards.
        QCOMPARE(context.fetch<SearchChunk>().size(), 3);
        QVERIFY(!context.hasChanges());

        const QJsonObject body = bodyJson(request.body);
        QCOMPARE(body.value("model").toString(), QStringLiteral("claude-sonnet-5-5"));
        QCOMPARE(body.value("max_tokens").toInteger(), 4000);
        QCOMPARE(body.value("fallbacks").toString(), QStringLiteral("default"));
        QCOMPARE(body.value("output_config").toObject().value("effort").toString(), QStringLiteral("medium"));
        QCOMPARE(body.value("output_config").toObject().value("format").toObject().value("type").toString(),
                 QStringLiteral("json_schema"));
        QCOMPARE(request.body.outputConfig->format->schema, AskService::answerSchema());

        const QString system = request.body.system;
        QVERIFY2(system.contains(QStringLiteral("the user")), qPrintable(system));
        QVERIFY(system.contains(QStringLiteral("Friday 21 March 2025")));
        // Any opening pair left over would mean a template names a key that `prepare()` does not
        // fill.
        QVERIFY(!system.contains(QStringLiteral("{{")));

        QCOMPARE(request.body.messages.size(), 1);
        QCOMPARE(request.body.messages[0].role, QStringLiteral("user"));
        const QString user = request.body.messages[0].content;
        QVERIFY(user.contains(QStringLiteral("How is my running going?")));
        QVERIFY(!user.contains(QStringLiteral("{{")));
        // Excerpts oldest first, whatever their scores.
        const qsizetype early =
            user.indexOf(QStringLiteral("[2025-03-02 · entry] Easy run. A slow run in the rain."));
        const qsizetype middle = user.indexOf(
            QStringLiteral("[2025-03-14 · entry] Long run. Went running by the river, ten kilometres."));
        const qsizetype late = user.indexOf(QStringLiteral("[2025-03-20 · entry] Office. Meetings all day."));
        // `indexOf()` gives -1 for a missing excerpt. Once `early` is at least 0, the two
        // comparisons also prove that the other two were found.
        QVERIFY(early >= 0 && middle > early && late > middle);
        // Excerpts are separated by one blank line.
        QVERIFY(user.contains(QStringLiteral("ten kilometres.\n\n[2025-03-20")));
        QVERIFY(user.contains(QStringLiteral("(none yet)")));
        QCOMPARE(request.retrievedDays.size(), 3);
    }

    void followUpRequest()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        const AskAnswer answered{
            QStringLiteral("Twice a week."), {{QStringLiteral("Trend"), QStringLiteral("Up.")}}, {}};
        // One answered turn and one failed turn, which are treated differently: the failed one is
        // left out of the messages but still feeds the search.
        const QList<AskTurn> earlier = {
            turn(QStringLiteral("How often do I run?"), answered),
            turn(QStringLiteral("And swim?"), std::nullopt, QStringLiteral("failed"))};
        const AskService::Request request =
            AskService::prepare(QStringLiteral("Why?"), earlier, QStringLiteral("Ana"), context);

        // A short follow-up such as "Why?" says little to a search, so the question just before it
        // is put in front. Only that one is used, and it counts even though it got no answer.
        QCOMPARE(m_embedding.asked.last(), QStringLiteral("And swim? Why?"));
        QVERIFY(request.body.system.contains(QStringLiteral("Ana")));
        const QList<ClaudeWire::RequestBody::Message>& messages = request.body.messages;
        // Two messages from the answered turn plus the current question. The failed turn adds
        // none, so the roles still alternate between user and assistant.
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0].role, QStringLiteral("user"));
        QCOMPARE(messages[0].content, QStringLiteral("How often do I run?"));
        QCOMPARE(messages[1].role, QStringLiteral("assistant"));
        QCOMPARE(messages[1].content, QStringLiteral("Twice a week.\nTrend: Up."));
        QCOMPARE(messages[2].role, QStringLiteral("user"));
        // The store is empty, so the excerpts part carries a fixed sentence and there are no days
        // an answer could cite.
        QVERIFY(messages[2].content.contains(QStringLiteral("(nothing relevant found)")));
        QVERIFY(request.retrievedDays.isEmpty());
    }

    void replies_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stopReason");
        QTest::addColumn<int>("failure"); // -1: answered
        QTest::addColumn<int>("sections");
        QTest::addColumn<QStringList>("sourceDates");
        // The schema's description asks for zero to four sections, but the count is not enforced
        // when reading: seven come through as seven.
        const QString seven = QStringLiteral(R"({"headline":"h","sections":[)") +
                              QStringList(7, QStringLiteral(R"({"heading":"a","body":"b"})")).join(',') +
                              QStringLiteral(R"(],"sourceDates":[]})");
        // The unknown key `extra` is ignored. Of the three dates one was not retrieved and one is
        // a repeat, so a single date remains.
        QTest::newRow("answer, days filtered")
            << R"({"headline":"h","sections":[{"heading":"a","body":"b","extra":1}],)"
               R"("sourceDates":["2025-03-14","2020-01-01","2025-03-14"]})"
            << "end_turn" << -1 << 1 << QStringList{"2025-03-14"};
        QTest::newRow("seven sections") << seven << "end_turn" << -1 << 7 << QStringList{};
        // A key the schema requires is missing, which is a decoding failure and not an empty list.
        QTest::newRow("no sourceDates") << R"({"headline":"h","sections":[]})"
                                        << "end_turn" << int(Kind::decoding) << 0 << QStringList{};
        // The stop reason is judged before the text: this JSON would decode without error, yet a
        // reply cut off at the token limit is not accepted.
        QTest::newRow("cut off with valid JSON")
            << R"({"headline":"h","sections":[],"sourceDates":[]})"
            << "max_tokens" << int(Kind::truncated) << 0 << QStringList{};
        // Here too the stop reason wins; by its text alone, {} would be a decoding failure for its
        // missing keys.
        QTest::newRow("refused") << "{}"
                                 << "refusal" << int(Kind::refused) << 0 << QStringList{};
        // An empty text has its own kind, apart from text that cannot be decoded.
        QTest::newRow("empty text") << ""
                                    << "end_turn" << int(Kind::emptyResponse) << 0 << QStringList{};
    }

    // Through the loopback provider: what goes out is the prepared body, what comes back is read by the
    // structured-reply rules.
    void replies()
    {
        QFETCH(QString, text);
        QFETCH(QString, stopReason);
        QFETCH(int, failure);
        QFETCH(int, sections);
        QFETCH(QStringList, sourceDates);
        FakeServer server;
        server.enqueue("/v1/messages", FakeServer::messagesReply(text, stopReason));
        AskService::Request request;
        request.body.model = AskService::kModel;
        request.body.messages = {{QStringLiteral("user"), QStringLiteral("q")}};
        // Set by hand because `prepare()` is not called here. `send()` filters the reply's dates
        // against this list.
        request.retrievedDays = {QStringLiteral("2025-03-14")};
        try {
            const AskAnswer answer = AskService::send(request, client(server));
            // Fails a row that was meant to end in an error but was answered. The comparison in
            // the catch block does the reverse, since an answered row expects -1 there.
            QCOMPARE(failure, -1);
            QCOMPARE(answer.sections.size(), sections);
            QCOMPARE(answer.sourceDates, sourceDates);
        } catch (const ClaudeError& error) {
            QCOMPARE(int(error.kind()), failure);
            // The detail has to name the missing key, so that the failure can be traced to its
            // field.
            if (error.kind() == Kind::decoding)
                QVERIFY2(error.detail().contains(QStringLiteral("sourceDates")), qPrintable(error.detail()));
        }
        // Checked after both outcomes: a failed reply is not asked for again, and the body arrives
        // byte for byte as it was encoded.
        QCOMPARE(server.requests("/v1/messages").size(), 1);
        QCOMPARE(server.requests("/v1/messages").first().body, request.body.encode());
    }

    void wholeQuestion()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        addEntry(context, localDay(2025, 3, 14), "Long run", "Went running by the river.");
        context.save();
        FakeServer server;
        // The two replies are used in the order they are queued: an answer for the first question,
        // an error for the second. Only 2025-03-14 has an entry, so 2025-01-01 has to vanish from
        // the answer's dates.
        server.enqueue(
            "/v1/messages",
            FakeServer::messagesReply(
                R"({"headline":"You ran.","sections":[],"sourceDates":["2025-03-14","2025-01-01"]})"));
        server.enqueue("/v1/messages", FakeServer::providerError(400, "invalid_request_error", "bad"));

        QObject receiver;
        std::optional<AskService::Outcome> outcome;
        Task task =
            AskService::ask(&receiver, QStringLiteral("Did I run?"), {}, QStringLiteral("Ana"), context,
                            client(server), [&](AskService::Outcome result) { outcome = result; });
        // The outcome arrives later through the event loop, which this macro keeps running while
        // it waits.
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(outcome->answer);
        QCOMPARE(outcome->answer->headline, QStringLiteral("You ran."));
        QCOMPARE(outcome->answer->sourceDates, QStringList{"2025-03-14"});

        // Without the reset, the next wait would end at once on the first question's outcome.
        outcome.reset();
        task = AskService::ask(&receiver, QStringLiteral("Again?"), {}, QStringLiteral("Ana"), context,
                               client(server), [&](AskService::Outcome result) { outcome = result; });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->answer);
        // A failed question carries the description of the provider's error as its text, built
        // from the status and the message, and no answer.
        QCOMPARE(outcome->error, ClaudeError::http(400, QStringLiteral("bad")).description());
        // Lets running tasks finish before the server, the store and the captured `outcome` go out
        // of scope.
        QVERIFY(Task::waitForAll(std::chrono::seconds(5)));
    }

    // A missing system template ends the question with its sentence, and nothing goes out.
    void missingSystemTemplateSendsNothing()
    {
        JournalStoreFixture fixture;
        FakeServer server;
        QTemporaryDir empty;
        QObject receiver;
        std::optional<AskService::Outcome> outcome;
        // The last argument replaces the program's prompt folder with an empty one, so the system
        // template is the first that cannot be found.
        const Task task = AskService::ask(
            &receiver, QStringLiteral("Did I run?"), {}, QStringLiteral("Ana"), fixture.context(),
            client(server), [&](AskService::Outcome result) { outcome = result; }, empty.path());
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->answer);
        QCOMPARE(outcome->error, QStringLiteral("The prompt file ask_system.md is missing."));
        QVERIFY(Task::waitForAll(std::chrono::seconds(5)));
        // Checked after the tasks have ended, when a request sent late would have been recorded
        // too.
        QVERIFY(server.requests("/v1/messages").isEmpty());
    }

    // The whole request of a question with the program's own templates.
    void questionRequestIsExactlyThis()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        Entry* entry = addEntry(context, localDay(2025, 3, 14), "Long run", "Went running by the river.");
        addScore(context, entry, "energy", 8);
        context.save();
        const AskAnswer answered{QStringLiteral("Twice."), {}, {}};
        // The day is fixed because the system text spells it out. The earlier turn has an answer
        // without sections, so it goes back as the bare headline "Twice.".
        const AskService::Request request = AskService::prepare(
            QStringLiteral("Why?"), {turn(QStringLiteral("How often do I run?"), answered)},
            QStringLiteral("Ana"), context, localDay(2025, 3, 21));
        // An exact comparison: a changed word in a template, the schema, the model or a limit
        // shows up here, and the literal then has to be changed with it.
        QCOMPARE(request.body.encode(), kQuestionRequest);
        QCOMPARE(AskService::kTimeoutSeconds, 90.0);
    }

    // Templates of our own wording: one without placeholders goes out unchanged, a missing one ends
    // the question after the index was brought up to date and saved.
    void templates()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        addEntry(context, localDay(2025, 3, 14), "Run", "Went running.");
        QTemporaryDir prompts;
        QFile system(prompts.filePath(QStringLiteral("ask_system.md")));
        QVERIFY(system.open(QIODevice::WriteOnly));
        // Single braces show that ordinary braces in a template are left alone.
        system.write("No placeholders {here}.");
        system.close();

        try {
            // The system template exists and the user template does not yet, so the error names
            // the second file.
            AskService::prepare(QStringLiteral("q"), {}, QString(), context, QDateTime::currentDateTime(),
                                prompts.path());
            QFAIL("a missing template must end the question");
        } catch (const PromptLibrary::PromptError& error) {
            QCOMPARE(error.kind(), PromptLibrary::PromptError::Kind::missing);
            QCOMPARE(error.description(), QStringLiteral("The prompt file ask_user.md is missing."));
        }
        // Read through a reopened store, so the chunk must have been saved and not merely added to
        // the old context. The entry was not saved by the test either.
        QCOMPARE(fixture.reopen().fetch<SearchChunk>().size(), 1);

        QFile user(prompts.filePath(QStringLiteral("ask_user.md")));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("{{question}} / {{unknown}}");
        user.close();
        // After the reopening the context is taken from the fixture again; the earlier reference
        // is not used any more. The second call finds both templates and succeeds.
        const AskService::Request request =
            AskService::prepare(QStringLiteral("q"), {}, QString(), fixture.context(),
                                QDateTime::currentDateTime(), prompts.path());
        QCOMPARE(request.body.system, QStringLiteral("No placeholders {here}."));
        // The known key is filled and the unknown one stays visible in the message instead of
        // becoming empty.
        QCOMPARE(request.body.messages.last().content, QStringLiteral("q / {{unknown}}"));
    }

    void answerJsonRoundTrip()
    {
        const AskAnswer answer{
            QStringLiteral("h"), {{QStringLiteral("a"), QStringLiteral("b")}}, {"2025-03-14"}};
        // One section and one date are enough to show that both nested lists survive encoding and
        // decoding.
        QCOMPARE(AskAnswer::decode(JsonReader::parse(answer.encode())), answer);
    }
};

QTEST_GUILESS_MAIN(TestAskService)
#include "TestAskService.moc"
