/*
 * Saves the arrays of a SearchMemory to a cache file and fills a memory from it, so that the
 * chunks' texts and vectors need not all be read from the store again. write() compacts the
 * memory, holds the header's place, streams the payload while summing it, then goes back to
 * complete the header. read() checks the header, then sums and parses the payload on other threads
 * while it scans the store, and brings the rows in step with what the scan found. parse() takes
 * the fields in the exact order and widths in which write() puts them, so the two change together,
 * and kLayout with them.
 */
#include "features/SearchMemoryFile.h"

#include "features/SearchMemory.h"
#include "model/SearchChunk.h"
#include "platform/core/OwnPath.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"

#include <QAnyStringView>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUtf8StringView>
#include <cstring>
#include <future>
#include <limits>
#include <system_error>
#include <type_traits>

namespace {

// Exactly eight characters with no terminating zero, so it is copied and compared by length.
constexpr char kMemoryFileMagic[8] = {'Q', 'V', 'S', 'E', 'A', 'R', 'C', 'H'};
// Written as the machine holds it: a file of a machine of the other byte order reads as another value.
constexpr std::uint32_t kMemoryFileByteOrder = 0x01020304;
// The most kinds the memory keeps apart.
constexpr std::size_t kMemoryFileMostKinds = 255;

struct MemoryFileHeader {
    char magic[8] = {};
    std::uint32_t layout = 0;
    std::uint32_t byteOrder = 0;
    std::int32_t dimension = 0;
    std::int32_t stride = 0;
    std::uint64_t payloadBytes = 0;
    // Covers the payload only; read() compares the header's other fields one by one.
    std::uint64_t checksum = 0;
};
// 8 + 4 * 4 + 2 * 8 = 40 bytes, so there is no padding and the struct can be written and read as
// raw bytes.
static_assert(sizeof(MemoryFileHeader) == 40 && std::is_trivially_copyable_v<MemoryFileHeader>);

// `bits` must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
std::uint64_t rotateLeft(std::uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

// A 64-bit checksum of the payload, fed in pieces of any size: four lanes of 8-byte words, each word
// mixed in by steps that are one-to-one in the word and in the lane, so that any change of a byte
// changes the sum. It guards against damage, not against a forger.
class MemoryFileChecksum {
public:
    // The sum does not depend on how the bytes are cut up, so the writer's many small pieces and
    // the reader's single one agree. Adding 4 bytes and then 40 keeps 4 waiting, completes them
    // with 28 to a stripe of 32, and leaves 12 waiting.
    void add(const char* data, std::size_t size)
    {
        if (size == 0)
            return;
        m_total += size;
        if (m_pendingBytes > 0) {
            const std::size_t taken = std::min(size, sizeof(m_pending) - m_pendingBytes);
            std::memcpy(m_pending + m_pendingBytes, data, taken);
            m_pendingBytes += taken;
            data += taken;
            size -= taken;
            if (m_pendingBytes < sizeof(m_pending))
                return;
            stripe(m_pending);
            m_pendingBytes = 0;
        }
        for (; size >= sizeof(m_pending); data += sizeof(m_pending), size -= sizeof(m_pending))
            stripe(data);
        // Nothing is waiting at this point and fewer than 32 bytes are left, so they fit from the
        // start of the buffer.
        std::memcpy(m_pending, data, size);
        m_pendingBytes = size;
    }

    // Changes no state. The waiting bytes, fewer than a stripe, are mixed in one at a time after
    // the lanes and the length.
    std::uint64_t value() const
    {
        std::uint64_t sum = rotateLeft(m_lanes[0], 1) + rotateLeft(m_lanes[1], 7) +
                            rotateLeft(m_lanes[2], 12) + rotateLeft(m_lanes[3], 18);
        sum ^= m_total * kPrime2;
        for (std::size_t i = 0; i < m_pendingBytes; ++i)
            sum = rotateLeft(sum ^ (std::uint64_t(std::uint8_t(m_pending[i])) * kPrime1), 11) * kPrime2;
        // Xor with a right shift and multiplication by an odd number can both be undone, so sums
        // that differ here still differ at the end.
        sum ^= sum >> 33;
        sum *= kPrime1;
        sum ^= sum >> 29;
        return sum;
    }

private:
    static constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
    static constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

    // Takes 32 bytes, 8 to a lane: lane 2 reads bytes 16 to 23. They are copied out because `data`
    // may have any alignment, and read in the machine's byte order, which the header's byteOrder
    // has to match. Multiplying by an odd constant modulo 2^64 loses nothing.
    void stripe(const char* data)
    {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, data + 8 * lane, sizeof(word));
            m_lanes[lane] = rotateLeft(m_lanes[lane] + word * kPrime2, 31) * kPrime1;
        }
    }

