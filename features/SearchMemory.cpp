#include "features/SearchMemory.h"

#include "features/FoldedText.h"
#include "model/SearchChunk.h"
#include "platform/store/Context.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <new>
#include <system_error>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// The scan adds this many products side by side; a vector's components are padded with zeros to a
// multiple of it, which changes no sum.
constexpr int kBlock = 16;
// Vectors are allocated a block at a time: the index grows by a block, never by copying what it holds.
// A block is one huge page where the system has them, so that filling it faults once, not 512 times.
constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
// Vectors read are turned into codes this many at a time, beside the reading.
constexpr std::size_t kLoadBatch = 2048;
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

// The most kinds kept apart; any further kind shares the last slot's text (the index writes three).
constexpr std::size_t kMostKinds = 255;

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

// Writes the codes of a vector as SearchChunkFormat stores it into `out` (`stride` of them) and returns
// the factor of its row (see SearchMemory::m_scales); `components` is scratch.
float searchMemoryCodes(const char* data, qsizetype size, int dimension, int stride, std::int8_t* out,
                        std::vector<float>& components)
{
    if (size / qsizetype(sizeof(float)) != dimension || dimension == 0) {
        std::fill(out, out + stride, std::int8_t(0));
        return 0; // scores 0 against every query: its length differs
    }
    // The components as SearchChunkFormat writes them, padded with zeros like the codes. The loops
    // work in kBlock lanes and call nothing, so that they run on several components at a time.
    components.assign(std::size_t(stride), 0.0f);
    qFromLittleEndian<float>(data, dimension, components.data());
    float squareLanes[kBlock] = {};
    float largestLanes[kBlock] = {};
    float finiteLanes[kBlock] = {}; // stays 0 unless a component is infinite or not a number
    for (int at = 0; at < stride; at += kBlock) {
        for (int lane = 0; lane < kBlock; ++lane) {
            const float value = components[std::size_t(at + lane)];
            squareLanes[lane] += value * value;
            const float magnitude = std::fabs(value);
            largestLanes[lane] = largestLanes[lane] < magnitude ? magnitude : largestLanes[lane];
            finiteLanes[lane] += value * 0.0f;
        }
    }
    float squares = 0;
    float largest = 0;
    float finite = 0;
    for (int lane = 0; lane < kBlock; ++lane) {
        squares += squareLanes[lane];
        largest = std::max(largest, largestLanes[lane]);
        finite += finiteLanes[lane];
    }
    // Not finite, zero, or so large that its squares overflow: the cosine is 0 or not finite, which
    // ranks as 0.
    if (finite != 0 || !(squares > 0) || !std::isfinite(squares)) {
        std::fill(out, out + stride, std::int8_t(0));
        return 0;
    }
    // Each code is its component's nearest step (halves away from zero), half a step away at most.
    const float toCode = kLevels / largest;
    for (int at = 0; at < stride; at += kBlock) {
        std::int32_t rounded[kBlock];
        for (int lane = 0; lane < kBlock; ++lane) {
            const float scaled = components[std::size_t(at + lane)] * toCode;
            rounded[lane] = std::int32_t(scaled + std::copysign(0.5f, scaled));
        }
        // |scaled| is at most kLevels and a rounding: the codes stay within ±127.
        for (int lane = 0; lane < kBlock; ++lane)
            out[at + lane] = std::int8_t(std::clamp(rounded[lane], -127, 127));
    }
    return float(double(largest) / double(kLevels) / std::sqrt(double(squares)));
}

} // namespace

SearchMemory::Scratch::Scratch(std::size_t bytes) : m_bytes(bytes)
{
    if (bytes == 0)
        return;
#ifdef Q_OS_LINUX
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char*>(mapped);
#else
    m_data = new char[bytes];
#endif
}

SearchMemory::Scratch& SearchMemory::Scratch::operator=(Scratch&& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_bytes, other.m_bytes);
    return *this;
}

SearchMemory::Scratch::~Scratch()
{
    if (!m_data)
        return;
#ifdef Q_OS_LINUX
    ::munmap(m_data, m_bytes);
#else
    delete[] m_data;
#endif
}

