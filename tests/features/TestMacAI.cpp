/*
 * Runs MacAI's sorting, brief, idea-plan and dig-in requests against a loopback server and checks
 * the exact bytes sent, what reaches the shared cache, and how success, failure and cancellation
 * are reported. A typical test puts a canned reply on the server, starts a request, then spins the
 * event loop until the callback has written to a local variable. The shared MacAICache outlives a
 * single test, so it is emptied before each one, and outstanding tasks are waited for before the
 * server is destroyed. The returned Task is held in a local for as long as its delivery is wanted,
 * because dropping it cancels that delivery.
 */
#include "assistant/Keychain.h"
#include "assistant/ServerSession.h"
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "model/Entry.h"
#include "model/Idea.h"
#include "model/TodoItem.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/fakes/TestAccount.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <memory>

namespace {

// Replies are registered and received requests looked up under this same path, so the two sides
// cannot drift apart.
const QByteArray kMessages = "/v1/messages";

// Owns the project next to the item because setProject() is handed a raw pointer. Members are
// destroyed in reverse order, so the item goes before the project it refers to. Moving the struct
// moves the unique_ptrs and leaves both objects at their addresses, so the link survives the
// return from makeTodo().
struct Todo {
    std::unique_ptr<Entity> project;
    std::unique_ptr<TodoItem> item;
};

Todo makeTodo(const QString& title, const QString& projectName = {}, const char* id = nullptr)
{
    Todo todo;
    todo.item = std::make_unique<TodoItem>(id ? QUuid(id) : QUuid::createUuid(), title, TodoSource::Typed,
                                           QDateTime::currentDateTime(), QDateTime::currentDateTime(), 0);
    if (!projectName.isEmpty()) {
        todo.project = std::make_unique<Entity>();
        todo.project->setName(projectName);
        todo.item->setProject(todo.project.get());
    }
    return todo;
}

// The day is fixed because the brief message prints it as "15 December"; using today's date would
// make the expected text change from one run to the next.
std::unique_ptr<Entry> makeEntry(const QString& title, const QString& text)
{
    auto entry = std::make_unique<Entry>();
    entry->setTitle(title);
    entry->setText(text);
    entry->setDay(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    return entry;
}

} // namespace

// The four structured requests against the loopback provider (own-key road): what they send, what
// they keep, and how they end.
class TestMacAI : public QObject {
    Q_OBJECT

    std::unique_ptr<AssistantTestEnvironment> m_environment;

    // Body of the request at this position among those received on the messages path. value()
    // gives a default-constructed request when the index is out of range, so a request that was
    // never sent appears as an empty body and fails the comparison instead of reading past the
    // end.
    QByteArray sentBody(int index = 0) const
    {
        return m_environment->server().requests(kMessages).value(index).body;
    }

