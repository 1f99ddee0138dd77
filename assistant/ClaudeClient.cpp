/*
 * Carries one encoded request through up to maxAttempts tries and returns the decoded reply.
 * send() picks the direct or the relay road by whether a key is present, then loops: an attempt
 * yields a Reply, judge() sorts it into an answer, a final error or a Retry, and a Retry leads to
 * wait() and another round. A cancelled direct transfer or wait leaves as a thrown TransportError,
 * past that sorting, so it is not retried.
 */
#include "assistant/ClaudeClient.h"

#include "assistant/AccountNotifications.h"
#include "assistant/Keychain.h"
#include "assistant/ServerAPI.h"
#include "assistant/ServerSession.h"
#include "assistant/ServiceRequest.h"
#include "assistant/ServiceUrls.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/http/StatusText.h"
#include "platform/json/JsonCoding.h"
#include "platform/log/Log.h"
#include "platform/tasks/Task.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace {

const QByteArray kVersionHeader = "anthropic-version";
const QByteArray kVersion = "2023-06-01";
const QByteArray kFallbackHeader = "anthropic-beta";
const QByteArray kFallbackBeta = "server-side-fallback-2026-07-01";
const QByteArray kPurposeHeader = "x-quorvel-purpose";
const QByteArray kKeyHeader = "x-api-key";

constexpr double kJitterLow = 0.8;
constexpr double kJitterHigh = 1.2;

std::chrono::milliseconds requestTimeout(double seconds)
{
    // A time-out of zero would mean none at all to the transport.
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::chrono::milliseconds(1);
    // Rounding up and the floor of 1 keep a tiny time-out from becoming zero: 0.0004 s is 0.4 ms
    // and gives 1 ms. The cap of one day, 86,400,000 ms, keeps a huge value within range of the
    // integer conversion.
    return std::chrono::milliseconds(
        std::max<qint64>(1, qint64(std::ceil(std::min(seconds, 86400.0) * 1000))));
}

double uniformFromProcessRandom(double low, double high)
{
    // The distribution excludes its upper bound, so the next double above `high` is passed to make
    // `high` itself reachable. The clamp takes back a result that lands above it.
    std::uniform_real_distribution<double> distribution(low, std::nextafter(high, HUGE_VAL));
    return std::clamp(distribution(*QRandomGenerator::global()), low, high);
}

[[noreturn]] void throwCancellation()
{
    throw TransportError(TransportError::Code::Cancelled);
}

// Judges failures that come without an HttpResponse. The relay road reports a bad status as a
// ClaudeError of kind http, so the status list is applied here too; kinds such as tooLarge or
// paused are final.
bool isRetryable(const ClaudeError& error)
{
    return error.kind() == ClaudeError::Kind::network ||
           (error.kind() == ClaudeError::Kind::http && ClaudeClient::isRetryStatus(error.status()));
}

} // namespace

ClaudeClient::ClaudeClient()
    : server(&ServerAPI::shared()), sleep(&sleepFor), random(&uniformFromProcessRandom),
      now([] { return QDateTime::currentDateTime(); })
{
}

std::optional<QString> ClaudeClient::ownAPIKey()
{
    UserDefaults& defaults = UserDefaults::standard();
    // Both settings are checked before the keychain is read, so it stays untouched while the
    // feature is off. Returning nothing sends the request down the relay road.
    if (!defaults.boolean(QStringLiteral("useOwnAPIKey")))
        return std::nullopt;
    if (defaults.string(QStringLiteral("accountRole")) != QLatin1String("admin"))
        return std::nullopt;
    return Keychain::readAPIKey();
}

bool ClaudeClient::defaultHasServerSession()
{
    return ServerSession::isStored();
}

QUrl ClaudeClient::messagesURL()
{
    return ServiceUrls::endpoint(ServiceUrls::assistantUrl(), QStringLiteral("/v1/messages"));
}

bool ClaudeClient::isRetryStatus(int status)
{
    switch (status) {
    case 408:
    case 409:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
    case 529:
        return true;
    default:
        return false;
    }
}

std::optional<double> ClaudeClient::retryAfterSeconds(const QByteArray& value)
{
    // The form is checked first because strtod alone would also take leading spaces, hexadecimal,
    // "inf" or a number followed by other text. "2.5" gives 2.5, "1e3" is cut from 1000 to 60, and
    // "-5" becomes 0.
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?)")));
    const QString text = QString::fromLatin1(value);
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // strtod gives infinity for a value too large to hold; like "nan", that asks for nothing usable.
    const QByteArray terminated = text.toLatin1();
    const double seconds = std::strtod(terminated.constData(), nullptr);
    if (!std::isfinite(seconds))
        return std::nullopt;
    return std::clamp(seconds, 0.0, double(longestServerAskedWaitSeconds));
}

