#pragma once

#include "model/ScoreDimension.h"
#include "model/TomorrowItem.h"
#include "platform/store/RecordDeclaration.h"

class Session;
class Score;
class Tag;
class Emotion;
class Signal;
class ImportedNote;

// One day's journal entry, written by the phone. It owns its scores, tags and emotions (they go
// with it) and refers to its sessions, signals and imported notes (they stay). The six lists keep
// the stored names they had before they were renamed.
class Entry : public store::Record {
    QUORVEL_RECORD(Entry)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QDateTime, day, setDay)
    QUORVEL_ATTRIBUTE(QString, title, setTitle)
    QUORVEL_ATTRIBUTE(QString, text, setText)
    QUORVEL_ATTRIBUTE(QString, generatedText, setGeneratedText)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, userEditedAt, setUserEditedAt)
    QUORVEL_ATTRIBUTE(QStringList, photoDescriptions, setPhotoDescriptions)
    QUORVEL_ATTRIBUTE(QStringList, photoAssetIDs, setPhotoAssetIDs)
    QUORVEL_ATTRIBUTE(QList<TomorrowItem>, tomorrowsThree, setTomorrowsThree)
    QUORVEL_ATTRIBUTE(bool, notesAdded, setNotesAdded)
    QUORVEL_ATTRIBUTE(bool, isReviewed, setIsReviewed)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
    QUORVEL_TO_MANY(Session, sessionsStore, setSessionsStore, store::DeleteRule::Nullify, entry,
                    store::StoredName("sessions"))
    QUORVEL_TO_MANY(Score, scoresStore, setScoresStore, store::DeleteRule::Cascade, entry,
                    store::StoredName("scores"))
    QUORVEL_TO_MANY(Tag, tagsStore, setTagsStore, store::DeleteRule::Cascade, entry,
                    store::StoredName("tags"))
    QUORVEL_TO_MANY(Emotion, emotionsStore, setEmotionsStore, store::DeleteRule::Cascade, entry,
                    store::StoredName("emotions"))
    QUORVEL_TO_MANY(Signal, signalsStore, setSignalsStore, store::DeleteRule::Nullify, sourceEntry,
                    store::StoredName("signals"))
    QUORVEL_TO_MANY(ImportedNote, importedNotesStore, setImportedNotesStore, store::DeleteRule::Nullify,
                    entry, store::StoredName("importedNotes"))

    // The first score in list order on this dimension, or nullptr. A score whose dimensionRaw is not
    // exactly one of the eight raw values belongs to no dimension and is never returned.
    Score* score(ScoreDimension dimension) const;
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Emotion.h"
#include "model/ImportedNote.h"
#include "model/Score.h"
#include "model/Session.h"
#include "model/Signal.h"
#include "model/Tag.h"