    // Text of the first message in a sent request. It goes through the JSON parser so that escapes
    // are undone: expected strings can hold real newlines and quotes, unlike the raw bytes
    // compared through sentBody().
    QString sentMessage(int index = 0) const
    {
        return JsonReader::parse(sentBody(index))
            .array(QStringLiteral("messages"))
            .first()
            .string(QStringLiteral("content"));
    }

private slots:
    void initTestCase()
    {
        enterTestMode();
        // Pinned so that text formatted with the default locale does not depend on the settings of
        // the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void init()
    {
        m_environment = std::make_unique<AssistantTestEnvironment>();
        TestAccount::useOwnKey();
        MacAICache::shared().setOwners({});
        MacAICache::shared().setBriefs({});
    }

    // The wait has to come before the reset, since a task still running may yet talk to the server
    // that the environment owns. QVERIFY returns on failure, so after a time-out the environment
    // stays until the next init() replaces it.
    void cleanup()
    {
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        m_environment.reset();
    }

    // The rows fit this rule: an own key counts when the preference is on, the role is admin and
    // the key is not empty; failing that, a session is enough. So "member without a session" is
    // unavailable although the preference is on and the key is "sk", while "preference off,
    // session" is available through its session.
    void availability_data()
    {
        QTest::addColumn<bool>("ownKeyOn");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("available");
        QTest::newRow("own key without a session") << true << "admin" << QByteArray("sk") << false << true;
        QTest::newRow("member with a session") << true << "member" << QByteArray("sk") << true << true;
        QTest::newRow("member without a session") << true << "member" << QByteArray("sk") << false << false;
        QTest::newRow("empty key, no session") << true << "admin" << QByteArray() << false << false;
        QTest::newRow("preference off, session") << false << "admin" << QByteArray("sk") << true << true;
        QTest::newRow("nothing") << false << "" << QByteArray() << false << false;
    }

    void availability()
    {
        QFETCH(bool, ownKeyOn);
        QFETCH(QString, role);
        QFETCH(QByteArray, key);
        QFETCH(bool, session);
        QFETCH(bool, available);
        // Removes any key left by the set-up, because the write further down is skipped for rows
        // with an empty key and they would otherwise run with the old one.
        Keychain::write(Keychain::apiKeyAccount, std::nullopt);
        UserDefaults::standard().setValue(QStringLiteral("useOwnAPIKey"), ownKeyOn);
        UserDefaults::standard().setValue(QStringLiteral("accountRole"), role);
        if (!key.isEmpty())
            QVERIFY(Keychain::write(Keychain::apiKeyAccount, key));
        // The expiry lies 3600 seconds ahead, so the session cannot lapse while the row runs. Rows
        // without a session depend on init(), which Qt Test calls before each data row, to start
        // them without one.
        if (session)
            ServerSession::save(ServerSession{QStringLiteral("access-1"),
                                              QDateTime::currentDateTimeUtc().addSecs(3600),
                                              QStringLiteral("refresh-1")});
        QCOMPARE(MacAI::isAvailable(), available);
    }

    void sortingSendsOnlyUnsortedTodos()
    {
        const Todo sorted = makeTodo(QStringLiteral("Draft the talk"));
        // The id is given in lower case with braces but expected in upper case without them, so
        // the body also pins the form in which ids go out and have to come back.
        const Todo call = makeTodo(QStringLiteral("Call mum"), QStringLiteral("Family"),
                                   "{6f1c0d2e-8b7a-4c3d-9e2f-1a2b3c4d5e6f}");
        MacAICache::shared().setOwner(MacAI::todoKey(sorted.item->id()), QStringLiteral("bogus"));
        m_environment->server().enqueue(kMessages,
                                        FakeServer::messagesReply(QStringLiteral(R"({"items":[]})")));

        // Set to true only when no error is delivered. A failed request therefore leaves it false
        // and the wait below times out. An empty items list counts as success.
        bool finished = false;
        const Task task = MacAI::classify(this, {sorted.item.get(), call.item.get()},
                                          [&](std::optional<RequestFailure> error) { finished = !error; });
        QTRY_VERIFY(finished);

        // Compared byte for byte, so key order matters: keys are sorted at each level, as in
        // max_tokens, messages, model, output_config, system. There is no "fallbacks" key here,
        // unlike in the other three requests. The adjacent literals are joined as they stand, so a
        // break in mid-word means nothing, but a lost space changes the prompt.
        const QByteArray expected =
            "{\"max_tokens\":2000,\"messages\":[{\"content\":\"Tasks:\\n- id: "
            "6F1C0D2E-8B7A-4C3D-9E2F-1A2B3C4D5"
            "E6F | Call mum | project: "
            "Family\",\"role\":\"user\"}],\"model\":\"claude-haiku-5-5\",\"output_confi"
            "g\":{\"effort\":\"low\",\"format\":{\"schema\":{\"additionalProperties\":false,\"properties\":{"
            "\"items\":"
            "{\"items\":{\"additionalProperties\":false,\"properties\":{\"id\":{\"description\":\"The task "
            "id, cop"
            "ied "
            "exactly.\",\"type\":\"string\"},\"owner\":{\"enum\":[\"CLAUDE\",\"ASSIST\",\"YOU\"],\"type\":"
            "\"string\"}}"
            ",\"required\":[\"id\",\"owner\"],\"type\":\"object\"},\"type\":\"array\"}},\"required\":["
            "\"items\"],\"type\":\""
            "object\"},\"type\":\"json_schema\"}},\"system\":\"You sort a person's to-dos by who can do "
            "them. C"
            "LAUDE: an AI assistant with web access can do it fully (research, drafting, comparing, pla"
            "nning, writing). ASSIST: Claude can do most of it but the person must send, decide or do a"
            " final step. YOU: needs the person physically or personally (calls, appointments, exercise"
            ", errands).\"}";
        QCOMPARE(sentBody(), expected);
    }

    void sortingWithNothingNewSendsNothing()
    {
        const Todo todo = makeTodo(QStringLiteral("Pay rent"));
        MacAICache::shared().setOwner(MacAI::todoKey(todo.item->id()), QStringLiteral("YOU"));
        for (const QList<TodoItem*>& todos : {QList<TodoItem*>{todo.item.get()}, QList<TodoItem*>{}}) {
            bool finished = false;
            const Task task =
                MacAI::classify(this, todos, [&](std::optional<RequestFailure>) { finished = true; });
            QTRY_VERIFY(finished);
        }
        QVERIFY(m_environment->server().requests().isEmpty());
    }

    void sortingKeepsOnlyKnownOwners()
    {
        const Todo a = makeTodo(QStringLiteral("a"));
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(QStringLiteral(
                           R"({"items":[{"id":"A","owner":"CLAUDE"},{"id":"B","owner":"Assist"},)"
                           R"({"id":"C","owner":"YOU","note":1},{"id":"A","owner":"ASSIST"}]})")));
        bool finished = false;
        const Task task = MacAI::classify(this, {a.item.get()},
                                          [&](std::optional<RequestFailure> error) { finished = !error; });
        QTRY_VERIFY(finished);
        QCOMPARE(MacAICache::shared().owners(),
                 MacAICache::Owners({{"A", QStringLiteral("ASSIST")}, {"C", QStringLiteral("YOU")}}));
        // Reads the preferences directly to show that sorting also stores the owners there, not
        // just in the cache object.
        QCOMPARE(UserDefaults::standard().value(MacAICache::ownersKey).toMap().value("C").toString(),
                 QStringLiteral("YOU"));
    }

