/*
 * Boots one window over a seeded store with more than ten thousand to-dos for today and runs all
 * its window tests in it. The store's sort order is the reference: ids or items listed from it are
 * compared with the panels' full lists, then with the rows on screen after a scroll. Space, filter
 * and scroll position live in the shared window, so each test sets the space it needs before
 * looking. One test stands apart and compares a row's computed height with that of a row it builds
 * itself.
 */
#include "features/MacAICache.h"
#include "features/TaskOwner.h"
#include "kit/HUDLabel.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "screens/CommandCentreView.h"
#include "screens/FilterChip.h"
#include "screens/TaskQueuePanel.h"
#include "screens/TaskRow.h"
#include "screens/TodoSpaceView.h"
#include "screens/TodoTableRow.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// Fresh to-dos the seed writes for today, besides those carried over and an idea's first step.
constexpr int kLongDayTodos = 10000;

enum class ScrolledTo { top, middle, bottom };

// Today's to-dos as the store lists them by sort order, with a filter those of one owner.
QList<TodoItem*> todayInOrder(store::Context& context, std::optional<TaskOwner> owner = std::nullopt)
{
    // A to-do belongs to today only if its day equals the local start of day exactly; a later time
    // on the same date would not match.
    const QDateTime today = startOfLocalDay(QDateTime::currentDateTime());
    QList<TodoItem*> list;
    for (TodoItem* todo :
         context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder")))) {
        if (todo->day() == today && (!owner || TaskOwner::of(*todo) == *owner))
            list.append(todo);
    }
    return list;
}

// The bar's maximum is read at the moment of the call, so the list must already have its full
// height, or middle and bottom would land too high.
void scrollTo(QScrollArea& scroll, ScrolledTo where)
{
    QScrollBar* bar = scroll.verticalScrollBar();
    bar->setValue(where == ScrolledTo::top      ? 0
                  : where == ScrolledTo::middle ? bar->maximum() / 2
                                                : bar->maximum());
    // The rows near the new view are made on the next turn.
    QCoreApplication::processEvents();
}

// The made rows of `rows` that the scroll area's view shows, whole or in part, top first.
template <typename Row> QList<Row*> rowsInView(const QList<Row*>& rows, QScrollArea& scroll)
{
    // Places are taken relative to the viewport, where y 0 is the top edge of what shows. Callers
    // take the first entry as the topmost row and the last as the lowest, so the result is sorted
    // by place and does not rely on the order of `rows`.
    QList<Row*> shown;
    for (Row* row : rows) {
        const QRect place(row->mapTo(scroll.viewport(), QPoint()), row->size());
        if (row->isVisible() && place.intersects(scroll.viewport()->rect()))
            shown.append(row);
    }
    std::sort(shown.begin(), shown.end(), [&](Row* a, Row* b) {
        return a->mapTo(scroll.viewport(), QPoint()).y() < b->mapTo(scroll.viewport(), QPoint()).y();
    });
    return shown;
}

// A leading zero does no harm, since toInt reads base ten: "07" gives 7. Text that is not a number
// gives 0, below the first row's 1.
int numberOf(const QString& number)
{
    return number.toInt();
}

} // namespace

// The test tables have a column of this type, which needs it known as a metatype. The macro
// specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(ScrolledTo)

