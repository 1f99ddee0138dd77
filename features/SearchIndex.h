#pragma once

#include "features/SearchChanges.h"
#include "model/SearchChunkFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class Embedding;

namespace store {
class Context;
}

// The local journal search index, kept as SearchChunk records in the store itself. Every entry's text,
// the transcripts of its sessions and its imported notes are cut into chunks of at most 90 words,
// embedded, and stored with the SHA-256 of their text, so that a later update embeds only what
// changed. A search ranks every stored chunk by cosine similarity to the query plus a bonus for each
// query keyword the chunk contains.
//
// The chunks are also kept in memory beside the store (SearchMemory), read once and then followed
// through the context's change signals, and the update re-chunks only the entries that changed since
// the last one (SearchChanges); a whole pass runs when the index is empty, was written in another
// format, or another program changed the journal.
//
// The program brings the index up to date and searches it on a thread of its own (SearchWorker), over
// a context of that thread; what changed is learnt on the main context. update() and search() do the
// same on one context, synchronously. SearchIndex is the only writer of SearchChunk records.
namespace SearchIndex {

struct Match {
    QUuid entryID;
    QDateTime day;
    QString kind; // "entry", "transcript" or "note"
    QString text; // as stored: an entry chunk starts with the entry's title and ". "
    float score = 0;

    bool operator==(const Match&) const = default;
};

inline constexpr int kWordsPerChunk = 90;
inline constexpr float kKeywordBonus = 0.15f;

// Starts following the context's changes, so that the next update knows what to re-chunk. The
// program calls it when it opens the store, before anything is written; update() calls it too. What a
// context writes before it is watched is found only when it adds or deletes entries, sessions, notes
// or chunks (the index then checks the whole journal), like the writes of another program.
void watch(store::Context& context);

// Brings the chunks in step with the journal and saves. Never fails: a failed fetch ends the pass
// without any change, a failed save is ignored (the changes stay pending in the context). The
// embedding's version is kept with the state of the index in the user defaults: when it differs from
// the current embedding's, every chunk is embedded again, once (again at the next update until that
// pass has been saved).
void update(store::Context& context);

// One update in three steps: planned on the context the journal is edited in (the main context), run
// on any context of the store, finished on the first again. update() is the three in a row.
struct Pass {
    SearchChanges::Batch batch; // what it catches up with; batch.everything when it is a whole pass
    QString embedding;          // the version of the embedding it runs with
};
// Takes what is pending for a pass. None when there is no embedding.
std::optional<Pass> plan(store::Context& main);
// Brings the chunks of `context` in step with its journal as the pass says, then saves; `between` runs
// after each entry read and after each entry written (it may save and then trim the context, or throw to
// abandon the pass). Returns whether the pass ended saved: false, with any change left pending in the
// context, when the store could not be read or saved, or the embedding is another by now.
bool run(store::Context& context, const Pass& pass, const std::function<void()>& between = {});
// Records the end of a pass: caught up when it was saved, or its batch pending again.
void finish(store::Context& main, const Pass& pass, bool saved);

// At most `limit` matches, best first, and at most `perEntryCap` of any one entry. The query's vector
// also carries the names and aliases of the people and projects it means (QuestionNames); its
// keywords are its own. Its days ("yesterday", "last Sunday") are those before `today`, the day it is
// asked; with no `today` only days it names outright count ("Sunday", "Christmas Eve"). Writes
// nothing; empty when there is no embedding, the query cannot be embedded or the chunks cannot be
// fetched.
QList<Match> search(const QString& query, store::Context& context, int limit, int perEntryCap,
                    const QDate& today = {});

// The chunk texts of a text: paragraphs are separated by a blank line; a paragraph of at most
// `maxWords` words (split at spaces) is one chunk as it stands, a longer one is cut into windows of
// `maxWords` words joined by single spaces.
QStringList chunks(const QString& text, int maxWords);

// The chunk's text hash and vector bytes, as SearchChunk stores them.
using SearchChunkFormat::textHash;
using SearchChunkFormat::vectorData;
using SearchChunkFormat::vectorFromData;

// The words of a text, folded (FoldedText), longer than three characters and not stop words, in order,
// repeats kept.
QStringList keywords(const QString& text);
const QSet<QString>& stopWords();

// 0 when either is empty, their lengths differ or a length is 0.
float cosine(const std::vector<float>& a, const std::vector<float>& b);
// The same sums in the same order over `count` components of each.
float cosine(const float* a, const float* b, std::size_t count);

// The process's English sentence embedding, or nullptr when there is none.
const Embedding* embedding();
// For tests: use `replacement` (nullptr: no embedding at all) until resetEmbedding().
void setEmbedding(const Embedding* replacement);
void resetEmbedding();

} // namespace SearchIndex
