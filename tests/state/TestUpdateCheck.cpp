/*
 * Runs the update check and its repeating schedule against a fake HTTP server and compares the
 * offers that come out. A test queues a reply on an UpdateEndpoint, which points the code under
 * test at its server through an environment variable, and then calls check or starts an
 * UpdateSchedule that passes results to a MacAppState. The variable belongs to the whole process,
 * so two endpoints must not be alive at once. Replies are set before the check starts, and the
 * schedule tests stop the schedule and wait for its tasks before their local objects go away.
 */
#include "platform/http/CurlTransport.h"
#include "state/MacAppState.h"
#include "state/UpdateCheck.h"
#include "state/UpdateSchedule.h"
#include "tests/fakes/FakeServer.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using UpdateCheck::Latest;
using UpdateCheck::Result;

// Lets a Result be a column in the data tables, which store their values by Qt meta type.
Q_DECLARE_METATYPE(Result)

namespace {

const QByteArray kManifestPath = "/latest.json";

// A fake update endpoint that the code under test finds through the environment.
struct UpdateEndpoint {
    // As a member, the server exists before the constructor body asks for its address, and it is
    // destroyed only after the destructor body has unset the variable.
    FakeServer server;
    UpdateEndpoint() { qputenv("QUORVEL_UPDATE_URL", server.url().toEncoded()); }
    ~UpdateEndpoint() { qunsetenv("QUORVEL_UPDATE_URL"); }
};

const QString kDownload = QStringLiteral("https://downloads.example.com/Quorvel-2.0.zip");

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray manifest(qint64 build, const QString& url = kDownload, const QJsonObject& extra = {})
{
    // The extra members go in first, so version, build and url overwrite any of the same name.
    QJsonObject object = extra;
    object.insert(QStringLiteral("version"), QStringLiteral("2.0"));
    object.insert(QStringLiteral("build"), build);
    object.insert(QStringLiteral("url"), url);
    return json(object);
}

// A valid manifest grown to `size` bytes by a member the check ignores.
QByteArray paddedManifest(qint64 size)
{
    // Measures the manifest with an empty note, then adds one ASCII letter per absent byte. The
    // bare form is 93 bytes, so a size of 2000 takes 1907 letters. A size below the bare one
    // cannot be reached.
    const qint64 bare = manifest(42, kDownload, {{QStringLiteral("notes"), QString()}}).size();
    const QJsonObject notes{{QStringLiteral("notes"), QString(size - bare, u'x')}};
    return manifest(42, kDownload, notes);
}

// The counterpart of manifest: the version has to stay the same in both, or every row that expects
// an offer fails.
Result offer(qint64 build, const QString& url = kDownload)
{
    return {Latest{QStringLiteral("2.0"), build, QUrl(url)}, false};
}

// No offer and not cancelled. An up-to-date build, a bad manifest and a failed request all end in
// this value, so a row that expects it should have just one reason to be refused.
const Result kNone{};
const Result kCancelled{std::nullopt, true};

Result check(qint64 runningBuild, std::stop_token stop = {})
{
    return UpdateCheck::latest(*CurlTransport::shared(), runningBuild, stop);
}

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void reportsOnlyANewerReadableManifest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("runningBuild");
        QTest::addColumn<Result>("expected");

        QTest::newRow("newer build") << 200 << manifest(42) << qint64(41) << offer(42);
        QTest::newRow("same build") << 200 << manifest(41) << qint64(41) << kNone;
        QTest::newRow("older build") << 200 << manifest(40) << qint64(41) << kNone;
        // 0 is what buildNumber returns for text it can't read. Any positive build is then newer,
        // but build 0 is not, since the comparison is strict.
        QTest::newRow("unreadable running build, build 1") << 200 << manifest(1) << qint64(0) << offer(1);
        QTest::newRow("unreadable running build, build 0") << 200 << manifest(0) << qint64(0) << kNone;
        QTest::newRow("negative build") << 200 << manifest(-5) << qint64(-3) << kNone;
        QTest::newRow("other members ignored")
            << 200
            << manifest(42, kDownload,
                        {{QStringLiteral("notes"), QJsonObject{{QStringLiteral("a"), QJsonArray{1}}}}})
            << qint64(41) << offer(42);
        QTest::newRow("just under the size cap")
            << 200 << paddedManifest(UpdateCheck::kMaxManifestSize - 1) << qint64(41) << offer(42);

