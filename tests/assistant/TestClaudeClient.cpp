/*
 * Sends requests through a ClaudeClient to a fake server in the test environment and checks the
 * reply or error, the requests that arrived and the waits asked for. A test sets up credentials,
 * usually with take(), scripts the replies for pathOf() that road, and sends through sendWith(),
 * which folds the result into an Outcome. Clients built by client() record their waits and retry
 * notices in two lists under one mutex instead of sleeping. Replies and signal spies have to be in
 * place before the send, because the send runs to its end before returning. init() makes a new
 * environment and empties both lists before each data row.
 */
#include "assistant/AccountNotifications.h"
#include "assistant/ClaudeClient.h"
#include "assistant/Keychain.h"
#include "assistant/ServerSession.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/JsonCoding.h"
#include "platform/tasks/Task.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/fakes/TestAccount.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;
using Kind = ClaudeError::Kind;
using Purpose = ClaudeClient::Purpose;

namespace {

// Direct posts to kMessages with the user's own key; Relay posts to kRelay with the bearer token
// of a paired account.
enum class Road { Direct, Relay };

const QByteArray kMessages = "/v1/messages";
const QByteArray kRelay = "/v1/claude";

QByteArray pathOf(Road road)
{
    return road == Road::Direct ? kMessages : kRelay;
}

// Gives equal content on each call with the same flag, so a test can compare the bytes the server
// received with a freshly encoded body instead of keeping the one it sent.
ClaudeClient::RequestBody requestBody(bool withFallbacks = false)
{
    ClaudeClient::RequestBody body;
    body.model = QStringLiteral("claude-sonnet-5-5");
    body.maxTokens = 1024;
    body.system = QStringLiteral("Sort these.");
    // The umlaut and the curly apostrophe take more than one byte in UTF-8, so the byte
    // comparisons of request bodies also cover text outside ASCII.
    body.messages = {{QStringLiteral("user"), QString::fromUtf8("Jörg’s list")}};
    // Left unset by default, because its presence also changes the headers: headers() expects
    // anthropic-beta exactly when this is set.
    if (withFallbacks)
        body.fallbacks = QStringLiteral("default");
    return body;
}

// What a send ended with.
struct Outcome {
    // After sendWith() returns, exactly one of the three tells the result: a reply, an error, or
    // the cancelled flag.
    std::optional<ClaudeClient::ResponseBody> reply;
    std::optional<ClaudeError> error;
    bool cancelled = false;
};

// Turns the ways a send can end into a value, so tests can check failures without their own try
// blocks. The defaults suit the common case: the plain body, the feature purpose and a stop token
// that can never be triggered.
Outcome sendWith(const ClaudeClient& client, const ClaudeClient::RequestBody& body = requestBody(),
                 Purpose purpose = Purpose::feature, std::stop_token stop = {})
{
    Outcome outcome;
    try {
        // The 5 is the timeout in seconds for each attempt. Tests that need another limit call
        // send() themselves.
        outcome.reply = client.send(body, purpose, 5, stop);
    } catch (const ClaudeError& error) {
        outcome.error = error;
    } catch (const TransportError& error) {
        // Only a cancellation is expected to come out as a TransportError; other transport
        // failures should arrive as ClaudeError of kind network. Anything else is rethrown so that
        // it fails the test instead of looking like an empty outcome.
        if (!error.isCancellation())
            throw;
        outcome.cancelled = true;
    }
    return outcome;
}

// The "Claude" log lines written meanwhile, from any thread.
class ClaudeLog {
public:
    // Create it just before the send whose lines matter. It hooks the process-wide Qt message
    // handler for as long as it lives, so only one may exist at a time.
    ClaudeLog()
    {
        // Set before the handler is installed, so that a message logged right afterwards already
        // has an object to go to.
        s_current = this;
        s_previous = qInstallMessageHandler(&handle);
    }
    ~ClaudeLog()
    {
        // The earlier handler goes back in before s_current is cleared, the reverse of the
        // constructor's order.
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    QStringList lines() const
    {
        // The lock is held while the list is copied, since another thread may be appending to it.
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // The category may be null, hence the check before the comparison. The match is exact, so
        // lines of other categories, Qt's own among them, are not recorded.
        if (s_current && context.category && qstrcmp(context.category, "app.quorvel.desktop.Claude") == 0) {
            QMutexLocker locker(&s_current->m_mutex);
            s_current->m_lines << text;
        }
        // Every message is passed on, recorded or not, so the test output still shows it.
        if (s_previous)
            s_previous(type, context, text);
    }
    // Static because Qt takes a plain function pointer as handler, which has no room for an
    // object; handle() finds the recorder through this.
    static inline ClaudeLog* s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    // Mutable so that the const lines() can lock it.
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Converts without rounding to whole units: 1'500'000'000 ns gives 1.5.
double seconds(std::chrono::nanoseconds wait)
{
    return std::chrono::duration<double>(wait).count();
}

// Builds one line per retry, not per request. retryLines(503, 3) gives "Retrying after 503
// (attempt 1)" up to "(attempt 3)", which fits a send of four requests.
QStringList retryLines(int status, int attempts)
{
    QStringList lines;
    for (int attempt = 1; attempt <= attempts; ++attempt)
        lines << QStringLiteral("Retrying after %1 (attempt %2)").arg(status).arg(attempt);
    return lines;
}

} // namespace

// Lets QTest columns hold these enums: addColumn and QFETCH go through Qt's meta-type system.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Purpose)

// The assistant client against the loopback provider and account server. Waits go to a recording
// sleeper that returns at once, so no test sleeps for real except the cancellation one.
class TestClaudeClient : public QObject {
    Q_OBJECT

