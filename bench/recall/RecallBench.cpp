// How often the journal search finds what a person means. Seeds the journal the question set was
// written over, builds the index, and asks every question of tests/fixtures/recall/questions.json on
// the journal's last day (so that "yesterday" is the day before it);
// an entry is right when one of its chunks (its text, its transcripts, its notes) holds one of the
// question's answer phrases, which were chosen by reading the journal. For each kind of question
// (sharing words with the answer, saying it in other words, asking by a person's or project's name)
// prints recall@5 (the share of questions with a right entry among the first five matches) and the
// mean reciprocal rank of the first right match within the 14 a question gets, for the search and for
// a plain BM25 ranking of the same chunks under the same per-entry cap, and the search's overall
// recall@5. Then does the same for the tuning set, tests/fixtures/recall/dev.json, and the two held-out
// sets, tests/fixtures/recall/heldout.json and heldout2.json, each written over a journal of its own
// by someone who had read neither the search's code nor the other sets. The held-out sets' overall
// recall@5 is printed last, and their misses never, since the search is not to be tuned against them.
//
// Arguments: "--set FILE" to read only another question set (its journal, its questions), "--dump" to
// print the seeded journal's chunks by day for reading, "--misses" to print each question's first
// five matches too (of the project's own and tuning sets, or of the set given), "--no-held-out" to
// leave the held-out sets out while tuning, "--embedding-time DAYS" to time embedding a journal of that
// many days instead.
#include "features/SearchIndex.h"
#include "model/QuorvelSchemaV7.h"
#include "model/SearchChunk.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/embedding/WordNet.h"
#include "platform/store/Container.h"
#include "tools/JournalSeeder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

constexpr int kLimit = 14;
constexpr int kCap = 3;
constexpr int kFirst = 5;

struct Question {
    QString kind;
    QString text;
    QStringList answers;
};

struct Ranked {
    QUuid entryID;
    QString text;
};

struct Tally {
    int questions = 0;
    int found = 0;
    double reciprocalRanks = 0;
    void add(int rank) // 1-based, 0 when no right match
    {
        ++questions;
        if (rank >= 1 && rank <= kFirst)
            ++found;
        if (rank >= 1)
            reciprocalRanks += 1.0 / rank;
    }
    double recall() const { return questions ? double(found) / questions : 0; }
    double mrr() const { return questions ? reciprocalRanks / questions : 0; }
};

// Okapi BM25 (k1 1.2, b 0.75) over the chunks' words, the question's words less the index's stop
// words (the inverse document frequency takes care of the other common words).
class Bm25 {
public:
    explicit Bm25(const QList<SearchChunk*>& chunks) : m_chunks(chunks)
    {
        double total = 0;
        for (SearchChunk* chunk : chunks) {
            QHash<QString, int> counts;
            const QStringList words = SentenceEmbedding::words(chunk->text());
            for (const QString& word : words)
                ++counts[word];
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                ++m_documents[it.key()];
            m_counts.append(counts);
            m_lengths.append(words.size());
            total += double(words.size());
        }
        m_averageLength = chunks.isEmpty() ? 0 : total / double(chunks.size());
    }

    QList<Ranked> rank(const QString& question) const
    {
        QStringList terms;
        for (const QString& word : SentenceEmbedding::words(question)) {
            if (!SearchIndex::stopWords().contains(word))
                terms.append(word);
        }
        const double n = double(m_chunks.size());
        std::vector<std::pair<double, qsizetype>> scored;
        for (qsizetype i = 0; i < m_chunks.size(); ++i) {
            double score = 0;
            for (const QString& term : std::as_const(terms)) {
                const int frequency = m_counts[i].value(term);
                if (frequency == 0)
                    continue;
                const double documents = m_documents.value(term);
                const double idf = std::log(1 + (n - documents + 0.5) / (documents + 0.5));
                score += idf * frequency * 2.2 /
                         (frequency + 1.2 * (0.25 + 0.75 * m_lengths[i] / m_averageLength));
            }
            scored.emplace_back(score, i);
        }
        std::stable_sort(scored.begin(), scored.end(), [](auto& a, auto& b) { return a.first > b.first; });
        QList<Ranked> result;
        QHash<QUuid, int> taken;
        for (const auto& [score, i] : scored) {
            if (result.size() >= kLimit)
                break;
            SearchChunk* chunk = m_chunks[i];
            if (taken[chunk->entryID()]++ >= kCap)
                continue;
            result.append({chunk->entryID(), chunk->text()});
        }
        return result;
    }

private:
    QList<SearchChunk*> m_chunks;
    QList<QHash<QString, int>> m_counts;
    QList<qsizetype> m_lengths;
    QHash<QString, int> m_documents;
    double m_averageLength = 0;
};

