/*
 * Checks how a date becomes a list of named calendar features, how the words of a question become
 * features of the same kind, and which vector components those features take. The table tests
 * flatten a feature list to one string through names() and compare it with a literal, so the
 * features and their order are both pinned. ofDay describes one day in full, while namedIn gives
 * just what the words say, counted from a given today; shared prefixes such as on: and dw: let the
 * two meet. The last test walks three years of days through ofDay and componentsOf, looking for
 * collisions.
 */
#include "platform/embedding/CalendarDays.h"

#include <QHash>
#include <QSet>
#include <QTest>

namespace {

// Joins with single spaces, so an empty list gives the empty string that the rows expecting
// nothing compare with. Weights are left out here; datesWeighMoreThanPeriods looks at those.
QString names(const QList<CalendarDays::Feature>& features)
{
    QStringList list;
    for (const CalendarDays::Feature& feature : features)
        list.append(QString::fromLatin1(feature.name));
    return list.join(QLatin1Char(' '));
}

} // namespace

class TestCalendarDays : public QObject {
    Q_OBJECT
private slots:
    void ofDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("features");
        QTest::newRow("a summer weekday")
            << QDate(2026, 6, 29) << "on:2026-06-29 yr:2026 dw:monday dd:weekday dm:june ds:summer dc:warm";
        QTest::newRow("a Sunday") << QDate(2026, 6, 28)
                                  << "on:2026-06-28 yr:2026 dw:sunday dd:weekend dm:june ds:summer dc:warm";
        // April is expected to carry no dc: feature at all, so the list ends with the season. Cold
        // and warm do not cover the whole year.
        QTest::newRow("a spring day, neither cold nor warm")
            << QDate(2026, 4, 15) << "on:2026-04-15 yr:2026 dw:wednesday dd:weekday dm:april ds:spring";
        QTest::newRow("Christmas Eve")
            << QDate(2025, 12, 24)
            << "on:2025-12-24 yr:2025 dw:wednesday dd:weekday dm:december ds:winter "
               "dc:cold dh:christmas-eve";
        QTest::newRow("the last day of a year")
            << QDate(2025, 12, 31)
            << "on:2025-12-31 yr:2025 dw:wednesday dd:weekday dm:december ds:winter dc:cold dh:new-years-eve";
        QTest::newRow("the first day of the next")
            << QDate(2026, 1, 1)
            << "on:2026-01-01 yr:2026 dw:thursday dd:weekday dm:january ds:winter dc:cold dh:new-years-day";
        QTest::newRow("a leap day")
            << QDate(2024, 2, 29)
            << "on:2024-02-29 yr:2024 dw:thursday dd:weekday dm:february ds:winter dc:cold";
        // A default QDate is invalid and has to give an empty list, not features of some fallback
        // day.
        QTest::newRow("no day") << QDate() << "";
    }

    void ofDay()
    {
        QFETCH(QDate, day);
        QFETCH(QString, features);
        QCOMPARE(names(CalendarDays::ofDay(day)), features);
    }

    void namedIn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("features");
        // The fixed today of most rows, so that no expectation depends on the clock. It is a
        // Tuesday: counting back, the 29th is Monday and the 28th Sunday.
        const QDate tuesday(2026, 6, 30);
        QTest::newRow("yesterday") << "who did i run with yesterday" << tuesday << "on:2026-06-29";
        QTest::newRow("yesterday in the year before") << "yesterday" << QDate(2026, 1, 1) << "on:2025-12-31";
        QTest::newRow("yesterday a leap day") << "yesterday" << QDate(2024, 3, 1) << "on:2024-02-29";
        // The longer phrase has to win over the "yesterday" inside it: from 1 March 2024 that is
        // two days back, 28 February, and not the leap day of the row above.
        QTest::newRow("the day before yesterday")
            << "the day before yesterday" << QDate(2024, 3, 1) << "on:2024-02-28";
        QTest::newRow("days ago") << "two days ago" << tuesday << "on:2026-06-28";
        QTest::newRow("a couple of days ago") << "a couple of days ago" << tuesday << "on:2026-06-28";
        QTest::newRow("last night") << "what did i dream last night" << tuesday << "on:2026-06-29";
        // Fourteen days back from Tuesday 30 June is Tuesday 16 June, but the phrase is vague, so
        // the whole week around it is expected, Monday the 15th to Sunday the 21st.
        QTest::newRow("a fortnight ago")
            << "a fortnight ago" << tuesday
            << "on:2026-06-15 on:2026-06-16 on:2026-06-17 on:2026-06-18 on:2026-06-19 on:2026-06-20 "
               "on:2026-06-21";
        QTest::newRow("last Sunday") << "last sunday" << tuesday << "dw:sunday on:2026-06-28";
        // Today does not count as the last Tuesday, so the date goes back a full seven days, from
        // the 30th to the 23rd.
        QTest::newRow("last Tuesday on a Tuesday") << "last tuesday" << tuesday << "dw:tuesday on:2026-06-23";
        // The plural means no particular day, so the weekday stands without a date.
        QTest::newRow("Sundays in general") << "on sundays" << tuesday << "dw:sunday";
        // Asked on Sunday the 28th, the weekend still running is passed over for the 20th and
        // 21st. "This weekend" in the next row does take the running one, including a Sunday still
        // to come.
        QTest::newRow("last weekend on a Sunday")
            << "last weekend" << QDate(2026, 6, 28) << "dd:weekend on:2026-06-20 on:2026-06-21";
        QTest::newRow("this weekend on a Saturday")
            << "this weekend" << QDate(2026, 6, 27) << "dd:weekend on:2026-06-27 on:2026-06-28";
        QTest::newRow("weekends in general") << "at the weekend" << tuesday << "dd:weekend";
        // The calendar week before, Monday the 22nd to Sunday the 28th, not the seven days before
        // today, which would take in Monday the 29th.
        QTest::newRow("last week")
            << "last week" << tuesday
            << "on:2026-06-22 on:2026-06-23 on:2026-06-24 on:2026-06-25 on:2026-06-26 on:2026-06-27 "
               "on:2026-06-28";
        // The year has to step back with the month: one month before January 2026 is December
        // 2025.
        QTest::newRow("last month in January") << "last month" << QDate(2026, 1, 15) << "dm:december yr:2025";
        QTest::newRow("last December asked in June") << "last december" << tuesday << "dm:december yr:2025";
        // The month still running does not count as the last one, so June asked about in June is
        // that of the year before.
        QTest::newRow("last June asked in June") << "last june" << tuesday << "dm:june yr:2025";
        QTest::newRow("Christmas Eve asked in June")
            << "who called on christmas eve" << tuesday << "dh:christmas-eve on:2025-12-24";
        // Unlike a weekday after "last", a holiday asked about on its own day means today.
        QTest::newRow("Christmas Eve asked on the day")
            << "christmas eve" << QDate(2025, 12, 24) << "dh:christmas-eve on:2025-12-24";
        QTest::newRow("the day after Christmas")
            << "the day after christmas" << tuesday << "dh:boxing-day on:2025-12-26";
        // The apostrophe arrives as a word break, hence "s" as a word of its own. 30 December has
        // no holiday name, so just the date comes out.
        QTest::newRow("the day before New Year's Eve")
            << "the day before new year s eve" << tuesday << "on:2025-12-30";
        // The following day would be 1 January 2026, which is still to come on 31 December 2025,
        // so the result falls back to 1 January 2025.
        QTest::newRow("the day after New Year's Eve, asked on it")
            << "the day after new years eve" << QDate(2025, 12, 31) << "dh:new-years-day on:2025-01-01";
        QTest::newRow("New Year's Eve") << "new year s eve" << tuesday << "dh:new-years-eve on:2025-12-31";
        QTest::newRow("a month") << "in may" << tuesday << "dm:may";
        // "may", "cold" and "fall" have everyday meanings too. The paired rows show that the words
        // around them decide: "in may" names a month, "i may swim" names nothing.
        QTest::newRow("may as a verb") << "i may swim" << tuesday << "";
        QTest::newRow("the colder months") << "during the colder months" << tuesday << "dc:cold";
        QTest::newRow("a cold drink") << "a cold drink" << tuesday << "";
        QTest::newRow("the fall") << "in the fall" << tuesday << "ds:autumn";
        QTest::newRow("a fall") << "a fall on the ice" << tuesday << "";
        QTest::newRow("no day named") << "coffee with maya about the car" << tuesday << "";
        // Without a valid today nothing can be counted back, so the date is dropped. The next row
        // keeps its weekday, which needs no today.
        QTest::newRow("yesterday without today") << "yesterday" << QDate() << "";
        QTest::newRow("last Sunday without today") << "last sunday" << QDate() << "dw:sunday";
    }

    void namedIn()
    {
        QFETCH(QString, text);
        QFETCH(QDate, today);
        QFETCH(QString, features);
        QCOMPARE(names(CalendarDays::namedIn(text.split(QLatin1Char(' ')), today)), features);
    }

    // A named day weighs more than a period: a period many days share must not drown the question.
    void datesWeighMoreThanPeriods()
    {
        const QList<CalendarDays::Feature> asked =
            CalendarDays::namedIn({QStringLiteral("last"), QStringLiteral("sunday")}, QDate(2026, 6, 30));
        // Stops the test before the indexing below if an entry is missing. The weekday comes first
        // and the date second, as in the "last Sunday" row.
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked[1].weight > asked[0].weight);
    }

    // Every feature lands in the days' own components; those of one of a few values (a weekday, a
    // month) alone, and two dates less than 323 days apart never in the same ones.
    void componentsKeepDaysApart()
    {
        // Maps a component to the one feature name seen there, and a pair of components to the
        // latest date that took it.
        QHash<int, QByteArray> ownNames;
        QHash<QPair<int, int>, QDate> datesAt;
        // Three whole years with the leap year 2024 in the middle, 1,096 days, so that each
        // weekday, month and 29 February turn up.
        for (QDate day(2023, 1, 1); day <= QDate(2025, 12, 31); day = day.addDays(1)) {
            for (const CalendarDays::Feature& feature : CalendarDays::ofDay(day)) {
                const QList<CalendarDays::Component> components = CalendarDays::componentsOf(feature);
                QVERIFY(!components.isEmpty());
                for (const CalendarDays::Component& component : components) {
                    QVERIFY(component.index >= 0 && component.index < CalendarDays::kComponents);
                    QVERIFY(component.weight != 0);
                }
                if (feature.name.startsWith("on:")) {
                    QCOMPARE(components.size(), 2);
                    const QPair<int, int> at{components[0].index, components[1].index};
                    // Days are walked in ascending order, so the stored date is the latest earlier
                    // user of this pair. A repeat after 322 days fails and one after 323 passes.
                    if (datesAt.contains(at))
                        QVERIFY2(datesAt[at].daysTo(day) >= 323, feature.name.constData());
                    datesAt[at] = day;
                } else if (!feature.name.startsWith("yr:")) {
                    // Years are exempt from this branch: for a yr: feature only the checks in the
                    // loop above apply.
                    QCOMPARE(components.size(), 1);
                    QVERIFY(components[0].index < CalendarDays::kOwnComponents);
                    // An unclaimed component falls back to this feature's own name, so the first
                    // claim passes and a second name on the same component fails.
                    const QByteArray owner = ownNames.value(components[0].index, feature.name);
                    QCOMPARE(owner, feature.name);
                    ownNames[components[0].index] = feature.name;
                }
            }
        }
        // Equality, not just an upper bound: no own component may stay unused over the three
        // years, so adding a feature value means raising kOwnComponents with it.
        QCOMPARE(ownNames.size(), CalendarDays::kOwnComponents);
    }
};

QTEST_GUILESS_MAIN(TestCalendarDays)
#include "TestCalendarDays.moc"
