// Measures the store against raw SQLite on a synthetic journal-shaped store of 30,000 records:
// opening and fetching every record of the largest class sorted by a date, and changing one
// property and saving. Prints one figure a line, the ratios last. Build in Release to measure.
#include "platform/store/Container.h"
#include "platform/store/RecordDeclaration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <malloc.h>
#include <sqlite3.h>

namespace {

// One element of the `cues` list attribute. `toJson()` and `fromJson()` must agree on the two
// keys, since `rawFetch()` decodes the same column through `fromJson()` that the store classes
// declare.
struct Cue {
    QString text;
    double start = 0;
    QJsonObject toJson() const { return {{"text", text}, {"start", start}}; }
    static std::optional<Cue> fromJson(const QJsonObject& o)
    {
        if (!o.value("text").isString())
            return std::nullopt;
        return Cue{o.value("text").toString(), o.value("start").toDouble()};
    }
    bool operator==(const Cue&) const = default;
};

} // namespace

// Sixteen attributes every class shares, so each class has about twenty properties.
#define BENCH_COMMON                                                                                         \
    QUORVEL_ATTRIBUTE(QUuid, id, setId)                                                                      \
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)                                                    \
    QUORVEL_ATTRIBUTE(QString, title, setTitle)                                                              \
    QUORVEL_ATTRIBUTE(QString, text, setText)                                                                \
    QUORVEL_ATTRIBUTE(QString, statusRaw, setStatusRaw)                                                      \
    QUORVEL_ATTRIBUTE(qint64, count, setCount)                                                               \
    QUORVEL_ATTRIBUTE(std::optional<qint64>, rank, setRank)                                                  \
    QUORVEL_ATTRIBUTE(double, weight, setWeight)                                                             \
    QUORVEL_ATTRIBUTE(bool, isConfirmed, setIsConfirmed)                                                     \
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, dueAt, setDueAt)                                             \
    QUORVEL_ATTRIBUTE(QStringList, aliases, setAliases)                                                      \
    QUORVEL_ATTRIBUTE(QList<QUuid>, relatedIDs, setRelatedIDs)                                               \
    QUORVEL_ATTRIBUTE(QList<Cue>, cues, setCues)                                                             \
    QUORVEL_ATTRIBUTE(std::optional<QString>, note, setNote)                                                 \
    QUORVEL_ATTRIBUTE(float, share, setShare)                                                                \
    QUORVEL_ATTRIBUTE(QByteArray, vector, setVector)

// `BEntry` names these classes in its to-many relations and each of them names `BEntry` back, so
// one side has to be declared ahead.
class BSession;
class BScore;
class BTag;
class BEmotion;
class BSignal;
class BNote;

// The parent record. Each to-many relation names `entry`, the to-one side that `BENCH_CHILD`
// declares, as its inverse. The benchmark deletes nothing, so the delete rules do not affect its
// figures. `signals_` carries an underscore because Qt defines `signals` as a macro.
class BEntry : public store::Record {
    QUORVEL_RECORD(BEntry)
public:
    BENCH_COMMON
    QUORVEL_TO_MANY(BSession, sessions, setSessions, store::DeleteRule::Nullify, entry)
    QUORVEL_TO_MANY(BScore, scores, setScores, store::DeleteRule::Cascade, entry)
    QUORVEL_TO_MANY(BTag, tags, setTags, store::DeleteRule::Cascade, entry)
    QUORVEL_TO_MANY(BEmotion, emotions, setEmotions, store::DeleteRule::Cascade, entry)
    QUORVEL_TO_MANY(BSignal, signals_, setSignals, store::DeleteRule::Nullify, entry)
    QUORVEL_TO_MANY(BNote, notes, setNotes, store::DeleteRule::Nullify, entry)
};

// Declares a child class with the sixteen shared attributes, three extras and the link to its
// entry: twenty columns, the same twenty that `rawFetch()` selects from `BScore`. A column added
// here has to be added there too, or the baseline does less work than the store.
#define BENCH_CHILD(Class)                                                                                   \
    class Class : public store::Record {                                                                     \
        QUORVEL_RECORD(Class)                                                                                \
    public:                                                                                                  \
        BENCH_COMMON                                                                                         \
        QUORVEL_ATTRIBUTE(QString, extra1, setExtra1)                                                        \
        QUORVEL_ATTRIBUTE(qint64, extra2, setExtra2)                                                         \
        QUORVEL_ATTRIBUTE(std::optional<QUuid>, extra3, setExtra3)                                           \
        QUORVEL_TO_ONE(BEntry, entry, setEntry)                                                              \
    };