    std::uint64_t m_lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, std::uint64_t(0) - kPrime1};
    char m_pending[32] = {};
    std::size_t m_pendingBytes = 0;
    std::uint64_t m_total = 0;
};

// Writes the payload through a buffer, summing it on the way.
class MemoryFileWriter {
public:
    explicit MemoryFileWriter(QIODevice& device) : m_device(device) { m_buffer.reserve(kBufferBytes); }

    // Sums the bytes as they come, before buffering, so a failed write does not show here but in
    // failed(). A piece larger than the buffer goes out in parts: 2.5 MiB into an empty buffer
    // makes two writes and leaves 0.5 MiB waiting.
    void bytes(const void* data, std::size_t size)
    {
        if (size == 0)
            return; // an empty array's data may be null
        const char* from = static_cast<const char*>(data);
        m_checksum.add(from, size);
        m_total += size;
        while (size > 0) {
            const std::size_t taken = std::min(size, kBufferBytes - m_buffer.size());
            m_buffer.insert(m_buffer.end(), from, from + taken);
            from += taken;
            size -= taken;
            if (m_buffer.size() == kBufferBytes)
                flush();
        }
    }
    // The type of the argument sets the width in the file, which is why callers cast sizes to
    // fixed-width types; the reader must ask for the same type.
    template <typename T> void value(T v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof(v));
    }
    template <typename T> void array(const std::vector<T>& values)
    {
        value(std::uint64_t(values.size()));
        bytes(values.data(), values.size() * sizeof(T));
    }
    // The length counts UTF-16 units, not bytes: a word of three letters takes 4 + 6 = 10 bytes.
    void string(const QString& text)
    {
        value(std::uint32_t(text.size()));
        bytes(text.constData(), std::size_t(text.size()) * sizeof(QChar));
    }
    // Has to be called once more after the last value, or the tail stays in the buffer. A short
    // write counts as a failure, and the failure sticks, so one look at failed() at the end is
    // enough.
    void flush()
    {
        if (!m_buffer.empty() &&
            m_device.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
            m_failed = true;
        m_buffer.clear();
    }

    bool failed() const { return m_failed; }
    std::uint64_t total() const { return m_total; }
    std::uint64_t checksum() const { return m_checksum.value(); }

private:
    static constexpr std::size_t kBufferBytes = std::size_t(1) << 20;
    QIODevice& m_device;
    std::vector<char> m_buffer;
    MemoryFileChecksum m_checksum;
    std::uint64_t m_total = 0;
    bool m_failed = false;
};

// Reads the payload, never past its end: a read that does not fit fails, and every later one with it.
class MemoryFileReader {
public:
    // Copies nothing: the pointers that bytes() returns lead into the payload, which must outlive
    // their use.
    MemoryFileReader(const char* data, std::size_t size) : m_at(data), m_end(data + size) {}

