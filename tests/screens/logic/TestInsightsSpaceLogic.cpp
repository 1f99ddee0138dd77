/*
 * Checks the functions behind the insights screen: the 30-day window of entries, the choice and
 * ranking of insights, the figures and captions, the score series, and the to-do made from an
 * insight. Tests with a _data slot run once per row of its table; the rest build one larger case
 * by hand. Where a function reads from the store, its answer is compared with the one worked out
 * from full lists in memory, both before and after saving. Each test that needs records opens its
 * own JournalStoreFixture, and kNow is the clock they share.
 */
#include "model/Entry.h"
#include "model/Insight.h"
#include "model/TodoItem.h"
#include "screens/logic/InsightsSpace.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace {

// The odd time of day, 14:30:05, matters: it tells a window counted back to the second from one
// that begins at midnight.
const QDateTime kNow(QDate(2026, 3, 15), QTime(14, 30, 5));

// The default averages differ by 2, which gives an insight without votes a rank of 2. The headline
// is a plain string here, so a test that wants an insight with none sets it again afterwards.
Insight* addInsight(store::Context& context, const QString& headline, const QString& status = "active",
                    double avgWith = 7, double avgWithout = 5)
{
    auto* insight = new Insight;
    insight->setId(QUuid::createUuid());
    insight->setHeadline(headline);
    insight->setStatusRaw(status);
    insight->setAvgWith(avgWith);
    insight->setAvgWithout(avgWithout);
    context.insert(insight);
    return insight;
}

QStringList headlines(const QList<Insight*>& insights)
{
    QStringList list;
    // An insight without a headline prints as a marker, so it cannot be mistaken in a failed
    // comparison for one with an empty headline.
    for (const Insight* insight : insights)
        list << insight->headline().value_or(QStringLiteral("<none>"));
    return list;
}

} // namespace