BENCH_CHILD(BSession)
BENCH_CHILD(BScore)
BENCH_CHILD(BTag)
BENCH_CHILD(BEmotion)
BENCH_CHILD(BSignal)
BENCH_CHILD(BNote)

namespace {

// Every container in this benchmark is opened with this schema, so the timed opens meet a file
// already written in the same version.
store::SchemaVersion benchSchema()
{
    return {{1, 0, 0},
            {BEntry::entityDescription(), BSession::entityDescription(), BScore::entityDescription(),
             BTag::entityDescription(), BEmotion::entityDescription(), BSignal::entityDescription(),
             BNote::entityDescription()}};
}

// Fills the shared attributes from the running number `i`, so two runs build the same data apart
// from the random related id. `dueAt`, `note` and the extras are left unset.
template <typename T> void fill(T* r, int i, QDateTime base)
{
    // Scatters the dates so that sorting by them has work to do: 1 gives minute 7919, while 13
    // gives 102947 % 100000 = minute 2947. 7919 shares no factor with 100000, so no two of the
    // 30,000 records get the same minute.
    r->setCreatedAt(base.addSecs(qint64((i * 7919) % 100000) * 60));
    r->setTitle(QStringLiteral("Title %1").arg(i));
    r->setText(QStringLiteral("Some longer text of a journal record, number %1, with a few words.").arg(i));
    r->setStatusRaw("open");
    // Unique across all classes; the save measurement finds its record by this number.
    r->setCount(i);
    // Every third record keeps no rank, so both readers also meet a missing value.
    if (i % 3)
        r->setRank(i % 10);
    r->setWeight(i * 0.5);
    r->setIsConfirmed(i % 2);
    r->setAliases({"one", "two"});
    r->setRelatedIDs({QUuid::createUuid()});
    r->setCues({{"cue", 1.5}, {"next", 2.5}});
    r->setShare(0.25f);
    r->setVector(QByteArray(32, char(i)));
}

// The columns of a child class as plain members. `entry` holds the parent's integer key as stored,
// where the store's record links to an object.
struct PlainRecord {
    QUuid id;
    QDateTime createdAt;
    QString title, text, statusRaw;
    qint64 count = 0;
    std::optional<qint64> rank;
    double weight = 0;
    bool isConfirmed = false;
    std::optional<QDateTime> dueAt;
    QStringList aliases;
    QList<QUuid> relatedIDs;
    QList<Cue> cues;
    std::optional<QString> note;
    float share = 0;
    QByteArray vector;
    QString extra1;
    qint64 extra2 = 0;
    std::optional<QUuid> extra3;
    qint64 entry = 0;
};

// Copies a text column, which is needed because SQLite's buffer lasts only until the next step.
// The length comes from the byte count; a NULL column gives a null pointer with length 0 and so an
// empty string.
QString text(sqlite3_stmt* st, int c)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                             sqlite3_column_bytes(st, c));
}

