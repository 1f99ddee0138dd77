/*
 * Drives CurlTransport against servers running inside the test process and checks what a caller
 * gets back: an HttpResponse when a status arrives, or a TransportError whose code names the
 * failure. Slots ending in _data fill a table, and Qt Test runs the slot of the same name once per
 * row. A test queues a reply under a path, builds a request for that path, sends it, then compares
 * the result or the requests the server logged. Failure tests go through failureOf, which turns
 * the exception into a value. The timing tests choose delays far apart from their limits, so that
 * the elapsed time shows which limit ended the call.
 */
#include "platform/http/CurlTransport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/fakes/RawReplyServer.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using Code = TransportError::Code;

namespace {

// The timeout here limits how long the line may stay idle. The separate totalTimeout and
// maxBodySize are left untouched, so a test that needs them sets them on the request itself.
HttpRequest post(const QUrl& url, const QByteArray& body, std::chrono::milliseconds timeout = 5s)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.timeout = timeout;
    return request;
}

// The code of the failure, or nothing when a response came back.
std::optional<Code> failureOf(const HttpRequest& request, std::stop_token stop = {})
{
    try {
        // A new transport per call keeps one row's connection state out of the next. An exception
        // of another type is not caught here and fails the test.
        CurlTransport().data(request, stop);
        return std::nullopt;
    } catch (const TransportError& error) {
        return error.code();
    }
}

// The table stores a value of this type rather than a server, because a server has to be alive
// while the request runs. The switch in the test builds it at that point.
enum class Setup {
    DroppedMidReply,
    NotHttp,
    HangsUpSilently,
    NobodyListening,
    NotHttpScheme,
    BodyOverCap,
    HeaderLineOverLimit,
    LineBreakInField,
};

} // namespace

