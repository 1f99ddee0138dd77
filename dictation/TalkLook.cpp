/*
 * Turns the time and the recorder's state into what the talk overlay shows: header, timer, symbol,
 * hint and error text.
 */
#include "dictation/TalkLook.h"

#include "model/Session.h"

namespace TalkLook {

QString header(const QDateTime& now)
{
    // Any type other than "morning" gets the evening header.
    const bool morning = Session::typeRawFor(now) == QLatin1String("morning");
    return morning ? QStringLiteral("// MORNING SESSION") : QStringLiteral("// EVENING SESSION");
}

QString timerText(const std::optional<QDateTime>& startedAt, const QDateTime& now)
{
    if (!startedAt)
        return QStringLiteral("00:00");
    // A wall clock set back would give a negative time, so it stops at 0. Minutes run past an
    // hour: 3725 seconds show as 62:05.
    const qint64 seconds = std::max<qint64>(0, startedAt->msecsTo(now) / 1000);
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

Recording recording(const MacRecorder::State& state, bool finishing)
{
    switch (state.kind) {
    case MacRecorder::State::recording:
        return {QStringLiteral("stop.fill"), true, kRecordingHint, {}};
    case MacRecorder::State::failed:
        return {QStringLiteral("mic.fill"), false, kIdleHint, state.message};
    case MacRecorder::State::starting:
        return {QStringLiteral("mic.fill"), false, kStartingHint, {}};
    case MacRecorder::State::idle:
        break;
    }
    // `finishing` matters only when idle; a failure shows its message even while a stop is still
    // finishing.
    return {QStringLiteral("mic.fill"), false, finishing ? kFinishingHint : kIdleHint, {}};
}

} // namespace TalkLook