void SearchMemory::AlignedDeleter::operator()(std::int8_t* data) const
{
    ::operator delete[](data, std::align_val_t(kBlockBytes));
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

void SearchMemory::clear()
{
    m_loaded = false;
    m_inFile = false;
    m_ordered = true;
    m_records = decltype(m_records)();
    m_alive = decltype(m_alive)();
    m_entryOf = decltype(m_entryOf)();
    m_days = decltype(m_days)();
    m_kindOf = decltype(m_kindOf)();
    m_spans = decltype(m_spans)();
    m_vectors = decltype(m_vectors)();
    m_scales = decltype(m_scales)();
    m_dead = 0;
    m_entryIds = decltype(m_entryIds)();
    m_entryIndex = decltype(m_entryIndex)();
    m_kinds = decltype(m_kinds)();
    m_strings = decltype(m_strings)();
    m_words = decltype(m_words)();
    m_wordIds = decltype(m_wordIds)();
    m_vocabulary = decltype(m_vocabulary)();
    m_unusedWords = 0;
    m_unusedStrings = 0;
}

void SearchMemory::load(int dimension)
{
    if (m_loaded && dimension == m_dimension)
        return;
    clear();
    setDimension(dimension);

    // The vectors of each batch of rows are turned into codes on a thread of their own while the next
    // rows are read, and the factors of its rows set here once it is done. Two batches take turns; their
    // bytes are allocated once, so that reading leaves no freed memory behind.
    const qsizetype rowBytes = qsizetype(m_dimension) * qsizetype(sizeof(float));
    PendingVectors batches[2];
    for (PendingVectors& batch : batches)
        batch.bytes = SearchMemory::Scratch(std::size_t(rowBytes) * kLoadBatch);
    std::future<void> running;
    PendingVectors* processed = nullptr;
    const auto collect = [&] {
        if (!processed)
            return;
        if (running.valid())
            running.get();
        std::copy(processed->scales.begin(), processed->scales.end(),
                  m_scales.begin() + std::ptrdiff_t(processed->first));
        processed = nullptr;
    };
    const auto quantize = [dimension = m_dimension, stride = m_stride, rowBytes](PendingVectors& batch) {
        batch.scales.clear();
        std::vector<float> components;
        for (std::size_t i = 0; i < batch.codes.size(); ++i) {
            const char* data = batch.bytes.data() + std::size_t(rowBytes) * i;
            batch.scales.push_back(searchMemoryCodes(data, batch.fits[i] ? rowBytes : -1, dimension, stride,
                                                     batch.codes[i], components));
        }
    };
    const auto startFilling = [&](PendingVectors& batch) {
        batch.first = m_records.size();
        batch.codes.clear();
        batch.fits.clear();
        m_filling = &batch;
    };
    const auto flush = [&] {
        collect();
        PendingVectors& batch = *m_filling;
        processed = &batch;
        try {
            running = std::async(std::launch::async, [&quantize, &batch] { quantize(batch); });
        } catch (const std::system_error&) {
            quantize(batch); // no thread to spare: here, then
        }
        startFilling(&batch == &batches[0] ? batches[1] : batches[0]);
    };
    startFilling(batches[0]);
    try {
        m_context.scan(SearchChunk::entityDescription()->name, kColumns,
                       [this, &flush](qint64 record, const QVariantList& values) {
                           append(record, values);
                           if (m_filling->codes.size() >= kLoadBatch)
                               flush();
                       });
        if (!m_filling->codes.empty())
            flush();
        collect();
    } catch (...) {
        // The thread writes into the blocks and reads the batch: it ends before they go.
        if (running.valid())
            running.wait();
        m_filling = nullptr;
        clear();
        throw;
    }
    m_filling = nullptr;
    m_loaded = true;
}

void SearchMemory::setDimension(int dimension)
{
    m_dimension = std::max(0, dimension);
    m_stride = (m_dimension + kBlock - 1) / kBlock * kBlock;
    m_blockRows = std::max<std::size_t>(1, kBlockBytes / std::size_t(std::max(m_stride, 1)));
}

void SearchMemory::reserveVectors(std::size_t rows)
{
    while (m_vectors.size() * m_blockRows < rows) {
        const std::size_t bytes = m_blockRows * std::size_t(std::max(m_stride, 1));
        auto* block = static_cast<std::int8_t*>(::operator new[](bytes, std::align_val_t(kBlockBytes)));
#ifdef MADV_HUGEPAGE
        // A hint: without huge pages the block is made of small ones.
        ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
        m_vectors.emplace_back(block);
    }
}

std::int8_t* SearchMemory::codes(std::size_t row) const
{
    return m_vectors[row / m_blockRows].get() + (row % m_blockRows) * std::size_t(m_stride);
}

std::size_t SearchMemory::rowOf(qint64 record) const
{
    const auto found = m_ordered ? std::lower_bound(m_records.begin(), m_records.end(), record)
                                 : std::find(m_records.begin(), m_records.end(), record);
    if (found == m_records.end() || *found != record || !m_alive[std::size_t(found - m_records.begin())])
        return m_records.size();
    return std::size_t(found - m_records.begin());
}

QString SearchMemory::key(std::size_t row) const
{
    const Spans& spans = m_spans[row];
    return QString::fromUtf8(m_strings.constData() + spans.strings, qsizetype(spans.keyBytes));
}

QString SearchMemory::textHash(std::size_t row) const
{
    const Spans& spans = m_spans[row];
    return QString::fromUtf8(m_strings.constData() + spans.strings + spans.keyBytes,
                             qsizetype(spans.hashBytes));
}

void SearchMemory::append(qint64 record, const QVariantList& values)
{
    // Keys come in ascending order from the store and from the key allocator, so rows are found by
    // bisection; should one ever come out of order, they are looked for one by one.
    m_ordered = m_ordered && (m_records.empty() || record > m_records.back());
    const std::size_t row = m_records.size();
    reserveVectors(row + 1);
    m_records.push_back(record);
    m_alive.push_back(true);
    m_entryOf.push_back(0);
    m_days.push_back(kNoDay);
    m_kindOf.push_back(0);
    m_spans.emplace_back();
    m_scales.push_back(0);
    setStrings(row, values[0].toString(), values[5].toString());
    setEntry(row, values[1].toUuid());
    setDay(row, values[2].toDateTime());
    setKind(row, values[3].toString());
    setWords(row, values[4].toString());
    const QByteArray vector = values[6].toByteArray();
    if (m_filling) {
        // Copied beside the batch's other vectors, for the thread that turns them into codes.
        const qsizetype rowBytes = qsizetype(m_dimension) * qsizetype(sizeof(float));
        const bool fits = vector.size() == rowBytes;
        if (fits)
            std::memcpy(m_filling->bytes.data() + std::size_t(rowBytes) * m_filling->codes.size(),
                        vector.constData(), std::size_t(rowBytes));
        m_filling->codes.push_back(codes(row));
        m_filling->fits.push_back(fits);
    } else {
        setVector(row, vector);
    }
}

void SearchMemory::appendRecord(SearchChunk* chunk)
{
    append(chunk->persistentIdentifier().key, {chunk->key(), chunk->entryID(), chunk->day(), chunk->kindRaw(),
                                               chunk->text(), chunk->textHash(), chunk->vector()});
}

void SearchMemory::setStrings(std::size_t row, const QString& key, const QString& textHash)
{
    Spans& spans = m_spans[row];
    m_unusedStrings += qsizetype(spans.keyBytes) + qsizetype(spans.hashBytes);
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray hashBytes = textHash.toUtf8();
    spans.strings = std::size_t(m_strings.size());
    spans.keyBytes = std::uint32_t(keyBytes.size());
    spans.hashBytes = std::uint32_t(hashBytes.size());
    m_strings += keyBytes;
    m_strings += hashBytes;
}

void SearchMemory::setEntry(std::size_t row, const QUuid& entryID)
{
    auto found = m_entryIndex.constFind(entryID);
    if (found == m_entryIndex.cend()) {
        m_entryIds.push_back(entryID);
        found = m_entryIndex.insert(entryID, std::uint32_t(m_entryIds.size() - 1));
    }
    m_entryOf[row] = *found;
}

void SearchMemory::setDay(std::size_t row, const QDateTime& day)
{
    m_days[row] = day.isValid() ? day.toMSecsSinceEpoch() : kNoDay;
}

void SearchMemory::setKind(std::size_t row, const QString& kind)
{
    const auto found = std::find(m_kinds.begin(), m_kinds.end(), kind);
    if (found != m_kinds.end()) {
        m_kindOf[row] = std::uint8_t(found - m_kinds.begin());
        return;
    }
    if (m_kinds.size() < kMostKinds)
        m_kinds.push_back(kind);
    m_kindOf[row] = std::uint8_t(m_kinds.size() - 1);
}

void SearchMemory::setVector(std::size_t row, const QByteArray& data)
{
    m_scales[row] =
        searchMemoryCodes(data.constData(), data.size(), m_dimension, m_stride, codes(row), m_components);
}

void SearchMemory::setWords(std::size_t row, const QString& text)
{
    Spans& spans = m_spans[row];
    m_unusedWords += spans.wordCount;
    const std::size_t first = m_words.size();
    // Most texts are ASCII: lower-cased here into a buffer that is kept, not into a new string. The
    // others are folded as the keywords are.
    QString& lower = m_lower;
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        lower.resize(text.size());
        QChar* into = lower.data();
        for (const QChar c : text)
            *into++ = c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + ('a' - 'A')) : c;
    } else {
        lower = FoldedText::of(text);
    }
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
        }
        m_words.push_back(*found);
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
    const auto begin = m_words.begin() + std::ptrdiff_t(first);
    std::sort(begin, m_words.end());
    m_words.erase(std::unique(begin, m_words.end()), m_words.end());
    spans.words = first;
    spans.wordCount = std::uint32_t(m_words.size() - first);
}