    // Several rows fix which check wins. The refusal carries a perfectly usable item, so the stop
    // reason has to count before the content does. The cut-off reply is also broken JSON, yet must
    // be reported as truncated and not as a decoding error. "no items" is valid JSON that lacks
    // the expected key, which is a decoding error.
    void failuresStoreNothing_data()
    {
        QTest::addColumn<FakeServer::Reply>("reply");
        QTest::addColumn<int>("kind");
        QTest::newRow("refusal") << FakeServer::messagesReply(
                                        QStringLiteral(R"({"items":[{"id":"A","owner":"YOU"}]})"),
                                        QStringLiteral("refusal"))
                                 << int(ClaudeError::Kind::refused);
        QTest::newRow("cut off") << FakeServer::messagesReply(QStringLiteral(R"({"items":[)"),
                                                              QStringLiteral("max_tokens"))
                                 << int(ClaudeError::Kind::truncated);
        QTest::newRow("empty") << FakeServer::messagesReply(QString())
                               << int(ClaudeError::Kind::emptyResponse);
        QTest::newRow("no items") << FakeServer::messagesReply(QStringLiteral(R"({"owners":[]})"))
                                  << int(ClaudeError::Kind::decoding);
        QTest::newRow("client error")
            << FakeServer::providerError(400, QStringLiteral("invalid_request_error"), QStringLiteral("bad"))
            << int(ClaudeError::Kind::http);
    }

