/*
 * Checks Selection and GroupCount against results worked out by hand from an ordinary fetch. Each
 * data row saves journals and scores, reopens the store, applies one unsaved change and notes the
 * expected rows and counts as plain values. The context is then trimmed, and the same questions go
 * to Selection and GroupCount. That order is essential: the expected values need live records,
 * while the reads under test must find few or none of them. A second test covers requests that
 * have to be refused.
 */
#include "platform/store/GroupCount.h"
#include "platform/store/Selection.h"
#include "tests/platform/store/StoreTestRecords.h"
#include "tests/support/TestSupport.h"

#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

using namespace store;

namespace {

// Day numbers in the data rows are offsets from this date, so 3 means 4 March 2026.
const QDateTime kSelectionDay0(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);

// What is done to the saved journals before they are read; nothing of it is saved.
enum class SelectionPending { None, Insert, Remove, MoveDay, ClearRating, Relink };

// A journal as a fetch gives it, kept as values so that the records can go before the reads.
struct SelectionSeen {
    qint64 key = 0;
    QDateTime day;
    QString title;
    QVariant rating; // none when it has none
};

} // namespace

// Lets the enum travel through the test data columns; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(SelectionPending)

// The rows a selection reads and the counts a group count gives are those of a fetch of the same
// records, pending work included, read from the store's rows where the context holds no record, and
// make no records.
class TestStoreSelection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void readsAndCountsMatchAFetch_data()
    {
        QTest::addColumn<QList<int>>("days"); // a journal a day offset, in key order
        QTest::addColumn<SelectionPending>("pending");
        QTest::addColumn<bool>("fromDay3"); // else every journal

        // The offsets are unsorted and repeat. From day 3 on, five of the seven remain: 4, 4, 7, 7
        // and 5.
        const QList<int> mixed{4, 1, 4, 7, 2, 7, 5};
        QTest::newRow("empty") << QList<int>{} << SelectionPending::None << false;
        QTest::newRow("empty, one pending insert") << QList<int>{} << SelectionPending::Insert << false;
        // The only journal lies exactly on the limit, so it must be included. Its rating is 3 % 3
        // = 0, which has to stay distinct from having none.
        QTest::newRow("one record") << QList<int>{3} << SelectionPending::None << true;
        QTest::newRow("all") << mixed << SelectionPending::None << false;
        QTest::newRow("from a day") << mixed << SelectionPending::None << true;
        QTest::newRow("pending insert") << mixed << SelectionPending::Insert << true;
        QTest::newRow("pending delete") << mixed << SelectionPending::Remove << false;
        QTest::newRow("pending day change") << mixed << SelectionPending::MoveDay << true;
        QTest::newRow("pending cleared value") << mixed << SelectionPending::ClearRating << false;
        QTest::newRow("pending link change") << mixed << SelectionPending::Relink << false;
    }

    void readsAndCountsMatchAFetch()
    {
        QFETCH(QList<int>, days);
        QFETCH(SelectionPending, pending);
        QFETCH(bool, fromDay3);
        QTemporaryDir dir;
        const QString path = dir.filePath("Test.store");
        {
            auto container = Container::open({path}, testSchema());
            Context& context = container->mainContext();
            for (int i = 0; i < days.size(); ++i) {
                auto* journal = new Journal;
                journal->setDay(kSelectionDay0.addDays(days[i]));
                journal->setTitle(QStringLiteral("journal %1").arg(i));
                // Journals 1 and 4 get no rating. With the mixed offsets the others give rating 1
                // four times and rating 2 once.
                if (i % 3 != 1)
                    journal->setRating(qint64(days[i] % 3));
                context.insert(journal);
                // Scores on every other journal, two on the first; one without a journal.
                for (int s = 0; s < (i == 0 ? 2 : i % 2); ++s) {
                    // The seven mixed journals get 2, 1, 0, 1, 0, 1 and 0 scores.
                    auto* score = new Score;
                    score->setValue(i);
                    context.insert(score);
                    score->setEntry(journal);
                }
            }
            // This score exists even in the empty rows. It belongs to no group, so it must not
            // show up in the counts by entry.
            context.insert(new Score);
            context.save();
        }
        // The first container closed with its block, so this context starts without the records
        // made above.
        auto container = Container::open({path}, testSchema());
        Context& context = container->mainContext();
        QList<Condition> conditions;
        if (fromDay3)
            conditions.append({"day", Condition::Op::GreaterOrEqual, kSelectionDay0.addDays(3)});

        QList<SelectionSeen> expected;
        // QMap iterates in ascending key order, so the comparisons below also fix the order in
        // which groups are returned.
        QMap<qint64, qint64> ratings;
        QMap<qint64, qint64> scoresByJournal;
        {
            const QList<Journal*> stored = context.fetch<Journal>();
            const QList<Score*> scores = context.fetch<Score>();
            // The cases that index into stored are used only with the seven mixed journals; a
            // shorter list would put stored[2] out of range.
            switch (pending) {
            case SelectionPending::None:
                break;
            case SelectionPending::Insert: {
                auto* journal = new Journal;
                // Offset 4 passes the day condition, so the unsaved journal is expected with and
                // without it. In the mixed row it raises rating 2 from one to two.
                journal->setDay(kSelectionDay0.addDays(4));
                journal->setRating(qint64(2));
                context.insert(journal);
                auto* score = new Score;
                context.insert(score);
                score->setEntry(journal);
                break;
            }
            case SelectionPending::Remove:
                // One journal and one score go, so a deletion touches the rows read and both kinds
                // of count.
                context.remove(stored[2]);
                context.remove(scores[0]);
                break;
            case SelectionPending::MoveDay:
                // Taken in insertion order, this journal is saved at offset 1 and fails the
                // condition in its row. Its pending offset 9 passes, so six journals are expected
                // instead of five.
                stored[1]->setDay(kSelectionDay0.addDays(9));
                break;
            case SelectionPending::ClearRating:
                stored[0]->setRating(std::nullopt);
                break;
            case SelectionPending::Relink:
                // In insertion order the score leaves journal 0, which had two, for the last one,
                // which had none. Five journals then have one score each.
                scores[0]->setEntry(stored.last());
                break;
            }
            // The oracle: a fetch, filtered here.
            for (Journal* journal : context.fetch<Journal>()) {
                if (fromDay3 && journal->day() < kSelectionDay0.addDays(3))
                    continue;
                // Key and values are copied out here because the record may be gone after the
                // trim.
                const qint64 key = journal->persistentIdentifier().key;
                expected.append({key, journal->day(), journal->title(),
                                 journal->rating() ? QVariant(*journal->rating()) : QVariant()});
                if (journal->rating())
                    ++ratings[*journal->rating()];
            }
            // Every linked score counts, even when its journal fails the day condition, because
            // the count by entry below is made without conditions.
            for (Score* score : context.fetch<Score>()) {
                if (score->entry())
                    ++scoresByJournal[score->entry()->persistentIdentifier().key];
            }
        }
        // Only the records with pending work stay; the others are read from their rows.
        context.trim();
        // Taken after the trim and compared again at the end, which shows that neither the
        // selection nor the counts registered a record.
        const int made = context.registeredCount();

        QList<SelectionSeen> read;
        // The values arrive in the order of the names asked for: 0 is day, 1 is title and 2 is
        // rating.
        Selection(context, "Journal", conditions)
            .read({"day", "title", "rating"}, [&](qint64 key, const QVariantList& values) {
                read.append({key, values[0].toDateTime(), values[1].toString(), values[2]});
            });
        // A mismatch returns here, so the loop cannot index past the end of expected.
        QCOMPARE(read.size(), expected.size());
        for (int i = 0; i < read.size(); ++i) {
            QCOMPARE(read[i].key, expected[i].key);
            QCOMPARE(read[i].day, expected[i].day);
            QCOMPARE(read[i].title, expected[i].title);
            QCOMPARE(read[i].rating, expected[i].rating);
        }

        QList<std::pair<QVariant, qint64>> expectedRatings;
        for (auto it = ratings.cbegin(); it != ratings.cend(); ++it)
            expectedRatings.append({QVariant(it.key()), it.value()});
        // Journals without a rating form no group, so they are missing from both sides.
        QCOMPARE(GroupCount(context, "Journal", conditions).by("rating"), expectedRatings);

        QList<std::pair<QVariant, qint64>> expectedScores;
        for (auto it = scoresByJournal.cbegin(); it != scoresByJournal.cend(); ++it)
            expectedScores.append({QVariant(it.key()), it.value()});
        // Grouping by a to-one relationship gives the key of the linked record as the group value.
        QCOMPARE(GroupCount(context, "Score").by("entry"), expectedScores);
        QCOMPARE(context.registeredCount(), made);
    }

    void refusesWhatItCannotRead()
    {
        QTemporaryDir dir;
        auto container = Container::open({dir.filePath("Test.store")}, testSchema());
        Context& context = container->mainContext();
        auto* journal = new Journal;
        context.insert(journal);
        context.save();
        const auto none = [](qint64, const QVariantList&) {};
        QVERIFY_THROWS_EXCEPTION(StoreError, Selection(context, "Nope").read({"day"}, none));
        QVERIFY_THROWS_EXCEPTION(StoreError, Selection(context, "Journal").read({"nope"}, none));
        // A to-many relationship is a known name but still cannot be read as a value.
        QVERIFY_THROWS_EXCEPTION(StoreError, Selection(context, "Journal").read({"scoresStore"}, none));
        // The name exists here as well, yet grouping by title is refused, while rating and entry
        // are accepted above.
        QVERIFY_THROWS_EXCEPTION(StoreError, GroupCount(context, "Journal").by("title"));
        // The grouping property is valid here, so the refusal must come from the unknown name in
        // the condition.
        QVERIFY_THROWS_EXCEPTION(
            StoreError, GroupCount(context, "Journal", {{"nope", Condition::Op::IsNull, {}}}).by("rating"));
    }
};

QTEST_MAIN(TestStoreSelection)
#include "TestStoreSelection.moc"
