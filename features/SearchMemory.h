#pragma once

#include "features/SearchIndex.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <vector>

namespace store {
class Context;
class Record;
} // namespace store

class SearchChunk;

// The search index's chunks in the form a search reads them: each vector in 8 bits a component (scaled
// by its largest component) with the factor that turns its product with a unit query into a cosine, in
// blocks of rows that are added to and never copied as the index grows; the words of each text
// lower-cased once, and the few fields a match and the update need. A search ranks every chunk on the
// compact vectors, then scores exactly, from the vectors as stored, the few that the compact scores
// cannot rule out, so the ranking is the one full vectors give. A match's text is read from its
// record, for the few that are returned. Read from the store with one query the first time it is needed
// (no chunk records are made), then kept in step by the context's change signals, so chunks written by
// the index or by anyone else on the context show at the next search. One per context, owned by it,
// and used on that context's thread only.
class SearchMemory : public QObject {
    Q_OBJECT
public:
    // One chunk as the store holds it, in store order (the order of a plain fetch).
    struct Row {
        qint64 record = 0; // the chunk record's persistent key
        QString key;
        QUuid entryID;
        QDateTime day;
        QString kind;
        std::vector<std::uint32_t> words; // the words of the lower-cased text, as sorted vocabulary ids
        QString textHash;
        bool alive = true;
    };

    // The memory of the context, made at the first call; read from the store by load().
    static SearchMemory& of(store::Context& context);

    // Reads the chunks when they have not been read yet, or again for vectors of another length.
    // Throws store::StoreError when the store cannot be read (and stays unread).
    void load(int dimension);
    bool isLoaded() const { return m_loaded; }

    // The ranking of SearchIndex::search over the rows: cosine plus the keyword bonus, best first,
    // equal scores in store order, at most `perEntryCap` of an entry, at most `limit`. `query` has
    // the loaded dimension; `keywords` are lower-cased.
    QList<SearchIndex::Match> search(const std::vector<float>& query, const QStringList& keywords, int limit,
                                     int perEntryCap);

    const std::vector<Row>& rows() const { return m_rows; }
    qsizetype liveCount() const { return qsizetype(m_rows.size()) - m_dead; }

private:
    struct AlignedDeleter {
        void operator()(std::int8_t* data) const;
    };
    using VectorBlock = std::unique_ptr<std::int8_t[], AlignedDeleter>;

    explicit SearchMemory(store::Context& context);

    void append(qint64 record, const QVariantList& values);
    void appendRecord(SearchChunk* chunk);
    void setVector(std::size_t row, const QByteArray& data);
    void setWords(std::size_t row, const QString& text);
    void rebuildPostings();
    // How many of the keywords (repeats counted) each row's text contains, into m_found.
    void countKeywords(const QStringList& keywords);
    void reserveVectors(std::size_t rows);
    std::int8_t* codes(std::size_t row) const;
    void compact();
    float exactCosine(std::size_t row, const std::vector<float>& query) const;
    QString textOf(std::size_t row) const;

    void recordInserted(store::Record* record);
    void recordChanged(store::Record* record, int property);
    void recordRemoved(store::Record* record);

    store::Context& m_context;
    bool m_loaded = false;
    int m_dimension = 0; // components of a vector that takes part in the scan
    int m_stride = 0;    // m_dimension rounded up to the scan's block
    std::vector<Row> m_rows;
    std::vector<VectorBlock> m_vectors; // kBlockRows rows of m_stride codes each, zero-padded
    // Per row: the cosine of one unit of the product of the codes with a unit query; 0 for a vector
    // that scores 0 whatever the query. Half of it, times the sum of the query's magnitudes, bounds
    // how far the compact cosine is from the exact one.
    std::vector<float> m_scales;
    QHash<qint64, std::size_t> m_rowOfRecord;
    // The words of all texts (runs of letters, marks and digits of the lower-cased text) and the rows
    // that hold each. A keyword is made of such characters only, so it is found in a text exactly when
    // it is found inside one of the text's words: the vocabulary is searched, not every text. A
    // posting whose row no longer holds the word is skipped, and dropped at the next compaction.
    QHash<QStringView, std::uint32_t> m_wordIds; // views of m_vocabulary's strings
    std::vector<QString> m_vocabulary;
    std::vector<std::vector<std::uint32_t>> m_postings;
    qsizetype m_dead = 0;

    // Scratch of one search, kept to spare the allocations.
    std::vector<float> m_approximate; // the most a row can score
    std::vector<float> m_exact;
    std::vector<int> m_found;
    std::vector<int> m_seen;
    std::vector<std::uint32_t> m_order;
};