    // Compares the size with what is left instead of moving the pointer first, so a huge size
    // cannot overflow it. A read of zero bytes succeeds even at the end, so null means failure and
    // not emptiness.
    const char* bytes(std::size_t size)
    {
        if (!m_ok || size > std::size_t(m_end - m_at)) {
            m_ok = false;
            return nullptr;
        }
        const char* from = m_at;
        m_at += size;
        return from;
    }
    // Gives zero once a read has failed, so several values can be read in a row and ok() asked
    // afterwards. The copy allows for values that are not aligned in the payload.
    template <typename T> T value()
    {
        T v{};
        if (const char* from = bytes(sizeof(T)))
            std::memcpy(&v, from, sizeof(T));
        return v;
    }
    // `count` values, the count read first unless given.
    template <typename T> bool array(std::vector<T>& values, std::optional<std::uint64_t> given = {})
    {
        const std::uint64_t count = given ? *given : value<std::uint64_t>();
        // Divides what is left instead of multiplying the count, which could overflow: with 20
        // bytes left, at most two 8-byte values pass. As this comes before the resize, a damaged
        // count cannot ask for more memory than the payload accounts for.
        if (!m_ok || count > std::size_t(m_end - m_at) / sizeof(T)) {
            m_ok = false;
            return false;
        }
        values.resize(std::size_t(count));
        if (count > 0)
            std::memcpy(values.data(), bytes(std::size_t(count) * sizeof(T)), std::size_t(count) * sizeof(T));
        return true;
    }
    // An empty result may be an empty string or a failed read; ok() tells them apart.
    QString string()
    {
        const std::uint32_t length = value<std::uint32_t>();
        const char* from = bytes(std::size_t(length) * sizeof(QChar));
        return from ? QString(reinterpret_cast<const QChar*>(from), qsizetype(length)) : QString();
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_ok && m_at == m_end; }

private:
    const char* m_at;
    const char* m_end;
    bool m_ok = true;
};

} // namespace