    void failuresStoreNothing()
    {
        QFETCH(FakeServer::Reply, reply);
        QFETCH(int, kind);
        // A default reply and not a queued one, because the same answer has to serve the sorting
        // request and then the brief request.
        m_environment->server().setDefault(kMessages, reply);
        const Todo todo = makeTodo(QStringLiteral("Write notes"));

        // Stays empty if sorting succeeds, so the wait below fails for a reply that was wrongly
        // accepted.
        std::optional<RequestFailure> sortError;
        const Task sorting = MacAI::classify(this, {todo.item.get()},
                                             [&](std::optional<RequestFailure> error) { sortError = error; });
        QTRY_VERIFY(sortError.has_value());
        QCOMPARE(int(sortError->claudeError()->kind()), kind);
        QVERIFY(MacAICache::shared().owners().isEmpty());

        // An earlier brief is planted so that the last check can tell "left alone" from "never
        // there": the failure must neither overwrite nor erase it. It also shows that brief()
        // sends a request even when a brief is cached, since the error has to arrive.
        const MacAI::Brief earlier{QStringLiteral("g"), QStringLiteral("d"), {}, {}, QStringLiteral("p")};
        MacAICache::shared().setBrief(MacAI::todoKey(todo.item->id()), earlier);
        std::optional<RequestFailure> briefError;
        const Task building =
            MacAI::brief(this, *todo.item, nullptr,
                         [&](MacAI::Outcome<MacAI::Brief> outcome) { briefError = outcome.error; });
        QTRY_VERIFY(briefError.has_value());
        QCOMPARE(int(briefError->claudeError()->kind()), kind);
        QCOMPARE(MacAI::cachedBrief(todo.item->id()), earlier);
    }

    // The whole request of each: model, output limit, effort, fallbacks, system prompt, message,
    // schema, and the time-out it is sent with.
    void requestsAreExactlyThese_data()
    {
        // Selects the builder in the test function, where any name other than "brief" and "idea
        // plan" falls through to the dig-in request. A row for another kind of request needs its
        // own branch there.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("timeout");
        // The schema's properties and its "required" list are in alphabetical order, from
        // claudeSteps to youSteps. This differs from the order in which a Brief encodes itself for
        // storage, which starts with goal.
        QTest::newRow("brief")
            << "brief"
            << QByteArray("{\"fallbacks\":\"default\",\"max_tokens\":3000,\"messages\":[{\"content\":\"Task: "
                          "Plan the trip\\nProject: Trave"
                          "l\\nTheir latest journal entry (15 December):\\nSlept "
                          "badly.\",\"role\":\"user\"}],\"model\":\"claude-sonnet-5"
                          "-5\",\"output_config\":{\"effort\":\"low\",\"format\":{\"schema\":{"
                          "\"additionalProperties\":false,\"properties\":{\""
                          "claudeSteps\":{\"description\":\"2 to 4 steps Claude "
                          "does.\",\"items\":{\"description\":\"One or two words.\",\""
                          "type\":\"string\"},\"type\":\"array\"},\"doneLooksLike\":{\"description\":\"One "
                          "sentence: the finished output.\","
                          "\"type\":\"string\"},\"goal\":{\"description\":\"One sentence: what this "
                          "achieves.\",\"type\":\"string\"},\"prompt\""
                          ":{\"description\":\"A complete, self-contained prompt the person can paste into "
                          "Claude to get this done"
                          ", written in the first person as them. Include all relevant "
                          "context.\",\"type\":\"string\"},\"youSteps\":{\""
                          "description\":\"0 to 3 steps the person does.\",\"items\":{\"description\":\"One "
                          "or two words.\",\"type\":\"stri"
                          "ng\"},\"type\":\"array\"}},\"required\":[\"claudeSteps\",\"doneLooksLike\","
                          "\"goal\",\"prompt\",\"youSteps\"],\"type\":\""
                          "object\"},\"type\":\"json_schema\"}},\"system\":\"You turn a one-line to-do into "
                          "a brief that lets Claude do"
                          " as much of it as possible. Be specific and practical. British English.\"}")
            << 90.0;
        QTest::newRow("idea plan")
            << "idea plan"
            << QByteArray(
                   "{\"fallbacks\":\"default\",\"max_tokens\":2500,\"messages\":[{\"content\":\"Idea: Tiny "
                   "café\\nCoffee by the cana"
                   "l.\\nOpen weekends "
                   "only.\",\"role\":\"user\"}],\"model\":\"claude-sonnet-5-5\",\"output_config\":{"
                   "\"effort\":\"low\""
                   ",\"format\":{\"schema\":{\"additionalProperties\":false,\"properties\":{\"pitch\":{"
                   "\"description\":\"The idea in "
                   "one sharp sentence.\",\"type\":\"string\"},\"questions\":{\"description\":\"Two or three "
                   "questions to answer b"
                   "efore "
                   "committing.\",\"items\":{\"type\":\"string\"},\"type\":\"array\"},\"steps\":{"
                   "\"description\":\"Three to five c"
                   "oncrete next steps, smallest "
                   "first.\",\"items\":{\"type\":\"string\"},\"type\":\"array\"},\"why\":{\"description\":"
                   "\"Two or three sentences on why it could "
                   "work.\",\"type\":\"string\"}},\"required\":[\"pitch\",\"questions\",\"st"
                   "eps\",\"why\"],\"type\":\"object\"},\"type\":\"json_schema\"}},\"system\":\"You help "
                   "someone develop an idea from "
                   "their journal into something they can act on. Be specific, practical and honest about "
                   "risks. British"
                   " English.\"}")
            << 90.0;
        // The quotes around the entry title are part of the message text, so they appear escaped
        // in the body. The time-out is 60 seconds here, against 90 for the other two.
        QTest::newRow("dig-in") << "dig-in"
                                << QByteArray(
                                       "{\"fallbacks\":\"default\",\"max_tokens\":1000,\"messages\":[{"
                                       "\"content\":\"Entry \\\"Rain\\\":\\nSlept badly.\",\"rol"
                                       "e\":\"user\"}],\"model\":\"claude-sonnet-5-5\",\"output_config\":{"
                                       "\"effort\":\"low\",\"format\":{\"schema\":{\"additio"
                                       "nalProperties\":false,\"properties\":{\"questions\":{\"description\":"
                                       "\"Exactly three questions.\",\"items\":{\"t"
                                       "ype\":\"string\"},\"type\":\"array\"}},\"required\":[\"questions\"],"
                                       "\"type\":\"object\"},\"type\":\"json_schema\"}},\"sy"
                                       "stem\":\"You read someone's journal entry and ask three short, "
                                       "specific questions that take them deepe"
                                       "r: an unresolved worry, a contradiction, or a commitment without a "
                                       "next step. Quote their own words "
                                       "where it helps. British English.\"}")
                                << 60.0;
    }

