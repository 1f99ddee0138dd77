/*
 * Checks two functions that turn plain values into display texts: the hour into a greeting, and
 * the home statistics into the increment, lifetime, since and tile texts. Neither test needs a
 * store or the current time, because each row supplies its own input. British English is set both
 * as the default and in the call, so dates and digit grouping come out the same on each machine.
 */
#include "screens/logic/LifeCoreTexts.h"
#include "screens/logic/TimeOfDayGreeting.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QTest>

// `CoreStats` is used as a table column, which needs it known to Qt's meta-type system.
Q_DECLARE_METATYPE(CoreStats)

// The greeting and the life core's texts, worked out from the hour and the home statistics.
class TestHomeHeadingTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // Dates and times follow the locale: these read as a British one writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void greetingFollowsTheHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("expected");
        // The row names give clock times, but only the hour is passed on. The rows sit on both
        // sides of the changes at 12 and 18, and midnight counts as morning.
        QTest::newRow("11:59") << 11 << "Good morning, Ada";
        QTest::newRow("12:00") << 12 << "Good afternoon, Ada";
        QTest::newRow("17:59") << 17 << "Good afternoon, Ada";
        QTest::newRow("18:00") << 18 << "Good evening, Ada";
        QTest::newRow("23:00") << 23 << "Good evening, Ada";
        QTest::newRow("00:00") << 0 << "Good morning, Ada";
    }

    void greetingFollowsTheHour()
    {
        QFETCH(int, hour);
        QFETCH(QString, expected);
        QCOMPARE(timeOfDayGreeting(hour, QStringLiteral("Ada")), expected);
    }

    void lifeCoreTexts_data()
    {
        QTest::addColumn<CoreStats>("stats");
        QTest::addColumn<QString>("increment");
        QTest::addColumn<QString>("lifetime");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QStringList>("tiles"); // top left, top right, bottom left, bottom right

        const QDateTime march3(QDate(2026, 3, 3), QTime(0, 0));
        // A counted total of zero shows "0", while the empty date leaves the since line blank even
        // though the day number is 1.
        QTest::newRow("empty journal: no increment, no since") << CoreStats{0, 0, 0, 0, 0, 0, {}, 1} << ""
                                                               << "0"
                                                               << "" << QStringList{"0/0", "0", "0", "0"};
        // A default-made value differs from one filled with zeros: its lifetime text is blank, so
        // "not known yet" is not shown as "0".
        QTest::newRow("completions of all time not counted yet: no figure")
            << CoreStats{} << ""
            << ""
            << "" << QStringList{"0/0", "0", "0", "0"};
        // Shows where each figure goes: 3 and 5 make the first tile and the increment, 9, 2 and 4
        // fill the other tiles, 40 is the lifetime, and the date and 12 make the since line.
        QTest::newRow("3 of 5 today") << CoreStats{3, 5, 9, 40, 2, 4, march3, 12} << "+3 today"
                                      << "40"
                                      << "Since 3 Mar · day 12" << QStringList{"3/5", "9", "2", "4"};
        // With 4 done of 3 planned the second number is raised to 4, so the tile never shows more
        // done than planned; the increment keeps the real count.
        QTest::newRow("more done than planned reads as all done")
            << CoreStats{4, 3, 4, 4, 0, 1, march3, 1} << "+4 today"
            << "4"
            << "Since 3 Mar · day 1" << QStringList{"4/4", "4", "0", "1"};
        // Only the lifetime figure gets the locale's separator: 12480 becomes "12,480", while 1200
        // in a tile and day 1400 stay plain.
        QTest::newRow("lifetime grouped, tiles never")
            << CoreStats{1, 1, 1200, 12480, 1500, 1100, march3, 1400} << "+1 today"
            << "12,480"
            << "Since 3 Mar · day 1400" << QStringList{"1/1", "1200", "1500", "1100"};
        QTest::newRow("nothing done today, no increment line")
            << CoreStats{0, 6, 3, 30, 0, 2, march3, 5} << ""
            << "30"
            << "Since 3 Mar · day 5" << QStringList{"0/6", "3", "0", "2"};
    }

    void lifeCoreTexts()
    {
        QFETCH(CoreStats, stats);
        QFETCH(QString, increment);
        QFETCH(QString, lifetime);
        QFETCH(QString, since);
        QFETCH(QStringList, tiles);
        // The leading `::` is needed because this slot has the same name as the function and would
        // hide it.
        const LifeCoreTexts texts = ::lifeCoreTexts(stats, QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(texts.increment, increment);
        QCOMPARE(texts.lifetime, lifetime);
        QCOMPARE(texts.since, since);
        QStringList values;
        for (const LifeCoreTexts::Tile& tile : texts.tiles)
            values << tile.value;
        QCOMPARE(values, tiles);
        using Corner = LifeCoreTexts::Corner;
        // The tiles' order is part of the contract, as the expected values are matched by
        // position. The first and last corners tie that order to places on the screen.
        QCOMPARE(texts.tiles[0].corner, Corner::TopLeft);
        QCOMPARE(texts.tiles[3].corner, Corner::BottomRight);
        // Only the streak is amber.
        for (const LifeCoreTexts::Tile& tile : texts.tiles)
            QCOMPARE(tile.amber, tile.label == QLatin1String("Day streak"));
    }
};

QTEST_MAIN(TestHomeHeadingTexts)
#include "TestHomeHeadingTexts.moc"
