#pragma once

#include <QString>
#include <optional>

// The line a sheet shows under a question while the assistant client waits to try again: what went
// wrong and how long until the next attempt ("Claude is busy: trying again in 20 s"), then, once the
// wait is over, that it asks again.
namespace RetryHint {

// `status` is that of the reply that failed, none when no reply came; `secondsLeft` of the wait,
// rounded up.
QString text(std::optional<int> status, int secondsLeft);

} // namespace RetryHint