// Which entries fall in the 30-day window, which insights show in what order, and what the space
// writes for an insight turned into a habit.
class TestInsightsSpaceLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void windowKeepsTheLast30DaysToTheSecond_data()
    {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<bool>("inside");
        // Thirty days before kNow, with the time of day kept: 15 days back from 15 March is 28
        // February, and 15 more is 13 February. The bound itself lies inside the window.
        const QDateTime cutoff(QDate(2026, 2, 13), QTime(14, 30, 5));
        QTest::newRow("exactly 30 days before") << cutoff << true;
        QTest::newRow("a second earlier") << cutoff.addSecs(-1) << false;
        // An entry dated at midnight leaves the window partway through its thirtieth day: at
        // 14:30:05 the cutoff has already passed 00:00 on 13 February. Midnight of the 14th is
        // still inside.
        QTest::newRow("midnight of that day, once the clock passed it")
            << cutoff.date().startOfDay() << false;
        QTest::newRow("midnight of the next day") << cutoff.date().addDays(1).startOfDay() << true;
        QTest::newRow("now") << kNow << true;
    }

    void windowKeepsTheLast30DaysToTheSecond()
    {
        QFETCH(QDateTime, day);
        QFETCH(bool, inside);
        JournalStoreFixture fixture;
        auto* entry = new Entry;
        entry->setDay(day);
        fixture.context().insert(entry);
        QCOMPARE(InsightsSpace::recentEntries({entry}, kNow).size(), inside ? 1 : 0);
        // Read from the store the same, pending and saved.
        QCOMPARE(InsightsSpace::recentEntryKeys(fixture.context(), kNow).size(), inside ? 1 : 0);
        fixture.context().save();
        fixture.context().trim();
        QCOMPARE(InsightsSpace::recentEntryKeys(fixture.context(), kNow).size(), inside ? 1 : 0);
    }

    void windowOfAJournal()
    {
        JournalStoreFixture fixture;
        QList<Entry*> oldestFirst;
        // The entry of exactly 30 days ago is the first one inside, at index 2, hence mid(2)
        // below. The one of 31 days ago is a whole day too old.
        for (int days : {400, 31, 30, 12, 0}) {
            auto* entry = new Entry;
            entry->setDay(kNow.addDays(-days));
            fixture.context().insert(entry);
            oldestFirst << entry;
        }
        QCOMPARE(InsightsSpace::recentEntries(oldestFirst, kNow), oldestFirst.mid(2));
        QVERIFY(InsightsSpace::recentEntries({}, kNow).isEmpty());

        // The window's keys, as the fetch of every entry by day gives them, with pending work.
        store::Context& context = fixture.context();
        // Works out the expected keys the long way: fetch the entries sorted by day, then let
        // recentEntries choose. The lists are compared as they stand, so recentEntryKeys must
        // match in order too.
        auto fetched = [&] {
            QList<qint64> keys;
            const QList<Entry*> byDay = context.fetch<Entry>(store::FetchDescriptor().sortedBy("day"));
            for (const Entry* entry : InsightsSpace::recentEntries(byDay, kNow))
                keys << entry->persistentIdentifier().key;
            return keys;
        };
        QCOMPARE(InsightsSpace::recentEntryKeys(context, kNow), fetched());
        context.save();
        // From here on the saved rows are out of date in three ways: one entry moves into the
        // window, one is removed and one is added. A read that looked at the rows alone would be
        // wrong on all three.
        oldestFirst[0]->setDay(kNow.addDays(-2)); // into the window, unsaved
        context.remove(oldestFirst[3]);
        auto* later = new Entry;
        later->setDay(kNow.addDays(-29));
        context.insert(later);
        // Three entries were inside, at 30, 12 and 0 days. The edit adds one, the removal takes
        // the 12-day one and the insert adds one: 3 + 1 - 1 + 1 = 4. The fixed count guards
        // against both ways being wrong alike.
        QCOMPARE(InsightsSpace::recentEntryKeys(context, kNow).size(), 4);
        QCOMPARE(InsightsSpace::recentEntryKeys(context, kNow), fetched());
    }

    // The to-do lookups give what the list of every to-do gives, saved or pending.
    void todoLookupsMatchEveryTodo()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        // An empty store gives no key at all, so callers must test the optional before using it.
        QVERIFY(!InsightsSpace::lastTodoInOrder(context));
        QList<TodoItem*> todos;
        for (double order : {-4.0, 2.5, -1.0}) {
            todos << new TodoItem(QUuid::createUuid(), "errand", TodoSource::Typed, kNow, kNow, order);
            context.insert(todos.last());
        }
        auto compare = [&] {
            const QList<TodoItem*> every = context.fetch<TodoItem>();
            const std::optional<qint64> last = InsightsSpace::lastTodoInOrder(context);
            // Checked before the key is read below, as reading an empty optional is undefined. A
            // failure returns from the lambda alone.
            QVERIFY(last);
            const auto largest = std::max_element(every.begin(), every.end(), [](TodoItem* a, TodoItem* b) {
                return a->sortOrder() < b->sortOrder();
            });
            QCOMPARE(*last, (*largest)->persistentIdentifier().key);
            // This walks the to-dos made at the start, not those fetched, so a removed one is
            // still asked about and must be reported as gone.
            for (TodoItem* todo : todos)
                QCOMPARE(InsightsSpace::todoExists(context, todo->id()), every.contains(todo));
            QVERIFY(!InsightsSpace::todoExists(context, QUuid::createUuid()));
        };
        compare();
        context.save();
        compare();
        // The leader drops from 2.5 to -9 and the -1 to-do is removed, which leaves -4 as the
        // largest. The last in order has to follow unsaved edits, and negative orders are compared
        // like others.
        todos[1]->setSortOrder(-9);
        context.remove(todos[2]);
        compare();
    }

    void visibleInsights_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QDateTime>>("snoozedUntil");
        QTest::addColumn<std::optional<QString>>("headline");
        QTest::addColumn<bool>("shown");
        // Typed empties, because Qt Test checks that each value streamed into a row has its
        // column's exact type; a bare std::nullopt would not fit. The dates are wrapped in
        // std::optional for the same reason.
        const std::optional<QDateTime> none;
        const std::optional<QString> said(QStringLiteral("Walks lift you"));
        QTest::newRow("active") << "active" << none << said << true;
        QTest::newRow("snoozed, snooze passed")
            << "snoozed" << std::optional(kNow.addSecs(-1)) << said << true;
        QTest::newRow("snoozed, snooze to come")
            << "snoozed" << std::optional(kNow.addDays(2)) << said << false;
        QTest::newRow("snoozed without a date") << "snoozed" << none << said << false;
        // The snooze must lie strictly in the past: one second before kNow shows the insight
        // again, kNow itself does not. A snoozed insight without a date stays hidden.
        QTest::newRow("snoozed until exactly now") << "snoozed" << std::optional(kNow) << said << false;
        QTest::newRow("dismissed") << "dismissed" << none << said << false;
        QTest::newRow("another status") << "Active" << none << said << false;
        QTest::newRow("no headline") << "active" << none << std::optional<QString>() << false;
        // What counts is whether a headline is there, not what it says: an empty or blank one is
        // shown, an absent one is not.
        QTest::newRow("empty headline counts as one")
            << "active" << none << std::optional(QString("")) << true;
        QTest::newRow("blank headline counts as one")
            << "active" << none << std::optional(QStringLiteral(" \n")) << true;
        QTest::newRow("a megabyte headline")
            << "active" << none << std::optional(QString(1 << 20, QLatin1Char('w'))) << true;
        QTest::newRow("a megabyte headline, dismissed")
            << "dismissed" << none << std::optional(QString(1 << 20, QLatin1Char('w'))) << false;
    }

    void visibleInsights()
    {
        QFETCH(QString, status);
        QFETCH(std::optional<QDateTime>, snoozedUntil);
        QFETCH(std::optional<QString>, headline);
        QFETCH(bool, shown);
        JournalStoreFixture fixture;
        Insight* insight = addInsight(fixture.context(), {}, status);
        insight->setHeadline(headline);
        insight->setSnoozedUntil(snoozedUntil);
        QCOMPARE(InsightsSpace::visibleInsights({insight}, kNow).size(), shown ? 1 : 0);
        // Choosing leaves the record alone. An insight whose snooze has passed is shown while its
        // raw status still reads "snoozed".
        QCOMPARE(insight->statusRaw(), status);
        // The same as read back from the store, where a long headline waits until it is read.
        const QList<Insight*> stored = fixture.saveAndReopen().fetch<Insight>();
        // The choice is made before the test reads any stored headline, so it has to work on
        // insights as fetched. The full text is compared afterwards, to show that nothing was cut.
        QCOMPARE(InsightsSpace::visibleInsights(stored, kNow).size(), shown ? 1 : 0);
        QCOMPARE(stored.value(0)->headline(), headline);
    }

    void insightsByRank()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        // Ranks: 2, 2 (in query order), -2 (no difference, two votes), 3.5 (a fall counts by size),
        // 0.5 (a difference of 1.5 less one vote).
        QList<Insight*> insights{
            addInsight(context, "first two"), addInsight(context, "second two", "active", 3, 1),
            addInsight(context, "flat", "active", 6, 6), addInsight(context, "fall", "active", 2, 5.5),
            addInsight(context, "voted", "active", 6.5, 5)};
        insights[2]->setNotUsefulCount(2);
        insights[4]->setNotUsefulCount(1);
        // The votes are taken off the size of the difference without stopping at zero: 0 - 2 = -2.
        // That puts the insight below "voted", which has 1.5 - 1 = 0.5.
        QCOMPARE(InsightsSpace::rank(*insights[2]), -2.0);
        // Highest rank first. The two insights of rank 2 keep the order they came in, so the sort
        // has to be a stable one.
        QCOMPARE(headlines(InsightsSpace::visibleInsights(insights, kNow)),
                 (QStringList{"fall", "first two", "second two", "voted", "flat"}));
    }

    void differenceText_data()
    {
        QTest::addColumn<double>("avgWith");
        QTest::addColumn<double>("avgWithout");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rises");
        QTest::newRow("no difference") << 6.0 << 6.0 << "+0.0" << true;
        // 7.25 - 5 is exactly 2.25, a true tie in binary. The text rounds it away from zero to
        // 2.3, where rounding to even would give 2.2.
        QTest::newRow("above") << 7.25 << 5.0 << "+2.3" << true;
        QTest::newRow("below") << 4.0 << 5.5 << "-1.5" << false;
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("an infinite average") << infinity << 5.0 << "\u2013" << true;
        // Infinity less infinity is NaN, for which comparisons such as "less than zero" are false.
        // The text becomes a dash, and the difference counts as rising.
        QTest::newRow("two infinities") << infinity << infinity << "\u2013" << true;
        // The difference, 2e300, is still a finite double, so a test for infinity alone would not
        // catch it. Averages this far off the scale give the dash as well.
        QTest::newRow("far off the scale") << 1e300 << -1e300 << "\u2013" << true;
    }

    void differenceText()
    {
        QFETCH(double, avgWith);
        QFETCH(double, avgWithout);
        QFETCH(QString, text);
        QFETCH(bool, rises);
        JournalStoreFixture fixture;
        Insight* insight = addInsight(fixture.context(), "x", "active", avgWith, avgWithout);
        QCOMPARE(InsightsSpace::differenceText(*insight), text);
        QCOMPARE(InsightsSpace::differenceRises(*insight), rises);
        // Ranked by a number, never by a NaN that would leave the order undefined.
        QVERIFY(std::isfinite(InsightsSpace::rank(*insight)));
    }

    void panelTexts()
    {
        JournalStoreFixture fixture;
        Insight* insight = addInsight(fixture.context(), "x", "active", 6.96, 0);
        insight->setScoreTypeRaw(QStringLiteral("stress"));
        QCOMPARE(InsightsSpace::dimensionCaption(*insight), QStringLiteral("STRESS"));
        // "sleep" is no score type the caption knows, so the caption is empty rather than the raw
        // text in capitals.
        insight->setScoreTypeRaw(QStringLiteral("sleep"));
        QCOMPARE(InsightsSpace::dimensionCaption(*insight), QString());
        QCOMPARE(InsightsSpace::averageText(insight->avgWith()), QStringLiteral("7.0"));
        QCOMPARE(InsightsSpace::averageText(insight->avgWithout()), QStringLiteral("0.0"));
        QCOMPARE(InsightsSpace::averageText(10), QStringLiteral("10.0"));
        // Both ends of the 0 to 10 scale print as numbers, as the lines above show with 0.0 and
        // 10.0. Values outside it become a dash, even when they miss by just a half.
        for (const double offScale : {-0.5, 10.5, 1e300, std::numeric_limits<double>::infinity()})
            QCOMPARE(InsightsSpace::averageText(offScale), QStringLiteral("\u2013"));
        QCOMPARE(InsightsSpace::sampleCaption(1), QStringLiteral("// 1 sessions"));
        QCOMPARE(InsightsSpace::windowCaption(1), QStringLiteral("// last 30 days \u00B7 1 entries"));
    }

    void seriesTakesEachScoredEntry()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        QList<Entry*> entries;
        // Energy per entry: proposed 4 (a second energy score after it does not count); confirmed 9
        // over proposed 2; none (only stress, and a dimension in other letter case); confirmed 0 over 8;
        // then scores off the 0 to 10 scale, which count as none.
        using Scored = std::tuple<const char*, qint64, std::optional<qint64>>;
        // The first energy score of an entry decides, and a confirmed value stands over the
        // proposed one even when it is 0 or off the scale. So 1000000000 over 5 gives none, not 5,
        // and -1 followed by 3 gives none, not 3.
        const QList<QList<Scored>> days{{{"energy", 4, {}}, {"energy", 7, {}}},
                                        {{"stress", 5, {}}, {"energy", 2, 9}},
                                        {{"stress", 5, {}}, {"Energy", 6, {}}},
                                        {{"energy", 8, 0}},
                                        {{"energy", 5, 1000000000}},
                                        {{"energy", std::numeric_limits<qint64>::max(), {}}},
                                        {{"energy", -1, {}}, {"energy", 3, {}}}};
        for (const QList<Scored>& day : days) {
            auto* entry = new Entry;
            context.insert(entry);
            for (const auto& [dimension, proposed, confirmed] : day) {
                auto* score = new Score;
                context.insert(score);
                score->setDimensionRaw(QString::fromLatin1(dimension));
                score->setProposedValue(proposed);
                score->setConfirmedValue(confirmed);
                score->setEntry(entry);
            }
            entries << entry;
        }
        // One list per dimension, in the order asked for. Entries without a usable score are left
        // out instead of holding a gap, so seven entries give three energy values, and a dimension
        // nobody scored gives an empty list.
        QCOMPARE(InsightsSpace::series(entries, {ScoreDimension::Energy, ScoreDimension::Clarity}),
                 (QList<QList<qint64>>{{4, 9, 0}, {}}));
    }

    void habitTodoTitle_data()
    {
        QTest::addColumn<std::optional<QString>>("action");
        QTest::addColumn<std::optional<QString>>("headline");
        QTest::addColumn<QString>("title");
        const std::optional<QString> none;
        const std::optional<QString> headline(QStringLiteral("Walks lift you"));
        // The title is the first text with something other than white space in it: the action,
        // then the headline, then the fixed "New habit".
        QTest::newRow("action") << std::optional<QString>("Walk") << headline << "Walk";
        QTest::newRow("blank action") << std::optional<QString>("  ") << headline << "Walks lift you";
        QTest::newRow("no action") << none << headline << "Walks lift you";
        QTest::newRow("neither") << none << none << "New habit";
        // An empty action would save a to-do without a title: the next text titles it instead.
        QTest::newRow("empty action") << std::optional<QString>("") << headline << "Walks lift you";
        QTest::newRow("blank both") << std::optional<QString>("") << std::optional<QString>(" ")
                                    << "New habit";
    }

    void habitTodoTitle()
    {
        QFETCH(std::optional<QString>, action);
        QFETCH(std::optional<QString>, headline);
        QFETCH(QString, title);
        JournalStoreFixture fixture;
        Insight* insight = addInsight(fixture.context(), {});
        insight->setAction(action);
        insight->setHeadline(headline);
        // The to-do comes back outside any context, so the caller owns it; the unique_ptr frees it
        // here because the test does not insert it.
        std::unique_ptr<TodoItem> todo(InsightsSpace::habitTodoFrom(*insight, {}, kNow));
        QCOMPARE(todo->title(), title);
    }

    void habitTodoLinksAndOrders_data()
    {
        QTest::addColumn<QList<double>>("orders");
        QTest::addColumn<qint64>("perWeek");
        QTest::addColumn<double>("sortOrder");
        QTest::addColumn<std::optional<qint64>>("weeklyTarget");
        QTest::newRow("empty store, no suggestion")
            << QList<double>{} << qint64(0) << 1.0 << std::optional<qint64>();
        // The new to-do goes after the largest order, wherever that stands in the list: 12.5 + 1 =
        // 13.5. A suggestion of zero or less, as in the other rows, leaves the weekly target
        // unset.
        QTest::newRow("after the largest, three a week")
            << QList<double>{4, 12.5, 2} << qint64(3) << 13.5 << std::optional<qint64>(3);
        QTest::newRow("every order negative")
            << QList<double>{-5, -2} << qint64(-1) << -1.0 << std::optional<qint64>();
    }

    void habitTodoLinksAndOrders()
    {
        QFETCH(QList<double>, orders);
        QFETCH(qint64, perWeek);
        QFETCH(double, sortOrder);
        QFETCH(std::optional<qint64>, weeklyTarget);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        QList<TodoItem*> todos;
        for (double order : orders) {
            todos << new TodoItem(QUuid::createUuid(), "t", TodoSource::Typed, kNow, kNow, order);
            context.insert(todos.last());
        }
        Insight* insight = addInsight(context, "Walks lift you");
        insight->setSuggestedPerWeek(perWeek);
        std::unique_ptr<TodoItem> todo(InsightsSpace::habitTodoFrom(*insight, todos, kNow));
        QCOMPARE(todo->sortOrder(), sortOrder);
        QCOMPARE(todo->weeklyTarget(), weeklyTarget);
        QCOMPARE(todo->insightID(), std::optional<QUuid>(insight->id()));
        QCOMPARE(todo->sourceRaw(), QStringLiteral("insight"));
        // The day is cut to midnight while createdAt keeps the full time, so the two differ by
        // 14:30:05 for the same clock.
        QCOMPARE(todo->day(), kNow.date().startOfDay());
        QCOMPARE(todo->createdAt(), kNow);
        QVERIFY(!todo->id().isNull());
        // Building the to-do stores nothing. It has an id and a link to the insight, but hasTodo
        // stays false for the list passed in until the caller adds it.
        QVERIFY(!todo->context());
        QVERIFY(!InsightsSpace::hasTodo(*insight, todos));
    }
};

QTEST_MAIN(TestInsightsSpaceLogic)
#include "TestInsightsSpaceLogic.moc"
