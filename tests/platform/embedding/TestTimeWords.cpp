/*
 * Checks two readings of time in a list of lower-case words. withDaysMeant rewrites a phrase that
 * points at a day so that the day meant stands in it, and timesNamed tells which times, such as
 * morning or weekend, the word at an index stands for given the words before it. Both tests split
 * a text at single spaces and join the result for comparison, so an empty result reads as an empty
 * string.
 */
#include "platform/embedding/TimeWords.h"

#include <QTest>

class TestTimeWords : public QObject {
    Q_OBJECT
private slots:
    void dayMeant_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("meant");
        // Only the weekday is replaced and the words before it stay, so the result is not meant to
        // be read as a phrase again: a second pass would move Thursday on to Friday.
        QTest::newRow("the day after") << "the day after wednesday"
                                       << "the day after thursday";
        QTest::newRow("the day before") << "the day before friday"
                                        << "the day before thursday";
        // The week wraps round: the day after Sunday is Monday, and in the row below the day
        // before Monday is Sunday.
        QTest::newRow("after the week's end") << "the day after sunday"
                                              << "the day after monday";
        QTest::newRow("before the week's start") << "the day before monday"
                                                 << "the day before sunday";
        QTest::newRow("a day named plainly") << "on wednesday after work"
                                             << "on wednesday after work";
        QTest::newRow("not a day") << "the day after work"
                                   << "the day after work";
        // The list starts right at "after", so a look back for "the day" must stop at its
        // beginning.
        QTest::newRow("too short to say") << "after wednesday"
                                          << "after wednesday";
        QTest::newRow("the end of the weekend") << "started at the end of the weekend"
                                                << "started at the end of the sunday";
        // Works without "the" before "weekend" too, whereas the row above keeps it.
        QTest::newRow("the start of the weekend") << "the start of weekend"
                                                  << "the start of saturday";
        QTest::newRow("the beginning of the week") << "the beginning of the week"
                                                   << "the beginning of the monday";
        // Not the mirror of the row above: the beginning of a week means Monday, but its end is
        // left as it stands.
        QTest::newRow("the end of the week is no one day") << "the end of the week"
                                                           << "the end of the week";
    }

    void dayMeant()
    {
        QFETCH(QString, text);
        QFETCH(QString, meant);
        QCOMPARE(TimeWords::withDaysMeant(text.split(QLatin1Char(' '))).join(QLatin1Char(' ')), meant);
    }

    void timesNamed_data()
    {
        QTest::addColumn<QString>("text");
        // Zero-based position of the word asked about: in "a run before work", 3 is "work".
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("times");
        QTest::newRow("a weekend day") << "on saturday" << 1 << "weekend";
        QTest::newRow("the weekend itself") << "the weekends" << 1 << "weekend";
        QTest::newRow("a working day") << "on tuesday" << 1 << "weekday";
        QTest::newRow("a meal of the evening") << "made soup for dinner" << 3 << "evening";
        QTest::newRow("before work") << "a run before work" << 3 << "morning";
        // A word such as "my" may stand between: from "job" at 5 the reading has to reach back to
        // "ahead" at 2.
        QTest::newRow("ahead of one's job") << "a ride ahead of my job" << 5 << "morning";
        QTest::newRow("after the shift") << "a drink after the shift" << 4 << "evening";
        QTest::newRow("ahead of nothing") << "ahead of work" << 2 << "morning";
        // "of" alone is not enough, it has to follow "ahead".
        QTest::newRow("of work alone") << "out of work" << 2 << "";
        QTest::newRow("work alone") << "focused work" << 1 << "";
        QTest::newRow("nothing of time") << "the canal" << 1 << "";
    }

    void timesNamed()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, times);
        QStringList named;
        for (const QByteArray& time : TimeWords::timesNamed(text.split(QLatin1Char(' ')), index))
            named.append(QString::fromLatin1(time));
        QCOMPARE(named.join(QLatin1Char(' ')), times);
    }
};

QTEST_GUILESS_MAIN(TestTimeWords)
#include "TestTimeWords.moc"
