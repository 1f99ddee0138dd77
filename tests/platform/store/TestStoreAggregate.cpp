/*
 * Checks the figures that Aggregate reads with SQL against a plain fetch that is filtered and
 * sorted in C++. Each case saves journals, reopens the store, leaves one change unsaved and then
 * compares counts, extremes, keys and visited values. The filter is written twice, as conditions
 * for Aggregate and as a test on a record, and the two must mean the same. The other tests cover
 * requests that must be refused with an error, and indexes that are added to the file when a
 * container opens.
 */
#include "platform/store/Aggregate.h"
#include "tests/platform/store/StoreTestRecords.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace store;

namespace {

const QDateTime kAggregateDay0(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);

// What is done to the saved journals before the figures are read; nothing of it is saved.
enum class Pending { None, Insert, Remove, MoveDay, ClearRating, InsertThenRemove };

// The conditions a case reads with, and the same as a test on a record.
enum class Filter { All, FromDay3, RatedAtMost4, ReviewedOnly, TitledB };

// An empty list sets no condition, so every journal counts.
QList<Condition> conditionsFor(Filter filter)
{
    switch (filter) {
    case Filter::All:
        return {};
    case Filter::FromDay3:
        return {{"day", Condition::Op::GreaterOrEqual, kAggregateDay0.addDays(3)}};
    case Filter::RatedAtMost4:
        return {{"rating", Condition::Op::LessOrEqual, qint64(4)}};
    case Filter::ReviewedOnly:
        return {{"isReviewed", Condition::Op::Equal, true}};
    case Filter::TitledB:
        return {{"title", Condition::Op::Equal, QStringLiteral("b")}};
    }
    return {};
}

// The counterpart of conditionsFor: a filter added or changed there needs the same here, or the
// comparison fails for no fault of the store.
bool keeps(Filter filter, const Journal& journal)
{
    switch (filter) {
    case Filter::All:
        return true;
    case Filter::FromDay3:
        return journal.day() >= kAggregateDay0.addDays(3);
    case Filter::RatedAtMost4:
        // A journal without a rating is left out, as SQL does when it compares NULL with a number.
        return journal.rating() && *journal.rating() <= 4;
    case Filter::ReviewedOnly:
        return journal.isReviewed();
    case Filter::TitledB:
        return journal.title() == QLatin1String("b");
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Pending)
Q_DECLARE_METATYPE(Filter)

// Counts, extremes, first keys and ordered values read with SQL give what a fetch of the same records
// gives, pending work included, and make no records.
class TestStoreAggregate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void figuresMatchAFetch_data()
    {
        QTest::addColumn<QList<int>>("days"); // one journal a day offset, in key order; -1 for a journal with
                                              // no day stored
        QTest::addColumn<Pending>("pending");
        QTest::addColumn<Filter>("filter");

        // Saved in this order the journals are expected to get keys 1 to 7. Days 4 and 7 come
        // twice, at keys 1 and 3 and at keys 4 and 7, and key 5 has no day. From day 3 on, that
        // leaves keys 1, 3, 4 and 7.
        const QList<int> mixed{4, 1, 4, 7, -1, 2, 7};
        QTest::newRow("empty") << QList<int>{} << Pending::None << Filter::All;
        QTest::newRow("empty, one pending insert") << QList<int>{} << Pending::Insert << Filter::All;
        QTest::newRow("one record") << QList<int>{3} << Pending::None << Filter::All;
        QTest::newRow("ties and a missing day") << mixed << Pending::None << Filter::All;
        QTest::newRow("from a day") << mixed << Pending::None << Filter::FromDay3;
        QTest::newRow("optional values") << mixed << Pending::None << Filter::RatedAtMost4;
        QTest::newRow("a boolean") << mixed << Pending::None << Filter::ReviewedOnly;
        QTest::newRow("a string") << mixed << Pending::None << Filter::TitledB;
        QTest::newRow("pending insert") << mixed << Pending::Insert << Filter::FromDay3;
        QTest::newRow("pending delete") << mixed << Pending::Remove << Filter::All;
        QTest::newRow("pending day change") << mixed << Pending::MoveDay << Filter::FromDay3;
        QTest::newRow("pending cleared value") << mixed << Pending::ClearRating << Filter::RatedAtMost4;
        QTest::newRow("inserted then deleted") << mixed << Pending::InsertThenRemove << Filter::All;
    }

    void figuresMatchAFetch()
    {
        QFETCH(QList<int>, days);
        QFETCH(Pending, pending);
        QFETCH(Filter, filter);
        QTemporaryDir dir;
        const QString path = dir.filePath("Test.store");
        {
            // The block closes this container before the file is edited with SQL, and the later
            // reads start from a fresh context that holds none of these records.
            auto container = Container::open({path}, testSchema());
            for (int i = 0; i < days.size(); ++i) {
                auto* journal = new Journal;
                // The setter needs a date, so an offset of -1 is saved as day 0 first and emptied
                // in the file afterwards.
                journal->setDay(kAggregateDay0.addDays(qMax(0, days[i])));
                journal->setTitle(i % 2 ? QStringLiteral("b") : QStringLiteral("a"));
                journal->setIsReviewed(i % 3 == 0);
                // The second and sixth journals get no rating. In the mixed list the others get 4,
                // 6, 10, 3 and 13, so only keys 1 and 5 are rated at most 4.
                if (i % 4 != 1)
                    journal->setRating(qint64(days[i] + i));
                container->mainContext().insert(journal);
            }
            container->mainContext().save();
        }
        // A day the store lost, as another writer or a damaged file leaves it.
        for (int i = 0; i < days.size(); ++i) {
            // Keys count from 1 in the order of insertion, the index from 0.
            if (days[i] < 0)
                QVERIFY(execSql(path,
                                QStringLiteral("UPDATE Journal SET day = NULL WHERE _key = %1").arg(i + 1)));
        }
        auto container = Container::open({path}, testSchema());
        Context& context = container->mainContext();
        // Taken before the pending change, which needs records to work on.
        const QList<Journal*> stored = context.fetch<Journal>();
        switch (pending) {
        case Pending::None:
            break;
        case Pending::Insert: {
            auto* journal = new Journal;
            // Ties with the saved journals of day 4, and passes the filter from day 3.
            journal->setDay(kAggregateDay0.addDays(4));
            journal->setTitle(QStringLiteral("b"));
            journal->setRating(qint64(2));
            context.insert(journal);
            break;
        }
        case Pending::Remove:
            context.remove(stored[2]);
            break;
        case Pending::MoveDay:
            // Day 9 is later than any saved day, so the moved journal passes the filter and
            // becomes the new maximum.
            stored[1]->setDay(kAggregateDay0.addDays(9));
            break;
        case Pending::ClearRating:
            stored[0]->setRating(std::nullopt);
            break;
        case Pending::InsertThenRemove: {
            auto* journal = new Journal;
            // Would be the latest day if the removed journal still counted.
            journal->setDay(kAggregateDay0.addDays(9));
            context.insert(journal);
            context.remove(journal);
            break;
        }
        }

        // The oracle: a fetch, filtered and ordered here.
        QList<Journal*> expected = context.fetch<Journal>(FetchDescriptor().sortedBy("day"));
        expected.removeIf([&](Journal* journal) { return !keeps(filter, *journal); });
        // Counted after the fetch, which may register records itself. The same number at the end
        // shows that the aggregate made none.
        const int made = context.registeredCount();
        const Aggregate aggregate(context, "Journal", conditionsFor(filter));

        QCOMPARE(aggregate.count(), expected.size());
        // A day stored as none reads as the distant past in a fetch, and as no value here.
        QList<Journal*> withDay = expected;
        withDay.removeIf([](Journal* journal) { return journal->day() == distantPast(); });
        // The list is in order of day, so its ends are the extremes. With no day at all the answer
        // is an invalid QVariant, not a date.
        QCOMPARE(aggregate.minimum("day"), withDay.isEmpty() ? QVariant() : QVariant(withDay.first()->day()));
        QCOMPARE(aggregate.maximum("day"), withDay.isEmpty() ? QVariant() : QVariant(withDay.last()->day()));
        // Stays unset when no journal has a rating. The first one found is compared with itself,
        // so no starting value such as 0 can win over it.
        std::optional<qint64> largestRating;
        for (const Journal* journal : expected) {
            if (journal->rating())
                largestRating = std::max(largestRating.value_or(*journal->rating()), *journal->rating());
        }
        QCOMPARE(aggregate.maximum("rating"), largestRating ? QVariant(*largestRating) : QVariant());

        auto keysOf = [](const QList<Journal*>& journals) {
            QList<qint64> keys;
            for (const Journal* journal : journals)
                keys.append(journal->persistentIdentifier().key);
            return keys;
        };
        QCOMPARE(aggregate.keys({{"day", true}}), keysOf(expected));
        // Turning the ascending list around would turn tied days around too, but keys must still
        // rise within a day. The mixed list gives 4, 7, 1, 3, 6, 2, 5, with the missing day last
        // because it reads as the distant past.
        const QList<Journal*> newestFirst = [&] {
            QList<Journal*> sorted = expected;
            std::stable_sort(sorted.begin(), sorted.end(), [](Journal* a, Journal* b) {
                if (a->day() != b->day())
                    return a->day() > b->day();
                return a->persistentIdentifier().key < b->persistentIdentifier().key;
            });
            return sorted;
        }();
        // The limit applies after sorting: keys 4 and 7 for the unfiltered mixed list.
        QCOMPARE(aggregate.keys({{"day", false}}, 2), keysOf(newestFirst.mid(0, 2)));

        // Visited newest first, stopping after three.
        QList<qint64> visited;
        QList<QDateTime> visitedDays;
        // Returning true asks for the next row. The third call returns false, and a fourth would
        // show up as an extra key.
        aggregate.visit("day", false, [&](qint64 key, const QVariant& day) {
            visited.append(key);
            visitedDays.append(day.toDateTime());
            return visited.size() < 3;
        });
        QCOMPARE(visited, keysOf(newestFirst.mid(0, 3)));
        // With ratings of at most 4, key 5 is among those visited, so a missing day must arrive
        // here as the same distant past that the record shows, unlike in minimum and maximum.
        for (int i = 0; i < visited.size(); ++i)
            QCOMPARE(visitedDays[i], newestFirst[i]->day());
        QCOMPARE(context.registeredCount(), made);
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("property");
        // The operator travels as an int and is cast back where the condition is built.
        QTest::addColumn<int>("op");
        QTest::addColumn<QVariant>("value");

        QTest::newRow("unknown entity") << "Nope"
                                        << "day" << int(Condition::Op::Equal) << QVariant(1);
        QTest::newRow("unknown property") << "Journal"
                                          << "nope" << int(Condition::Op::Equal) << QVariant(1);
        // IsNull needs no value, which leaves the relationship itself as the reason to refuse.
        QTest::newRow("a to-many") << "Journal"
                                   << "scoresStore" << int(Condition::Op::IsNull) << QVariant();
        QTest::newRow("a list compared")
            << "Journal"
            << "photoIDs" << int(Condition::Op::Equal) << QVariant(QStringList{"x"});
        QTest::newRow("a string ranged") << "Journal"
                                         << "title" << int(Condition::Op::Less) << QVariant("x");
        QTest::newRow("a value of another type")
            << "Journal"
            << "day" << int(Condition::Op::Less) << QVariant(QStringLiteral("soon"));
        // An absent value is not a way to ask for records without a rating; it is refused as an
        // invalid request.
        QTest::newRow("compared with none") << "Journal"
                                            << "rating" << int(Condition::Op::Equal) << QVariant();
    }

    void refusesWhatItCannotRead()
    {
        QFETCH(QString, entity);
        QFETCH(QString, property);
        QFETCH(int, op);
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        auto container = Container::open({dir.filePath("Test.store")}, testSchema());
        // The error may come from the constructor or from count, and either will do. Without one,
        // QFAIL ends the test.
        try {
            Aggregate(container->mainContext(), entity, {{property, Condition::Op(op), value}}).count();
            QFAIL("no error");
        } catch (const StoreError& error) {
            QCOMPARE(error.kind(), StoreError::Kind::InvalidRequest);
        }
        // Without conditions nothing is wrong with the aggregate itself, so these errors come from
        // the property asked for: a string has no maximum here, and a list cannot order keys.
        const Aggregate all(container->mainContext(), "Journal");
        QVERIFY_THROWS_EXCEPTION(StoreError, all.maximum("title"));
        QVERIFY_THROWS_EXCEPTION(StoreError, all.keys({{"photoIDs", true}}));
    }

    // A declared index is made in a new store and added to one written without it; the store opens with
    // or without it.
    void declaredIndexesAreAddedOnOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Test.store");
        // Reads the index names straight from the file through a connection of its own, so it
        // shows what was written and not what a container believes.
        auto indexes = [&] {
            sqlite3* db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            sqlite3_stmt* st = nullptr;
            // An underscore in LIKE stands for any one character, so it is escaped to match only
            // names that really begin with one.
            sqlite3_prepare_v2(
                db,
                "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '\\_index%' "
                "ESCAPE '\\'",
                -1, &st, nullptr);
            QStringList names;
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            sqlite3_close(db);
            return names;
        };
        SchemaVersion indexed = testSchema();
        indexed.indexes = {{"Journal", "day"}};
        // The reset closes each container at once, so the file is no longer in use when its
        // indexes are read or when it is removed.
        Container::open({path}, testSchema()).reset();
        QCOMPARE(indexes(), QStringList());
        Container::open({path}, indexed).reset();
        QCOMPARE(indexes(), QStringList{"_index_Journal_day"});
        // The index is in the file but not in this schema, and that must not stop the store from
        // opening.
        Container::open({path}, testSchema()).reset();
        // With the file gone, the next open makes a new store and has to create the index there,
        // not add it to an old one.
        QVERIFY(QFile::remove(path));
        Container::open({path}, indexed).reset();
        QCOMPARE(indexes(), QStringList{"_index_Journal_day"});

        // One on two columns, the second ordering rows of equal first.
        indexed.indexes = {{"Journal", "title", "day"}};
        // The index on day alone is no longer declared, yet it stays in the file beside the new
        // one.
        Container::open({path}, indexed).reset();
        QCOMPARE(indexes(), (QStringList{"_index_Journal_day", "_index_Journal_title_day"}));

        SchemaVersion wrong = testSchema();
        // A relationship cannot be indexed. The second try puts it after a valid column, so
        // checking only the first column would miss it.
        wrong.indexes = {{"Journal", "scoresStore"}};
        QVERIFY_THROWS_EXCEPTION(StoreError, wrong.validate());
        wrong.indexes = {{"Journal", "title", "scoresStore"}};
        QVERIFY_THROWS_EXCEPTION(StoreError, wrong.validate());
    }
};

QTEST_MAIN(TestStoreAggregate)
#include "TestStoreAggregate.moc"
