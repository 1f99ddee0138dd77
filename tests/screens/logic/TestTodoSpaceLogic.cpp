/*
 * Checks the rules that choose, order, count and style the to-dos of today, the coming days and
 * the last seven days. Rows describe to-dos as short texts, which makeTodos turns into records in
 * a fixture's context; the functions under test then work on the plain lists it returns. Days are
 * offsets from the current local day, so the tables hold on whatever date they run. Owners come
 * from the first letter of a title through ownerByTitle, which todayList receives as a function.
 */
#include "model/Entity.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "screens/logic/TodoSpace.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QTest>

using TodoSpace::Tone;

Q_DECLARE_METATYPE(TodoSpace::Tone)
Q_DECLARE_METATYPE(ProjectColor)

namespace {

QDateTime today()
{
    // Callers convert this with toLocalTime() before taking its date, so that they get the local
    // calendar day whichever time zone the value is held in.
    return startOfLocalDay(QDateTime::currentDateTime());
}

QDateTime dayFromToday(int offset)
{
    // Days are added to the date, not as 24 hours to the time, so a clock change in between can't
    // shift the result off the start of a day.
    return today().toLocalTime().date().addDays(offset).startOfDay();
}

// To-dos written "title day [done]", in query order with sortOrder 1, 2, … The title's first letter
// is its owner: c (claude), a (assist), anything else you. `day` counts from today; "done" completes
// the to-do now.
QList<TodoItem*> makeTodos(store::Context& context, const QStringList& lines)
{
    QList<TodoItem*> todos;
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // The offset is the second word, so each line needs at least two; a missing one would
        // index past the end of `parts`.
        const QDateTime day = dayFromToday(parts[1].toInt());
        // The list's size before the append gives the order: the first to-do gets 1, the second 2.
        auto* todo = new TodoItem(QUuid::createUuid(), parts[0], TodoSource::Typed, day, day,
                                  double(todos.size() + 1));
        if (parts.size() > 2 && parts[2] == QLatin1String("done"))
            todo->setCompletedAt(QDateTime::currentDateTime());
        context.insert(todo);
        todos.append(todo);
    }
    return todos;
}

TaskOwner ownerByTitle(const TodoItem& todo)
{
    // Any other first letter falls through to you, so "open" and "old" in the bar tests belong to
    // you as well.
    return todo.title().startsWith(QLatin1Char('c'))   ? TaskOwner::claude
           : todo.title().startsWith(QLatin1Char('a')) ? TaskOwner::assist
                                                       : TaskOwner::you;
}

QStringList titles(const QList<TodoItem*>& todos)
{
    // Keeps the order of the list, so comparing titles checks the sorting as well as the choice of
    // to-dos.
    QStringList list;
    for (const TodoItem* todo : todos)
        list.append(todo->title());
    return list;
}

std::optional<TaskOwner> filterNamed(const QString& name)
{
    // Text that names no owner must give an empty optional, which todayList and emptyTodayText
    // take as the All filter.
    return TaskOwner::fromRawValue(name);
}

} // namespace

