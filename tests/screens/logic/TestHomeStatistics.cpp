#include "features/MacAI.h"
#include "model/DayRecord.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "screens/logic/HomeStatistics.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <algorithm>

namespace {

// Sunday 13 December 2026, mid-morning; weeks start on Monday 7 December.
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 0));

QDateTime dayAt(int offset, QTime time = QTime(0, 0))
{
    return QDateTime(kNow.date().addDays(offset), time);
}

struct Journal {
    JournalStoreFixture fixture;
    QList<Entry*> entries; // newest first
    QList<TodoItem*> todos;
    QList<DayRecord*> records;
    QSet<QString> sent;

    // Entries on the days at `offsets` from today, at an evening hour (the time of day must not matter).
    void addEntries(const QList<int>& offsets, const QString& newestTitle = {})
    {
        for (int offset : offsets) {
            auto* entry = new Entry;
            entry->setId(QUuid::createUuid());
            entry->setDay(dayAt(offset, QTime(18, 30)));
            fixture.context().insert(entry);
            entries.append(entry);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry* a, const Entry* b) { return a->day() > b->day(); });
        if (!entries.isEmpty())
            entries.first()->setTitle(newestTitle);
    }

    // "offset:flags": d done on its own day, n done now, s handed over (sent).
    void addTodos(const QStringList& shapes)
    {
        for (const QString& shape : shapes) {
            const QStringList parts = shape.split(QLatin1Char(':'));
            const int offset = parts[0].toInt();
            const QString flags = parts.value(1);
            auto* todo = new TodoItem(QUuid::createUuid(), shape, TodoSource::Typed,
                                      dayAt(offset, QTime(9, 0)), kNow, todos.size());
            if (flags.contains(QLatin1Char('d')))
                todo->setCompletedAt(dayAt(offset, QTime(16, 0)));
            if (flags.contains(QLatin1Char('n')))
                todo->setCompletedAt(kNow);
            if (flags.contains(QLatin1Char('s')))
                sent.insert(MacAI::todoKey(todo->id()));
            fixture.context().insert(todo);
            todos.append(todo);
        }
    }

    // "offset:done,carried": a closed day with that many items of each outcome.
    void addRecords(const QStringList& shapes)
    {
        for (const QString& shape : shapes) {
            const QStringList parts = shape.split(QLatin1Char(':'));
            const QStringList counts = parts[1].split(QLatin1Char(','));
            QList<DayRecordItem> items;
            for (int i = 0; i < counts[0].toInt(); ++i)
                items.append(
                    DayRecordItem{QUuid::createUuid(), QStringLiteral("done"), {}, {}, {}, DayOutcome::Done});
            for (int i = 0; i < counts[1].toInt(); ++i)
                items.append(DayRecordItem{
                    QUuid::createUuid(), QStringLiteral("moved"), {}, {}, {}, DayOutcome::CarriedOver});
            auto* record = new DayRecord;
            record->setDay(dayAt(parts[0].toInt()));
            record->setItems(items);
            fixture.context().insert(record);
            records.append(record);
        }
    }

    CoreStats stats() const
    {
        return HomeStatistics::coreStats(entries, todos, records, sent, kNow, Qt::Monday);
    }
};

} // namespace

