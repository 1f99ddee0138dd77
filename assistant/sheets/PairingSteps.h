#pragma once

#include "assistant/ServerAPI.h"

#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>

class MacAppState;

// The blocking steps of one pairing attempt, run on a worker thread, and the main-thread step that
// records a claimed pairing. No step logs a code, a poll secret or a token.
namespace PairingSteps {

using Clock = std::chrono::steady_clock;

// The name the phone shows for this computer: its host name, or "Mac" when it has none.
QString deviceName();

// The sentence shown for a failed step; nothing for a cancellation, which ends an attempt silently.
std::optional<QString> failureSentence(std::exception_ptr error);

// The moment a code of `expiresIn` seconds, shown at `shownAt`, stops being worth polling for.
// Zero, negative and non-finite lifetimes have already expired.
Clock::time_point deadline(Clock::time_point shownAt, double expiresIn);

struct StartResult {
    std::optional<ServerAPI::PairingStart> start;
    std::optional<QString> failure; // neither set: cancelled
};

StartResult startPairing(ServerAPI& api, const QString& deviceName, std::stop_token stop);

struct PollResult {
    enum class End { claimed, expired, failed, cancelled };
    End end = End::cancelled;
    QString failure; // the sentence, when failed
};

// Before each poll: ends as expired once `deadline` has passed (or cancelled on a stop), else waits
// `interval` on the monotonic clock. Polls until the phone claims the code or a poll fails. Once
// claimed, the session is stored: the account record is fetched (a failure, cancellation included,
// leaves the role unknown) and `claimed` is called on this thread with the role before the result
// returns, so that the caller can record the pairing even when nobody waits for the result.
PollResult pollUntilClaimed(ServerAPI& api, const ServerAPI::PairingStart& start, Clock::time_point deadline,
                            std::chrono::milliseconds interval, std::stop_token stop,
                            const std::function<void(const std::optional<QString>& role)>& claimed);

// Main thread: stores the role under "accountRole" when it is known, else removes the role an earlier
// pairing left; then marks the state paired.
void completePairing(MacAppState& state, const std::optional<QString>& role);

} // namespace PairingSteps
