#include "kit/HUDLabel.h"
#include "model/DayRecord.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "screens/BriefPanel.h"
#include "screens/CommandCentreView.h"
#include "screens/TaskQueuePanel.h"
#include "screens/ThisMorningPanel.h"
#include "screens/logic/HomeStatistics.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/screens/ScreenPicture.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <algorithm>

namespace {

CommandCentreView* home(MacRootView& root)
{
    return qobject_cast<CommandCentreView*>(root.spaceContent());
}

// Fills today's queue up to `count` to-dos.
void fillToday(store::Context& context, int count)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today = startOfLocalDay(now);
    int have = 0;
    for (TodoItem* todo : context.fetch<TodoItem>())
        have += todo->day() == today ? 1 : 0;
    for (int i = have; i < count; ++i) {
        auto* todo = new TodoItem(QUuid::createUuid(), QStringLiteral("Errand %1").arg(i + 1),
                                  TodoSource::Typed, now, now, 100 + i);
        context.insert(todo);
    }
    context.save();
}

// The rows are made anew after each change: a click waits for the new ones to be laid out, then lands
// where the row shows.
TaskRow& laidOutRow(TaskQueuePanel& queue, int index)
{
    QCoreApplication::processEvents();
    return *queue.rows()[index];
}

void clickRow(TaskQueuePanel& queue, int index)
{
    TaskRow& row = laidOutRow(queue, index);
    // On the title, well away from the done dot.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(60, row.height() / 2));
}

void clickDot(TaskQueuePanel& queue, int index)
{
    QAbstractButton* dot = laidOutRow(queue, index).doneDot();
    QTest::mouseClick(dot, Qt::LeftButton, {}, dot->rect().center());
}

// A seeded journal of `days` ending today, without the window around the space.
void seed(store::Context& context, int days)
{
    SeedOptions options;
    options.seed = 7;
    options.days = days;
    JournalSeeder::seed(context, options);
}

Entry* newestByDay(store::Context& context)
{
    return context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false)).value(0);
}

// How many records of T a fetch had to make: those the context no longer had in memory.
template <typename T> int madeByFetch(store::Context& context)
{
    const int before = context.registeredCount();
    context.fetch<T>();
    return context.registeredCount() - before;
}

// What a change to the journal does before the event loop turns; none is saved.
enum class JournalChange { LaterEntry, EntryOnTheNewestDay, OldestMovedLater, NewestRemoved, NewestRetitled };

void change(store::Context& context, JournalChange kind)
{
    Entry* newest = newestByDay(context);
    switch (kind) {
    case JournalChange::LaterEntry:
    case JournalChange::EntryOnTheNewestDay: {
        auto* entry = new Entry;
        entry->setId(QUuid::createUuid());
        entry->setTitle(QStringLiteral("Written late"));
        entry->setDay(kind == JournalChange::LaterEntry ? newest->day().addSecs(60) : newest->day());
        context.insert(entry);
        break;
    }
    case JournalChange::OldestMovedLater:
        context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day")))
            .first()
            ->setDay(newest->day().addDays(1));
        break;
    case JournalChange::NewestRemoved:
        context.remove(newest);
        break;
    case JournalChange::NewestRetitled:
        newest->setTitle(QStringLiteral("Renamed"));
        break;
    }
}

void settle()
{
    QTest::qWait(QGuiApplication::platformName() == QLatin1String("offscreen") ? 50 : 600);
}

} // namespace

Q_DECLARE_METATYPE(JournalChange)

