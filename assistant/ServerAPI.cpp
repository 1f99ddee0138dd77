#include "assistant/ServerAPI.h"

#include "assistant/AccountNotifications.h"
#include "assistant/ServiceRequest.h"
#include "assistant/ServiceUrls.h"
#include "platform/core/ShownText.h"
#include "platform/http/CurlTransport.h"
#include "platform/json/JsonCoding.h"
#include "platform/json/JsonScan.h"
#include "platform/log/Log.h"
#include "platform/tasks/Task.h"

#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kAccountReplyLimit = ServerAPI::kAccountReplyLimit;
// A pairing code is read off the screen and typed on the phone: a few letters and digits. Anything
// else, a megabyte of text say, is no code, and would only stall the sheet that shows it.
constexpr qsizetype kMaxCodeLength = 32;
// Poll secrets are a few dozen characters; this one is only ever sent back.
constexpr qsizetype kMaxPollSecretLength = 1024;
// A token is renewed once it has this long or less to live.
constexpr qint64 kRefreshMarginMs = 60'000;
// Far beyond any token's lifetime; keeps the expiry encodable in the stored session.
constexpr double kMaxExpiresIn = 1e9;

QByteArray encodeBody(const QJsonObject& members)
{
    return JsonCoding::encode(members);
}

QByteArray bearer(const QString& token)
{
    return "Bearer " + token.toUtf8();
}

// A token goes into a header line as it stands, so one that is empty, absurdly long or carries control
// characters (a line break would start a header of the server's choosing) is not stored. A huge one
// would also be sent, and refused, with every call until it expired.
QString checkedToken(const JsonReader& reply, const QString& key)
{
    const QString token = reply.string(key);
    if (!ServerSession::isUsableToken(token))
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, key,
                                QStringLiteral("not a usable token"));
    return token;
}

QDateTime checkedExpiry(const JsonReader& reply, const QDateTime& now)
{
    const double expiresIn = reply.number(QStringLiteral("expiresIn"));
    if (!std::isfinite(expiresIn) || std::abs(expiresIn) > kMaxExpiresIn)
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, QStringLiteral("expiresIn"),
                                QStringLiteral("not a usable number of seconds"));
    return now.addMSecs(std::llround(expiresIn * 1000.0));
}

// A reply whose status the operation does not expect, with the server's error code when it gave one.
[[noreturn]] void failWithUnexpectedStatus(const HttpResponse& reply)
{
    throw ServerError::http(reply.status,
                            ServerAPI::errorCode(reply.body).value_or(QStringLiteral("unknown")));
}

// Stops waiting (with a cancellation) when `stop` is requested; the work behind the future goes on.
ServerSession waitFor(const std::shared_future<ServerSession>& future, const std::stop_token& stop)
{
    while (future.wait_for(10ms) != std::future_status::ready) {
        if (stop.stop_requested())
            throw TransportError(TransportError::Code::Cancelled);
    }
    return future.get();
}

} // namespace

struct ServerAPI::Private {
    QUrl baseURL;
    std::shared_ptr<const HttpTransport> transport;
    SessionStore store;
    Clock now;
    // Stops a refresh that no caller waits for any more once the client is gone.
    std::stop_source shutdown;
    std::atomic<std::chrono::milliseconds> accountTimeout{ServerAPI::kAccountTimeout};

    // Guards `refreshing` and `completedRefreshes`; never held while waiting for the network.
    std::mutex mutex;
    std::optional<std::shared_future<ServerSession>> refreshing;
    quint64 completedRefreshes = 0;

    // Makes each read-then-write of the stored session one step: one rejection posts one notice,
    // and a refresh that ends after a sign-out or a new pairing does not write over it.
    std::mutex storeMutex;

    HttpResponse request(const QString& path, const QByteArray& method, const std::optional<QByteArray>& body,
                         std::chrono::milliseconds timeout, const HttpHeaders& headers,
                         const std::stop_token& stop, qint64 replyLimit = kAccountReplyLimit) const;
    ServerSession refresh(const ServerSession& session, const std::stop_token& stop);
    std::shared_future<ServerSession> startRefresh(const std::shared_ptr<Private>& self,
                                                   const ServerSession& session);
    // Deletes the stored session when it is still the rejected one (not one a new pairing or a
    // later refresh stored meanwhile), posts signedOut if so, and throws ServerError::signedOut.
    [[noreturn]] void signOut(const std::function<bool(const ServerSession&)>& isRejected);
    HttpResponse authorised(const QString& path, const QByteArray& method,
                            const std::optional<QByteArray>& body, std::chrono::milliseconds timeout,
                            const HttpHeaders& headers, const std::stop_token& stop, ServerAPI& api,
                            qint64 replyLimit = kAccountReplyLimit);
};