void SearchMemory::countKeywords(const QStringList& keywords)
{
    m_found.assign(m_records.size(), 0);
    QHash<QString, int> repeats;
    for (const QString& word : keywords)
        ++repeats[word];
    const QList<QString> distinct = repeats.keys();
    // Up to 32 keywords at a time, a bit each.
    for (qsizetype group = 0; group < distinct.size(); group += 32) {
        const qsizetype count = std::min<qsizetype>(32, distinct.size() - group);
        m_keywordsOf.assign(m_vocabulary.size(), 0);
        bool any = false;
        for (std::size_t id = 0; id < m_vocabulary.size(); ++id) {
            for (qsizetype k = 0; k < count; ++k) {
                if (m_vocabulary[id].contains(distinct[group + k])) {
                    m_keywordsOf[id] |= std::uint32_t(1) << k;
                    any = true;
                }
            }
        }
        if (!any)
            continue;
        for (std::size_t row = 0; row < m_records.size(); ++row) {
            if (!m_alive[row])
                continue;
            const Spans& spans = m_spans[row];
            std::uint32_t found = 0;
            for (std::size_t at = spans.words, end = spans.words + spans.wordCount; at < end; ++at)
                found |= m_keywordsOf[m_words[at]];
            for (qsizetype k = 0; found != 0; ++k, found >>= 1) {
                if (found & 1)
                    m_found[row] += repeats.value(distinct[group + k]);
            }
        }
    }
}

