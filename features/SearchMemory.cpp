#include "features/SearchMemory.h"

#include "model/SearchChunk.h"
#include "platform/store/Context.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The scan adds this many products side by side; a vector's components are padded with zeros to a
// multiple of it, which changes no sum.
constexpr int kBlock = 16;
constexpr std::size_t kAlignment = 64;
// Rows of vectors allocated at a time: the index grows by a block, never by copying what it holds.
constexpr std::size_t kBlockRows = 512;
// The largest code of a component.
constexpr float kLevels = 127.0f;

const QStringList kColumns = {
    QStringLiteral("key"),  QStringLiteral("entryID"),  QStringLiteral("day"),   QStringLiteral("kindRaw"),
    QStringLiteral("text"), QStringLiteral("textHash"), QStringLiteral("vector")};

struct ChunkProperties {
    int key, entryID, day, kind, text, textHash, vector;
};

const ChunkProperties& chunkProperties()
{
    static const ChunkProperties properties = [] {
        const store::EntityDescription& entity = *SearchChunk::entityDescription();
        return ChunkProperties{
            entity.indexOf(QStringLiteral("key")),   entity.indexOf(QStringLiteral("entryID")),
            entity.indexOf(QStringLiteral("day")),   entity.indexOf(QStringLiteral("kindRaw")),
            entity.indexOf(QStringLiteral("text")),  entity.indexOf(QStringLiteral("textHash")),
            entity.indexOf(QStringLiteral("vector"))};
    }();
    return properties;
}

// The three kinds the index writes share one string each.
QString sharedKind(const QString& kind)
{
    static const QString entry = QStringLiteral("entry");
    static const QString transcript = QStringLiteral("transcript");
    static const QString note = QStringLiteral("note");
    if (kind == entry)
        return entry;
    if (kind == transcript)
        return transcript;
    if (kind == note)
        return note;
    return kind;
}

// Products side by side in kBlock lanes, so that the compiler turns the inner loop into vector
// instructions without reordering any sum (no fast-math); the lanes are added up at the end.
float blockDot(const float* __restrict a, const std::int8_t* __restrict b, int stride)
{
    float lanes[kBlock] = {};
    for (int at = 0; at < stride; at += kBlock) {
        for (int lane = 0; lane < kBlock; ++lane)
            lanes[lane] += a[at + lane] * float(b[at + lane]);
    }
    float sum = 0;
    for (float lane : lanes)
        sum += lane;
    return sum;
}

} // namespace

void SearchMemory::AlignedDeleter::operator()(std::int8_t* data) const
{
    ::operator delete[](data, std::align_val_t(kAlignment));
}

SearchMemory::SearchMemory(store::Context& context) : QObject(&context), m_context(context)
{
    connect(&context, &store::Context::recordInserted, this, &SearchMemory::recordInserted);
    connect(&context, &store::Context::propertyChanged, this, &SearchMemory::recordChanged);
    connect(&context, &store::Context::recordRemoved, this, &SearchMemory::recordRemoved);
}

SearchMemory& SearchMemory::of(store::Context& context)
{
    if (auto* memory = context.findChild<SearchMemory*>(QString(), Qt::FindDirectChildrenOnly))
        return *memory;
    return *new SearchMemory(context);
}

void SearchMemory::load(int dimension)
{
    if (m_loaded && dimension == m_dimension)
        return;
    m_loaded = false;
    m_rows.clear();
    m_rowOfRecord.clear();
    m_scales.clear();
    m_dead = 0;
    m_wordIds.clear();
    m_vocabulary.clear();
    m_postings.clear();
    m_dimension = std::max(0, dimension);
    m_stride = (m_dimension + kBlock - 1) / kBlock * kBlock;
    m_vectors.clear();
    try {
        m_context.scan(SearchChunk::entityDescription()->name, kColumns,
                       [this](qint64 record, const QVariantList& values) { append(record, values); });
    } catch (...) {
        m_rows.clear();
        m_rowOfRecord.clear();
        m_scales.clear();
        m_vectors.clear();
        throw;
    }
    m_loaded = true;
}

void SearchMemory::reserveVectors(std::size_t rows)
{
    while (m_vectors.size() * kBlockRows < rows) {
        const std::size_t bytes = kBlockRows * std::size_t(std::max(m_stride, 1));
        m_vectors.emplace_back(
            static_cast<std::int8_t*>(::operator new[](bytes, std::align_val_t(kAlignment))));
    }
}

