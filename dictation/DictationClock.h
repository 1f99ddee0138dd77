#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>

class QObject;

// The time as dictation sees it: the wall clock (start times, the part of the day), the monotonic
// clock (durations) and delayed calls on the main thread. Tests pass one that only moves when told.
struct DictationClock {
    using Delay =
        std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> then)>;

    std::function<QDateTime()> now;
    std::function<std::chrono::steady_clock::time_point()> steadyNow;
    // Calls `then` after `delay`, unless `context` is gone by then.
    Delay after;

    static DictationClock system();
};