// Hashes the absolute path, so a relative and an absolute spelling of it give the same file, and
// keeps 32 hex digits, the first 16 bytes of the hash. An empty store path gives an empty result,
// which write() and read() both refuse.
QString SearchMemoryFile::pathFor(const QString& storePath)
{
    if (storePath.isEmpty())
        return {};
    const QByteArray name =
        QCryptographicHash::hash(QFileInfo(storePath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/search-index-%1.bin").arg(QString::fromLatin1(name));
}

// On failure an earlier file stays as it was, since QSaveFile puts the new one in its place only
// at commit(). The memory may have been compacted by then, which changes its row numbers.
bool SearchMemoryFile::write(SearchMemory& memory, const QString& path, const QString& embedding)
{
    if (!memory.m_loaded || path.isEmpty())
        return false;
    // Only the rows of chunks that are there, and the words and strings they use.
    if (memory.m_dead > 0 || memory.m_unusedWords > 0 || memory.m_unusedStrings > 0)
        memory.compact();
    // The file holds the words of the journal: like the store, it is the person's alone.
    const QString folder = QFileInfo(path).absolutePath();
    // Permissions are set only on a folder made here; one that exists already goes to the checks
    // below as it is.
    if (!QFileInfo::exists(folder) &&
        (!QDir().mkpath(folder) ||
         !QFile::setPermissions(folder,
                                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)))
        return false;
    if (ownpath::check(folder, ownpath::Kind::folder) || ownpath::check(path, ownpath::Kind::file))
        return false;
    QSaveFile file(path);
    // Narrowed before the first byte is written, so the contents are not readable by others in the
    // meantime.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;

    // Written first with a zero size and sum to take up its 40 bytes; both are known only once the
    // payload has been streamed.
    MemoryFileHeader header;
    std::memcpy(header.magic, kMemoryFileMagic, sizeof(header.magic));
    header.layout = kLayout;
    header.byteOrder = kMemoryFileByteOrder;
    header.dimension = memory.m_dimension;
    header.stride = memory.m_stride;
    if (file.write(reinterpret_cast<const char*>(&header), sizeof(header)) != qint64(sizeof(header)))
        return false;

    MemoryFileWriter out(file);
    // Comes first in the payload, so that parse() can turn down a file of another embedding before
    // it fills an array.
    const QByteArray version = embedding.toUtf8();
    out.value(std::uint32_t(version.size()));
    out.bytes(version.constData(), std::size_t(version.size()));
    const std::size_t rows = memory.m_records.size();
    out.array(memory.m_records);
    out.array(memory.m_entryOf);
    out.array(memory.m_days);
    out.array(memory.m_kindOf);
    out.array(memory.m_scales);
    // Written field by field, 28 bytes a row, to keep the struct's padding out of the file.
    for (const SearchMemory::Spans& spans : memory.m_spans) {
        out.value(std::uint64_t(spans.strings));
        out.value(std::uint64_t(spans.words));
        out.value(spans.keyBytes);
        out.value(spans.hashBytes);
        out.value(spans.wordCount);
    }
    out.value(std::uint64_t(memory.m_entryIds.size()));
    for (const QUuid& id : memory.m_entryIds)
        out.bytes(id.toRfc4122().constData(), 16);
    out.value(std::uint32_t(memory.m_kinds.size()));
    for (const QString& kind : memory.m_kinds)
        out.string(kind);
    out.value(std::uint64_t(memory.m_strings.size()));
    out.bytes(memory.m_strings.constData(), std::size_t(memory.m_strings.size()));
    out.array(memory.m_words);
    out.value(std::uint64_t(memory.m_vocabulary.size()));
    for (const QString& word : memory.m_vocabulary)
        out.string(word);
    // Has no count of its own: the number of records and the header's stride give the size. The
    // rows go one by one because the vectors lie in separate blocks.
    for (std::size_t row = 0; row < rows; ++row)
        out.bytes(memory.codes(row), std::size_t(memory.m_stride));
    out.flush();
    if (out.failed())
        return false;

    header.payloadBytes = out.total();
    header.checksum = out.checksum();
    // The complete header must be in place before commit(), or the file would keep the zero size
    // and sum.
    if (!file.seek(0) ||
        file.write(reinterpret_cast<const char*>(&header), sizeof(header)) != qint64(sizeof(header)) ||
        !file.commit()) {
        qCWarning(logStore, "The search index's copy could not be written");
        return false;
    }
    memory.m_inFile = true;
    return true;
}

// Needs a memory that is cleared and has its dimension set, since m_stride says how many codes a
// row has. It runs beside read()'s scan, so it touches the memory's own arrays and not the
// context. After false the memory is partly filled, and the caller has to clear it.
bool SearchMemoryFile::parse(SearchMemory& memory, const char* payload, std::size_t bytes,
                             const QString& embedding)
{
    // Everything is checked before it is used, also in a file whose sum is right: a row's indexes point
    // inside the arrays, so that no search reads outside them.
    MemoryFileReader in(payload, bytes);
    const auto versionBytes = in.value<std::uint32_t>();
    const char* version = in.bytes(versionBytes);
    if (!version || QString::fromUtf8(version, qsizetype(versionBytes)) != embedding)
        return false;
    if (!in.array(memory.m_records))
        return false;
    const std::uint64_t rows = memory.m_records.size();
    // Each array carries its own count, and all must equal the number of records, because one row
    // number indexes them all.
    if (!in.array(memory.m_entryOf) || memory.m_entryOf.size() != rows || !in.array(memory.m_days) ||
        memory.m_days.size() != rows || !in.array(memory.m_kindOf) || memory.m_kindOf.size() != rows ||
        !in.array(memory.m_scales) || memory.m_scales.size() != rows)
        return false;
    memory.m_spans.resize(std::size_t(rows));
    // A failed read gives zeros here; the ok() after the loop catches it.
    for (SearchMemory::Spans& spans : memory.m_spans) {
        spans.strings = std::size_t(in.value<std::uint64_t>());
        spans.words = std::size_t(in.value<std::uint64_t>());
        spans.keyBytes = in.value<std::uint32_t>();
        spans.hashBytes = in.value<std::uint32_t>();
        spans.wordCount = in.value<std::uint32_t>();
    }
    const auto entries = in.value<std::uint64_t>();
    // Each ID takes 16 bytes, so a count above bytes / 16 cannot be true.
    if (!in.ok() || entries > bytes / 16)
        return false;
    for (std::uint64_t n = 0; n < entries && in.ok(); ++n) {
        const char* id = in.bytes(16);
        if (!id)
            return false;
        memory.m_entryIds.push_back(QUuid::fromRfc4122(QByteArrayView(id, 16)));
        // A repeated ID would leave two indexes for one entry, while m_entryIndex can name only
        // one.
        if (memory.m_entryIndex.contains(memory.m_entryIds.back()))
            return false;
        memory.m_entryIndex.insert(memory.m_entryIds.back(), std::uint32_t(n));
    }
    const auto kinds = in.value<std::uint32_t>();
    if (kinds > kMemoryFileMostKinds)
        return false;
    for (std::uint32_t n = 0; n < kinds && in.ok(); ++n)
        memory.m_kinds.push_back(in.string());
    const auto stringBytes = in.value<std::uint64_t>();
    // Also catches a failure among the kinds above, because bytes() gives null after any failed
    // read.
    const char* strings = in.bytes(std::size_t(stringBytes));
    if (!strings || stringBytes > std::uint64_t(std::numeric_limits<qsizetype>::max()))
        return false;
    memory.m_strings = QByteArray(strings, qsizetype(stringBytes));
    if (!in.array(memory.m_words))
        return false;
    const auto words = in.value<std::uint64_t>();
    // A word takes at least the 4 bytes of its length, which bounds the count.
    if (!in.ok() || words > bytes / sizeof(std::uint32_t))
        return false;
    for (std::uint64_t n = 0; n < words && in.ok(); ++n) {
        memory.m_vocabulary.push_back(in.string());
        const QStringView word(memory.m_vocabulary.back());
        if (memory.m_wordIds.contains(word))
            return false;
        // The key is a view of the string's characters. It stays good when m_vocabulary grows, as
        // moving a QString leaves its characters where they are.
        memory.m_wordIds.insert(word, std::uint32_t(n));
    }
    if (!in.ok())
        return false;
    const std::size_t stride = std::size_t(memory.m_stride);
    // Bounds the rows before memory is reserved for their codes; the 1 keeps a zero stride from
    // dividing by zero.
    if (rows > bytes / std::max<std::size_t>(stride, 1))
        return false;
    memory.reserveVectors(std::size_t(rows));
    for (std::size_t row = 0; row < rows; ++row) {
        const char* codes = in.bytes(stride);
        if (!codes)
            return false;
        std::memcpy(memory.codes(row), codes, stride);
    }
    if (!in.atEnd())
        return false;

    const std::size_t vocabulary = memory.m_vocabulary.size();
    for (std::size_t row = 0; row < rows; ++row) {
        const SearchMemory::Spans& spans = memory.m_spans[row];
        const float scale = memory.m_scales[row];
        // `!(scale >= 0)` is true for NaN as well as for negative values. Each start is checked
        // before it is subtracted, so no difference wraps, and the two 32-bit lengths are added in
        // 64 bits. With 100 bytes of strings, a start of 90 and lengths 8 and 4, 12 > 10 refuses
        // the file.
        if (memory.m_entryOf[row] >= entries || memory.m_kindOf[row] >= kinds || !(scale >= 0) ||
            !std::isfinite(scale) || spans.strings > stringBytes ||
            std::uint64_t(spans.keyBytes) + spans.hashBytes > stringBytes - spans.strings ||
            spans.words > memory.m_words.size() || spans.wordCount > memory.m_words.size() - spans.words)
            return false;
    }
    for (const std::uint32_t id : memory.m_words) {
        if (id >= vocabulary)
            return false;
    }
    // Not in the file: write() compacts dead rows away first, so every row read is alive.
    memory.m_alive.assign(std::size_t(rows), true);
    // Strictly ascending, so a repeated record counts as out of order too. That does not fail
    // here, but read() turns such a memory down.
    memory.m_ordered =
        std::is_sorted(memory.m_records.begin(), memory.m_records.end()) &&
        std::adjacent_find(memory.m_records.begin(), memory.m_records.end()) == memory.m_records.end();
    return true;
}

// Returns true only with the memory loaded and matching the store's chunks. m_loaded is set as one
// of the last steps, after the sum, the parse and the merge have all succeeded.
bool SearchMemoryFile::read(SearchMemory& memory, const QString& path, int dimension,
                            const QString& embedding)
{
    memory.clear();
    if (path.isEmpty() || dimension <= 0)
        return false;
    // Opening a FIFO would wait for a writer; a file of someone else's is none of ours.
    if (ownpath::check(path, ownpath::Kind::file))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < qint64(sizeof(MemoryFileHeader)))
        return false;
    QByteArray contents;
    const uchar* data = file.map(0, file.size());
    // When the file cannot be mapped it is read whole into `contents`, which is declared outside
    // this block so that the bytes live as long as `data` is used.
    if (!data) {
        contents = file.readAll();
        if (contents.size() != file.size())
            return false;
        data = reinterpret_cast<const uchar*>(contents.constData());
    }
    const std::size_t size = std::size_t(file.size());

    MemoryFileHeader header;
    std::memcpy(&header, data, sizeof(header));
    // Set before the comparison, because the stride follows from the dimension; a file whose rows
    // were padded to another stride is refused.
    memory.setDimension(dimension);
    // The size must match exactly, so a file cut short or with bytes added is refused before
    // anything is parsed: 1040 bytes must announce a payload of 1000.
    if (std::memcmp(header.magic, kMemoryFileMagic, sizeof(header.magic)) != 0 || header.layout != kLayout ||
        header.byteOrder != kMemoryFileByteOrder || header.dimension != memory.m_dimension ||
        header.stride != memory.m_stride || header.payloadBytes != size - sizeof(header))
        return false;
    const char* payload = reinterpret_cast<const char*>(data) + sizeof(header);
    // Summed beside the reading and the store's check, which need no sum to be safe; the memory is
    // used only once it matches. Declared after the file, so that it ends first.
    const auto sum = [payload, bytes = std::size_t(header.payloadBytes)] {
        MemoryFileChecksum checksum;
        checksum.add(payload, bytes);
        return checksum.value();
    };
    std::future<std::uint64_t> summed;
    try {
        summed = std::async(std::launch::async, sum);
    } catch (const std::system_error&) {
        summed = std::async(std::launch::deferred, sum); // no thread to spare: at the end, then
    }

    const auto parseFile = [&memory, payload, bytes = std::size_t(header.payloadBytes), embedding] {
        return parse(memory, payload, bytes, embedding);
    };
    std::future<bool> parsed;
    try {
        parsed = std::async(std::launch::async, parseFile);
    } catch (const std::system_error&) {
        // A deferred parse runs on this thread, at parsed.get() or at the wait in `unusable`.
        parsed = std::async(std::launch::deferred, parseFile);
    }
    // The file's rows are made on that thread while the store's chunks are read here; the memory is
    // left alone until both are done.
    const auto unusable = [&memory, &parsed] {
        // The parse has to end before the memory is cleared, or it would go on filling arrays that
        // are being emptied. After get() the future is no longer valid and must not be waited on.
        if (parsed.valid())
            parsed.wait();
        memory.clear();
        return false;
    };
    // What the scan reads of a chunk. Text and vector are left out, being the large parts; they
    // are read later, for changed and new chunks only.
    struct StoreRow {
        qint64 record;
        QString key;
        QUuid entryID;
        QDateTime day;
        QString kind;
        QString textHash;
    };
    std::vector<StoreRow> stored;
    try {
        // The values arrive in the order of the properties listed here, and the indexes below rely
        // on it.
        memory.m_context.scan(SearchChunk::entityDescription()->name,
                              {QStringLiteral("key"), QStringLiteral("entryID"), QStringLiteral("day"),
                               QStringLiteral("kindRaw"), QStringLiteral("textHash")},
                              [&stored](qint64 record, const QVariantList& values) {
                                  stored.push_back({record, values[0].toString(), values[1].toUuid(),
                                                    values[2].toDateTime(), values[3].toString(),
                                                    values[4].toString()});
                              });
    } catch (const store::StoreError&) {
        return unusable();
    }
    bool complete = false;
    try {
        // Rethrows what the parse threw, such as a failed allocation; `complete` then stays false
        // and the memory is given up.
        complete = parsed.get();
    } catch (const std::exception&) {
    }
    if (!complete)
        return unusable();
    const std::uint64_t rows = memory.m_records.size();

    // The rows must be the store's chunks, in its order. A few chunks changed since the file was written
    // are brought in step as the memory follows changes while it runs: a removed chunk's row is let go, a
    // changed one's read again in place, a new one (its key larger than any before) read after the rest.
    // Many, or a chunk the file lacks among its rows, and the store is read instead.
    if (!memory.m_ordered)
        return unusable();
    // A quarter of the rows plus 64: 1000 rows allow 314 record reads, and a file with no rows
    // still allows 64.
    const std::size_t mostReads = std::size_t(rows / 4) + 64;
    std::vector<std::pair<std::size_t, qint64>> changed; // row, record
    std::vector<qint64> added;
    bool updated = false;
    bool mergeable = true;
    std::size_t row = 0;
    // Turns a row dead in place, so the row numbers gathered in `changed` stay right. The zero
    // scale makes it score 0, and the counts tell the compaction how much is wasted.
    const auto letGo = [&memory, &updated](std::size_t at) {
        const SearchMemory::Spans& spans = memory.m_spans[at];
        memory.m_alive[at] = false;
        memory.m_scales[at] = 0;
        memory.m_unusedWords += spans.wordCount;
        memory.m_unusedStrings += qsizetype(spans.keyBytes + spans.hashBytes);
        ++memory.m_dead;
        updated = true;
    };
    // Walks both lists once, in ascending record order. With rows 3, 5, 8 in the file and 3, 8, 9
    // in the store, 3 and 8 match, 5 is let go when 8 comes up, and 9 is added.
    for (const StoreRow& held : stored) {
        for (; row < rows && memory.m_records[row] < held.record; ++row)
            letGo(row);
        if (row == rows) {
            added.push_back(held.record);
        } else if (memory.m_records[row] != held.record) {
            // The store has a record between two rows, as 5 between 3 and 8. Appending it would
            // break the ascending order that finding a row by bisection rests on.
            mergeable = false;
            break;
        } else {
            const SearchMemory::Spans& spans = memory.m_spans[row];
            // The hash lies directly behind the key in the pool. The text itself is not compared;
            // a differing hash is what shows that it changed.
            const char* pooled = memory.m_strings.constData() + spans.strings;
            if (!QAnyStringView::equal(held.key, QUtf8StringView(pooled, spans.keyBytes)) ||
                !QAnyStringView::equal(held.textHash,
                                       QUtf8StringView(pooled + spans.keyBytes, spans.hashBytes)))
                changed.emplace_back(row, held.record);
            // Entry, day and kind are at hand from the scan, so they are put right at once and do
            // not count towards mostReads.
            if (held.entryID != memory.m_entryIds[memory.m_entryOf[row]]) {
                memory.setEntry(row, held.entryID);
                updated = true;
            }
            // An invalid day is compared as kNoDay, the value such a row holds.
            if ((held.day.isValid() ? held.day.toMSecsSinceEpoch() : SearchMemory::kNoDay) !=
                memory.m_days[row]) {
                memory.setDay(row, held.day);
                updated = true;
            }
            if (held.kind != memory.m_kinds[memory.m_kindOf[row]]) {
                memory.setKind(row, held.kind);
                updated = true;
            }
            ++row;
        }
        if (changed.size() + added.size() > mostReads) {
            mergeable = false;
            break;
        }
    }
    // The sum is waited for only when the merge worked out. The rows may have been altered by now,
    // but a mismatch clears them all.
    if (!mergeable || summed.get() != header.checksum)
        return unusable();
    // Rows beyond the store's last record are gone from the store. This has to follow the check
    // above, since a broken-off walk leaves `row` in the middle of rows not yet compared.
    for (; row < rows; ++row)
        letGo(row);
    try {
        for (const auto& [at, record] : changed) {
            const SearchChunk* chunk = memory.m_context.record<SearchChunk>(record);
            // A record that the scan saw but that cannot be had now gives the whole file up,
            // rather than leaving a row with old contents.
            if (!chunk)
                return unusable();
            memory.setStrings(at, chunk->key(), chunk->textHash());
            memory.setWords(at, chunk->text());
            memory.setVector(at, chunk->vector());
        }
        // Gathered in ascending order and larger than the file's last record, so appending them
        // keeps m_records sorted.
        for (const qint64 record : added) {
            SearchChunk* chunk = memory.m_context.record<SearchChunk>(record);
            if (!chunk)
                return unusable();
            memory.appendRecord(chunk);
        }
    } catch (const store::StoreError&) {
        return unusable();
    }
    memory.m_loaded = true;
    // Any difference from the file leaves this false, so isInStepWithFile() shows that the file is
    // behind the memory.
    memory.m_inFile = !updated && changed.empty() && added.empty();
    memory.compactWhenWasteful();
    return true;
}
