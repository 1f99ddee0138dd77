/*
 * Checks the date formatters and the choice of a first name for the greeting against tables of
 * input and expected text. Qt Test runs each slot once per row of the table built by the slot of
 * the same name ending in _data. initTestCase comes before them all: it sets the time zone and
 * default locale for the whole process, which the expected dates depend on, and creates the one
 * defaults store that the firstName rows share.
 */
#include "platform/defaults/UserDefaults.h"
#include "platform/format/DateFormatter.h"
#include "state/GreetingFirstName.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <ctime>
#include <memory>

class TestSharedFunctions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        enterTestMode();
        // A zone far from UTC shows that dates are written in local time, and a default locale with
        // other digits and month names shows that the formatters keep their own.
        qputenv("TZ", "Pacific/Auckland");
        // qputenv changes only the environment; this call makes the C library read the zone again.
        tzset();
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        m_defaults = std::make_unique<UserDefaults>(QStringLiteral("first-name-test"));
    }

    void formatters_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("dayKey");
        QTest::addColumn<QString>("longDate");
        QTest::addColumn<QString>("month");
        // Without a time spec the value is local time. 23:30 in Auckland is 10:30 UTC on the same
        // date, so this row covers the end of a local day, not a change of date.
        QTest::newRow("local evening") << QDateTime(QDate(2026, 3, 1), QTime(23, 30)) << "2026-03-01"
                                       << "Sunday 1 March 2026"
                                       << "March 2026";
        // Auckland is 13 hours ahead on this date, so the local time is 01:00 on 1 March. Text
        // written in UTC would have the wrong day, weekday and month.
        QTest::newRow("UTC noon is the next local day")
            << QDateTime(QDate(2026, 2, 28), QTime(12, 0), Qt::UTC) << "2026-03-01"
            << "Sunday 1 March 2026"
            << "March 2026";
        // This Monday opens ISO week 1 of 2026, so a pattern that uses the week-based year would
        // print 2026 here.
        QTest::newRow("week of the next year") << QDateTime(QDate(2025, 12, 29), QTime(9, 0)) << "2025-12-29"
                                               << "Monday 29 December 2025"
                                               << "December 2025";
    }

    void formatters()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, dayKey);
        QFETCH(QString, longDate);
        QFETCH(QString, month);
        QCOMPARE(dayKeyFormatter().string(date), dayKey);
        QCOMPARE(longDateFormatter().string(date), longDate);
        QCOMPARE(monthYearFormatter().string(date), month);
        // A day key holds no time, so only the dates are compared. The input goes to local time
        // first, because the UTC row holds 28 February while its key says 1 March.
        QCOMPARE(dayKeyFormatter().date(dayKey).date(), date.toLocalTime().date());
    }

    void shortFormatters_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("dayMonth");
        QTest::addColumn<QString>("weekdayDayMonth");
        QTest::addColumn<QString>("weekdayDay");
        QTest::addColumn<QString>("time");
        QTest::newRow("local morning") << QDateTime(QDate(2026, 12, 15), QTime(9, 5)) << "15 Dec"
                                       << "Tue 15 Dec"
                                       << "Tue 15"
                                       << "09:05";
        // 20:30 UTC plus 13 hours is 09:30 on the next day. The day is written as 1, without a
        // leading zero, while the hour keeps its own.
        QTest::newRow("UTC evening is the next local morning")
            << QDateTime(QDate(2026, 2, 28), QTime(20, 30), Qt::UTC) << "1 Mar"
            << "Sun 1 Mar"
            << "Sun 1"
            << "09:30";
        QTest::newRow("British September") << QDateTime(QDate(2026, 9, 3), QTime(23, 59)) << "3 Sept"
                                           << "Thu 3 Sept"
                                           << "Thu 3"
                                           << "23:59";
    }

    void shortFormatters()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, dayMonth);
        QFETCH(QString, weekdayDayMonth);
        QFETCH(QString, weekdayDay);
        QFETCH(QString, time);
        QCOMPARE(dayMonthFormatter().string(date), dayMonth);
        QCOMPARE(weekdayDayMonthFormatter().string(date), weekdayDayMonth);
        QCOMPARE(weekdayDayFormatter().string(date), weekdayDay);
        QCOMPARE(timeFormatter().string(date), time);
    }

    void dayKeyRejectsOtherText()
    {
        // The shape is right but there is no month 13; lenient parsing could roll it over into
        // January 2027.
        QVERIFY(!dayKeyFormatter().date(QStringLiteral("2026-13-01")).isValid());
        QVERIFY(!dayKeyFormatter().date(QStringLiteral("1 March 2026")).isValid());
    }

    void firstName_data()
    {
        QTest::addColumn<QString>("preference"); // null: not set
        QTest::addColumn<QString>("gecos");
        QTest::addColumn<QString>("expected");
        QTest::newRow("preference wins") << "Ada"
                                         << "Grace Hopper,,,"
                                         << "Ada";
        // A single space is not empty, so it is neither trimmed nor passed over for the account's
        // name.
        QTest::newRow("preference kept as stored") << " "
                                                   << "Grace Hopper"
                                                   << " ";
        // This string is empty but not null, so it is stored, and must still lead to the same
        // choice as no preference.
        QTest::newRow("empty preference") << ""
                                          << "Grace Hopper"
                                          << "Grace";
        QTest::newRow("leading spaces") << QString() << "  Grace Hopper"
                                        << "Grace";
        // The cut at the comma has to come first: splitting at spaces alone would give
        // "Grace,Room".
        QTest::newRow("name before the first comma") << QString() << "Grace,Room 4,555-0100"
                                                     << "Grace";
        QTest::newRow("only spaces split") << QString() << "Grace\tHopper Smith"
                                           << "Grace\tHopper";
        QTest::newRow("no full name") << QString() << ""
                                      << "there";
        QTest::newRow("only other fields") << QString() << ",Room 4,,"
                                           << "there";
        QTest::newRow("blank full name") << QString() << "   "
                                         << "there";
    }

    void firstName()
    {
        QFETCH(QString, preference);
        QFETCH(QString, gecos);
        QFETCH(QString, expected);
        // The store outlives a row. Without this, the rows after "empty preference" would run with
        // a stored empty string instead of no value.
        m_defaults->remove(QStringLiteral("profile.firstName"));
        if (!preference.isNull())
            m_defaults->setValue(QStringLiteral("profile.firstName"), preference);
        QCOMPARE(greetingFirstName(*m_defaults, gecos), expected);
    }

private:
    // Filled in initTestCase rather than at construction, so that test mode is entered before the
    // store is opened.
    std::unique_ptr<UserDefaults> m_defaults;
};

QTEST_GUILESS_MAIN(TestSharedFunctions)
#include "TestSharedFunctions.moc"
