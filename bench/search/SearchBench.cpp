// Builds the search index over a five-year seeded journal, brings it up to date again with nothing
// changed, and times a question's search against a bare scan of the same vectors already in memory
// (one cosine per chunk, then a sort), which is what any search without a vector index must pay.
// Prints one figure a line, the ratio last. Build in Release to measure.
#include "features/SearchIndex.h"
#include "model/QuorvelSchemaV7.h"
#include "model/SearchChunk.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/store/Container.h"
#include "tools/JournalSeeder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

const QStringList kQueries = {
    QStringLiteral("When did I last feel really rested?"),
    QStringLiteral("What did I say about running last week?"),
    QStringLiteral("How are things going with the project at work?"),
    QStringLiteral("Who have I been spending time with?"),
    QStringLiteral("What makes me stressed?"),
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvel.store"));
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    const store::MigrationPlan plan{{schema}, {}};
    {
        auto container = store::Container::open({path, false}, schema, plan);
        JournalSeeder::seed(container->mainContext(), {1, 5 * 365 + 1, QDate(2025, 6, 30)});
    }

    auto container = store::Container::open({path, false}, schema, plan);
    store::Context& context = container->mainContext();
    QElapsedTimer timer;
    timer.start();
    SearchIndex::update(context);
    const double buildSeconds = seconds(timer);

    container = store::Container::open({path, false}, schema, plan);
    store::Context& fresh = container->mainContext();
    timer.restart();
    SearchIndex::update(fresh);
    const double unchangedSeconds = seconds(timer);

    const QList<SearchChunk*> chunks = fresh.fetch<SearchChunk>();
    constexpr int kRounds = 4;
    timer.restart();
    qsizetype found = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString& query : kQueries)
            found += SearchIndex::search(query, fresh, 14, 3).size();
    }
    const double searchMs = seconds(timer) * 1000 / double(kRounds * kQueries.size());

    std::vector<std::vector<float>> vectors;
    vectors.reserve(std::size_t(chunks.size()));
    for (SearchChunk* chunk : chunks)
        vectors.push_back(SearchIndex::vectorFromData(chunk->vector()));
    timer.restart();
    for (int round = 0; round < kRounds; ++round) {
        for (const QString& query : kQueries) {
            const std::vector<double> q = *SentenceEmbedding::english()->vector(query);
            const std::vector<float> qf(q.begin(), q.end());
            std::vector<std::pair<float, qsizetype>> scored;
            scored.reserve(vectors.size());
            for (std::size_t i = 0; i < vectors.size(); ++i)
                scored.emplace_back(SearchIndex::cosine(qf, vectors[i]), qsizetype(i));
            std::stable_sort(scored.begin(), scored.end(),
                             [](auto& a, auto& b) { return a.first > b.first; });
            found += std::min<qsizetype>(14, qsizetype(scored.size()));
        }
    }
    const double scanMs = seconds(timer) * 1000 / double(kRounds * kQueries.size());

    std::printf("chunks %lld\n", static_cast<long long>(chunks.size()));
    std::printf("index build s %.3f\n", buildSeconds);
    std::printf("update unchanged s %.3f\n", unchangedSeconds);
    std::printf("search ms %.3f\n", searchMs);
    std::printf("in-memory scan ms %.3f\n", scanMs);
    std::printf("results %lld\n", static_cast<long long>(found));
    std::printf("search / scan %.2f\n", scanMs > 0 ? searchMs / scanMs : 0.0);
    return 0;
}
