#include "features/SearchIndex.h"

#include "features/FoldedText.h"
#include "features/QuestionNames.h"
#include "features/SearchChanges.h"
#include "features/SearchMemory.h"
#include "model/Entry.h"
#include "model/SearchChunk.h"
#include "model/SearchChunkFormat.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "platform/store/Held.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace SearchIndex {
namespace {

struct EmbeddingChoice {
    bool replaced = false;
    const Embedding* replacement = nullptr;
};

EmbeddingChoice& embeddingChoice()
{
    static EmbeddingChoice choice;
    return choice;
}

struct PendingChunk {
    QString key;
    QString kind;
    std::optional<QUuid> sessionID;
    QString text;
};

// In the order the index lists them: the entry's text, each session's transcript (from its
// segments when it has any), each imported note.
QList<PendingChunk> pendingChunks(Entry* entry)
{
    QList<PendingChunk> pending;
    const QStringList entryChunks = chunks(entry->text(), kWordsPerChunk);
    const QString titlePrefix = entry->title() + QStringLiteral(". ");
    for (qsizetype n = 0; n < entryChunks.size(); ++n)
        pending.append({SearchChunkFormat::key("entry-", entry->id(), n), QStringLiteral("entry"),
                        std::nullopt, titlePrefix + entryChunks[n]});

    for (Session* session : entry->sessionsStore()) {
        QStringList texts;
        const QList<SessionSegment> segments = session->segments();
        if (segments.isEmpty()) {
            texts.append(session->transcript());
        } else {
            for (const SessionSegment& segment : segments)
                texts.append(segment.text);
        }
        qsizetype n = 0;
        for (const QString& text : texts) {
            for (const QString& chunk : chunks(text, kWordsPerChunk))
                pending.append({SearchChunkFormat::key("session-", session->id(), n++),
                                QStringLiteral("transcript"), session->id(), chunk});
        }
    }

    for (ImportedNote* note : entry->importedNotesStore()) {
        const QStringList noteChunks =
            chunks(note->title() + QStringLiteral(". ") + note->body(), kWordsPerChunk);
        for (qsizetype n = 0; n < noteChunks.size(); ++n)
            pending.append({SearchChunkFormat::key("note-", note->id(), n), QStringLiteral("note"),
                            std::nullopt, noteChunks[n]});
    }
    return pending;
}

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isAlphanumeric(char32_t point)
{
    return QChar::isLetterOrNumber(point) || QChar::isMark(point);
}

// Format of the stored index: keys, chunking and vectors. A change makes the next update a whole pass.
constexpr int kIndexFormat = 1;

// What the pass knows of a stored chunk.
struct StoredChunk {
    qint64 record = 0;
    QUuid entryID;
    QString textHash;
};

// Brings the chunks of the given entries (all entries when `only` is null) in step. The chunks
// compared and removed are those of the memory that belong to these entries or carry a key they
// produce; the first of several chunks with one key stands for it and the others go. Returns false,
// having changed nothing, when the entries cannot be read. Throws StoreError when a chunk cannot be.
// With `reembed`, every chunk is embedded again, also where its text did not change.
bool catchUp(store::Context& context, const Embedding& model, const SearchMemory& memory,
             const QSet<QUuid>* only, bool reembed, const std::function<void()>& between)
{
    QList<Entry*> entries;
    try {
        if (only) {
            for (const QUuid& id : *only)
                entries += context.fetch<Entry>(store::FetchDescriptor().where(QStringLiteral("id"), id));
            // The order of a plain fetch, so that entries sharing an id write their keys alike.
            std::sort(entries.begin(), entries.end(), [](Entry* a, Entry* b) {
                return a->persistentIdentifier().key < b->persistentIdentifier().key;
            });
        } else {
            entries = context.fetch<Entry>();
        }
    } catch (const store::StoreError&) {
        qCWarning(logStore, "Search index update skipped: the journal could not be read");
        return false;
    }

    // What the pass needs of each entry, taken as it is read: `between` may let go of the records read
    // so far (an entry's sessions and notes, then the entry), so that a whole journal is never in
    // memory at once.
    struct EntryChunks {
        QUuid id;
        QDateTime day;
        QList<PendingChunk> pending;
    };
    QList<EntryChunks> work;
    QSet<QString> wanted;
    std::vector<store::Held<Entry>> unread(entries.cbegin(), entries.cend());
    entries.clear();
    for (store::Held<Entry>& entry : unread) {
        if (!entry->text().isEmpty()) {
            work.append({entry->id(), entry->day(), pendingChunks(entry.get())});
            for (const PendingChunk& pending : std::as_const(work.last().pending))
                wanted.insert(pending.key);
        }
        entry = {};
        if (between)
            between();
    }

    QHash<QString, StoredChunk> existing;
    QList<qint64> unwanted;
    for (std::size_t row = 0; row < memory.rowCount(); ++row) {
        if (!memory.isAlive(row))
            continue;
        const QString key = memory.key(row);
        const bool keyed = wanted.contains(key);
        if (only && !keyed && !only->contains(memory.entryID(row)))
            continue;
        if (!keyed || existing.contains(key))
            unwanted.append(memory.record(row)); // gone from the journal, or a second copy of a key
        else
            existing.insert(key, {memory.record(row), memory.entryID(row), memory.textHash(row)});
    }

    for (EntryChunks& item : work) {
        // Each entry's texts go once written, so that their memory serves the next entries.
        const QList<PendingChunk> entryPending = std::exchange(item.pending, {});
        for (const PendingChunk& pending : entryPending) {
            const QString hash = textHash(pending.text);
            const auto found = existing.constFind(pending.key);
            if (found != existing.cend() && found->textHash == hash) {
                // A session or note moved to another entry keeps its text, and now belongs there. A
                // chunk's vector also says what its day is: one whose entry moved to another day, or
                // that moved to an entry of another day, is embedded again when the embedding says
                // what the day is. Only a pass over the entries that changed reads their chunks to
                // see: a whole pass would read them all.
                bool sameDay = true;
                if (found->entryID != item.id || (only && model.carriesDays())) {
                    if (SearchChunk* chunk = context.record<SearchChunk>(found->record)) {
                        sameDay = chunk->day() == item.day;
                        if (found->entryID != item.id) {
                            chunk->setEntryID(item.id);
                            chunk->setDay(item.day);
                            existing[pending.key].entryID = item.id;
                        }
                    }
                }
                if (!reembed && (sameDay || !model.carriesDays()))
                    continue;
            }
            const std::optional<std::vector<double>> vector =
                model.vectorOnDay(pending.text, item.day.toLocalTime().date());
            if (!vector)
                continue;
            const QByteArray bytes = vectorData(*vector);
            SearchChunk* chunk =
                found != existing.cend() ? context.record<SearchChunk>(found->record) : nullptr;
            if (chunk) {
                chunk->setText(pending.text);
                chunk->setTextHash(hash);
                chunk->setVector(bytes);
                chunk->setDay(item.day);
                existing[pending.key].textHash = hash;
            } else {
                chunk = new SearchChunk(pending.key, item.id, pending.sessionID, item.day, pending.kind,
                                        pending.text, hash, bytes);
                context.insert(chunk);
                existing.insert(pending.key, {chunk->persistentIdentifier().key, item.id, hash});
            }
        }
        if (between)
            between();
    }

    for (const qint64 record : std::as_const(unwanted)) {
        if (SearchChunk* chunk = context.record<SearchChunk>(record))
            context.remove(chunk);
    }
    return true;
}

} // namespace