ServerAPI::SessionStore ServerAPI::SessionStore::keychain()
{
    return {&ServerSession::load, &ServerSession::save};
}

ServerAPI::ServerAPI(QUrl baseURL, std::shared_ptr<const HttpTransport> transport, SessionStore store,
                     Clock now)
    : d(std::make_shared<Private>())
{
    d->baseURL = std::move(baseURL);
    d->transport = std::move(transport);
    d->store = std::move(store);
    d->now = std::move(now);
}

void ServerAPI::setAccountTimeout(std::chrono::milliseconds timeout)
{
    d->accountTimeout = timeout;
}

ServerAPI::~ServerAPI()
{
    d->shutdown.request_stop();
}

ServerAPI& ServerAPI::shared()
{
    // Never destroyed: worker threads may still use it during static teardown.
    static auto* instance = new ServerAPI(QUrl(), CurlTransport::shared(), SessionStore::keychain());
    return *instance;
}

HttpResponse ServerAPI::Private::request(const QString& path, const QByteArray& method,
                                         const std::optional<QByteArray>& body,
                                         std::chrono::milliseconds timeout, const HttpHeaders& headers,
                                         const std::stop_token& stop, qint64 replyLimit) const
{
    const ServiceRequest request{
        .method = method,
        .url = ServiceUrls::endpoint(baseURL.isEmpty() ? ServiceUrls::serverUrl() : baseURL, path),
        .body = body,
        .headers = headers,
        .timeout = timeout,
        .replyLimit = replyLimit,
    };
    try {
        return transport->data(request.http(), stop);
    } catch (const TransportError& error) {
        if (error.isCancellation())
            throw TransportError(TransportError::Code::Cancelled);
        qCCritical(logServer, "Server request failed: %s", qUtf8Printable(error.description()));
        if (error.code() == TransportError::Code::DataLengthExceedsMaximum)
            throw ServerError::tooLarge();
        throw ServerError::network(error.description());
    }
}

HttpResponse ServerAPI::request(const QString& path, const QByteArray& method,
                                const std::optional<QByteArray>& body, std::chrono::milliseconds timeout,
                                const HttpHeaders& headers, std::stop_token stop) const
{
    return d->request(path, method, body, timeout, headers, stop);
}

void ServerAPI::Private::signOut(const std::function<bool(const ServerSession&)>& isRejected)
{
    {
        std::lock_guard lock(storeMutex);
        const std::optional<ServerSession> current = store.load();
        if (current && isRejected(*current)) {
            try {
                store.save(std::nullopt);
            } catch (const KeychainError&) {
                qCWarning(logServer, "The rejected session could not be deleted");
            }
            AccountNotifications::postSignedOut();
        }
    }
    throw ServerError::signedOut();
}

ServerSession ServerAPI::Private::refresh(const ServerSession& session, const std::stop_token& stop)
{
    const QByteArray body = encodeBody({{QStringLiteral("refreshToken"), session.refreshToken}});
    const HttpResponse reply =
        request(QStringLiteral("/auth/refresh"), "POST", body, accountTimeout, {}, stop);
    if (reply.status == 401)
        signOut([&](const ServerSession& current) { return current.refreshToken == session.refreshToken; });
    if (reply.status != 200)
        failWithUnexpectedStatus(reply);

    const QDateTime arrived = now();
    const JsonReader fields = JsonReader::parse(reply.body);
    const ServerSession renewed{
        checkedToken(fields, QStringLiteral("accessToken")), checkedExpiry(fields, arrived),
        session.refreshToken, // the reply carries none: the old one stays valid
    };
    std::lock_guard lock(storeMutex);
    const std::optional<ServerSession> current = store.load();
    if (!current)
        throw ServerError::signedOut(); // signed out while the refresh ran
    if (*current != session)
        return *current; // paired anew or refreshed meanwhile: that session stands
    store.save(renewed);
    return renewed;
}

