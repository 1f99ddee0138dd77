/*
 * Checks that ProcessTransport, which fetches through a separate program, returns the same kinds
 * of result as a transport within the process: status and body on success, a TransportError code
 * on failure. Requests go to a local FakeServer, whose log shows what the child really sent.
 * failureOf also takes the program path, so a test can point it at one that does not exist. The
 * cancel test runs the call on a second thread and stops it once the server has seen the request.
 */
#include "platform/http/ProcessTransport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <future>

using namespace std::chrono_literals;
using Code = TransportError::Code;

namespace {

// The method is left at its default. Without a second argument the request carries no body cap.
HttpRequest get(const QUrl& url, std::optional<qint64> maxBodySize = {})
{
    HttpRequest request;
    request.url = url;
    request.timeout = 5s;
    request.maxBodySize = maxBodySize;
    return request;
}

std::optional<Code> failureOf(const HttpRequest& request,
                              const QString& program = ProcessTransport::defaultProgram(),
                              std::stop_token stop = {})
{
    try {
        ProcessTransport(program).data(request, stop);
        return std::nullopt;
    } catch (const TransportError& error) {
        return error.code();
    }
}

} // namespace

class TestProcessTransport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void statusAndBodyComeBackAsSent_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("manifest") << 200 << QByteArray(R"({"version":"2.0","build":9})");
        QTest::newRow("404 empty") << 404 << QByteArray();
        QTest::newRow("lines, NUL and UTF-8") << 500 << QByteArray("first\nsecond\r\n\0\xE2\x80\x94", 17);
    }

    void statusAndBodyComeBackAsSent()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeServer server;
        server.enqueue("/latest.json", FakeServer::Reply::text(status, body));
        HttpRequest request = get(server.url("/latest.json"));
        request.headers.set("User-Agent", "Quorvel-Mac");
        // Semicolon, quotes and $(true) all mean something to a shell. They must arrive unchanged,
        // so the value must not be split or expanded on its way to the child.
        request.headers.set("X-Odd", "a; b=\"c\" $(true)");
        const HttpResponse response = ProcessTransport().data(request);
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
        // value(0) gives a default-constructed Request when the log is empty, so a lost request
        // fails the comparisons below instead of indexing out of range.
        const FakeServer::Request sent = server.requests("/latest.json").value(0);
        QCOMPARE(sent.header("user-agent"), QByteArray("Quorvel-Mac"));
        QCOMPARE(sent.header("x-odd"), QByteArray("a; b=\"c\" $(true)"));
    }

    void failuresKeepTheirCode_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<Code>("expected");
        QTest::newRow("nobody listening") << "closed" << Code::CannotConnectToHost;
        QTest::newRow("body over the cap") << "over cap" << Code::DataLengthExceedsMaximum;
        QTest::newRow("a request with a body") << "post" << Code::Unknown;
        QTest::newRow("no fetch program") << "missing program" << Code::Unknown;
    }

    void failuresKeepTheirCode()
    {
        QFETCH(QString, what);
        QFETCH(Code, expected);
        FakeServer server;
        // The shared setup already is the "over cap" case, with 71680 bytes against a cap of
        // 65536, which is why that name has no branch below. Each other row changes one thing so
        // that its own failure comes first.
        server.enqueue("/latest.json", FakeServer::Reply::json(200, QByteArray(70 * 1024, 'x')));
        HttpRequest request = get(server.url("/latest.json"), 64 * 1024);
        QString program = ProcessTransport::defaultProgram();
        if (what == QLatin1String("closed")) {
            // This server is destroyed at the end of the branch, before failureOf runs, so its
            // address no longer answers.
            FakeServer gone;
            request.url = gone.url("/latest.json");
        } else if (what == QLatin1String("post")) {
            request.method = "POST";
            request.body = "{}";
        } else if (what == QLatin1String("missing program")) {
            program = QStringLiteral("/nonexistent/quorvel-fetch");
        }
        QCOMPARE(failureOf(request, program), std::optional<Code>(expected));
        // Unknown alone would not tell whether the POST went out. The empty log shows it was
        // refused before contact.
        if (what == QLatin1String("post"))
            QVERIFY(server.requests().isEmpty());
    }

    void cancellingEndsTheChild()
    {
        FakeServer server;
        server.enqueue("/latest.json", FakeServer::Reply::json(200, "{}").delayed(30s));
        std::stop_source stop;
        HttpRequest request = get(server.url("/latest.json"));
        // Replaces the 5 s set by get, which could run out during the waits below and report a
        // time-out instead of the cancellation.
        request.timeout = 60s;
        auto call = std::async(std::launch::async, [&] {
            return failureOf(request, ProcessTransport::defaultProgram(), stop.get_token());
        });
        // Once the request has arrived the child is known to be running, so the stop has to end a
        // live process and not just prevent its start.
        QVERIFY(server.waitForRequests("/latest.json", 1, 10s));
        stop.request_stop();
        // 10 s is well short of the server's 30 s delay, so a call that waits for the reply fails
        // here.
        QCOMPARE(call.wait_for(10s), std::future_status::ready);
        QCOMPARE(call.get(), std::optional<Code>(Code::Cancelled));
    }
};

QTEST_GUILESS_MAIN(TestProcessTransport)
#include "TestProcessTransport.moc"
