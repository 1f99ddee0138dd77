#include "features/SearchChanges.h"
#include "features/SearchIndex.h"
#include "features/SearchWorker.h"
#include "model/JournalRecords.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/store/StoreFaults.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <mutex>
#include <thread>

namespace {

// The real embedding under a version the test names, its vectors turned around for any version but the
// real one's, taking `delay` over each text; counts the texts it embeds (on any thread).
class SlowEmbedding : public Embedding {
public:
    explicit SlowEmbedding(QString version = SentenceEmbedding::english()->version())
        : m_version(std::move(version))
    {
    }
    int dimension() const override { return SentenceEmbedding::kDimension; }
    QString version() const override { return m_version; }
    std::optional<std::vector<double>> vector(const QString& text) const override
    {
        std::this_thread::sleep_for(delay);
        {
            const std::lock_guard lock(m_mutex);
            ++m_asked;
        }
        std::optional<std::vector<double>> vector = SentenceEmbedding::english()->vector(text);
        if (vector && m_version != SentenceEmbedding::english()->version()) {
            for (double& component : *vector)
                component = -component;
        }
        return vector;
    }
    int asked() const
    {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }

    std::chrono::milliseconds delay{0};

private:
    QString m_version;
    mutable std::mutex m_mutex;
    mutable int m_asked = 0;
};

void addEntries(store::Context& context, int count, const QString& word)
{
    for (int n = 0; n < count; ++n) {
        auto* entry = new Entry;
        entry->setId(QUuid::createUuid());
        entry->setDay(QDateTime(QDate(2025, 3, 1 + n), QTime(0, 0), Qt::LocalTime));
        entry->setTitle(QStringLiteral("Day %1").arg(n));
        entry->setText(QStringLiteral("%1 by the river, number %2.").arg(word).arg(n));
        context.insert(entry);
    }
    context.save();
}

// The stored chunks' vectors by text, as a fresh read of the store gives them.
QHash<QString, QByteArray> storedVectors(store::Context& context)
{
    QHash<QString, QByteArray> vectors;
    context.scan(SearchChunk::entityDescription()->name, {QStringLiteral("text"), QStringLiteral("vector")},
                 [&](qint64, const QVariantList& values) {
                     vectors.insert(values[0].toString(), values[1].toByteArray());
                 });
    return vectors;
}

bool waitForPass(QSignalSpy& ended)
{
    return ended.wait(30000);
}

} // namespace