// The home screen's numbers over small journals around a fixed Sunday.
class TestHomeStatistics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void completions_data()
    {
        QTest::addColumn<QStringList>("todos");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QList<int>>("expected"); // doneToday, totalToday, thisWeek, lifetime, withClaude

        QTest::newRow("empty journal") << QStringList{} << QStringList{} << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("a closed day counts through its record, once")
            << QStringList{"-2:d"} << QStringList{"-2:2,1"} << QList<int>{0, 0, 2, 2, 0};
        QTest::newRow("an open day counts its done to-dos")
            << QStringList{"-1:d", "-1:"} << QStringList{} << QList<int>{0, 0, 1, 1, 0};
        QTest::newRow("last week's to-do done today counts in lifetime only")
            << QStringList{"-7:n"} << QStringList{"-8:1,0"} << QList<int>{0, 0, 0, 2, 0};
        QTest::newRow("completions dated after this week still count this week")
            << QStringList{"1:d", "8:d"} << QStringList{"9:1,0"} << QList<int>{0, 0, 3, 3, 0};
        QTest::newRow("today's queue")
            << QStringList{"0:d", "0:", "0:", "1:"} << QStringList{} << QList<int>{1, 3, 1, 1, 0};
        QTest::newRow("with the assistant needs done and handed over, closed day or not")
            << QStringList{"0:ds", "0:s", "-2:d", "-3:ds"} << QStringList{"-3:1,0"}
            << QList<int>{1, 2, 3, 3, 2};
    }

    void completions()
    {
        QFETCH(QStringList, todos);
        QFETCH(QStringList, records);
        QFETCH(QList<int>, expected);
        Journal journal;
        journal.addTodos(todos);
        journal.addRecords(records);
        const CoreStats stats = journal.stats();
        QCOMPARE(
            (QList<int>{stats.doneToday, stats.totalToday, stats.thisWeek, stats.lifetime, stats.withClaude}),
            expected);
    }

    void days_data()
    {
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("dayNumber");

        QTest::newRow("no entries") << QList<int>{} << 0 << 1;
        QTest::newRow("today and the two days before") << QList<int>{0, -1, -2, -4} << 3 << 5;
        QTest::newRow("none yet today: counted from yesterday") << QList<int>{-1, -2} << 2 << 3;
        QTest::newRow("a whole day without one ends it") << QList<int>{-2, -3} << 0 << 4;
        QTest::newRow("two entries on one day count once") << QList<int>{0, 0, -1} << 2 << 2;
        QTest::newRow("oldest entry today") << QList<int>{0} << 1 << 1;
        QTest::newRow("oldest entry yesterday") << QList<int>{-1} << 1 << 2;
        QTest::newRow("oldest entry after today is still day 1") << QList<int>{1} << 0 << 1;
    }

    void days()
    {
        QFETCH(QList<int>, entries);
        QFETCH(int, streak);
        QFETCH(int, dayNumber);
        Journal journal;
        journal.addEntries(entries);
        const CoreStats stats = journal.stats();
        QCOMPARE(stats.streak, streak);
        QCOMPARE(stats.dayNumber, dayNumber);
        // The oldest entry's day as stored, time of day included.
        QCOMPARE(stats.since,
                 entries.isEmpty() ? std::nullopt : std::optional(journal.entries.last()->day()));
    }

    void subtitle_data()
    {
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<QString>("newestTitle");
        QTest::addColumn<QString>("subtitle");

        QTest::newRow("empty journal")
            << QList<int>{} << QString() << QStringLiteral("Day 1  ·  0-day streak");
        QTest::newRow("titled newest entry") << QList<int>{0, -1, -2, -11} << QStringLiteral("Quiet Sunday")
                                             << QStringLiteral("Day 12  ·  3-day streak  ·  Quiet Sunday");
        QTest::newRow("untitled newest entry leaves two pieces")
            << QList<int>{-3, -4} << QString() << QStringLiteral("Day 5  ·  0-day streak");
    }

    void subtitle()
    {
        QFETCH(QList<int>, entries);
        QFETCH(QString, newestTitle);
        QFETCH(QString, subtitle);
        Journal journal;
        journal.addEntries(entries, newestTitle);
        const QString newest = journal.entries.isEmpty() ? QString() : journal.entries.first()->title();
        QCOMPARE(HomeStatistics::greetingSubtitle(journal.stats(), newest), subtitle);
    }

    void weekStartFollowsTheFirstWeekday_data()
    {
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QDate>("start");
        QTest::newRow("Monday") << int(Qt::Monday) << QDate(2026, 12, 7);
        QTest::newRow("Sunday: today starts the week") << int(Qt::Sunday) << QDate(2026, 12, 13);
        QTest::newRow("Saturday") << int(Qt::Saturday) << QDate(2026, 12, 12);
    }

    void weekStartFollowsTheFirstWeekday()
    {
        QFETCH(int, firstDay);
        QFETCH(QDate, start);
        QCOMPARE(HomeStatistics::startOfLocalWeek(kNow, Qt::DayOfWeek(firstDay)), start.startOfDay());
    }
};

QTEST_MAIN(TestHomeStatistics)
#include "TestHomeStatistics.moc"