QString ClaudeClient::messageFromRawBody(int status, const QByteArray& body)
{
    QString message;
    if (StatusText::isMarkup(body))
        message = StatusText::pageTitle(body, status);
    else
        message = QString::fromUtf8(body.left(messageCutBytes));
    if (message.trimmed().isEmpty())
        return StatusText::reasonPhrase(status);
    return message;
}

std::chrono::nanoseconds ClaudeClient::backoff(int attempt) const
{
    const double jitter = random(kJitterLow, kJitterHigh);
    // The wait doubles with each attempt: with a base of 1 s, attempts 1, 2 and 3 give 1, 2 and 4
    // s before jitter, so the third wait lies between 3.2 and 4.8 s. The jitter keeps clients that
    // failed together from returning together.
    const double factor = std::ldexp(1.0, std::max(0, attempt - 1)) * jitter;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::nano>(double(baseDelay.count()) * factor));
}

void ClaudeClient::wait(std::chrono::nanoseconds duration, std::stop_token stop) const
{
    // A stopped sleep throws the same error as a cancelled transfer, so callers have one form of
    // cancellation to handle.
    if (!sleep(stop, duration))
        throwCancellation();
}

ClaudeClient::Reply ClaudeClient::attemptDirect(const QByteArray& bytes, const HttpHeaders& headers,
                                                const QString& key, double timeoutSeconds,
                                                std::stop_token stop) const
{
    HttpHeaders withKey{{kKeyHeader, key.toUtf8()}};
    for (const HttpHeaders::Field& field : headers.fields())
        withKey.set(field.first, field.second);
    const ServiceRequest request{
        .url = messagesURL(),
        .body = bytes,
        .headers = withKey,
        .timeout = requestTimeout(timeoutSeconds),
        .replyLimit = ServerAPI::kAssistantReplyLimit,
    };
    try {
        return transport->data(request.http(), stop);
    } catch (const TransportError& error) {
        // Cancellation must be tested first: as a network error it would be retried by judge().
        if (error.isCancellation())
            throwCancellation();
        // A reply past the cap would be past it again: it is not a failure of the network.
        if (error.code() == TransportError::Code::DataLengthExceedsMaximum)
            return ClaudeError::tooLarge();
        return ClaudeError::network(error.description());
    }
}

ClaudeClient::Reply ClaudeClient::attemptThroughServer(const QByteArray& bytes, const HttpHeaders& headers,
                                                       double timeoutSeconds, std::stop_token stop) const
{
    try {
        return server->claude(bytes, headers, requestTimeout(timeoutSeconds), stop);
    } catch (const ServerError& error) {
        // Puts the relay's failures into the kinds the direct road uses, so that judge() treats
        // both alike. The limit case also posts the notice. Exceptions other than ServerError are
        // not caught here and go straight to the caller of send().
        switch (error.kind()) {
        case ServerError::Kind::limitReached:
            return limitReached(error.resets(), error.reason());
        case ServerError::Kind::http:
            return ClaudeError::http(error.status(), error.code());
        case ServerError::Kind::network:
            return ClaudeError::network(error.message());
        case ServerError::Kind::signedOut:
            return ClaudeError::signedOut();
        case ServerError::Kind::paused:
            return ClaudeError::paused();
        case ServerError::Kind::tooLarge:
            return ClaudeError::tooLarge();
        }
        // Reached only for a kind the switch does not name; the error goes on as it came.
        throw;
    }
}

ClaudeError ClaudeClient::limitReached(const QString& resets, const QString& reason) const
{
    AccountNotifications::postLimitReached(resets, reason);
    return ClaudeError::limitReached(resets);
}

ClaudeClient::Verdict ClaudeClient::judge(const Reply& reply) const
{
    if (const auto* response = std::get_if<HttpResponse>(&reply))
        return judge(*response);
    const ClaudeError& failure = std::get<ClaudeError>(reply);
    // With no asked wait send() falls back on backoff(), and with no status it writes no log line.
    // The `retrying` callback still gets an http status, since it reads that from the failure.
    if (isRetryable(failure))
        return Retry{failure, std::nullopt, std::nullopt};
    return failure;
}

