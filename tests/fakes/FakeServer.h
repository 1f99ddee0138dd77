#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

// A plain-HTTP server on 127.0.0.1 (an ephemeral port) that plays the assistant provider
// ("/v1/messages"), the account server ("/auth/refresh", "/pair/start", "/pair/poll", "/me",
// "/v1/claude") and anything else (for example "/latest.json") with scripted replies, and logs
// every request it receives. Construct it, point the code under test at url(), script, run, then
// inspect requests(). The destructor stops it, also while replies are stalled.
//
//     FakeServer server;
//     qputenv("QUORVEL_SERVER_URL", server.url().toEncoded());
//     server.enqueue("/v1/claude", FakeServer::Reply::json(503, "{}").header("retry-after", "0"));
//     server.enqueue("/v1/claude", FakeServer::messagesReply(R"({"items":[]})"));
//     ... run the client ...
//     QCOMPARE(server.requests("/v1/claude").size(), 2);
//     QCOMPARE(server.requests().last().header("authorization"), "Bearer access-1");
//
// How a reply is chosen for a request to a path (the query string is not part of the path):
//   1. the oldest reply enqueue()d for that path, which is used up;
//   2. else the reply setDefault() gave that path, used again and again;
//   3. else the built-in behaviour: "/pair/start" answers pairStartReply(); "/pair/poll" answers
//      202 "{}" until claimPairing() and then the claim (every later poll too); any other path
//      answers 404 {"error":"not_found"}.
// Methods are not told apart: GET, POST, PUT, PATCH and DELETE all take the same road.
// All members are thread-safe.
class FakeServer {
public:
    using Clock = std::chrono::steady_clock;
    using Field = QPair<QByteArray, QByteArray>;

    struct Reply {
        int status = 200;
        QList<Field> headers;
        QByteArray body;
        std::chrono::milliseconds delay{0};         // a stalled server: nothing at all is sent meanwhile
        int pieces = 1;                             // the body in this many writes ...
        std::chrono::milliseconds pieceInterval{0}; // ... with this pause before each but the first
        bool drop = false; // send the status line and headers, then close before the body

        static Reply json(int status, const QByteArray& body);
        static Reply text(int status, const QByteArray& body);
        Reply& header(const QByteArray& name, const QByteArray& value);
        Reply& delayed(std::chrono::milliseconds wait);
        Reply& trickled(int count, std::chrono::milliseconds interval);
        Reply& dropped();
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray query; // without "?"
        QList<Field> headers;
        QByteArray body;
        Clock::time_point receivedAt; // when the request was complete

        // First header of that name, compared case-insensitively; empty when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>", or with `path` appended.
    QUrl url(const QString& path = {}) const;

    void enqueue(const QByteArray& path, Reply reply);
    void setDefault(const QByteArray& path, Reply reply);
    void clearDefault(const QByteArray& path);

    // Plays the phone claiming the pairing code: "/pair/poll" answers `claim` (claimReply() when
    // not given) from now on.
    void claimPairing();
    void claimPairing(Reply claim);

    // Requests in the order they arrived; all of them, or those to one path.
    QList<Request> requests(const QByteArray& path = {}) const;
    // Waits (on the monotonic clock) until `count` requests to `path` (any path when empty) arrived.
    bool waitForRequests(const QByteArray& path, int count, std::chrono::milliseconds timeout) const;
    void clearRequests();

    // Canned replies of the two protocols.
    // 200 {"content":[{"type":"text","text":…}],"model":…,"stop_reason":…} (stop_reason null when empty).
    static Reply messagesReply(const QString& text, const QString& stopReason = QStringLiteral("end_turn"),
                               const QString& model = QStringLiteral("claude-sonnet-5-5"));
    // The provider's error form: {"type":"error","error":{"type":…,"message":…}}.
    static Reply providerError(int status, const QString& type, const QString& message);
    // The account server's error form: {"error": code}.
    static Reply serverError(int status, const QString& code);
    // "/auth/refresh": 200 {"accessToken":…,"expiresIn":…}.
    static Reply refreshReply(const QString& accessToken = QStringLiteral("access-2"),
                              double expiresIn = 3600);
    // "/pair/start": 200 {"code":…,"pollSecret":…,"expiresIn":…}.
    static Reply pairStartReply(const QString& code = QStringLiteral("K7Q2XP"),
                                const QString& pollSecret = QStringLiteral("poll-secret"),
                                double expiresIn = 600);
    // "/pair/poll" once claimed: 200 {"accessToken":…,"refreshToken":…,"expiresIn":…}.
    static Reply claimReply(const QString& accessToken = QStringLiteral("access-1"),
                            const QString& refreshToken = QStringLiteral("refresh-1"),
                            double expiresIn = 3600);
    // "/me": 200 with a complete account record of that role.
    static Reply meReply(const QString& role = QStringLiteral("member"));

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Tests pass replies through QtTest data tables.
Q_DECLARE_METATYPE(FakeServer::Reply)