// What the To-do space lists and how it draws each row, status and bar.
class TestTodoSpaceLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // Dates and times follow the locale: these read as a British one writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void todayTable_data()
    {
        QTest::addColumn<QStringList>("todos");
        QTest::addColumn<QString>("filter"); // an owner's raw value; empty for All
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("empty");

        // a3 is yesterday's and a4 tomorrow's, so five remain for today. Of those y1 and a2 are
        // done, which gives 2 of 5.
        const QStringList day{"c1 0", "a1 0", "y1 0 done", "a2 0 done", "a3 -1", "a4 1", "c2 0"};
        QTest::newRow("all of today in sortOrder, done ones included")
            << day << "" << QStringList{"c1", "a1", "y1", "a2", "c2"} << "// 2 of 5 done"
            << "Nothing for today yet.";
        // The count covers the filtered list, not the day: only a1 and a2 are left, and a2 is
        // done.
        QTest::newRow("assist: its own list, counted on its own")
            << day << "ASSIST" << QStringList{"a1", "a2"} << "// 1 of 2 done"
            << "No assist tasks today.";
        QTest::newRow("you: a done one keeps its owner")
            << day << "YOU" << QStringList{"y1"} << "// 1 of 1 done"
            << "No you tasks today.";
        // Assist has to-dos, but on other days. The empty text names the filter's owner although
        // c1 is listed under All.
        QTest::newRow("no assist to-do today")
            << QStringList{"c1 0", "a1 -1", "a2 2"} << "ASSIST" << QStringList{} << "// 0 of 0 done"
            << "No assist tasks today.";
        QTest::newRow("an open to-do of an earlier day is not today's")
            << QStringList{"y1 -1", "y2 -3"} << "" << QStringList{} << "// 0 of 0 done"
            << "Nothing for today yet.";
    }

    void todayTable()
    {
        QFETCH(QStringList, todos);
        QFETCH(QString, filter);
        QFETCH(QStringList, listed);
        JournalStoreFixture store;
        const QList<TodoItem*> all = makeTodos(store.context(), todos);
        // An open to-do of an earlier day doesn't slip into today by itself; its `day` has to be
        // changed first.
        const QList<TodoItem*> list = TodoSpace::todayList(all, today(), filterNamed(filter), ownerByTitle);
        QCOMPARE(titles(list), listed);
        // QTEST compares with the named column of the current row, which is why "meta" and "empty"
        // are not fetched above.
        QTEST(TodoSpace::todayMeta(list), "meta");
        QTEST(TodoSpace::emptyTodayText(filterNamed(filter)), "empty");
        // Rows number from 01 within the list shown.
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(TodoSpace::tableRow(i + 1, *list[i], ownerByTitle(*list[i])).number,
                     QStringLiteral("0%1").arg(i + 1));
    }

    void upcoming_data()
    {
        QTest::addColumn<QStringList>("todos");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("meta");

        // By day the order is y3, y5, y2, y7, y6, y9, y8, then y4 on day 8 and y1 on day 9. The
        // last two are cut from the rows but still counted.
        QTest::newRow("nine ahead: the seven earliest by day, all nine counted")
            << QStringList{"y1 9", "y2 3", "y3 1", "y4 8", "y5 2", "y6 5", "y7 4", "y8 7", "y9 6"}
            << QStringList{"y3", "y5", "y2", "y7", "y6", "y9", "y8"} << "// 9";
        // Day 1 has y2 and y7, day 2 has y1 and y6. Within a day the smaller sortOrder comes
        // first, and y3 is left out because it is done.
        QTest::newRow("one day's keep sortOrder; done, today's and earlier ones never")
            << QStringList{"y1 2", "y2 1", "y3 2 done", "y4 0", "y5 -2", "y6 2", "y7 1"}
            << QStringList{"y2", "y7", "y1", "y6"} << "// 4";
        QTest::newRow("nothing ahead")
            << QStringList{"y1 0", "y2 -1", "y3 1 done"} << QStringList{} << "// 0";
    }

    void upcoming()
    {
        QFETCH(QStringList, todos);
        JournalStoreFixture store;
        const QList<TodoItem*> list = TodoSpace::upcomingList(makeTodos(store.context(), todos), today());
        // upcomingList returns the full list and the caller cuts it, so the figure below must come
        // from the uncut size. A list shorter than the limit passes through mid() whole.
        QTEST(titles(list.mid(0, TodoSpace::kUpcomingShown)), "shown");
        QTEST(TodoSpace::upcomingMeta(list.size()), "meta");
    }

    void addedAndSortedToDos_data()
    {
        QTest::addColumn<QStringList>("todos");
        QTest::addColumn<QList<double>>("sortOrders"); // replace 1, 2, … in order
        QTest::addColumn<double>("next");
        QTest::addColumn<QStringList>("sent"); // to the owner sorting

        // The orders 40 and 50 belong to other days and don't count, so today's numbering starts
        // at 1.
        QTest::newRow("nothing today: 1")
            << QStringList{"y1 -1", "y2 1"} << QList<double>{40, 50} << 1.0 << QStringList{"y2"};
        // Today holds 7.5 and 3, so the next is 8.5; 99 and 120 are on other days. Sorting gets
        // open to-dos of today or later, which drops c1 as done and y4 as past.
        QTest::newRow("one above today's largest, done and any owner included")
            << QStringList{"c1 0 done", "y2 0", "a3 1", "y4 -1"} << QList<double>{7.5, 3, 99, 120} << 8.5
            << QStringList{"y2", "a3"};
        // The largest order is -2, so the next is -1. A search for the maximum that began at 0
        // would wrongly give 1.
        QTest::newRow("negative orders")
            << QStringList{"y1 0", "y2 0"} << QList<double>{-4, -2} << -1.0 << QStringList{"y1", "y2"};
    }

    void addedAndSortedToDos()
    {
        QFETCH(QStringList, todos);
        QFETCH(QList<double>, sortOrders);
        JournalStoreFixture store;
        const QList<TodoItem*> all = makeTodos(store.context(), todos);
        // Replaces the orders makeTodos gave, by position, so a row needs as many orders as
        // to-dos.
        for (int i = 0; i < all.size(); ++i)
            all[i]->setSortOrder(sortOrders[i]);
        QTEST(TodoSpace::nextTodaySortOrder(all, today()), "next");
        QTEST(titles(TodoSpace::classifyInput(all, today())), "sent");
    }

    void statusCell_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("carried");
        QTest::addColumn<bool>("hasBrief");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<bool>("opensBrief");

        // Done is decided before the owner: even with a brief at hand the cell offers no button.
        QTest::newRow("done assistant's: no button")
            << "CLAUDE" << true << 0 << true << "Done" << Tone::cyan << false;
        // Done also hides the carried count.
        QTest::newRow("done and carried") << "YOU" << true << 3 << false << "Done" << Tone::cyan << false;
        QTest::newRow("you, not carried") << "YOU" << false << 0 << false << "Open" << Tone::ink3 << false;
        // Only your own open to-dos show how often they were carried over.
        QTest::newRow("you, carried twice")
            << "YOU" << false << 2 << false << "Carried ×2" << Tone::accent << false;
        QTest::newRow("claude without a brief")
            << "CLAUDE" << false << 0 << false << "Brief" << Tone::ink2 << true;
        // A cached brief changes the text and the tone; the cell opens the brief with or without
        // one.
        QTest::newRow("assist with a cached brief")
            << "ASSIST" << false << 0 << true << "Brief ready" << Tone::cyan << true;
        // For an assistant the brief comes before the carried count, so the 4 isn't shown.
        QTest::newRow("carried claude still has its brief")
            << "CLAUDE" << false << 4 << false << "Brief" << Tone::ink2 << true;
    }

    void statusCell()
    {
        QFETCH(QString, owner);
        QFETCH(bool, done);
        QFETCH(int, carried);
        QFETCH(bool, hasBrief);
        // This to-do is not inserted in a context: the cell depends only on the to-do, its owner
        // and the brief flag.
        TodoItem todo(QUuid::createUuid(), QStringLiteral("t"), TodoSource::Typed, today(), today(), 1);
        todo.setCarriedOverCount(carried);
        if (done)
            todo.setCompletedAt(QDateTime::currentDateTime());
        // The optional is dereferenced unchecked, so the owner column must hold a valid raw value.
        const TodoSpace::StatusCell cell =
            TodoSpace::statusCell(todo, *TaskOwner::fromRawValue(owner), hasBrief);
        QTEST(cell.text, "text");
        QTEST(cell.tone, "tone");
        QTEST(cell.opensBrief, "opensBrief");
    }

    void tableRow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("project"); // "name/colorKey"; "-" for no key; empty for no project
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<QString>("projectName"); // "—" when none
        QTest::addColumn<ProjectColor>("color");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<Tone>("tagTone");

        // Odd rows are clear and even ones tinted, and numbers below 10 are padded to two digits.
        QTest::newRow("row 9 clear, no project")
            << 9 << "CLAUDE"
            << ""
            << "09" << false << "—" << ProjectColor::White << "[CLAUDE]" << Tone::cyan;
        QTest::newRow("row 10 tinted, older key violet is purple")
            << 10 << "ASSIST"
            << "Garden/violet"
            << "10" << true << "Garden" << ProjectColor::Purple << "[ASSIST]" << Tone::cyan;
        QTest::newRow("a project without a key is white, you in amber")
            << 11 << "YOU"
            << "Flat/-"
            << "11" << false << "Flat" << ProjectColor::White << "[YOU]" << Tone::amber;
        QTest::newRow("an unknown key is white")
            << 2 << "YOU"
            << "Flat/mauve"
            << "02" << true << "Flat" << ProjectColor::White << "[YOU]" << Tone::amber;
    }

    void tableRow()
    {
        QFETCH(int, index);
        QFETCH(QString, owner);
        QFETCH(QString, project);
        JournalStoreFixture store;
        auto* todo = new TodoItem(QUuid::createUuid(), QStringLiteral("Plant bulbs"), TodoSource::Typed,
                                  today(), today(), 1);
        store.context().insert(todo);
        // An empty column leaves the to-do without a project, which is a different case from a
        // project without a colour key.
        if (!project.isEmpty()) {
            auto* entity = new Entity;
            // A project text needs its slash, since parts[1] is read without a check.
            const QStringList parts = project.split(QLatin1Char('/'));
            entity->setName(parts[0]);
            // The dash leaves the key unset. Passing it on would test an unknown key, which the
            // mauve row already does.
            if (parts[1] != QLatin1String("-"))
                entity->setColorKey(parts[1]);
            store.context().insert(entity);
            todo->setProject(entity);
        }
        const TodoSpace::TableRow row = TodoSpace::tableRow(index, *todo, *TaskOwner::fromRawValue(owner));
        QTEST(row.number, "number");
        QTEST(row.tinted, "tinted");
        // A missing name is an empty optional; the dash is put in here so that both cases fit one
        // text column.
        QTEST(row.projectName.value_or(QStringLiteral("—")), "projectName");
        QTEST(row.projectColor, "color");
        QTEST(row.tag, "tag");
        QTEST(row.tagTone, "tagTone");
        QCOMPARE(row.title, QStringLiteral("Plant bulbs"));
    }

    void weekBars_data()
    {
        QTest::addColumn<QList<int>>("completedDaysAgo"); // one to-do each, completed that many days ago
        QTest::addColumn<int>("atSecond");                // of that local day
        QTest::addColumn<QList<int>>("counts");           // oldest first, today last
        QTest::addColumn<QList<double>>("heights");

        // One in the afternoon, far from both midnights, for the rows where the time of day plays
        // no part.
        const int afternoon = 13 * 3600;
        // A to-do completed n days ago lands at index 6 - n. Heights scale to the busiest day: 4
        // of 4 gives 90, 2 of 4 gives 45, and a day with none keeps a stub of 3.
        QTest::newRow("0, 2 and 4 give 3, 45 and 90")
            << QList<int>{4, 4, 2, 2, 2, 2} << afternoon << QList<int>{0, 0, 2, 0, 4, 0, 0}
            << QList<double>{3, 3, 45, 3, 90, 3, 3};
        QTest::newRow("a busiest day of one is 90 high")
            << QList<int>{6} << afternoon << QList<int>{1, 0, 0, 0, 0, 0, 0}
            << QList<double>{90, 3, 3, 3, 3, 3, 3};
        // With no busiest day there is nothing to divide by, so each bar falls back to its stub.
        QTest::newRow("an empty week: seven stubs")
            << QList<int>{} << afternoon << QList<int>{0, 0, 0, 0, 0, 0, 0}
            << QList<double>{3, 3, 3, 3, 3, 3, 3};
        // 7 days ago would be index -1 and tomorrow index 7, so only today's completion counts.
        QTest::newRow("a week ago and tomorrow are outside")
            << QList<int>{7, -1, 0} << afternoon << QList<int>{0, 0, 0, 0, 0, 0, 1}
            << QList<double>{3, 3, 3, 3, 3, 3, 90};
        // Second 0 of the day six days ago is the first moment inside the window; the same moment
        // a day earlier is outside.
        QTest::newRow("a day's first moment is its own")
            << QList<int>{7, 6, 0} << 0 << QList<int>{1, 0, 0, 0, 0, 0, 1}
            << QList<double>{90, 3, 3, 3, 3, 3, 90};
        // Second 86399 is 23:59:59 of a 24-hour day. Today's last second still counts, though it
        // may lie ahead of the current time.
        QTest::newRow("a day's last moment is its own")
            << QList<int>{7, 6, 0} << 86399 << QList<int>{1, 0, 0, 0, 0, 0, 1}
            << QList<double>{90, 3, 3, 3, 3, 3, 90};
    }

    void weekBars()
    {
        QFETCH(QList<int>, completedDaysAgo);
        QFETCH(int, atSecond);
        JournalStoreFixture store;
        // An open to-do of today sits in each row and must add nothing: bars count completions,
        // not to-dos due.
        QList<TodoItem*> todos = makeTodos(store.context(), {"open 0"});
        for (const int ago : completedDaysAgo) {
            // A to-do of last week: its own day plays no part.
            TodoItem* todo = makeTodos(store.context(), {"old -10"}).first();
            // The sign is turned here, so -1 in a row means tomorrow.
            todo->setCompletedAt(dayFromToday(-ago).addSecs(atSecond));
            todos.append(todo);
        }
        const QList<TodoSpace::WeekBar> bars = TodoSpace::weekBars(todos, today());
        QCOMPARE(bars.size(), 7);
        QList<int> counts;
        QList<double> heights;
        for (const TodoSpace::WeekBar& bar : bars) {
            counts.append(bar.count);
            heights.append(bar.height);
        }
        QTEST(counts, "counts");
        QTEST(heights, "heights");
        QCOMPARE(bars.last().day, today().toLocalTime().date());
        QCOMPARE(bars.first().day, today().toLocalTime().date().addDays(-6));
        for (int i = 0; i < bars.size(); ++i)
            QCOMPARE(bars[i].today, i == 6); // today's bar is solid, also at 0
    }

    void weekdayLettersAreBritishNarrow()
    {
        // Without to-dos there are still seven bars, one for each weekday, so the whole alphabet
        // below is checked on whatever day this runs.
        const QList<TodoSpace::WeekBar> bars = TodoSpace::weekBars({}, today());
        const QString letters = QStringLiteral("MTWTFSS");
        // dayOfWeek() is 1 for Monday, hence the minus 1 into a text that starts with Monday's
        // letter.
        for (const TodoSpace::WeekBar& bar : bars)
            QCOMPARE(bar.weekday, QString(letters[bar.day.dayOfWeek() - 1]));
    }

    void upcomingDay_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("weekday then day") << QDate(2026, 12, 20) << "SUN 20";
        // The day has no leading zero, and the month is not shown.
        QTest::newRow("one digit") << QDate(2027, 1, 4) << "MON 4";
    }

    void upcomingDay()
    {
        QFETCH(QDate, date);
        QTEST(TodoSpace::upcomingDay(date.startOfDay()), "text");
    }
};

QTEST_MAIN(TestTodoSpaceLogic)
#include "TestTodoSpaceLogic.moc"