    // Builds the requests without sending them, so no reply is needed and the time-out, which is
    // not part of the body, can be checked as well.
    void requestsAreExactlyThese()
    {
        QFETCH(QString, which);
        QFETCH(QByteArray, body);
        QFETCH(double, timeout);
        const Todo todo = makeTodo(QStringLiteral("Plan the trip"), QStringLiteral("Travel"));
        const std::unique_ptr<Entry> entry =
            makeEntry(QStringLiteral("Rain"), QStringLiteral("Slept badly."));
        Idea idea;
        idea.setTitle(QStringLiteral("Tiny café"));
        idea.setSummary(QStringLiteral("Coffee by the canal."));
        idea.setBody(QStringLiteral("Open weekends only."));
        const MacAI::StructuredRequest request = which == "brief"
                                                     ? MacAI::briefRequest(*todo.item, entry.get())
                                                 : which == "idea plan" ? MacAI::ideaPlanRequest(idea)
                                                                        : MacAI::digInRequest(*entry);
        QCOMPARE(request.body().encode(), body);
        QCOMPARE(request.timeoutSeconds, timeout);
    }

    void briefMessage_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<bool>("withEntry");
        QTest::addColumn<QString>("expected");
        // 2000 times "a" and then 500 times "b", 2500 characters in all. A cut at 2000 leaves
        // exactly the run of "a", so a cut that came too late would show a "b" and one that came
        // too early would lack an "a".
        const QString long2500 = QString(2000, QLatin1Char('a')) + QString(500, QLatin1Char('b'));
        QTest::newRow("title only") << ""
                                    << "" << false << "Task: Plan the trip";
        // An entry with empty text must drop the heading line too, so the result is the same as
        // with no entry.
        QTest::newRow("empty entry adds nothing") << ""
                                                  << "" << true << "Task: Plan the trip";
        QTest::newRow("project and entry") << "Travel"
                                           << "Slept badly." << true
                                           << "Task: Plan the trip\nProject: Travel\nTheir latest journal "
                                              "entry (15 December):\nSlept badly.";
        QTest::newRow("entry cut to 2000 characters")
            << "" << long2500 << true
            << "Task: Plan the trip\nTheir latest journal entry (15 December):\n" +
                   QString(2000, QLatin1Char('a'));
    }

