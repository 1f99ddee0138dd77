/*
 * Drives ServerAPI over real HTTP against a scripted FakeServer and checks which token it sends,
 * when it refreshes, when the session ends and how replies turn into results or errors. init()
 * gives each test a new server, session box, clock and API object; the API reaches the session
 * through the functions from storeFor() and the time through TestClock, so expiry needs no
 * waiting. A typical test stores a session, queues replies, calls the API and then inspects the
 * server's request log and the box. Calls made from several threads test the shared refresh, and
 * delayed replies hold it open meanwhile.
 */
#include "assistant/AccountNotifications.h"
#include "assistant/ServerAPI.h"
#include "platform/http/CurlTransport.h"
#include "platform/json/JsonCoding.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/log/Log.h"
#include "platform/tasks/Task.h"
#include "tests/fakes/FakeServer.h"
#include "tests/fakes/RawReplyServer.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <future>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Expiry times in these tests are written as offsets from this fixed moment, so they can be
// compared exactly: 3600 seconds on is 10:30.
const QDateTime kNow(QDate(2026, 1, 15), QTime(9, 30), Qt::UTC);

// Every token and secret the tests hand out; none of them may ever reach a log line.
const QStringList kSecrets{"access-1", "access-2", "refresh-1", "poll-secret", "K7Q2XP", "a-9", "r-9"};

struct LogLine {
    QString category;
    QString message;
};

// Guards g_log, because a message handler is called on the thread that logs, which need not be the
// test's own.
std::mutex g_logMutex;
QList<LogLine> g_log;
QtMessageHandler g_previousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The inner block releases the lock before the message is passed on, so the previous
        // handler does not run while g_log is locked.
        std::lock_guard lock(g_logMutex);
        g_log.append({QString::fromUtf8(context.category ? context.category : ""), message});
    }
    // Passing the message on keeps it visible in the normal test output as well as in the captured
    // list.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Picks out the lines of the server category, so that messages from other parts of the program
// cannot upset a test that counts lines.
QStringList serverLogLines()
{
    std::lock_guard lock(g_logMutex);
    QStringList lines;
    for (const LogLine& line : std::as_const(g_log)) {
        if (line.category == QLatin1String(logServer().categoryName()))
            lines << line.message;
    }
    return lines;
}

void clearLog()
{
    std::lock_guard lock(g_logMutex);
    g_log.clear();
}

// The session as an in-memory store that can be told to refuse saves, like a locked keyring.
struct SessionBox {
    // The API may use the store on another thread than the one where the test reads or replaces
    // the session, so access goes through this lock.
    std::mutex mutex;
    std::optional<ServerSession> session;
    bool refuseSaves = false;

    std::optional<ServerSession> get()
    {
        std::lock_guard lock(mutex);
        return session;
    }
};

// Both functions hold the shared pointer by value, so the box stays alive as long as a store uses
// it, even after the test has let go of its own pointer.
ServerAPI::SessionStore storeFor(const std::shared_ptr<SessionBox>& box)
{
    return {
        [box] { return box->get(); },
        [box](const std::optional<ServerSession>& session) {
            std::lock_guard lock(box->mutex);
            // The exception comes before the assignment, so a refused save leaves the earlier
            // session in place. Clearing the session, which arrives as an empty optional, is not
            // refused.
            if (session && box->refuseSaves)
                throw KeychainError(KeychainError::Operation::save, QStringLiteral("The keyring is locked."));
            box->session = session;
        },
    };
}

// A clock that moves only when a test sets it. It is locked because the API may ask for the time
// from a different thread.
struct TestClock {
    std::mutex mutex;
    QDateTime now = kNow;

    void set(const QDateTime& moment)
    {
        std::lock_guard lock(mutex);
        now = moment;
    }
    QDateTime get()
    {
        std::lock_guard lock(mutex);
        return now;
    }
};

// The names access-1 and refresh-1 mark the original session, so a test can tell from a token
// alone whether a refresh took place. A negative number gives a session that has already expired.
ServerSession sessionExpiringIn(qint64 seconds)
{
    return {QStringLiteral("access-1"), kNow.addSecs(seconds), QStringLiteral("refresh-1")};
}

