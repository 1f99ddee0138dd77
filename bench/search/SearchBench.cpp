// Seeds journals of five and fifty years, builds the search index over each, and measures what a
// question pays: on the index's own thread as the program runs it (the cold read of the index's memory
// there when the window opens, the first search as a person meets it, from the question to the ranking,
// both once that read is done and asked as the window opens), and on one context alone (and, last, what a new
// embedding costs once: every chunk embedded again, then nothing): the update before it when nothing changed
// (in a context opened afresh, and again in the same context), the resident memory the first search adds, and
// the median search against a bare scan of the same vectors already in memory (one cosine per chunk, then a
// sort), which is what any search without a vector index must pay. The first search asked as the window
// opens is timed with the index's memory read from the store and from its file in the cache folder, in
// alternate rounds. Prints one figure a line, then each span's ratios: search / scan, then the first search
// with the file / without it, at fifty years last. Build in Release to measure.
#include "bench/BenchYears.h"
#include "features/SearchIndex.h"
#include "features/SearchMemoryFile.h"
#include "features/SearchWorker.h"
#include "model/Entry.h"
#include "model/QuorvelSchemaV7.h"
#include "model/SearchChunk.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/store/Container.h"
#include "tools/JournalSeeder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <future>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

double milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Resident memory, and the part of it that is the process's own (resident less file-backed pages,
// such as the store file mapped into memory, which the system can drop at any time).
std::pair<double, double> residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 3)
        return {0, 0};
    const double page = double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    return {fields[1].toDouble() * page, (fields[1].toDouble() - fields[2].toDouble()) * page};
}

// The process's embedding under another version, counting the texts it embeds.
class NextEmbedding : public Embedding {
public:
    int dimension() const override { return SentenceEmbedding::kDimension; }
    QString version() const override { return QStringLiteral("next"); }
    std::optional<std::vector<double>> vector(const QString& text) const override
    {
        ++embedded;
        return SentenceEmbedding::english()->vector(text);
    }
    mutable qsizetype embedded = 0;
};

const QStringList kQueries = {
    QStringLiteral("When did I last feel really rested?"),
    QStringLiteral("What did I say about running last week?"),
    QStringLiteral("How are things going with the project at work?"),
    QStringLiteral("Who have I been spending time with?"),
    QStringLiteral("What makes me stressed?"),
};

struct Ratios {
    double searchToScan = 0;
    double fileToStore = 0;
};

