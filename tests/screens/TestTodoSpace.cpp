/*
 * The tests seed a store fixture, open the to-do view over it in a window, act through clicks, key
 * presses or direct model edits, and read the result from rows, labels, the store or the requests
 * a loopback server received. The owner cache, the account and one user default are shared by the
 * whole process, so init() clears them before each test. Rows can be rebuilt after a change, so
 * most checks that follow one poll with the QTRY_ macros and look the row up again by title.
 * Background work has to finish before the server it talks to is destroyed.
 */
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "features/TaskBrief.h"
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/SheetLayer.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/store/StoreFaults.h"
#include "screens/BriefPanel.h"
#include "screens/BriefSheet.h"
#include "screens/FilterChip.h"
#include "screens/OwnerSorting.h"
#include "screens/TodoSpaceView.h"
#include "screens/TodoTableRow.h"
#include "screens/WeekBars.h"
#include "state/MacAppState.h"
#include "tests/fakes/FakeServer.h"
#include "tests/fakes/TestAccount.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Scripted replies and request counts are both keyed by this path, so the two must stay the same
// string.
const QByteArray kMessages = "/v1/messages";

// Read from the clock on each call, so every day used in the tests is relative to the day of the
// run.
QDateTime today()
{
    return startOfLocalDay(QDateTime::currentDateTime());
}

// Inserts without saving: the caller saves when its whole setup is in place, or leaves the to-do
// unsaved on purpose, as the upcoming tests do. The default sort order is 1, so to-dos whose order
// matters need their own value.
TodoItem* addTodo(store::Context& context, const QString& title, int dayOffset = 0, double sortOrder = 1)
{
    // The offset is added to the calendar date and the start of the day taken afterwards, so a
    // clock change in between can't move the result off the day's start.
    const QDateTime day = today().toLocalTime().date().addDays(dayOffset).startOfDay();
    auto* todo = new TodoItem(QUuid::createUuid(), title, TodoSource::Typed, day, day, sortOrder);
    context.insert(todo);
    return todo;
}

// The space in a window of its own, which is also the host of its sheet.
struct ShownSpace {
    ShownSpace(store::Context& context, MacAppState& state)
    {
        // The host gets its size before the view copies its rectangle, and is shown before the
        // wait, because the clicks and visibility checks that follow need an exposed window.
        host.resize(1360, 760);
        space = new TodoSpaceView(context, state, host, &host);
        space->setGeometry(host.rect());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    }

    // The view is made with this widget as its parent and is destroyed with it, so nothing deletes
    // the space pointer.
    QWidget host;
    TodoSpaceView* space = nullptr;
};

// Keeps the order of rows(), so comparing with a list checks the sorting as well as which to-dos
// show.
QStringList rowTitles(const TodoSpaceView& space)
{
    QStringList titles;
    for (const TodoTableRow* row : space.rows())
        titles.append(row->row().title);
    return titles;
}

// Gives the first row with this title, or null if there is none. Callers ask again after each
// change instead of keeping the pointer, since a refresh can replace the row.
TodoTableRow* rowTitled(const TodoSpaceView& space, const QString& title)
{
    for (TodoTableRow* row : space.rows()) {
        if (row->row().title == title)
            return row;
    }
    return nullptr;
}

// Replaces the field's whole text at once and then presses Return, so the to-do is added by the
// view's own key handling and not by a call into it.
void submit(QLineEdit& field, const QString& text)
{
    field.setText(text);
    QTest::keyClick(&field, Qt::Key_Return);
}

// The lines of a sorting request that name to-dos.
QStringList sentLines(const FakeServer::Request& request)
{
    QStringList lines;
    // The body is raw JSON, where a line break inside a string is written as a backslash and an n.
    // Turning those into real breaks lets the prompt text be split into its lines.
    const QString body = QString::fromUtf8(request.body).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    for (const QString& line : body.split(QLatin1Char('\n'))) {
        // Whatever stands before the marker is dropped, so two requests can be compared by their
        // to-do lines alone.
        if (line.contains(QStringLiteral("- id: ")))
            lines.append(line.mid(line.indexOf(QStringLiteral("- id: "))));
    }
    return lines;
}