const Embedding* embedding()
{
    const EmbeddingChoice& choice = embeddingChoice();
    if (choice.replaced)
        return choice.replacement;
    return SentenceEmbedding::english();
}

void setEmbedding(const Embedding* replacement)
{
    embeddingChoice() = {true, replacement};
}

void resetEmbedding()
{
    embeddingChoice() = {};
}

QStringList chunks(const QString& text, int maxWords)
{
    const qsizetype window = std::max(1, maxWords);
    QStringList result;
    for (const QString& part : text.split(QStringLiteral("\n\n"))) {
        const QString paragraph = part.trimmed();
        if (paragraph.isEmpty())
            continue;
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() <= window) {
            result.append(paragraph);
            continue;
        }
        for (qsizetype start = 0; start < words.size(); start += window)
            result.append(words.mid(start, window).join(QLatin1Char(' ')));
    }
    return result;
}

const QSet<QString>& stopWords()
{
    static const QSet<QString> words = {
        QStringLiteral("what"),  QStringLiteral("when"), QStringLiteral("where"), QStringLiteral("which"),
        QStringLiteral("about"), QStringLiteral("have"), QStringLiteral("said"),  QStringLiteral("this"),
        QStringLiteral("that"),  QStringLiteral("with"), QStringLiteral("most"),  QStringLiteral("your"),
        QStringLiteral("from"),  QStringLiteral("been"), QStringLiteral("were"),  QStringLiteral("does"),
        QStringLiteral("they"),  QStringLiteral("them"), QStringLiteral("then"),  QStringLiteral("than"),
        QStringLiteral("into"),  QStringLiteral("year"), QStringLiteral("month"), QStringLiteral("week"),
        QStringLiteral("last"),
    };
    return words;
}

