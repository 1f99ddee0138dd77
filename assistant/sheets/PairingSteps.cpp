/*
 * Carries a pairing attempt from requesting a code, through polling, to recording the result. The
 * worker steps turn exceptions from the server calls into result values, with failureSentence()
 * deciding between a sentence and a silent cancellation. After startPairing() the caller computes
 * deadline() and passes it to pollUntilClaimed(). That calls `claimed` on the worker thread, so
 * the caller has to switch to the main thread for completePairing().
 */
#include "assistant/sheets/PairingSteps.h"

#include "assistant/ServerError.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/http/TransportError.h"
#include "platform/json/JsonCoding.h"
#include "platform/keychain/KeychainError.h"
#include "platform/tasks/Task.h"
#include "state/MacAppState.h"

#include <QSysInfo>
#include <cmath>

namespace PairingSteps {

namespace {

// Longer than any code lives, short enough to stay far from the clock's range.
constexpr double kLongestLifetime = 366.0 * 24 * 3600;

} // namespace

QString deviceName()
{
    const QString host = QSysInfo::machineHostName().trimmed();
    return host.isEmpty() ? QStringLiteral("Mac") : host;
}

// `error` must hold an exception, as rethrowing a null pointer is undefined; the callers here pass
// std::current_exception() from inside a handler.
std::optional<QString> failureSentence(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& transport) {
        if (transport.isCancellation())
            return std::nullopt;
        return transport.description();
    } catch (const ServerError& server) {
        return server.description();
    } catch (const KeychainError& keychain) {
        return keychain.description();
    } catch (const JsonDecodingError&) {
        return ServerError::unreadableReply();
    } catch (...) {
        return QStringLiteral("Pairing failed unexpectedly. Try again.");
    }
}

// A lifetime of 600 gives shownAt plus ten minutes. One of 1e300 is cut to 366 days, as converting
// it to the clock's integer ticks would overflow.
Clock::time_point deadline(Clock::time_point shownAt, double expiresIn)
{
    if (!std::isfinite(expiresIn) || expiresIn <= 0)
        return shownAt;
    const std::chrono::duration<double> lifetime(std::min(expiresIn, kLongestLifetime));
    return shownAt + std::chrono::duration_cast<Clock::duration>(lifetime);
}

StartResult startPairing(ServerAPI& api, const QString& deviceName, std::stop_token stop)
{
    try {
        return {api.startPairing(deviceName, stop), std::nullopt};
    } catch (...) {
        // A cancellation gives no sentence, which leaves both fields empty: that is how the caller
        // recognises it.
        return {std::nullopt, failureSentence(std::current_exception())};
    }
}

PollResult pollUntilClaimed(ServerAPI& api, const ServerAPI::PairingStart& start, Clock::time_point deadline,
                            std::chrono::milliseconds interval, std::stop_token stop,
                            const std::function<void(const std::optional<QString>& role)>& claimed)
{
    try {
        for (;;) {
            if (stop.stop_requested())
                return {PollResult::End::cancelled, {}};
            // Checked before the wait, not after it, so the last poll can come up to one interval
            // past the deadline: with 1 s left and an interval of 2 s, it is sent about 1 s late.
            if (Clock::now() >= deadline)
                return {PollResult::End::expired, {}};
            // The wait comes before the first poll too, and a stop cuts it short.
            if (!sleepFor(stop, interval))
                return {PollResult::End::cancelled, {}};
            // False means not claimed yet, and the loop goes round again; an error leaves the loop
            // as an exception, so a single failed poll ends the attempt.
            if (api.pollPairing(start.code, start.pollSecret, stop))
                break;
        }
    } catch (...) {
        const std::optional<QString> sentence = failureSentence(std::current_exception());
        if (!sentence)
            return {PollResult::End::cancelled, {}};
        return {PollResult::End::failed, *sentence};
    }

    std::optional<QString> role;
    // Has its own try block, so that a failure or a stop at this point cannot turn a claimed
    // pairing into a failed or cancelled one.
    try {
        role = api.me(stop).role;
    } catch (...) {
        // The session is stored and works without the role; it is only not recorded.
    }
    // Outside both try blocks: an exception thrown by the callback reaches the caller.
    claimed(role);
    return {PollResult::End::claimed, {}};
}

void completePairing(MacAppState& state, const std::optional<QString>& role)
{
    // The role of an earlier pairing says nothing about this account: an old "admin" must not keep
    // the own-key road open.
    if (role)
        UserDefaults::standard().setValue(QStringLiteral("accountRole"), *role);
    else
        UserDefaults::standard().remove(QStringLiteral("accountRole"));
    // Comes last, so that code reacting to the paired state already finds the new role, or none.
    state.setPaired(true);
}

} // namespace PairingSteps