        // From here to the 500 row the body is a valid, newer manifest, so only the status can be
        // the cause of refusal. 203 and 204 are success codes too, yet they give no offer.
        QTest::newRow("304 with a manifest") << 304 << manifest(42) << qint64(41) << kNone;
        QTest::newRow("204 with a manifest") << 204 << manifest(42) << qint64(41) << kNone;
        QTest::newRow("203 with a manifest") << 203 << manifest(42) << qint64(41) << kNone;
        QTest::newRow("500") << 500 << manifest(42) << qint64(41) << kNone;
        // The padding leaves the JSON valid and the build newer, so this one is refused for its
        // size.
        QTest::newRow("1 MiB body") << 200 << paddedManifest(1024 * 1024) << qint64(41) << kNone;

        QTest::newRow("build as a string")
            << 200 << json({{"version", "2.0"}, {"build", "42"}, {"url", kDownload}}) << qint64(41) << kNone;
        // Cutting 42.5 down to 42 would make it newer than 41; the number has to be whole.
        QTest::newRow("fractional build")
            << 200 << json({{"version", "2.0"}, {"build", 42.5}, {"url", kDownload}}) << qint64(41) << kNone;
        // 1e30 is far above the largest qint64, about 9.2e18, so it has to be refused before any
        // conversion to an integer.
        QTest::newRow("build beyond 64 bits")
            << 200 << json({{"version", "2.0"}, {"build", 1e30}, {"url", kDownload}}) << qint64(41) << kNone;
        QTest::newRow("version as a number")
            << 200 << json({{"version", 2}, {"build", 42}, {"url", kDownload}}) << qint64(41) << kNone;
        QTest::newRow("missing url") << 200 << json({{"version", "2.0"}, {"build", 42}}) << qint64(41)
                                     << kNone;
        QTest::newRow("missing version")
            << 200 << json({{"build", 42}, {"url", kDownload}}) << qint64(41) << kNone;
        // This and the following url rows keep a newer build and a readable version, so the
        // address alone decides. An offer needs an absolute https address with a host.
        QTest::newRow("http url") << 200 << manifest(42, "http://downloads.example.com/q.zip") << qint64(41)
                                  << kNone;
        QTest::newRow("file url") << 200 << manifest(42, "file:///usr/bin/sh") << qint64(41) << kNone;
        QTest::newRow("javascript url") << 200 << manifest(42, "javascript:alert(1)") << qint64(41) << kNone;
        QTest::newRow("relative url") << 200 << manifest(42, "/download/q.zip") << qint64(41) << kNone;
        QTest::newRow("https without host") << 200 << manifest(42, "https:///q.zip") << qint64(41) << kNone;
        QTest::newRow("not an address")
            << 200 << manifest(42, "https://exa mple.com/q.zip") << qint64(41) << kNone;
        // The manifest inside is valid, but the top level has to be an object.
        QTest::newRow("array") << 200 << QByteArray("[" + manifest(42) + "]") << qint64(41) << kNone;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << qint64(41) << kNone;
        QTest::newRow("empty") << 200 << QByteArray() << qint64(41) << kNone;
    }

    void versionIsShownAsPlainShortText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("2.14.1 (beta 3)") << QStringLiteral("2.14.1 (beta 3)");
        // The line break, the override and the NUL are dropped and nothing takes their place, so
        // "2.0" and "exe." end up side by side. The ordinary space before the 9 stays.
        QTest::newRow("line break, NUL, right-to-left override")
            << QStringLiteral("2.0\n") + QChar(0x202E) + QStringLiteral("exe.") + QChar(0) +
                   QStringLiteral(" 9")
            << QStringLiteral("2.0exe. 9");
        QTest::newRow("isolates and zero-width marks")
            << QString::fromUtf16(u"\u2066\u200F2.1\u200B\u2069") << QStringLiteral("2.1");
        // The last character takes two UTF-16 units. A filter that judged each unit alone would
        // see two surrogates and could drop or split it.
        QTest::newRow("letters beyond the basic plane kept")
            << QString::fromUtf16(u"3.0 \U0001F680") << QString::fromUtf16(u"3.0 \U0001F680");
        // The result is 32 characters long, 31 kept and one ellipsis. The manifest itself has to
        // fit under the size cap, so a cap lowered to 60,000 bytes would make this row fail for
        // want of an offer.
        QTest::newRow("60,000 characters") << QString(60000, u'9') << QString(31, u'9') + QChar(0x2026);
    }

    void versionIsShownAsPlainShortText()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        UpdateEndpoint endpoint;
        endpoint.server.enqueue(
            kManifestPath,
            FakeServer::Reply::json(200, json({{"version", version}, {"build", 42}, {"url", kDownload}})));
        const Result result = check(41);
        // QVERIFY leaves the slot on failure, so the next line never reads through an empty
        // optional.
        QVERIFY(result.latest);
        QCOMPARE(result.latest->version, shown);
    }

    void reportsOnlyANewerReadableManifest()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, runningBuild);
        QFETCH(Result, expected);
        UpdateEndpoint endpoint;
        endpoint.server.enqueue(kManifestPath, FakeServer::Reply::json(status, body));
        QCOMPARE(check(runningBuild), expected);
        // One request per check: a refused reply, such as the 500, is not followed by a retry.
        QCOMPARE(endpoint.server.requests(kManifestPath).size(), 1);
    }

    void requestCarriesOnlyItsOwnHeaders_data()
    {
        QTest::addColumn<QByteArray>("name");
        // An empty optional means that the header must be absent, which differs from a header with
        // an empty value.
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::newRow("user agent") << QByteArray("user-agent") << std::optional<QByteArray>("Quorvel-Mac");
        QTest::newRow("no authorization") << QByteArray("authorization") << std::optional<QByteArray>();
        QTest::newRow("no cookie") << QByteArray("cookie") << std::optional<QByteArray>();
        QTest::newRow("no cache validator") << QByteArray("if-none-match") << std::optional<QByteArray>();
        QTest::newRow("no date validator") << QByteArray("if-modified-since") << std::optional<QByteArray>();
        QTest::newRow("no body type") << QByteArray("content-type") << std::optional<QByteArray>();
        QTest::newRow("no body length") << QByteArray("content-length") << std::optional<QByteArray>();
        QTest::newRow("no chunked body") << QByteArray("transfer-encoding") << std::optional<QByteArray>();
    }

    void requestCarriesOnlyItsOwnHeaders()
    {
        QFETCH(QByteArray, name);
        QFETCH(std::optional<QByteArray>, value);
        UpdateEndpoint endpoint;
        endpoint.server.enqueue(kManifestPath, FakeServer::Reply::json(200, manifest(42)));
        // The result is ignored, as only the request matters here. With no arguments, this covers
        // the request made when the caller chooses neither transport nor build.
        UpdateCheck::latest();

        const QList<FakeServer::Request> requests = endpoint.server.requests();
        QCOMPARE(requests.size(), 1);
        const FakeServer::Request& request = requests.first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kManifestPath);
        QVERIFY(request.query.isEmpty());
        QVERIFY(request.body.isEmpty());
        // Presence is compared first, so the value below is read only for a header that is
        // expected and was sent.
        QCOMPARE(request.hasHeader(name), value.has_value());
        if (value)
            QCOMPARE(request.header(name), *value);
    }

    void manifestLivesUnderTheBaseAddress_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QByteArray>("requestPath");
        QTest::newRow("bare host") << "" << QByteArray("/latest.json");
        // Both spellings of the root give one slash before the file name, not "//latest.json"; the
        // channel rows check the same for a longer path.
        QTest::newRow("trailing slash") << "/" << QByteArray("/latest.json");
        QTest::newRow("channel") << "/channel/stable" << QByteArray("/channel/stable/latest.json");
        QTest::newRow("channel with slash")
            << "/channel/stable/" << QByteArray("/channel/stable/latest.json");
    }

    void manifestLivesUnderTheBaseAddress()
    {
        QFETCH(QString, basePath);
        QFETCH(QByteArray, requestPath);
        UpdateEndpoint endpoint;
        // Replaces the address set by the endpoint's constructor, so it has to come after it. The
        // endpoint's destructor still clears the variable.
        qputenv("QUORVEL_UPDATE_URL", endpoint.server.url(basePath).toEncoded());
        endpoint.server.enqueue(requestPath, FakeServer::Reply::json(200, manifest(42)));
        QCOMPARE(check(41), offer(42));
        QCOMPARE(endpoint.server.requests(requestPath).size(), 1);
    }

    void unusableEndpointGivesNoOffer_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::newRow("not an address") << QByteArray("::not an address");
        QTest::newRow("no host") << QByteArray("https://");
        QTest::newRow("relative") << QByteArray("updates/quorvel");
        QTest::newRow("unsupported scheme") << QByteArray("ftp://127.0.0.1/");
        // A well-formed address whose connection is refused, unlike the rows above, which already
        // fail as addresses.
        QTest::newRow("nobody listening") << QByteArray("http://127.0.0.1:1");
    }

    void unusableEndpointGivesNoOffer()
    {
        QFETCH(QByteArray, base);
        qputenv("QUORVEL_UPDATE_URL", base);
        // With a running build of 0, any manifest with a positive build would count as newer, so
        // an accidental answer would show up as an offer. The comparison also requires that a
        // failure is not reported as cancelled.
        QCOMPARE(check(0), kNone);
        qunsetenv("QUORVEL_UPDATE_URL");
    }

    void stoppedCheckIsReportedAsCancelled_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("stopped before it starts") << true;
        QTest::newRow("stopped while the server stalls") << false;
    }

    void stoppedCheckIsReportedAsCancelled()
    {
        QFETCH(bool, stopFirst);
        UpdateEndpoint endpoint;
        // The reply comes 30 s later, well after the 10 s wait below, so a result in time can't
        // come from the manifest. It would be an offer in any case, and a check that runs out of
        // time gives kNone rather than kCancelled.
        endpoint.server.enqueue(kManifestPath, FakeServer::Reply::json(200, manifest(42)).delayed(30s));
        std::stop_source stop;
        if (stopFirst)
            stop.request_stop();
        // The check blocks its thread, so it runs on another one while this thread requests the
        // stop. The future is declared after the endpoint and its destructor waits for the check,
        // so the server outlives the check even when an assertion leaves the slot early.
        auto result = std::async(std::launch::async, [token = stop.get_token()] { return check(41, token); });
        if (!stopFirst) {
            // Waits until the request has arrived. A stop sent sooner could land before the check
            // begins and repeat the first row.
            QVERIFY(endpoint.server.waitForRequests(kManifestPath, 1, 5s));
            stop.request_stop();
        }
        QCOMPARE(result.wait_for(10s), std::future_status::ready);
        QCOMPARE(result.get(), kCancelled);
    }

    void buildNumberIsDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("build");
        QTest::newRow("plain") << "41" << qint64(41);
        QTest::newRow("leading zeros") << "007" << qint64(7);
        QTest::newRow("plus") << "+7" << qint64(7);
        QTest::newRow("minus") << "-3" << qint64(-3);
        QTest::newRow("largest") << "9223372036854775807" << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << "-9223372036854775808" << std::numeric_limits<qint64>::min();
        // One above the largest qint64. The result is 0, neither the wrapped negative number nor
        // the nearest limit.
        QTest::newRow("overflow") << "9223372036854775808" << qint64(0);
        // The whole text has to be a number; reading just the leading digits would give 1 here and
        // 41 for "41a".
        QTest::newRow("points") << "1.2.3" << qint64(0);
        QTest::newRow("trailing space") << "7 " << qint64(0);
        QTest::newRow("leading space") << " 7" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("sign only") << "+" << qint64(0);
        QTest::newRow("two signs") << "+-7" << qint64(0);
        QTest::newRow("letters") << "41a" << qint64(0);
        // Unicode counts these as decimal digits, so a test based on QChar::isDigit would accept
        // them.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\xD9\xA4\xD9\xA1") << qint64(0);
    }

    void buildNumberIsDecimal()
    {
        QFETCH(QString, text);
        QFETCH(qint64, build);
        QCOMPARE(UpdateCheck::buildNumber(text), build);
    }

    void tricklingManifestEndsAtTheCheckTimeout()
    {
        // A piece every 100 ms keeps the line busy past the whole check's limit: no offer, and soon.
        UpdateEndpoint endpoint;
        // The manifest is valid and newer than 41, so if the body were read to its end there would
        // be an offer. A limit on idle time alone would not stop it, since data keeps coming.
        endpoint.server.enqueue(kManifestPath,
                                FakeServer::Reply::json(200, paddedManifest(2000)).trickled(100, 100ms));
        const auto started = std::chrono::steady_clock::now();
        QCOMPARE(UpdateCheck::latest(*CurlTransport::shared(), 41, {}, 700ms), kNone);
        // Far above the 700 ms limit, to leave room for a slow machine.
        QVERIFY(std::chrono::steady_clock::now() - started < 5s);
    }

    void scheduleGoesOnWhateverACheckComesTo_data()
    {
        QTest::addColumn<QString>("firstCheck");
        QTest::newRow("hangs, ignoring its stop") << "hangs";
        QTest::newRow("throws") << "throws";
        QTest::newRow("fails") << "fails";
    }

    void scheduleGoesOnWhateverACheckComesTo()
    {
        QFETCH(QString, firstCheck);
        MacAppState state;
        const Result newer = offer(42);
        // The check runs outside the test's thread, so both values are atomic. They are declared
        // before the schedule and captured by reference, and have to live until its last task has
        // ended.
        std::atomic<int> started{0};
        std::atomic<bool> release{false};
        UpdateSchedule schedule(&state, 50ms);
        // Four times the interval. In the "hangs" row the first check never looks at its stop
        // token, so the schedule has to give up on it and start another.
        schedule.setGiveUpAfter(200ms);
        schedule.setCheck([&, firstCheck](std::stop_token) -> Result {
            // The increment returns the old value: the first call sees 0 and goes on to the row's
            // behaviour, and each later call returns the offer at once.
            if (started++ > 0)
                return newer;
            if (firstCheck == u"hangs") {
                while (!release)
                    std::this_thread::sleep_for(5ms);
                return newer;
            }
            if (firstCheck == u"throws")
                throw std::runtime_error("check failed unexpectedly");
            return kNone;
        });
        schedule.start();
        QTRY_COMPARE(state.update(), newer.latest);
        // Shows that the offer came from a later check. The hanging one would return the same
        // offer, but not before release is set.
        QVERIFY(started >= 2);
        schedule.stop();
        // Has to come before the wait: the hanging check loops until it sees this flag, and would
        // otherwise use up the 10 s. The wait then keeps the captured locals alive until that
        // check has returned.
        release = true;
        QVERIFY(Task::waitForAll(10s));
    }

    void scheduleChecksAgainAfterEachInterval()
    {
        UpdateEndpoint endpoint;
        // Relative to the build this test runs as, so the manifest stays newer whatever that
        // number is.
        const qint64 newer = UpdateCheck::runningBuild() + 1;
        endpoint.server.setDefault(kManifestPath, FakeServer::Reply::json(200, manifest(newer)));
        MacAppState state;
        UpdateSchedule schedule(&state, 50ms);
        schedule.start();
        QTRY_COMPARE(state.update(), offer(newer).latest);
        // The offer is already in place after the first good reply; further requests show that the
        // schedule goes on after a success.
        QTRY_VERIFY(endpoint.server.requests(kManifestPath).size() >= 3);

        // A later check that fails takes the offer back.
        endpoint.server.setDefault(kManifestPath, FakeServer::Reply::json(500, manifest(newer)));
        QTRY_VERIFY(!state.update());
        // Stopping comes before the wait, since a running schedule would start a new check every
        // 50 ms.
        schedule.stop();
        QVERIFY(Task::waitForAll(10s));
    }

    void interruptedCheckKeepsTheOffer_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stopped") << false;
        QTest::newRow("destroyed") << true;
    }

    void interruptedCheckKeepsTheOffer()
    {
        QFETCH(bool, destroy);
        UpdateEndpoint endpoint;
        // Build 0 is never newer, so this reply would clear the offer if it were applied, as would
        // a failed check. The delay keeps the check under way while the schedule is interrupted.
        endpoint.server.enqueue(kManifestPath, FakeServer::Reply::json(200, manifest(0)).delayed(30s));
        MacAppState state;
        const std::optional<Latest> shown = offer(UpdateCheck::runningBuild() + 1).latest;
        state.setUpdate(shown);
        // Created after setUpdate, so the change made by the test itself is not counted.
        QSignalSpy changes(&state, &MacAppState::updateChanged);

        // Held by pointer so that the "destroyed" row can end the schedule's life in the middle of
        // a check.
        auto schedule = std::make_unique<UpdateSchedule>(&state, 20ms);
        schedule->start();
        QVERIFY(endpoint.server.waitForRequests(kManifestPath, 1, 5s));
        if (destroy)
            schedule.reset();
        else
            schedule->stop();
        QVERIFY(Task::waitForAll(10s));
        // Runs the event loop, so that a result already queued for this thread would be delivered
        // before the assertions. 100 ms is also five intervals, enough for a schedule that had not
        // stopped to send a second request.
        QTest::qWait(100);

        QCOMPARE(changes.count(), 0);
        QCOMPARE(state.update(), shown);
        QCOMPARE(endpoint.server.requests(kManifestPath).size(), 1);
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "TestUpdateCheck.moc"