std::int8_t* SearchMemory::codes(std::size_t row) const
{
    return m_vectors[row / kBlockRows].get() + (row % kBlockRows) * std::size_t(m_stride);
}

void SearchMemory::append(qint64 record, const QVariantList& values)
{
    Row row;
    row.record = record;
    row.key = values[0].toString();
    row.entryID = values[1].toUuid();
    row.day = values[2].toDateTime();
    row.kind = sharedKind(values[3].toString());
    row.textHash = values[5].toString();
    const std::size_t index = m_rows.size();
    reserveVectors(index + 1);
    m_rows.push_back(std::move(row));
    m_scales.push_back(0);
    m_rowOfRecord.insert(record, index);
    setWords(index, values[4].toString());
    setVector(index, values[6].toByteArray());
}

void SearchMemory::appendRecord(SearchChunk* chunk)
{
    append(chunk->persistentIdentifier().key, {chunk->key(), chunk->entryID(), chunk->day(), chunk->kindRaw(),
                                               chunk->text(), chunk->textHash(), chunk->vector()});
}

void SearchMemory::setVector(std::size_t row, const QByteArray& data)
{
    std::int8_t* out = codes(row);
    std::fill(out, out + m_stride, std::int8_t(0));
    m_scales[row] = 0;
    if (data.size() / qsizetype(sizeof(float)) != m_dimension || m_dimension == 0)
        return; // scores 0 against every query: its length differs
    // Read in place: the components as SearchChunkFormat writes them.
    const auto component = [&data](int i) {
        return qFromLittleEndian<float>(data.constData() + std::size_t(i) * sizeof(float));
    };
    float squares = 0;
    float largest = 0;
    for (int i = 0; i < m_dimension; ++i) {
        const float value = component(i);
        if (!std::isfinite(value))
            return; // its cosine is not finite, which ranks as 0
        squares += value * value;
        largest = std::max(largest, std::fabs(value));
    }
    // Zero, or so large that its squares overflow: the cosine is 0 or not finite, which ranks as 0.
    if (!(squares > 0) || !std::isfinite(squares))
        return;
    const float toCode = kLevels / largest;
    for (int i = 0; i < m_dimension; ++i)
        out[i] = std::int8_t(std::clamp(std::lround(component(i) * toCode), -127L, 127L));
    m_scales[row] = float(double(largest) / double(kLevels) / std::sqrt(double(squares)));
}

void SearchMemory::setWords(std::size_t row, const QString& text)
{
    std::vector<std::uint32_t>& ids = m_rows[row].words;
    ids.clear();
    const QString lower = text.toLower();
    const auto add = [&](qsizetype from, qsizetype to) {
        if (to <= from)
            return;
        const QStringView word = QStringView(lower).mid(from, to - from);
        auto found = m_wordIds.constFind(word);
        if (found == m_wordIds.cend()) {
            // The key views the vocabulary's own copy, whose characters stay where they are.
            m_vocabulary.push_back(word.toString());
            found =
                m_wordIds.insert(QStringView(m_vocabulary.back()), std::uint32_t(m_vocabulary.size() - 1));
            m_postings.emplace_back();
        }
        ids.push_back(*found);
    };
    // The same characters split as in SearchIndex::keywords(), by code point.
    qsizetype start = 0;
    for (qsizetype at = 0; at < lower.size();) {
        char32_t point = lower.at(at).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(point) && at + 1 < lower.size() && lower.at(at + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(lower.at(at), lower.at(at + 1));
            width = 2;
        }
        if (!(QChar::isLetterOrNumber(point) || QChar::isMark(point))) {
            add(start, at);
            start = at + width;
        }
        at += width;
    }
    add(start, lower.size());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const std::uint32_t id : ids)
        m_postings[id].push_back(std::uint32_t(row));
}

void SearchMemory::rebuildPostings()
{
    for (std::vector<std::uint32_t>& rows : m_postings)
        rows.clear();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        for (const std::uint32_t id : m_rows[row].words)
            m_postings[id].push_back(std::uint32_t(row));
    }
}

