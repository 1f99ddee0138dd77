/*
 * Tests the behaviour that the journal's record classes add to plain storage: the effective score
 * value, the lookup of an entry's score by dimension, creators, defaults and the choice between a
 * morning and an evening session. The creator tests insert a record, call saveAndReopen and look
 * the record up again in the new context, so they check what the store kept and not the object in
 * memory. Expected days and hours rest on the time zone set in initTestCase, which has to happen
 * before a local date is built.
 */
#include "model/IdeaStatus.h"
#include "model/JournalRecords.h"
#include "platform/store/ObservationTracker.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <ctime>

namespace {

// Reads the fields as wall-clock time in the process time zone. The data functions run after
// initTestCase has set that zone, so local(2024, 3, 14, 0, 0) is midnight in Sao Paulo, or 03:00
// UTC.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::LocalTime);
}

// The same n gives the same id, so a test can rebuild the expected value instead of keeping it:
// uuid(1) ends in 000000000001.
QUuid uuid(int n)
{
    return QUuid(QStringLiteral("{6a1f0c2e-7b3d-4c5e-9f60-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

} // namespace

class TestRecordOperations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // A zone whose clocks once skipped midnight, so a day can start at 01:00.
        qputenv("TZ", "America/Sao_Paulo");
        // Makes the C library reread TZ; without it a zone loaded earlier could stay in use and
        // shift the local dates below.
        tzset();
    }

    void scoreValue_data()
    {
        QTest::addColumn<qint64>("proposed");
        QTest::addColumn<std::optional<qint64>>("confirmed");
        QTest::addColumn<bool>("isConfirmed");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("proposed only") << qint64(6) << std::optional<qint64>() << false << qint64(6);
        QTest::newRow("confirmed wins") << qint64(6) << std::optional<qint64>(8) << false << qint64(8);
        QTest::newRow("confirmed wins, flag set")
            << qint64(6) << std::optional<qint64>(8) << true << qint64(8);
        // Zero is a real confirmed value: a check for non-zero in place of presence would give 7.
        QTest::newRow("confirmed zero wins") << qint64(7) << std::optional<qint64>(0) << false << qint64(0);
        QTest::newRow("flag without value") << qint64(5) << std::optional<qint64>() << true << qint64(5);
    }

    void scoreValue()
    {
        QFETCH(qint64, proposed);
        QFETCH(std::optional<qint64>, confirmed);
        QFETCH(bool, isConfirmed);
        QFETCH(qint64, expected);
        Score score;
        score.setProposedValue(proposed);
        score.setConfirmedValue(confirmed);
        score.setIsConfirmed(isConfirmed);
        QCOMPARE(score.value(), expected);
    }

    void entryScore_data()
    {
        QTest::addColumn<QStringList>("dimensions");
        QTest::addColumn<ScoreDimension>("asked");
        QTest::addColumn<int>("expected"); // position in the list, -1 for none
        QTest::newRow("no scores") << QStringList{} << ScoreDimension::Energy << -1;
        QTest::newRow("match") << QStringList{"stress", "energy"} << ScoreDimension::Energy << 1;
        QTest::newRow("first of two") << QStringList{"energy", "energy"} << ScoreDimension::Energy << 0;
        QTest::newRow("no match") << QStringList{"stress", "control"} << ScoreDimension::Energy << -1;
        // Unknown dimensions belong to none: they are neither energy nor motivation.
        QTest::newRow("other case, asked as itself") << QStringList{"Energy"} << ScoreDimension::Energy << -1;
        QTest::newRow("other case, not motivation")
            << QStringList{"Energy", "motivation"} << ScoreDimension::Motivation << 1;
        QTest::newRow("empty, not motivation") << QStringList{""} << ScoreDimension::Motivation << -1;
        QTest::newRow("unknown, not motivation")
            << QStringList{"mood", "focus"} << ScoreDimension::Motivation << -1;
        QTest::newRow("padded") << QStringList{" control"} << ScoreDimension::Control << -1;
    }

    void entryScore()
    {
        QFETCH(QStringList, dimensions);
        QFETCH(ScoreDimension, asked);
        QFETCH(int, expected);
        JournalStoreFixture store;
        auto* entry = new Entry;
        store.context().insert(entry);
        for (const QString& dimension : dimensions) {
            auto* score = new Score;
            score->setDimensionRaw(dimension);
            // The scores are not inserted themselves; the link to an inserted entry has to be
            // enough for them to be saved, which the size check below confirms.
            score->setEntry(entry);
        }
        // The key connects the two containers: the pointer stands for the record in the first one,
        // so after the reopen the record is looked up by entity name and key.
        const qint64 key = entry->persistentIdentifier().key;
        // Asked again of a fresh container, where the list comes from the store.
        store::Context& reopened = store.saveAndReopen();
        auto* stored = static_cast<Entry*>(recordWithKey(reopened, "Entry", key));
        QVERIFY(stored);
        const QList<Score*> scores = stored->scoresStore();
        QCOMPARE(scores.size(), dimensions.size());
        // Compares pointers, so with two energy scores the first in the list must come back, not
        // its equal at index 1. The row with stress and energy also needs scoresStore to keep the
        // order in which the scores were linked.
        QCOMPARE(stored->score(asked), expected < 0 ? nullptr : scores.value(expected));
    }

    void todoCreator_data()
    {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QDateTime>("expectedDay");
        QTest::newRow("late evening") << local(2024, 3, 14, 23, 59, 59, 999) << local(2024, 3, 14, 0, 0);
        QTest::newRow("midnight") << local(2024, 3, 14, 0, 0) << local(2024, 3, 14, 0, 0);
        // 01:00 UTC on the 15th is 22:00 on the 14th at UTC-3, so the day has to be found in local
        // time before it is cut to its start.
        QTest::newRow("given in UTC")
            << QDateTime(QDate(2024, 3, 15), QTime(1, 0), Qt::UTC) << local(2024, 3, 14, 0, 0);
        // On 4 November 2018 the clocks went from 00:00 straight to 01:00, so the first moment of
        // that day is 01:00; a fixed 00:00 would name a time that did not exist.
        QTest::newRow("midnight skipped") << local(2018, 11, 4, 23, 0) << local(2018, 11, 4, 1, 0);
    }

    void todoCreator()
    {
        QFETCH(QDateTime, day);
        QFETCH(QDateTime, expectedDay);
        const QDateTime createdAt = local(2024, 3, 14, 9, 41, 7, 123);
        JournalStoreFixture store;
        // The outer spaces of the title and the milliseconds of createdAt show that both are kept
        // as given, while day is reduced to the start of its day.
        auto* todo = new TodoItem(uuid(1), "  Call the bank ", TodoSource::Typed, day, createdAt, 4.5);
        store.context().insert(todo);
        const qint64 key = todo->persistentIdentifier().key;

        store::Context& reopened = store.saveAndReopen();
        auto* stored = static_cast<TodoItem*>(recordWithKey(reopened, "TodoItem", key));
        QVERIFY(stored);
        QCOMPARE(stored->id(), uuid(1));
        QCOMPARE(stored->title(), QString("  Call the bank "));
        QCOMPARE(stored->sourceRaw(), QString("typed"));
        QCOMPARE(stored->day(), expectedDay);
        QCOMPARE(stored->createdAt(), createdAt);
        QCOMPARE(stored->sortOrder(), 4.5);
        QCOMPARE(stored->carriedOverCount(), 0);
        QCOMPARE(stored->habitProgress(), 0);
        QVERIFY(!stored->isDone());
        QVERIFY(!stored->completedAt() && !stored->remindAt() && !stored->sourceEntryID() &&
                !stored->sourceSignalID() && !stored->insightID() && !stored->weeklyTarget() &&
                !stored->habitWeekStart() && !stored->project() && !stored->idea());
    }

    void todoWithoutArguments()
    {
        TodoItem todo;
        QCOMPARE(todo.sourceRaw(), QString());
        QVERIFY(!fromRaw<TodoSource>(todo.sourceRaw()));
        QCOMPARE(todo.day(), store::distantPast());
        // The schema lists the integer 0; the record holds a floating-point 0.
        QCOMPARE(todo.value("sortOrder").metaType(), QMetaType::fromType<double>());
    }

    void todoIsDone()
    {
        TodoItem todo;
        // The tracker notes which properties the lambda reads, and a later write to one of them
        // emits changed. The spy thus shows that a view of isDone would hear about a new
        // completedAt.
        store::ObservationTracker tracker;
        QSignalSpy changed(&tracker, &store::ObservationTracker::changed);
        QVERIFY(!tracker.track([&] { return todo.isDone(); }));
        // Even distantPast counts as done: isDone depends on whether a date is present, not on its
        // value.
        todo.setCompletedAt(store::distantPast());
        QCOMPARE(changed.count(), 1); // reading isDone observes completedAt
        QVERIFY(todo.isDone());
        todo.setCompletedAt(QDateTime::currentDateTimeUtc());
        QVERIFY(todo.isDone());
        todo.setCompletedAt(std::nullopt);
        QVERIFY(!todo.isDone());
    }

    void ideaCreator_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<IdeaCapture>("capture");
        QTest::addColumn<QString>("captureRaw");
        QTest::newRow("typed") << "A shed for the bikes" << IdeaCapture::Typed << "typed";
        QTest::newRow("empty body") << "" << IdeaCapture::Voice << "voice";
        QTest::newRow("null body") << QString() << IdeaCapture::Combined << "combined";
    }

    void ideaCreator()
    {
        QFETCH(QString, body);
        QFETCH(IdeaCapture, capture);
        QFETCH(QString, captureRaw);
        const QDateTime createdAt = local(2024, 5, 2, 18, 3, 4, 5);
        JournalStoreFixture store;
        auto* idea = new Idea(uuid(2), " Shed ", body, capture, createdAt);
        store.context().insert(idea);
        const qint64 key = idea->persistentIdentifier().key;

        store::Context& reopened = store.saveAndReopen();
        auto* stored = static_cast<Idea*>(recordWithKey(reopened, "Idea", key));
        QVERIFY(stored);
        QCOMPARE(stored->id(), uuid(2));
        QCOMPARE(stored->title(), QString(" Shed "));
        QCOMPARE(stored->summary(), QString());
        QCOMPARE(stored->body(), QString(body).isNull() ? QString("") : body);
        QCOMPARE(stored->statusRaw(), QString("new"));
        QCOMPARE(stored->captureRaw(), captureRaw);
        QCOMPARE(stored->originalSource(), std::optional<QString>(captureRaw));
        // The optional must be set even for an empty or null body, holding an empty string;
        // nullopt would fail here. Null and empty QStrings compare equal, so the check does not
        // tell those two apart.
        QCOMPARE(stored->originalText(), std::optional<QString>(body.isNull() ? QString("") : body));
        for (const QDateTime& date : {stored->createdAt(), stored->lastTouchedAt(), stored->lastMentionedAt(),
                                      *stored->originalCreatedAt()})
            QCOMPARE(date, createdAt);
        // Creation counts as the first mention; a default-made Idea starts at 0 instead, as
        // ideaWithoutArguments checks.
        QCOMPARE(stored->mentionCount(), 1);
        QVERIFY(stored->relatedIdeaIDs().isEmpty() && stored->questions().isEmpty() &&
                stored->combinedFromIDs().isEmpty());
        QVERIFY(!stored->isRevisit() && !stored->isProcessed());
        QVERIFY(!stored->audioFileName() && !stored->lastResurfacedAt() && !stored->combinedIntoID() &&
                !stored->sourceSignalID() && !stored->vector() && !stored->vectorHash() &&
                !stored->project());
        QVERIFY(stored->todosStore().isEmpty() && stored->thoughtsStore().isEmpty());
    }

    void ideaWithoutArguments()
    {
        Idea idea;
        QCOMPARE(idea.mentionCount(), 0);
        QVERIFY(!idea.originalText() && !idea.originalCreatedAt() && !idea.originalSource());
        QVERIFY(!fromRaw<IdeaStatus>(idea.statusRaw()));
    }

    void sessionCreator()
    {
        const QDateTime date = local(2024, 6, 1, 7, 30, 12, 345);
        const QList<SessionSegment> segments{{uuid(4), SegmentMode::Think, 0, "Slept well", {}}};
        JournalStoreFixture store;
        auto* session = new Session(uuid(3), date, "morning", std::nullopt, 93.25, "Slept well", segments, {},
                                    Session::kAwaitingProcessing);
        store.context().insert(session);
        const qint64 key = session->persistentIdentifier().key;

        store::Context& reopened = store.saveAndReopen();
        auto* stored = static_cast<Session*>(recordWithKey(reopened, "Session", key));
        QVERIFY(stored);
        QCOMPARE(stored->id(), uuid(3));
        QCOMPARE(stored->date(), date);
        QCOMPARE(stored->typeRaw(), QString("morning"));
        QCOMPARE(stored->audioFileName(), std::nullopt);
        QCOMPARE(stored->duration(), 93.25);
        QCOMPARE(stored->transcript(), QString("Slept well"));
        QCOMPARE(stored->segments(), segments);
        QVERIFY(stored->digInQuestions().isEmpty());
        QCOMPARE(stored->statusRaw(), QString("awaitingProcessing"));
        QVERIFY(!stored->lastError() && !stored->entry() && !stored->gratitudeStatusRaw() &&
                !stored->behaviourTaggedAt());
    }

    void sessionType_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("typeRaw");
        QTest::newRow("14:59") << local(2024, 6, 1, 14, 59, 59, 999) << "morning";
        // 15:00 is the first evening moment; the row above lies one millisecond before it and is
        // still morning.
        QTest::newRow("15:00") << local(2024, 6, 1, 15, 0) << "evening";
        QTest::newRow("00:00") << local(2024, 6, 1, 0, 0) << "morning";
        QTest::newRow("23:59") << local(2024, 6, 1, 23, 59) << "evening";
        // Taking the hour from the UTC value would give 17 and so evening; the moment has to be
        // converted to local time first.
        QTest::newRow("UTC 17:00 is 14:00 here")
            << QDateTime(QDate(2024, 6, 1), QTime(17, 0), Qt::UTC) << "morning";
    }

    void sessionType()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, typeRaw);
        QCOMPARE(Session::typeRawFor(moment), typeRaw);
    }

    void searchChunkCreator()
    {
        const QDateTime day = local(2024, 2, 29, 13, 14, 15, 16); // kept as given, not the day's start
        // The length is passed because the data contains zero bytes, the first at the very start;
        // the constructor would otherwise stop there and give an empty array.
        const QByteArray vector("\x00\x00\x80\x3f\x00\x00\x00\xc0", 8);
        const QString hash(64, QLatin1Char('a'));
        JournalStoreFixture store;
        auto* chunk =
            new SearchChunk("session-x-0", uuid(5), uuid(6), day, "transcript", "Slept well", hash, vector);
        // Shares its key with the chunk above but differs in kind and session, so one key finds
        // both and they can still be told apart.
        auto* twin = new SearchChunk("session-x-0", uuid(5), std::nullopt, day, "entry", "", "", {});
        store.context().insert(chunk);
        store.context().insert(twin);

        store::Context& reopened = store.saveAndReopen();
        const QList<SearchChunk*> chunks =
            reopened.fetch<SearchChunk>(store::FetchDescriptor().where("key", "session-x-0"));
        QCOMPARE(chunks.size(), 2); // the store keeps duplicate keys
        // The fetch asks for no order, so the chunk is chosen by its kind; the size check above
        // has already made both indexes valid.
        const SearchChunk* stored = chunks[0]->kindRaw() == "transcript" ? chunks[0] : chunks[1];
        QCOMPARE(stored->entryID(), uuid(5));
        QCOMPARE(stored->sessionID(), std::optional<QUuid>(uuid(6)));
        QCOMPARE(stored->day(), day);
        QCOMPARE(stored->text(), QString("Slept well"));
        QCOMPARE(stored->textHash(), hash);
        QCOMPARE(stored->vector(), vector);
    }
};

QTEST_GUILESS_MAIN(TestRecordOperations)
#include "TestRecordOperations.moc"
