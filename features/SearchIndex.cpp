#include "features/SearchIndex.h"

#include "model/Entry.h"
#include "model/SearchChunk.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"

#include <QCryptographicHash>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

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

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString keyFor(const char* prefix, const QUuid& id, qsizetype position)
{
    return QLatin1String(prefix) + uuidText(id) + QLatin1Char('-') + QString::number(position);
}

// In the order the index lists them: the entry's text, each session's transcript (from its
// segments when it has any), each imported note.
QList<PendingChunk> pendingChunks(Entry* entry)
{
    QList<PendingChunk> pending;
    const QStringList entryChunks = chunks(entry->text(), kWordsPerChunk);
    const QString titlePrefix = entry->title() + QStringLiteral(". ");
    for (qsizetype n = 0; n < entryChunks.size(); ++n)
        pending.append({keyFor("entry-", entry->id(), n), QStringLiteral("entry"), std::nullopt,
                        titlePrefix + entryChunks[n]});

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
                pending.append({keyFor("session-", session->id(), n++), QStringLiteral("transcript"),
                                session->id(), chunk});
        }
    }

    for (ImportedNote* note : entry->importedNotesStore()) {
        const QStringList noteChunks =
            chunks(note->title() + QStringLiteral(". ") + note->body(), kWordsPerChunk);
        for (qsizetype n = 0; n < noteChunks.size(); ++n)
            pending.append(
                {keyFor("note-", note->id(), n), QStringLiteral("note"), std::nullopt, noteChunks[n]});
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

QString textHash(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray vectorData(const std::vector<double>& vector)
{
    QByteArray data(qsizetype(vector.size() * sizeof(quint32)), Qt::Uninitialized);
    char* out = data.data();
    for (const double component : vector) {
        const float value = static_cast<float>(component);
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian(bits, out);
        out += sizeof bits;
    }
    return data;
}

std::vector<float> vectorFromData(const QByteArray& data)
{
    const qsizetype count = data.size() / qsizetype(sizeof(quint32));
    std::vector<float> vector(std::size_t(count), 0.0f);
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 bits = qFromLittleEndian<quint32>(data.constData() + i * qsizetype(sizeof(quint32)));
        std::memcpy(&vector[std::size_t(i)], &bits, sizeof bits);
    }
    return vector;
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
    for (const char32_t point : text.toLower().toUcs4()) {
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
    float dot = 0;
    float squaresA = 0;
    float squaresB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        squaresA += a[i] * a[i];
        squaresB += b[i] * b[i];
    }
    const float divisor = std::sqrt(squaresA) * std::sqrt(squaresB);
    return divisor > 0 ? dot / divisor : 0;
}

void update(store::Context& context)
{
    const Embedding* const model = embedding();
    if (!model)
        return;

    QList<Entry*> entries;
    QList<SearchChunk*> stored;
    try {
        entries = context.fetch<Entry>();
        stored = context.fetch<SearchChunk>();
    } catch (const store::StoreError&) {
        // Going on would take the journal or the index for empty: delete every chunk or write
        // every chunk twice. Leave everything as it is until the next question.
        qCWarning(logStore, "Search index update skipped: the store could not be read");
        return;
    }

    QHash<QString, SearchChunk*> existing;
    QList<SearchChunk*> surplus;
    for (SearchChunk* chunk : stored) {
        if (existing.contains(chunk->key()))
            surplus.append(chunk); // a copy from another device; the first one stands for the key
        else
            existing.insert(chunk->key(), chunk);
    }

    QSet<QString> wanted;
    for (Entry* entry : std::as_const(entries)) {
        if (entry->text().isEmpty())
            continue;
        for (const PendingChunk& pending : pendingChunks(entry)) {
            wanted.insert(pending.key);
            const QString hash = textHash(pending.text);
            SearchChunk* chunk = existing.value(pending.key);
            if (chunk && chunk->textHash() == hash)
                continue;
            const std::optional<std::vector<double>> vector = model->vector(pending.text);
            if (!vector)
                continue;
            const QByteArray bytes = vectorData(*vector);
            if (chunk) {
                chunk->setText(pending.text);
                chunk->setTextHash(hash);
                chunk->setVector(bytes);
                chunk->setDay(entry->day());
            } else {
                chunk = new SearchChunk(pending.key, entry->id(), pending.sessionID, entry->day(),
                                        pending.kind, pending.text, hash, bytes);
                context.insert(chunk);
                existing.insert(pending.key, chunk);
            }
        }
    }

    for (SearchChunk* chunk : std::as_const(existing)) {
        if (!wanted.contains(chunk->key()))
            context.remove(chunk);
    }
    for (SearchChunk* chunk : std::as_const(surplus))
        context.remove(chunk);

    try {
        context.save();
    } catch (const store::StoreError&) {
        // The changes stay pending in the context; the next update or save writes them.
        qCWarning(logStore, "Search index could not be saved");
    }
}

QList<Match> search(const QString& query, store::Context& context, int limit, int perEntryCap)
{
    const Embedding* const model = embedding();
    if (!model || limit < 1)
        return {};
    const std::optional<std::vector<double>> queryVector = model->vector(query);
    if (!queryVector)
        return {};
    const std::vector<float> queryFloats(queryVector->begin(), queryVector->end());
    const QStringList words = keywords(query);

    QList<SearchChunk*> stored;
    try {
        stored = context.fetch<SearchChunk>();
    } catch (const store::StoreError&) {
        return {};
    }

    QList<Match> matches;
    matches.reserve(stored.size());
    for (SearchChunk* chunk : std::as_const(stored)) {
        float similarity = cosine(queryFloats, vectorFromData(chunk->vector()));
        // A stored vector may come from another device; one that overflows must not spoil the order.
        if (!std::isfinite(similarity))
            similarity = 0;
        const QString text = chunk->text();
        int found = 0;
        if (!words.isEmpty()) {
            const QString lower = text.toLower();
            for (const QString& word : words) {
                if (lower.contains(word))
                    ++found;
            }
        }
        matches.append({chunk->entryID(), chunk->day(), chunk->kindRaw(), text,
                        similarity + float(found) * kKeywordBonus});
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.score > b.score; });

    QList<Match> result;
    QHash<QUuid, int> perEntry;
    for (const Match& match : std::as_const(matches)) {
        if (result.size() >= limit)
            break;
        int& taken = perEntry[match.entryID];
        if (taken >= perEntryCap)
            continue;
        ++taken;
        result.append(match);
    }
    return result;
}

} // namespace SearchIndex
