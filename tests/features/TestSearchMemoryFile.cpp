#include "features/SearchChanges.h"
#include "features/SearchIndex.h"
#include "features/SearchMemory.h"
#include "features/SearchMemoryFile.h"
#include "features/SearchWorker.h"
#include "model/JournalRecords.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>

namespace {

// The real embedding's vectors turned around, under a version of its own.
class TurnedEmbedding : public Embedding {
public:
    int dimension() const override { return SentenceEmbedding::kDimension; }
    QString version() const override { return QStringLiteral("turned"); }
    std::optional<std::vector<double>> vector(const QString& text) const override
    {
        std::optional<std::vector<double>> vector = SentenceEmbedding::english()->vector(text);
        if (vector) {
            for (double& component : *vector)
                component = -component;
        }
        return vector;
    }
};

const QStringList kQuestions = {
    QStringLiteral("When did I go running by the river?"),
    QStringLiteral("How have I been sleeping?"),
    QStringLiteral("my sister visit"),
    QStringLiteral("work deadline"),
};

Entry* addEntry(store::Context& context, const QString& title, const QString& text, int dayOfMonth)
{
    auto* entry = new Entry;
    entry->setId(QUuid::createUuid());
    entry->setTitle(title);
    entry->setText(text);
    entry->setDay(QDateTime(QDate(2025, 3, dayOfMonth), QTime(0, 0)));
    context.insert(entry);
    return entry;
}

// Entries of several chunks each, a session's transcript and an imported note: rows of every kind, of
// entries with more chunks than the per-entry cap, with words shared between them.
void writeJournal(store::Context& context)
{
    Entry* run =
        addEntry(context, QStringLiteral("Run"),
                 QStringLiteral("Went running along the river path at dawn.\n\nLegs heavy, head clear.\n\n"
                                "The river was high after the rain; ran back by the bridge."),
                 1);
    auto* session =
        new Session(QUuid::createUuid(), run->day(), QStringLiteral("morning"), std::nullopt, 60,
                    QStringLiteral("Talked about the run and the café by the river."), {}, {}, "processed");
    context.insert(session);
    session->setEntry(run);
    addEntry(context, QStringLiteral("Night"),
             QStringLiteral("Slept badly, woke at four.\n\nCould not get back to sleep, read until six."), 2);
    Entry* family = addEntry(
        context, QStringLiteral("Family"),
        QStringLiteral("My sister came to visit with the kids.\n\nWe cooked dinner together, Zoë made pie."),
        3);
    auto* note = new ImportedNote;
    note->setId(QUuid::createUuid());
    note->setTitle(QStringLiteral("Recipe"));
    note->setBody(QStringLiteral("Pie: apples, butter, flour."));
    context.insert(note);
    note->setEntry(family);
    addEntry(context, QStringLiteral("Launch"),
             QStringLiteral("The product launch at work slipped again; the team is tired of the deadline."),
             4);
    context.save();
}

// The rankings of the questions as a search over a memory read from the store gives them.
QList<QList<SearchIndex::Match>> rankings(store::Context& context)
{
    QList<QList<SearchIndex::Match>> all;
    for (const QString& question : kQuestions) {
        all.append(SearchIndex::search(question, context, 14, 3));
        all.append(SearchIndex::search(question, context, 3, 1));
    }
    return all;
}

QList<QList<SearchIndex::Match>> freshRankings(const QString& storePath)
{
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    auto container = store::Container::open({storePath, false}, schema, store::MigrationPlan{{schema}, {}});
    return rankings(container->mainContext());
}

// The rankings as the search thread of `worker` gives them, over the memory it holds.
QList<QList<SearchIndex::Match>> rankingsOn(SearchWorker& worker)
{
    QList<QList<SearchIndex::Match>> found;
    std::atomic<bool> done{false};
    worker.post([&](store::Context* own) {
        found = rankings(*own);
        done = true;
    });
    // A search thread that never answers fails the comparison instead of hanging the test.
    if (!QTest::qWaitFor([&] { return done.load(); }, 30000))
        return {{}};
    return found;
}

int dimension()
{
    return SearchIndex::embedding()->dimension();
}

QString version()
{
    return SearchIndex::embedding()->version();
}

bool writeMemory(store::Context& context, const QString& path)
{
    SearchMemory& memory = SearchMemory::of(context);
    memory.load(dimension());
    return SearchMemoryFile::write(memory, path, version());
}

void changeFile(const QString& path, const std::function<void(QByteArray&)>& change)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    change(bytes);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

using Damage = std::function<void(JournalStoreFixture&, const QString& path)>;

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestSearchMemoryFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }
    void init()
    {
        UserDefaults::standard().remove(SearchChanges::kDefaultsKey);
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    }
    void cleanup() { SearchIndex::resetEmbedding(); }

    // Read back in the next run, the memory ranks every question as a read of the store does, and goes
    // on following the chunks written after it was read.
    void readBackRanksAsTheStore()
    {
        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        SearchIndex::update(fixture.context());
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memory.bin"));
        QVERIFY(writeMemory(fixture.reopen(), path));
        // The journal's words are the person's alone.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());

        store::Context& context = fixture.reopen();
        SearchMemory& memory = SearchMemory::of(context);
        QVERIFY(SearchMemoryFile::read(memory, path, dimension(), version()));
        QVERIFY(memory.isInStepWithFile());
        QCOMPARE(memory.liveCount(), context.fetch<SearchChunk>().size());
        const auto expected = freshRankings(fixture.path());
        QVERIFY(!expected.first().isEmpty());
        QCOMPARE(rankings(context), expected);

        addEntry(context, QStringLiteral("Swim"), QStringLiteral("Swam in the river with my sister."), 5);
        context.fetch<Entry>().first()->setText(QStringLiteral("Walked slowly to the bakery."));
        context.save();
        SearchIndex::update(context);
        QVERIFY(!memory.isInStepWithFile());
        QCOMPARE(rankings(context), freshRankings(fixture.path()));
    }

    // A journal without chunks has a file too, read back as an index that finds nothing.
    void emptyIndexReadsBack()
    {
        JournalStoreFixture fixture;
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memory.bin"));
        QVERIFY(writeMemory(fixture.context(), path));
        store::Context& context = fixture.reopen();
        QVERIFY(SearchMemoryFile::read(SearchMemory::of(context), path, dimension(), version()));
        QCOMPARE(SearchIndex::search(kQuestions.first(), context, 14, 3), QList<SearchIndex::Match>());
    }

    // A file that cannot be used is not: the memory is read from the store. One the store's chunks
    // changed since is brought in step with them. Either way it ranks as the store does, and a file
    // written then is used as it stands at the next start.
    void filesAreCheckedAgainstTheStore_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<bool>("stale"); // usable once brought in step
        const auto bytes = [](std::function<void(QByteArray&)> change) {
            return Damage([change](JournalStoreFixture&, const QString& path) { changeFile(path, change); });
        };
        const auto edit = [](std::function<void(store::Context&)> change) {
            return Damage([change](JournalStoreFixture& fixture, const QString&) {
                store::Context& context = fixture.reopen();
                SearchIndex::watch(context);
                change(context);
                context.save();
                SearchIndex::update(context);
            });
        };
        const auto rewrite = [](std::function<void(store::Context&)> change, QString embedding = {}) {
            return Damage([change, embedding](JournalStoreFixture& fixture, const QString& path) {
                store::Context& context = fixture.reopen();
                SearchMemory& memory = SearchMemory::of(context);
                memory.load(dimension());
                change(context);
                QVERIFY(SearchMemoryFile::write(memory, path, embedding.isEmpty() ? version() : embedding));
            });
        };
        QTest::newRow("missing") << Damage([](JournalStoreFixture&, const QString& path) {
            QFile::remove(path);
        }) << false;
        QTest::newRow("a FIFO") << Damage([](JournalStoreFixture&, const QString& path) {
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }) << false;
        QTest::newRow("empty") << bytes([](QByteArray& b) { b.clear(); }) << false;
        QTest::newRow("header only") << bytes([](QByteArray& b) { b.truncate(40); }) << false;
        QTest::newRow("cut short") << bytes([](QByteArray& b) { b.chop(1); }) << false;
        QTest::newRow("longer") << bytes([](QByteArray& b) { b.append('\0'); }) << false;
        QTest::newRow("another magic") << bytes([](QByteArray& b) { b[0] = 'X'; }) << false;
        QTest::newRow("another layout") << bytes([](QByteArray& b) { b[8] = char(b[8] + 1); }) << false;
        QTest::newRow("another dimension") << bytes([](QByteArray& b) { b[16] = char(b[16] + 16); }) << false;
        QTest::newRow("a byte flipped in the middle")
            << bytes([](QByteArray& b) { b[b.size() / 2] ^= 0x10; }) << false;
        QTest::newRow("a byte flipped in the last vector")
            << bytes([](QByteArray& b) { b[b.size() - 1] ^= 1; }) << false;
        QTest::newRow("another embedding")
            << rewrite([](store::Context&) {}, QStringLiteral("an older embedding")) << false;
        // Written while a chunk's removal was not saved: the store still has it, among the file's rows.
        QTest::newRow("chunk the file lacks")
            << rewrite([](store::Context& context) { context.remove(context.fetch<SearchChunk>().at(1)); })
            << false;
        QTest::newRow("chunk added") << edit([](store::Context& context) {
            addEntry(context, QStringLiteral("Swim"), QStringLiteral("Swam in the river with my sister."), 5);
        }) << true;
        QTest::newRow("chunk's text changed") << edit([](store::Context& context) {
            context.fetch<Entry>().first()->setText(QStringLiteral("Walked slowly to the bakery."));
        }) << true;
        QTest::newRow("chunk deleted") << edit([](store::Context& context) {
            for (Entry* entry : context.fetch<Entry>()) {
                if (entry->title() == QStringLiteral("Night"))
                    context.remove(entry);
            }
        }) << true;
        QTest::newRow("chunk moved to another entry") << edit([](store::Context& context) {
            Entry* night = nullptr;
            for (Entry* entry : context.fetch<Entry>()) {
                if (entry->title() == QStringLiteral("Night"))
                    night = entry;
            }
            for (ImportedNote* note : context.fetch<ImportedNote>())
                note->setEntry(night);
        }) << true;
    }

    void filesAreCheckedAgainstTheStore()
    {
        QFETCH(Damage, damage);
        QFETCH(bool, stale);
        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        SearchIndex::update(fixture.context());
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memory.bin"));
        QVERIFY(writeMemory(fixture.reopen(), path));
        damage(fixture, path);
        if (QTest::currentTestFailed())
            return;

        store::Context& context = fixture.reopen();
        SearchMemory& memory = SearchMemory::of(context);
        QCOMPARE(SearchMemoryFile::read(memory, path, dimension(), version()), stale);
        QCOMPARE(memory.isLoaded(), stale);
        QVERIFY(!memory.isInStepWithFile());
        const auto expected = freshRankings(fixture.path());
        QCOMPARE(rankings(context), expected);

        QFile::remove(path);
        QVERIFY(SearchMemoryFile::write(memory, path, version()));
        store::Context& next = fixture.reopen();
        QVERIFY(SearchMemoryFile::read(SearchMemory::of(next), path, dimension(), version()));
        QVERIFY(SearchMemory::of(next).isInStepWithFile());
        QCOMPARE(rankings(next), expected);
    }

    // A file that cannot be written leaves the memory as it was, searching as before, and any earlier
    // file in place.
    void unwritableFileLeavesSearchWorking()
    {
        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        SearchIndex::update(fixture.context());
        const QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("not a folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        store::Context& context = fixture.reopen();
        const auto expected = freshRankings(fixture.path());
        QVERIFY(!writeMemory(context, blocker + QStringLiteral("/memory.bin")));
        QVERIFY(!writeMemory(context, dir.path())); // a folder stands where the file would go
        QVERIFY(SearchMemory::of(context).isLoaded());
        QCOMPARE(rankings(context), expected);
        QCOMPARE(QFileInfo(blocker).size(), 0);
    }

    // The program's index thread keeps the file in the cache folder: the next start reads it instead of
    // the store, a start after the journal changed reads the store and writes the file anew, and a new
    // embedding never uses vectors of the old one.
    void workerKeepsTheFile()
    {
        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        const QString path = SearchMemoryFile::pathFor(fixture.path());
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        QVERIFY(!path.contains(QFileInfo(fixture.path()).absolutePath()));

        // The rankings of the questions asked as the worker starts, and whether its memory was then
        // read from the file; waits until the worker has written the file.
        struct Start {
            QList<QList<SearchIndex::Match>> rankings;
            bool fromFile = false;
        };
        const auto start = [](store::Context& context, Start& out) {
            SearchWorker& worker = SearchWorker::of(context);
            QSignalSpy ended(&worker, &SearchWorker::passEnded);
            worker.start();
            std::atomic<bool> done{false};
            worker.post([&out, &done](store::Context* own) {
                out.fromFile = SearchMemory::of(*own).isInStepWithFile();
                out.rankings = rankings(*own);
                done = true;
            });
            QVERIFY(ended.wait(30000));
            QTRY_VERIFY(done.load());
            std::atomic<bool> written{false};
            const auto inStep = [&] {
                worker.post(
                    [&written](store::Context* own) { written = SearchMemory::of(*own).isInStepWithFile(); });
                QTest::qWait(20);
                return written.load();
            };
            QTRY_VERIFY_WITH_TIMEOUT(inStep(), 10000);
        };

        Start first;
        start(fixture.context(), first);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(QFile::exists(path));
        QVERIFY(!first.fromFile);
        QVERIFY(!first.rankings.first().isEmpty());
        Start second;
        start(fixture.reopen(), second);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(second.fromFile);
        QCOMPARE(second.rankings, freshRankings(fixture.path()));

        store::Context& context = fixture.reopen();
        addEntry(context, QStringLiteral("Swim"), QStringLiteral("Swam in the river with my sister."), 5);
        context.save();
        SearchIndex::update(context);
        Start afterEdit;
        start(fixture.reopen(), afterEdit);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!afterEdit.fromFile);
        QCOMPARE(afterEdit.rankings, freshRankings(fixture.path()));
        Start again;
        start(fixture.reopen(), again);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(again.fromFile);

        TurnedEmbedding turned;
        SearchIndex::setEmbedding(&turned);
        store::Context& reembedded = fixture.reopen();
        SearchWorker& worker = SearchWorker::of(reembedded);
        QSignalSpy ended(&worker, &SearchWorker::passEnded);
        worker.start();
        QVERIFY(ended.wait(30000));
        QCOMPARE(rankingsOn(worker), freshRankings(fixture.path()));
    }

    // A cache folder that cannot be made costs the file, not the search.
    void workerWithoutCacheFolderSearches()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(QFileInfo(cache).absolutePath()));
        QFile blocker(cache);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        SearchWorker& worker = SearchWorker::of(fixture.context());
        QSignalSpy ended(&worker, &SearchWorker::passEnded);
        worker.start();
        QVERIFY(ended.wait(30000));
        QVERIFY(ended.first().first().toBool());
        QTest::qWait(2500); // the write is tried, two seconds after the pass
        QCOMPARE(rankingsOn(worker), freshRankings(fixture.path()));
        QVERIFY(QFileInfo(cache).isFile());
        QFile::remove(cache);
    }
};

QTEST_GUILESS_MAIN(TestSearchMemoryFile)
#include "TestSearchMemoryFile.moc"