// The baseline: the same rows into plain structs, with the same decoding a reader needs.
std::vector<PlainRecord> rawFetch(const QString& path)
{
    sqlite3* db = nullptr;
    // Opened anew on each call, so every timed run pays for opening and preparing, as the store's
    // run pays for opening a container.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    // The column numbers used in the loop below are positions in this SELECT: `id` is 0 and
    // `entry` is 19. Inserting a column in the middle shifts all that follow.
    sqlite3_prepare_v2(
        db,
        "SELECT id, createdAt, title, text, statusRaw, count, rank, weight, isConfirmed, dueAt, "
        "aliases, relatedIDs, cues, note, share, vector, extra1, extra2, extra3, entry FROM BScore "
        "ORDER BY createdAt",
        -1, &st, nullptr);
    std::vector<PlainRecord> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        PlainRecord r;
        r.id =
            QUuid::fromString(QLatin1StringView(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        r.createdAt = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(st, 1), Qt::UTC);
        r.title = text(st, 2);
        r.text = text(st, 3);
        r.statusRaw = text(st, 4);
        r.count = sqlite3_column_int64(st, 5);
        // SQLite reads NULL as 0 through `sqlite3_column_int64`, so the type is checked first.
        // Otherwise a missing rank would look like a real 0, such as the one record 10 has.
        if (sqlite3_column_type(st, 6) != SQLITE_NULL)
            r.rank = sqlite3_column_int64(st, 6);
        r.weight = sqlite3_column_double(st, 7);
        r.isConfirmed = sqlite3_column_int64(st, 8);
        const QByteArray aliases(reinterpret_cast<const char*>(sqlite3_column_text(st, 10)),
                                 sqlite3_column_bytes(st, 10));
        // Text that is not valid JSON gives an empty array, and the list then stays empty.
        for (const auto& v : QJsonDocument::fromJson(aliases).array())
            r.aliases.append(v.toString());
        const QByteArray related(reinterpret_cast<const char*>(sqlite3_column_text(st, 11)),
                                 sqlite3_column_bytes(st, 11));
        for (const auto& v : QJsonDocument::fromJson(related).array())
            r.relatedIDs.append(QUuid::fromString(v.toString()));
        const QByteArray cues(reinterpret_cast<const char*>(sqlite3_column_text(st, 12)),
                              sqlite3_column_bytes(st, 12));
        // The dereference relies on every stored cue having a string "text", which `fill()`
        // guarantees.
        for (const auto& v : QJsonDocument::fromJson(cues).array())
            r.cues.append(*Cue::fromJson(v.toObject()));
        r.share = float(sqlite3_column_double(st, 14));
        r.vector =
            QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 15)), sqlite3_column_bytes(st, 15));
        r.extra1 = text(st, 16);
        r.extra2 = sqlite3_column_int64(st, 17);
        r.entry = sqlite3_column_int64(st, 19);
        rows.push_back(std::move(r));
    }
    // The statement goes first: `sqlite3_close` refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// What a screen reads of each fetched record, so the store's lazy decoding is paid for too.
qint64 readAll(const QList<BScore*>& scores)
{
    qint64 sum = 0;
    for (BScore* s : scores) {
        sum += s->id().isNull() + s->createdAt().toMSecsSinceEpoch() % 7 + s->title().size() +
               s->text().size() + s->statusRaw().size() + s->count() + s->rank().value_or(0) +
               qint64(s->weight()) + s->isConfirmed() + s->aliases().size() + s->relatedIDs().size() +
               s->cues().size() + qint64(s->share()) + s->vector().size() + s->extra1().size() + s->extra2();
    }
    return sum;
}

// Must add up the same fields in the same way as the overload for store records; a field read in
// only one of them would tilt the fetch ratio.
qint64 readAll(const std::vector<PlainRecord>& rows)
{
    qint64 sum = 0;
    for (const auto& s : rows) {
        sum += s.id.isNull() + s.createdAt.toMSecsSinceEpoch() % 7 + s.title.size() + s.text.size() +
               s.statusRaw.size() + s.count + s.rank.value_or(0) + qint64(s.weight) + s.isConfirmed +
               s.aliases.size() + s.relatedIDs.size() + s.cues.size() + qint64(s.share) + s.vector.size() +
               s.extra1.size() + s.extra2;
    }
    return sum;
}