    void briefMessage()
    {
        QFETCH(QString, project);
        QFETCH(QString, entryText);
        QFETCH(bool, withEntry);
        QFETCH(QString, expected);
        const Todo todo = makeTodo(QStringLiteral("Plan the trip"), project);
        const std::unique_ptr<Entry> entry = makeEntry(QStringLiteral("t"), entryText);
        QCOMPARE(MacAI::briefRequest(*todo.item, withEntry ? entry.get() : nullptr).userMessage, expected);
    }

    // Follows one brief from the reply to the callback, then to the shared cache and on to the
    // preferences. The request is checked in fragments here, as its full bytes are compared
    // elsewhere.
    void briefIsCachedAndSent()
    {
        const Todo todo = makeTodo(QStringLiteral("Plan the trip"));
        const QString answer = QStringLiteral(R"({"goal":"g","doneLooksLike":"d","claudeSteps":[],)"
                                              R"("youSteps":["Book"],"prompt":"p"})");
        m_environment->server().enqueue(kMessages, FakeServer::messagesReply(answer));
        std::optional<MacAI::Brief> built;
        const Task task = MacAI::brief(this, *todo.item, nullptr,
                                       [&](MacAI::Outcome<MacAI::Brief> outcome) { built = outcome.value; });
        QTRY_VERIFY(built.has_value());

        const MacAI::Brief expected{
            QStringLiteral("g"), QStringLiteral("d"), {}, {QStringLiteral("Book")}, QStringLiteral("p")};
        QCOMPARE(*built, expected);
        QCOMPARE(MacAI::cachedBrief(todo.item->id()), expected);
        // A second cache built on the same preferences sees what was stored, so this proves the
        // brief was written out and not merely held in memory by the shared cache.
        QCOMPARE(MacAICache(UserDefaults::standard()).briefs().value(MacAI::todoKey(todo.item->id())),
                 expected);

        const QByteArray body = sentBody();
        // Depends on the sorted key order, which puts "fallbacks" and "max_tokens" at the front of
        // the body.
        QVERIFY(body.startsWith(R"({"fallbacks":"default","max_tokens":3000,)"));
        QVERIFY(body.contains(R"("model":"claude-sonnet-5-5")"));
        QVERIFY(body.contains(
            R"("claudeSteps":{"description":"2 to 4 steps Claude does.","items":{"description":"One or two words.",)"
            R"("type":"string"},"type":"array"})"));
        QVERIFY(body.contains(R"("required":["claudeSteps","doneLooksLike","goal","prompt","youSteps"])"));
    }