void SearchMemory::countKeywords(const QStringList& keywords)
{
    m_found.assign(m_rows.size(), 0);
    m_seen.assign(m_rows.size(), -1);
    QHash<QString, int> repeats;
    for (const QString& word : keywords)
        ++repeats[word];
    int pass = 0;
    for (auto keyword = repeats.cbegin(); keyword != repeats.cend(); ++keyword, ++pass) {
        for (std::uint32_t id = 0; id < m_vocabulary.size(); ++id) {
            if (!m_vocabulary[id].contains(keyword.key()))
                continue;
            for (const std::uint32_t row : m_postings[id]) {
                if (m_seen[row] == pass)
                    continue;
                const std::vector<std::uint32_t>& words = m_rows[row].words;
                if (!std::binary_search(words.begin(), words.end(), id))
                    continue; // the row's text changed since
                m_seen[row] = pass;
                m_found[row] += keyword.value();
            }
        }
    }
}

QString SearchMemory::textOf(std::size_t row) const
{
    try {
        if (const SearchChunk* chunk = m_context.record<SearchChunk>(m_rows[row].record))
            return chunk->text();
    } catch (const store::StoreError&) {
        // Reading a property cannot fail; a chunk that cannot be read shows no text.
    }
    return QString();
}

float SearchMemory::exactCosine(std::size_t row, const std::vector<float>& query) const
{
    if (m_scales[row] == 0)
        return 0;
    std::vector<float> vector;
    try {
        if (const SearchChunk* chunk = m_context.record<SearchChunk>(m_rows[row].record))
            vector = SearchIndex::vectorFromData(chunk->vector());
    } catch (const store::StoreError&) {
        // Reading a property cannot fail; a chunk that cannot be read scores 0.
    }
    if (int(vector.size()) != m_dimension)
        return 0;
    const float similarity = SearchIndex::cosine(query.data(), vector.data(), std::size_t(m_dimension));
    return std::isfinite(similarity) ? similarity : 0;
}

void SearchMemory::compact()
{
    std::size_t kept = 0;
    m_rowOfRecord.clear();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (!m_rows[row].alive)
            continue;
        if (kept != row) {
            m_rows[kept] = std::move(m_rows[row]);
            m_scales[kept] = m_scales[row];
            std::memcpy(codes(kept), codes(row), std::size_t(m_stride));
        }
        m_rowOfRecord.insert(m_rows[kept].record, kept);
        ++kept;
    }
    m_rows.resize(kept);
    m_scales.resize(kept);
    m_vectors.resize((kept + kBlockRows - 1) / kBlockRows);
    m_dead = 0;
    rebuildPostings();
}

void SearchMemory::recordInserted(store::Record* record)
{
    auto* chunk = dynamic_cast<SearchChunk*>(record);
    if (!m_loaded || !chunk)
        return;
    // A new record's key comes after every other, so appending keeps store order.
    appendRecord(chunk);
}

void SearchMemory::recordChanged(store::Record* record, int property)
{
    auto* chunk = dynamic_cast<SearchChunk*>(record);
    if (!m_loaded || !chunk)
        return;
    const auto found = m_rowOfRecord.constFind(chunk->persistentIdentifier().key);
    if (found == m_rowOfRecord.cend())
        return;
    Row& row = m_rows[*found];
    const ChunkProperties& p = chunkProperties();
    if (property == p.key)
        row.key = chunk->key();
    else if (property == p.entryID)
        row.entryID = chunk->entryID();
    else if (property == p.day)
        row.day = chunk->day();
    else if (property == p.kind)
        row.kind = sharedKind(chunk->kindRaw());
    else if (property == p.text) {
        setWords(*found, chunk->text());
    } else if (property == p.textHash)
        row.textHash = chunk->textHash();
    else if (property == p.vector)
        setVector(*found, chunk->vector());
}

void SearchMemory::recordRemoved(store::Record* record)
{
    auto* chunk = dynamic_cast<SearchChunk*>(record);
    if (!m_loaded || !chunk)
        return;
    const auto found = m_rowOfRecord.constFind(chunk->persistentIdentifier().key);
    if (found == m_rowOfRecord.cend())
        return;
    const std::size_t row = *found;
    m_rowOfRecord.erase(found);
    m_rows[row].alive = false;
    m_rows[row].words.clear();
    m_scales[row] = 0;
    if (++m_dead > 64 && m_dead > qsizetype(m_rows.size()) / 4)
        compact();
}

