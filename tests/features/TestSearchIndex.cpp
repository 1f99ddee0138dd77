#include "features/FoldedText.h"
#include "features/QuestionNames.h"
#include "features/SearchIndex.h"
#include "features/SearchMemory.h"
#include "model/JournalRecords.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/store/StoreFaults.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/JournalSeeder.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace {

// The real embedding, counting what it is asked; texts listed in `refuse` get no vector.
class CountingEmbedding : public Embedding {
public:
    int dimension() const override { return SentenceEmbedding::kDimension; }
    QString version() const override { return SentenceEmbedding::english()->version(); }
    std::optional<std::vector<double>> vector(const QString& text) const override
    {
        // Recorded before the refusal is looked at, so a refused text counts as asked too.
        asked.append(text);
        if (refuse.contains(text))
            return std::nullopt;
        return SentenceEmbedding::english()->vector(text);
    }
    // Mutable because vector() is const. Tests clear this list just before the step whose requests
    // they want to see.
    mutable QStringList asked;
    // Matched against the whole text of a chunk, title included: "T. two", not "two".
    QSet<QString> refuse;
};

// Another embedding: the real one's vectors turned around, under a version of its own.
class NextEmbedding : public Embedding {
public:
    int dimension() const override { return SentenceEmbedding::kDimension; }
    QString version() const override { return QStringLiteral("next"); }
    std::optional<std::vector<double>> vector(const QString& text) const override
    {
        asked.append(text);
        std::optional<std::vector<double>> vector = SentenceEmbedding::english()->vector(text);
        if (vector) {
            // Negating flips the sign of each component, so the stored bytes differ from the real
            // embedding's while the length stays the same.
            for (double& component : *vector)
                component = -component;
        }
        return vector;
    }
    mutable QStringList asked;
};

// Vectors chosen by the test, so that ranking rules can be checked exactly.
class TableEmbedding : public Embedding {
public:
    int dimension() const override { return 2; }
    QString version() const override { return QStringLiteral("table"); }
    std::optional<std::vector<double>> vector(const QString& text) const override
    {
        const auto found = vectors.find(text);
        // A text missing from the table has no vector. A search for such a question finds nothing,
        // which several tests use to prove which exact text was embedded.
        if (found == vectors.end())
            return std::nullopt;
        return found->second;
    }
    std::map<QString, std::vector<double>> vectors;
};

// words(3) gives "w0 w1 w2". Counting starts at zero, so the 91st word is "w90", the one left over
// when words(91) is cut at 90.
QString words(int count, const QString& separator = QStringLiteral(" "))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("w%1").arg(i));
    return list.join(separator);
}

// Midnight, local time, of a day in March 2025, so day(14) is 14 March.
QDateTime day(int dayOfMonth)
{
    return QDateTime(QDate(2025, 3, dayOfMonth), QTime(0, 0));
}

// Leaves the entry unsaved, so that a test can choose between saving and letting the update meet a
// pending record. The default day, 14, is the one the tests over writeJournal expect on the
// chunks.
Entry* addEntry(store::Context& context, const QUuid& id, const QString& title, const QString& text,
                int dayOfMonth = 14)
{
    auto* entry = new Entry;
    entry->setId(id);
    entry->setTitle(title);
    entry->setText(text);
    entry->setDay(day(dayOfMonth));
    context.insert(entry);
    return entry;
}

// Without segment texts the session has its transcript alone, which is then what gets indexed.
// With them the transcript is passed over.
Session* addSession(store::Context& context, Entry* entry, const QUuid& id, const QString& transcript,
                    const QStringList& segmentTexts = {})
{
    QList<SessionSegment> segments;
    for (const QString& text : segmentTexts)
        segments.append({QUuid::createUuid(), SegmentMode::Think, 0, text, {}});
    auto* session = new Session(id, day(14), QStringLiteral("morning"), std::nullopt, 60, transcript,
                                segments, {}, "processed");
    context.insert(session);
    session->setEntry(entry);
    return session;
}

ImportedNote* addNote(store::Context& context, Entry* entry, const QUuid& id, const QString& title,
                      const QString& body)
{
    auto* note = new ImportedNote;
    note->setId(id);
    note->setTitle(title);
    note->setBody(body);
    context.insert(note);
    note->setEntry(entry);
    return note;
}

// The map sorts by key, so keys() can be compared with a sorted list whatever order the store
// returns. Chunks sharing a key collapse into one here, so tests about duplicates fetch the chunks
// themselves.
QMap<QString, SearchChunk*> chunksByKey(store::Context& context)
{
    QMap<QString, SearchChunk*> map;
    for (SearchChunk* chunk : context.fetch<SearchChunk>())
        map.insert(chunk->key(), chunk);
    return map;
}

// Writes a chunk past the index, with a hash that fits its text and whatever vector the test
// wants. Tests that need raw bytes pass an empty vector and call setVector on the result.
SearchChunk* addChunk(store::Context& context, const QString& key, const QUuid& entryID, const QString& text,
                      const std::vector<double>& vector, int dayOfMonth = 1)
{
    auto* chunk = new SearchChunk(key, entryID, std::nullopt, day(dayOfMonth), QStringLiteral("entry"), text,
                                  SearchIndex::textHash(text), SearchIndex::vectorData(vector));
    context.insert(chunk);
    return chunk;
}

// The ranking as the index defines it, step by step over freshly fetched chunks: cosine (to the
// question with the names it means) plus 0.15 per keyword of the question found in the folded text, a
// stable sort, then the per-entry cap and the limit.
QList<SearchIndex::Match> plainRanking(const Embedding& model, const QString& query, store::Context& context,
                                       int limit, int cap)
{
    // The names join the text for the vector only; the keywords below come from the question as it
    // was asked. Mixing the two would give a bonus for words nobody typed.
    const std::optional<std::vector<double>> q = model.vector(QuestionNames::withNamesMeant(query, context));
    // A question without a vector finds nothing, even where its keywords would match. A cap of 0
    // needs no check here, since the loop below then skips each match.
    if (!q || limit < 1)
        return {};
    // Narrowed to float because stored vectors hold floats, so that both sides of the cosine have
    // the same precision.
    const std::vector<float> qf(q->begin(), q->end());
    const QStringList words = SearchIndex::keywords(query);
    QList<SearchIndex::Match> all;
    for (SearchChunk* chunk : context.fetch<SearchChunk>()) {
        float similarity = SearchIndex::cosine(qf, SearchIndex::vectorFromData(chunk->vector()));
        // A NaN compares false with everything and would leave the sort below without a valid
        // order. Such a vector counts as unrelated, with a similarity of 0.
        if (!std::isfinite(similarity))
            similarity = 0;
        int found = 0;
        // Repeated keywords count each time, and a keyword may sit inside a longer word: "runs
        // runs" scores twice on "reruns", a bonus of 0.30.
        for (const QString& word : words)
            found += FoldedText::of(chunk->text()).contains(word) ? 1 : 0;
        all.append({chunk->entryID(), chunk->day(), chunk->kindRaw(), chunk->text(),
                    similarity + float(found) * SearchIndex::kKeywordBonus});
    }
    // Stable, so chunks of equal score stay in the order the store returned them.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    QList<SearchIndex::Match> result;
    QHash<QUuid, int> taken;
    for (const SearchIndex::Match& match : std::as_const(all)) {
        if (result.size() >= limit)
            break;
        // A match over its entry's cap is skipped and takes no place in the limit, so the next
        // entry's chunks move up. A first look at an entry creates its count at 0.
        if (taken[match.entryID] >= cap)
            continue;
        ++taken[match.entryID];
        result.append(match);
    }
    return result;
}

// Raw bytes for vectors that a test wants stored exactly as given, NaN, infinity and odd lengths
// included.
QByteArray floatBytes(const std::vector<float>& values)
{
    QByteArray data;
    for (float value : values) {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        data.append(reinterpret_cast<const char*>(&bits), sizeof bits); // little-endian machines only
    }
    return data;
}

// Fixed ids, so that tests can spell out the chunk keys, which carry them in upper case without
// braces. Session A sorts before session B, which the expected key lists rely on.
const QUuid kEntryID(QStringLiteral("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"));
const QUuid kSessionA(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
const QUuid kSessionB(QStringLiteral("{21111111-2222-4333-8444-555555555555}"));
const QUuid kNoteID(QStringLiteral("{31111111-2222-4333-8444-555555555555}"));
const QUuid kBareEntry(QStringLiteral("{41111111-2222-4333-8444-555555555555}"));

} // namespace