QByteArray verdicts(const QList<std::pair<const TodoItem*, QString>>& owners)
{
    QStringList items;
    for (const auto& [todo, owner] : owners)
        items.append(QStringLiteral(R"({"id":"%1","owner":"%2"})").arg(MacAI::todoKey(todo->id()), owner));
    return QStringLiteral(R"({"items":[%1]})").arg(items.join(QLatin1Char(','))).toUtf8();
}

// A well-formed reply with no verdicts, held back for 30 seconds. That is longer than the polling
// macros wait by default and than the ten seconds cleanup() allows, so a test using it relies on
// the request being cancelled.
FakeServer::Reply stalled()
{
    auto reply = FakeServer::messagesReply(QStringLiteral(R"({"items":[]})"));
    reply.delay = std::chrono::seconds(30);
    return reply;
}

} // namespace

// The To-do space over a real store: adding and ticking to-dos (read back after reopening, and with
// the store refusing), the owner filter, the owner sorting against the loopback provider, and the
// brief sheet.
class TestTodoSpace : public QObject {
    Q_OBJECT

    MemorySecretStore m_keychain;
    // Made anew for each test, so request counts start at zero and no scripted reply carries over.
    std::unique_ptr<FakeServer> m_server;

private slots:
    // Test mode and the in-memory secret store are set up once, before any test touches an
    // account. The keychain object is shared by all tests, which is why init() and cleanup() both
    // forget the account.
    void initTestCase()
    {
        enterTestMode();
        TestAccount::useKeychain(m_keychain);
    }

    // The shared pointer must not outlive m_keychain, which is a member of this object.
    void cleanupTestCase() { SecretStore::setShared(nullptr); }

    void init()
    {
        m_server = std::make_unique<FakeServer>();
        TestAccount::useServer(*m_server);
        TestAccount::forget();
        // Verdicts and briefs left by an earlier test would change row tags, filter results and
        // the text of the brief button.
        MacAICache::shared().setOwners({});
        MacAICache::shared().setBriefs({});
        // The brief sheet test expects this list to hold exactly one key after copying.
        UserDefaults::standard().remove(TaskBrief::sentKey);
    }

    void cleanup()
    {
        // Waits while the server still exists, as a running task may be talking to it. Work that
        // takes longer than ten seconds fails the test.
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        TestAccount::forget();
        m_server.reset();
    }

    void addReadsBackAfterReopening_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter"); // an owner's chip clicked first; empty for none
        QTest::addColumn<QString>("added");  // empty: nothing added
        // An accepted title leaves the field empty, while refused text stays as typed: three
        // spaces come back as three spaces.
        QTest::addColumn<QString>("fieldAfter");