QStringList keywords(const QString& text)
{
    QStringList result;
    const auto keep = [&result](const QString& piece) {
        if (graphemeCount(piece) > 3 && !stopWords().contains(piece))
            result.append(piece);
    };
    QString piece;
    for (const char32_t point : FoldedText::of(text).toUcs4()) {
        if (isAlphanumeric(point)) {
            piece.append(QString::fromUcs4(&point, 1));
        } else {
            keep(piece);
            piece.clear();
        }
    }
    keep(piece);
    return result;
}

float cosine(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.empty() || a.size() != b.size())
        return 0;
    return cosine(a.data(), b.data(), a.size());
}

float cosine(const float* a, const float* b, std::size_t count)
{
    if (count == 0)
        return 0;
    float dot = 0;
    float squaresA = 0;
    float squaresB = 0;
    for (std::size_t i = 0; i < count; ++i) {
        dot += a[i] * b[i];
        squaresA += a[i] * a[i];
        squaresB += b[i] * b[i];
    }
    const float divisor = std::sqrt(squaresA) * std::sqrt(squaresB);
    return divisor > 0 ? dot / divisor : 0;
}

void watch(store::Context& context)
{
    SearchChanges::of(context);
}

std::optional<Pass> plan(store::Context& main)
{
    const Embedding* const model = embedding();
    if (!model)
        return std::nullopt;
    SearchChanges& changes = SearchChanges::of(main);
    Pass pass;
    pass.embedding = model->version();
    // Vectors of another embedding cannot be compared with this one's: all are made again, once. Until
    // a pass that did so has been saved, the next one does it again, unless every stored vector was
    // made in this run.
    const bool reembed =
        !changes.storedEmbeddingIs(pass.embedding) && !changes.reembedding() && !changes.startedEmpty();
    bool whole = reembed;
    if (!changes.checked() && !reembed) {
        try {
            whole = !changes.storedIndexIsCurrent(kIndexFormat);
        } catch (const store::StoreError&) {
            whole = true;
        }
    }
    changes.setChecked();
    pass.batch = changes.take(reembed);
    // A whole pass that fails leaves the next one whole.
    pass.batch.everything = pass.batch.everything || whole;
    return pass;
}

bool run(store::Context& context, const Pass& pass, const std::function<void()>& between)
{
    const Embedding* const model = embedding();
    if (!model || model->version() != pass.embedding)
        return false;
    SearchMemory& memory = SearchMemory::of(context);
    try {
        if (pass.batch.everything || !pass.batch.entries.isEmpty()) {
            memory.load(model->dimension());
            // Going on without the entries or the chunks would take the journal or the index for
            // empty: delete every chunk or write every chunk twice. Leave everything as it is until
            // the next pass.
            if (!catchUp(context, *model, memory, pass.batch.everything ? nullptr : &pass.batch.entries,
                         pass.batch.reembed, between))
                return false;
        }
    } catch (const store::StoreError&) {
        // A chunk that could not be read, or a save in between that failed: what was not saved stays
        // pending in the context, and the next pass writes it.
        qCWarning(logStore, "Search index update stopped: the store could not be read or written");
        return false;
    }
    try {
        context.save();
    } catch (const store::StoreError&) {
        // The changes stay pending in the context, and the entries stay marked: the next pass writes
        // them.
        qCWarning(logStore, "Search index could not be saved");
        return false;
    }
    return true;
}

void finish(store::Context& main, const Pass& pass, bool saved)
{
    SearchChanges& changes = SearchChanges::of(main);
    if (saved)
        changes.caughtUp(pass.batch, kIndexFormat, pass.embedding);
    else
        changes.giveBack(pass.batch);
}

void update(store::Context& context)
{
    if (const std::optional<Pass> pass = plan(context))
        finish(context, *pass, run(context, *pass));
}

QList<Match> search(const QString& query, store::Context& context, int limit, int perEntryCap,
                    const QDate& today)
{
    const Embedding* const model = embedding();
    if (!model || limit < 1 || perEntryCap < 1)
        return {};
    const std::optional<std::vector<double>> queryVector =
        model->questionVector(QuestionNames::withNamesMeant(query, context), today);
    if (!queryVector)
        return {};
    const std::vector<float> queryFloats(queryVector->begin(), queryVector->end());

    SearchMemory& memory = SearchMemory::of(context);
    try {
        memory.load(int(queryFloats.size()));
    } catch (const store::StoreError&) {
        return {};
    }
    return memory.search(queryFloats, keywords(query), limit, perEntryCap);
}

} // namespace SearchIndex