// The Home space in the real window over a seeded journal: the queue's clicks and numbering, the brief
// panel following the selection, and its pictures, offscreen and under Xvfb (test_HomeScreen_xvfb).
class TestHomeScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        qputenv("QUORVEL_REDUCE_MOTION", "1");
    }

    void rowSelectsDotToggles()
    {
        RootWindowFixture fixture;
        fillToday(fixture.context(), 11);
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        QCOMPARE(fixture.state.space(), MacSpace::home);
        CommandCentreView* view = home(*root);
        QVERIFY(view);
        TaskQueuePanel* queue = view->taskQueue();
        QCOMPARE(queue->rows().size(), 11);
        QCOMPARE(queue->header()->meta(), QStringLiteral("// today · 11"));
        QCOMPARE(queue->rows()[0]->number(), QStringLiteral("01"));
        QCOMPARE(queue->rows()[8]->number(), QStringLiteral("09"));
        QCOMPARE(queue->rows()[9]->number(), QStringLiteral("10"));

        // A click on the row only selects; the brief panel follows.
        const QUuid second = queue->rows()[1]->data().id;
        const bool secondDone = queue->rows()[1]->data().done;
        clickRow(*queue, 1);
        QCOMPARE(view->selectedTodo()->id(), second);
        QCOMPARE(view->briefPanel()->todo()->id(), second);
        QVERIFY(laidOutRow(*queue, 1).data().selected);
        QCOMPARE(laidOutRow(*queue, 1).data().done, secondDone);

        // A click on a dot only toggles: the selection stays where it was.
        const QUuid third = queue->rows()[2]->data().id;
        const bool wasDone = queue->rows()[2]->data().done;
        QCOMPARE(queue->rows()[2]->doneDot()->toolTip(),
                 wasDone ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done"));
        clickDot(*queue, 2);
        QTRY_COMPARE(queue->rows()[2]->data().done, !wasDone);
        QCOMPARE(queue->rows()[2]->data().id, third);
        QCOMPARE(queue->rows()[2]->doneDot()->toolTip(),
                 wasDone ? QStringLiteral("Mark as done") : QStringLiteral("Mark as not done"));
        QCOMPARE(view->selectedTodo()->id(), second);
        QVERIFY(!fixture.context().hasChanges());

        // Ticking the selected one keeps it selected, in place.
        clickDot(*queue, 1);
        QTRY_COMPARE(queue->rows()[1]->data().done, !secondDone);
        QCOMPARE(view->selectedTodo()->id(), second);
        QCOMPARE(view->briefPanel()->todo()->id(), second);
    }

    void queueKeepsItsPlace_data()
    {
        QTest::addColumn<bool>("tick"); // else a click on the row
        QTest::newRow("a row picked far down") << false;
        QTest::newRow("a row ticked far down") << true;
    }

    // The list stays where the person scrolled it after a pick or a tick, the row acted on in view.
    void queueKeepsItsPlace()
    {
        QFETCH(bool, tick);
        RootWindowFixture fixture;
        fillToday(fixture.context(), 24);
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        CommandCentreView* view = home(*root);
        QVERIFY(view);
        TaskQueuePanel* queue = view->taskQueue();
        QScrollBar* bar = queue->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        settle();
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();
        const int last = int(queue->rows().size()) - 1;
        const QUuid id = queue->rows()[last]->data().id;
        const bool done = queue->rows()[last]->data().done;
        if (tick) {
            clickDot(*queue, last);
            QTRY_COMPARE(laidOutRow(*queue, last).data().done, !done);
        } else {
            clickRow(*queue, last);
            QTRY_VERIFY(laidOutRow(*queue, last).data().selected);
        }
        settle();
        QCOMPARE(bar->value(), scrolled);
        TaskRow& row = laidOutRow(*queue, last);
        QCOMPARE(row.data().id, id);
        const QRect shown(row.mapTo(queue->scrollArea()->viewport(), QPoint()), row.size());
        QVERIFY(queue->scrollArea()->viewport()->rect().contains(shown));
    }

    void pictures()
    {
        RootWindowFixture fixture;
        fillToday(fixture.context(), 6);
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        CommandCentreView* view = home(*root);
        QVERIFY(view);
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("home")).isNull());

        clickRow(*view->taskQueue(), 2);
        const bool firstDone = view->taskQueue()->rows()[0]->data().done;
        clickDot(*view->taskQueue(), 0);
        QTRY_COMPARE(view->taskQueue()->rows()[0]->data().done, !firstDone);
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("home-selected")).isNull());
    }

    // The entries, closed days and past to-dos are read, not kept: once trimmed, only the newest entry
    // and the to-dos of today and later stay.
    void releasesTheJournalButTheNewestEntryAndTheQueue()
    {
        JournalStoreFixture store;
        store::Context& context = store.context();
        seed(context, 120);
        MacAppState state;
        CommandCentreView view(context, state);
        Entry* newest = newestByDay(context);
        QVERIFY(newest);
        QCOMPARE(view.morningPanel()->entry(), newest);
        const int entries = int(context.fetch<Entry>().size());
        const int closedDays = int(context.fetch<DayRecord>().size());
        QVERIFY(closedDays > 0);
        const QList<TodoItem*> todos = context.fetch<TodoItem>();
        const QDateTime today = startOfLocalDay(QDateTime::currentDateTime());
        const int fromToday = int(std::count_if(todos.begin(), todos.end(),
                                                [&](const TodoItem* todo) { return todo->day() >= today; }));
        QVERIFY(fromToday > 0 && fromToday < todos.size());
        const QList<TodoItem*> queue = view.todayTodos();
        QVERIFY(!queue.isEmpty());

        context.trim();
        QCOMPARE(madeByFetch<Entry>(context), entries - 1);
        QCOMPARE(madeByFetch<DayRecord>(context), closedDays);
        QCOMPARE(madeByFetch<TodoItem>(context), int(todos.size()) - fromToday);
        QCOMPARE(view.todayTodos(), queue);
        // The one kept is the same object the panels were handed.
        QCOMPARE(newestByDay(context), newest);
        QCOMPARE(view.morningPanel()->entry(), newest);
    }

    void newestEntryFollowsTheJournal_data()
    {
        QTest::addColumn<JournalChange>("change");
        QTest::newRow("a later entry inserted") << JournalChange::LaterEntry;
        QTest::newRow("an entry of the newest's day inserted: the earlier one stays")
            << JournalChange::EntryOnTheNewestDay;
        QTest::newRow("the oldest entry moved past the newest") << JournalChange::OldestMovedLater;
        QTest::newRow("the newest removed") << JournalChange::NewestRemoved;
        QTest::newRow("the newest retitled") << JournalChange::NewestRetitled;
    }

    void newestEntryFollowsTheJournal()
    {
        QFETCH(JournalChange, change);
        JournalStoreFixture store;
        store::Context& context = store.context();
        seed(context, 30);
        MacAppState state;
        CommandCentreView view(context, state);
        // What the space holds must outlast a trim, and what it does not hold must not be needed.
        context.trim();

        ::change(context, change);
        QCoreApplication::processEvents();
        Entry* expected = newestByDay(context);
        QVERIFY(expected);
        QCOMPARE(view.morningPanel()->entry(), expected);
        QCOMPARE(view.briefPanel()->entry(), expected);
        QCOMPARE(view.greetingSubtitle(), HomeStatistics::greetingSubtitle(view.stats(), expected->title()));
    }

    void emptyJournalPicture()
    {
        JournalStoreFixture store;
        MacAppState state;
        auto* view = new CommandCentreView(store.context(), state);
        auto window = ScreenPicture::stage(view, QSize(1360, 700), 24);
        QVERIFY(window);
        QCOMPARE(view->taskQueue()->rows().size(), 0);
        QCOMPARE(view->taskQueue()->header()->meta(), QStringLiteral("// today · 0"));
        QVERIFY(!view->briefPanel()->todo());
        QCOMPARE(view->greetingSubtitle(), QStringLiteral("Day 1  ·  0-day streak"));
        settle();
        QVERIFY(!ScreenPicture::save(*window, QStringLiteral("home-empty")).isNull());
    }
};

QTEST_MAIN(TestHomeScreen)
#include "TestHomeScreen.moc"