Ratios measure(int years)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvel.store"));
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    const store::MigrationPlan plan{{schema}, {}};
    QElapsedTimer timer;
    timer.start();
    {
        auto container = store::Container::open({path, false}, schema, plan);
        JournalSeeder::seed(container->mainContext(), {1, years * 365 + 1, QDate(2025, 6, 30)});
        SearchIndex::update(container->mainContext());
    }
    const double buildMs = milliseconds(timer);

    auto container = store::Container::open({path, false}, schema, plan);
    store::Context& context = container->mainContext();
    timer.restart();
    SearchIndex::update(context);
    const double firstUpdateMs = milliseconds(timer);
    timer.restart();
    SearchIndex::update(context);
    const double nextUpdateMs = milliseconds(timer);

    // As the program runs it: the index's thread reads its memory and checks the journal as the window
    // opens; a question's search is handed to it and its ranking handed back.
    const auto searchOnWorker = [](SearchWorker& worker, const QString& query) {
        auto ranking = std::make_shared<std::promise<qsizetype>>();
        std::future<qsizetype> done = ranking->get_future();
        worker.post([ranking, query](store::Context* own) {
            ranking->set_value(own ? SearchIndex::search(query, *own, 14, 3).size() : 0);
        });
        return done.get();
    };
    // Until the worker has written the memory's file (it does so once its first pass has ended).
    const QString memoryFile = SearchMemoryFile::pathFor(path);
    const auto waitForFile = [&memoryFile] {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(memoryFile) && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Starts the search thread and returns the milliseconds until its first pass (the memory's read) ends.
    const auto startAndWait = [&timer](SearchWorker& worker) {
        timer.restart();
        worker.start();
        while (worker.passing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return milliseconds(timer);
    };
    QFile::remove(memoryFile);
    malloc_trim(0);
    const auto beforeWorker = residentMegabytes();
    double coldLoadMs = 0;
    double readySearchMs = 0;
    double workerAdded = 0;
    double workerAddedOwn = 0;
    {
        auto opened = store::Container::open({path, false}, schema, plan);
        SearchWorker& worker = SearchWorker::of(opened->mainContext());
        coldLoadMs = startAndWait(worker);
        const auto afterWorker = residentMegabytes();
        workerAdded = afterWorker.first - beforeWorker.first;
        workerAddedOwn = afterWorker.second - beforeWorker.second;
        timer.restart();
        searchOnWorker(worker, kQueries.first());
        readySearchMs = milliseconds(timer);
        waitForFile();
    }
    const double fileMegabytes = double(QFileInfo(memoryFile).size()) / (1024.0 * 1024.0);
    double fileLoadMs = 0;
    double fileAddedOwn = 0;
    {
        malloc_trim(0);
        const auto beforeFile = residentMegabytes();
        auto opened = store::Container::open({path, false}, schema, plan);
        SearchWorker& worker = SearchWorker::of(opened->mainContext());
        fileLoadMs = startAndWait(worker);
        fileAddedOwn = residentMegabytes().second - beforeFile.second;
    }
    // Alternately without the file (set aside, and whatever the run writes removed) and with it.
    const QString aside = memoryFile + QStringLiteral(".aside");
    const auto openingSearch = [&] {
        auto opened = store::Container::open({path, false}, schema, plan);
        SearchWorker& worker = SearchWorker::of(opened->mainContext());
        timer.restart();
        worker.start();
        searchOnWorker(worker, kQueries.first());
        const double ms = milliseconds(timer);
        while (worker.passing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return ms;
    };
    std::vector<double> openingStore;
    std::vector<double> openingFile;
    for (int round = 0; round < 3; ++round) {
        QFile::remove(aside);
        QFile::rename(memoryFile, aside);
        openingStore.push_back(openingSearch());
        QFile::remove(memoryFile);
        QFile::rename(aside, memoryFile);
        openingFile.push_back(openingSearch());
    }
    const double openingSearchMs = median(openingStore);
    const double openingFileMs = median(openingFile);
    // A file an entry behind the store, as after a run that ended soon after a new entry.
    {
        auto writer = store::Container::open({path, false}, schema, plan);
        SearchIndex::watch(writer->mainContext());
        auto* entry = new Entry;
        entry->setId(QUuid::createUuid());
        entry->setDay(QDateTime(QDate(2025, 6, 30), QTime(21, 0)));
        entry->setTitle(QStringLiteral("Late walk"));
        entry->setText(
            QStringLiteral("Walked by the canal after dinner.\n\nFelt rested for the first time in weeks."));
        writer->mainContext().insert(entry);
        writer->mainContext().save();
        SearchIndex::update(writer->mainContext());
    }
    // In that state, with the file an entry behind and without it, alternately: either way the start's
    // pass also checks the journal, which another program (the writer) changed.
    const QString behind = memoryFile + QStringLiteral(".behind");
    QFile::remove(behind);
    QFile::copy(memoryFile, behind);
    std::vector<double> staleFile;
    std::vector<double> staleStore;
    for (int round = 0; round < 2; ++round) {
        QFile::remove(memoryFile);
        QFile::copy(behind, memoryFile);
        staleFile.push_back(openingSearch());
        QFile::remove(memoryFile);
        staleStore.push_back(openingSearch());
    }
    QFile::remove(behind);
    const double openingStaleFileMs = median(staleFile);
    const double openingStaleStoreMs = median(staleStore);

    // What seeding and indexing freed goes back first, so the figure is what the search's memory adds,
    // not the reuse of freed pages.
    malloc_trim(0);
    const auto before = residentMegabytes();
    timer.restart();
    qsizetype found = SearchIndex::search(kQueries.first(), context, 14, 3).size();
    const double firstSearchMs = milliseconds(timer);
    const auto after = residentMegabytes();
    const double added = after.first - before.first;
    const double addedOwn = after.second - before.second;

    constexpr int kRounds = 5;
    std::vector<double> searches;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString& query : kQueries) {
            timer.restart();
            found += SearchIndex::search(query, context, 14, 3).size();
            searches.push_back(milliseconds(timer));
        }
    }

    // The baseline reads the same vectors through a context of its own.
    auto other = store::Container::open({path, false}, schema, plan);
    std::vector<std::vector<float>> vectors;
    for (SearchChunk* chunk : other->mainContext().fetch<SearchChunk>())
        vectors.push_back(SearchIndex::vectorFromData(chunk->vector()));
    std::vector<double> scans;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString& query : kQueries) {
            timer.restart();
            const std::vector<double> q = *SentenceEmbedding::english()->vector(query);
            const std::vector<float> qf(q.begin(), q.end());
            std::vector<std::pair<float, qsizetype>> scored;
            scored.reserve(vectors.size());
            for (std::size_t i = 0; i < vectors.size(); ++i)
                scored.emplace_back(SearchIndex::cosine(qf, vectors[i]), qsizetype(i));
            std::stable_sort(scored.begin(), scored.end(),
                             [](auto& a, auto& b) { return a.first > b.first; });
            found += std::min<qsizetype>(14, qsizetype(scored.size()));
            scans.push_back(milliseconds(timer));
        }
    }
    const double searchMs = median(searches);
    const double scanMs = median(scans);

    NextEmbedding next;
    SearchIndex::setEmbedding(&next);
    auto changed = store::Container::open({path, false}, schema, plan);
    timer.restart();
    SearchIndex::update(changed->mainContext());
    const double reembedMs = milliseconds(timer);
    const qsizetype reembedded = next.embedded;
    next.embedded = 0;
    SearchIndex::update(changed->mainContext());
    SearchIndex::update(store::Container::open({path, false}, schema, plan)->mainContext());
    const qsizetype afterwards = next.embedded;
    SearchIndex::resetEmbedding();

    std::printf("%d years: chunks %zu\n", years, vectors.size());
    std::printf("%d years: seed and index build ms %.0f\n", years, buildMs);
    std::printf("%d years: update before a question, unchanged, fresh context ms %.2f\n", years,
                firstUpdateMs);
    std::printf("%d years: update before a question, unchanged, same context ms %.3f\n", years, nextUpdateMs);
    std::printf("%d years: index thread, cold read of the index as the window opens ms %.0f\n", years,
                coldLoadMs);
    std::printf("%d years: index thread, resident memory it adds MB %.1f (not the mapped store file %.1f)\n",
                years, workerAdded, workerAddedOwn);
    std::printf("%d years: first search as met, question to ranking, index read ms %.1f\n", years,
                readySearchMs);
    std::printf(
        "%d years: index thread, read of the index from its file (MB %.1f) as the window opens ms %.0f\n",
        years, fileMegabytes, fileLoadMs);
    std::printf(
        "%d years: index thread, read from its file, memory it adds MB %.1f (not the mapped store file)\n",
        years, fileAddedOwn);
    std::printf("%d years: first search as met, asked as the window opens, index read from the store ms %.0f "
                "(%.0f/%.0f/%.0f)\n",
                years, openingSearchMs, openingStore[0], openingStore[1], openingStore[2]);
    std::printf("%d years: first search as met, asked as the window opens, index read from its file ms %.0f "
                "(%.0f/%.0f/%.0f)\n",
                years, openingFileMs, openingFile[0], openingFile[1], openingFile[2]);
    std::printf("%d years: first search as met, asked as the window opens, its file an entry behind ms %.0f "
                "(%.0f/%.0f), without the file then %.0f (%.0f/%.0f)\n",
                years, openingStaleFileMs, staleFile[0], staleFile[1], openingStaleStoreMs, staleStore[0],
                staleStore[1]);
    std::printf("%d years: first search on one context, reading the index first ms %.1f\n", years,
                firstSearchMs);
    std::printf("%d years: resident memory the first search adds MB %.1f\n", years, added);
    std::printf("%d years: of which not the mapped store file MB %.1f\n", years, addedOwn);
    std::printf("%d years: search median ms %.3f\n", years, searchMs);
    std::printf("%d years: bare cosine scan median ms %.3f\n", years, scanMs);
    std::printf("%d years: results %lld\n", years, static_cast<long long>(found));
    std::printf("%d years: new embedding, chunks embedded again %lld in ms %.0f\n", years,
                static_cast<long long>(reembedded), reembedMs);
    std::printf("%d years: new embedding, chunks embedded by the next two updates %lld\n", years,
                static_cast<long long>(afterwards));
    return {scanMs > 0 ? searchMs / scanMs : 0.0,
            openingSearchMs > 0 ? openingFileMs / openingSearchMs : 0.0};
}

} // namespace

// Arguments: `--years 1,5,20,50`, the spans to measure (default 5 and 50); each span's figures, then
// each span's ratio, the last span's last.
int main(int argc, char* argv[])
{
    // The index keeps its state in the user defaults: those of a home of the benchmark's own, never a
    // person's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const QList<int> spans = yearsArgument(app.arguments(), {5, 50});
    QList<std::pair<int, Ratios>> ratios;
    for (const int years : std::as_const(spans))
        ratios.append({years, measure(years)});
    for (const auto& [years, ratio] : std::as_const(ratios))
        std::printf("%d years: search / scan %.2f\n", years, ratio.searchToScan);
    for (const auto& [years, ratio] : std::as_const(ratios))
        std::printf("%d years: first search as the window opens, index file / store %.2f\n", years,
                    ratio.fileToStore);
    return 0;
}
