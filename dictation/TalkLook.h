#pragma once

#include "dictation/MacRecorder.h"

#include <QDateTime>
#include <QString>
#include <optional>

// What the talk overlay shows, worked out from the clock and the recorder; no widgets.
namespace TalkLook {

// "// MORNING SESSION" before 15:00 local time, else "// EVENING SESSION".
QString header(const QDateTime& now);
// Whole seconds since `startedAt` as minutes and seconds, "%02d:%02d", minutes not capped; "00:00"
// before recording starts.
QString timerText(const std::optional<QDateTime>& startedAt, const QDateTime& now);

// The recording items for one recorder state.
struct Recording {
    QString symbol;   // of the record button
    bool timerAccent; // the timer in the accent colour, else ink3
    QString hint;
    QString message; // under the hint; empty for none
};
// `finishing`: a stop is under way (the recorder is idle by then).
Recording recording(const MacRecorder::State& state, bool finishing = false);

inline const QString kIdleHint =
    QStringLiteral("Press the mic or space to start. Talk for as long as you like.");
inline const QString kRecordingHint = QStringLiteral("Talking. Press stop when you're done.");
// The first start loads speech recognition, which takes a moment; so may the last words after stop.
inline const QString kStartingHint = QStringLiteral("Starting. One moment.");
inline const QString kFinishingHint = QStringLiteral("Finishing. Writing down your last words.");
inline const QString kSavedNote = QStringLiteral(
    "Saved on this computer as a session awaiting write-up. This computer does not sync with your phone.");
// After the microphone stopped mid-recording and what was heard until then was saved.
inline const QString kKeptBeforeLoss = QStringLiteral("What you said until then is saved as a session.");
inline const QString kSaveFailed = QStringLiteral("Couldn't save this session: ");

} // namespace TalkLook