        QTest::newRow("trimmed") << "  Tea  "
                                 << ""
                                 << "Tea"
                                 << "";
        QTest::newRow("trimmed of line breaks, with a filter on") << "\tTea\n"
                                                                  << "CLAUDE"
                                                                  << "Tea"
                                                                  << "";
        QTest::newRow("only spaces add nothing and stay") << "   "
                                                          << ""
                                                          << ""
                                                          << "   ";
        QTest::newRow("empty") << ""
                               << "YOU"
                               << ""
                               << "";
    }

    void addReadsBackAfterReopening()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, added);
        JournalStoreFixture store;
        // The sort orders are chosen to show which to-dos count. Today's highest is 6.5, so the
        // new one must get 6.5 + 1 = 7.5; counting tomorrow's 40 or yesterday's 90 would give 41
        // or 91.
        addTodo(store.context(), QStringLiteral("Draft the plan"), 0, 4);
        addTodo(store.context(), QStringLiteral("Call mum"), 0, 6.5);
        addTodo(store.context(), QStringLiteral("Later"), 1, 40);
        addTodo(store.context(), QStringLiteral("Earlier"), -1, 90);
        store.context().save();
        {
            // This block destroys the view and its window before the store is reopened, so the
            // checks below rest on what was written and not on what was shown.
            MacAppState state;
            ShownSpace shown(store.context(), state);
            if (!filter.isEmpty())
                shown.space->setFilter(TaskOwner::fromRawValue(filter));
            submit(*shown.space->addField(), typed);
            // QTEST compares with the named column of the current data row, which is why
            // fieldAfter is not fetched above.
            QTEST(shown.space->addField()->text(), "fieldAfter");
            QVERIFY(!state.notice());
        }
        // When nothing should be added, the search uses the raw typed text, so a blank title
        // stored by mistake would be found.
        const QList<TodoItem*> todos = store.reopen().fetch<TodoItem>(
            store::FetchDescriptor().where(QStringLiteral("title"), added.isEmpty() ? typed : added));
        QCOMPARE(todos.size(), added.isEmpty() ? 0 : 1);
        if (added.isEmpty())
            return;
        const TodoItem* todo = todos.first();
        QCOMPARE(todo->sourceRaw(), QStringLiteral("typed"));
        QCOMPARE(todo->day(), today());
        QCOMPARE(todo->sortOrder(), 7.5); // after all of today's, whatever the filter
        QVERIFY(!todo->isDone());
        // Four seeded to-dos and the new one; a second copy under any other title would make it
        // six.
        QCOMPARE(store.context().fetch<TodoItem>().size(), 5);
    }

    void tickSetsAndClears()
    {
        JournalStoreFixture store;
        addTodo(store.context(), QStringLiteral("Call mum"));
        store.context().save();
        // Both passes share one store. The second starts from the tick the first one saved, so
        // clearing is tested on a to-do that was read back as done.
        for (const bool done : {true, false}) {
            {
                MacAppState state;
                ShownSpace shown(store.context(), state);
                TodoTableRow* row = rowTitled(*shown.space, QStringLiteral("Call mum"));
                QVERIFY(row);
                QCOMPARE(row->row().done, !done);
                QTest::mouseClick(row->checkbox(), Qt::LeftButton);
                // The row is made again, ticked or not.
                QTRY_COMPARE(rowTitled(*shown.space, QStringLiteral("Call mum"))->row().done, done);
                // Once the row has been rebuilt, the label and the week bars must already agree
                // with it, so they are read without polling.
                QCOMPARE(shown.space->todayLabel()->meta(),
                         done ? QStringLiteral("// 1 of 1 done") : QStringLiteral("// 0 of 1 done"));
                QCOMPARE(shown.space->weekBars()->bars().last().count, done ? 1 : 0);
            }
            const TodoItem* todo = store.reopen().fetch<TodoItem>().first();
            QCOMPARE(todo->completedAt().has_value(), done);
            // The limit of 60 seconds leaves room for a slow run and still rules out a time that
            // isn't that of the click.
            if (done)
                QVERIFY(todo->completedAt()->secsTo(QDateTime::currentDateTime()) < 60);
        }
    }

    void refusedSaveIsUndoneAndShown_data()
    {
        QTest::addColumn<QString>("action"); // "tick", "untick" or "add"
        // The kind of SQL statement to refuse: ticking changes a stored row, while adding writes a
        // new one.
        QTest::addColumn<QString>("statement");
        QTest::newRow("tick") << "tick"
                              << "UPDATE";
        QTest::newRow("untick") << "untick"
                                << "UPDATE";
        QTest::newRow("add") << "add"
                             << "INSERT";
    }

    void refusedSaveIsUndoneAndShown()
    {
        QFETCH(QString, action);
        QFETCH(QString, statement);
        JournalStoreFixture store;
        TodoItem* todo = addTodo(store.context(), QStringLiteral("Call mum"));
        // An hour-old completion time can be told apart from one taken at the click, so the check
        // against the earlier value proves that the original time came back.
        if (action == QLatin1String("untick"))
            todo->setCompletedAt(QDateTime::currentDateTime().addSecs(-3600));
        store.context().save();
        const std::optional<QDateTime> before = todo->completedAt();
        MacAppState state;
        {
            ShownSpace shown(store.context(), state);
            // Armed only after the seed data is saved and the view is open, so the user's edit is
            // what meets it. It ends with this block, which lets the later save succeed and write
            // any change that was wrongly kept.
            store::ScopedStatementFault fault(statement);
            if (action == QLatin1String("add"))
                submit(*shown.space->addField(), QStringLiteral("Tea"));
            else
                QTest::mouseClick(rowTitled(*shown.space, QStringLiteral("Call mum"))->checkbox(),
                                  Qt::LeftButton);
            // Shows that the refused statement was really reached. Without this, a click that
            // saved nothing at all would pass several of the checks below.
            QVERIFY(fault.hits() > 0);
            QVERIFY(state.notice());
            QVERIFY(state.notice()->startsWith(QStringLiteral("Couldn't save: ")));
            // What shows is what is stored: the tick back, the new to-do gone, its text kept to retry.
            QCOMPARE(todo->completedAt(), before);
            QTRY_COMPARE(rowTitles(*shown.space), QStringList{QStringLiteral("Call mum")});
            QCOMPARE(rowTitled(*shown.space, QStringLiteral("Call mum"))->row().done, before.has_value());
            QCOMPARE(shown.space->addField()->text(),
                     action == QLatin1String("add") ? QStringLiteral("Tea") : QString());
        }
        store.context().save(); // nothing of the refused edit is left to be written later
        const QList<TodoItem*> stored = store.reopen().fetch<TodoItem>();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()->completedAt(), before);
    }

    void filterChips()
    {
        JournalStoreFixture store;
        // No verdicts are cached, so the titles decide the owners: the invoice and the reply fall
        // to ASSIST, and the draft joins them only once a verdict says so.
        TodoItem* draft = addTodo(store.context(), QStringLiteral("Draft the talk"), 0, 1);
        addTodo(store.context(), QStringLiteral("Send the invoice"), 0, 2)
            ->setCompletedAt(QDateTime::currentDateTime());
        addTodo(store.context(), QStringLiteral("Call mum"), 0, 3);
        addTodo(store.context(), QStringLiteral("Reply to Sam"), 0, 4);
        store.context().save();
        MacAppState state;
        ShownSpace shown(store.context(), state);
        TodoSpaceView& space = *shown.space;
        const QList<FilterChip*> chips = space.chips();
        QCOMPARE(chips.size(), 4);
        QCOMPARE(chips[0]->isOn(), true);

        QTest::mouseClick(chips[2], Qt::LeftButton); // ASSIST
        QCOMPARE(space.filter(), std::optional<TaskOwner>(TaskOwner::assist));
        QCOMPARE(rowTitles(space), (QStringList{"Send the invoice", "Reply to Sam"}));
        // Numbers and progress cover the filtered rows alone. Two of the four to-dos show,
        // numbered from 01, and the invoice is the finished one, hence 1 of 2.
        QCOMPARE(space.rows()[0]->row().number, QStringLiteral("01"));
        QCOMPARE(space.rows()[1]->row().number, QStringLiteral("02"));
        QCOMPARE(space.todayLabel()->meta(), QStringLiteral("// 1 of 2 done"));
        QCOMPARE(chips[0]->isOn(), false);
        QCOMPARE(chips[2]->isOn(), true);

        // A chip that is on stays on; only All clears.
        QTest::mouseClick(chips[2], Qt::LeftButton);
        QCOMPARE(space.filter(), std::optional<TaskOwner>(TaskOwner::assist));

        // A new verdict moves a to-do under another filter at once.
        MacAICache::shared().setOwner(MacAI::todoKey(draft->id()), QStringLiteral("ASSIST"));
        // The verdict overrides what the title suggested. The draft comes first because its sort
        // order is 1, against 2 and 4 for the others.
        QTRY_COMPARE(rowTitles(space), (QStringList{"Draft the talk", "Send the invoice", "Reply to Sam"}));

        QTest::mouseClick(chips[1], Qt::LeftButton); // CLAUDE: none left
        QVERIFY(space.rows().isEmpty());
        // isVisibleTo() asks whether the label would show if the space did, so the answer doesn't
        // depend on the state of the window.
        QVERIFY(space.emptyText()->isVisibleTo(&space));
        QCOMPARE(space.emptyText()->text(), QStringLiteral("No claude tasks today."));

        QTest::mouseClick(chips[0], Qt::LeftButton);
        QVERIFY(!space.filter());
        QCOMPARE(space.rows().size(), 4);
        QVERIFY(!space.emptyText()->isVisibleTo(&space));
    }

    void rowsFollowTheirProject()
    {
        JournalStoreFixture store;
        TodoItem* todo = addTodo(store.context(), QStringLiteral("Call mum"));
        auto* project = new Entity;
        project->setName(QStringLiteral("Family"));
        project->setColorKey(QStringLiteral("blue"));
        store.context().insert(project);
        todo->setProject(project);
        store.context().save();
        MacAppState state;
        ShownSpace shown(store.context(), state);
        QCOMPARE(shown.space->rows().first()->row().projectName,
                 std::optional<QString>(QStringLiteral("Family")));
        // Only the project changes, not the to-do: the row follows all the same.
        project->setName(QStringLiteral("Home"));
        // The stored key "violet" becomes ProjectColor::Purple, so key names and enumerator names
        // don't always match.
        project->setColorKey(QStringLiteral("violet"));
        QTRY_COMPARE(shown.space->rows().first()->row().projectName,
                     std::optional<QString>(QStringLiteral("Home")));
        QCOMPARE(shown.space->rows().first()->row().projectColor, ProjectColor::Purple);
    }

    void upcomingAndNothingAhead()
    {
        JournalStoreFixture store;
        MacAppState state;
        // Opened over an empty store, so both empty messages show first and the to-dos added later
        // must reach a view that is already running.
        ShownSpace shown(store.context(), state);
        QCOMPARE(shown.space->upcomingLabel()->meta(), QStringLiteral("// 0"));
        QVERIFY(shown.space->findChild<QLabel*>(QStringLiteral("nothingAhead"))->isVisibleTo(shown.space));
        QCOMPARE(shown.space->emptyText()->text(), QStringLiteral("Nothing for today yet."));

        // Inserted from the furthest day to the nearest, all with the same sort order, so a list
        // in insertion order would start with Ahead 9 and fail. With one to-do a day, the label
        // counts all nine while the list ends at Ahead 7.
        for (int day = 9; day >= 1; --day)
            addTodo(store.context(), QStringLiteral("Ahead %1").arg(day), day);
        QTRY_COMPARE(shown.space->upcomingLabel()->meta(), QStringLiteral("// 9"));
        const QStringList texts = shown.space->upcomingTexts();
        QCOMPARE(texts.size(), 7);
        QVERIFY(texts.first().endsWith(QStringLiteral(" Ahead 1")));
        QVERIFY(texts.last().endsWith(QStringLiteral(" Ahead 7")));
        QVERIFY(!shown.space->findChild<QLabel*>(QStringLiteral("nothingAhead"))->isVisibleTo(shown.space));
    }

    // A megabyte title ahead is named as far as a real one goes, its start whole.
    void upcomingNamesALongTitleByItsStart()
    {
        JournalStoreFixture store;
        MacAppState state;
        ShownSpace shown(store.context(), state);
        // Pairs from the second unit on: a cut after an even number of units would split one.
        const QString title = QStringLiteral("a") + QStringLiteral("\U0001F600").repeated(1 << 19);
        // The title has 1 + 2 × 524,288 = 1,048,577 UTF-16 units: one letter, then emoji of two
        // units each. A plain cut after 200 units would keep the letter, 99 whole emoji and half
        // of the next.
        addTodo(store.context(), title, 1);
        QTRY_COMPARE(shown.space->upcomingTexts().size(), 1);
        const QString text = shown.space->upcomingTexts().first();
        QVERIFY(text.size() < 1000);
        QVERIFY(text.endsWith(QChar(0x2026)));
        const QString shownTitle = text.mid(text.indexOf(QLatin1Char('a'))).chopped(1);
        // Rules out a cut to almost nothing, which would also pass the prefix check below.
        QVERIFY(shownTitle.size() > 100);
        QVERIFY(title.startsWith(shownTitle));
        QVERIFY(!shownTitle.back().isHighSurrogate());
    }

    void sortingFollowsTheListedIds()
    {
        // Needed before the view opens, because the view starts sorting by itself and sends
        // nothing without an account.
        TestAccount::useOwnKey();
        JournalStoreFixture store;
        // Four open to-dos for today or later should be sent. The finished one and yesterday's are
        // there to be left out.
        TodoItem* draft = addTodo(store.context(), QStringLiteral("Draft the talk"), 0, 1);
        TodoItem* invoice = addTodo(store.context(), QStringLiteral("Send the invoice"), 0, 2);
        TodoItem* mum = addTodo(store.context(), QStringLiteral("Call mum"), 0, 3);
        TodoItem* trip = addTodo(store.context(), QStringLiteral("Book the trip"), 3, 4);
        addTodo(store.context(), QStringLiteral("Done already"), 0, 5)
            ->setCompletedAt(QDateTime::currentDateTime());
        addTodo(store.context(), QStringLiteral("Left behind"), -1, 6);
        store.context().save();

        // The first request stalls; the verdicts come with the next.
        m_server->enqueue(kMessages, stalled());
        // The queued reply serves one request; this default answers those after it, with a verdict
        // for each of the four to-dos.
        m_server->setDefault(
            kMessages, FakeServer::messagesReply(QString::fromUtf8(
                           verdicts({{draft, "YOU"}, {invoice, "ASSIST"}, {mum, "YOU"}, {trip, "CLAUDE"}}))));
        MacAppState state;
        ShownSpace shown(store.context(), state);
        OwnerSorting* sorting = shown.space->sorting();
        QTRY_COMPARE(m_server->requests(kMessages).size(), 1);
        QTRY_VERIFY(sorting->isRunning());
        const QStringList first = sentLines(m_server->requests(kMessages).first());
        QCOMPARE(first.size(), 4); // open, today and later
        for (const TodoItem* todo : {draft, invoice, mum, trip})
            QVERIFY(first.join('\n').contains(todo->title()));

        // Another filter lists other ids: the stalled request is cut and the same to-dos are sent.
        QTest::mouseClick(shown.space->chips()[2], Qt::LeftButton);
        // Checked without polling: the run must have stopped by the time the click returns.
        QVERIFY(!sorting->isRunning());
        // Attached after the first run was cut, so the counts below begin with the run that
        // follows the filter change.
        QSignalSpy finished(sorting, &OwnerSorting::runFinished);
        QTRY_COMPARE(m_server->requests(kMessages).size(), 2);
        // The ASSIST filter narrows the rows on screen but not what is sent.
        QCOMPARE(sentLines(m_server->requests(kMessages)[1]), first);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(MacAICache::shared().owners().value(MacAI::todoKey(draft->id())), QStringLiteral("YOU"));
        // The verdicts show at once: the draft is the person's now, not the assistant's.
        QTRY_COMPARE(rowTitles(*shown.space), QStringList{QStringLiteral("Send the invoice")});
        shown.space->setFilter(std::nullopt);
        QCOMPARE(rowTitled(*shown.space, QStringLiteral("Draft the talk"))->row().tag,
                 QStringLiteral("[YOU]"));

        // Everything sorted: new keys send nothing more.
        QTRY_COMPARE(finished.count(), 2);
        // Runs still finish, taking the count from 1 to 2 and then 3, but all four open to-dos now
        // have a cached verdict, so the request count stays at 2.
        shown.space->setFilter(TaskOwner::you);
        QTRY_COMPARE(finished.count(), 3);
        QCOMPARE(m_server->requests(kMessages).size(), 2);
    }

    void refusedSortingShowsNothing()
    {
        TestAccount::useOwnKey();
        m_server->setDefault(
            kMessages,
            FakeServer::providerError(400, QStringLiteral("invalid_request_error"), QStringLiteral("bad")));
        JournalStoreFixture store;
        addTodo(store.context(), QStringLiteral("Draft the talk"));
        store.context().save();
        MacAppState state;
        ShownSpace shown(store.context(), state);
        QSignalSpy finished(shown.space->sorting(), &OwnerSorting::runFinished);
        QTRY_COMPARE(finished.count(), 1);
        // The refused request is not repeated within the run.
        QCOMPARE(m_server->requests(kMessages).size(), 1);
        QVERIFY(!state.notice());
        QVERIFY(MacAICache::shared().owners().isEmpty());
        QCOMPARE(shown.space->rows().first()->row().tag, QStringLiteral("[CLAUDE]")); // by its words
    }

    void nothingSentWhileUnavailable()
    {
        JournalStoreFixture store;
        addTodo(store.context(), QStringLiteral("Draft the talk"));
        store.context().save();
        MacAppState state;
        ShownSpace shown(store.context(), state);
        // No key was set up and init() forgot the account. The run must still finish, so that code
        // waiting for runFinished isn't left hanging.
        QSignalSpy finished(shown.space->sorting(), &OwnerSorting::runFinished);
        QTRY_COMPARE(finished.count(), 1);
        // Asks for requests on every path, not just the messages one.
        QVERIFY(m_server->requests().isEmpty());
    }

    void briefSheet()
    {
        JournalStoreFixture store;
        TodoItem* draft = addTodo(store.context(), QStringLiteral("Draft the talk"));
        addTodo(store.context(), QStringLiteral("Call mum"), 0, 2);
        auto* older = new Entry;
        older->setDay(today().addDays(-9));
        older->setTitle(QStringLiteral("Older"));
        store.context().insert(older);
        auto* newest = new Entry;
        newest->setDay(today().addDays(-2)); // from an earlier day, still the newest
        newest->setTitle(QStringLiteral("Newest"));
        store.context().insert(newest);
        store.context().save();
        MacAppState state;
        ShownSpace shown(store.context(), state);
        TodoSpaceView& space = *shown.space;
        // briefButton() is null for a row that offers no brief, so callers must test it before
        // use.
        QVERIFY(!rowTitled(space, QStringLiteral("Call mum"))->briefButton());
        QAbstractButton* brief = rowTitled(space, QStringLiteral("Draft the talk"))->briefButton();
        QVERIFY(brief);
        QCOMPARE(brief->text(), QStringLiteral("BRIEF"));

        QTest::mouseClick(brief, Qt::LeftButton);
        QCOMPARE(space.briefFor(), draft);
        BriefSheet* sheet = space.briefSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->width(), BriefSheet::kWidth);
        QCOMPARE(sheet->panel()->todo(), draft);
        QCOMPARE(sheet->panel()->entry(), newest);

        auto* copy = sheet->findChild<HUDButton*>(QStringLiteral("copyButton"));
        QVERIFY(copy);
        // Aimed at the centre of the button's body, as mouseClick() would otherwise take the
        // centre of the whole widget.
        QTest::mouseClick(copy, Qt::LeftButton, {}, copy->bodyRect().center());
        // Copying records the to-do as sent, under the same key the cache uses.
        QCOMPARE(UserDefaults::standard().stringList(TaskBrief::sentKey),
                 QStringList{MacAI::todoKey(draft->id())});

        // Escape goes to the widget that has focus, as a real key press would, and to the sheet
        // itself if none has.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : static_cast<QWidget*>(sheet), Qt::Key_Escape);
        QVERIFY(!space.briefFor());
        // The sheet is given up on closing, so the sheet and copy pointers from above must not be
        // used past this point.
        QVERIFY(!space.briefSheet());

        // Close does the same; a cached brief reads "Brief ready".
        MacAICache::shared().setBrief(MacAI::todoKey(draft->id()), MacAI::Brief{});
        // Being in the cache is enough for the new text: the brief stored here is empty.
        QTRY_COMPARE(rowTitled(space, QStringLiteral("Draft the talk"))->briefButton()->text(),
                     QStringLiteral("BRIEF READY"));
        // The row is looked up again, as the cache change may have replaced it along with its
        // button.
        QTest::mouseClick(rowTitled(space, QStringLiteral("Draft the talk"))->briefButton(), Qt::LeftButton);
        QVERIFY(space.briefSheet());
        HUDButton* close = space.briefSheet()->closeButton();
        QTest::mouseClick(close, Qt::LeftButton, {}, close->bodyRect().center());
        QVERIFY(!space.briefFor());
        QVERIFY(!space.briefSheet());
    }
};

QTEST_MAIN(TestTodoSpace)
#include "TestTodoSpace.moc"