// A body that is not a JSON object gives an empty object, so a comparison with the expected
// members fails cleanly.
QJsonObject jsonObject(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

// Runs `work` and gives back the ServerError it throws; nothing when it throws none.
// `size` bytes of one repeated character, sent as they are or deflated (a few kilobytes on the wire).
FakeServer::Reply bulkyReply(const QByteArray& path, qint64 size, bool compressed)
{
    // The opening makes the body an otherwise readable reply to a refresh or a relay, and the
    // padding goes into a member "x" that is of no use to the reader. Size is then the one thing
    // that can be wrong with it.
    QByteArray body = path == "/auth/refresh"
                          ? QByteArray("{\"accessToken\":\"access-2\",\"expiresIn\":60,\"x\":\"")
                          : QByteArray("{\"content\":[],\"x\":\"");
    // Fills up to exactly `size` bytes, counting the two closing characters. The second opening is
    // 19 bytes long, so a size of 100 gives 79 letters: 19 + 79 + 2. The size must be at least the
    // opening plus two.
    body += QByteArray(size - body.size() - 2, 'a') + "\"}";
    if (!compressed)
        return FakeServer::Reply::json(200, body);
    // qCompress writes a zlib stream after a four-byte length: the "deflate" content coding.
    return FakeServer::Reply::json(200, qCompress(body, 9).mid(4)).header("content-encoding", "deflate");
}

// Only a ServerError is turned into a value. Other exceptions, such as a JsonDecodingError or a
// cancellation's TransportError, pass through to the caller.
template <typename Work> std::optional<ServerError> serverErrorOf(Work work)
{
    try {
        work();
    } catch (const ServerError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

class TestServerAPI : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> m_server;
    // Shared with the store functions inside the API, so a test can look at or swap the session
    // behind the API's back.
    std::shared_ptr<SessionBox> m_box;
    std::shared_ptr<TestClock> m_clock;
    std::unique_ptr<ServerAPI> m_api;
    // Unlike the other members it lives as long as the test object and is not rebuilt by init(),
    // so cleanup() has to remove what a test stored in it.
    MemorySecretStore m_keychain;

    // Writes straight into the box, without going through the API or the refusal of saves. The
    // tests use it both to set up a session and to play a new pairing that arrives in the middle
    // of a refresh.
    void storeSession(const ServerSession& session)
    {
        std::lock_guard lock(m_box->mutex);
        m_box->session = session;
    }

private slots:
    void initTestCase()
    {
        enterTestMode();
        // Installs the in-memory keychain before the first test, so the tests that use the
        // keychain session store do not reach the computer's real keyring.
        SecretStore::setShared(&m_keychain);
        g_previousHandler = qInstallMessageHandler(captureLog);
        // Switches on the program's log categories at all levels, so that lines normally filtered
        // out are captured too.
        QLoggingCategory::setFilterRules(QStringLiteral("app.quorvel.desktop.*=true"));
    }

    void init()
    {
        m_server = std::make_unique<FakeServer>();
        // Defaults answer whenever nothing is queued, so a test needs to queue only the replies
        // that differ from a successful refresh and a successful relay.
        m_server->setDefault("/auth/refresh", FakeServer::refreshReply());
        m_server->setDefault("/v1/claude", FakeServer::messagesReply("ok"));
        m_box = std::make_shared<SessionBox>();
        m_clock = std::make_shared<TestClock>();
        // Needs the server's address and the box and clock created just above. The clock function
        // holds the shared pointer and not `this`, so a late call still finds a living clock.
        m_api = std::make_unique<ServerAPI>(m_server->url(), CurlTransport::shared(), storeFor(m_box),
                                            [clock = m_clock] { return clock->get(); });
        clearLog();
    }

    void cleanup()
    {
        // The order matters: first the API goes, then the tasks still running are waited for, and
        // only then is the server stopped, so that no task is left talking to a server that is
        // gone.
        m_api.reset();
        QVERIFY(Task::waitForAll(5s));
        m_server.reset();
        // Makes the store usable again before the removal, since a test may have left it
        // unavailable. The stored item is deleted so that the next test starts without a session.
        m_keychain.setAvailable(true);
        m_keychain.remove(QStringLiteral("quorvel-session"));
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previousHandler);
        // m_keychain is a member of this object, so the shared pointer to it has to be withdrawn
        // before the object is destroyed.
        SecretStore::setShared(nullptr);
        std::lock_guard lock(g_logMutex);
        for (const LogLine& line : std::as_const(g_log)) {
            for (const QString& secret : kSecrets)
                QVERIFY2(!line.message.contains(secret), qPrintable(line.message));
        }
    }

    void descriptionsAreThePersonFacingSentences_data()
    {
        // The row is an index into the array of errors in the test below, so both lists have to
        // stay in the same order.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("description");
        QTest::newRow("limit") << 0 << QStringLiteral("You’ve used this month’s allowance.");
        QTest::newRow("http") << 1 << QStringLiteral("Quorvel’s server returned an error (500 boom).");
        QTest::newRow("network") << 2
                                 << QStringLiteral("Couldn’t reach Quorvel’s server: The request timed out.");
        QTest::newRow("signed out")
            << 3
            << QStringLiteral("This computer was signed out. Pair it with your iPhone again to continue.");
        QTest::newRow("paused") << 4
                                << QStringLiteral(
                                       "Your account is paused. Message Varno to turn it back on.");
    }

    void descriptionsAreThePersonFacingSentences()
    {
        QFETCH(int, row);
        QFETCH(QString, description);
        const ServerError errors[] = {
            ServerError::limitReached("2026-02-01", "budget"),
            ServerError::http(500, "boom"),
            ServerError::network("The request timed out."),
            ServerError::signedOut(),
            ServerError::paused(),
        };
        QCOMPARE(errors[row].description(), description);
        // what() must carry the same sentence as description(), as UTF-8, so code that knows only
        // std::exception shows the same text.
        QCOMPARE(QString::fromUtf8(errors[row].what()), description);
        // Equality includes the code and not just the status. The comparisons of errors elsewhere
        // in this class rely on that.
        QVERIFY(!(ServerError::http(500, "boom") == ServerError::http(500, "other")));
    }

    void tokenIsRefreshedAtSixtySecondsOrLess_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("token");
        // The limit is inclusive: with 61 seconds left the stored token is still used, with 60 it
        // is replaced.
        QTest::newRow("61 s left") << qint64(61) << false << "access-1";
        QTest::newRow("60 s left") << qint64(60) << false << "access-2";
        QTest::newRow("already expired") << qint64(-10) << false << "access-2";
        // An hour is left, so only the force flag can cause this refresh.
        QTest::newRow("forced") << qint64(3600) << true << "access-2";
    }

    void tokenIsRefreshedAtSixtySecondsOrLess()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(bool, force);
        QFETCH(QString, token);
        storeSession(sessionExpiringIn(secondsLeft));

        QCOMPARE(m_api->accessToken(force), token);

        // access-2 can come only from a refresh reply, so the expected token also tells whether a
        // request to /auth/refresh should be in the log.
        const bool refreshed = token == u"access-2";
        const QList<FakeServer::Request> refreshes = m_server->requests("/auth/refresh");
        QCOMPARE(refreshes.size(), refreshed ? 1 : 0);
        if (!refreshed)
            return;
        QCOMPARE(refreshes[0].method, "POST");
        // The refresh token travels in the body, and the request carries no authorization header:
        // the access token it replaces may already have expired.
        QCOMPARE(jsonObject(refreshes[0].body), QJsonObject({{"refreshToken", "refresh-1"}}));
        QCOMPARE(refreshes[0].header("content-type"), "application/json");
        QVERIFY(!refreshes[0].hasHeader("authorization"));
        // Expiry from the reply's lifetime; the reply has no refresh token, so the old one stays.
        const ServerSession expected{"access-2", kNow.addSecs(3600), "refresh-1"};
        // Compares the whole session, so new token, new expiry and kept refresh token must have
        // been saved together. 3600 seconds after kNow is the lifetime in the default refresh
        // reply.
        QCOMPARE(m_box->get(), expected);
    }

    void concurrentCallersShareOneRefresh()
    {
        storeSession(sessionExpiringIn(30));
        // The delay keeps the refresh in flight for 300 ms, time for the other callers to arrive
        // and find it running.
        m_server->enqueue("/auth/refresh", FakeServer::refreshReply().delayed(300ms));

        auto relay = [this] { return m_api->claude(R"({"model":"m"})", {}, 10s).status; };
        std::future<int> first = std::async(std::launch::async, relay);
        std::future<int> second = std::async(std::launch::async, relay);
        // Starts the forced caller only once the refresh has reached the server. It must then join
        // the running refresh, although it asked for a new token, and not start a second one.
        QVERIFY(m_server->waitForRequests("/auth/refresh", 1, 5s));
        std::future<QString> forced =
            std::async(std::launch::async, [this] { return m_api->accessToken(true); });

        QCOMPARE(first.get(), 200);
        QCOMPARE(second.get(), 200);
        QCOMPARE(forced.get(), QStringLiteral("access-2"));
        // Three callers, one request. The two relays must both have waited for the new token,
        // which the authorization headers below confirm.
        QCOMPARE(m_server->requests("/auth/refresh").size(), 1);
        const QList<FakeServer::Request> relayed = m_server->requests("/v1/claude");
        QCOMPARE(relayed.size(), 2);
        for (const FakeServer::Request& request : relayed)
            QCOMPARE(request.header("authorization"), "Bearer access-2");
    }

    void cancelledCreatorLeavesTheRefreshToOthers()
    {
        storeSession(sessionExpiringIn(30));
        // The delay is longer than the 300 ms the cancelled caller is given below, so that caller
        // can finish in time only by giving up and not because the refresh came back.
        m_server->enqueue("/auth/refresh", FakeServer::refreshReply().delayed(500ms));

        std::stop_source cancel;
        // The first caller starts the refresh and holds the stop token; the second, started once
        // the request is under way, has none. Cancelling must end the first caller's wait and not
        // the refresh itself.
        std::future<QString> creator = std::async(std::launch::async, [this, token = cancel.get_token()] {
            return m_api->accessToken(false, token);
        });
        QVERIFY(m_server->waitForRequests("/auth/refresh", 1, 5s));
        std::future<QString> waiter = std::async(std::launch::async, [this] { return m_api->accessToken(); });
        cancel.request_stop();

        QVERIFY(creator.wait_for(300ms) == std::future_status::ready); // stops waiting at once
        try {
            // get() rethrows the exception from the other thread. A cancellation surfaces as a
            // TransportError, not as a ServerError, so callers can tell it from a failure.
            creator.get();
            QFAIL("the cancelled caller got a token");
        } catch (const TransportError& error) {
            QVERIFY(error.isCancellation());
        }
        QCOMPARE(waiter.get(), QStringLiteral("access-2"));
        // The refreshed session was saved although the caller that had started the refresh was
        // gone.
        QCOMPARE(m_box->get()->accessToken, QStringLiteral("access-2"));

        // The finished refresh is not handed to later callers: a fresh token needs none, and the
        // next expiry starts a new one.
        QCOMPARE(m_api->accessToken(), QStringLiteral("access-2"));
        // access-2 was valid for 3600 seconds from kNow, so moving the clock by that much leaves
        // zero seconds and makes the next call refresh again.
        m_clock->set(kNow.addSecs(3600));
        m_server->enqueue("/auth/refresh", FakeServer::refreshReply("access-3"));
        QCOMPARE(m_api->accessToken(), QStringLiteral("access-3"));
        QCOMPARE(m_server->requests("/auth/refresh").size(), 2);
    }

    void rejectedTwiceEndsTheSession_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("secondRejected");
        QTest::newRow("relay, then accepted") << "/v1/claude" << false;
        QTest::newRow("relay, rejected twice") << "/v1/claude" << true;
        QTest::newRow("account, then accepted") << "/me" << false;
        QTest::newRow("account, rejected twice") << "/me" << true;
    }

    void rejectedTwiceEndsTheSession()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, secondRejected);
        storeSession(sessionExpiringIn(3600));
        const QByteArray path = endpoint.toUtf8();
        // The first answer rejects a token that still has an hour to run, so the client cannot
        // foresee it and has to react to the 401.
        m_server->enqueue(path, FakeServer::serverError(401, "unauthorized"));
        // The second answer decides the outcome: another 401, or a successful reply of the kind
        // that belongs to the endpoint.
        m_server->enqueue(path, secondRejected ? FakeServer::serverError(401, "unauthorized")
                                               : (path == "/me" ? FakeServer::meReply("admin")
                                                                : FakeServer::messagesReply("second")));
        QSignalSpy signedOut(AccountNotifications::instance(), &AccountNotifications::signedOut);

        HttpHeaders callerHeaders{{"anthropic-version", "2023-06-01"}};
        auto call = [&] {
            if (path == "/me")
                QCOMPARE(m_api->me().role, QStringLiteral("admin"));
            else
                QCOMPARE(m_api->claude("{}", callerHeaders, 10s).status, 200);
        };
        const std::optional<ServerError> error = serverErrorOf(call);

        const QList<FakeServer::Request> sent = m_server->requests(path);
        // One original request and one retry in both cases. A second 401 ends the attempts, so a
        // rejected session cannot loop.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].header("authorization"), "Bearer access-1");
        // The retry must carry the refreshed token and, for the relay, still the caller's own
        // headers.
        QCOMPARE(sent[1].header("authorization"), "Bearer access-2");
        if (path == "/v1/claude")
            QCOMPARE(sent[1].header("anthropic-version"), "2023-06-01");
        QCOMPARE(m_server->requests("/auth/refresh").size(), 1);
        // Notices reach the main thread as posted events, so they have to be delivered before the
        // spy is counted.
        QCoreApplication::processEvents();
        if (secondRejected) {
            QCOMPARE(error, ServerError::signedOut());
            QCOMPARE(m_box->get(), std::nullopt);
            QCOMPARE(signedOut.size(), 1);
        } else {
            QCOMPARE(error, std::nullopt);
            QCOMPARE(m_box->get()->accessToken, QStringLiteral("access-2"));
            QCOMPARE(signedOut.size(), 0);
        }
    }

    void rejectedRefreshEndsTheSession()
    {
        // Ten seconds is inside the refresh window, so the call has to refresh before it can relay
        // anything.
        storeSession(sessionExpiringIn(10));
        m_server->enqueue("/auth/refresh", FakeServer::serverError(401, "invalid_grant"));
        QSignalSpy signedOut(AccountNotifications::instance(), &AccountNotifications::signedOut);

        QCOMPARE(serverErrorOf([&] { m_api->claude("{}", {}, 10s); }), ServerError::signedOut());
        QCOMPARE(m_box->get(), std::nullopt);
        // Without a new token the relay must not go out at all, not even with the old one.
        QVERIFY(m_server->requests("/v1/claude").isEmpty());
        QTRY_COMPARE(signedOut.size(), 1); // posted to the main thread from the refresh's thread
        // Gives a second, unwanted notice time to arrive. The check above would already be
        // satisfied by the first.
        QTest::qWait(50);
        QCOMPARE(signedOut.size(), 1);

        // Signed out now: no further traffic, no further notice.
        QCOMPARE(serverErrorOf([&] { m_api->me(); }), ServerError::signedOut());
        // The total over all paths is still one, the refresh itself: without a session the call
        // fails before it sends.
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(signedOut.size(), 1);
    }

    void concurrentRejectionsPostOneNotice()
    {
        storeSession(sessionExpiringIn(3600));
        // Set as the default and not queued, because four callers that may each retry need a
        // number of rejections that depends on timing.
        m_server->setDefault("/v1/claude", FakeServer::serverError(401, "unauthorized"));
        QSignalSpy signedOut(AccountNotifications::instance(), &AccountNotifications::signedOut);

        auto relay = [this] { return serverErrorOf([this] { m_api->claude("{}", {}, 10s); }); };
        std::vector<std::future<std::optional<ServerError>>> callers;
        for (int caller = 0; caller < 4; ++caller)
            callers.push_back(std::async(std::launch::async, relay));
        for (auto& caller : callers)
            QCOMPARE(caller.get(), ServerError::signedOut());

        QCOMPARE(m_box->get(), std::nullopt);
        // Several callers find out about the rejection, but the person should be told once. The
        // wait and the repeated count after it catch a late duplicate.
        QTRY_COMPARE(signedOut.size(), 1);
        QTest::qWait(50);
        QCOMPARE(signedOut.size(), 1);
    }

    // A refresh answered after the person paired again must not replace or delete the new session.
    void lateRefreshLeavesANewPairingStored_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refresh accepted") << 200;
        QTest::newRow("refresh rejected") << 401;
    }

    void lateRefreshLeavesANewPairingStored()
    {
        QFETCH(int, status);
        storeSession(sessionExpiringIn(30));
        // The delay holds the answer back long enough for the test to store another session in the
        // meantime.
        m_server->enqueue("/auth/refresh", (status == 200 ? FakeServer::refreshReply()
                                                          : FakeServer::serverError(401, "invalid_grant"))
                                               .delayed(300ms));
        QSignalSpy signedOut(AccountNotifications::instance(), &AccountNotifications::signedOut);

        // Turns an error into its description, so the future yields a string whether the refresh
        // is accepted or rejected.
        std::future<QString> caller = std::async(std::launch::async, [this] {
            try {
                return m_api->accessToken();
            } catch (const ServerError& error) {
                return error.description();
            }
        });
        // Makes sure the refresh went out with the old refresh token before the session is
        // swapped.
        QVERIFY(m_server->waitForRequests("/auth/refresh", 1, 5s));
        const ServerSession paired{"a-9", kNow.addSecs(900), "r-9"};
        storeSession(paired);

        const QString result = caller.get();
        QCOMPARE(m_box->get(), paired);
        // An accepted refresh brings access-2, but the caller must be given a-9, the token of the
        // session that is now stored. For a rejected refresh just the stored session and the
        // missing notice are checked.
        if (status == 200)
            QCOMPARE(result, QStringLiteral("a-9"));
        QTest::qWait(50);
        QCOMPARE(signedOut.size(), 0);
    }

    void failedRefreshKeepsTheSession_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refuseSave");
        QTest::addColumn<QString>("failure"); // the ServerError's description, or the exception's type

        // A code in the reply's "error" member is shown after the status. The two rows below have
        // no such text, so the standard phrase for the status takes its place.
        QTest::newRow("500 with a code") << 500 << QByteArray(R"({"error":"boom"})") << false
                                         << "Quorvel’s server returned an error (500 boom).";
        QTest::newRow("body not JSON") << 503 << QByteArray("<html>busy</html>") << false
                                       << "Quorvel’s server returned an error (503 Service Unavailable).";
        QTest::newRow("error is an object") << 400 << QByteArray(R"({"error":{"type":"x"}})") << false
                                            << "Quorvel’s server returned an error (400 Bad Request).";
        // A 200 alone is not enough: without a lifetime there is no expiry to store, so the reply
        // counts as unreadable and nothing is saved.
        QTest::newRow("reply lacks expiresIn")
            << 200 << QByteArray(R"({"accessToken":"access-2"})") << false << "JsonDecodingError";
        // 1e300 is a valid JSON number, but no date can be computed from it, so it has to be
        // refused before it reaches the expiry.
        QTest::newRow("unusable lifetime")
            << 200 << QByteArray(R"({"accessToken":"access-2","expiresIn":1e300})") << false
            << "JsonDecodingError";
        // The token is later placed in a header, where a line break would end the line and let the
        // rest pass as a header of its own.
        QTest::newRow("token with a line break")
            << 200 << QByteArray(R"({"accessToken":"access-2\r\nx-evil: 1","expiresIn":60})") << false
            << "JsonDecodingError";
        QTest::newRow("empty token") << 200 << QByteArray(R"({"accessToken":"","expiresIn":60})") << false
                                     << "JsonDecodingError";
        // 16 * 1024 + 1 is 16385 characters, one more than the limit named in the row.
        QTest::newRow("token beyond 16 KiB")
            << 200
            << QByteArray("{\"accessToken\":\"") + QByteArray(16 * 1024 + 1, 'a') + "\",\"expiresIn\":60}"
            << false << "JsonDecodingError";
        // The reply itself is fine here and only saving it fails. The old session must survive and
        // the error must reach the caller, instead of a token that exists nowhere but in memory.
        QTest::newRow("keyring refuses the new session")
            << 200 << QByteArray(R"({"accessToken":"access-2","expiresIn":3600})") << true << "KeychainError";
    }

    void failedRefreshKeepsTheSession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, refuseSave);
        QFETCH(QString, failure);
        // Twenty seconds left forces a refresh, so the queued reply is met before the relay is
        // tried.
        const ServerSession stored = sessionExpiringIn(20);
        storeSession(stored);
        m_box->refuseSaves = refuseSave;
        m_server->enqueue("/auth/refresh", FakeServer::Reply::json(status, body));

        QString caught;
        try {
            m_api->claude("{}", {}, 10s);
        } catch (const ServerError& error) {
            caught = error.description();
        } catch (const JsonDecodingError&) {
            caught = QStringLiteral("JsonDecodingError");
        } catch (const KeychainError&) {
            caught = QStringLiteral("KeychainError");
        }
        QCOMPARE(caught, failure);
        QCOMPARE(m_box->get(), stored);
        // A failed refresh stops the call: the relay is not sent with the old token as a fallback.
        QVERIFY(m_server->requests("/v1/claude").isEmpty());

        // The next call tries again.
        m_box->refuseSaves = false;
        // The queued reply is used up and saves are allowed again, so the default refresh reply
        // succeeds. This works only because the failure left the refresh token stored.
        QCOMPARE(m_api->accessToken(), QStringLiteral("access-2"));
    }

    void repliesAreReadUpToTheirLimit_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<bool>("accepted");
        // The sizes below are derived from the two limits, so the rows keep testing the edges when
        // a limit is changed.
        const qint64 account = ServerAPI::kAccountReplyLimit;
        const qint64 assistant = ServerAPI::kAssistantReplyLimit;
        QTest::newRow("token refresh at the limit")
            << QByteArray("/auth/refresh") << account << false << true;
        QTest::newRow("token refresh over it")
            << QByteArray("/auth/refresh") << account + 1 << false << false;
        // 32 MiB once unpacked but only a few kilobytes on the wire: the limit has to count
        // unpacked bytes, since the transferred size would look harmless.
        QTest::newRow("token refresh, compressed bomb")
            << QByteArray("/auth/refresh") << qint64(32) * 1024 * 1024 << true << false;
        QTest::newRow("account record trickling past the limit")
            << QByteArray("/me") << 2 * account << false << false;
        // The same size that is too much for an account reply is fine for the relay, so each kind
        // of call must apply its own limit. It is compressed, which shows that compression as such
        // is accepted.
        QTest::newRow("assistant relay beyond the account limit")
            << QByteArray("/v1/claude") << 2 * account << true << true;
        QTest::newRow("assistant relay over its own")
            << QByteArray("/v1/claude") << assistant + 1 << false << false;
        QTest::newRow("assistant relay, compressed bomb")
            << QByteArray("/v1/claude") << qint64(32) * 1024 * 1024 << true << false;
    }

    void repliesAreReadUpToTheirLimit()
    {
        QFETCH(QByteArray, path);
        QFETCH(qint64, size);
        QFETCH(bool, compressed);
        QFETCH(bool, accepted);
        // For the refresh path 20 seconds left makes the call refresh first and meet the bulky
        // reply there. For the others an hour is left, so the request goes straight to the path
        // under test.
        storeSession(sessionExpiringIn(path == "/auth/refresh" ? 20 : 3600));
        FakeServer::Reply bulky = bulkyReply(path, size, compressed);
        if (path == "/me")
            bulky.trickled(40, 10ms); // a slow server: the limit ends the wait as well
        m_server->enqueue(path, bulky);

        std::optional<HttpResponse> reply;
        const std::optional<ServerError> error = serverErrorOf([&] {
            if (path == "/me")
                m_api->me();
            else
                reply = m_api->claude("{}", {}, 10s);
        });
        if (accepted) {
            QCOMPARE(error, std::nullopt);
            QCOMPARE(reply->status, 200);
        } else {
            QCOMPARE(error, ServerError::tooLarge());
            // A reply that is too large is not asked for again.
            QCOMPARE(m_server->requests(path).size(), 1);
        }
        // An oversized token reply is a failed refresh: the session stays for the next attempt.
        if (path == "/auth/refresh")
            QCOMPARE(m_box->get()->accessToken, accepted ? "access-2" : "access-1");
    }

    void relayRepliesAreMappedOrHandedBack_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "returned", "paused" or "limit:<resets>|<reason>"

        QTest::newRow("200") << 200 << QByteArray(R"({"content":[]})") << "returned";
        // A 402 becomes a limit error only with the code limit_reached; a 402 with another code,
        // two rows further on from the variants below, is handed back like a normal reply.
        QTest::newRow("402 limit with reason")
            << 402 << QByteArray(R"({"error":"limit_reached","resets":"2026-02-01","reason":"credit"})")
            << "limit:2026-02-01|credit";
        // A missing reason is filled in as "budget".
        QTest::newRow("402 limit without reason")
            << 402 << QByteArray(R"({"error":"limit_reached","resets":"2026-02-01"})")
            << "limit:2026-02-01|budget";
        // One member that is not text costs the others as well: resets comes out empty and reason
        // falls back to "budget", although both the code and the date were there. It still counts
        // as a reached limit.
        QTest::newRow("402 limit with a number member")
            << 402 << QByteArray(R"({"error":"limit_reached","resets":"2026-02-01","spent":12})")
            << "limit:|budget";
        QTest::newRow("402 other code") << 402 << QByteArray(R"({"error":"card_declined"})") << "returned";
        QTest::newRow("403 paused") << 403 << QByteArray(R"({"error":"paused"})") << "paused";
        // Only the code "paused" turns a 403 into an error of its own. Other codes are left for
        // the caller to interpret.
        QTest::newRow("403 other code") << 403 << QByteArray(R"({"error":"forbidden"})") << "returned";
        QTest::newRow("429") << 429 << QByteArray(R"({"error":"rate_limited"})") << "returned";
        QTest::newRow("529 provider form")
            << 529 << QByteArray(R"({"type":"error","error":{"type":"overloaded_error"}})") << "returned";
        QTest::newRow("500") << 500 << QByteArray("oops") << "returned";
    }

    void relayRepliesAreMappedOrHandedBack()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        storeSession(sessionExpiringIn(3600));
        m_server->enqueue("/v1/claude", FakeServer::Reply::json(status, body));
        const QByteArray requestBody = R"({"max_tokens":10,"model":"claude-sonnet-5-5"})";
        // These headers come from the caller and have to arrive next to the authorization and
        // content type that the API adds.
        const HttpHeaders callerHeaders{{"x-quorvel-purpose", "session"},
                                        {"anthropic-version", "2023-06-01"}};

        std::optional<HttpResponse> reply;
        const std::optional<ServerError> error =
            serverErrorOf([&] { reply = m_api->claude(requestBody, callerHeaders, 10s); });

        const QList<FakeServer::Request> sent = m_server->requests("/v1/claude");
        // None of these statuses leads to a second request, so the caller decides about retries.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, "POST");
        QCOMPARE(sent[0].body, requestBody);
        QCOMPARE(sent[0].header("authorization"), "Bearer access-1");
        QCOMPARE(sent[0].header("content-type"), "application/json");
        QCOMPARE(sent[0].header("x-quorvel-purpose"), "session");
        QCOMPARE(sent[0].header("anthropic-version"), "2023-06-01");

        // Even a 500 is a returned reply here, with status and body unchanged. The refresh, by
        // contrast, turns the same status into an error.
        if (outcome == u"returned") {
            QCOMPARE(error, std::nullopt);
            QCOMPARE(reply->status, status);
            QCOMPARE(reply->body, body);
        } else if (outcome == u"paused") {
            QCOMPARE(error, ServerError::paused());
        } else {
            // Drops the six characters of "limit:" and splits the rest. "limit:|budget" gives an
            // empty first part and "budget", because split keeps empty parts.
            const QStringList payload = outcome.mid(6).split(u'|');
            QCOMPARE(error, ServerError::limitReached(payload[0], payload[1]));
        }
        QCOMPARE(m_box->get(), sessionExpiringIn(3600));
    }

    void withoutSessionNothingIsSent()
    {
        // init() leaves the box empty, so the calls must report being signed out by themselves,
        // without asking the server.
        QCOMPARE(serverErrorOf([&] { m_api->claude("{}", {}, 10s); }), ServerError::signedOut());
        QCOMPARE(serverErrorOf([&] { m_api->me(); }), ServerError::signedOut());
        QVERIFY(m_server->requests().isEmpty());
    }

    void pairingStartsWithTheDeviceName()
    {
        // The curly quotation marks check that the name passes through JSON and UTF-8 unharmed.
        const ServerAPI::PairingStart start = m_api->startPairing(QStringLiteral("Studio “Desk”"));
        QCOMPARE(start, (ServerAPI::PairingStart{"K7Q2XP", "poll-secret", 600}));
        const QList<FakeServer::Request> sent = m_server->requests("/pair/start");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, "POST");
        QCOMPARE(jsonObject(sent[0].body), QJsonObject({{"deviceName", "Studio “Desk”"}}));
        // There is no session before pairing, so the request has to work without a token.
        QVERIFY(!sent[0].hasHeader("authorization"));

        m_server->enqueue("/pair/start", FakeServer::serverError(503, "maintenance"));
        QCOMPARE(serverErrorOf([&] { m_api->startPairing("Desk"); }), ServerError::http(503, "maintenance"));
    }

    // Through the keychain the program uses, so that a claimed pairing is what isStored() sees.
    void pollingStoresTheClaimedSession_data()
    {
        // Zero is not an HTTP status; it tells the test to script a claim instead of an error.
        QTest::addColumn<int>("status"); // 0: the phone's claim
        QTest::addColumn<bool>("keyringAvailable");
        QTest::addColumn<QString>("outcome"); // "waiting", "claimed", or the failure
        QTest::newRow("not yet claimed") << 202 << true << "waiting";
        QTest::newRow("claimed") << 0 << true << "claimed";
        QTest::newRow("code expired") << 410 << true << "Quorvel’s server returned an error (410 expired).";
        // The claim arrives but cannot be saved. The call must fail and not report "claimed",
        // since the person would otherwise be told they are paired without a stored session.
        QTest::newRow("claimed, keyring unavailable") << 0 << false << "KeychainError";
    }

    void pollingStoresTheClaimedSession()
    {
        QFETCH(int, status);
        QFETCH(bool, keyringAvailable);
        QFETCH(QString, outcome);
        // Builds its own API object on the keychain store in place of the box, with a clock fixed
        // at kNow so the expiry can be compared exactly.
        ServerAPI api(m_server->url(), CurlTransport::shared(), ServerAPI::SessionStore::keychain(),
                      [] { return kNow; });
        m_keychain.setAvailable(keyringAvailable);
        // A row with 202 needs no script, because the fake server answers polls that way until a
        // claim is made.
        if (status == 0)
            m_server->claimPairing(FakeServer::claimReply("a-9", "r-9", 900));
        else if (status != 202)
            m_server->enqueue("/pair/poll", FakeServer::serverError(status, "expired"));

        QString result;
        try {
            result = api.pollPairing("K7Q2XP", "poll-secret") ? "claimed" : "waiting";
        } catch (const ServerError& error) {
            result = error.description();
        } catch (const KeychainError&) {
            result = QStringLiteral("KeychainError");
        }
        QCOMPARE(result, outcome);
        // value(0) gives an empty request when nothing was logged, so a missing poll shows as a
        // failed comparison instead of an index out of range.
        QCOMPARE(jsonObject(m_server->requests("/pair/poll").value(0).body),
                 QJsonObject({{"code", "K7Q2XP"}, {"pollSecret", "poll-secret"}}));
        // The keyring has to be readable again before the check; otherwise an empty result would
        // say nothing about what was stored.
        m_keychain.setAvailable(true);
        const std::optional<ServerSession> stored = ServerSession::load();
        if (outcome == u"claimed")
            QCOMPARE(stored, (ServerSession{"a-9", kNow.addSecs(900), "r-9"}));
        else
            QCOMPARE(stored, std::nullopt);
    }

    void accountRecordDecodesAndEncodes()
    {
        storeSession(sessionExpiringIn(3600));
        m_server->enqueue("/me", FakeServer::meReply("admin"));
        const ServerAPI::Me me = m_api->me();
        QCOMPARE(me.role, QStringLiteral("admin"));
        QCOMPARE(me.usage.budgetPence, 2000);
        // Encoding and decoding again must give an equal record, so a field that is left out on
        // either side is noticed.
        QCOMPARE(ServerAPI::Me::fromJson(me.toJson()), me);
        QCOMPARE(m_server->requests("/me").value(0).method, "GET");
        QCOMPARE(m_server->requests("/me").value(0).header("authorization"), "Bearer access-1");

        // Starts from a record known to decode and removes one member, so the missing usage is the
        // only possible cause of the error.
        QJsonObject missingUsage = jsonObject(me.toJson());
        missingUsage.remove("usage");
        m_server->enqueue("/me", FakeServer::Reply::json(200, QJsonDocument(missingUsage).toJson()));
        QVERIFY_THROWS_EXCEPTION(JsonDecodingError, m_api->me());
        m_server->enqueue("/me", FakeServer::serverError(500, "db_down"));
        QCOMPARE(serverErrorOf([&] { m_api->me(); }), ServerError::http(500, "db_down"));
    }

    void transportFailureLogsOneLineAndCancellationNone()
    {
        // The connection ends without a reply, which is a failure of the transport and not an
        // answer with an error status.
        m_server->enqueue("/pair/start", FakeServer::pairStartReply().dropped());
        const std::optional<ServerError> error = serverErrorOf([&] { m_api->startPairing("Desk"); });
        QVERIFY(error);
        QCOMPARE(error->kind(), ServerError::Kind::network);
        QVERIFY(error->description().startsWith(QStringLiteral("Couldn’t reach Quorvel’s server: ")));
        // Compares the complete list, so a second line would fail as well. The line holds the
        // message of the error and nothing of the request.
        QCOMPARE(serverLogLines(), QStringList{QStringLiteral("Server request failed: ") + error->message()});

        clearLog();
        // Five seconds leaves ample time for the cancellation to arrive while the request is still
        // waiting.
        m_server->enqueue("/pair/start", FakeServer::pairStartReply().delayed(5s));
        std::stop_source cancel;
        std::jthread canceller([&] {
            // Waits for two requests because the dropped one above is already in the log. The
            // cancellation is thus sent once the second has reached the server, not before it
            // started.
            m_server->waitForRequests("/pair/start", 2, 5s);
            cancel.request_stop();
        });
        try {
            m_api->startPairing("Desk", cancel.get_token());
            QFAIL("a cancelled request gave a result");
        } catch (const TransportError& cancelled) {
            QVERIFY(cancelled.isCancellation());
        }
        // A cancellation is something the caller asked for, so it leaves no trace in the log.
        QCOMPARE(serverLogLines(), QStringList());
    }

    void pairingCodeOfAnyOtherShapeIsRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("pollSecret");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("letters and digits") << "K7Q2XP"
                                            << "poll-secret" << true;
        QTest::newRow("grouped with a hyphen") << "ABCD-1234"
                                               << "poll-secret" << true;
        // 32 characters is the longest code taken; a row below shows 33 being refused.
        QTest::newRow("longest") << QString(32, 'A') << "poll-secret" << true;
        // The reply as a whole is meant to fit its size limit, so the refusal has to come from the
        // check on the code itself.
        QTest::newRow("a megabyte under the reply cap") << QString(1048376, 'A') << "poll-secret" << false;
        QTest::newRow("one too long") << QString(33, 'A') << "poll-secret" << false;
        QTest::newRow("empty") << ""
                               << "poll-secret" << false;
        QTest::newRow("space") << "ABCD 1234"
                               << "poll-secret" << false;
        QTest::newRow("line break") << "ABCD\n1234"
                                    << "poll-secret" << false;
        QTest::newRow("markup") << "<b>K7Q2XP</b>"
                                << "poll-secret" << false;
        // The last character is a Cyrillic letter that looks like a Latin P. A check for letters
        // in general would let it through, so it has to be limited to ASCII.
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("K7Q2X\u0420") << "poll-secret" << false;
        // The poll secret has a length limit too, even when the code beside it is fine.
        QTest::newRow("poll secret longer than any") << "K7Q2XP" << QString(4096, 's') << false;
    }

    void pairingCodeOfAnyOtherShapeIsRefused()
    {
        QFETCH(QString, code);
        QFETCH(QString, pollSecret);
        QFETCH(bool, accepted);
        m_server->enqueue("/pair/start", FakeServer::pairStartReply(code, pollSecret, 600));
        try {
            const ServerAPI::PairingStart start = m_api->startPairing("Desk");
            // Fails when a code from a refused row gets through; the handler below fails in the
            // opposite case, when a good code is turned down.
            QVERIFY(accepted);
            QCOMPARE(start.code, code);
        } catch (const JsonDecodingError& error) {
            QVERIFY2(!accepted, qPrintable(error.description()));
        }
    }

    void serverTextsAreCleanedAndCut_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "upstream_unavailable"
                               << "upstream_unavailable";
        // The line break, two characters, becomes a single space and the escape character
        // disappears. What was printable in the escape sequence, "[2J", stays as harmless text.
        QTest::newRow("line breaks and escapes")
            << QString::fromUtf8("bad\r\nX-Injected: 1\u001b[2J") << "bad X-Injected: 1[2J";
        // The shown text is at most 300 characters: 299 letters and an ellipsis in place of the
        // rest.
        QTest::newRow("a megabyte under the reply cap")
            << QString(1000000, 'e') << QString(299, 'e') + QChar(0x2026);
    }

    void serverTextsAreCleanedAndCut()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        m_server->enqueue("/pair/start", FakeServer::serverError(502, code));
        const std::optional<ServerError> error = serverErrorOf([&] { m_api->startPairing("Desk"); });
        QVERIFY(error);
        // The code is already cut when it is read from the error, so the description and other
        // uses of it get the same short text.
        QCOMPARE(error->code(), shown);
        QCOMPARE(error->description(),
                 QStringLiteral("Quorvel’s server returned an error (502 %1).").arg(shown));
    }

    void tricklingReplyEndsAtTheAccountTimeout_data()
    {
        QTest::addColumn<bool>("headerTrickles");
        QTest::newRow("body") << false;
        QTest::newRow("status line and header fields") << true;
    }

    void tricklingReplyEndsAtTheAccountTimeout()
    {
        // A byte or a piece well inside the idle time-out, for longer than the whole exchange may take.
        QFETCH(bool, headerTrickles);
        FakeServer::Reply slowBody = FakeServer::pairStartReply();
        // Spaces after the object are legal in JSON, so the reply would be readable if it were
        // waited for. Only its duration can make the call fail.
        slowBody.body += QByteArray(200, ' ');
        m_server->enqueue("/pair/start", slowBody.trickled(100, 100ms));
        // A complete and valid reply with a long header field, sent slowly from the first byte. It
        // covers the phase before a body exists, which a limit on the body alone would miss.
        const QByteArray slowHead =
            "HTTP/1.1 200 OK\r\nX-Slow: " + QByteArray(200, 's') + "\r\nContent-Length: 2\r\n\r\n{}";
        RawReplyServer raw(slowHead, 100ms);
        ServerAPI api(headerTrickles ? raw.url({}) : m_server->url(), CurlTransport::shared(),
                      storeFor(m_box));
        // Shortens the limit for the whole exchange, so the test ends quickly while the pieces
        // keep arriving 100 ms apart.
        api.setAccountTimeout(700ms);

        const auto started = std::chrono::steady_clock::now();
        const std::optional<ServerError> error = serverErrorOf([&] { api.startPairing("Desk"); });
        const auto took = std::chrono::steady_clock::now() - started;
        QCOMPARE(error, ServerError::network(TransportError(TransportError::Code::TimedOut).description()));
        // A loose upper bound, far above the 700 ms limit, so that a busy computer does not fail
        // the test.
        QVERIFY(took < 5s);
    }

    void keyringTokenThatCouldEndAHeaderLineIsNoSession()
    {
        // An item written by someone else: its token would put a header of their choosing on the wire.
        m_keychain.write(
            QStringLiteral("quorvel-session"),
            R"({"accessToken":"tok\r\nX-Injected: 1","accessExpiresAt":1e9,"refreshToken":"rt"})");
        ServerAPI api(m_server->url(), CurlTransport::shared(), ServerAPI::SessionStore::keychain());
        // The item is in the keychain, but with a line break in its token it must count as no
        // session at all. The call ends as signed out, and the empty request log shows that the
        // token was not sent.
        QCOMPARE(serverErrorOf([&] { api.me(); }), ServerError::signedOut());
        QVERIFY(m_server->requests().isEmpty());
    }

    void errorCodeReadsOnlyATextMember_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code"); // empty: none
        QTest::newRow("text") << QByteArray(R"({"error":"paused","x":1})") << "paused";
        QTest::newRow("object") << QByteArray(R"({"error":{"type":"x"}})") << "";
        QTest::newRow("number") << QByteArray(R"({"error":3})") << "";
        QTest::newRow("not JSON") << QByteArray("Bad gateway") << "";
        QTest::newRow("array") << QByteArray(R"(["error"])") << "";
        QTest::newRow("empty") << QByteArray() << "";
        // The text has 1048576 characters and 301 are read: one more than the 300 that can be
        // shown, which is enough to tell that it was cut.
        QTest::newRow("read only as far as it can be shown")
            << QByteArray("{\"error\":\"" + QByteArray(1 << 20, 'c') + "\"}") << QString(301, 'c');
        // The member comes first and looks fine, but the whole body has to be valid JSON before
        // its code counts.
        QTest::newRow("valid start of data that is not JSON") << QByteArray(R"({"error":"paused"}])") << "";
        // Builds a valid array of about nine megabytes: 3145728 times "[]," and a final "[]" so
        // that no comma is left hanging. It has to be turned down as a body without a code, not
        // merely as broken JSON.
        QTest::newRow("megabytes of empty arrays")
            << QByteArray("[" + QByteArray(3 << 20, '[').replace('[', "[],") + "[]]") << "";
    }

    void errorCodeReadsOnlyATextMember()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        // An empty expectation in the table means no code at all, so it is turned into an empty
        // optional before the comparison.
        QCOMPARE(ServerAPI::errorCode(body), code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    }
};

QTEST_GUILESS_MAIN(TestServerAPI)
#include "TestServerAPI.moc"
