/*
 * Drives the Ideas space with clicks, keys and scrolling, and checks both what the widgets show
 * and what the store holds. A typical path seeds ideas with storeIdeas(), puts the view in a
 * SpaceRig, acts on a card or sheet, then reopens the store and fetches the idea again by id.
 * Statement faults make chosen saves fail, to show that the change is taken back. Build-out
 * requests go to a FakeServer that init() creates anew and cleanup() drops once the background
 * tasks have ended. Replies are queued before a sheet can ask for them.
 */
#include "kit/HUDButton.h"
#include "kit/SheetLayer.h"
#include "model/Idea.h"
#include "model/TodoItem.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/store/StoreFaults.h"
#include "platform/tasks/Task.h"
#include "screens/FilterChip.h"
#include "screens/IdeaBuildOutSheet.h"
#include "screens/IdeaCard.h"
#include "screens/IdeaGrid.h"
#include "screens/IdeaSearchField.h"
#include "screens/IdeasSpaceView.h"
#include "screens/NewIdeaSheet.h"
#include "screens/NotPairedNote.h"
#include "screens/SpaceSheet.h"
#include "state/MacAppState.h"
#include "tests/fakes/FakeServer.h"
#include "tests/fakes/TestAccount.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kMessages = "/v1/messages";
// Tests compare these sentences literally with the labels and with the saved idea, so a change
// here has to be carried into the expected texts.
const QString kPlan = QStringLiteral(
    R"({"pitch":"A dry shed for the tools.","why":"The tools rust outside.",)"
    R"("steps":["Call the council","Draw a plan"],"questions":["Where does it go?","Who builds it?"]})");
// A fixed moment in the past. A test proves that an action touched an idea by finding its
// last-touched time later than this.
const QDateTime kLongAgo(QDate(2026, 1, 5), QTime(9, 0));

// Collects the text of every label with this object name at any depth, hidden ones included. An
// empty list therefore means that no such label exists, not merely that it is out of sight.
QStringList texts(const QWidget& widget, const char* name)
{
    QStringList list;
    for (const QLabel* label : widget.findChildren<QLabel*>(QLatin1String(name)))
        list << label->text();
    return list;
}

// Ideas titled as given, status "new", touched a day apart (the first newest).
QList<QUuid> storeIdeas(store::Context& context, const QStringList& titles, const QString& status = "new")
{
    QList<QUuid> ids;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // The id is made here and returned to the caller, because it is what finds the same idea
        // again after the store is reopened, when the pointer from this context no longer serves.
        // With {"Shed", "Bread"}, Shed is dated 5 January and Bread 4 January, so the grid lists
        // them in the order given.
        const QUuid id = QUuid::createUuid();
        auto* idea = new Idea(id, titles[i], QStringLiteral("Body of ") + titles[i], IdeaCapture::Voice,
                              kLongAgo.addDays(-i));
        idea->setStatusRaw(status);
        context.insert(idea);
        ids << id;
    }
    context.save();
    return ids;
}

// Null when no row has the id. The result belongs to the context passed in, so a check after
// reopening has to pass the reopened context.
template <typename T> T* byId(store::Context& context, const QUuid& id)
{
    return context.fetch<T>(store::FetchDescriptor().where(QStringLiteral("id"), QVariant::fromValue(id)))
        .value(0);
}

// The space at a usual size on a window that is also its sheet host.
struct SpaceRig {
    // The window has no layout, so the view gets its geometry by hand; a test that resizes the
    // window has to set it again. Waiting for exposure matters because visibility, scrolling and
    // focus checks need a window that is really on screen.
    explicit SpaceRig(store::Context& context, MacAppState& state, QSize size = {1360, 760})
    {
        window.resize(size);
        space = new IdeasSpaceView(context, state, window, &window);
        space->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Null when the grid has no card for the idea, for example because the filter hides it.
    IdeaCard* card(Idea* idea) const { return space->grid()->cardFor(idea); }

    QWidget window;
    IdeasSpaceView* space = nullptr;
};

// Clicks like a user, through the mouse. The enabled check comes first because a disabled widget
// ignores the click, and the test would then fail later for a less obvious reason. The point is
// the centre of bodyRect(), which need not be the centre of the whole widget.
void click(HUDButton* button)
{
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->bodyRect().center());
}

} // namespace

// The Ideas space over a store: its grid, the card actions, the new-idea sheet and the build-out sheet
// against the loopback provider, each write read back after reopening the store.
class TestIdeasScreens : public QObject {
    Q_OBJECT