// Runs `work` `runs` times and returns the shortest time in milliseconds, which leaves out runs
// slowed by cold caches or other processes. `runs` must be at least 1, or the starting value 1e300
// comes back.
template <typename Work> double bestOf(int runs, Work work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

// Builds the store once, then times the fetches, weighs the heap and times the saves on that same
// file. The saves come last because they change titles, and the fetches should read the data as
// built.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("Bench.store");
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC);

    int scoreCount = 0;
    {
        // The block ends the container's life before the timed runs open the same file.
        auto container = store::Container::open({path}, benchSchema());
        store::Context& context = container->mainContext();
        int i = 0;
        // Each entry brings 8 scores, 5 tags, 2 sessions, 2 emotions, a signal and a note, 20
        // records with itself: 1500 entries make 30,000 records, 12,000 of them scores.
        for (int e = 0; e < 1500; ++e) {
            auto* entry = new BEntry;
            fill(entry, i++, base);
            context.insert(entry);
            // Children are not inserted by hand; `setEntry()` ties them to an entry already in the
            // context.
            auto child = [&](auto* r) {
                fill(r, i++, base);
                r->setEntry(entry);
            };
            for (int k = 0; k < 8; ++k, ++scoreCount)
                child(new BScore);
            for (int k = 0; k < 5; ++k)
                child(new BTag);
            for (int k = 0; k < 2; ++k)
                child(new BSession);
            for (int k = 0; k < 2; ++k)
                child(new BEmotion);
            child(new BSignal);
            child(new BNote);
        }
        context.save();
        printf("records: %d\n", i);
    }

    // Collects the sums of all timed reads, so the compiler cannot drop them as unused.
    qint64 sink = 0;
    const double raw = bestOf(5, [&] { sink += readAll(rawFetch(path)); });
    const double store = bestOf(5, [&] {
        auto container = store::Container::open({path}, benchSchema());
        sink +=
            readAll(container->mainContext().fetch<BScore>(store::FetchDescriptor().sortedBy("createdAt")));
    });

    // Memory per materialised record: the heap a fetch of every score leaves in use.
    size_t perRecord = 0;
    {
        auto container = store::Container::open({path}, benchSchema());
        // Taken after the container is open, so the cost of opening is left out. `scores` must
        // still be alive at the second reading, and no property is read in between, so values
        // decoded on first access are not counted.
        const size_t before = mallinfo2().uordblks;
        const auto scores =
            container->mainContext().fetch<BScore>(store::FetchDescriptor().sortedBy("createdAt"));
        const size_t after = mallinfo2().uordblks;
        perRecord = (after - before) / size_t(scores.size());
    }

    // One property change and a save, against a raw single-row UPDATE transaction.
    constexpr int saves = 200;
    double rawSave = 0;
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // With a full sync in WAL mode, each commit waits for the log to reach the disk, and that
        // wait is part of the time per save.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // Prepared once outside the timing, so the loop measures only binding, running and
        // committing.
        sqlite3_prepare_v2(db, "UPDATE BScore SET title = ? WHERE _key = ?", -1, &st, nullptr);
        rawSave =
            bestOf(3,
                   [&] {
                       for (int k = 0; k < saves; ++k) {
                           // Takes the write lock at the start of the transaction rather than at
                           // the UPDATE.
                           sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                           const QByteArray title = "raw " + QByteArray::number(k);
                           // `title` dies at the end of each pass, so SQLite is told to keep its
                           // own copy.
                           sqlite3_bind_text(st, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
                           sqlite3_bind_int64(st, 2, 5);
                           sqlite3_step(st);
                           // A statement has to be reset before new values can be bound to it on
                           // the next pass.
                           sqlite3_reset(st);
                           sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                       }
                   }) /
            saves;
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    double storeSave = 0;
    {
        auto container = store::Container::open({path}, benchSchema());
        store::Context& context = container->mainContext();
        // Count 5 belongs to the first entry's fifth score, as that entry took 0 and its scores 1
        // to 8. Exactly one record matches, which the `[0]` depends on. The lookup stays outside
        // the timing.
        BScore* score = context.fetch<BScore>(store::FetchDescriptor().where("count", 5))[0];
        storeSave = bestOf(3,
                           [&] {
                               for (int k = 0; k < saves; ++k) {
                                   // The title differs from the previous one on every pass, also
                                   // from "store 199" back to "store 0" between runs, so each save
                                   // has a real change to write.
                                   score->setTitle(QStringLiteral("store %1").arg(k));
                                   context.save();
                               }
                           }) /
                    saves;
    }

    // Counted while the store was built, not taken from the fetch result.
    printf("scores fetched: %d\n", scoreCount);
    printf("raw sqlite fetch sorted by date (ms): %.2f\n", raw);
    printf("store open and fetch sorted by date (ms): %.2f\n", store);
    printf("heap per materialised record (bytes): %zu\n", perRecord);
    printf("raw sqlite single-row update transaction (ms): %.3f\n", rawSave);
    printf("store change and save (ms): %.3f\n", storeSave);
    printf("save ratio (target <= 2): %.2f\n", storeSave / rawSave);
    printf("fetch ratio (target <= 3): %.2f\n", store / raw);
    // Using `sink` here makes the sums matter to the program's result. The exit code does not
    // reflect the ratios: a missed target shows only in the printed figures.
    return sink == 42 ? 1 : 0;
}
