#pragma once

#include "features/SearchIndex.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace store {
class Context;
class Record;
} // namespace store

class SearchChunk;

// The search index's chunks in the form a search reads them, in flat arrays a row each: each vector in
// 8 bits a component (scaled by its largest component) with the factor that turns its product with a
// unit query into a cosine, in blocks of rows that are added to and never copied as the index grows;
// the words of each text folded once (FoldedText), as ids into one vocabulary, all rows' ids in one array;
// the entry of each row as an index into the entries' ids; its key and text hash, which the update compares,
// in one pool of characters. A search ranks every chunk on the compact vectors, then scores exactly, from the
// vectors as stored, the few that the compact scores cannot rule out, so the ranking is the one full vectors
// give; their text, day and kind are read from their records then. Read from the store with one query the
// first time it is needed (no chunk records are made), then kept in step by the context's change signals, so
// chunks written by the index or by anyone else on the context show at the next search. One per context,
// owned by it, and used on that context's thread only.
class SearchMemory : public QObject {
    Q_OBJECT
public:
    // The memory of the context, made at the first call; read from the store by load().
    static SearchMemory& of(store::Context& context);

    // Reads the chunks when they have not been read yet, or again for vectors of another length.
    // Throws store::StoreError when the store cannot be read (and stays unread).
    void load(int dimension);
    bool isLoaded() const { return m_loaded; }
    int dimension() const { return m_dimension; }
    // Whether the memory is as SearchMemoryFile last wrote or read it (nothing changed since).
    bool isInStepWithFile() const { return m_loaded && m_inFile; }

    // The ranking of SearchIndex::search over the rows: cosine plus the keyword bonus, best first,
    // equal scores in store order, at most `perEntryCap` of an entry, at most `limit`. `query` has
    // the loaded dimension; `keywords` are folded.
    QList<SearchIndex::Match> search(const std::vector<float>& query, const QStringList& keywords, int limit,
                                     int perEntryCap);

    // The chunks as the store holds them, in store order (the order of a plain fetch); rows of removed
    // chunks stay, not alive, until the rows are compacted.
    std::size_t rowCount() const { return m_records.size(); }
    bool isAlive(std::size_t row) const { return m_alive[row]; }
    qint64 record(std::size_t row) const { return m_records[row]; } // the chunk record's persistent key
    QString key(std::size_t row) const;
    const QUuid& entryID(std::size_t row) const { return m_entryIds[m_entryOf[row]]; }
    QString textHash(std::size_t row) const;
    qsizetype liveCount() const { return qsizetype(m_records.size()) - m_dead; }

private:
    friend class SearchMemoryFile;

    // A row's day when the chunk has no valid one.
    static constexpr qint64 kNoDay = std::numeric_limits<qint64>::min();

    struct AlignedDeleter {
        void operator()(std::int8_t* data) const;
    };
    using VectorBlock = std::unique_ptr<std::int8_t[], AlignedDeleter>;
    // Memory of one load, given back to the system when it goes (the allocator may keep large blocks
    // it was given back, in the program's memory).
    class Scratch {
    public:
        Scratch() = default;
        explicit Scratch(std::size_t bytes);
        Scratch(const Scratch&) = delete;
        Scratch& operator=(Scratch&& other) noexcept;
        ~Scratch();
        char* data() const { return m_data; }

    private:
        char* m_data = nullptr;
        std::size_t m_bytes = 0;
    };
    // Vectors read by load() and not yet turned into codes: a batch of rows, each row's bytes at its
    // place in `bytes` when it has the loaded dimension (`fits`), and the factors found for them.
    struct PendingVectors {
        std::size_t first = 0; // the first row
        std::vector<std::int8_t*> codes;
        std::vector<bool> fits;
        Scratch bytes;
        std::vector<float> scales;
    };
    // Where a row's key and text hash are in m_strings (UTF-8), and its words in m_words.
    struct Spans {
        std::size_t strings = 0;
        std::size_t words = 0;
        std::uint32_t keyBytes = 0;
        std::uint32_t hashBytes = 0;
        std::uint32_t wordCount = 0;
    };