int firstRightRank(const QList<Ranked>& ranked, const QSet<QUuid>& right)
{
    for (qsizetype i = 0; i < ranked.size(); ++i) {
        if (right.contains(ranked[i].entryID))
            return int(i + 1);
    }
    return 0;
}

QJsonObject readQuestions(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject())
        qFatal("bad question set: %s", qPrintable(error.errorString()));
    return document.object();
}

// Seeds the set's journal, asks its questions and prints its figures under `name`; with `misses`, each
// question's first five matches too; with `dump`, the journal's chunks instead.
void measure(const QJsonObject& set, const QString& name, bool dump, bool misses)
{
    const QJsonObject journal = set.value(QStringLiteral("journal")).toObject();
    QTemporaryDir dir;
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    auto container = store::Container::open({dir.filePath(QStringLiteral("Quorvel.store")), false}, schema,
                                            {{schema}, {}});
    store::Context& context = container->mainContext();
    const QDate today = QDate::fromString(journal.value(QStringLiteral("today")).toString(), Qt::ISODate);
    JournalSeeder::seed(context, {quint64(journal.value(QStringLiteral("seed")).toInteger()),
                                  journal.value(QStringLiteral("days")).toInt(), today});
    SearchIndex::update(context);
    const QList<SearchChunk*> chunks = context.fetch<SearchChunk>();

    if (dump) {
        std::map<QString, QStringList> byDay;
        for (SearchChunk* chunk : chunks)
            byDay[chunk->day().date().toString(Qt::ISODate) + QLatin1Char(' ') +
                  chunk->entryID().toString(QUuid::WithoutBraces).left(8)]
                .append(chunk->kindRaw() + QStringLiteral(": ") + chunk->text());
        for (const auto& [day, texts] : byDay)
            std::printf("%s\n  %s\n", qPrintable(day), qPrintable(texts.join(QStringLiteral("\n  "))));
        return;
    }

    QList<Question> questions;
    for (const QJsonValue& value : set.value(QStringLiteral("questions")).toArray()) {
        const QJsonObject object = value.toObject();
        Question question{object.value(QStringLiteral("kind")).toString(),
                          object.value(QStringLiteral("question")).toString(),
                          {}};
        for (const QJsonValue& answer : object.value(QStringLiteral("answers")).toArray())
            question.answers.append(answer.toString().toLower());
        questions.append(question);
    }

    const Bm25 bm25(chunks);
    const QStringList kinds = {QStringLiteral("words"), QStringLiteral("paraphrase"), QStringLiteral("name")};
    std::map<QString, Tally> search;
    std::map<QString, Tally> baseline;
    for (const Question& question : std::as_const(questions)) {
        QSet<QUuid> right;
        for (SearchChunk* chunk : chunks) {
            const QString lowered = chunk->text().toLower();
            if (std::any_of(question.answers.cbegin(), question.answers.cend(),
                            [&](const QString& answer) { return lowered.contains(answer); }))
                right.insert(chunk->entryID());
        }
        if (right.isEmpty())
            qFatal("no right entry in the seeded journal for: %s", qPrintable(question.text));
        QList<Ranked> ranked;
        for (const SearchIndex::Match& match :
             SearchIndex::search(question.text, context, kLimit, kCap, today))
            ranked.append({match.entryID, match.text});
        const int rank = firstRightRank(ranked, right);
        const int baseRank = firstRightRank(bm25.rank(question.text), right);
        for (const QString& kind : {question.kind, QStringLiteral("all")}) {
            search[kind].add(rank);
            baseline[kind].add(baseRank);
        }
        if (misses) {
            std::printf("[%s] %s  (right entries %lld, search rank %d, BM25 rank %d)\n",
                        qPrintable(question.kind), qPrintable(question.text),
                        static_cast<long long>(right.size()), rank, baseRank);
            for (qsizetype i = 0; i < std::min<qsizetype>(kFirst, ranked.size()); ++i)
                std::printf("    %s %s\n", right.contains(ranked[i].entryID) ? "+" : "-",
                            qPrintable(ranked[i].text.left(110)));
        }
    }

    std::printf("%s: questions %lld over %lld chunks\n", qPrintable(name),
                static_cast<long long>(questions.size()), static_cast<long long>(chunks.size()));
    for (const QString& kind : kinds + QStringList{QStringLiteral("all")}) {
        std::printf("%s %s: BM25 recall@5 %.2f, MRR %.2f (%d questions)\n", qPrintable(name),
                    qPrintable(kind), baseline[kind].recall(), baseline[kind].mrr(),
                    baseline[kind].questions);
        std::printf("%s %s: search recall@5 %.2f, MRR %.2f\n", qPrintable(name), qPrintable(kind),
                    search[kind].recall(), search[kind].mrr());
    }
    std::printf("%s search recall@5 %.2f\n", qPrintable(name), search["all"].recall());
}