// Most tests write a journal, update the index and look at three things: which texts were
// embedded, what a reopened context finds, and how a search ranks it. m_counting is the embedding
// in place unless a test installs another or resets it.
class TestSearchIndex : public QObject {
    Q_OBJECT

    CountingEmbedding m_counting;

    // One entry with two chunks of text, a session of two segments, a session with a transcript
    // alone, an imported note; and an entry without text whose session and note never count.
    void writeJournal(store::Context& context)
    {
        // The blank line parts two paragraphs, hence two chunks. With three from the first session
        // and one each from the second session and the note, this journal makes the 7 chunks that
        // many tests count on.
        Entry* entry = addEntry(context, kEntryID, QStringLiteral("Long run"),
                                QStringLiteral("Ran by the river.\n\nFelt strong after the hill."));
        // The second segment is one word over the limit of 90 and so splits in two. The
        // transcript's text must not turn up in any chunk.
        addSession(context, entry, kSessionA, QStringLiteral("ignored because segments exist"),
                   {QStringLiteral("first segment"), words(91)});
        addSession(context, entry, kSessionB, QStringLiteral("Spoken transcript only."));
        addNote(context, entry, kNoteID, QStringLiteral("Plan"), QStringLiteral("Buy shoes"));
        // An entry with empty text gives no chunks, and neither do the session and note that hang
        // on it.
        Entry* bare = addEntry(context, kBareEntry, QStringLiteral("Empty"), QString());
        addSession(context, bare, QUuid::createUuid(), QStringLiteral("never indexed"));
        addNote(context, bare, QUuid::createUuid(), QStringLiteral("Nor"), QStringLiteral("this"));
        context.save();
    }

private slots:
    void initTestCase() { enterTestMode(); }
    // Qt Test runs this before each test function and each of its data rows, so requests counted
    // in one row don't leak into the next.
    void init()
    {
        m_counting.asked.clear();
        m_counting.refuse.clear();
        SearchIndex::setEmbedding(&m_counting);
    }
    // Runs also when a check has failed and left the test early. Without it the next test could
    // meet an embedding that was local to this one, or a fault still armed.
    void cleanup()
    {
        SearchIndex::resetEmbedding();
        store::StoreFaults::clear();
    }

