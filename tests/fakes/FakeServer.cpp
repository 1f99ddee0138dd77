/*
 * Answers HTTP requests on the loopback address with scripted replies and keeps a log of them. The
 * constructor binds a port, starts the listener thread and returns once its loop runs; from then
 * on each request goes through Private::handle(), which logs it, wakes waiting tests, picks a
 * reply and sends it whole, in pieces or cut off. Test thread and server threads share the script
 * and the log under one mutex, which is not held while a reply is stalled. One condition variable
 * announces both new requests and shutdown, so its waiters test a condition of their own. The
 * static functions at the end only build replies and take no lock.
 */
#include "tests/fakes/FakeServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <mutex>
#include <thread>

// The mutex guards the members declared after it. The port needs no lock: it is written before the
// listener thread starts and only read afterwards.
struct FakeServer::Private {
    httplib::Server server;
    std::thread listener;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    // A path's entry stays in the hash after its last reply is used up, so a lookup has to test
    // for an empty queue as well as for a missing key.
    QHash<QByteArray, std::deque<Reply>> queued;
    QHash<QByteArray, Reply> defaults;
    std::optional<Reply> claim;
    QList<Request> log;

    // Takes the mutex itself, so a caller must not hold it. The reply is returned by value, which
    // lets a long delay run without the lock. With one 503 queued and a 200 as default, the first
    // request gets 503 and later ones 200.
    Reply replyFor(const QByteArray& path)
    {
        std::lock_guard lock(mutex);
        if (auto it = queued.find(path); it != queued.end() && !it->empty()) {
            Reply reply = std::move(it->front());
            it->pop_front();
            return reply;
        }
        if (auto it = defaults.constFind(path); it != defaults.constEnd())
            return *it;
        // The built-in answers come last, so a test can replace them with enqueue() or
        // setDefault() for the same path.
        if (path == "/pair/start")
            return pairStartReply();
        if (path == "/pair/poll")
            return claim ? *claim : Reply::json(202, "{}");
        return serverError(404, QStringLiteral("not_found"));
    }

    // False when the server is shutting down.
    bool pause(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex);
        // wait_for() returns the value of the condition: true if stopping was set, false if the
        // time ran out. The condition also keeps the wake-ups sent for each new request from
        // ending a pause early.
        return !changed.wait_for(lock, wait, [this] { return stopping; });
    }

    // Runs on a thread of the server. The request is logged before a reply is chosen or delayed,
    // so waitForRequests() can return while the client is still waiting for its answer.
    void handle(const httplib::Request& incoming, httplib::Response& outgoing)
    {
        Request request;
        request.method = QByteArray::fromStdString(incoming.method);
        request.path = QByteArray::fromStdString(incoming.path);
        // The query is cut from the raw target: "/a?x=1" gives "x=1". Without a question mark it
        // stays empty.
        if (const auto mark = incoming.target.find('?'); mark != std::string::npos)
            request.query = QByteArray::fromStdString(incoming.target.substr(mark + 1));
        for (const auto& [name, value] : incoming.headers)
            request.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        request.body = QByteArray::fromStdString(incoming.body);
        request.receivedAt = Clock::now();
        {
            // This scope must end before replyFor(), which locks the same mutex; holding on to it
            // would deadlock.
            std::lock_guard lock(mutex);
            log.append(request);
        }
        changed.notify_all();

        const Reply reply = replyFor(request.path);
        if (reply.delay.count() > 0 && !pause(reply.delay))
            return;

        outgoing.status = reply.status;
        // The calls that set the body take the content type as an argument, so it is kept apart
        // from the other headers. If a reply names it more than once, the last one counts.
        std::string contentType = "application/octet-stream";
        for (const Field& field : reply.headers) {
            if (field.first.compare("content-type", Qt::CaseInsensitive) == 0)
                contentType = field.second.toStdString();
            else
                outgoing.set_header(field.first.toStdString(), field.second.toStdString());
        }
        const std::string body = reply.body.toStdString();
        // Tested before the pieces, so a dropped reply is never trickled. The added 64 keeps the
        // promised length above what is sent even for an empty body; "{}" promises 66 bytes.
        if (reply.drop) {
            // The promised length never arrives: the client sees the connection close mid-reply.
            outgoing.set_content_provider(body.size() + 64, contentType,
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
        } else if (reply.pieces > 1 && !body.empty()) {
            // Rounded up, so that no more than the asked number of writes is needed: 10 bytes in 4
            // pieces go out as 3, 3, 3 and 1. Short bodies may take fewer writes: 5 bytes in 4
            // pieces go as 2, 2 and 1.
            const size_t pieceSize = (body.size() + size_t(reply.pieces) - 1) / size_t(reply.pieces);
            // The provider is called after handle() has returned, so body and interval are
            // captured as copies. Private itself outlives it, since the destructor joins the
            // listener first.
            outgoing.set_content_provider(body.size(), contentType,
                                          [this, body, pieceSize, interval = reply.pieceInterval](
                                              size_t offset, size_t, httplib::DataSink& sink) {
                                              // Offset 0 is the first piece, which goes out
                                              // without a pause. Returning false at shutdown
                                              // aborts the transfer.
                                              if (offset > 0 && !pause(interval))
                                                  return false;
                                              const size_t length = std::min(pieceSize, body.size() - offset);
                                              return sink.write(body.data() + offset, length);
                                          });
        } else {
            outgoing.set_content(body, contentType);
        }
    }
};