ServerSession ServerAPI::refresh(const ServerSession& session, std::stop_token stop)
{
    return d->refresh(session, stop);
}

// Runs the refresh on a thread of its own so that no caller's cancellation stops it for the others.
// The refresh, not a caller, takes itself out of `refreshing`: a creator that stopped waiting must
// not leave a finished refresh behind for later callers.
std::shared_future<ServerSession> ServerAPI::Private::startRefresh(const std::shared_ptr<Private>& self,
                                                                   const ServerSession& session)
{
    auto promise = std::make_shared<std::promise<ServerSession>>();
    std::shared_future<ServerSession> future = promise->get_future().share();
    refreshing = future;
    // The handle is let go at once: the refresh ignores its stop token and ends with the shutdown token.
    static_cast<void>(Task::run([self, promise, session](std::stop_token) {
        std::optional<ServerSession> renewed;
        std::exception_ptr failure;
        try {
            renewed = self->refresh(session, self->shutdown.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(self->mutex);
            self->refreshing.reset();
            ++self->completedRefreshes;
        }
        if (renewed)
            promise->set_value(*renewed);
        else
            promise->set_exception(failure);
    }));
    return future;
}

QString ServerAPI::accessToken(bool force, std::stop_token stop)
{
    for (;;) {
        quint64 refreshesSeen = 0;
        {
            std::lock_guard lock(d->mutex);
            refreshesSeen = d->completedRefreshes;
        }
        const std::optional<ServerSession> session = d->store.load();
        if (!session)
            throw ServerError::signedOut();
        if (!force && d->now().msecsTo(session->accessExpiresAt) > kRefreshMarginMs)
            return session->accessToken;

        std::shared_future<ServerSession> future;
        {
            std::lock_guard lock(d->mutex);
            if (d->refreshing)
                future = *d->refreshing;
            else if (!force && d->completedRefreshes != refreshesSeen)
                continue; // a refresh ended since the load: its session may already be stored
            else
                future = d->startRefresh(d, *session);
        }
        return waitFor(future, stop).accessToken;
    }
}

HttpResponse ServerAPI::Private::authorised(const QString& path, const QByteArray& method,
                                            const std::optional<QByteArray>& body,
                                            std::chrono::milliseconds timeout, const HttpHeaders& headers,
                                            const std::stop_token& stop, ServerAPI& api, qint64 replyLimit)
{
    QString token;
    for (const bool force : {false, true}) {
        token = api.accessToken(force, stop);
        HttpHeaders withToken = headers;
        withToken.set("authorization", bearer(token));
        HttpResponse reply = request(path, method, body, timeout, withToken, stop, replyLimit);
        if (reply.status != 401)
            return reply;
    }
    signOut([&](const ServerSession& current) { return current.accessToken == token; });
}

HttpResponse ServerAPI::claude(const QByteArray& body, const HttpHeaders& headers,
                               std::chrono::milliseconds timeout, std::stop_token stop)
{
    HttpResponse reply = d->authorised(QStringLiteral("/v1/claude"), "POST", body, timeout, headers, stop,
                                       *this, ServerAPI::kAssistantReplyLimit);
    const std::optional<QString> code = errorCode(reply.body);
    if (!code)
        return reply;
    if (reply.status == 403 && *code == u"paused")
        throw ServerError::paused();
    if (reply.status == 402 && *code == u"limit_reached") {
        // Read as an object of text members; any other member type makes it count as empty, and so
        // does a body that does not read (the decoder refuses one whose tree would dwarf it).
        QJsonObject members;
        try {
            members = JsonCoding::parse(reply.body).toObject();
        } catch (const JsonDecodingError&) {
        }
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            if (!it.value().isString()) {
                members = {};
                break;
            }
        }
        throw ServerError::limitReached(
            members.value(QStringLiteral("resets")).toString(),
            members.value(QStringLiteral("reason")).toString(QStringLiteral("budget")));
    }
    return reply;
}

ServerAPI::PairingStart ServerAPI::startPairing(const QString& deviceName, std::stop_token stop)
{
    const QByteArray body = encodeBody({{QStringLiteral("deviceName"), deviceName}});
    const HttpResponse reply =
        d->request(QStringLiteral("/pair/start"), "POST", body, d->accountTimeout, {}, stop);
    if (reply.status != 200)
        failWithUnexpectedStatus(reply);
    return PairingStart::fromJson(reply.body);
}