    void chunks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // White space around the text is cut off and doesn't count towards the 90 words.
        QTest::newRow("90 words, one chunk as written")
            << (QStringLiteral("  ") + words(90) + QStringLiteral(" \n")) << QStringList{words(90)};
        QTest::newRow("91 words") << words(91) << QStringList{words(90), QStringLiteral("w90")};
        // Text that has to be split is joined again with single spaces: the double spaces are gone
        // in both parts. The second part is w90 to w99.
        QTest::newRow("100 words, double spaces")
            << words(100, QStringLiteral("  "))
            << QStringList{words(90), words(100).section(QLatin1Char(' '), 90)};
        // Text that fits in one chunk is kept as written, its double spaces included.
        QTest::newRow("10 words keep their spacing")
            << words(10, QStringLiteral("  ")) << QStringList{words(10, QStringLiteral("  "))};
        QTest::newRow("white space only") << QStringLiteral(" \n \t\n\n  \n") << QStringList{};
        QTest::newRow("single line feeds stay one paragraph")
            << QStringLiteral("one\ntwo three") << QStringList{QStringLiteral("one\ntwo three")};
        // "x\ny" counts as one word, so with 89 more the text has exactly 90 and stays whole.
        // Counted as two words it would have 91 and be split.
        QTest::newRow("a line feed does not part words")
            << (QStringLiteral("x\ny ") + words(89)) << QStringList{QStringLiteral("x\ny ") + words(89)};
        // A longer run of line feeds parts the text once and leaves no empty paragraph between.
        QTest::newRow("three line feeds") << QStringLiteral("first\n\n\nsecond")
                                          << QStringList{QStringLiteral("first"), QStringLiteral("second")};
        // The paragraphs are cut separately: the two words of the first don't use up any of the
        // second's 90, and a chunk never spans both.
        QTest::newRow("paragraphs in order")
            << (QStringLiteral("a b\n\n") + words(91))
            << QStringList{QStringLiteral("a b"), words(90), QStringLiteral("w90")};
    }

    void chunks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(SearchIndex::chunks(text, 90), expected);
    }

    // The digests are SHA-256 in lower-case hexadecimal. The second row has a letter outside ASCII
    // and so pins the encoding that is hashed; another one would change stored hashes and make
    // unchanged chunks look edited.
    void textHash_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << QStringLiteral("abc")
                               << QStringLiteral(
                                      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("utf-8") << QStringLiteral("Café")
                               << QStringLiteral(
                                      "73473dcc12b763085904a5279d048c4d5b3b008c46f1f32443b99de04aa83a14");
    }

    void textHash()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SearchIndex::textHash(text), expected);
    }

    void vectorBytes()
    {
        // Four little-endian bytes a component: 1.0 is 0000803f and -2.5 is 000020c0. 0.1 has no
        // exact float and is stored rounded, as cdcccc3d.
        QCOMPARE(SearchIndex::vectorData({1.0, -2.5, 0.1}), QByteArray::fromHex("0000803f000020c0cdcccc3d"));
        QCOMPARE(SearchIndex::vectorData({}), QByteArray());
        // Ten bytes hold two whole floats; the two bytes left over are dropped. With three bytes,
        // as below, there is no float at all.
        QCOMPARE(SearchIndex::vectorFromData(QByteArray::fromHex("0000803f000020c0ffff")),
                 (std::vector<float>{1.0f, -2.5f}));
        QVERIFY(SearchIndex::vectorFromData(QByteArray::fromHex("0000ff")).empty());
    }

    void keywords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Of eight words one is left. "What", "about", "last" and "week" are long enough but too
        // common to tell one chunk from another.
        QTest::newRow("stop words and short words")
            << QStringLiteral("What did I say about running last week?")
            << QStringList{QStringLiteral("running")};
        QTest::newRow("repeats kept, lower-cased")
            << QStringLiteral("Maya, MAYA; maya!") << QStringList{"maya", "maya", "maya"};
        // The hyphen parts the word, and "vu" is then too short to count. Digits count like
        // letters, so "2025" stays.
        QTest::newRow("accents folded away")
            << QStringLiteral("Déjà-vu NAÏVE 2025") << QStringList{"deja", "naive", "2025"};
        // The length is measured after folding. The first word is three letters with three
        // accents, six characters as typed, and folds to "eee", which is too short; the second
        // folds to four letters and stays.
        QTest::newRow("combining accents go with their letter")
            << QStringLiteral("e\u0301e\u0301e\u0301 e\u0301e\u0301e\u0301e\u0301") << QStringList{"eeee"};
        QTest::newRow("letters of every script")
            << QStringLiteral("Ωμέγα Москва 東京都庁") << QStringList{"ωμεγα", "москва", "東京都庁"};
        QTest::newRow("nothing") << QStringLiteral(" ?! ") << QStringList{};
    }

    void keywords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(SearchIndex::keywords(text), expected);
    }

    void cosine_data()
    {
        QTest::addColumn<std::vector<float>>("a");
        QTest::addColumn<std::vector<float>>("b");
        QTest::addColumn<float>("expected");
        // Length doesn't matter, only direction: (1*2 + 2*4) / (√5 * √20) = 10 / 10 = 1.
        QTest::newRow("same direction") << std::vector<float>{1, 2} << std::vector<float>{2, 4} << 1.0f;
        QTest::newRow("opposite") << std::vector<float>{1, 0} << std::vector<float>{-3, 0} << -1.0f;
        QTest::newRow("orthogonal") << std::vector<float>{1, 0} << std::vector<float>{0, 1} << 0.0f;
        // Vectors that can't be compared give 0 and not an error, so a chunk with such a vector
        // can still be ranked by its keywords.
        QTest::newRow("lengths differ") << std::vector<float>{1, 0} << std::vector<float>{1, 0, 0} << 0.0f;
        QTest::newRow("empty") << std::vector<float>{} << std::vector<float>{} << 0.0f;
        // The norm is 0 here, and a plain division would give NaN.
        QTest::newRow("zero vector") << std::vector<float>{0, 0} << std::vector<float>{1, 1} << 0.0f;
    }

    void cosine()
    {
        QFETCH(std::vector<float>, a);
        QFETCH(std::vector<float>, b);
        QFETCH(float, expected);
        QVERIFY(qAbs(SearchIndex::cosine(a, b) - expected) < 1e-6f);
    }

    void updateWritesEveryChunk()
    {
        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        SearchIndex::update(fixture.context());

        // The test doesn't save after the update, so what the reopened context finds is what the
        // update saved by itself.
        store::Context& context = fixture.reopen();
        const QMap<QString, SearchChunk*> chunks = chunksByKey(context);
        const QString e = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        const QString a = QStringLiteral("11111111-2222-4333-8444-555555555555");
        const QString b = QStringLiteral("21111111-2222-4333-8444-555555555555");
        const QString n = QStringLiteral("31111111-2222-4333-8444-555555555555");
        // The map's order puts entries before notes before sessions. Nothing of the entry without
        // text is in the list, and session A's numbers run on across its two segments.
        QCOMPARE(chunks.keys(), (QStringList{"entry-" + e + "-0", "entry-" + e + "-1", "note-" + n + "-0",
                                             "session-" + a + "-0", "session-" + a + "-1",
                                             "session-" + a + "-2", "session-" + b + "-0"}));

        struct Expected {
            QString key, kind, text;
            std::optional<QUuid> sessionID;
        };
        // Chunks of entries and notes begin with the title and ". ", and each paragraph gets it
        // again. Transcripts have no title in front.
        const QList<Expected> expected = {
            {"entry-" + e + "-0", "entry", "Long run. Ran by the river.", std::nullopt},
            {"entry-" + e + "-1", "entry", "Long run. Felt strong after the hill.", std::nullopt},
            {"session-" + a + "-0", "transcript", "first segment", kSessionA},
            {"session-" + a + "-1", "transcript", words(90), kSessionA},
            {"session-" + a + "-2", "transcript", "w90", kSessionA},
            {"session-" + b + "-0", "transcript", "Spoken transcript only.", kSessionB},
            {"note-" + n + "-0", "note", "Plan. Buy shoes", std::nullopt},
        };
        for (const Expected& want : expected) {
            // A missing key gives a null pointer here, so the check has to come before the first
            // use.
            const SearchChunk* chunk = chunks.value(want.key);
            QVERIFY2(chunk, qPrintable(want.key));
            QCOMPARE(chunk->kindRaw(), want.kind);
            QCOMPARE(chunk->text(), want.text);
            QCOMPARE(chunk->sessionID(), want.sessionID);
            QCOMPARE(chunk->entryID(), kEntryID);
            QCOMPARE(chunk->day(), day(14));
            QCOMPARE(chunk->textHash(), SearchIndex::textHash(want.text));
            QCOMPARE(chunk->vector(),
                     SearchIndex::vectorData(*SentenceEmbedding::english()->vector(want.text)));
        }
    }

    void unchangedJournalEmbedsNothingAndWritesNothing()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        writeJournal(context);
        SearchIndex::update(context);
        QCOMPARE(m_counting.asked.size(), 7);

        store::Context& reopened = fixture.reopen();
        // Cleared so that the count below covers the second update alone, in a context that has
        // just read the stored index.
        m_counting.asked.clear();
        QSignalSpy writes(&reopened, &store::Context::propertyChanged);
        QSignalSpy inserts(&reopened, &store::Context::recordInserted);
        QSignalSpy removals(&reopened, &store::Context::recordRemoved);
        SearchIndex::update(reopened);
        QVERIFY(m_counting.asked.isEmpty());
        // An unchanged journal must not even set a property to the value it already has; any such
        // signal would count here.
        QCOMPARE(writes.count() + inserts.count() + removals.count(), 0);
        QVERIFY(!reopened.hasChanges());
    }

    void editsTouchOnlyTheirChunks()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        Entry* entry = addEntry(context, kEntryID, QStringLiteral("Week"),
                                QStringLiteral("Monday calm.\n\nTuesday busy.\n\nWednesday tired."), 10);
        context.save();
        SearchIndex::update(context);
        const QString prefix = QStringLiteral("entry-E621E1F8-C36C-495A-93FC-0C247A3E6E5F-");

        m_counting.asked.clear();
        // The edits are deliberately not saved: the update has to see changes still pending in its
        // context.
        entry->setDay(day(20));
        entry->setText(QStringLiteral("Monday calm.\n\nTuesday quiet.\n\nWednesday tired."));
        SearchIndex::update(context);
        // One paragraph of three changed, and just that one is embedded again, with its title in
        // front.
        QCOMPARE(m_counting.asked, QStringList{QStringLiteral("Week. Tuesday quiet.")});
        QMap<QString, SearchChunk*> chunks = chunksByKey(fixture.reopen());
        QCOMPARE(chunks.value(prefix + "1")->text(), QStringLiteral("Week. Tuesday quiet."));
        QCOMPARE(chunks.value(prefix + "1")->day(), day(20));
        // Chunks 0 and 2 have the same text as before. They are expected to keep the day they were
        // written with, the 10th, although the entry now lies on the 20th.
        QCOMPARE(chunks.value(prefix + "0")->day(), day(10));
        QCOMPARE(chunks.value(prefix + "2")->day(), day(10));

        // Shortened to one chunk (in a context watched from its start, as the program's is): the
        // positions that no longer exist go.
        store::Context& next = fixture.context();
        SearchIndex::watch(next);
        // Three paragraphs become one, so the chunks numbered 1 and 2 have no source any more.
        // Chunk 0 stays under its key.
        next.fetch<Entry>().first()->setText(QStringLiteral("Monday calm."));
        SearchIndex::update(next);
        QCOMPARE(chunksByKey(fixture.reopen()).keys(), QStringList{prefix + "0"});
    }

    void goneSourcesLoseTheirChunks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("entry deleted") << "entry deleted";
        QTest::newRow("entry text emptied") << "entry text emptied";
        QTest::newRow("session and note deleted") << "session and note deleted";
    }

    void goneSourcesLoseTheirChunks()
    {
        QFETCH(QString, change);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        writeJournal(context);
        SearchIndex::update(context);

        Entry* entry = context.fetch<Entry>(store::FetchDescriptor().where("id", kEntryID)).first();
        // Deleting the entry or emptying its text takes the chunks of its sessions and note along
        // too, so no key may be left in either case.
        if (change == "entry deleted") {
            context.remove(entry);
        } else if (change == "entry text emptied") {
            entry->setText(QString());
        } else {
            for (Session* session : entry->sessionsStore())
                context.remove(session);
            for (ImportedNote* note : entry->importedNotesStore())
                context.remove(note);
        }
        context.save();
        SearchIndex::update(context);

        const QStringList keys = chunksByKey(fixture.reopen()).keys();
        // The entry's two paragraphs remain; the five chunks of the sessions and the note are
        // gone.
        if (change == "session and note deleted")
            QCOMPARE(keys.size(), 2);
        else
            QVERIFY(keys.isEmpty());
        for (const QString& key : keys)
            QVERIFY(key.startsWith(QStringLiteral("entry-")));
    }

    // The update before a question re-chunks only what changed since the last one, in this run or
    // an earlier one, and checks the whole journal when another program wrote to it.
    void updateCatchesUpWithChangesOnly_data()
    {
        // reopenBefore stands for a new run of the program: the update then works from what an
        // earlier run left in the store, without anything remembered in memory.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reopenBefore");
        QTest::addColumn<QStringList>("embedded");
        QTest::newRow("nothing, same context") << "nothing" << false << QStringList{};
        QTest::newRow("nothing, next run") << "nothing" << true << QStringList{};
        QTest::newRow("edited, same context")
            << "edit" << false << QStringList{"Long run. Felt weak after the hill."};
        QTest::newRow("edited, next run")
            << "edit" << true << QStringList{"Long run. Felt weak after the hill."};
        QTest::newRow("added by another program")
            << "another program" << true << QStringList{"Other. Written elsewhere."};
    }

    void updateCatchesUpWithChangesOnly()
    {
        QFETCH(QString, change);
        QFETCH(bool, reopenBefore);
        QFETCH(QStringList, embedded);
        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        SearchIndex::update(fixture.context());
        store::Context* context = &fixture.context();
        // This row also sets reopenBefore, so that the pointer is fetched again below, after the
        // fixture has been reopened here.
        if (change == "another program") {
            // A context nobody watches, as another program's would be.
            store::Context& elsewhere = fixture.reopen();
            addEntry(elsewhere, QUuid::createUuid(), QStringLiteral("Other"),
                     QStringLiteral("Written elsewhere."));
            elsewhere.save();
        } else if (change == "edit") {
            Entry* entry = context->fetch<Entry>(store::FetchDescriptor().where("id", kEntryID)).first();
            entry->setText(QStringLiteral("Ran by the river.\n\nFelt weak after the hill."));
            context->save();
        }
        if (reopenBefore)
            context = &fixture.reopen();

        // Cleared after the change and the reopening, so that only the requests of the update
        // under test are counted.
        m_counting.asked.clear();
        const bool whole = change == "another program";
        {
            // Reading every entry is what a pass over the whole journal does.
            store::ScopedStatementFault probe(QStringLiteral("^SELECT \"_key\", .* FROM \"Entry\" ORDER BY"),
                                              0);
            SearchIndex::update(*context);
            // The probe must be hit in the row of the other program and must stay at 0 in the
            // others; a whole pass there would give the right chunks, but at the cost of reading
            // the whole journal before a question.
            QCOMPARE(probe.hits() > 0, whole);
        }
        QCOMPARE(m_counting.asked, embedded);
        // The other program's entry has one paragraph and brings the count from 7 to 8. An edit
        // replaces a chunk in place and leaves it at 7.
        QCOMPARE(chunksByKey(fixture.reopen()).size(), whole ? 8 : 7);
        // A further update has nothing left to write, whichever way the last one caught up.
        SearchIndex::update(fixture.context());
        QVERIFY(!fixture.context().hasChanges());
    }

    // A session or note moved to another entry keeps its chunks, which now name that entry and day.
    void movedSessionsAndNotesFollowTheirEntry()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        writeJournal(context);
        const QUuid otherID = QUuid::createUuid();
        // Lies on the 20th while the first entry lies on the 14th, so a chunk that kept its old
        // day would be noticed.
        Entry* other = addEntry(context, otherID, QStringLiteral("Other"), QStringLiteral("Other text."), 20);
        SearchIndex::update(context);

        Entry* entry = context.fetch<Entry>(store::FetchDescriptor().where("id", kEntryID)).first();
        for (Session* session : entry->sessionsStore())
            session->setEntry(other);
        for (ImportedNote* note : entry->importedNotesStore())
            note->setEntry(other);
        context.save();
        m_counting.asked.clear();
        SearchIndex::update(context);
        // The texts are as before, so their vectors can stay; moving costs writes but no
        // embedding.
        QVERIFY(m_counting.asked.isEmpty());

        for (SearchChunk* chunk : fixture.reopen().fetch<SearchChunk>()) {
            // Only the chunks of the sessions and the note moved. For an entry's own chunk the two
            // comparisons below are with itself, and the check after them covers the first entry's
            // chunks.
            const bool moved = !chunk->key().startsWith(QStringLiteral("entry-"));
            QCOMPARE(chunk->entryID(), moved ? otherID : chunk->entryID());
            QCOMPARE(chunk->day(), moved ? day(20) : chunk->day());
            if (chunk->key().startsWith(QStringLiteral("entry-E621")))
                QCOMPARE(chunk->entryID(), kEntryID);
        }
    }

    // The index's thread saves and lets go of what it read and wrote as a pass goes, so that a journal
    // indexed anew is never in memory whole: the pass writes the same, and what it keeps between two
    // entries is at most the entries it has not read yet (none of their sessions, notes or chunks).
    void passMayLetGoOfItsRecordsBetweenEntries()
    {
        JournalStoreFixture fixture;
        SeedOptions options;
        options.days = 30;
        options.today = QDate(2025, 6, 30);
        JournalSeeder::seed(fixture.context(), options);
        store::Context& context = fixture.reopen();
        const QList<Entry*> entries = context.fetch<Entry>();
        const int entryCount = int(entries.size());
        const auto withText = std::count_if(entries.cbegin(), entries.cend(),
                                            [](Entry* entry) { return !entry->text().isEmpty(); });
        // Lets go of the entries fetched for counting, which would otherwise be in the count of
        // registered records from the start. The list of pointers is not used after this.
        context.trim();
        // The pass in its three steps: plan reads what is to be done, run does it and calls back
        // between records, and finish is told whether everything was saved.
        const std::optional<SearchIndex::Pass> pass = SearchIndex::plan(context);
        QVERIFY(pass);
        int calls = 0;
        bool piledUp = false;
        const bool saved = SearchIndex::run(context, *pass, [&] {
            ++calls;
            // Saved before trimming, so that no change is still pending when the context lets go
            // of its records.
            if (context.hasChanges())
                context.save();
            context.trim();
            // While the entries are read, those still to read; once written, nothing.
            piledUp = piledUp || context.registeredCount() > std::max(0, entryCount - calls);
        });
        QVERIFY(saved);
        SearchIndex::finish(context, *pass, saved);
        // One call for each entry read, then one for each entry with text as its chunks are
        // written. Entries without text have nothing to write and add no second call.
        QCOMPARE(calls, entryCount + int(withText));
        QVERIFY(!piledUp);

        // The same seed indexed in one go by update. The two indexes can be compared key by key
        // because the seeder makes the same journal from the same options.
        JournalStoreFixture plain;
        JournalSeeder::seed(plain.context(), options);
        SearchIndex::update(plain.context());
        QMap<QString, std::tuple<QUuid, QDateTime, QString, QByteArray>> expected;
        for (SearchChunk* chunk : plain.reopen().fetch<SearchChunk>())
            expected.insert(chunk->key(), {chunk->entryID(), chunk->day(), chunk->text(), chunk->vector()});
        QMap<QString, std::tuple<QUuid, QDateTime, QString, QByteArray>> written;
        for (SearchChunk* chunk : fixture.reopen().fetch<SearchChunk>())
            written.insert(chunk->key(), {chunk->entryID(), chunk->day(), chunk->text(), chunk->vector()});
        // Guards the comparison below, which two empty maps would pass as well.
        QVERIFY(written.size() > 30);
        QVERIFY(written == expected);
    }

    void chunkWithoutVectorKeepsItsEarlierContent()
    {
        // A new chunk without a vector is not written; the other chunks of the pass are.
        {
            JournalStoreFixture fresh;
            addEntry(fresh.context(), kEntryID, QStringLiteral("T"), QStringLiteral("one\n\ntwo\n\nthree"));
            m_counting.refuse.insert(QStringLiteral("T. two"));
            SearchIndex::update(fresh.context());
            QStringList texts;
            for (SearchChunk* chunk : fresh.reopen().fetch<SearchChunk>())
                texts.append(chunk->text());
            // The refused chunk leaves a gap and doesn't stop the pass: the paragraph after it is
            // written too.
            QCOMPARE(texts, (QStringList{"T. one", "T. three"}));
            m_counting.refuse.clear();
        }

        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        Entry* entry = addEntry(context, kEntryID, QStringLiteral("T"), QStringLiteral("before"));
        SearchIndex::update(context);
        entry->setText(QStringLiteral("after"));
        // The entry now reads "after", but no vector can be made for it. The stored chunk is to
        // keep its old text and vector together and not be removed or half rewritten.
        m_counting.refuse.insert(QStringLiteral("T. after"));
        SearchIndex::update(context);
        const QList<SearchChunk*> chunks = fixture.reopen().fetch<SearchChunk>();
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(chunks.first()->text(), QStringLiteral("T. before"));
    }

    void withoutEmbeddingNothingHappens()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        writeJournal(context);
        // Belongs to no source in the journal. It is there to show that an update without an
        // embedding removes nothing either.
        addChunk(context, QStringLiteral("stale"), kEntryID, QStringLiteral("old"), {1, 0});
        context.save();
        SearchIndex::setEmbedding(nullptr);
        SearchIndex::update(context);
        QVERIFY(!context.hasChanges());
        QCOMPARE(chunksByKey(context).keys(), QStringList{QStringLiteral("stale")});
        // The chunk holds the question's very word, yet without an embedding there is no vector
        // for the question and so no match.
        QVERIFY(SearchIndex::search(QStringLiteral("old"), context, 14, 3).isEmpty());
    }

    void duplicateKeysEndAsOne()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        addEntry(context, kEntryID, QStringLiteral("T"), QStringLiteral("text"));
        const QString key = QStringLiteral("entry-E621E1F8-C36C-495A-93FC-0C247A3E6E5F-0");
        // Two stored chunks under one key, as this entry's first paragraph would have. The update
        // has to rewrite one and drop the other.
        addChunk(context, key, kEntryID, QStringLiteral("old one"), {1, 0});
        addChunk(context, key, kEntryID, QStringLiteral("old two"), {1, 0});
        context.save();
        SearchIndex::update(context);
        // Fetched as a list, because chunksByKey would hide a duplicate.
        const QList<SearchChunk*> chunks = fixture.reopen().fetch<SearchChunk>();
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(chunks.first()->text(), QStringLiteral("T. text"));

        // Two entries sharing an id share keys: the later one's text wins, and no key is written twice.
        store::Context& next = fixture.context();
        // Same id, so the same key "entry-…-0" for both. The later entry, on the 15th, is to win
        // with text and day together and not leave a mixture of the two.
        addEntry(next, kEntryID, QStringLiteral("T"), QStringLiteral("other text"), 15);
        SearchIndex::update(next);
        const QList<SearchChunk*> after = fixture.reopen().fetch<SearchChunk>();
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first()->text(), QStringLiteral("T. other text"));
        QCOMPARE(after.first()->day(), day(15));
    }

    // A store that cannot be read must never be taken for an empty journal or an empty index.
    void storeFaultsLeaveTheIndexAlone_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("entries unreadable") << "^SELECT .* FROM \"Entry\"";
        QTest::newRow("chunks unreadable") << "^SELECT .* FROM \"SearchChunk\"";
    }

    void storeFaultsLeaveTheIndexAlone()
    {
        QFETCH(QString, pattern);
        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        SearchIndex::update(fixture.context());
        store::Context& context = fixture.reopen();
        SearchIndex::watch(context); // as the program does, so that the next run knows what to read
        Entry* entry = context.fetch<Entry>(store::FetchDescriptor().where("id", kEntryID)).first();
        entry->setText(QStringLiteral("Entirely new."));
        // Saved but not indexed, so the next run starts with work to do. Without this change the
        // update could have nothing to read, and the faults might go unmet.
        context.save();
        store::Context& fresh = fixture.reopen();
        {
            store::ScopedStatementFault fault(pattern, 11 /* SQLITE_CORRUPT */);
            SearchIndex::update(fresh);
            // Makes sure the update really ran into the fault; otherwise the checks below would
            // prove nothing.
            QVERIFY(fault.hits() > 0);
        }
        QVERIFY(!fresh.hasChanges());
        // Had the update gone through, the entry's new text would make one chunk in place of two
        // and leave 6. Had the unreadable store been taken for an empty one, chunks would be
        // missing altogether.
        QCOMPARE(chunksByKey(fixture.reopen()).size(), 7);
    }

    void failedSaveIsRetriedByTheNextUpdate()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        writeJournal(context);
        {
            // Reading works and the vectors are made, but the store refuses the new chunks, as a
            // full disk would.
            store::ScopedStatementFault fault(QStringLiteral("^INSERT INTO \"SearchChunk\""),
                                              13 /* SQLITE_FULL */);
            SearchIndex::update(context);
            QVERIFY(fault.hits() > 0);
        }
        // The chunks stay pending in the context. That is why the second update can save them
        // without asking for a single vector.
        QVERIFY(context.hasChanges());
        m_counting.asked.clear();
        SearchIndex::update(context);
        QVERIFY(m_counting.asked.isEmpty());
        QCOMPARE(chunksByKey(fixture.reopen()).size(), 7);
    }

    // Vectors of another embedding are made again once, for every chunk, also where the text is the
    // same; a save that fails on the way leaves the stored index as it was, and the next update (in
    // this run or the next) makes them again.
    void newEmbeddingReembedsEveryChunkOnce_data()
    {
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("saved") << false;
        QTest::newRow("save fails") << true;
    }

    void newEmbeddingReembedsEveryChunkOnce()
    {
        QFETCH(bool, saveFails);
        JournalStoreFixture fixture;
        writeJournal(fixture.context());
        SearchIndex::update(fixture.context());
        const QMap<QString, SearchChunk*> before = chunksByKey(fixture.context());
        // Copied, since the records belong to a context that the reopening below replaces.
        QMap<QString, QByteArray> oldVectors;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            oldVectors.insert(it.key(), it.value()->vector());

        NextEmbedding next;
        SearchIndex::setEmbedding(&next);
        store::Context* context = &fixture.reopen();
        if (saveFails) {
            {
                store::ScopedStatementFault fault(QStringLiteral("^UPDATE \"SearchChunk\""),
                                                  13 /* SQLITE_FULL */);
                SearchIndex::update(*context);
                QVERIFY(fault.hits() > 0);
            }
            // The failure came at the save, after all seven vectors had been made.
            QCOMPARE(next.asked.size(), 7);
            // Reopening drops the unsaved vectors, so the comparison is with what the store holds.
            context = &fixture.reopen();
            const QMap<QString, SearchChunk*> kept = chunksByKey(*context);
            QCOMPARE(kept.keys(), oldVectors.keys());
            for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                QCOMPARE(it.value()->vector(), oldVectors.value(it.key()));
            next.asked.clear();
        }
        SearchIndex::update(*context);
        // All seven again in both rows: nothing of the failed attempt may pass for done.
        QCOMPARE(next.asked.size(), 7);

        next.asked.clear();
        SearchIndex::update(*context);
        // Once in the same context and once as the next run, to show that the store remembers
        // which embedding made its vectors.
        SearchIndex::update(fixture.reopen());
        QVERIFY(next.asked.isEmpty());
        const QMap<QString, SearchChunk*> after = chunksByKey(fixture.context());
        QCOMPARE(after.keys(), oldVectors.keys());
        // Asks the embedding again to get the expected bytes. This adds to its list, so the check
        // for emptiness has to come first.
        for (SearchChunk* chunk : after)
            QCOMPARE(chunk->vector(), SearchIndex::vectorData(*next.vector(chunk->text())));
    }

    // A word of the question that names a person or project, or means one ("mother" and the alias
    // "Mum"), brings the name and aliases into the text the question's vector is made of.
    void questionVectorCarriesTheNamesItMeans_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("embedded");
        QTest::newRow("a relation for an alias") << "When did my mother call?"
                                                 << "When did my mother call? Ruth Mum";
        // An alias brings the person's name too, and the name goes first, whichever of the two the
        // question used.
        QTest::newRow("an alias") << "Coffee with Tom"
                                  << "Coffee with Tom Tomás Tom";
        QTest::newRow("a name in another case") << "what did RUTH say"
                                                << "what did RUTH say Ruth Mum";
        // Accents don't count on either side, as this row and the next show: one lacks the accent
        // the name has, the other has one the name lacks. The name is appended as the journal
        // spells it.
        QTest::newRow("a name without its accent") << "When did Tomas call?"
                                                   << "When did Tomas call? Tomás Tom";
        QTest::newRow("a name with an accent it has not") << "Lunch with Mayá"
                                                          << "Lunch with Mayá Maya";
        QTest::newRow("a word of a project's alias") << "How is the race going?"
                                                     << "How is the race going? Half marathon the race";
        QTest::newRow("nobody meant") << "What did I cook?"
                                      << "What did I cook?";
        // "the" is a word of the alias "the race", but so common that it must not bring the
        // project in.
        QTest::newRow("only a common word of an alias") << "the"
                                                        << "the";
    }

    void questionVectorCarriesTheNamesItMeans()
    {
        QFETCH(QString, question);
        QFETCH(QString, embedded);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        for (const auto& [name, aliases] : QList<std::pair<QString, QStringList>>{
                 {"Ruth", {"Mum"}}, {"Tomás", {"Tom"}}, {"Half marathon", {"the race"}}, {"Maya", {}}}) {
            auto* entity = new Entity;
            entity->setName(name);
            entity->setAliases(aliases);
            context.insert(entity);
        }
        context.save();
        QCOMPARE(QuestionNames::withNamesMeant(question, context), embedded);

        // The names reach the vector, not the keywords: a chunk that names Ruth gets no bonus for it,
        // only for the question's own words.
        TableEmbedding table;
        // The table knows the extended text alone. If the search embedded the bare question, rows
        // with a name would find no vector, and the size check below would fail.
        table.vectors = {{embedded, {1, 0}}};
        SearchIndex::setEmbedding(&table);
        // At a right angle to the question's vector, so the cosine is 0 and the score is the
        // keyword bonus alone.
        addChunk(context, QStringLiteral("entry-x-0"), kEntryID, QStringLiteral("Ruth Mum Tomás marathon"),
                 {0, 1});
        const QList<SearchIndex::Match> found = SearchIndex::search(question, context, 14, 3);
        QCOMPARE(found.size(), 1);
        // These questions hold a keyword that the chunk's folded text has too, "ruth" or "tomas".
        // "Tom" is three letters long and too short to be a keyword, so its row scores 0.
        const bool ownWord =
            question.contains(QStringLiteral("RUTH")) || question.contains(QStringLiteral("Tomas"));
        const float expected = ownWord ? SearchIndex::kKeywordBonus : 0.0f;
        QCOMPARE(found.first().score, expected);

        // People and projects that cannot be read leave the question as it is.
        store::Context& reopened = fixture.reopen();
        store::ScopedStatementFault fault(QStringLiteral("^SELECT .* FROM \"Entity\""),
                                          11 /* SQLITE_CORRUPT */);
        // Without the people the search still works, from the question alone; the fault costs the
        // extra names and nothing else.
        QCOMPARE(QuestionNames::withNamesMeant(question, reopened), question);
    }

    void seededJournal()
    {
        JournalStoreFixture fixture;
        SeedOptions options;
        options.days = 40;
        options.today = QDate(2025, 6, 30);
        JournalSeeder::seed(fixture.context(), options);
        SearchIndex::update(fixture.context());

        store::Context& context = fixture.reopen();
        const QList<SearchChunk*> chunks = context.fetch<SearchChunk>();
        // More chunks than days, so the loops below have plenty to check.
        QVERIFY(chunks.size() > 40);
        QSet<QString> keys;
        QSet<QUuid> entriesWithText;
        for (Entry* entry : context.fetch<Entry>()) {
            if (!entry->text().isEmpty())
                entriesWithText.insert(entry->id());
        }
        // Entries, sessions and notes share one form: the kind, the id in upper case and a number.
        // An id in lower case would be a different key and make the chunk look new.
        static const QRegularExpression keyForm(QStringLiteral(
            "^(entry|session|note)-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-\\d+$"));
        for (SearchChunk* chunk : chunks) {
            QVERIFY2(keyForm.match(chunk->key()).hasMatch(), qPrintable(chunk->key()));
            QVERIFY(!keys.contains(chunk->key()));
            keys.insert(chunk->key());
            QVERIFY(entriesWithText.contains(chunk->entryID()));
            QCOMPARE(chunk->textHash(), SearchIndex::textHash(chunk->text()));
            // Four bytes for each component of the embedding.
            QCOMPARE(chunk->vector().size(), 4 * SentenceEmbedding::kDimension);
        }
        // Numbering starts at 0 without gaps at the front, so an entry with text has at least this
        // key.
        for (const QUuid& id : entriesWithText)
            QVERIFY(
                keys.contains(QStringLiteral("entry-%1-0").arg(id.toString(QUuid::WithoutBraces).toUpper())));

        // A second pass over a journal of this size must find its own work complete and embed
        // nothing.
        m_counting.asked.clear();
        SearchIndex::update(context);
        QVERIFY(m_counting.asked.isEmpty());
    }

    void rankingRules()
    {
        TableEmbedding table;
        table.vectors = {{QStringLiteral("query"), {1, 0}}, {QStringLiteral("reruns query"), {1, 0}}};
        SearchIndex::setEmbedding(&table);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        const QUuid big = QUuid::createUuid();
        // One entry owns the five best chunks; the cap lets its three best through, then others.
        for (int i = 0; i < 5; ++i)
            addChunk(context, QStringLiteral("big-%1").arg(i), big, QStringLiteral("big %1").arg(i),
                     {1.0, 0.1 * i});
        // The five big chunks have cosines from 1 down to about 0.93, this one about 0.71. It can
        // get in before "big 3" and "big 4" through the cap alone.
        addChunk(context, QStringLiteral("small-a"), QUuid::createUuid(), QStringLiteral("small a"), {1, 1});
        addChunk(context, QStringLiteral("small-b"), QUuid::createUuid(), QStringLiteral("small b"), {0, 1});
        // One component against the question's two: lengths that differ score 0. It ties with
        // "small b" and comes after it because it was added later.
        addChunk(context, QStringLiteral("short vector"), QUuid::createUuid(), QStringLiteral("short"), {1});

        const QList<SearchIndex::Match> matches =
            SearchIndex::search(QStringLiteral("query"), context, 14, 3);
        QStringList texts;
        for (const SearchIndex::Match& match : matches)
            texts.append(match.text);
        QCOMPARE(texts, (QStringList{"big 0", "big 1", "big 2", "small a", "small b", "short"}));
        QCOMPARE(matches.first().score, 1.0f);
        QCOMPARE(matches.first().kind, QStringLiteral("entry"));
        QCOMPARE(matches.first().day, day(1));
        QCOMPARE(matches.last().score, 0.0f);
        // The limit counts matches and not entries: both places go to the big entry, whose cap is
        // not yet reached.
        QCOMPARE(SearchIndex::search(QStringLiteral("query"), context, 2, 3).size(), 2);
        QVERIFY(SearchIndex::search(QStringLiteral("query"), context, 14, 0).isEmpty());
        // No vector for the question means no matches, not a ranking by keywords alone.
        QVERIFY(SearchIndex::search(QStringLiteral("unknown to the embedding"), context, 14, 3).isEmpty());
    }

    // A question and the journal may each write a word with or without its accents, in any case, in
    // composed or decomposed form: the keyword counts either way.
    void keywordsMeetAcrossCaseAndAccents_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::newRow("a name typed without its accent") << "Tomas"
                                                         << "Tomás called about the move";
        QTest::newRow("a word typed without its accent") << "cafe"
                                                         << "Repair café at the school";
        QTest::newRow("a diaeresis") << "naive"
                                     << "I felt naïve";
        QTest::newRow("the accent in the question only") << "Tomás"
                                                         << "TOMAS rang";
        QTest::newRow("capitals with accents") << "CAFÉ"
                                               << "the café";
        QTest::newRow("decomposed in the question") << "cafe\u0301"
                                                    << "the café";
        QTest::newRow("decomposed in the journal") << "café"
                                                   << "the cafe\u0301";
        // The ligature is one character in the text and has to fold to the two letters "fi" for
        // the word to be found.
        QTest::newRow("a ligature") << "final"
                                    << "the \uFB01nal draft";
        // Lower-casing the dotted capital can leave a combining dot behind the i, which must not
        // part the word.
        QTest::newRow("a dotted capital") << "istanbul"
                                          << "Flew to \u0130stanbul";
        QTest::newRow("another script") << "Ωμεγα"
                                        << "ωμέγα";
    }

    void keywordsMeetAcrossCaseAndAccents()
    {
        QFETCH(QString, query);
        QFETCH(QString, text);
        TableEmbedding table;
        table.vectors = {{query, {1, 0}}};
        SearchIndex::setEmbedding(&table);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        // Both chunks are at a right angle to the question, so the bonus alone decides their
        // order.
        addChunk(context, QStringLiteral("a"), QUuid::createUuid(), text, {0, 1});
        addChunk(context, QStringLiteral("b"), QUuid::createUuid(), QStringLiteral("nothing of it"), {0, 1});
        const QList<SearchIndex::Match> matches = SearchIndex::search(query, context, 14, 3);
        QCOMPARE(matches.size(), 2);
        QCOMPARE(matches[0].text, text); // as written
        QCOMPARE(matches[0].score, SearchIndex::kKeywordBonus);
        QCOMPARE(matches[1].score, 0.0f);
        // The literal checks above pin the numbers; this one makes sure that plainRanking, which
        // later tests lean on, agrees with them.
        QCOMPARE(matches, plainRanking(table, query, context, 14, 3));
    }

    void keywordBonus()
    {
        TableEmbedding table;
        table.vectors = {{QStringLiteral("runs runs"), {1, 0}}};
        SearchIndex::setEmbedding(&table);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        // "runs" is found inside "RERUNS", and the question has it twice: 0 + 2 * 0.15 = 0.30.
        addChunk(context, QStringLiteral("a"), QUuid::createUuid(), QStringLiteral("Watched RERUNS"), {0, 1});
        // Points away from the question and holds no keyword, so its score is -1. Negative scores
        // stay in the list and sort last.
        addChunk(context, QStringLiteral("b"), QUuid::createUuid(), QStringLiteral("nothing"), {-1, 0});
        // A vector of fewer than 4 bytes scores the keyword bonus alone.
        auto* broken =
            addChunk(context, QStringLiteral("c"), QUuid::createUuid(), QStringLiteral("runs"), {});
        broken->setVector(QByteArray("\x01\x02", 2));
        const QList<SearchIndex::Match> matches =
            SearchIndex::search(QStringLiteral("runs runs"), context, 14, 3);
        QCOMPARE(matches.size(), 3);
        QCOMPARE(matches[0].text, QStringLiteral("Watched RERUNS"));
        QCOMPARE(matches[0].score, 0.0f + 2 * 0.15f);
        // Equal scores keep the store's order.
        QCOMPARE(matches[1].text, QStringLiteral("runs"));
        QCOMPARE(matches[1].score, matches[0].score);
        QCOMPARE(matches[2].text, QStringLiteral("nothing"));
        QCOMPARE(matches[2].score, -1.0f);
    }

    // The ranking over a seeded journal is the plain ranking, ties and the per-entry cap included,
    // also after chunks are written, changed and removed behind the index's back.
    void rankingMatchesThePlainRanking_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("cap");
        QTest::newRow("question") << "When did I last feel really rested?" << 14 << 3;
        QTest::newRow("keyword") << "What did I say about running last week?" << 14 << 3;
        QTest::newRow("many keywords") << "project work deadline launch team meeting" << 14 << 3;
        QTest::newRow("one per entry") << "Who have I been spending time with?" << 20 << 1;
        // Limit and cap are beyond the number of chunks, so the whole order is compared, down to
        // the last match.
        QTest::newRow("more than there are") << "sleep tired morning" << 100000 << 100000;
        QTest::newRow("limit one") << "stressed" << 1 << 3;
        QTest::newRow("no cap left") << "stressed" << 14 << 0;
    }

    void rankingMatchesThePlainRanking()
    {
        QFETCH(QString, query);
        QFETCH(int, limit);
        QFETCH(int, cap);
        // Takes out the counting embedding, so that the search and plainRanking both use the real
        // one.
        SearchIndex::resetEmbedding();
        JournalStoreFixture fixture;
        SeedOptions options;
        options.days = 120;
        options.today = QDate(2025, 6, 30);
        JournalSeeder::seed(fixture.context(), options);
        SearchIndex::update(fixture.context());
        store::Context& context = fixture.reopen();
        const Embedding& model = *SentenceEmbedding::english();
        // This first search also makes the index read its chunks. The writes below then have to
        // reach what it already holds.
        QCOMPARE(SearchIndex::search(query, context, limit, cap),
                 plainRanking(model, query, context, limit, cap));

        // Written elsewhere on the context after the index was read: a copy of the best chunk (an
        // equal score, later in store order), a changed text, a removed chunk.
        const QList<SearchChunk*> chunks = context.fetch<SearchChunk>();
        QVERIFY(chunks.size() > 100);
        // Simply the eighth chunk in store order, whatever its rank. Its copy shares the entry
        // too, so the two compete for the same cap.
        SearchChunk* best = chunks[7];
        addChunk(context, QStringLiteral("copy"), best->entryID(), best->text(), {})
            ->setVector(best->vector());
        // Text alone changes; the vector and hash stay. The new score can differ by the keywords
        // "running", "stressed", "rested" and "project" only.
        chunks[3]->setText(chunks[3]->text() + QStringLiteral(" running stressed rested project"));
        context.remove(chunks[5]);
        // Nothing is saved yet: the search has to rank by the context's pending state.
        QCOMPARE(SearchIndex::search(query, context, limit, cap),
                 plainRanking(model, query, context, limit, cap));
        context.save();
        // Now from the store, by a context that has seen none of the writes happen.
        QCOMPARE(SearchIndex::search(query, fixture.reopen(), limit, cap),
                 plainRanking(model, query, fixture.context(), limit, cap));
    }

    // The index's memory follows what is written on its context, chunk after chunk and round after
    // round, also once it has let go of the rows, words and strings that such writes leave behind: it
    // holds each chunk's key, text hash and entry as the chunk does, and ranks as the chunks do.
    void memoryFollowsManyWrites_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("most removed") << "removed";
        QTest::newRow("texts rewritten") << "texts";
        QTest::newRow("keys and hashes rewritten") << "keys and hashes";
        QTest::newRow("entries, days, kinds and vectors moved") << "moved";
    }

    void memoryFollowsManyWrites()
    {
        QFETCH(QString, change);
        SearchIndex::resetEmbedding();
        JournalStoreFixture fixture;
        SeedOptions options;
        options.days = 120;
        options.today = QDate(2025, 6, 30);
        JournalSeeder::seed(fixture.context(), options);
        SearchIndex::update(fixture.context());
        store::Context& context = fixture.reopen();
        const Embedding& model = *SentenceEmbedding::english();
        const QStringList queries = {QStringLiteral("What did I say about running last week?"),
                                     QStringLiteral("When did I last feel really rested?")};
        // Searching once before the writes makes the index read the chunks, so that what follows
        // tests its keeping up and not a first reading.
        QCOMPARE(SearchIndex::search(queries.first(), context, 14, 3),
                 plainRanking(model, queries.first(), context, 14, 3));

        const QList<SearchChunk*> chunks = context.fetch<SearchChunk>();
        QVERIFY(chunks.size() > 100);
        // Three rounds, so that what earlier writes left behind piles up and the index has reason
        // to clear it away.
        for (int round = 0; round < 3; ++round) {
            for (qsizetype i = 0; i < chunks.size(); ++i) {
                SearchChunk* chunk = chunks[i];
                const QString mark = QStringLiteral("r%1x%2").arg(round).arg(i);
                if (change == "removed") {
                    // Two chunks of three go in the first round. The later rounds must leave the
                    // removed ones alone, so this case does nothing then.
                    if (round == 0 && i % 3 != 0)
                        context.remove(chunk);
                } else if (change == "texts") {
                    // The mark, such as "r1x42", is new in each round and for each chunk, so the
                    // index meets new words all the time while older ones fall out of use.
                    chunk->setText(chunk->text() + QStringLiteral(" running ") + mark);
                } else if (change == "keys and hashes") {
                    chunk->setKey(chunk->key() + mark);
                    chunk->setTextHash(chunk->textHash() + mark);
                } else {
                    // Takes over the values of a chunk 7, 14 or 21 places further on, wrapping
                    // round at the end. Near the end of a round those are chunks already changed
                    // in it.
                    SearchChunk* other = chunks[(i + 7 * (round + 1)) % chunks.size()];
                    chunk->setEntryID(other->entryID());
                    chunk->setDay(other->day().addDays(round + 1));
                    // Every fifth chunk gets a kind the index doesn't write itself, so kinds have
                    // to be kept as found.
                    chunk->setKindRaw(i % 5 == 0 ? QStringLiteral("other kind") : other->kindRaw());
                    chunk->setVector(other->vector());
                }
            }
        }

        const SearchMemory& memory = SearchMemory::of(context);
        const QList<SearchChunk*> now = context.fetch<SearchChunk>();
        QCOMPARE(memory.liveCount(), now.size());
        qsizetype live = 0;
        // Rows of removed or replaced chunks may still be there, marked as not alive. The live
        // ones must follow the store's order, because ties in the ranking are settled by it.
        for (std::size_t row = 0; row < memory.rowCount(); ++row) {
            if (!memory.isAlive(row))
                continue;
            // Checked before the list is read, so that a surplus live row fails the test and
            // doesn't run past the end.
            QVERIFY(live < now.size());
            const SearchChunk* chunk = now[live++];
            QCOMPARE(memory.record(row), chunk->persistentIdentifier().key);
            QCOMPARE(memory.key(row), chunk->key());
            QCOMPARE(memory.textHash(row), chunk->textHash());
            QCOMPARE(memory.entryID(row), chunk->entryID());
        }
        for (const QString& query : queries) {
            QCOMPARE(SearchIndex::search(query, context, 14, 3), plainRanking(model, query, context, 14, 3));
            // A cap of 1 leans on the entry of each row, which the case of moved chunks has
            // changed.
            QCOMPARE(SearchIndex::search(query, context, 20, 1), plainRanking(model, query, context, 20, 1));
        }
    }

    // Vectors from another program may be of another length, not finite, too large to square, or zero;
    // they score their keyword bonus alone and never spoil the order of the others.
    void oddVectorsScoreTheirBonusAlone()
    {
        TableEmbedding table;
        // A vector of length 1, so the plain chunk with the same components scores 1. The doubled
        // keyword gives chunks with "walk" 0.30.
        table.vectors = {{QStringLiteral("walk walk"), {0.6, 0.8}}};
        SearchIndex::setEmbedding(&table);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float infinity = std::numeric_limits<float>::infinity();
        const QList<std::pair<QString, QByteArray>> rows = {
            {"walk, not finite", floatBytes({nan, 1})},
            {"plain", floatBytes({0.6f, 0.8f})},
            {"walk, infinite", floatBytes({infinity, 0})},
            {"walk, too large", floatBytes({3e38f, 3e38f})},
            {"walk, zero", floatBytes({0, 0})},
            {"walk, three components", floatBytes({0.6f, 0.8f, 0})},
            {"walk, close", floatBytes({0.8f, 0.6f})},
            {"opposite", floatBytes({-0.6f, -0.8f})},
        };
        // Stored as raw bytes, past vectorData, as another program could have written them.
        for (const auto& [text, bytes] : rows)
            addChunk(context, text, QUuid::createUuid(), text, {})->setVector(bytes);
        const QList<SearchIndex::Match> matches =
            SearchIndex::search(QStringLiteral("walk walk"), context, 14, 3);
        QCOMPARE(matches, plainRanking(table, QStringLiteral("walk walk"), context, 14, 3));
        QStringList texts;
        for (const SearchIndex::Match& match : matches)
            texts.append(match.text);
        // "walk, close" has 0.6 * 0.8 + 0.8 * 0.6 = 0.96 plus 0.30 and so passes "plain" at 1. The
        // five odd vectors tie at 0.30 and keep the order they were added in, and "opposite" ends
        // at -1.
        QCOMPARE(texts, (QStringList{"walk, close", "plain", "walk, not finite", "walk, infinite",
                                     "walk, too large", "walk, zero", "walk, three components", "opposite"}));
        for (const SearchIndex::Match& match : matches)
            QVERIFY(std::isfinite(match.score));
    }

    // Vectors that differ by less than the index's compact form tells apart (a part in a thousand of the
    // largest component) still rank by their exact cosine, ties in store order and the cap included.
    void closeVectorsRankExactly_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QStringList>("best");
        QTest::newRow("a thousandth apart") << 1e-3 << 3 << 3 << QStringList{"c199", "c198", "c197"};
        QTest::newRow("a millionth apart") << 1e-6 << 3 << 3 << QStringList{"c199", "c198", "c197"};
        // The cap of 2 is just what each entry has, so nothing is skipped: c199 and c198 share an
        // entry, as do c197 and c196.
        QTest::newRow("one entry, capped")
            << 1e-4 << 5 << 2 << QStringList{"c199", "c198", "c197", "c196", "c195"};
        // Each chunk has the same vector, so the order they were added in decides alone.
        QTest::newRow("all equal, store order") << 0.0 << 3 << 3 << QStringList{"c0", "c1", "c2"};
    }

    void closeVectorsRankExactly()
    {
        QFETCH(double, step);
        QFETCH(int, limit);
        QFETCH(int, cap);
        QFETCH(QStringList, best);
        TableEmbedding table;
        // Points along the second axis. The chunks' second component grows with their number, so
        // with a step above 0 the higher number has the larger cosine.
        table.vectors = {{QStringLiteral("up"), {0.0, 1.0}}};
        SearchIndex::setEmbedding(&table);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        // Two chunks an entry.
        QUuid entry;
        for (int i = 0; i < 200; ++i) {
            if (i % 2 == 0)
                entry = QUuid::createUuid();
            const QString text = QStringLiteral("c%1").arg(i);
            // With a step of a millionth, the first and the last vector differ by about 0.0002 in
            // one component. An order made from rounded values alone would mix them up.
            addChunk(context, text, entry, text, {1.0, 0.05 + step * i});
        }
        const QList<SearchIndex::Match> matches =
            SearchIndex::search(QStringLiteral("up"), context, limit, cap);
        QCOMPARE(matches, plainRanking(table, QStringLiteral("up"), context, limit, cap));
        QStringList texts;
        for (const SearchIndex::Match& match : matches)
            texts.append(match.text);
        QCOMPARE(texts, best);
    }

    // A store of many chunks is read in batches: every vector of every batch counts, odd ones included.
    void manyChunksRankAsStored()
    {
        TableEmbedding table;
        table.vectors = {{QStringLiteral("up"), {0.0, 1.0}}};
        SearchIndex::setEmbedding(&table);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        constexpr int kChunks = 5000;
        QUuid entry;
        for (int i = 0; i < kChunks; ++i) {
            // Four chunks an entry, so the cap of 2 below really leaves some out.
            if (i % 4 == 0)
                entry = QUuid::createUuid();
            // 37 and 5000 share no factor, so the chunks take 5000 different angles round the
            // circle, scattered over the store. The best matches therefore don't sit side by side
            // in one batch.
            const double angle = double((i * 37) % kChunks) / kChunks * 2 * M_PI;
            const QString text = QStringLiteral("c%1").arg(i);
            SearchChunk* chunk = addChunk(context, text, entry, text, {std::cos(angle), std::sin(angle)});
            // The numbers spread the odd vectors over the store. Chunk 0 divides by all three and
            // takes the first branch.
            if (i % 997 == 0)
                chunk->setVector(floatBytes({std::numeric_limits<float>::quiet_NaN(), 1}));
            else if (i % 1009 == 0)
                chunk->setVector(floatBytes({0, 1, 0}));
            else if (i % 1013 == 0)
                chunk->setVector(floatBytes({0, 0}));
        }
        store::Context& reopened = fixture.saveAndReopen();
        // First a short list with a cap that bites, then the whole store in order, where a chunk
        // lost or misread in any batch would show.
        for (const auto& [limit, cap] : {std::pair{20, 2}, std::pair{kChunks, kChunks}})
            QCOMPARE(SearchIndex::search(QStringLiteral("up"), reopened, limit, cap),
                     plainRanking(table, QStringLiteral("up"), reopened, limit, cap));
    }

    void rankingOverAJournal_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("bestTitle");
        QTest::newRow("running") << "When did I go running by the river?"
                                 << "Run";
        QTest::newRow("sleep") << "How have I been sleeping?"
                               << "Night";
        QTest::newRow("work") << "What happened with the product launch at work?"
                              << "Launch";
        QTest::newRow("family") << "my sister visit"
                                << "Family";
    }

    void rankingOverAJournal()
    {
        QFETCH(QString, query);
        QFETCH(QString, bestTitle);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        addEntry(context, QUuid::createUuid(), QStringLiteral("Run"),
                 QStringLiteral(
                     "Went running along the river path at dawn, legs heavy but the run cleared my head."),
                 1);
        addEntry(context, QUuid::createUuid(), QStringLiteral("Night"),
                 QStringLiteral("Slept badly, woke at four and could not get back to sleep."), 2);
        addEntry(
            context, QUuid::createUuid(), QStringLiteral("Launch"),
            QStringLiteral("The product launch at work slipped again; the team is tired of the deadline."),
            3);
        addEntry(context, QUuid::createUuid(), QStringLiteral("Family"),
                 QStringLiteral("My sister came to visit with the kids and we cooked dinner together."), 4);
        SearchIndex::update(context);
        const QList<SearchIndex::Match> matches = SearchIndex::search(query, context, 14, 3);
        // The limit of 14 exceeds the four chunks, so the unrelated entries are returned too; the
        // ranking sorts matches and doesn't drop weak ones.
        QCOMPARE(matches.size(), 4);
        // The title with its ". " opens the chunk's text, which tells the entries apart without
        // their ids.
        QVERIFY2(matches.first().text.startsWith(bestTitle + QStringLiteral(". ")),
                 qPrintable(matches.first().text));
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "TestSearchIndex.moc"