FakeServer::Reply FakeServer::Reply::json(int status, const QByteArray& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(Field("content-type", "application/json"));
    return reply;
}

FakeServer::Reply FakeServer::Reply::text(int status, const QByteArray& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(Field("content-type", "text/plain; charset=utf-8"));
    return reply;
}

// Adds and never replaces, and returns the same reply so that calls can be chained. A content type
// given after json() or text() still takes effect, because handle() uses the last one.
FakeServer::Reply& FakeServer::Reply::header(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

FakeServer::Reply& FakeServer::Reply::delayed(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

FakeServer::Reply& FakeServer::Reply::trickled(int count, std::chrono::milliseconds interval)
{
    // Zero or a negative count becomes 1, which handle() sends in one go without using the
    // interval.
    pieces = std::max(1, count);
    pieceInterval = interval;
    return *this;
}

FakeServer::Reply& FakeServer::Reply::dropped()
{
    drop = true;
    return *this;
}

QByteArray FakeServer::Request::header(const QByteArray& name) const
{
    for (const Field& field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    // An absent header and one with an empty value look the same here; hasHeader() tells them
    // apart.
    return {};
}

bool FakeServer::Request::hasHeader(const QByteArray& name) const
{
    for (const Field& field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FakeServer::FakeServer() : d(std::make_unique<Private>())
{
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        d->handle(request, response);
    };
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.Put(".*", handler);
    d->server.Patch(".*", handler);
    d->server.Delete(".*", handler);
    // One consequence for tests: a client needs a new connection for each request.
    d->server.set_keep_alive_max_count(1); // one request per connection: shutdown never waits on idle sockets
    // Binding happens here and not on the listener thread, so the port is known and a failure is
    // noticed before anything else starts.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        qFatal("FakeServer: cannot listen on 127.0.0.1");
    d->listener = std::thread([this] { d->server.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave the listener blocked for ever.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer()
{
    {
        // The order matters: stopping is set under the lock, so a pause about to sleep cannot miss
        // it, and the wake-up follows. Stalled handlers then give up at once, and join() need not
        // sit out their delays.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->changed.notify_all();
    d->server.stop();
    d->listener.join();
}

int FakeServer::port() const
{
    return d->port;
}

QUrl FakeServer::url(const QString& path) const
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
    // "me" and "/me" give the same address. A question mark in the argument would become part of
    // the path, so a query has to be set on the returned URL.
    if (!path.isEmpty())
        url.setPath(path.startsWith(u'/') ? path : u'/' + path);
    return url;
}

void FakeServer::enqueue(const QByteArray& path, Reply reply)
{
    std::lock_guard lock(d->mutex);
    d->queued[path].push_back(std::move(reply));
}

void FakeServer::setDefault(const QByteArray& path, Reply reply)
{
    std::lock_guard lock(d->mutex);
    d->defaults.insert(path, std::move(reply));
}

void FakeServer::clearDefault(const QByteArray& path)
{
    std::lock_guard lock(d->mutex);
    // Queued replies for the path stay; once they are used up, the built-in answer applies again.
    d->defaults.remove(path);
}

void FakeServer::claimPairing()
{
    // Takes no lock here, because the overload it calls locks the mutex, which cannot be taken
    // twice by one thread.
    claimPairing(claimReply());
}

void FakeServer::claimPairing(Reply claim)
{
    std::lock_guard lock(d->mutex);
    d->claim = std::move(claim);
}

// Returns copies made under the lock, so the caller can go through them while new requests are
// being logged.
QList<FakeServer::Request> FakeServer::requests(const QByteArray& path) const
{
    std::lock_guard lock(d->mutex);
    if (path.isEmpty())
        return d->log;
    QList<Request> matching;
    for (const Request& request : d->log) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

bool FakeServer::waitForRequests(const QByteArray& path, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(d->mutex);
    // Counts what is in the log, including requests that came before the call: with two already
    // there, a count of 3 waits for one more. A count already reached returns true at once;
    // running out of time returns false.
    return d->changed.wait_for(lock, timeout, [&] {
        if (path.isEmpty())
            return d->log.size() >= count;
        return std::count_if(d->log.cbegin(), d->log.cend(),
                             [&](const Request& r) { return r.path == path; }) >= count;
    });
}

void FakeServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    // Only the log is emptied; queued replies, defaults and the claim stay in force.
    d->log.clear();
}

namespace {

FakeServer::Reply jsonReply(int status, const QJsonObject& object)
{
    return FakeServer::Reply::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

FakeServer::Reply FakeServer::messagesReply(const QString& text, const QString& stopReason,
                                            const QString& model)
{
    // An empty stop reason is sent as a JSON null, so the key is present either way.
    return jsonReply(200, {
                              {"id", "msg_fake"},
                              {"type", "message"},
                              {"role", "assistant"},
                              {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}},
                              {"model", model},
                              {"stop_reason", stopReason.isEmpty() ? QJsonValue() : QJsonValue(stopReason)},
                          });
}

FakeServer::Reply FakeServer::providerError(int status, const QString& type, const QString& message)
{
    return jsonReply(status,
                     {{"type", "error"}, {"error", QJsonObject{{"type", type}, {"message", message}}}});
}

FakeServer::Reply FakeServer::serverError(int status, const QString& code)
{
    return jsonReply(status, {{"error", code}});
}

FakeServer::Reply FakeServer::refreshReply(const QString& accessToken, double expiresIn)
{
    return jsonReply(200, {{"accessToken", accessToken}, {"expiresIn", expiresIn}});
}

FakeServer::Reply FakeServer::pairStartReply(const QString& code, const QString& pollSecret, double expiresIn)
{
    return jsonReply(200, {{"code", code}, {"pollSecret", pollSecret}, {"expiresIn", expiresIn}});
}

FakeServer::Reply FakeServer::claimReply(const QString& accessToken, const QString& refreshToken,
                                         double expiresIn)
{
    return jsonReply(
        200, {{"accessToken", accessToken}, {"refreshToken", refreshToken}, {"expiresIn", expiresIn}});
}

FakeServer::Reply FakeServer::meReply(const QString& role)
{
    return jsonReply(
        200,
        {
            {"id", "user-1"},
            {"name", "Test Person"},
            {"role", role},
            {"status", "active"},
            {"month", "2026-01"},
            {"resets", "2026-02-01"},
            {"usage",
             QJsonObject{{"costPence", 120.5}, {"budgetPence", 2000}, {"requests", 12}, {"sessions", 3}}},
        });
}