bool ServerAPI::pollPairing(const QString& code, const QString& pollSecret, std::stop_token stop)
{
    const QByteArray body =
        encodeBody({{QStringLiteral("code"), code}, {QStringLiteral("pollSecret"), pollSecret}});
    const HttpResponse reply =
        d->request(QStringLiteral("/pair/poll"), "POST", body, d->accountTimeout, {}, stop);
    if (reply.status == 202)
        return false;
    if (reply.status != 200)
        failWithUnexpectedStatus(reply);

    const QDateTime arrived = d->now();
    const JsonReader fields = JsonReader::parse(reply.body);
    const ServerSession session{
        checkedToken(fields, QStringLiteral("accessToken")),
        checkedExpiry(fields, arrived),
        checkedToken(fields, QStringLiteral("refreshToken")),
    };
    std::lock_guard lock(d->storeMutex);
    d->store.save(session); // a KeychainError goes to the caller: the pairing is not kept
    return true;
}

ServerAPI::Me ServerAPI::me(std::stop_token stop)
{
    const HttpResponse reply =
        d->authorised(QStringLiteral("/me"), "GET", std::nullopt, d->accountTimeout, {}, stop, *this);
    if (reply.status != 200)
        failWithUnexpectedStatus(reply);
    return Me::fromJson(reply.body);
}

std::optional<QString> ServerAPI::errorCode(const QByteArray& body)
{
    // Read on every relay reply, up to the assistant's cap: a scan that keeps only this member, and
    // only as much of it as can be shown (the cut itself is the error's, which also cleans it).
    return JsonScan::string(body, {u"error"}, ShownText::kLimit + 1);
}

bool ServerAPI::PairingStart::isPairingCode(QStringView code)
{
    return !code.isEmpty() && code.size() <= kMaxCodeLength &&
           std::all_of(code.begin(), code.end(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                      c == u'-';
           });
}

ServerAPI::PairingStart ServerAPI::PairingStart::fromJson(const QByteArray& json)
{
    const JsonReader fields = JsonReader::parse(json);
    PairingStart start{fields.string(QStringLiteral("code")), fields.string(QStringLiteral("pollSecret")),
                       fields.number(QStringLiteral("expiresIn"))};
    if (!isPairingCode(start.code))
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, QStringLiteral("code"),
                                QStringLiteral("not a pairing code"));
    if (start.pollSecret.size() > kMaxPollSecretLength)
        throw JsonDecodingError(JsonDecodingError::Kind::DataCorrupted, QStringLiteral("pollSecret"),
                                QStringLiteral("longer than any poll secret"));
    return start;
}

ServerAPI::Me ServerAPI::Me::fromJson(const QByteArray& json)
{
    const JsonReader fields = JsonReader::parse(json);
    const JsonReader usage = fields.object(QStringLiteral("usage"));
    return {
        fields.string(QStringLiteral("id")),
        fields.string(QStringLiteral("name")),
        fields.string(QStringLiteral("role")),
        fields.string(QStringLiteral("status")),
        fields.string(QStringLiteral("month")),
        fields.string(QStringLiteral("resets")),
        Usage{
            usage.number(QStringLiteral("costPence")),
            usage.integer(QStringLiteral("budgetPence")),
            usage.integer(QStringLiteral("requests")),
            usage.integer(QStringLiteral("sessions")),
        },
        fields.optionalString(QStringLiteral("creditExhaustedAt")),
    };
}

QByteArray ServerAPI::Me::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("role"), role},
        {QStringLiteral("status"), status},
        {QStringLiteral("month"), month},
        {QStringLiteral("resets"), resets},
        {QStringLiteral("usage"),
         QJsonObject{
             {QStringLiteral("costPence"), usage.costPence},
             {QStringLiteral("budgetPence"), usage.budgetPence},
             {QStringLiteral("requests"), usage.requests},
             {QStringLiteral("sessions"), usage.sessions},
         }},
    };
    if (creditExhaustedAt)
        object.insert(QStringLiteral("creditExhaustedAt"), *creditExhaustedAt);
    return JsonCoding::encode(object);
}
