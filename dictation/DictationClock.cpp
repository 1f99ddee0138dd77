/*
 * Builds the real clock from Qt's wall time, the steady clock and single-shot timers tied to their
 * context object.
 */
#include "dictation/DictationClock.h"

#include <QTimer>

DictationClock DictationClock::system()
{
    return {&QDateTime::currentDateTime, &std::chrono::steady_clock::now,
            [](std::chrono::milliseconds delay, QObject* context, std::function<void()> then) {
                QTimer::singleShot(delay, context, std::move(then));
            }};
}