QList<SearchIndex::Match> SearchMemory::search(const std::vector<float>& query, const QStringList& keywords,
                                               int limit, int perEntryCap)
{
    const std::size_t count = m_rows.size();
    if (limit < 1 || count == 0 || int(query.size()) != m_dimension)
        return {};

    // The query at unit length, padded like the rows.
    std::vector<float> unit(std::size_t(m_stride), 0.0f);
    double squares = 0;
    for (float component : query)
        squares += double(component) * double(component);
    const float scale = squares > 0 && std::isfinite(squares) ? float(1.0 / std::sqrt(squares)) : 0.0f;
    for (int i = 0; i < m_dimension; ++i)
        unit[std::size_t(i)] = query[std::size_t(i)] * scale;

    // Every row's cosine on its compact vector, and the most the exact one can be: each code is off
    // its component by at most half a step, so the product by at most half a step times the sum of
    // the query's magnitudes.
    float magnitudes = 0;
    for (float component : unit)
        magnitudes += std::fabs(component);
    m_approximate.resize(count);
    for (std::size_t row = 0; row < count; ++row) {
        const float factor = m_scales[row];
        m_approximate[row] =
            factor == 0 ? 0.0f : (blockDot(unit.data(), codes(row), m_stride) + 0.5f * magnitudes) * factor;
    }

    // Add each row's keyword bonus, counted on the text lower-cased once: the score is then above the
    // exact one, or below it only by the rounding of the cosine.
    if (!keywords.isEmpty())
        countKeywords(keywords);
    m_order.clear();
    for (std::size_t row = 0; row < count; ++row) {
        if (!m_rows[row].alive)
            continue;
        m_order.push_back(std::uint32_t(row));
        if (!keywords.isEmpty())
            m_approximate[row] += float(m_found[row]) * SearchIndex::kKeywordBonus;
    }
    const std::size_t live = m_order.size();

    // A row outside the candidates scores at most its bound and the rounding of either cosine.
    const float rounding = 1e-4f + float(m_dimension) * 4e-7f;
    m_exact.assign(count, std::numeric_limits<float>::quiet_NaN());
    const auto exactScore = [&](std::uint32_t row) {
        float& score = m_exact[row];
        if (std::isnan(score))
            score = exactCosine(row, query) +
                    (keywords.isEmpty() ? 0.0f : float(m_found[row]) * SearchIndex::kKeywordBonus);
        return score;
    };
    const auto byApproximate = [this](std::uint32_t a, std::uint32_t b) {
        return m_approximate[a] > m_approximate[b];
    };

    std::size_t candidates = std::min(live, std::max<std::size_t>(64, std::size_t(limit) * 8));
    while (true) {
        float outsideBest = -std::numeric_limits<float>::infinity();
        if (candidates < live) {
            std::nth_element(m_order.begin(), m_order.begin() + std::ptrdiff_t(candidates), m_order.end(),
                             byApproximate);
            for (std::size_t i = candidates; i < live; ++i)
                outsideBest = std::max(outsideBest, m_approximate[m_order[i]]);
        }
        std::vector<std::uint32_t> ranked(m_order.begin(), m_order.begin() + std::ptrdiff_t(candidates));
        for (std::uint32_t row : ranked)
            exactScore(row);
        std::sort(ranked.begin(), ranked.end(), [this](std::uint32_t a, std::uint32_t b) {
            if (m_exact[a] != m_exact[b])
                return m_exact[a] > m_exact[b];
            return a < b; // equal scores keep store order
        });

        QList<SearchIndex::Match> result;
        QHash<QUuid, int> perEntry;
        for (std::uint32_t row : ranked) {
            if (result.size() >= limit)
                break;
            int& taken = perEntry[m_rows[row].entryID];
            if (taken >= perEntryCap)
                continue;
            ++taken;
            const Row& chunk = m_rows[row];
            result.append({chunk.entryID, chunk.day, chunk.kind, textOf(row), m_exact[row]});
        }
        // Done when every row was scored exactly, or when no row outside can reach the last match:
        // then none of them sorts before any match, nor changes an entry's count before it.
        if (candidates == live || (result.size() == limit && result.last().score > outsideBest + rounding))
            return result;
        candidates = std::min(live, candidates * 4);
    }
}