const SearchChunk* SearchMemory::chunkOf(std::size_t row) const
{
    try {
        return m_context.record<SearchChunk>(m_records[row]);
    } catch (const store::StoreError&) {
        // A chunk that cannot be read scores 0 and shows no text.
        return nullptr;
    }
}

float SearchMemory::exactCosine(const SearchChunk* chunk, const std::vector<float>& query) const
{
    if (!chunk)
        return 0;
    const std::vector<float> vector = SearchIndex::vectorFromData(chunk->vector());
    if (int(vector.size()) != m_dimension)
        return 0;
    const float similarity = SearchIndex::cosine(query.data(), vector.data(), std::size_t(m_dimension));
    return std::isfinite(similarity) ? similarity : 0;
}

SearchIndex::Match SearchMemory::matchOf(std::size_t row, float score) const
{
    if (const SearchChunk* chunk = m_read.value(std::uint32_t(row)))
        return {entryID(row), chunk->day(), chunk->kindRaw(), chunk->text(), score};
    const qint64 day = m_days[row];
    return {entryID(row), day == kNoDay ? QDateTime() : QDateTime::fromMSecsSinceEpoch(day, Qt::UTC),
            m_kinds.empty() ? QString() : m_kinds[m_kindOf[row]], QString(), score};
}

void SearchMemory::compact()
{
    const QByteArray strings = std::exchange(m_strings, {});
    const std::vector<std::uint32_t> words = std::exchange(m_words, {});
    const std::vector<QUuid> entryIds = std::exchange(m_entryIds, {});
    m_entryIndex.clear();
    std::size_t kept = 0;
    for (std::size_t row = 0; row < m_records.size(); ++row) {
        if (!m_alive[row])
            continue;
        const Spans spans = m_spans[row];
        Spans& moved = m_spans[kept];
        moved = spans;
        moved.strings = std::size_t(m_strings.size());
        m_strings.append(strings.constData() + spans.strings, qsizetype(spans.keyBytes + spans.hashBytes));
        moved.words = m_words.size();
        m_words.insert(m_words.end(), words.begin() + std::ptrdiff_t(spans.words),
                       words.begin() + std::ptrdiff_t(spans.words + spans.wordCount));
        const QUuid entryID = entryIds[m_entryOf[row]];
        if (kept != row) {
            m_records[kept] = m_records[row];
            m_days[kept] = m_days[row];
            m_kindOf[kept] = m_kindOf[row];
            m_scales[kept] = m_scales[row];
            std::memcpy(codes(kept), codes(row), std::size_t(m_stride));
        }
        m_alive[kept] = true;
        setEntry(kept, entryID);
        ++kept;
    }
    m_records.resize(kept);
    m_alive.resize(kept);
    m_entryOf.resize(kept);
    m_days.resize(kept);
    m_kindOf.resize(kept);
    m_spans.resize(kept);
    m_scales.resize(kept);
    m_vectors.resize((kept + m_blockRows - 1) / m_blockRows);
    m_dead = 0;
    m_unusedWords = 0;
    m_unusedStrings = 0;
}

