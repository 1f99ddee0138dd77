/*
 * Checks the arithmetic of the home screen's figures on plain values, with no store. The Journal
 * helper turns short text shapes such as "-2:d" into entry days, to-dos, closed days and sent
 * keys, and its stats() passes them to HomeStatistics::coreStats with a fixed now and a Monday
 * week. The data tables hold the expected numbers, worked out by hand. Further tests cover days
 * outside the calendar, the greeting's subtitle and the start of the week.
 */
#include "features/MacAI.h"
#include "screens/logic/HomeStatistics.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <limits>

namespace {

// Sunday 13 December 2026, mid-morning; weeks start on Monday 7 December.
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 0));

// Local time, at midnight unless a time is given; the time of day of kNow is not carried over.
QDateTime dayAt(int offset, QTime time = QTime(0, 0))
{
    return QDateTime(kNow.date().addDays(offset), time);
}

// A journal as the numbers read it: plain values, no store.
struct Journal {
    QList<QDateTime> entryDays;
    QList<HomeStatistics::TodoFacts> todos;
    QList<HomeStatistics::ClosedDay> closedDays;
    QSet<QString> sent;

    // Entries on the days at `offsets` from today, at an evening hour (the time of day must not matter).
    void addEntries(const QList<int>& offsets)
    {
        for (int offset : offsets)
            entryDays.append(dayAt(offset, QTime(18, 30)));
    }

    // "offset:flags": d done on its own day, n done now, s handed over (sent). Done either way, as the
    // numbers never look at when.
    void addTodos(const QStringList& shapes)
    {
        // "0:ds" gives a to-do of today, done and sent, while "0:" gives an open one. Flags d and
        // n have the same effect here and differ only for the reader.
        for (const QString& shape : shapes) {
            const QStringList parts = shape.split(QLatin1Char(':'));
            const QString flags = parts.value(1);
            // Dated at the start of its day, as a to-do is.
            const HomeStatistics::TodoFacts todo{
                dayAt(parts[0].toInt()), flags.contains(QLatin1Char('d')) || flags.contains(QLatin1Char('n')),
                QUuid::createUuid()};
            // The id is made at random above, so the key must be taken from this very to-do to
            // match it.
            if (flags.contains(QLatin1Char('s')))
                sent.insert(MacAI::todoKey(todo.id));
            todos.append(todo);
        }
    }

    // "offset:done,carried": a closed day with that many done items; the carried-over ones are not
    // among the values the numbers take.
    void addRecords(const QStringList& shapes)
    {
        // "-2:2,1" becomes a day two days ago with 2 done; the 1 after the comma is dropped.
        for (const QString& shape : shapes) {
            const QStringList parts = shape.split(QLatin1Char(':'));
            closedDays.append(HomeStatistics::ClosedDay{dayAt(parts[0].toInt()),
                                                        parts[1].split(QLatin1Char(','))[0].toInt()});
        }
    }

    // The week's first day is fixed, so the system's locale can't move the expected numbers.
    CoreStats stats() const
    {
        return HomeStatistics::coreStats(entryDays, todos, closedDays, sent, kNow, Qt::Monday);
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
        // The record's 2 done items count and the done to-do of the same day does not, hence 2 and
        // not 3.
        QTest::newRow("a closed day counts through its record, once")
            << QStringList{"-2:d"} << QStringList{"-2:2,1"} << QList<int>{0, 0, 2, 2, 0};
        QTest::newRow("an open day counts its done to-dos")
            << QStringList{"-1:d", "-1:"} << QStringList{} << QList<int>{0, 0, 1, 1, 0};
        // Offset -7 is Sunday 6 December, a day before this week starts. The to-do and the
        // record's one item make a lifetime of 2.
        QTest::newRow("last week's to-do done today counts in lifetime only")
            << QStringList{"-7:n"} << QStringList{"-8:1,0"} << QList<int>{0, 0, 0, 2, 0};
        // 14, 21 and 22 December lie past the week that ends on the 13th, and still give 3.
        QTest::newRow("completions dated after this week still count this week")
            << QStringList{"1:d", "8:d"} << QStringList{"9:1,0"} << QList<int>{0, 0, 3, 3, 0};
        // One of today's three is done; tomorrow's is not in the total.
        QTest::newRow("today's queue")
            << QStringList{"0:d", "0:", "0:", "1:"} << QStringList{} << QList<int>{1, 3, 1, 1, 0};
        // 9999-06-01 lies 2,912,127 days on: a placeholder date, not this week's work.
        QTest::newRow("completions dated in year 9999 count in lifetime only")
            << QStringList{"2912127:d", "300:d"} << QStringList{"2912128:2,0"} << QList<int>{0, 0, 1, 4, 0};
        // This week: one done today, one two days ago and one through the record of -3, so 3.
        // Handed over and done: today's first and the one at -3, so 2; the open one sent doesn't
        // count.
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
        // An absent lifetime becomes -1, which matches none of the expected values.
        QCOMPARE((QList<int>{stats.doneToday, stats.totalToday, stats.thisWeek, stats.lifetime.value_or(-1),
                             stats.withClaude}),
                 expected);
    }