class TestSearchWorker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }
    void init() { UserDefaults::standard().remove(SearchChanges::kDefaultsKey); }
    void cleanup()
    {
        SearchIndex::resetEmbedding();
        store::StoreFaults::clear();
    }

    // The first pass runs on the worker's thread; work posted meanwhile waits for it, and a save of the
    // journal afterwards starts the next pass, which embeds only what changed.
    void passesRunInTheBackgroundAndWorkWaitsForThem()
    {
        SlowEmbedding model;
        model.delay = std::chrono::milliseconds(20);
        SearchIndex::setEmbedding(&model);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        addEntries(context, 6, QStringLiteral("Walked"));

        SearchWorker& worker = SearchWorker::of(context);
        QSignalSpy ended(&worker, &SearchWorker::passEnded);
        worker.start();
        QVERIFY(worker.passing());
        std::atomic<int> seen{-1};
        worker.post([&seen](store::Context* own) { seen = int(own->fetch<SearchChunk>().size()); });
        QVERIFY(waitForPass(ended));
        QCOMPARE(ended.first().first().toBool(), true);
        QTRY_COMPARE(seen.load(), 6);
        QCOMPARE(model.asked(), 6);
        QCOMPARE(storedVectors(context).size(), 6);

        addEntries(context, 2, QStringLiteral("Swam"));
        QVERIFY(waitForPass(ended));
        QCOMPARE(ended.last().first().toBool(), true);
        QCOMPARE(model.asked(), 8);
        QCOMPARE(storedVectors(context).size(), 8);
        QVERIFY(SearchChanges::of(context).isEmpty());
    }

    // The records a pass reads (a journal indexed anew: every chunk, vectors and all) are let go when it
    // ends, not kept in the worker's memory until the journal next changes.
    void aPassKeepsNoRecords()
    {
        JournalStoreFixture fixture;
        addEntries(fixture.context(), 6, QStringLiteral("Walked"));
        SearchWorker& worker = SearchWorker::of(fixture.context());
        worker.start();
        std::atomic<int> kept{-1};
        // Posted behind the pass, so it runs once the pass has ended.
        worker.post([&kept](store::Context* own) { kept = own->registeredCount(); });
        QTRY_COMPARE_WITH_TIMEOUT(kept.load(), 0, 30000);
        QCOMPARE(storedVectors(fixture.context()).size(), 6);
    }

    // A save that fails part way through a pass (after the pass saved some chunks already, when it is
    // slow enough to save in between) loses nothing: the next pass writes what is left without
    // embedding anything again, and so does the next run when the program ends first.
    void failedSaveLosesNothingAndIsRetried_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("same run") << false;
        QTest::newRow("next run") << true;
    }

    void failedSaveLosesNothingAndIsRetried()
    {
        QFETCH(bool, restart);
        SlowEmbedding model;
        model.delay = std::chrono::milliseconds(60);
        SearchIndex::setEmbedding(&model);
        JournalStoreFixture fixture;
        addEntries(fixture.context(), 6, QStringLiteral("Cycled"));
        {
            SearchWorker& worker = SearchWorker::of(fixture.context());
            QSignalSpy ended(&worker, &SearchWorker::passEnded);
            store::ScopedStatementFault fault(QStringLiteral("^INSERT INTO \"SearchChunk\""),
                                              13 /* SQLITE_FULL */, 2);
            worker.start();
            QVERIFY(waitForPass(ended));
            QCOMPARE(ended.first().first().toBool(), false);
            QVERIFY(fault.hits() > 0);
        }
        const int embedded = model.asked();
        const qsizetype stored = storedVectors(fixture.context()).size();
        QVERIFY(stored > 0);
        QVERIFY(stored < embedded);

        store::Context& context = restart ? fixture.reopen() : fixture.context();
        SearchWorker& worker = SearchWorker::of(context);
        QSignalSpy ended(&worker, &SearchWorker::passEnded);
        if (restart)
            worker.start();
        else
            worker.catchUp();
        QVERIFY(waitForPass(ended));
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(storedVectors(context).size(), 6);
        // In the same run the pending chunks are saved as they are, and only the entries the failed pass
        // did not reach are embedded. The next run cannot tell which embedding made the vectors saved
        // before the failure (the pass that would have recorded it failed): it makes each one again, once.
        QCOMPARE(model.asked() - embedded, restart ? 6 : 6 - embedded);
    }

    // The program ending during a pass waits only for the entry under way, and the next run catches up.
    void endingDuringAPassLeavesItForTheNextRun()
    {
        SlowEmbedding model;
        model.delay = std::chrono::milliseconds(50);
        SearchIndex::setEmbedding(&model);
        JournalStoreFixture fixture;
        addEntries(fixture.context(), 20, QStringLiteral("Read"));
        SearchWorker::of(fixture.context()).start();
        QTRY_VERIFY(model.asked() > 0);
        store::Context& context = fixture.reopen();
        QVERIFY(model.asked() < 20);

        SearchWorker& worker = SearchWorker::of(context);
        QSignalSpy ended(&worker, &SearchWorker::passEnded);
        model.delay = std::chrono::milliseconds(0);
        worker.start();
        QVERIFY(waitForPass(ended));
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(storedVectors(context).size(), 20);
    }

    // A new version of the embedding makes every vector again once, in the background, whatever else
    // happens meanwhile (another save, another catch-up, a question); never again after, in this run or
    // the next.
    void newEmbeddingReembedsOnceInTheBackground()
    {
        SlowEmbedding first;
        SlowEmbedding next(QStringLiteral("next"));
        SearchIndex::setEmbedding(&first);
        JournalStoreFixture fixture;
        addEntries(fixture.context(), 5, QStringLiteral("Painted"));
        {
            SearchWorker& worker = SearchWorker::of(fixture.context());
            QSignalSpy ended(&worker, &SearchWorker::passEnded);
            worker.start();
            QVERIFY(waitForPass(ended));
        }
        QCOMPARE(first.asked(), 5);

        next.delay = std::chrono::milliseconds(20);
        SearchIndex::setEmbedding(&next);
        store::Context& context = fixture.reopen();
        SearchWorker& worker = SearchWorker::of(context);
        QSignalSpy ended(&worker, &SearchWorker::passEnded);
        worker.start();
        worker.catchUp();
        addEntries(context, 1, QStringLiteral("Sang"));
        std::atomic<int> allNew{-1};
        worker.post([&allNew, &next](store::Context* own) {
            bool same = true;
            for (SearchChunk* chunk : own->fetch<SearchChunk>())
                same = same && chunk->vector() == SearchIndex::vectorData(*next.vector(chunk->text()));
            allNew = same ? 1 : 0;
        });
        QTRY_VERIFY_WITH_TIMEOUT(allNew.load() >= 0, 30000);
        QCOMPARE(allNew.load(), 1);
        QTRY_VERIFY(!worker.passing());
        QCOMPARE(next.asked(), 5 + 1 + 6); // every chunk once, the new entry's, and the question's check
        for (const QList<QVariant>& arguments : std::as_const(ended))
            QVERIFY(arguments.first().toBool());

        worker.catchUp();
        QVERIFY(!worker.passing());
        store::Context& again = fixture.reopen();
        SearchWorker& later = SearchWorker::of(again);
        QSignalSpy laterEnded(&later, &SearchWorker::passEnded);
        later.start();
        QVERIFY(waitForPass(laterEnded));
        QCOMPARE(next.asked(), 12);
        QCOMPARE(storedVectors(again).size(), 6);
    }
};

QTEST_GUILESS_MAIN(TestSearchWorker)
#include "TestSearchWorker.moc"
