#pragma once

#include "assistant/ServerError.h"
#include "assistant/ServerSession.h"
#include "platform/http/HttpTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// The client of the account server: pairing with the phone, the account session's token refresh,
// the account record, and the relay of assistant requests.
//
// Every operation but errorCode() blocks on the network: call it from a worker thread (Task::run)
// and pass that task's stop token. All operations are safe to call from several threads at once.
//
// Failures are exceptions:
//   - ServerError for the cases it names;
//   - TransportError with isCancellation() when `stop` was requested (nothing is logged);
//   - JsonDecodingError when a success reply does not read as the expected record;
//   - KeychainError when a new session could not be stored (after a refresh or a claimed pairing):
//     the earlier session then stays stored, and nothing reports the new one as kept.
//
// Token refresh is single-flight: however many callers find the token near expiry, one
// "/auth/refresh" runs and all of them get its session or its error. A caller that is cancelled
// while it waits stops waiting; the refresh itself goes on for the others.
class ServerAPI {
public:
    // Where the session is loaded from and saved to; both are called from worker threads.
    // save(nullopt) deletes the stored session; save(session) throws KeychainError when it could
    // not store it.
    struct SessionStore {
        std::function<std::optional<ServerSession>()> load;
        std::function<void(const std::optional<ServerSession>&)> save;

        // ServerSession::load and ServerSession::save: the keychain item "quorvel-session".
        static SessionStore keychain();
    };

    // Reply of "/pair/start".
    struct PairingStart {
        QString code;         // what the phone claims; shown as text and in the pairing link
        QString pollSecret;   // sent back with the code when polling
        double expiresIn = 0; // seconds until the code expires

        // Throws JsonDecodingError, also for a code that is no pairing code (isPairingCode) and a
        // poll secret longer than any real one.
        static PairingStart fromJson(const QByteArray& json);
        // 1 to 32 ASCII letters, digits and hyphens: what a person can read off and type.
        static bool isPairingCode(QStringView code);
        friend bool operator==(const PairingStart&, const PairingStart&) = default;
    };

    // The account record of "/me". Only `role` is read by the program; every field must be
    // present for the record to decode.
    struct Me {
        struct Usage {
            double costPence = 0;
            qint64 budgetPence = 0;
            qint64 requests = 0;
            qint64 sessions = 0;
            friend bool operator==(const Usage&, const Usage&) = default;
        };

        QString id;
        QString name;
        QString role;
        QString status;
        QString month;
        QString resets;
        Usage usage;
        std::optional<QString> creditExhaustedAt; // absent or null on the wire

        static Me fromJson(const QByteArray& json); // throws JsonDecodingError
        QByteArray toJson() const;                  // same keys; an absent creditExhaustedAt is left out
        friend bool operator==(const Me&, const Me&) = default;
    };

    using Clock = std::function<QDateTime()>;

    // Every account endpoint's time-out, for the whole exchange: a reply that trickles in one byte a
    // second is given up after it as surely as one that never comes.
    static constexpr std::chrono::milliseconds kAccountTimeout{30'000};

    // Replies are read up to these sizes (after decoding); a larger one fails as ServerError::tooLarge.
    // Account replies are a few hundred bytes; the assistant's stay well below its limit.
    static constexpr qint64 kAccountReplyLimit = 1 << 20;
    static constexpr qint64 kAssistantReplyLimit = 16 << 20;

    // `baseURL` empty: the configured account server (ServiceUrls::serverUrl()), read at each
    // request so that QUORVEL_SERVER_URL applies. `now` is the clock of expiry arithmetic.
    ServerAPI(QUrl baseURL, std::shared_ptr<const HttpTransport> transport, SessionStore store,
              Clock now = &QDateTime::currentDateTimeUtc);
    ~ServerAPI();
    ServerAPI(const ServerAPI&) = delete;
    ServerAPI& operator=(const ServerAPI&) = delete;

    // For tests: the account endpoints' time-out in place of kAccountTimeout.
    void setAccountTimeout(std::chrono::milliseconds timeout);

    // The one instance of the application: the configured server, the shared curl transport, the
    // keychain, the system clock. Created on first use; lives for the whole process.
    static ServerAPI& shared();

    // One exchange with the server: `path` is appended to the base address; a body, when given, is
    // sent as "content-type: application/json"; `headers` are set last (replacing that one).
    // Returns the response whatever its status. Throws ServerError::network, or ServerError::tooLarge
    // for a reply past its cap (after one log line either way), or a cancellation TransportError.
    HttpResponse request(const QString& path, const QByteArray& method, const std::optional<QByteArray>& body,
                         std::chrono::milliseconds timeout, const HttpHeaders& headers = {},
                         std::stop_token stop = {}) const;

    // A token that is valid for more than another 60 seconds, refreshing it when it is not (or,
    // with `force`, in any case, joining a refresh that already runs). Throws ServerError::signedOut
    // when no session is stored, before any network traffic; or the refresh's failure.
    QString accessToken(bool force = false, std::stop_token stop = {});

    // "/auth/refresh" with the session's refresh token. Stores and returns the new session (which
    // keeps the refresh token). A 401 deletes the stored session, posts signedOut and throws
    // ServerError::signedOut; any other failure leaves the stored session as it was. When the stored
    // session is no longer `session` by the time the reply arrives (signed out, or paired anew), it
    // is left alone: ServerError::signedOut when none is stored, else that session is returned.
    ServerSession refresh(const ServerSession& session, std::stop_token stop = {});

    // The assistant relay "/v1/claude": `body` is sent unchanged with the caller's `headers` plus
    // the bearer token. A 401 forces one refresh and one repeat; a second 401 ends the session
    // (deleted, signedOut posted, ServerError::signedOut). 403 "paused" throws ServerError::paused;
    // 402 "limit_reached" throws ServerError::limitReached (nothing is posted here). Every other
    // reply, 2xx or not, comes back as it is for the assistant client to read.
    HttpResponse claude(const QByteArray& body, const HttpHeaders& headers, std::chrono::milliseconds timeout,
                        std::stop_token stop = {});

    // "/pair/start" with the name the phone shows for this computer.
    PairingStart startPairing(const QString& deviceName, std::stop_token stop = {});

    // "/pair/poll": false while the phone has not claimed the code (202); true once it has and the
    // new session is stored. Any other status throws ServerError::http (410 once the code expired).
    bool pollPairing(const QString& code, const QString& pollSecret, std::stop_token stop = {});

    // "/me", the paired account's record; 401 handled as in claude().
    Me me(std::stop_token stop = {});

    // The text member "error" of a JSON object body, read by a scan that builds nothing and keeps at
    // most ShownText::kLimit + 1 characters of it; nothing for any other body.
    static std::optional<QString> errorCode(const QByteArray& body);

private:
    struct Private;
    std::shared_ptr<Private> d; // shared with a refresh that outlives its caller
};
