/*
 * Checks the scripted HTTP server that the client tests run against: the order in which it hands
 * out replies, its pairing state and its request log. Real requests go to it through
 * CurlTransport, and the tests then compare the statuses or read the log. Each test creates its
 * own server, so no script or log carries over.
 */
#include "platform/http/CurlTransport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/support/TestSupport.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Sends a POST to whichever path is given, with an empty JSON object unless the test supplies a
// body.
HttpResponse send(const FakeServer& server, const QString& path, const QByteArray& body = "{}")
{
    HttpRequest request;
    request.method = "POST";
    request.url = server.url(path);
    request.body = body;
    return CurlTransport().data(request);
}

} // namespace

// The fake's scripting rules, which the client tests rely on.
class TestFakeServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void queuedRepliesComeBeforeTheDefault()
    {
        FakeServer server;
        server.setDefault("/v1/claude", FakeServer::messagesReply("default"));
        server.enqueue("/v1/claude", FakeServer::providerError(529, "overloaded_error", "Overloaded"));
        server.enqueue("/v1/claude", FakeServer::serverError(403, "paused"));
        // A queued reply is used once, first in first out: 529, then 403. After that the default
        // answers as often as it is asked. A path with no script gives 404 and does not count
        // towards the four.
        QCOMPARE(send(server, "/v1/claude").status, 529);
        QCOMPARE(send(server, "/v1/claude").status, 403);
        QCOMPARE(send(server, "/v1/claude").status, 200);
        QCOMPARE(send(server, "/v1/claude").status, 200);
        QCOMPARE(send(server, "/elsewhere").status, 404);
        QCOMPARE(server.requests("/v1/claude").size(), 4);
    }

    void pollingAnswers202UntilThePhoneClaims()
    {
        FakeServer server;
        QCOMPARE(send(server, "/pair/start", R"({"deviceName":"Desk"})").status, 200);
        QCOMPARE(send(server, "/pair/poll").status, 202);
        QCOMPARE(send(server, "/pair/poll").status, 202);
        server.claimPairing(FakeServer::claimReply("a-9", "r-9", 60));
        // Polls twice to show that the claim stays in force and is not used up by the first poll.
        for (int poll = 0; poll < 2; ++poll) {
            const HttpResponse claimed = send(server, "/pair/poll");
            QCOMPARE(claimed.status, 200);
            QCOMPARE(claimed.body,
                     QByteArray(R"({"accessToken":"a-9","expiresIn":60,"refreshToken":"r-9"})"));
        }
    }

    void logKeepsArrivalOrderAndTime()
    {
        FakeServer server;
        const auto before = FakeServer::Clock::now();
        send(server, "/auth/refresh", R"({"refreshToken":"r"})");
        send(server, "/me");
        const QList<FakeServer::Request> log = server.requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].path, QByteArray("/auth/refresh"));
        QCOMPARE(log[0].body, QByteArray(R"({"refreshToken":"r"})"));
        QVERIFY(before <= log[0].receivedAt && log[0].receivedAt <= log[1].receivedAt);
        QVERIFY(server.waitForRequests("/me", 1, 0ms));
        server.clearRequests();
        // The empty path means a request to whichever path. The log was just cleared, so the wait
        // runs out after 10 ms and reports false.
        QVERIFY(!server.waitForRequests({}, 1, 10ms));
    }
};

QTEST_GUILESS_MAIN(TestFakeServer)
#include "TestFakeServer.moc"