    void days_data()
    {
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("dayNumber");

        QTest::newRow("no entries") << QList<int>{} << 0 << 1;
        // The day number counts from the oldest entry with that day as 1: four days ago gives 5.
        // The gap at -3 ends the streak.
        QTest::newRow("today and the two days before") << QList<int>{0, -1, -2, -4} << 3 << 5;
        QTest::newRow("none yet today: counted from yesterday") << QList<int>{-1, -2} << 2 << 3;
        // An empty today alone is forgiven, an empty yesterday is not; the day number runs on
        // regardless.
        QTest::newRow("a whole day without one ends it") << QList<int>{-2, -3} << 0 << 4;
        QTest::newRow("two entries on one day count once") << QList<int>{0, 0, -1} << 2 << 2;
        QTest::newRow("oldest entry today") << QList<int>{0} << 1 << 1;
        QTest::newRow("oldest entry yesterday") << QList<int>{-1} << 1 << 2;
        // Counting from tomorrow would give 0, so the day number is held at 1.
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
        const auto oldest = std::min_element(entries.begin(), entries.end());
        // For an empty list min_element returns the end, which must not be dereferenced; the
        // condition sees to that.
        QCOMPARE(stats.since,
                 entries.isEmpty() ? std::nullopt : std::optional(dayAt(*oldest, QTime(18, 30))));
    }

    // Days the store cannot mean (before year 1, at the ends of a 64-bit time) neither start the
    // journal nor overflow the day number.
    void daysOutsideTheCalendar_data()
    {
        QTest::addColumn<QList<QDateTime>>("entries");
        QTest::addColumn<int>("dayNumber");
        QTest::addColumn<std::optional<QDateTime>>("since");
        // The two ends of what a 64-bit count of milliseconds can hold, where plain subtraction of
        // days could overflow.
        const QDateTime earliest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min());
        const QDateTime latest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max());
        const QDateTime yearOne = QDate(1, 1, 1).startOfDay(QTimeZone::utc());
        QTest::newRow("64-bit earliest beside a real day")
            << QList<QDateTime>{earliest, dayAt(-1)} << 2 << std::optional(dayAt(-1));
        // With no real day left the result is that of an empty journal: day 1 and no since.
        QTest::newRow("64-bit earliest alone")
            << QList<QDateTime>{earliest} << 1 << std::optional<QDateTime>();
        // Unlike the earliest, this one is kept as since; as it lies ahead of today, the day
        // number stays 1.
        QTest::newRow("64-bit latest") << QList<QDateTime>{latest} << 1 << std::optional(latest);
        // 739,962 days lie between the two dates, so today is day 739,963.
        QTest::newRow("year 1 is the oldest day there is")
            << QList<QDateTime>{yearOne, dayAt(0)} << int(QDate(1, 1, 1).daysTo(kNow.date()) + 1)
            << std::optional(yearOne);
    }

    void daysOutsideTheCalendar()
    {
        QFETCH(QList<QDateTime>, entries);
        QFETCH(int, dayNumber);
        QFETCH(std::optional<QDateTime>, since);
        Journal journal;
        // Set directly, as addEntries takes offsets and could not express these times.
        journal.entryDays = entries;
        const CoreStats stats = journal.stats();
        QCOMPARE(stats.dayNumber, dayNumber);
        QCOMPARE(stats.since, since);
        QVERIFY(HomeStatistics::greetingSubtitle(stats, {}).startsWith(QStringLiteral("Day ") +
                                                                       QString::number(dayNumber)));
    }

    void subtitle_data()
    {
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<QString>("newestTitle");
        QTest::addColumn<QString>("subtitle");

        QTest::newRow("empty journal")
            << QList<int>{} << QString() << QStringLiteral("Day 1  ·  0-day streak");
        // The oldest entry is 11 days back, which makes day 12; the one at -11 is beyond the gap
        // and not part of the streak of 3.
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
        journal.addEntries(entries);
        QCOMPARE(HomeStatistics::greetingSubtitle(journal.stats(), newestTitle), subtitle);
    }

    void weekStartFollowsTheFirstWeekday_data()
    {
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QDate>("start");
        QTest::newRow("Monday") << int(Qt::Monday) << QDate(2026, 12, 7);
        // A week that starts on today's weekday starts today, not seven days ago.
        QTest::newRow("Sunday: today starts the week") << int(Qt::Sunday) << QDate(2026, 12, 13);
        QTest::newRow("Saturday") << int(Qt::Saturday) << QDate(2026, 12, 12);
    }

    // The start must be local midnight of that date, although kNow is at 10:00.
    void weekStartFollowsTheFirstWeekday()
    {
        QFETCH(int, firstDay);
        QFETCH(QDate, start);
        QCOMPARE(HomeStatistics::startOfLocalWeek(kNow, Qt::DayOfWeek(firstDay)), start.startOfDay());
    }
};

QTEST_MAIN(TestHomeStatistics)
#include "TestHomeStatistics.moc"
