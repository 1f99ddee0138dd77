/*
 * Looks up cited days in a store that has an entry on 13 March 2025 and, in most rows, one on the
 * 14th. Text written exactly as year-month-day yields a day, and an entry stored at any tested
 * time on that day is found. Other text yields an invalid day and no entry, while a valid day
 * without an entry gets a note naming it.
 */
#include "model/Entry.h"
#include "screens/logic/AskCitation.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

// Which entry a cited day leads to.
class TestAskCitation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("storedAt"); // invalid: no entry that day
        QTest::addColumn<QDate>("day");      // invalid: the text is ignored
        QTest::addColumn<bool>("found");
        const QDate march14(2025, 3, 14);
        QTest::newRow("start of the day") << "2025-03-14" << QTime(0, 0) << march14 << true;
        QTest::newRow("stored at 01:00") << "2025-03-14" << QTime(1, 0) << march14 << true;
        QTest::newRow("no entry that day") << "2025-03-14" << QTime() << march14 << false;
        QTest::newRow("day first") << "14/03/2025" << QTime(0, 0) << QDate() << false;
        QTest::newRow("no such date") << "2025-02-30" << QTime(0, 0) << QDate() << false;
        QTest::newRow("empty") << "" << QTime(0, 0) << QDate() << false;
        QTest::newRow("words around") << " 2025-03-14" << QTime(0, 0) << QDate() << false;
    }

    void find()
    {
        QFETCH(QString, text);
        QFETCH(QTime, storedAt);
        QFETCH(QDate, day);
        QFETCH(bool, found);
        JournalStoreFixture store;
        auto* other = new Entry;
        // The neighbouring day's entry is always present, so a lookup that settled for the nearest
        // entry would fail.
        other->setDay(QDate(2025, 3, 13).startOfDay());
        store.context().insert(other);
        Entry* entry = nullptr;
        if (storedAt.isValid()) {
            entry = new Entry;
            entry->setDay(QDateTime(QDate(2025, 3, 14), storedAt));
            store.context().insert(entry);
        }
        store.context().save();

        const AskCitation::Lookup lookup = AskCitation::find(store.context(), text);
        // For unreadable text both sides are null dates, which compare equal.
        QCOMPARE(lookup.day, day);
        QCOMPARE(lookup.entry, found ? entry : nullptr);
        if (day.isValid() && !found)
            QCOMPARE(AskCitation::missingNote(lookup.day), QStringLiteral("No entry for 2025-03-14."));
    }
};

QTEST_GUILESS_MAIN(TestAskCitation)
#include "TestAskCitation.moc"