void SearchMemory::compactWhenWasteful()
{
    // Rows of removed chunks, and the words and strings of changed ones, go once they are a quarter of
    // the rows or as many as the rest.
    if ((m_dead > 64 && m_dead > qsizetype(m_records.size()) / 4) ||
        (m_unusedWords > 4096 && m_unusedWords > m_words.size() / 2) ||
        (m_unusedStrings > 65536 && m_unusedStrings > m_strings.size() / 2))
        compact();
}

void SearchMemory::recordInserted(store::Record* record)
{
    auto* chunk = dynamic_cast<SearchChunk*>(record);
    if (!m_loaded || !chunk)
        return;
    m_inFile = false;
    // A new record's key comes after every other, so appending keeps store order.
    appendRecord(chunk);
}

void SearchMemory::recordChanged(store::Record* record, int property)
{
    auto* chunk = dynamic_cast<SearchChunk*>(record);
    if (!m_loaded || !chunk)
        return;
    m_inFile = false;
    const std::size_t row = rowOf(chunk->persistentIdentifier().key);
    if (row == m_records.size())
        return;
    const ChunkProperties& p = chunkProperties();
    if (property == p.key || property == p.textHash)
        setStrings(row, chunk->key(), chunk->textHash());
    else if (property == p.entryID)
        setEntry(row, chunk->entryID());
    else if (property == p.day)
        setDay(row, chunk->day());
    else if (property == p.kind)
        setKind(row, chunk->kindRaw());
    else if (property == p.text)
        setWords(row, chunk->text());
    else if (property == p.vector)
        setVector(row, chunk->vector());
    compactWhenWasteful();
}

void SearchMemory::recordRemoved(store::Record* record)
{
    auto* chunk = dynamic_cast<SearchChunk*>(record);
    if (!m_loaded || !chunk)
        return;
    m_inFile = false;
    const std::size_t row = rowOf(chunk->persistentIdentifier().key);
    if (row == m_records.size())
        return;
    m_alive[row] = false;
    m_scales[row] = 0;
    m_unusedWords += m_spans[row].wordCount;
    m_unusedStrings += qsizetype(m_spans[row].keyBytes + m_spans[row].hashBytes);
    ++m_dead;
    compactWhenWasteful();
}

QList<SearchIndex::Match> SearchMemory::search(const std::vector<float>& query, const QStringList& keywords,
                                               int limit, int perEntryCap)
{
    const std::size_t count = m_records.size();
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
        if (!m_alive[row])
            continue;
        m_order.push_back(std::uint32_t(row));
        if (!keywords.isEmpty())
            m_approximate[row] += float(m_found[row]) * SearchIndex::kKeywordBonus;
    }
    const std::size_t live = m_order.size();

    // A row outside the candidates scores at most its bound and the rounding of either cosine.
    const float rounding = 1e-4f + float(m_dimension) * 4e-7f;
    m_exact.assign(count, std::numeric_limits<float>::quiet_NaN());
    m_read.clear();
    const auto exactScore = [&](std::uint32_t row) {
        float& score = m_exact[row];
        if (std::isnan(score)) {
            const SearchChunk* chunk = chunkOf(row);
            m_read.insert(row, chunk);
            score = exactCosine(chunk, query) +
                    (keywords.isEmpty() ? 0.0f : float(m_found[row]) * SearchIndex::kKeywordBonus);
        }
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
        QHash<std::uint32_t, int> perEntry;
        for (std::uint32_t row : ranked) {
            if (result.size() >= limit)
                break;
            int& taken = perEntry[m_entryOf[row]];
            if (taken >= perEntryCap)
                continue;
            ++taken;
            result.append(matchOf(row, m_exact[row]));
        }
        // Done when every row was scored exactly, or when no row outside can reach the last match:
        // then none of them sorts before any match, nor changes an entry's count before it.
        if (candidates == live || (result.size() == limit && result.last().score > outsideBest + rounding)) {
            m_read.clear();
            return result;
        }
        candidates = std::min(live, candidates * 4);
    }
}
