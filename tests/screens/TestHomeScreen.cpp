#include "kit/HUDLabel.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "screens/BriefPanel.h"
#include "screens/CommandCentreView.h"
#include "screens/TaskQueuePanel.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/screens/ScreenPicture.h"

#include <QAbstractButton>
#include <QtTest>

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

void settle()
{
    QTest::qWait(QGuiApplication::platformName() == QLatin1String("offscreen") ? 50 : 600);
}

} // namespace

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