// Seeds a journal of `days` days and prints how long a fresh embedding (its word look-ups not yet
// remembered) takes to embed every chunk of it, as the index does after the embedding changes.
void timeEmbedding(int days)
{
    QTemporaryDir dir;
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    auto container = store::Container::open({dir.filePath(QStringLiteral("Quorvel.store")), false}, schema,
                                            {{schema}, {}});
    store::Context& context = container->mainContext();
    JournalSeeder::seed(context, {7, days, QDate(2025, 6, 30)});
    SearchIndex::update(context);
    QStringList texts;
    for (SearchChunk* chunk : context.fetch<SearchChunk>())
        texts.append(chunk->text());
    const WordNet lexicon(QStringLiteral("/usr/share/wordnet"));
    const SentenceEmbedding embedding(lexicon);
    QElapsedTimer timer;
    timer.start();
    double sum = 0;
    for (const QString& text : std::as_const(texts)) {
        if (const auto vector = embedding.vector(text))
            sum += vector->front();
    }
    std::printf("embedding %lld chunks: %.1f ms (%g)\n", static_cast<long long>(texts.size()),
                double(timer.nsecsElapsed()) / 1e6, sum);
}

} // namespace

int main(int argc, char* argv[])
{
    // The index keeps its state in the user defaults: those of a home of the benchmark's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool dump = arguments.contains(QStringLiteral("--dump"));
    const bool misses = arguments.contains(QStringLiteral("--misses"));
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--embedding-time"));
        at > 0 && at + 1 < arguments.size()) {
        timeEmbedding(arguments.at(at + 1).toInt());
        return 0;
    }
    const qsizetype setArgument = arguments.indexOf(QStringLiteral("--set"));
    if (setArgument > 0 && setArgument + 1 < arguments.size()) {
        measure(readQuestions(arguments.at(setArgument + 1)), QStringLiteral("set"), dump, misses);
        return 0;
    }
    measure(readQuestions(QStringLiteral(QUORVEL_RECALL_QUESTIONS)), QStringLiteral("own"), dump, misses);
    if (dump)
        return 0;
    const auto measureIfThere = [](const QString& path, const QString& name, bool withMisses) {
        if (QFile::exists(path))
            measure(readQuestions(path), name, false, withMisses);
        else
            std::printf("%s: no %s, skipped\n", qPrintable(name), qPrintable(path));
    };
    measureIfThere(QStringLiteral(QUORVEL_RECALL_DEV), QStringLiteral("dev"), misses);
    if (arguments.contains(QStringLiteral("--no-held-out")))
        return 0;
    // The held-out sets were written apart from the search and are not tuned against: their misses are
    // never printed.
    measureIfThere(QStringLiteral(QUORVEL_RECALL_HELD_OUT), QStringLiteral("held-out"), false);
    measureIfThere(QStringLiteral(QUORVEL_RECALL_HELD_OUT_2), QStringLiteral("held-out 2"), false);
    return 0;
}
