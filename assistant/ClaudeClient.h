#pragma once

#include "assistant/ClaudeError.h"
#include "assistant/ClaudeWire.h"
#include "platform/http/CurlTransport.h"
#include "platform/http/HttpTransport.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class ServerAPI;

// Sends one request of the assistant messages protocol and returns the provider's reply: straight to
// the provider with the person's own key when an administrator turned that on, else through the
// account server's relay on the stored account session. Transient failures are retried after a wait;
// every failure a screen may show is a ClaudeError.
//
// send() blocks (network and retry waits): call it on a worker thread.
//
//     Task::run(this, [body](std::stop_token stop) {
//         return ClaudeClient().send(body, ClaudeClient::Purpose::feature, 60, stop);
//     }, ...);
//
// A client holds no changing state; make one whenever you send. The fields are seams for tests.
class ClaudeClient {
public:
    using RequestBody = ClaudeWire::RequestBody;
    using ResponseBody = ClaudeWire::ResponseBody;
    using ErrorBody = ClaudeWire::ErrorBody;
    using Transport = HttpTransport;
    using URLSessionTransport = CurlTransport;
    using ClaudeError = ::ClaudeError;

    enum class Purpose {
        feature, // every assistant feature
        session, // marks the request on the relay road with "x-quorvel-purpose: session"
    };

    // A wait before another attempt: the status of the reply that failed (none when no reply came)
    // and how long the wait is.
    struct RetryWait {
        std::optional<int> status;
        std::chrono::nanoseconds duration;
    };

    using Sleeper = std::function<bool(std::stop_token, std::chrono::nanoseconds)>; // false: stopped
    using RandomSource = std::function<double(double low, double high)>;            // uniform, both ends
    using Clock = std::function<QDateTime()>;

    std::shared_ptr<const Transport> transport = URLSessionTransport::shared();
    std::function<std::optional<QString>()> apiKey = &ClaudeClient::defaultAPIKey;
    ServerAPI* server; // the shared account server client unless a test gives another
    std::function<bool()> hasServerSession = &ClaudeClient::defaultHasServerSession;
    int maxAttempts = 4; // the first attempt and at most three retries
    std::chrono::nanoseconds baseDelay = std::chrono::seconds(1);
    Sleeper sleep;       // sleepFor() on the monotonic clock
    RandomSource random; // the process's random generator
    Clock now;           // local date and time
    // Told on the sending thread as each wait before another attempt begins, so that a screen can say
    // what it waits for; nothing by default.
    std::function<void(const RetryWait&)> retrying;

    ClaudeClient();

    // The reply of the first successful attempt. Throws ClaudeError; TransportError of code Cancelled
    // as soon as `stop` is requested (also during a retry wait); JsonEncodingError when the body
    // cannot be encoded (nothing is sent); and whatever else the account server client throws.
    ResponseBody send(const RequestBody& body, Purpose purpose, double timeoutSeconds,
                      std::stop_token stop = {}) const;

    // The person's own provider key: only with "useOwnAPIKey" on and the account role "admin".
    // Reads the keychain: blocks briefly.
    static std::optional<QString> ownAPIKey();
    static std::optional<QString> defaultAPIKey() { return ownAPIKey(); }
    static bool defaultHasServerSession();

    // The provider's messages endpoint under the assistant base address.
    static QUrl messagesURL();

    static constexpr const char* limitReachedNotification = "quorvelLimitReached";
    static constexpr int longestServerAskedWaitSeconds = 60;
    static constexpr int messageCutBytes = 300;

    // Whether a reply of this status is worth another attempt.
    static bool isRetryStatus(int status);
    // The seconds a "retry-after" value asks for: a plain decimal number only (optional sign, digits,
    // fraction, exponent; no spaces). Nothing for any other form (an HTTP date) or a value that is
    // not finite; a negative value asks for no wait; at most the longest server-asked wait.
    static std::optional<double> retryAfterSeconds(const QByteArray& value);
    // The message of an unsuccessful reply that is no error body: its first bytes as UTF-8, every
    // invalid sequence (also a character cut at the end) as U+FFFD. A page of markup (a proxy's error
    // page) gives its title instead, and a page without one or an empty body the status's own words.
    static QString messageFromRawBody(int status, const QByteArray& body);

private:
    // Another attempt is worth making; `failure` is reported when none is left.
    struct Retry {
        ClaudeError failure;
        std::optional<std::chrono::nanoseconds> askedWait; // the reply's "retry-after"
        std::optional<int> status;                         // of the reply that asked for it
    };
    // What one attempt came to: the answer, another attempt, or the failure to report.
    using Verdict = std::variant<ResponseBody, Retry, ClaudeError>;
    // An attempt's reply, or the failure that stood in for one.
    using Reply = std::variant<HttpResponse, ClaudeError>;

    Reply attemptDirect(const QByteArray& bytes, const HttpHeaders& headers, const QString& key,
                        double timeoutSeconds, std::stop_token stop) const;
    Reply attemptThroughServer(const QByteArray& bytes, const HttpHeaders& headers, double timeoutSeconds,
                               std::stop_token stop) const;
    Verdict judge(const Reply& reply) const;
    Verdict judge(const HttpResponse& response) const;
    std::chrono::nanoseconds backoff(int attempt) const;
    void wait(std::chrono::nanoseconds duration, std::stop_token stop) const;
    // Posts the limit notice; the error to report.
    ClaudeError limitReached(const QString& resets, const QString& reason) const;
};