    MemorySecretStore m_keychain;
    // Held by pointer so that each test function and data row gets a new server, whose request
    // count starts at zero.
    std::unique_ptr<FakeServer> m_server;

private slots:
    void initTestCase()
    {
        enterTestMode();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TestAccount::useKeychain(m_keychain);
    }

    void cleanupTestCase() { SecretStore::setShared(nullptr); }

    // Qt Test runs this before each test function and each data row. The server has to exist
    // before the account is pointed at it; a test that needs no key calls TestAccount::forget()
    // itself.
    void init()
    {
        m_server = std::make_unique<FakeServer>();
        TestAccount::useServer(*m_server);
        TestAccount::useOwnKey();
    }

    // Tasks are waited for first, since a request still running would otherwise outlive the server
    // it talks to. A task that hangs shows up here as a failure after ten seconds.
    void cleanup()
    {
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        TestAccount::forget();
        m_server.reset();
    }

    // Turns an idea into a to-do from its card and checks what the to-do takes over: the title,
    // the link to the idea and the idea's project. The idea itself moves from "new" to
    // "developing".
    void addTodoLinksIdeaAndProject()
    {
        JournalStoreFixture store;
        store::Context& context = store.context();
        const QList<QUuid> ids = storeIdeas(context, {"Shed", "Bread"});
        auto* project = new Entity;
        project->setId(QUuid::createUuid());
        project->setName(QStringLiteral("Garden"));
        context.insert(project);
        byId<Idea>(context, ids[1])->setProject(project);
        // Gives the new to-do something to be sorted after. This one has sort order 7.5, so the
        // new one is expected at 8.5, although this one is completed and belongs to no idea.
        auto* other = new TodoItem(QUuid::createUuid(), QStringLiteral("Done long ago"), TodoSource::Typed,
                                   kLongAgo, kLongAgo, 7.5);
        other->setCompletedAt(kLongAgo);
        context.insert(other);
        context.save();
        MacAppState state;
        // Only the id is carried out of the block, for finding the to-do again in the reopened
        // store.
        QUuid todoID;
        {
            // The inner scope destroys the window and its view before the store is reopened
            // beneath them.
            SpaceRig rig(context, state);
            Idea* bread = byId<Idea>(context, ids[1]);
            IdeaCard* card = rig.card(bread);
            QVERIFY(card);
            QCOMPARE(card->todoButton()->text(), QStringLiteral("+ To-do"));
            click(card->todoButton());
            // Touched, it comes first; the same card shows it.
            QTRY_COMPARE(rig.space->grid()->cardsInView().value(0), card);
            QCOMPARE(card->todoButton()->text(), QStringLiteral("On to-do"));
            QVERIFY(!card->todoButton()->isEnabled());
            QVERIFY(!state.notice());

            TodoItem* todo = bread->todosStore().value(0);
            QVERIFY(todo);
            todoID = todo->id();
            // Completing the to-do is enough to free the button again: an idea counts as being on
            // the list only while it has an open to-do.
            todo->setCompletedAt(QDateTime::currentDateTime());
            context.save();
            QTRY_COMPARE(card->todoButton()->text(), QStringLiteral("+ To-do"));
            QVERIFY(card->todoButton()->isEnabled());
        }
        store::Context& read = store.reopen();
        TodoItem* todo = byId<TodoItem>(read, todoID);
        QVERIFY(todo);
        QCOMPARE(todo->title(), QStringLiteral("Bread"));
        QCOMPARE(todo->sourceRaw(), QStringLiteral("idea"));
        QCOMPARE(todo->sortOrder(), 8.5);
        // The day is stored as the local start of today, not as the moment of the click.
        QCOMPARE(todo->day(), QDate::currentDate().startOfDay());
        QVERIFY(todo->idea());
        QCOMPARE(todo->idea()->id(), ids[1]);
        QVERIFY(todo->project());
        QCOMPARE(todo->project()->name(), QStringLiteral("Garden"));
        QCOMPARE(todo->idea()->statusRaw(), QStringLiteral("developing"));
        QVERIFY(todo->idea()->lastTouchedAt() > kLongAgo);
    }