    std::unique_ptr<AssistantTestEnvironment> m_environment;
    // Guards m_waits and m_notices, which the hooks set in client() append to during a send.
    // Mutable so that the const getters can lock it.
    mutable QMutex m_mutex;
    // Lengths in the order the client asked for them. Empty after a send means that nothing was
    // retried.
    QList<std::chrono::nanoseconds> m_waits;

    QList<std::chrono::nanoseconds> waits() const
    {
        // Returns a copy made under the lock, so the caller can go through it freely afterwards.
        QMutexLocker locker(&m_mutex);
        return m_waits;
    }

    // What the client told of each wait before it began: the failed reply's status, or -1 without
    // one, and the wait's length.
    QList<std::pair<int, std::chrono::nanoseconds>> m_notices;

    QList<std::pair<int, std::chrono::nanoseconds>> notices() const
    {
        QMutexLocker locker(&m_mutex);
        return m_notices;
    }

    // The notices to expect: one per wait, each with `status`.
    QList<std::pair<int, std::chrono::nanoseconds>> noticesOf(int status) const
    {
        QList<std::pair<int, std::chrono::nanoseconds>> expected;
        // The lengths come from the recorded sleeps, so comparing the result with notices() proves
        // that each sleep was announced once, in the same order and with the same length.
        for (std::chrono::nanoseconds wait : waits())
            expected.append({status, wait});
        return expected;
    }

    // Random source as given, or the process's own when none.
    ClaudeClient client(std::optional<double> jitter = std::nullopt)
    {
        ClaudeClient client;
        // Returning true lets the client go on to its next attempt at once. Both hooks capture the
        // test object, so a client made here must not outlive it.
        client.sleep = [this](std::stop_token, std::chrono::nanoseconds wait) {
            QMutexLocker locker(&m_mutex);
            m_waits << wait;
            return true;
        };
        client.retrying = [this](const ClaudeClient::RetryWait& wait) {
            QMutexLocker locker(&m_mutex);
            m_notices.append({wait.status.value_or(-1), wait.duration});
        };
        // Ignores the range it is asked for and returns the fixed value, which makes the backoff
        // exact: a jitter of 1 gives waits of 1, 2 and 4 s. The value is copied into the lambda
        // because the lambda outlives the parameter.
        if (jitter)
            client.random = [value = *jitter](double, double) { return value; };
        return client;
    }

    // Sets up only the stored credentials. No argument of send() names a road; the client has to
    // choose it from what it finds.
    void take(Road road)
    {
        if (road == Road::Direct)
            TestAccount::useOwnKey();
        else
            TestAccount::pair();
    }

private slots:
    void initTestCase() { enterTestMode(); }

    // QTest calls this before each row of a data table, not just once per test, so queued replies
    // and recorded waits never leak from one row into the next.
    void init()
    {
        // Also creates the account notifications on the main thread, before any worker posts to them.
        m_environment = std::make_unique<AssistantTestEnvironment>();
        QMutexLocker locker(&m_mutex);
        m_waits.clear();
        m_notices.clear();
    }

    // Destroys the old environment before init() builds the next one; the assignment there would
    // otherwise create the new one while the old still lived.
    void cleanup() { m_environment.reset(); }

    // The direct road needs three things at once: the preference on, the role "admin" and a key
    // that is not blank. If one is missing, a session leads to the relay, and without a session
    // the send ends as signed out.
    void roads_data()
    {
        QTest::addColumn<bool>("ownKeyOn");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("road");
        // QTest stores plain string literals as QString, so the values of QByteArray columns have
        // to be spelled out with their type.
        QTest::newRow("own key, no session needed")
            << true << "admin" << QByteArray("sk-own") << false << "direct";
        QTest::newRow("own key wins over a session")
            << true << "admin" << QByteArray("sk-own") << true << "direct";
        QTest::newRow("preference off") << false << "admin" << QByteArray("sk-own") << true << "relay";
        QTest::newRow("member role") << true << "member" << QByteArray("sk-own") << true << "relay";
        // The capital A alone is enough to lose the direct road.
        QTest::newRow("role compared exactly") << true << "Admin" << QByteArray("sk-own") << true << "relay";
        // Not empty, so roads() does store this key, yet white space alone must count as having
        // none.
        QTest::newRow("blank key") << true << "admin" << QByteArray(" \n") << true << "relay";
        QTest::newRow("no key, no session") << true << "admin" << QByteArray() << false << "signed out";
        QTest::newRow("nothing set up") << false << "" << QByteArray() << false << "signed out";
    }