// A day of ten thousand to-dos in the real window: Home's task queue and the To-do space's table show
// every to-do in the store's order, numbered, wherever the person scrolls, while only the rows near
// the view are made; and the keyboard walks on past the rows first in view.
class TestLongDay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // The cache is shared across the process, so owners and briefs are set to empty before the
        // window boots and reads the day.
        MacAICache::shared().setOwners({});
        MacAICache::shared().setBriefs({});
        SeedOptions options;
        options.seed = 7;
        options.days = 14;
        options.todayTodos = kLongDayTodos;
        m_fixture = std::make_unique<RootWindowFixture>(options);
        m_root = m_fixture->bootedWindow();
        QVERIFY(m_root);
        // The order is taken once and kept as ids; a row numbered n is later expected to hold
        // m_today[n - 1].
        for (TodoItem* todo : todayInOrder(m_fixture->context()))
            m_today.append(todo->id());
        // Strictly more than the fresh ones, because to-dos carried over and an idea's first step
        // are also today's.
        QVERIFY(m_today.size() > kLongDayTodos);
    }

    void cleanupTestCase()
    {
        // The window was booted from the fixture and works on its state and store, so it has to go
        // first.
        m_root.reset();
        m_fixture.reset();
    }

    // The row's height as worked out for the list is the height its own layout gives it.
    void queueRowHeightIsItsLayouts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("project");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("width");
        const QString longTitle =
            QStringLiteral("Ask Dana about the venue deposit and the catering list ").repeated(4);
        QTest::newRow("short") << QStringLiteral("Call mum") << false << QString() << 1 << 340;
        QTest::newRow("two lines") << longTitle << false << QStringLiteral("Kitchen") << 12 << 340;
        QTest::newRow("two lines, done") << longTitle << true << QString() << 12 << 340;
        QTest::newRow("wide") << longTitle << false << QString() << 9999 << 1200;
        QTest::newRow("line break") << QStringLiteral("Buy\nmilk") << false << QString() << 3 << 340;
        QTest::newRow("empty") << QString() << false << QString() << 10000 << 340;
        QTest::newRow("no word breaks")
            << QStringLiteral("x").repeated(5000) << false << QString() << 7 << 300;
        QTest::newRow("narrow") << QStringLiteral("Call mum") << false << QString() << 1 << 90;
        QTest::newRow("trailing spaces")
            << QStringLiteral("Call mum ").repeated(6) << false << QString() << 4 << 340;
        // Every width from one line to two: the edge where the title stops fitting.
        QTest::newRow("every width near the edge")
            << QStringLiteral("Email Jonas about school runs") << false << QString() << 2 << 0;
    }

    void queueRowHeightIsItsLayouts()
    {
        QFETCH(QString, title);
        QFETCH(bool, done);
        QFETCH(QString, project);
        QFETCH(int, index);
        QFETCH(int, width);
        TaskRow::Data data;
        data.id = QUuid::createUuid();
        data.index = index;
        data.title = title;
        data.owner = QStringLiteral("YOU");
        data.project = project;
        data.done = done;
        TaskRow row(data);
        // One sizer serves all widths of a row, so what it keeps of the title at one width is used
        // again at the next. It is given only index, title and width; the rows with a project or
        // marked done show that neither changes the height.
        TaskRow::Sizer sizer;
        QList<int> widths{width};
        // This covers 150 to 450 in steps of one pixel, 301 widths, so the pixel at which the
        // title wraps is met wherever the font puts it.
        if (width == 0) {
            widths.clear();
            for (int each = 150; each <= 450; ++each)
                widths.append(each);
        }
        for (int each : widths) {
            // The layout is asked directly, so the row needs neither showing nor resizing.
            const int laidOut = row.layout()->heightForWidth(each);
            QCOMPARE(sizer.height(index, title, each), laidOut);
            // Measured again, from the title's width it keeps.
            QCOMPARE(sizer.height(index, title, each), laidOut);
        }
    }

    void homeQueueShowsTheWholeDay_data()
    {
        QTest::addColumn<ScrolledTo>("where");
        QTest::newRow("top") << ScrolledTo::top;
        QTest::newRow("middle") << ScrolledTo::middle;
        QTest::newRow("bottom") << ScrolledTo::bottom;
    }

    void homeQueueShowsTheWholeDay()
    {
        QFETCH(ScrolledTo, where);
        m_fixture->state.setSpace(MacSpace::home);
        auto* view = qobject_cast<CommandCentreView*>(m_root->spaceContent());
        QVERIFY(view);
        TaskQueuePanel* queue = view->taskQueue();
        // The list may fill after the space changes, so the count is waited for; the checks below
        // read rows by position and need it complete.
        QTRY_COMPARE(queue->rowCount(), m_today.size());
        QCOMPARE(queue->header()->meta(), QStringLiteral("// today · %1").arg(m_today.size()));
        // Entries are read from the list's data before any scrolling, so the middle and last ones
        // are checked whether or not a row widget exists for them. Positions count from 0 and the
        // shown index from 1.
        for (qsizetype i : {qsizetype(0), m_today.size() / 2, m_today.size() - 1}) {
            QCOMPARE(queue->dataAt(i).id, m_today[i]);
            QCOMPARE(queue->dataAt(i).index, i + 1);
        }

        scrollTo(*queue->scrollArea(), where);
        const QList<TaskRow*> shown = rowsInView(queue->rows(), *queue->scrollArea());
        // The loop below would pass without a single turn if no row were in view.
        QVERIFY(!shown.isEmpty());
        // Only the rows near the view exist.
        QVERIFY2(queue->rows().size() < 200, qPrintable(QString::number(queue->rows().size())));
        if (where == ScrolledTo::top)
            QCOMPARE(shown.first()->number(), QStringLiteral("01"));
        if (where == ScrolledTo::bottom)
            QCOMPARE(shown.last()->data().index, m_today.size());
        // What shows runs on without a gap, each row the to-do of its number.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // The index is the row's place in the whole day, not among the made rows, so it leads
            // straight to the expected id.
            const int index = shown[i]->data().index;
            QCOMPARE(index, shown.first()->data().index + i);
            QCOMPARE(shown[i]->data().id, m_today[index - 1]);
            QCOMPARE(shown[i]->number(), TaskRow::numberOf(index));
            if (i > 0) {
                // QRect's bottom() is the last pixel inside the row, so 1 leads to its edge and 2
                // is the gap between rows: a row at y 0 and 40 high has bottom 39, and the next
                // starts at 42.
                QCOMPARE(shown[i]->y(), shown[i - 1]->geometry().bottom() + 1 + 2);
            }
        }
    }

    void todoTableShowsTheWholeDay_data()
    {
        QTest::addColumn<ScrolledTo>("where");
        QTest::addColumn<bool>("yoursOnly");
        QTest::newRow("top") << ScrolledTo::top << false;
        QTest::newRow("middle") << ScrolledTo::middle << false;
        QTest::newRow("bottom") << ScrolledTo::bottom << false;
        QTest::newRow("yours, top") << ScrolledTo::top << true;
        QTest::newRow("yours, bottom") << ScrolledTo::bottom << true;
    }

    void todoTableShowsTheWholeDay()
    {
        QFETCH(ScrolledTo, where);
        QFETCH(bool, yoursOnly);
        m_fixture->state.setSpace(MacSpace::todo);
        auto* space = qobject_cast<TodoSpaceView*>(m_root->spaceContent());
        QVERIFY(space);
        const std::optional<TaskOwner> filter =
            yoursOnly ? std::optional(TaskOwner(TaskOwner::you)) : std::nullopt;
        // Set for each row of the table, also to none, because the window still has whatever
        // filter was used before.
        space->setFilter(filter);
        const QList<TodoItem*> expected = todayInOrder(m_fixture->context(), filter);
        QVERIFY(!expected.isEmpty());
        // The lists hold pointers, so this asks for the same objects in the same order, not merely
        // equal titles.
        QCOMPARE(space->todayList(), expected);
        // Done to-dos are counted within the filter, as the label does: with the filter on, both
        // numbers are for that owner alone.
        const auto done =
            std::count_if(expected.begin(), expected.end(), [](TodoItem* todo) { return todo->isDone(); });
        QCOMPARE(space->todayLabel()->meta(),
                 QStringLiteral("// %1 of %2 done").arg(done).arg(expected.size()));

        auto* scroll = space->findChild<QScrollArea*>(QStringLiteral("todayScroll"));
        QVERIFY(scroll);
        // Gives the table a turn to take in the filter before the scroll bar's maximum is read.
        QTest::qWait(0);
        scrollTo(*scroll, where);
        const QList<TodoTableRow*> shown = rowsInView(space->rows(), *scroll);
        QVERIFY(!shown.isEmpty());
        QVERIFY2(space->rows().size() < 200, qPrintable(QString::number(space->rows().size())));
        if (where == ScrolledTo::top)
            QCOMPARE(shown.first()->row().number, QStringLiteral("01"));
        if (where == ScrolledTo::bottom)
            QCOMPARE(numberOf(shown.last()->row().number), expected.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Numbers run within the filtered list and start again at 1, so they index `expected`
            // and not the whole day.
            const int number = numberOf(shown[i]->row().number);
            QCOMPARE(number, numberOf(shown.first()->row().number) + i);
            QCOMPARE(shown[i]->row().title, expected[number - 1]->title());
            if (yoursOnly)
                QCOMPARE(shown[i]->row().tag, TaskOwner(TaskOwner::you).tag());
        }
        // The window is used by the next test too, which expects the whole day.
        space->setFilter(std::nullopt);
    }

    // Tab from the last checkbox in view goes on to the next row's, which comes into view.
    void tabGoesOnPastTheView()
    {
        m_fixture->state.setSpace(MacSpace::todo);
        auto* space = qobject_cast<TodoSpaceView*>(m_root->spaceContent());
        QVERIFY(space);
        auto* scroll = space->findChild<QScrollArea*>(QStringLiteral("todayScroll"));
        QVERIFY(scroll);
        scrollTo(*scroll, ScrolledTo::top);
        const QList<TodoTableRow*> shown = rowsInView(space->rows(), *scroll);
        // The walk starts at the last row but one, so there must be rows enough for that one not
        // to be the first.
        QVERIFY(shown.size() > 2);
        const int lastInView = numberOf(shown.last()->row().number);
        TodoTableRow* from = shown[shown.size() - 2];
        // A row with a brief has a button for it, and the walk starts there; otherwise it starts
        // at the checkbox.
        QAbstractButton* start = from->briefButton() ? from->briefButton() : from->checkbox();
        start->setFocus(Qt::TabFocusReason);
        // Focus may arrive only once the window is active, and the first Tab must go to this
        // button.
        QTRY_COMPARE(QApplication::focusWidget(), start);
        // The walk starts at row lastInView - 1. With one stop in each row twelve Tabs reach
        // lastInView + 11, with three stops lastInView + 3, so both pass the check for more than
        // lastInView + 2.
        for (int i = 0; i < 12; ++i) {
            // Each Tab goes to the widget that has the focus by then. Events are handled in
            // between, so that the rows near the new view are made before the next Tab looks for
            // one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The focused button is expected directly inside its row; if focus has left the table, the
        // failure names the class it went to.
        auto* row = qobject_cast<TodoTableRow*>(focused->parentWidget());
        QVERIFY2(row, focused->metaObject()->className());
        QVERIFY(numberOf(row->row().number) > lastInView + 2);
        const QRect place(row->mapTo(scroll->viewport(), QPoint()), row->size());
        // The row must be in view as a whole, which is stricter than rowsInView, where a part is
        // enough.
        QVERIFY(scroll->viewport()->rect().contains(place));
    }

private:
    // Declared before the window, so that without an explicit reset it would still be destroyed
    // after it.
    std::unique_ptr<RootWindowFixture> m_fixture;
    std::unique_ptr<MacRootView> m_root;
    // Today's to-dos in the store's order.
    QList<QUuid> m_today;
};

QTEST_MAIN(TestLongDay)
#include "TestLongDay.moc"