class TestCurlTransport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test slot.
    void initTestCase() { enterTestMode(); }

    void anyStatusComesBackWithItsBytes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("200 reply") << 200 << QByteArray(R"({"content":[]})");
        QTest::newRow("202 not yet claimed") << 202 << QByteArray("{}");
        QTest::newRow("404 empty") << 404 << QByteArray();
        // The body holds a UTF-8 dash as three raw bytes, so a conversion to another encoding on
        // the way back would show as a mismatch.
        QTest::newRow("500 with a body") << 500 << QByteArray("Internal error \xE2\x80\x94 try later");
        QTest::newRow("529 overloaded") << 529 << QByteArray(R"({"type":"error"})");
    }

    void anyStatusComesBackWithItsBytes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeServer server;
        server.enqueue("/v1/messages", FakeServer::Reply::text(status, body).header("Retry-After", "7"));
        // Error statuses must return here like a 200. If data threw for 404 or 500, the exception
        // would leave the slot and fail the row.
        const HttpResponse response = CurlTransport().data(post(server.url("/v1/messages"), "{}"));
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
        // The fallback text turns a missing field into an ordinary mismatch instead of a read from
        // an empty optional. Two spellings, both different from the one sent, show that lookup
        // ignores case.
        QCOMPARE(response.headers.value("retry-after").value_or("absent"), QByteArray("7"));
        QCOMPARE(response.headers.value("RETRY-AFTER").value_or("absent"), QByteArray("7"));
    }

    void requestArrivesAsSent()
    {
        FakeServer server;
        HttpRequest request = post(server.url("/v1/claude"), R"({"model":"m"})");
        request.headers.set("content-type", "text/plain");
        request.headers.set("Content-Type", "application/json"); // replaces, whatever the case
        request.headers.set("anthropic-version", "2023-06-01");
        request.headers.set("authorization", "Bearer access-1");
        CurlTransport().data(request);

        // Method and body stay unset to check the defaults: the log must show a GET with an empty
        // body.
        HttpRequest check;
        check.url = server.url("/latest.json");
        check.headers.set("User-Agent", "Quorvel-Mac");
        CurlTransport().data(check);

        const QList<FakeServer::Request> log = server.requests();
        // Both calls block until done, so the log is in call order. A wrong size ends the test
        // here, before log[0] and log[1] are indexed.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].method, QByteArray("POST"));
        QCOMPARE(log[0].path, QByteArray("/v1/claude"));
        QCOMPARE(log[0].body, QByteArray(R"({"model":"m"})"));
        QCOMPARE(log[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(log[0].header("Anthropic-Version"), QByteArray("2023-06-01"));
        QCOMPARE(log[0].header("authorization"), QByteArray("Bearer access-1"));
        // The first request set no User-Agent, so this one comes from the transport. The second
        // request shows that a caller's own value replaces it.
        QVERIFY(log[0].header("user-agent").startsWith("Quorvel/"));
        // libcurl can add "Expect: 100-continue" to a POST and then hold the body back while it
        // waits for the server's consent.
        QVERIFY(!log[0].hasHeader("expect"));
        QCOMPARE(log[1].method, QByteArray("GET"));
        QCOMPARE(log[1].body, QByteArray());
        QCOMPARE(log[1].header("user-agent"), QByteArray("Quorvel-Mac"));
    }

    void failuresWithoutAnHttpResponse_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Code>("expected");
        QTest::newRow("connection dropped mid-reply")
            << Setup::DroppedMidReply << Code::NetworkConnectionLost;
        QTest::newRow("peer that is not HTTP") << Setup::NotHttp << Code::BadServerResponse;
        QTest::newRow("peer hangs up without a word")
            << Setup::HangsUpSilently << Code::NetworkConnectionLost;
        QTest::newRow("nobody listening") << Setup::NobodyListening << Code::CannotConnectToHost;
        QTest::newRow("scheme other than HTTP") << Setup::NotHttpScheme << Code::BadURL;
        QTest::newRow("body over the cap") << Setup::BodyOverCap << Code::DataLengthExceedsMaximum;
        QTest::newRow("header line over the library's limit")
            << Setup::HeaderLineOverLimit << Code::DataLengthExceedsMaximum;
        QTest::newRow("line break in a field to send") << Setup::LineBreakInField << Code::Unknown;
    }

    void failuresWithoutAnHttpResponse()
    {
        QFETCH(Setup, setup);
        QFETCH(Code, expected);
        std::optional<Code> failure;
        // Each case declares its server in its own block, so the server outlives the call to
        // failureOf and is gone before the result is compared.
        switch (setup) {
        case Setup::DroppedMidReply: {
            FakeServer server;
            server.enqueue("/me", FakeServer::meReply().dropped());
            failure = failureOf(post(server.url("/me"), {}));
            break;
        }
        case Setup::NotHttp: {
            RawReplyServer server("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n");
            failure = failureOf(post(server.url(), "{}"));
            break;
        }
        case Setup::HangsUpSilently: {
            RawReplyServer server({});
            failure = failureOf(post(server.url(), "{}"));
            break;
        }
        case Setup::NobodyListening: {
            QUrl closed;
            {
                // The URL is taken from a server that is destroyed at the end of this inner block,
                // which leaves an address where nothing listens any more.
                FakeServer server;
                closed = server.url("/pair/start");
            }
            failure = failureOf(post(closed, "{}"));
            break;
        }
        case Setup::NotHttpScheme:
            failure = failureOf(post(QUrl("file:///etc/passwd"), {}));
            break;
        case Setup::BodyOverCap: {
            FakeServer server;
            // 70 * 1024 is 71680 bytes against a cap of 65536, so the reply is 6144 bytes too
            // long.
            server.enqueue("/latest.json", FakeServer::Reply::json(200, QByteArray(70 * 1024, 'x')));
            HttpRequest request;
            request.url = server.url("/latest.json");
            request.maxBodySize = 64 * 1024;
            failure = failureOf(request);
            break;
        }
        case Setup::HeaderLineOverLimit: {
            // Apart from the one field of 307200 padding bytes this is a well-formed reply with a
            // two-byte body, so the failure has to come from the header.
            RawReplyServer server("HTTP/1.1 200 OK\r\nX-Padding: " + QByteArray(300 * 1024, 'p') +
                                  "\r\nContent-Length: 2\r\n\r\n{}");
            failure = failureOf(post(server.url(), "{}"));
            break;
        }
        case Setup::LineBreakInField: {
            FakeServer server;
            HttpRequest request = post(server.url("/me"), {});
            // Sent as it stands, the CR LF would end the authorization field and start a second
            // one. The empty request log below shows that the call fails before anything reaches
            // the server.
            request.headers.set("authorization", "Bearer tok\r\nX-Injected: 1");
            failure = failureOf(request);
            QVERIFY(server.requests().isEmpty());
            break;
        }
        }
        QVERIFY(failure.has_value());
        QCOMPARE(*failure, expected);
    }

    void bodyAtTheCapIsAccepted()
    {
        FakeServer server;
        server.enqueue("/latest.json", FakeServer::Reply::json(200, QByteArray(64 * 1024, 'x')));
        HttpRequest request;
        request.url = server.url("/latest.json");
        // The cap is inclusive: exactly 65536 bytes pass. Together with the row for a body over
        // the cap, this pins the comparison.
        request.maxBodySize = 64 * 1024;
        QCOMPARE(CurlTransport().data(request).body.size(), 64 * 1024);
    }

    void cancellingEndsTheCallWithoutWaitingForTheServer()
    {
        FakeServer server;
        server.enqueue("/v1/messages", FakeServer::messagesReply("late").delayed(30s));
        std::stop_source stop;
        // data blocks, so it runs on a second thread while this one cancels. The lambda holds
        // references to server and stop. Both are declared before call, so the future is destroyed
        // first, and its destructor waits for the thread even when a check below returns early.
        auto call = std::async(std::launch::async, [&] {
            return failureOf(post(server.url("/v1/messages"), "{}", 60s), stop.get_token());
        });
        // The stop must hit a call in flight. Without this wait it could come before the request
        // is sent, which is the case alreadyCancelledSendsNothing covers.
        QVERIFY(server.waitForRequests("/v1/messages", 1, 5s));
        const auto cancelledAt = std::chrono::steady_clock::now();
        stop.request_stop();
        // The latency target lives in bench/transport; here it is enough that the stall is not waited out.
        QCOMPARE(call.wait_for(10s), std::future_status::ready);
        QVERIFY(std::chrono::steady_clock::now() - cancelledAt < 10s);
        QCOMPARE(call.get(), std::optional<Code>(Code::Cancelled));
    }

    void alreadyCancelledSendsNothing()
    {
        FakeServer server;
        std::stop_source stop;
        stop.request_stop();
        QCOMPARE(failureOf(post(server.url("/v1/messages"), "{}"), stop.get_token()),
                 std::optional<Code>(Code::Cancelled));
        QVERIFY(server.requests().isEmpty());
    }

    void stalledServerTripsTheIdleTimeout_data()
    {
        // Both rows stall for 20 s against an idle limit of 300 ms, once before any byte and once
        // between two pieces of the body.
        QTest::addColumn<FakeServer::Reply>("reply");
        QTest::newRow("silent before the status line") << FakeServer::messagesReply("late").delayed(20s);
        QTest::newRow("silent halfway through the body")
            << FakeServer::Reply::text(200, QByteArray(1000, 'x')).trickled(2, 20s);
    }

    void stalledServerTripsTheIdleTimeout()
    {
        QFETCH(FakeServer::Reply, reply);
        FakeServer server;
        server.enqueue("/v1/messages", reply);
        const auto started = std::chrono::steady_clock::now();
        QCOMPARE(failureOf(post(server.url("/v1/messages"), "{}", 300ms)),
                 std::optional<Code>(Code::TimedOut));
        // 15 s is less than the 20 s stall, so passing means the call did not wait for the server
        // to go on.
        QVERIFY(std::chrono::steady_clock::now() - started < 15s);
    }

    void tricklingReplyEndsAtTheWholeExchangeTimeout_data()
    {
        QTest::addColumn<bool>("headerTrickles");
        QTest::newRow("body, a piece every 100 ms") << false;
        QTest::newRow("status line and header fields, a byte every 100 ms") << true;
    }

    void tricklingReplyEndsAtTheWholeExchangeTimeout()
    {
        // Every piece comes well within the idle time-out: only the whole exchange's limit ends it.
        QFETCH(bool, headerTrickles);
        FakeServer server;
        server.enqueue("/latest.json",
                       FakeServer::Reply::text(200, QByteArray(100, 'y')).trickled(100, 100ms));
        // The head is over 200 bytes long, so at one byte per 100 ms it takes more than 20 s. The
        // body variant needs about 10 s for its 100 pieces.
        RawReplyServer slowHead("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Slow: " +
                                    QByteArray(200, 's') + "\r\nContent-Length: 2\r\n\r\nok",
                                100ms);
        HttpRequest request;
        request.url = headerTrickles ? slowHead.url() : server.url("/latest.json");
        // The idle limit is ten times the 100 ms gap and also longer than totalTimeout, so it
        // cannot be what ends the call first.
        request.timeout = 1s;
        request.totalTimeout = 700ms;
        const auto started = std::chrono::steady_clock::now();
        QCOMPARE(failureOf(request), std::optional<Code>(Code::TimedOut));
        const auto took = std::chrono::steady_clock::now() - started;
        // The lower bound leaves 50 ms of slack under the 700 ms limit and catches a call that
        // fails early. The upper bound is well below the time either reply needs to finish.
        QVERIFY(took >= 650ms);
        QVERIFY(took < 5s);
    }

    void replyThatKeepsMovingOutlastsTheTimeout()
    {
        // Five pieces 250 ms apart take a second in all, more than twice the time-out, yet the line is
        // never idle for that long.
        FakeServer server;
        const QByteArray body(500, 'y');
        server.enqueue("/latest.json", FakeServer::Reply::text(200, body).trickled(5, 250ms));
        HttpRequest request;
        request.url = server.url("/latest.json");
        // 700 ms lies above each 250 ms gap but below the full second. A limit applied to the
        // whole transfer would fail this test, while one that restarts with each piece passes.
        request.timeout = 700ms;
        QCOMPARE(CurlTransport().data(request).body, body);
    }
};

QTEST_GUILESS_MAIN(TestCurlTransport)
#include "TestCurlTransport.moc"