    explicit SearchMemory(store::Context& context);

    void clear();
    void setDimension(int dimension);
    void append(qint64 record, const QVariantList& values);
    void appendRecord(SearchChunk* chunk);
    void setStrings(std::size_t row, const QString& key, const QString& textHash);
    void setEntry(std::size_t row, const QUuid& entryID);
    void setDay(std::size_t row, const QDateTime& day);
    void setKind(std::size_t row, const QString& kind);
    void setVector(std::size_t row, const QByteArray& data);
    void setWords(std::size_t row, const QString& text);
    // How many of the keywords (repeats counted) each row's text contains, into m_found.
    void countKeywords(const QStringList& keywords);
    void reserveVectors(std::size_t rows);
    std::int8_t* codes(std::size_t row) const;
    std::size_t rowOf(qint64 record) const; // rowCount() when there is none
    void compact();
    void compactWhenWasteful();
    const SearchChunk* chunkOf(std::size_t row) const;
    float exactCosine(const SearchChunk* chunk, const std::vector<float>& query) const;
    SearchIndex::Match matchOf(std::size_t row, float score) const;

    void recordInserted(store::Record* record);
    void recordChanged(store::Record* record, int property);
    void recordRemoved(store::Record* record);

    store::Context& m_context;
    bool m_loaded = false;
    bool m_inFile = false;
    bool m_ordered = true; // m_records ascending
    int m_dimension = 0;   // components of a vector that takes part in the scan
    int m_stride = 0;      // m_dimension rounded up to the scan's block

    // A row each. Records are appended as they come, and a new record's key is larger than any
    // other's: the keys stay sorted, and a record's row is found by bisection.
    std::vector<qint64> m_records;
    std::vector<bool> m_alive;
    std::vector<std::uint32_t> m_entryOf; // into m_entryIds
    std::vector<qint64> m_days;           // milliseconds since the epoch, kNoDay for no valid day
    std::vector<std::uint8_t> m_kindOf;   // into m_kinds
    std::vector<Spans> m_spans;
    std::size_t m_blockRows = 1;        // rows of a block of vectors
    std::vector<VectorBlock> m_vectors; // m_blockRows rows of m_stride codes each, zero-padded
    // Per row: the cosine of one unit of the product of the codes with a unit query; 0 for a vector
    // that scores 0 whatever the query. Half of it, times the sum of the query's magnitudes, bounds
    // how far the compact cosine is from the exact one.
    std::vector<float> m_scales;
    qsizetype m_dead = 0;

    std::vector<QUuid> m_entryIds;
    QHash<QUuid, std::uint32_t> m_entryIndex;
    std::vector<QString> m_kinds;
    QByteArray m_strings;
    // The words of all texts (runs of letters, marks and digits of the folded text), once each. A
    // keyword is made of such characters only, so it is found in a text exactly when it is found inside
    // one of the text's words: the vocabulary is searched, then the rows' ids, not every text. A row
    // whose text changes gets its ids anew at the end of m_words; the old ones go at the next compaction.
    std::vector<std::uint32_t> m_words;
    QHash<QStringView, std::uint32_t> m_wordIds; // views of m_vocabulary's strings
    std::vector<QString> m_vocabulary;
    std::size_t m_unusedWords = 0;
    qsizetype m_unusedStrings = 0;

    std::vector<float> m_components;     // of the vector being read
    PendingVectors* m_filling = nullptr; // while load() reads, where the vectors wait
    QString m_lower;                     // the text being read, folded

    // Scratch of one search, kept to spare the allocations.
    std::vector<float> m_approximate; // the most a row can score
    std::vector<float> m_exact;
    std::vector<int> m_found;
    std::vector<std::uint32_t> m_keywordsOf; // per vocabulary id, a bit for each keyword it contains
    std::vector<std::uint32_t> m_order;
    QHash<std::uint32_t, const SearchChunk*> m_read; // the records read for the exact scores
};