    void snoozeParks_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("new") << "new" << true;
        QTest::newRow("developing") << "developing" << true;
        QTest::newRow("parked") << "parked" << false;
        // An archived idea parks too; it then leaves the archived list.
        QTest::newRow("archived") << "archived" << true;
    }

    // Each row starts from one idea in the given status. Where snoozing is allowed, the result has
    // to be "parked" with a new last-touched time; an idea that is parked already has its button
    // disabled.
    void snoozeParks()
    {
        QFETCH(QString, status);
        QFETCH(bool, enabled);
        JournalStoreFixture store;
        const QUuid id = storeIdeas(store.context(), {"Shed"}, status).first();
        MacAppState state;
        {
            SpaceRig rig(store.context(), state);
            // The default filter leaves archived ideas out, so without this switch there would be
            // no card to find.
            if (status == QLatin1String("archived"))
                rig.space->setFilter(IdeaStatus::Archived);
            IdeaCard* card = rig.card(byId<Idea>(store.context(), id));
            QVERIFY(card);
            QCOMPARE(card->snoozeButton()->isEnabled(), enabled);
            // Nothing can be clicked in the "parked" row, so the test ends here without reopening
            // the store.
            if (!enabled)
                return;
            click(card->snoozeButton());
            QTRY_COMPARE(byId<Idea>(store.context(), id)->statusRaw(), QStringLiteral("parked"));
            // An archived idea drops out of the filtered list once parked, so its card may be gone
            // and is not looked at again. In the other rows the card stays and has to show the new
            // status.
            if (status != QLatin1String("archived")) {
                QTRY_COMPARE(card->shown().status, QStringLiteral("PARKED"));
                QVERIFY(!card->snoozeButton()->isEnabled());
            }
        }
        Idea* read = byId<Idea>(store.reopen(), id);
        QCOMPARE(read->statusRaw(), QStringLiteral("parked"));
        QVERIFY(read->lastTouchedAt() > kLongAgo);
    }

    // The store refusing the save: the card's change is taken back, on screen and in the store, and
    // the window says so.
    void failedCardActionIsUndone_data()
    {
        // The values are object names that findChild() looks up, not captions, so they have to
        // match the names set on the card's buttons.
        QTest::addColumn<QString>("button");
        QTest::newRow("to-do") << "todoButton";
        QTest::newRow("snooze") << "snoozeButton";
    }

    void failedCardActionIsUndone()
    {
        QFETCH(QString, button);
        JournalStoreFixture store;
        const QList<QUuid> ids = storeIdeas(store.context(), {"Shed", "Bread"});
        MacAppState state;
        {
            SpaceRig rig(store.context(), state);
            Idea* bread = byId<Idea>(store.context(), ids[1]);
            IdeaCard* card = rig.card(bread);
            {
                // The fault lives only for this block, so the seeding before it and the reads
                // after it run normally. The pattern covers both kinds of write because a to-do
                // inserts a row while a snooze only updates one. The hit count proves that a save
                // was really attempted; without it, a click that did nothing would pass the checks
                // below.
                store::ScopedStatementFault fault(QStringLiteral("^(INSERT|UPDATE)"), 13 /* SQLITE_FULL */);
                click(card->findChild<HUDButton*>(button));
                QVERIFY(fault.hits() > 0);
            }
            // A missing notice becomes an empty text here, which fails the prefix check instead of
            // dereferencing an empty optional.
            QVERIFY(state.notice().value_or(QString()).startsWith(QStringLiteral("Couldn't save: ")));
            QCOMPARE(bread->statusRaw(), QStringLiteral("new"));
            // Bread was seeded second, so its untouched time is one day before kLongAgo. Getting
            // exactly that back shows that the time was restored along with the status.
            QCOMPARE(bread->lastTouchedAt(), kLongAgo.addDays(-1));
            QVERIFY(bread->todosStore().isEmpty());
            // The failed action may not leave Bread at the top: it has to be in second place
            // again, on the same card widget.
            QTRY_COMPARE(rig.space->grid()->cardsInView().value(1), card);
            QVERIFY(card->todoButton()->isEnabled());
            QVERIFY(card->snoozeButton()->isEnabled());
        }
        store::Context& read = store.reopen();
        QVERIFY(read.fetch<TodoItem>().isEmpty());
        QCOMPARE(byId<Idea>(read, ids[1])->statusRaw(), QStringLiteral("new"));
        QCOMPARE(byId<Idea>(read, ids[1])->lastTouchedAt(), kLongAgo.addDays(-1));
    }

    // Cards are built for the rows in view only, kept per idea while the store changes, and the
    // columns follow the width.
    void gridBuildsRowsInViewAndKeepsCards()
    {
        JournalStoreFixture store;
        QStringList titles;
        for (int i = 0; i < 40; ++i)
            titles << QStringLiteral("Idea %1").arg(i);
        const QList<QUuid> ids = storeIdeas(store.context(), titles);
        MacAppState state;
        SpaceRig rig(store.context(), state, {1360, 700});
        IdeaGrid* grid = rig.space->grid();
        QCOMPARE(grid->columns(), 4);
        const int firstView = grid->builtCards();
        // Twelve is three rows of four. All 40 ideas would fill ten rows, so a grid that built
        // everything would fail here.
        QVERIFY2(firstView > 0 && firstView <= 12, qPrintable(QString::number(firstView)));
        QCOMPARE(grid->builtCards(), int(grid->cardsInView().size()));
        QCOMPARE(rig.space->countLabel()->text(), QStringLiteral("// 40"));

        IdeaCard* first = grid->cardsInView().first();
        Idea* last = byId<Idea>(store.context(), ids.last());
        // Idea 39 is the oldest and lies far below the view. Touching it brings it to the top,
        // where it needs a card it did not have before.
        last->setLastTouchedAt(QDateTime::currentDateTime());
        store.context().save();
        QTRY_COMPARE(grid->cardsInView().first()->idea(), last);
        // The first card is the same widget, moved to second place; the touched idea got one card more.
        QCOMPARE(grid->cardsInView().value(1), first);
        // Exactly one card more: those already built are kept, including any pushed out of view by
        // the move.
        QCOMPARE(grid->builtCards(), firstView + 1);

        rig.space->scrollArea()->verticalScrollBar()->setValue(
            rig.space->scrollArea()->verticalScrollBar()->maximum());
        QVERIFY(grid->builtCards() > firstView + 1);
        // Idea 39 now stands first, which leaves Idea 38 as the end of the list.
        QCOMPARE(grid->cardsInView().last()->idea()->title(), QStringLiteral("Idea 38"));

        // Removing the idea has to lower the count from 40 to 39 and release its card as well.
        store.context().remove(last);
        store.context().save();
        QTRY_COMPARE(rig.space->countLabel()->text(), QStringLiteral("// 39"));
        QVERIFY(!grid->cardFor(last));

        // The view does not follow its window by itself, so both are resized; at a width of 900
        // two columns are expected.
        rig.window.resize(900, 700);
        rig.space->setGeometry(rig.window.rect());
        QTRY_COMPARE(grid->columns(), 2);
    }

    // What the grid shows at the top, the middle and the end of a long list: the cards in view are
    // the ideas of those rows, in order, and nothing far from the view is built.
    void gridShowsTheRowsOfItsPlace_data()
    {
        QTest::addColumn<double>("at");
        QTest::newRow("top") << 0.0;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("end") << 1.0;
    }

    // Ideas are seeded newest first, so an idea's number is also its place in the grid. That lets
    // the test work out from the first visible title what each following card should show.
    void gridShowsTheRowsOfItsPlace()
    {
        QFETCH(double, at);
        JournalStoreFixture store;
        QStringList titles;
        for (int i = 0; i < 200; ++i)
            titles << QStringLiteral("Idea %1").arg(i);
        storeIdeas(store.context(), titles);
        MacAppState state;
        SpaceRig rig(store.context(), state, {1360, 700});
        IdeaGrid* grid = rig.space->grid();
        QScrollBar* bar = rig.space->scrollArea()->verticalScrollBar();
        // The fraction becomes a scroll position, so 0.5 lands halfway down whatever height the
        // content has.
        bar->setValue(int(bar->maximum() * at));

        const QList<IdeaCard*> shown = grid->cardsInView();
        QVERIFY(!shown.isEmpty());
        // Allows three views of twelve cards, 36 of the 200 ideas, which leaves room for cards
        // built near the view or before the jump.
        QVERIFY2(grid->builtCards() <= 3 * 12, qPrintable(QString::number(grid->builtCards())));
        // Skips the five characters of "Idea " to read the number. With four columns, "Idea 96"
        // gives 96, which divides evenly: the first card in view has to begin a row.
        const int firstIndex = shown.first()->idea()->title().mid(5).toInt();
        QCOMPARE(firstIndex % grid->columns(), 0);
        // The visible part in the coordinates of the scrolled content: the scroll value is its top
        // and the viewport gives its size. Card geometry can be compared with it directly.
        const QRect view(QPoint(0, bar->value()), rig.space->scrollArea()->viewport()->size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i]->idea()->title(), titles[firstIndex + i]);
            QVERIFY(shown[i]->isVisible());
            QVERIFY(shown[i]->geometry().intersects(view));
        }
        if (at == 1.0)
            QCOMPARE(shown.last()->idea()->title(), titles.last());
    }

    // Tab from the first card's first button goes through every card's buttons in the grid's order,
    // down a list longer than the view, building and showing each card as it comes.
    void tabReachesEveryCard()
    {
        JournalStoreFixture store;
        QStringList titles;
        for (int i = 0; i < 30; ++i)
            titles << QStringLiteral("Idea %1").arg(i);
        const QList<QUuid> ids = storeIdeas(store.context(), titles);
        MacAppState state;
        SpaceRig rig(store.context(), state, {1360, 700});
        // A touched idea moves to the top: its card, built last, must still come first.
        Idea* last = byId<Idea>(store.context(), ids.last());
        last->setLastTouchedAt(QDateTime::currentDateTime());
        store.context().save();
        // Repeats the expected move in the list of titles, which at the end is compared with the
        // order in which Tab reached the cards.
        titles.prepend(titles.takeLast());
        IdeaGrid* grid = rig.space->grid();
        QTRY_COMPARE(grid->cardsInView().first()->idea(), last);
        // The application's focus widget is only set while one of its windows is active, so the
        // test waits for that before giving focus to the first button.
        rig.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        grid->cardsInView().first()->todoButton()->setFocus(Qt::TabFocusReason);

        QStringList reached;
        // Thirty cards with three buttons each make ninety stops. Every stop is checked before the
        // next Tab is sent, so a failure points at the card where the order broke.
        for (qsizetype i = 0; i < titles.size(); ++i) {
            for (int button = 0; button < 3; ++button) {
                QWidget* focus = QApplication::focusWidget();
                QVERIFY(focus);
                IdeaCard* holder = nullptr;
                // Climbs from the focused widget to the card around it. When focus has left the
                // grid, no card is found and the message lists the titles reached so far.
                for (QWidget* up = focus; up && !holder; up = up->parentWidget())
                    holder = qobject_cast<IdeaCard*>(up);
                QVERIFY2(holder, qPrintable(reached.join(QLatin1Char(','))));
                QVERIFY(grid->cardsInView().contains(holder));
                const QScrollArea* scroll = rig.space->scrollArea();
                // Being built is not enough: the grid has to have scrolled so that the focused
                // card overlaps the viewport.
                QVERIFY(holder->geometry().intersects(
                    QRect(QPoint(0, scroll->verticalScrollBar()->value()), scroll->viewport()->size())));
                const QList<HUDButton*> order{holder->todoButton(), holder->buildOutButton(),
                                              holder->snoozeButton()};
                // Within a card the order is to-do, build out, snooze.
                QCOMPARE(focus, order[button]);
                // Noted once per card, at its first button, so the list has one title for each
                // card.
                if (button == 0)
                    reached << holder->idea()->title();
                QTest::keyClick(focus, Qt::Key_Tab);
            }
        }
        QCOMPARE(reached, titles);
    }

    void filterAndSearchFromTheHeader()
    {
        JournalStoreFixture store;
        storeIdeas(store.context(), {"Garden", "Boat"});
        storeIdeas(store.context(), {"Old boat"}, QStringLiteral("archived"));
        MacAppState state;
        SpaceRig rig(store.context(), state);
        // Three ideas are stored, but the archived one is not counted under the filter that is on
        // at the start.
        QCOMPARE(rig.space->countLabel()->text(), QStringLiteral("// 2"));
        const QList<FilterChip*> chips = rig.space->chips();
        QCOMPARE(chips.size(), 5);
        QCOMPARE(chips[4]->title(), QStringLiteral("Archived"));
        chips[4]->click();
        chips[4]->click(); // the chip that is on stays on
        QVERIFY(chips[4]->isOn());
        QVERIFY(!chips[0]->isOn());
        QCOMPARE(rig.space->countLabel()->text(), QStringLiteral("// 1"));

        QLineEdit* field = rig.space->searchField()->field();
        // Search narrows the current filter rather than replacing it. Under Archived, "garden"
        // finds nothing, though an idea called Garden exists; with the first chip it finds that
        // one, whatever the case of the letters.
        QTest::keyClicks(field, QStringLiteral("garden"));
        QCOMPARE(rig.space->countLabel()->text(), QStringLiteral("// 0"));
        QCOMPARE(texts(*rig.space, "noIdeas"), QStringList{"No ideas match \"garden\"."});
        QVERIFY(rig.space->grid()->emptyLabel()->isVisible());
        // Return in the search field neither clears the text nor opens a sheet; the last check of
        // this test covers the sheet.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("garden"));
        chips[0]->click();
        QCOMPARE(rig.space->countLabel()->text(), QStringLiteral("// 1"));
        QVERIFY(!rig.space->grid()->emptyLabel()->isVisible());
        QVERIFY(!rig.space->sheet()->isOpen());
    }

    void newIdeaSaves()
    {
        JournalStoreFixture store;
        storeIdeas(store.context(), {"Older"});
        MacAppState state;
        {
            SpaceRig rig(store.context(), state);
            click(rig.space->newIdeaButton());
            auto* sheet = qobject_cast<NewIdeaSheet*>(rig.space->sheet()->content());
            QVERIFY(sheet);
            QVERIFY(!sheet->saveButton()->isEnabled());
            // Spaces and a tab do not count as a title, so saving stays off.
            QTest::keyClicks(sheet->titleField(), QStringLiteral(" \t "));
            QVERIFY(!sheet->saveButton()->isEnabled());
            // The title is trimmed on saving, so "  Tea  " is stored as "Tea". The body is kept
            // exactly as typed, with its blank lines at both ends.
            sheet->titleField()->setText(QStringLiteral("  Tea  "));
            sheet->bodyField()->setPlainText(QStringLiteral("\nGreen, not black.\n\n"));
            // Return in the title field may not save or close the sheet; only the button does
            // that.
            QTest::keyClick(sheet->titleField(), Qt::Key_Return);
            QVERIFY(rig.space->sheet()->isOpen());
            click(sheet->saveButton());
            QVERIFY(!rig.space->sheet()->isOpen());
            QTRY_COMPARE(rig.space->grid()->cardsInView().value(0)->shown().title, QStringLiteral("Tea"));
        }
        const QList<Idea*> ideas = store.reopen().fetch<Idea>(
            store::FetchDescriptor().where(QStringLiteral("title"), QStringLiteral("Tea")));
        QCOMPARE(ideas.size(), 1);
        QCOMPARE(ideas[0]->body(), QStringLiteral("\nGreen, not black.\n\n"));
        QCOMPARE(ideas[0]->statusRaw(), QStringLiteral("new"));
        QCOMPARE(ideas[0]->captureRaw(), QStringLiteral("typed"));
        QCOMPARE(ideas[0]->mentionCount(), 1);
    }

    void newIdeaKeepsTextWhenSaveFails()
    {
        JournalStoreFixture store;
        MacAppState state;
        {
            SpaceRig rig(store.context(), state);
            rig.space->openNewIdea();
            auto* sheet = qobject_cast<NewIdeaSheet*>(rig.space->sheet()->content());
            QVERIFY(sheet);
            sheet->titleField()->setText(QStringLiteral("Tea"));
            sheet->bodyField()->setPlainText(QStringLiteral("Green"));
            {
                // A new idea is written with an INSERT, so refusing that statement alone is enough
                // to make the save fail.
                store::ScopedStatementFault fault(QStringLiteral("^INSERT"), 13 /* SQLITE_FULL */);
                click(sheet->saveButton());
            }
            QVERIFY(rig.space->sheet()->isOpen());
            QCOMPARE(sheet->titleField()->text(), QStringLiteral("Tea"));
            QCOMPARE(sheet->bodyField()->toPlainText(), QStringLiteral("Green"));
            QVERIFY(sheet->failureLabel()->text().startsWith(QStringLiteral("Couldn't save: ")));
            // The idea that could not be saved has to leave the context too. If it stayed pending,
            // the next successful save would write it after all.
            QVERIFY(!store.context().hasChanges());
            QTRY_COMPARE(rig.space->countLabel()->text(), QStringLiteral("// 0"));
        }
        QVERIFY(store.reopen().fetch<Idea>().isEmpty());
    }

    void addPlanWritesTheIdea()
    {
        // Queued before the sheet opens, because opening it is what sends the request.
        m_server->enqueue(kMessages, FakeServer::messagesReply(kPlan));
        JournalStoreFixture store;
        const QUuid id = storeIdeas(store.context(), {"Shed"}).first();
        Idea* idea = byId<Idea>(store.context(), id);
        // An old question shows the difference in treatment: the plan's questions replace the
        // list, while its steps are appended to the body.
        idea->setQuestions({"Old?"});
        store.context().save();
        MacAppState state;
        {
            SpaceRig rig(store.context(), state);
            click(rig.card(idea)->buildOutButton());
            auto* sheet = qobject_cast<IdeaBuildOutSheet*>(rig.space->sheet()->content());
            QVERIFY(sheet);
            QCOMPARE(texts(*sheet, "ideaTitle"), QStringList{"SHED"});
            // Read straight after the click, before the event loop has delivered the reply, so the
            // waiting label is still there.
            QCOMPARE(texts(*sheet, "buildOutWaiting"), QStringList{"THINKING IT THROUGH"});
            QTRY_VERIFY_WITH_TIMEOUT(sheet->addButton(), 10000);
            QCOMPARE(texts(*sheet, "planPitch"), QStringList{"A dry shed for the tools."});
            click(sheet->addButton());
            QCOMPARE(sheet->addButton()->text(), QStringLiteral("Added"));
            QVERIFY(!sheet->addButton()->isEnabled());
            // The card behind the sheet already shows the pitch.
            QTRY_COMPARE(rig.card(idea)->shown().text, QStringLiteral("A dry shed for the tools."));
            // Opening the sheet and adding the plan together cost one request, and its body
            // carries the idea's title.
            QCOMPARE(m_server->requests(kMessages).size(), 1);
            QVERIFY(m_server->requests(kMessages)[0].body.contains("Shed"));
        }
        Idea* read = byId<Idea>(store.reopen(), id);
        QCOMPARE(read->summary(), QStringLiteral("A dry shed for the tools."));
        // The existing body stays in front, followed by a blank line, a dated heading and one
        // bullet per step. The date is formatted in British English to match the locale set in
        // initTestCase(), for example "Built out 5 Jan".
        QCOMPARE(
            read->body(),
            QStringLiteral("Body of Shed\n\nBuilt out ") +
                QLocale(QLocale::English, QLocale::UnitedKingdom).toString(QDate::currentDate(), "d MMM") +
                QStringLiteral("\nNext steps:\n• Call the council\n• Draw a plan"));
        QCOMPARE(read->questions(), QStringList({"Where does it go?", "Who builds it?"}));
        QCOMPARE(read->statusRaw(), QStringLiteral("developing"));
        QVERIFY(read->lastTouchedAt() > kLongAgo);
    }

    void addPlanFailsToSave()
    {
        m_server->enqueue(kMessages, FakeServer::messagesReply(kPlan));
        JournalStoreFixture store;
        const QUuid id = storeIdeas(store.context(), {"Shed"}).first();
        Idea* idea = byId<Idea>(store.context(), id);
        MacAppState state;
        // The sheet is created directly, without the space or a sheet host, since only its own
        // handling of a failed save matters here.
        IdeaBuildOutSheet sheet(*idea, store.context(), state, {});
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.addButton(), 10000);
        {
            // The idea is already in the store, so adding the plan updates its row. The earlier
            // insert is not affected by this pattern.
            store::ScopedStatementFault fault(QStringLiteral("^UPDATE"), 13 /* SQLITE_FULL */);
            click(sheet.addButton());
        }
        QCOMPARE(sheet.addButton()->text(), QStringLiteral("Add to idea"));
        QVERIFY(sheet.addButton()->isEnabled());
        QVERIFY(texts(sheet, "saveFailure").value(0).startsWith(QStringLiteral("Couldn't save: ")));
        // The idea has to be back at its seeded values in memory as well, not only on disk.
        // Otherwise the second attempt would append the steps to a body that already had them.
        QCOMPARE(idea->summary(), QString());
        QCOMPARE(idea->body(), QStringLiteral("Body of Shed"));
        QCOMPARE(idea->statusRaw(), QStringLiteral("new"));
        // Saved the second time.
        click(sheet.addButton());
        QCOMPARE(sheet.addButton()->text(), QStringLiteral("Added"));
        QCOMPARE(byId<Idea>(store.reopen(), id)->summary(), QStringLiteral("A dry shed for the tools."));
    }

    // A refused request ends in a readable sentence made of the status code and the provider's
    // message. No add button appears, the idea stays unchanged, and the single request shows that
    // a 400 is not tried again.
    void planFailureShowsItsSentence()
    {
        m_server->enqueue(kMessages, FakeServer::providerError(400, "invalid_request_error", "Bad request"));
        JournalStoreFixture store;
        const QUuid id = storeIdeas(store.context(), {"Shed"}).first();
        Idea* idea = byId<Idea>(store.context(), id);
        MacAppState state;
        IdeaBuildOutSheet sheet(*idea, store.context(), state, {});
        sheet.show();
        QTRY_COMPARE_WITH_TIMEOUT(texts(sheet, "buildOutError"),
                                  QStringList{"Claude returned an error (400): Bad request"}, 10000);
        QVERIFY(!sheet.addButton());
        QVERIFY(!store.context().hasChanges());
        QCOMPARE(idea->summary(), QString());
        QCOMPARE(m_server->requests(kMessages).size(), 1);
    }

    void unavailableShowsTheNoteUntilPaired()
    {
        // Takes back the key that init() has just set, so that the sheet opens without access.
        TestAccount::forget();
        JournalStoreFixture store;
        const QUuid id = storeIdeas(store.context(), {"Shed"}).first();
        MacAppState state;
        IdeaBuildOutSheet sheet(*byId<Idea>(store.context(), id), store.context(), state, {});
        sheet.show();
        // Leaves time for a request that should not be sent, so the empty request list below means
        // something.
        QTest::qWait(100);
        auto* note = sheet.findChild<NotPairedNote*>();
        QVERIFY(note);
        QCOMPARE(note->textLabel()->text(), NotPairedNote::sentence(QStringLiteral("Build out")));
        QVERIFY(texts(sheet, "buildOutWaiting").isEmpty());
        QVERIFY(m_server->requests().isEmpty());

        // Paired from the settings sheet while this one waited: the plan is asked for then, once,
        // rather than the sheet waiting for a plan nobody asked for.
        m_server->enqueue(kMessages, FakeServer::messagesReply(kPlan));
        // The sheet looks at the account again when the settings close. The key is therefore set
        // while they are open, and the note has to be gone immediately after they close.
        state.setShowSettings(true);
        TestAccount::useOwnKey();
        state.setShowSettings(false);
        QVERIFY(!sheet.findChild<NotPairedNote*>());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.plan(), 10000);
        // Opening and closing the settings again with a plan already present may not ask a second
        // time; the count below has to stay at one.
        state.setShowSettings(true);
        state.setShowSettings(false);
        QTest::qWait(50);
        QCOMPARE(m_server->requests(kMessages).size(), 1);
    }

    void closingCutsAStalledRequest()
    {
        // The reply is held back for 30 seconds, far longer than the 3 seconds allowed for the
        // tasks below. The test can pass only if closing the sheet really ends the request.
        m_server->enqueue(kMessages, FakeServer::messagesReply(kPlan).delayed(std::chrono::seconds(30)));
        JournalStoreFixture store;
        const QUuid id = storeIdeas(store.context(), {"Shed"}).first();
        MacAppState state;
        SpaceRig rig(store.context(), state);
        rig.space->openBuildOut(*byId<Idea>(store.context(), id));
        // The request has to reach the server before the sheet is closed, or there would be
        // nothing under way to cut.
        QVERIFY(m_server->waitForRequests(kMessages, 1, std::chrono::seconds(10)));
        // A guarded pointer, which turns null when the sheet is deleted. The retry below allows
        // for a deletion that happens only after the close button's click has been handled.
        QPointer<QWidget> sheet = rig.space->sheet()->content();
        click(qobject_cast<IdeaBuildOutSheet*>(sheet.data())->closeButton());
        QVERIFY(!rig.space->sheet()->isOpen());
        QTRY_VERIFY(!sheet);
        QVERIFY(Task::waitForAll(std::chrono::seconds(3)));
        QVERIFY(!store.context().hasChanges());
    }

    // Escape closes either sheet; leaving the space takes its sheet along.
    void sheetsCloseWithEscapeAndTheSpace()
    {
        JournalStoreFixture store;
        const QUuid id = storeIdeas(store.context(), {"Shed"}).first();
        MacAppState state;
        auto rig = std::make_unique<SpaceRig>(store.context(), state);
        rig->space->openNewIdea();
        SheetLayer* layer = rig->space->sheet()->layer();
        QTest::keyClick(layer, Qt::Key_Escape);
        QVERIFY(!rig->space->sheet()->isOpen());

        TestAccount::forget(); // nothing is sent
        rig->space->openBuildOut(*byId<Idea>(store.context(), id));
        QVERIFY(rig->space->sheet()->isOpen());
        // Guarded so that it can be examined after the view has been deleted.
        QPointer<SheetLayer> open = layer;
        // The view is deleted before the window that is its sheet host. The sheet layer has to go
        // with it instead of staying behind on the window.
        delete rig->space;
        QVERIFY(!open);
    }
};

QTEST_MAIN(TestIdeasScreens)
#include "TestIdeasScreens.moc"