    void roads()
    {
        QFETCH(bool, ownKeyOn);
        QFETCH(QString, role);
        QFETCH(QByteArray, key);
        QFETCH(bool, session);
        QFETCH(QString, road);
        UserDefaults::standard().setValue(QStringLiteral("useOwnAPIKey"), ownKeyOn);
        UserDefaults::standard().setValue(QStringLiteral("accountRole"), role);
        // An empty key is not written at all, which tests a missing entry; the blank key covers an
        // entry that exists but is of no use.
        if (!key.isEmpty())
            QVERIFY(Keychain::write(Keychain::apiKeyAccount, key));
        if (session)
            TestAccount::pair();
        // Both paths answer, with different texts, so a request on the wrong road gives a wrong
        // reply instead of an unrelated failure.
        m_environment->server().setDefault(kMessages,
                                           FakeServer::messagesReply(QStringLiteral("direct reply")));
        m_environment->server().setDefault(kRelay,
                                           FakeServer::messagesReply(QStringLiteral("relayed reply")));

        const Outcome outcome = sendWith(client());

        if (road == QLatin1String("signed out")) {
            QVERIFY(outcome.error);
            QVERIFY(*outcome.error == ClaudeError::signedOut());
            // Being signed out is found before anything is sent.
            QVERIFY(m_environment->server().requests().isEmpty());
            return;
        }
        QVERIFY2(outcome.reply, outcome.error ? qPrintable(outcome.error->description()) : "no reply");
        const bool direct = road == QLatin1String("direct");
        QCOMPARE(outcome.reply->content.first().text,
                 direct ? QStringLiteral("direct reply") : QStringLiteral("relayed reply"));
        const QList<FakeServer::Request> requests = m_environment->server().requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, direct ? kMessages : kRelay);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].body, requestBody().encode());
        // Each credential may travel only on its own road: the key must not reach the relay, nor
        // the session token the provider.
        QCOMPARE(requests[0].header("x-api-key"), direct ? QByteArray("sk-own") : QByteArray());
        QCOMPARE(requests[0].header("authorization"), direct ? QByteArray() : QByteArray("Bearer access-1"));
    }

    void headers_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<Purpose>("purpose");
        QTest::addColumn<bool>("fallbacks");
        QTest::addColumn<bool>("purposeHeader");
        QTest::newRow("direct, plain") << Road::Direct << Purpose::feature << false << false;
        // Asks for the session purpose and still expects no x-quorvel-purpose header, since that
        // header belongs to the relay. The row also turns fallbacks on, so it shows that the
        // direct road does carry anthropic-beta.
        QTest::newRow("direct never marks a session") << Road::Direct << Purpose::session << true << false;
        QTest::newRow("relay, fallbacks") << Road::Relay << Purpose::feature << true << false;
        QTest::newRow("relay, session") << Road::Relay << Purpose::session << false << true;
    }

    void headers()
    {
        QFETCH(Road, road);
        QFETCH(Purpose, purpose);
        QFETCH(bool, fallbacks);
        QFETCH(bool, purposeHeader);
        take(road);
        m_environment->server().setDefault(pathOf(road), FakeServer::messagesReply(QStringLiteral("{}")));

        QVERIFY(sendWith(client(), requestBody(fallbacks), purpose).reply);

        // value(0) gives a default request when none arrived, so the comparisons below fail
        // cleanly where an index would run out of range.
        const FakeServer::Request request = m_environment->server().requests(pathOf(road)).value(0);
        QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        // Checks presence, not just the value: without fallbacks the header has to be absent.
        QCOMPARE(request.hasHeader("anthropic-beta"), fallbacks);
        if (fallbacks)
            QCOMPARE(request.header("anthropic-beta"), QByteArray("server-side-fallback-2026-07-01"));
        QCOMPARE(request.hasHeader("x-quorvel-purpose"), purposeHeader);
        if (purposeHeader)
            QCOMPARE(request.header("x-quorvel-purpose"), QByteArray("session"));
        QCOMPARE(request.body, requestBody(fallbacks).encode());
    }

    void overloadedThreeTimesThenAnswered_data()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("direct") << Road::Direct;
        QTest::newRow("relay") << Road::Relay;
    }

    void overloadedThreeTimesThenAnswered()
    {
        QFETCH(Road, road);
        take(road);
        // Three failures are queued and then one success, so the reply comes on the fourth
        // attempt, the last one a client makes by default.
        for (int i = 0; i < 3; ++i)
            m_environment->server().enqueue(pathOf(road),
                                            FakeServer::providerError(503, QStringLiteral("overloaded_error"),
                                                                      QStringLiteral("Overloaded")));
        m_environment->server().enqueue(pathOf(road), FakeServer::messagesReply(QStringLiteral("at last")));
        ClaudeLog log;

        const Outcome outcome = sendWith(client());

        QVERIFY(outcome.reply);
        QCOMPARE(outcome.reply->content.first().text, QStringLiteral("at last"));
        const QList<std::chrono::nanoseconds> recorded = waits();
        QCOMPARE(recorded.size(), 3);
        // The base waits of 1, 2 and 4 s times the lowest jitter, 0.8. The highest jitter is 1.2,
        // and 1.2 / 0.8 = 1.5, hence the upper bound of low × 1.5. This client draws real random
        // numbers, so only the range can be checked.
        const double low[] = {0.8, 1.6, 3.2};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(seconds(recorded[i]) >= low[i] && seconds(recorded[i]) <= low[i] * 1.5,
                     qPrintable(QStringLiteral("wait %1: %2 s").arg(i + 1).arg(seconds(recorded[i]))));
        }
        QCOMPARE(log.lines(), retryLines(503, 3));
        QCOMPARE(notices(), noticesOf(503));
        const QList<FakeServer::Request> requests = m_environment->server().requests(pathOf(road));
        QCOMPARE(requests.size(), 4);
        // A retry has to send the same bytes as the first attempt.
        for (const FakeServer::Request& request : requests)
            QCOMPARE(request.body, requestBody().encode());
    }

    void backoffEndsOfTheJitterRange_data()
    {
        QTest::addColumn<double>("jitter");
        QTest::addColumn<QList<double>>("expected");
        // Each wait doubles the one before, and the jitter scales it: 0.8 × 1, 2 and 4 s here, 1.2
        // × 1, 2 and 4 s in the next row.
        QTest::newRow("lowest") << 0.8 << QList<double>{0.8, 1.6, 3.2};
        QTest::newRow("highest") << 1.2 << QList<double>{1.2, 2.4, 4.8};
    }

    void backoffEndsOfTheJitterRange()
    {
        QFETCH(double, jitter);
        QFETCH(QList<double>, expected);
        take(Road::Direct);
        // A default reply answers every request, so the send can only end by using up its
        // attempts.
        m_environment->server().setDefault(
            kMessages,
            FakeServer::providerError(529, QStringLiteral("overloaded_error"), QStringLiteral("Overloaded")));
        ClaudeLog log;

        const Outcome outcome = sendWith(client(jitter));

        QVERIFY(outcome.error);
        QVERIFY(*outcome.error == ClaudeError::http(529, QStringLiteral("Overloaded")));
        QCOMPARE(outcome.error->description(), QStringLiteral("Claude returned an error (529): Overloaded"));
        // Four requests but three waits and three log lines: after the last failure the client
        // gives up without waiting again.
        QCOMPARE(m_environment->server().requests(kMessages).size(), 4);
        QCOMPARE(log.lines(), retryLines(529, 3));
        const QList<std::chrono::nanoseconds> recorded = waits();
        QCOMPARE(recorded.size(), expected.size());
        // The waits were rounded to whole nanoseconds, so they are compared with a small
        // tolerance.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY(std::abs(seconds(recorded[i]) - expected[i]) < 1e-6);
    }

    // A retry-after that reads as a finite decimal number sets the wait in seconds, held between 0
    // and 60. Anything else is ignored and the normal backoff applies, so 1.0 in the second column
    // means "not understood".
    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("wait");
        // A backoff wait is exactly 1 s here: the jitter is pinned at 1.
        QTest::newRow("capped at a minute") << QByteArray("120") << 60.0;
        QTest::newRow("fraction") << QByteArray("2.5") << 2.5;
        // 1.5 × 10 = 15 s; a leading plus and an exponent are both accepted.
        QTest::newRow("sign and exponent") << QByteArray("+1.5e1") << 15.0;
        QTest::newRow("leading point") << QByteArray(".5") << 0.5;
        QTest::newRow("HTTP date") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << 1.0;
        QTest::newRow("nan") << QByteArray("nan") << 1.0;
        QTest::newRow("inf") << QByteArray("inf") << 1.0;
        // Outside the range of a double, so it counts as unreadable and falls back to 1 s; it is
        // not treated as a huge number and capped at 60.
        QTest::newRow("too large to hold") << QByteArray("1e999") << 1.0;
        // This one is read as a number and raised to 0, so the retry comes at once instead of
        // after the backoff.
        QTest::newRow("negative") << QByteArray("-5") << 0.0;
        // Expected to fall back to 1 s; read as hexadecimal it would be 16 s.
        QTest::newRow("hexadecimal") << QByteArray("0x10") << 1.0;
        QTest::newRow("trailing unit") << QByteArray("3s") << 1.0;
        QTest::newRow("empty") << QByteArray("") << 1.0;
    }

    void retryAfter()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, wait);
        take(Road::Direct);
        m_environment->server().enqueue(
            kMessages,
            FakeServer::providerError(429, QStringLiteral("rate_limit_error"), QStringLiteral("Slow down"))
                .header("retry-after", value));
        m_environment->server().enqueue(kMessages, FakeServer::messagesReply(QStringLiteral("ok")));
        ClaudeLog log;

        QVERIFY(sendWith(client(1.0)).reply);

        // A wait of zero is recorded like any other, so the "negative" row also has one entry.
        QCOMPARE(waits().size(), 1);
        QCOMPARE(seconds(waits().first()), wait);
        QCOMPARE(log.lines(), retryLines(429, 1));
        QCOMPARE(notices(), noticesOf(429));
    }

    void transportFailuresEndInNetwork_data()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("direct") << Road::Direct;
        QTest::newRow("relay") << Road::Relay;
    }

    void transportFailuresEndInNetwork()
    {
        QFETCH(Road, road);
        take(road);
        // The server receives each request but drops the connection, so the client has no status
        // to go by. That is why the notices below carry -1.
        m_environment->server().setDefault(pathOf(road),
                                           FakeServer::messagesReply(QStringLiteral("never read")).dropped());
        ClaudeLog log;

        const Outcome outcome = sendWith(client(1.0));

        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), Kind::network);
        QVERIFY2(outcome.error->description().startsWith(QString::fromUtf16(u"Couldn’t reach Claude: ")),
                 qPrintable(outcome.error->description()));
        QVERIFY(!outcome.error->detail().isEmpty());
        QCOMPARE(m_environment->server().requests(pathOf(road)).size(), 4);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(waits(), (QList<std::chrono::nanoseconds>{1s, 2s, 4s}));
        QCOMPARE(notices(), noticesOf(-1));
        // Retries after a transport failure write no "Retrying after" line, as there is no status
        // to name.
        QVERIFY(log.lines().isEmpty());
    }

    void tricklingReplyEndsAtTheCallersTimeout_data()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("direct") << Road::Direct;
        QTest::newRow("relay") << Road::Relay;
    }

    void tricklingReplyEndsAtTheCallersTimeout()
    {
        // A piece every 100 ms never lets the line fall idle; the caller's second still ends each attempt.
        QFETCH(Road, road);
        take(road);
        FakeServer::Reply slow = FakeServer::messagesReply(QStringLiteral("slow"));
        // Trailing white space keeps the JSON valid while giving the server more bytes to spread
        // over time.
        slow.body += QByteArray(100, ' ');
        m_environment->server().setDefault(pathOf(road), slow.trickled(60, 100ms));
        ClaudeClient quick = client(1.0);
        // Two attempts are enough to show that a timeout is retried, and they keep the test at
        // about two seconds.
        quick.maxAttempts = 2;

        QElapsedTimer clock;
        clock.start();
        Outcome outcome;
        // Calls send() directly because sendWith() fixes the timeout at 5 seconds.
        try {
            outcome.reply = quick.send(requestBody(), Purpose::feature, 1.0);
        } catch (const ClaudeError& error) {
            outcome.error = error;
        }
        QVERIFY(outcome.error);
        // The timeout must surface as a network error carrying the transport's own wording, as a
        // dropped connection does.
        QCOMPARE(*outcome.error,
                 ClaudeError::network(TransportError(TransportError::Code::TimedOut).description()));
        QCOMPARE(m_environment->server().requests(pathOf(road)).size(), 2);
        // Two attempts of one second each with no real wait between them take about 2 s; the rest
        // is room for a slow machine.
        QVERIFY(clock.elapsed() < 5000);
    }

    void oversizedReplyIsNeverReadWhole_data()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("direct") << Road::Direct;
        QTest::newRow("relay") << Road::Relay;
    }

    void oversizedReplyIsNeverReadWhole()
    {
        QFETCH(Road, road);
        take(road);
        // 32 MiB of text deflated to a few dozen kilobytes ("deflate" is zlib's stream).
        const QByteArray body = "{\"content\":[],\"x\":\"" + QByteArray(32 << 20, 'a') + "\"}";
        // qCompress() puts four bytes of length in front of the zlib stream, and mid(4) removes
        // them. The compressed body is small, so the size limit can only be met by counting bytes
        // as they are inflated.
        m_environment->server().setDefault(
            pathOf(road),
            FakeServer::Reply::json(200, qCompress(body, 9).mid(4)).header("content-encoding", "deflate"));

        const Outcome outcome = sendWith(client(1.0));

        // Too large is final: another attempt would download as much again.
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), Kind::tooLarge);
        QCOMPARE(outcome.error->description(), QString::fromUtf16(u"Claude’s reply was too large to read."));
        QCOMPARE(m_environment->server().requests(pathOf(road)).size(), 1);
        QVERIFY(waits().isEmpty());
    }

    // Each row sends one body with one status and gives the message expected in the error.
    // Together they cover which statuses are final and how a message is cut and cleaned.
    void failuresThatAreNotRetried_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<QString>("message");
        const QByteArray longText(1000, 'x');
        // The two-byte é starts at byte 300, so cutting after 300 bytes keeps only its first half.
        // That half decodes to U+FFFD, after the 299 letters.
        const QByteArray cutCharacter = QByteArray(299, 'a') + "\xC3\xA9 and more";
        const QString longMessage(500, QLatin1Char('m'));
        QTest::newRow("401 with the own key")
            << Road::Direct << 401
            << FakeServer::providerError(401, QStringLiteral("authentication_error"),
                                         QStringLiteral("invalid x-api-key"))
                   .body
            << 401 << "invalid x-api-key";
        QTest::newRow("400 plain text, first 300 bytes")
            << Road::Direct << 400 << longText << 400 << QString(300, QLatin1Char('x'));
        QTest::newRow("400 cut inside a character")
            << Road::Relay << 400 << cutCharacter << 400 << QString(299, QLatin1Char('a')) + QChar(0xFFFD);
        // 518 is in the 500s but not among the retried statuses. The literal is split after \xFF
        // because "cd" would otherwise be read as more hexadecimal digits of the escape.
        QTest::newRow("invalid bytes replaced")
            << Road::Direct << 500 + 18
            << QByteArray("ab\xFF"
                          "cd")
            << 518 << QStringLiteral("ab") + QChar(0xFFFD) + QStringLiteral("cd");
        // A message taken from an error body is cut by characters and marked: 299 of them plus an
        // ellipsis make 300. Raw text, as in the rows above, is cut without a mark.
        QTest::newRow("404 error body, message cut to what can be shown")
            << Road::Direct << 404
            << FakeServer::providerError(404, QStringLiteral("not_found_error"), longMessage).body << 404
            << QString(299, QLatin1Char('m')) + QChar(0x2026);
        // Leaves 1024 characters of room for the JSON around the message. An error body this large
        // is still parsed, and only then is its message cut.
        QTest::newRow("16 MiB error message")
            << Road::Direct << 400
            << FakeServer::providerError(400, QStringLiteral("invalid_request_error"),
                                         QString((16 << 20) - 1024, QLatin1Char('m')))
                   .body
            << 400 << QString(299, QLatin1Char('m')) + QChar(0x2026);
        // This form has no separate message, so its error code is shown.
        QTest::newRow("account server's own error form")
            << Road::Relay << 400 << FakeServer::serverError(400, QStringLiteral("bad_request")).body << 400
            << "bad_request";
        // The line break becomes one space, while the escape character and the right-to-left
        // override disappear. The printable rest of the colour code, "[31m", stays.
        QTest::newRow("control characters in a message")
            << Road::Direct << 400
            << FakeServer::providerError(400, QStringLiteral("invalid_request_error"),
                                         QStringLiteral("line\r\nbreak\u001b[31m\u202Eevil"))
                   .body
            << 400 << "line break[31mevil";
        // The status 402 does not by itself mean a reached limit; billingErrorReachesTheLimit()
        // sends the same status with the type billing_error. Here it stays a plain HTTP error and
        // no signal is sent.
        QTest::newRow("402 of another type")
            << Road::Relay << 402
            << FakeServer::providerError(402, QStringLiteral("invalid_request_error"), QStringLiteral("Card"))
                   .body
            << 402 << "Card";
    }

    // A reply that is no error body is shown in a sentence: a page of markup gives its title, never its
    // markup, and a page without one or an empty body the status's own words.
    void messageOfABodyThatIsNoErrorBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The leading "502" is taken off the title, since the error's description already gives
        // the number.
        QTest::newRow("proxy's page")
            << 502
            << QByteArray(
                   "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 "
                   "Bad Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n")
            << "Bad Gateway";
        // The byte order mark and spaces before the doctype are skipped and tag names match in any
        // case. Runs of white space become one space, and entities are decoded: &amp; to &,
        // &#8212; to a dash, &#x73; to s.
        QTest::newRow("doctype, attributes, entities, lines")
            << 503
            << QByteArray("\xEF\xBB\xBF  <!DOCTYPE html><HTML><HEAD><TITLE lang=\"en\">\n  Service &amp; "
                          "site\n  down &#8212; back &#x73;oon</TITLE>")
            << QString::fromUtf16(u"Service & site down \u2014 back soon");
        // Nothing is left once the number is removed, so the status's own words take over.
        QTest::newRow("title that is only the number")
            << 504 << QByteArray("<html><title>504</title></html>") << "Gateway Timeout";
        // The title begins with the digits 502, but they are part of a longer number, so nothing
        // is removed.
        QTest::newRow("number not the status")
            << 502 << QByteArray("<title>5020 hosts down</title>") << "5020 hosts down";
        // Tags inside the title are dropped; entities that name no usable character stay as they
        // were written.
        QTest::newRow("tags and an unknown entity in the title")
            << 500 << QByteArray("<title><b>Oops</b> &bogus; &#0;</title>") << "Oops &bogus; &#0;";
        QTest::newRow("page without a title")
            << 502 << QByteArray("<html><body><h1>Bad</h1></body></html>") << "Bad Gateway";
        QTest::newRow("XML") << 500 << QByteArray("<?xml version=\"1.0\"?><Error><Code>x</Code></Error>")
                             << "Internal Server Error";
        QTest::newRow("empty body") << 529 << QByteArray() << "Overloaded";
        // A status without a name of its own gets the general words for its class.
        QTest::newRow("white space only, status of no name") << 599 << QByteArray(" \r\n") << "Server Error";
        // An angle bracket inside ordinary text does not make it a page, so nothing is stripped.
        QTest::newRow("plain text as it stands") << 400 << QByteArray("a <b> in text") << "a <b> in text";
    }

    void messageOfABodyThatIsNoErrorBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(ClaudeClient::messageFromRawBody(status, body), message);
    }

    // What the ask sheet showed markup for: the relay's proxy answers with its own page every time.
    void proxysErrorPageEndsInPlainWords()
    {
        take(Road::Relay);
        m_environment->server().setDefault(
            kRelay,
            FakeServer::Reply::text(502, "<html><head><title>502 Bad Gateway</title></head>"
                                         "<body><center><h1>502 Bad Gateway</h1></center></body></html>"));

        const Outcome outcome = sendWith(client());

        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->description(), QStringLiteral("Claude returned an error (502): Bad Gateway"));
        // 502 is one of the retried statuses, so the page is received four times before its title
        // is shown.
        QCOMPARE(m_environment->server().requests(kRelay).size(), 4);
    }

    void failuresThatAreNotRetried()
    {
        QFETCH(Road, road);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, expectedStatus);
        QFETCH(QString, message);
        take(road);
        m_environment->server().setDefault(pathOf(road), FakeServer::Reply::text(status, body));
        // The spy is attached before the send, because it counts only signals emitted after it
        // exists.
        QSignalSpy limit(AccountNotifications::instance(), &AccountNotifications::limitReached);

        const Outcome outcome = sendWith(client());

        QVERIFY(outcome.error);
        QVERIFY(*outcome.error == ClaudeError::http(expectedStatus, message));
        QCOMPARE(outcome.error->message(), message);
        // For 401 the description is a fixed sentence about the key, while message() still holds
        // what the server said.
        if (status == 401)
            QCOMPARE(outcome.error->description(),
                     QString::fromUtf16(u"Your Claude API key wasn’t accepted. Check it in Settings."));
        QCOMPARE(m_environment->server().requests(pathOf(road)).size(), 1);
        QVERIFY(waits().isEmpty());
        // The limit signal is delivered through the event loop. Without this call a count of 0
        // would prove nothing, as a posted signal might still be waiting.
        QCoreApplication::processEvents();
        QCOMPARE(limit.count(), 0);
    }

    void successThatDoesNotReadIsDecoding_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("detail");
        QTest::newRow("block without a type") << QByteArray(R"({"content":[{"text":"no type"}]})") << "type";
        QTest::newRow("unterminated")
            << QByteArray("{\"content\":[{\"type\":\"text\",\"text\":\"cut") << "offset";
        // Each of the 4 194 304 brackets becomes "[],", about 12 MiB in all, and the last "[]"
        // closes the list without a stray comma. The JSON is valid and is turned down for its
        // number of values, which counts as a decoding error and not as tooLarge.
        QTest::newRow("megabytes of empty arrays")
            << QByteArray("{\"content\":[" + QByteArray(4 << 20, '[').replace('[', "[],") + "[]]}")
            << "values";
    }

    void successThatDoesNotReadIsDecoding()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, detail);
        take(Road::Direct);
        m_environment->server().setDefault(kMessages, FakeServer::Reply::json(200, body));

        const Outcome outcome = sendWith(client());

        // The decoder's words stay in the detail, for the log; a person reads a plain sentence.
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), Kind::decoding);
        QVERIFY2(outcome.error->detail().contains(detail), qPrintable(outcome.error->detail()));
        QCOMPARE(outcome.error->description(),
                 QString::fromUtf16(u"Claude’s reply couldn’t be read: it isn’t in the expected form."));
        // A successful status with an unreadable body is final, so it is not asked for again.
        QCOMPARE(m_environment->server().requests(kMessages).size(), 1);
        QVERIFY(waits().isEmpty());
    }

    void unencodableBodyIsNeverSent()
    {
        take(Road::Direct);
        ClaudeClient::RequestBody body = requestBody();
        // NaN has no form in JSON, so encoding this body has to fail.
        body.outputConfig = ClaudeClient::RequestBody::OutputConfig{
            std::nullopt, ClaudeClient::RequestBody::OutputConfig::Format{QStringLiteral("json_schema"),
                                                                          JSONValue::number(std::nan(""))}};
        // The encoder's exception leaves send() as it is, not wrapped in a ClaudeError, and before
        // any request is made.
        QVERIFY_THROWS_EXCEPTION(JsonEncodingError, client().send(body, Purpose::feature, 5));
        QVERIFY(m_environment->server().requests().isEmpty());
    }

    void billingErrorReachesTheLimit_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("resets");
        // Half past eleven at night, local time: in a zone some hours behind UTC the UTC date is
        // already the next day, so a reset day worked out in UTC would come out wrong.
        const auto local = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(23, 30)); };
        QTest::newRow("15 January") << Road::Direct << local(2026, 1, 15) << "2026-02-15";
        // One month on from the 31st is held to the last day of the shorter month, here 28
        // February, as 2026 is no leap year.
        QTest::newRow("31 January, short month") << Road::Direct << local(2026, 1, 31) << "2026-02-28";
        QTest::newRow("December, next year") << Road::Direct << local(2026, 12, 20) << "2027-01-20";
        QTest::newRow("provider's billing error relayed")
            << Road::Relay << local(2026, 3, 31) << "2026-04-30";
    }

    void billingErrorReachesTheLimit()
    {
        QFETCH(Road, road);
        QFETCH(QDateTime, now);
        QFETCH(QString, resets);
        take(road);
        m_environment->server().setDefault(
            pathOf(road), FakeServer::providerError(402, QStringLiteral("billing_error"),
                                                    QStringLiteral("Credit balance too low")));
        QSignalSpy limit(AccountNotifications::instance(), &AccountNotifications::limitReached);
        ClaudeClient billed = client();
        // Fixes the client's clock, from which the reset date is worked out, since the provider's
        // billing error names none.
        billed.now = [now] { return now; };

        const Outcome outcome = sendWith(billed);

        QVERIFY(outcome.error);
        QVERIFY(*outcome.error == ClaudeError::limitReached(resets));
        QCOMPARE(m_environment->server().requests(pathOf(road)).size(), 1);
        QVERIFY(waits().isEmpty());
        // Keeps the event loop running until the signal arrives, which can be after send() has
        // returned.
        QTRY_COMPARE(limit.count(), 1);
        // The provider gives no reason in the form the signal needs, so the client supplies
        // "credit_exhausted" itself.
        QCOMPARE(limit.first(), (QVariantList{resets, QStringLiteral("credit_exhausted")}));
    }

    void accountServerRefusals_data()
    {
        QTest::addColumn<FakeServer::Reply>("reply");
        // The error kind is stored as an int, so it needs no meta-type of its own.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("resets");
        QTest::addColumn<QString>("reason");
        QTest::newRow("paused") << FakeServer::serverError(403, QStringLiteral("paused")) << int(Kind::paused)
                                << ""
                                << "";
        // Here the date and the reason are the server's own and are passed on unchanged; nothing
        // is worked out from the clock.
        QTest::newRow("limit reached")
            << FakeServer::Reply::json(402,
                                       R"({"error":"limit_reached","reason":"budget","resets":"2026-03-01"})")
            << int(Kind::limitReached) << "2026-03-01"
            << "budget";
    }

    void accountServerRefusals()
    {
        QFETCH(FakeServer::Reply, reply);
        QFETCH(int, kind);
        QFETCH(QString, resets);
        QFETCH(QString, reason);
        take(Road::Relay);
        m_environment->server().setDefault(kRelay, reply);
        QSignalSpy limit(AccountNotifications::instance(), &AccountNotifications::limitReached);

        const Outcome outcome = sendWith(client());

        QVERIFY(outcome.error);
        QCOMPARE(int(outcome.error->kind()), kind);
        QCOMPARE(outcome.error->resets(), resets);
        QCOMPARE(m_environment->server().requests(kRelay).size(), 1);
        QVERIFY(waits().isEmpty());
        // An empty reason marks a row that must send no limit signal.
        if (reason.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(limit.count(), 0);
        } else {
            QTRY_COMPARE(limit.count(), 1);
            QCOMPARE(limit.first(), (QVariantList{resets, reason}));
        }
    }

    // The account server's own failures (here: of the token refresh the relay needs first) are
    // retried by backoff alone when their status is one of the retry statuses.
    void accountServerStatusFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("attempts");
        QTest::newRow("unavailable, retried") << 503 << 4;
        QTest::newRow("bad request, not retried") << 400 << 1;
    }

    void accountServerStatusFailures()
    {
        QFETCH(int, status);
        QFETCH(int, attempts);
        // The session runs out in ten seconds, close enough to its end that the client refreshes
        // it before using it.
        ServerSession::save(ServerSession{QStringLiteral("access-1"),
                                          QDateTime::currentDateTimeUtc().addSecs(10),
                                          QStringLiteral("refresh-1")});
        m_environment->server().setDefault("/auth/refresh",
                                           FakeServer::serverError(status, QStringLiteral("unavailable")));
        ClaudeLog log;

        const Outcome outcome = sendWith(client(1.0));

        QVERIFY(outcome.error);
        QVERIFY2(*outcome.error == ClaudeError::http(status, QStringLiteral("unavailable")),
                 qPrintable(outcome.error->description()));
        QCOMPARE(m_environment->server().requests("/auth/refresh").size(), attempts);
        // Without a fresh token the message itself is never sent; all the attempts go to the
        // refresh.
        QVERIFY(m_environment->server().requests(kRelay).isEmpty());
        const QList<std::chrono::nanoseconds> backoff{1s, 2s, 4s};
        // One wait fewer than attempts: 4 attempts give 1, 2 and 4 s, and 1 attempt gives an empty
        // list.
        QCOMPARE(waits(), backoff.mid(0, attempts - 1));
        // Even with a retried 503 no "Retrying after" line is written here, unlike for a 503 that
        // answers the message itself.
        QVERIFY(log.lines().isEmpty());
    }

    void cancellingDuringAWaitEndsAtOnce()
    {
        take(Road::Direct);
        // One failure with a retry-after of 60 puts the client into a real wait of a minute, long
        // enough to be sure that the stop falls inside it.
        m_environment->server().enqueue(
            kMessages,
            FakeServer::providerError(503, QStringLiteral("overloaded_error"), QStringLiteral("Overloaded"))
                .header("retry-after", "60"));
        ClaudeClient waiting; // the real sleeper on the monotonic clock
        std::stop_source stop;
        Outcome outcome;
        // The send blocks, so it runs on its own thread while this one asks for the stop. The
        // thread writes outcome, which is read only after join(), so it needs no lock.
        std::thread sender(
            [&] { outcome = sendWith(waiting, requestBody(), Purpose::feature, stop.get_token()); });
        // Without this the stop could come before the request was made, and the test would not
        // reach the wait at all.
        QVERIFY(m_environment->server().waitForRequests(kMessages, 1, 5s));
        std::this_thread::sleep_for(200ms); // well into the wait

        QElapsedTimer elapsed;
        elapsed.start();
        stop.request_stop();
        sender.join();

        // The latency target lives in bench/transport; here it is enough that the minute is not waited out.
        QVERIFY2(elapsed.elapsed() < 10'000, qPrintable(QString::number(elapsed.elapsed())));
        // The stop shows up as a cancellation, not as the 503 that caused the wait.
        QVERIFY(outcome.cancelled);
        QVERIFY(!outcome.error);
        // The stop ends the send without one more attempt.
        QCOMPARE(m_environment->server().requests(kMessages).size(), 1);
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop that processEvents() and
// QTRY_COMPARE need without a display. The include after it brings in moc's code, needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestClaudeClient)
#include "TestClaudeClient.moc"