ClaudeClient::Verdict ClaudeClient::judge(const HttpResponse& response) const
{
    if (response.status >= 200 && response.status <= 299) {
        try {
            return ResponseBody::decode(response.body);
        } catch (const JsonDecodingError& error) {
            // A successful status with an unreadable body is final, because a decoding error is
            // not retryable.
            return ClaudeError::decoding(error.description());
        }
    }

    const std::optional<ErrorBody> errorBody = ErrorBody::tryDecode(response.body);
    // An exhausted credit is reported like a used-up allowance, with a day worked out from the
    // local clock: one month ahead, or the month's last day when the next month is too short. The
    // C locale keeps the date's form the same under every system language.
    if (response.status == 402 && errorBody && errorBody->error.type == QLatin1String("billing_error")) {
        const QDateTime moment = now();
        QDateTime renewal = moment.addMonths(1);
        if (!renewal.isValid())
            renewal = moment;
        return limitReached(QLocale::c().toString(renewal, QStringLiteral("yyyy-MM-dd")),
                            QStringLiteral("credit_exhausted"));
    }
    // The provider's message; else the account server's own error code (its relay answers in its own
    // form when the provider cannot be reached); else the body's first bytes.
    std::optional<QString> message;
    if (errorBody)
        message = errorBody->error.message;
    else
        message = ServerAPI::errorCode(response.body);
    if (!message)
        message = messageFromRawBody(response.status, response.body);
    ClaudeError failure = ClaudeError::http(response.status, *message);
    if (!isRetryStatus(response.status))
        return failure;

    const std::optional<QByteArray> retryAfter = response.headers.value("retry-after");
    const std::optional<double> asked = retryAfter ? retryAfterSeconds(*retryAfter) : std::nullopt;
    // Zero and absent differ: "0" asks for another attempt at once, while a missing or unusable
    // header leaves the wait to backoff(). A value of "1.5" becomes 1,500,000,000 ns.
    std::optional<std::chrono::nanoseconds> askedWait;
    if (asked)
        askedWait =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(*asked));
    return Retry{std::move(failure), askedWait, response.status};
}

ClaudeClient::ResponseBody ClaudeClient::send(const RequestBody& body, Purpose purpose, double timeoutSeconds,
                                              std::stop_token stop) const
{
    // Encoded once ahead of the loop, so every attempt sends identical bytes and a body that
    // cannot be encoded fails before the key is looked up.
    const QByteArray bytes = body.encode();

    HttpHeaders headers{{kVersionHeader, kVersion}};
    if (body.fallbacks)
        headers.set(kFallbackHeader, kFallbackBeta);

    // Read once per send, so a setting changed during a retry wait does not switch roads midway.
    // An unset function counts as no key.
    const std::optional<QString> key = apiKey ? apiKey() : std::nullopt;
    if (!key) {
        if (purpose == Purpose::session)
            headers.set(kPurposeHeader, "session");
        if (!hasServerSession || !hasServerSession())
            throw ClaudeError::signedOut();
    }

    for (int attempt = 1;; ++attempt) {
        Verdict verdict = judge(key ? attemptDirect(bytes, headers, *key, timeoutSeconds, stop)
                                    : attemptThroughServer(bytes, headers, timeoutSeconds, stop));
        if (auto* answer = std::get_if<ResponseBody>(&verdict))
            return std::move(*answer);
        if (const auto* failure = std::get_if<ClaudeError>(&verdict))
            throw *failure;
        const Retry& retry = std::get<Retry>(verdict);
        // With maxAttempts at 4, failures 1 to 3 are followed by a wait and the fourth is thrown
        // at once, without calling `retrying`. The test comes after the attempt, so a maximum of
        // zero still sends once.
        if (attempt >= maxAttempts)
            throw retry.failure;
        // A wait the server asked for replaces the backoff entirely and gets no jitter.
        const std::chrono::nanoseconds duration = retry.askedWait ? *retry.askedWait : backoff(attempt);
        if (retrying) {
            const ClaudeError& failure = retry.failure;
            retrying(RetryWait{failure.kind() == ClaudeError::Kind::http ? std::optional(failure.status())
                                                                         : std::nullopt,
                               duration});
        }
        wait(duration, stop);
        // Logged after the wait, so a cancelled wait leaves no line; the number is that of the
        // attempt that failed.
        if (retry.status)
            qCInfo(logClaude, "Retrying after %ld (attempt %ld)", long(*retry.status), long(attempt));
    }
}
