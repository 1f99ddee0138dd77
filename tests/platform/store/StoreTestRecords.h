/*
 * Declares three linked record types, a value type kept inside one of them, and the schema that
 * the store's tests open their containers with. Journal holds many Score and Session records, and
 * each of those points back to it through entry. execSql reaches the same file through its own
 * SQLite connection, so a test can change rows without any context knowing.
 */
#pragma once

#include "platform/store/Container.h"
#include "platform/store/RecordDeclaration.h"

#include <QJsonObject>
#include <sqlite3.h>

// A small journal-shaped schema for the store's tests.
struct Item {
    QString text;
    bool done = false;

    QJsonObject toJson() const { return {{"text", text}, {"done", done}}; }
    static std::optional<Item> fromJson(const QJsonObject& object)
    {
        // Only the text is required: when it is missing or not a string, the key is noted and
        // there is no item. A missing done reads as false.
        if (!object.value("text").isString()) {
            store::coding::noteFailedKey("text");
            return std::nullopt;
        }
        return Item{object.value("text").toString(), object.value("done").toBool()};
    }
    bool operator==(const Item&) const = default;
};

class Score;
class Session;

// The delete rules differ: a journal's scores go with it, while its sessions stay and lose their
// entry.
class Journal : public store::Record {
    QUORVEL_RECORD(Journal)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QDateTime, day, setDay)
    QUORVEL_ATTRIBUTE(QString, title, setTitle)
    QUORVEL_ATTRIBUTE(bool, isReviewed, setIsReviewed)
    QUORVEL_ATTRIBUTE(std::optional<qint64>, rating, setRating)
    QUORVEL_ATTRIBUTE(QStringList, photoIDs, setPhotoIDs)
    QUORVEL_ATTRIBUTE(QList<Item>, tomorrows, setTomorrows)
    QUORVEL_ATTRIBUTE(std::optional<Item>, pinned, setPinned)
    QUORVEL_TO_MANY(Score, scoresStore, setScoresStore, store::DeleteRule::Cascade, entry,
                    store::StoredName("scores"))
    QUORVEL_TO_MANY(Session, sessionsStore, setSessionsStore, store::DeleteRule::Nullify, entry)
};

class Score : public store::Record {
    QUORVEL_RECORD(Score)
public:
    QUORVEL_ATTRIBUTE(QString, dimensionRaw, setDimensionRaw)
    QUORVEL_ATTRIBUTE(qint64, value, setValue)
    QUORVEL_ATTRIBUTE(double, weight, setWeight)
    QUORVEL_ATTRIBUTE(float, share, setShare)
    QUORVEL_ATTRIBUTE(QByteArray, vector, setVector)
    QUORVEL_TO_ONE(Journal, entry, setEntry)
};

class Session : public store::Record {
    QUORVEL_RECORD(Session)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QString, transcript, setTranscript)
    QUORVEL_ATTRIBUTE(bool, isConfirmed, setIsConfirmed, store::Default(true))
    QUORVEL_ATTRIBUTE(QList<QUuid>, relatedIDs, setRelatedIDs)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, endedAt, setEndedAt)
    QUORVEL_TO_ONE(Journal, entry, setEntry)
};

inline store::SchemaVersion testSchema()
{
    return {{1, 0, 0},
            {Journal::entityDescription(), Score::entityDescription(), Session::entityDescription()}};
}

// Runs SQL on a store file behind the store's back, as a damaged file or another writer would.
inline bool execSql(const QString& path, const QString& sql)
{
    // A failed open skips the SQL. The close runs either way, since SQLite can leave a handle to
    // release even after a failed open, and closing null does nothing.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
