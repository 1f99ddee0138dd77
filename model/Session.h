#pragma once

#include "model/DigInQuestion.h"
#include "model/SessionSegment.h"
#include "platform/store/RecordDeclaration.h"

class Entry;

// One spoken session. The phone writes sessions up into the day's entry; the desktop only creates
// dictated ones, which wait for the phone with the status "awaitingProcessing".
class Session : public store::Record {
    QUORVEL_RECORD(Session)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QDateTime, date, setDate)
    QUORVEL_ATTRIBUTE(QString, typeRaw, setTypeRaw)
    QUORVEL_ATTRIBUTE(std::optional<QString>, audioFileName, setAudioFileName)
    QUORVEL_ATTRIBUTE(double, duration, setDuration, store::Default(0))
    QUORVEL_ATTRIBUTE(QString, transcript, setTranscript)
    QUORVEL_ATTRIBUTE(QList<SessionSegment>, segments, setSegments)
    QUORVEL_ATTRIBUTE(QList<DigInQuestion>, digInQuestions, setDigInQuestions)
    QUORVEL_ATTRIBUTE(QString, statusRaw, setStatusRaw)
    QUORVEL_ATTRIBUTE(std::optional<QString>, lastError, setLastError)
    QUORVEL_TO_ONE(Entry, entry, setEntry)
    QUORVEL_ATTRIBUTE(std::optional<QString>, gratitudeStatusRaw, setGratitudeStatusRaw)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, behaviourTaggedAt, setBehaviourTaggedAt)

    // A new session holding these values (duration in seconds); lastError, entry, gratitudeStatusRaw
    // and behaviourTaggedAt stay none. The caller inserts it and saves.
    Session(const QUuid& id, const QDateTime& date, const QString& typeRaw,
            const std::optional<QString>& audioFileName, double duration, const QString& transcript,
            const QList<SessionSegment>& segments, const QList<DigInQuestion>& digInQuestions,
            const QString& statusRaw);

    // The kind of a session recorded at a moment: "morning" before 15:00 local time, else "evening".
    static QString typeRawFor(const QDateTime& moment);

    static constexpr const char* kAwaitingProcessing = "awaitingProcessing";
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Entry.h"