    void ideaPlan_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("expected");
        // Empty summary and body still take up their lines, hence the two trailing newlines:
        // "Idea: Night market", newline, nothing, newline, nothing. The project line, by contrast,
        // is left out when there is no project.
        QTest::newRow("title only") << ""
                                    << ""
                                    << ""
                                    << "Idea: Night market\n\n";
        QTest::newRow("everything") << "Food stalls"
                                    << "Fridays."
                                    << "Town"
                                    << "Idea: Night market\nFood stalls\nFridays.\nProject: Town";
    }

    void ideaPlan()
    {
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QFETCH(QString, project);
        QFETCH(QString, expected);
        Idea idea;
        idea.setTitle(QStringLiteral("Night market"));
        idea.setSummary(summary);
        idea.setBody(body);
        Entity town;
        if (!project.isEmpty()) {
            town.setName(project);
            idea.setProject(&town);
        }
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(
                           QStringLiteral(R"({"pitch":"p","why":"w","steps":["a","b"],"questions":[]})")));
        std::optional<MacAI::IdeaPlan> plan;
        const Task task = MacAI::ideaPlan(
            this, idea, [&](MacAI::Outcome<MacAI::IdeaPlan> outcome) { plan = outcome.value; });
        QTRY_VERIFY(plan.has_value());
        // town is declared after idea and so is destroyed first. Clearing the link keeps idea from
        // pointing at a project that no longer exists.
        idea.setProject(nullptr);
        // The fields are in the order pitch, why, steps, questions. An empty questions list is
        // accepted even though the prompt asks for two or three.
        QCOMPARE(
            *plan,
            MacAI::IdeaPlan(
                {QStringLiteral("p"), QStringLiteral("w"), {QStringLiteral("a"), QStringLiteral("b")}, {}}));
        QCOMPARE(sentMessage(), expected);
        QVERIFY(sentBody().contains(R"("max_tokens":2500,)"));
    }

    // The schema asks for exactly three questions, but all five from the reply are handed on, and
    // " One " keeps its spaces. The entry text is sent whole at 3000 characters, where a brief
    // would cut it at 2000. Quotes inside the title are not altered in the message.
    void digInKeepsEveryQuestion()
    {
        const std::unique_ptr<Entry> entry =
            makeEntry(QStringLiteral("The \"big\" day"), QString(3000, QLatin1Char('x')));
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(
                           QStringLiteral(R"({"questions":[" One ","Two","Three","Four","Five"]})")));
        std::optional<QStringList> questions;
        const Task task = MacAI::digIn(
            this, *entry, [&](MacAI::Outcome<QStringList> outcome) { questions = outcome.value; });
        QTRY_VERIFY(questions.has_value());
        QCOMPARE(*questions, QStringList({" One ", "Two", "Three", "Four", "Five"}));
        QCOMPARE(sentMessage(), "Entry \"The \"big\" day\":\n" + QString(3000, QLatin1Char('x')));
        QVERIFY(sentBody().contains(R"("fallbacks":"default","max_tokens":1000,)"));
    }

    // The delivery is dropped once the task is gone; nothing is cached from it.
    void cancelledBriefKeepsNothing()
    {
        const Todo todo = makeTodo(QStringLiteral("Plan"));
        // The delay of 300 ms makes sure the task is dropped while the reply is still on its way.
        m_environment->server().enqueue(
            kMessages,
            FakeServer::messagesReply(QStringLiteral(R"({"goal":"g","doneLooksLike":"d","claudeSteps":[],)"
                                                     R"("youSteps":[],"prompt":"p"})"))
                .delayed(std::chrono::milliseconds(300)));
        bool delivered = false;
        {
            // The inner scope destroys the Task straight after the start, and that is what cancels
            // it. Held in the outer scope, it would let the brief be delivered.
            const Task task = MacAI::brief(this, *todo.item, nullptr, [&](auto) { delivered = true; });
        }
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        // Lets any callback already queued for this thread run. Without it, delivered could be
        // false simply because nothing had processed the event.
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
        QVERIFY(!MacAI::cachedBrief(todo.item->id()));
    }

    // A brief that arrives after its view closed is kept all the same; only the view hears nothing.
    void briefOutlivesItsReceiver()
    {
        const Todo todo = makeTodo(QStringLiteral("Plan"));
        m_environment->server().enqueue(
            kMessages,
            FakeServer::messagesReply(QStringLiteral(R"({"goal":"g","doneLooksLike":"d","claudeSteps":[],)"
                                                     R"("youSteps":[],"prompt":"p"})"))
                .delayed(std::chrono::milliseconds(200)));
        bool delivered = false;
        // Stands in for the view: it is the receiver whose lifetime governs the callback. The Task
        // stays alive throughout, which is the difference from the cancelled case, where the Task
        // itself goes.
        auto view = std::make_unique<QObject>();
        const Task task = MacAI::brief(view.get(), *todo.item, nullptr, [&](auto) { delivered = true; });
        view.reset();
        // Polls the cache because the callback must not come and so cannot signal the end. The
        // brief can appear here only after the view is gone, since the reply is held back for 200
        // ms.
        QTRY_VERIFY(MacAI::cachedBrief(todo.item->id()).has_value());
        QCOMPARE(MacAI::cachedBrief(todo.item->id())->prompt, QStringLiteral("p"));
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        // Gives a queued callback its chance to run, so that the check below would catch one.
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }
};

// Runs on a QCoreApplication without a GUI, which still provides the event loop the waits need.
// The .moc include has to follow because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMacAI)
#include "TestMacAI.moc"
