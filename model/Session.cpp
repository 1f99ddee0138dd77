/*
 * Fills a new session through its setters and derives a session's kind from the local hour.
 */
#include "model/Session.h"

Session::Session(const QUuid& id, const QDateTime& date, const QString& typeRaw,
                 const std::optional<QString>& audioFileName, double duration, const QString& transcript,
                 const QList<SessionSegment>& segments, const QList<DigInQuestion>& digInQuestions,
                 const QString& statusRaw)
    : Session()
{
    setId(id);
    setDate(date);
    setTypeRaw(typeRaw);
    setAudioFileName(audioFileName);
    setDuration(duration);
    setTranscript(transcript);
    setSegments(segments);
    setDigInQuestions(digInQuestions);
    setStatusRaw(statusRaw);
}

QString Session::typeRawFor(const QDateTime& moment)
{
    // The hour is taken after conversion to local time: 13:30 UTC in a UTC+2 zone is 15:30, so
    // "evening", while 14:59 local is still "morning".
    return moment.toLocalTime().time().hour() < 15 ? QStringLiteral("morning") : QStringLiteral("evening");
}
