/*
 * Drives the Journal space and the life map as a person would: most tests boot the real window
 * over a seeded store, change the app state or click and type, then compare what the widgets show
 * with records fetched from the same store. newestFirst() gives entries in the order of the list's
 * rows, so an entry's index is also its row. A few tests use a view, panel, model or page alone.
 * Clicks take effect at once, but changes made through the store may reach the widgets later, so
 * those are polled.
 */
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/SheetLayer.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "platform/store/Held.h"
#include "screens/BriefField.h"
#include "screens/JournalEntryModel.h"
#include "screens/JournalPage.h"
#include "screens/JournalSpaceView.h"
#include "screens/LifeMapCanvas.h"
#include "screens/LifeMapEntryRow.h"
#include "screens/LifeMapSidePanel.h"
#include "screens/LifeMapView.h"
#include "screens/PageText.h"
#include "screens/logic/JournalSpace.h"
#include "screens/logic/LifeMap.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/screens/ScreenPicture.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

JournalSpaceView* journalSpace(MacRootView& root)
{
    return qobject_cast<JournalSpaceView*>(root.spaceContent());
}

LifeMapView* lifeMap(MacRootView& root)
{
    SheetLayer* layer = root.sheet(RootSheet::lifeMap);
    return layer->isVisible() ? qobject_cast<LifeMapView*>(layer->content()) : nullptr;
}

QList<Entry*> newestFirst(store::Context& context)
{
    return context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false));
}

// Records a test compares after the event loop has run, kept through the context's trims so that
// each stays the one object of its entry.
QList<store::Held<Entry>> held(const QList<Entry*>& entries)
{
    // The iterator pair makes a Held from each pointer. The caller has to store the result for as
    // long as it compares pointers; a `kept` that looks unused is doing that work.
    return {entries.cbegin(), entries.cend()};
}

// visualRect() is in the viewport's coordinates, so the viewport gets the click, not the list. The
// row must be in view, or the point falls outside it.
void clickRow(QListView& list, int row)
{
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
}

// Clicks the node of the map's `index`-th node at the point the map's geometry gives it.
void clickNode(LifeMapCanvas& map, qsizetype index)
{
    const QList<LifeMapCanvas::Node>& nodes = map.nodes();
    const bool person = nodes[index].person;
    qsizetype k = index;
    qsizetype n = 0;
    for (const LifeMapCanvas::Node& node : nodes)
        n += node.person == person ? 1 : 0;
    // Nodes list the projects first, and each kind has its own ring with its own numbering. With 4
    // projects and 3 people, index 5 has n = 3 and k = 5 - (7 - 3) = 1, the second person; a
    // project's index is already its place.
    if (person)
        k -= nodes.size() - n;
    const QPoint point =
        LifeMap::nodePoint(k, n, map.size(), person ? LifeMap::Ring::people : LifeMap::Ring::projects)
            .toPoint();
    // The click goes to whatever widget lies at the computed point, so a node drawn elsewhere or
    // covered by another makes the test fail. mapFrom() turns the map's point into the target's
    // own coordinates.
    QWidget* target = map.childAt(point);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&map, point));
}

// Lets the window settle before a picture: on a display server the screen shows a repaint only once
// it has been flushed, which takes longer than offscreen on a busy machine.
void settle()
{
    QTest::qWait(QGuiApplication::platformName() == QLatin1String("offscreen") ? 50 : 600);
}

// Calls `seen` for each event of `type` that `watched` is about to handle.
class EventRecorder : public QObject {
public:
    // Adds itself as an event filter on `watched`; Qt drops the filter when the recorder is
    // destroyed. Whatever the callback captures must live as long as the recorder.
    EventRecorder(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    // A filter runs before the widget handles the event, so the callback sees the state that is
    // about to be painted. Returning false lets the event through; true would suppress the
    // painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

QString labelText(QWidget& parent, const QString& name)
{
    auto* label = parent.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// The Journal space and the life map, driven through the real window over a seeded journal; and
// their pictures, offscreen and under Xvfb (test_JournalScreens_xvfb).
class TestJournalScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // With nothing selected the page shows the newest entry, row 0. A click has to move three
    // things together: the id in the app state, the entry on the page and the mark in the model.
    void rowClickSelectsAndPageFollows()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setSpace(MacSpace::journal);
        JournalSpaceView* space = journalSpace(*root);
        QVERIFY(space);
        const QList<Entry*> entries = newestFirst(fixture.context());
        const auto kept = held(entries);
        QVERIFY(entries.size() > 3);
        QCOMPARE(space->listLabel()->meta(), QStringLiteral("// %1 entries").arg(entries.size()));
        QCOMPARE(space->shownEntry(), entries[0]);

        clickRow(*space->list(), 3);
        QCOMPARE(fixture.state.selectedEntryID(), std::optional<QUuid>(entries[3]->id()));
        QCOMPARE(space->shownEntry(), entries[3]);
        QCOMPARE(space->page()->body()->toPlainText(), entries[3]->text());
        // Valid only while the list is given the JournalEntryModel directly, with no proxy
        // between.
        const auto* model = static_cast<JournalEntryModel*>(space->list()->model());
        QVERIFY(model->index(3).data(JournalEntryModel::SelectedRole).toBool());
        QVERIFY(!model->index(0).data(JournalEntryModel::SelectedRole).toBool());

        // Its entry gone, the page falls back to the newest while the stale id stays.
        fixture.context().remove(entries[3]);
        QTRY_COMPARE(space->shownEntry(), entries[0]);
        // The entry was removed above; `kept` still holds it, so its id can be read.
        QCOMPARE(fixture.state.selectedEntryID(), std::optional<QUuid>(entries[3]->id()));
    }

    // Nothing is selected, so the button has to pass on the entry the page fell back to, not the
    // empty selection.
    void digInTakesTheEntryShown()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setSpace(MacSpace::journal);
        JournalSpaceView* space = journalSpace(*root);
        QVERIFY(space);
        QVERIFY(!fixture.state.selectedEntryID());
        const store::Held<Entry> newest = newestFirst(fixture.context()).first();
        HUDButton* digIn = space->page()->digInButton();
        QTest::mouseClick(digIn, Qt::LeftButton, {}, digIn->bodyRect().center());
        QCOMPARE(fixture.state.digInEntryID(), std::optional<QUuid>(newest->id()));
        QCOMPARE(root->digInEntry(), static_cast<Entry*>(newest));
    }

    // The title is emptied and saved before the window boots, so the first drawing already needs
    // the replacement text, and hasChanges() at the end speaks for the drawing alone. The list and
    // the page each word it in their own case, while the record stays empty.
    void untitledIsShownNeverWritten()
    {
        RootWindowFixture fixture;
        newestFirst(fixture.context()).first()->setTitle(QString());
        fixture.context().save();
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setSpace(MacSpace::journal);
        JournalSpaceView* space = journalSpace(*root);
        QVERIFY(space);
        root->grab(); // the list and the page drawn
        QCOMPARE(space->list()->model()->index(0, 0).data().toString(), QStringLiteral("Untitled"));
        QCOMPARE(space->page()->titleText(), QStringLiteral("UNTITLED"));
        QCOMPARE(space->shownEntry()->title(), QString());
        QVERIFY(!fixture.context().hasChanges());
    }

    // Made without the root window, over a store with no entries: the page shows its notice, and
    // shownEntry() is null instead of falling back to row 0.
    void emptyJournal()
    {
        JournalStoreFixture store;
        MacAppState state;
        JournalSpaceView space(store.context(), state);
        space.resize(1200, 700);
        space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&space));
        QCOMPARE(space.listLabel()->meta(), QStringLiteral("// 0 entries"));
        QVERIFY(!space.shownEntry());
        QVERIFY(space.page()->findChild<QLabel*>(QStringLiteral("noEntries"))->isVisible());
    }

    void nodeClickDescribesItsEntity_data()
    {
        QTest::addColumn<bool>("person");
        QTest::newRow("project") << false;
        QTest::newRow("person") << true;
    }

    // Clicks the first node of the wanted kind and compares the side panel with LifeMap's own
    // functions on freshly fetched entries. It thus checks that the panel shows the right entity
    // with the right texts, not how those texts are worked out.
    void nodeClickDescribesItsEntity()
    {
        QFETCH(bool, person);
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setShowLifeMap(true);
        LifeMapView* view = lifeMap(*root);
        QVERIFY(view);
        LifeMapSidePanel* side = view->sidePanel();
        QVERIFY(side->findChild<QLabel*>(QStringLiteral("pickPrompt")));
        const QList<LifeMapCanvas::Node>& nodes = view->map()->nodes();
        const auto node =
            std::find_if(nodes.begin(), nodes.end(), [&](auto& n) { return n.person == person; });
        QVERIFY(node != nodes.end());
        const QUuid id = node->id;
        clickNode(*view->map(), node - nodes.begin());
        QCOMPARE(view->selectedID(), std::optional<QUuid>(id));

        Entity* entity = LifeMap::selectedEntity(fixture.context().fetch<Entity>(), id);
        QVERIFY(entity);
        QCOMPARE(labelText(*side, QStringLiteral("entityName")), entity->name());
        auto* label = side->findChild<HUDLabel*>(QStringLiteral("entityLabel"));
        QVERIFY(label);
        QCOMPARE(label->title(), person ? QStringLiteral("Person") : QStringLiteral("Project"));
        QCOMPARE(label->meta(), LifeMap::mentionsMeta(LifeMap::mentionCount(*entity)));
        auto* openTodos = side->findChild<BriefField*>(QStringLiteral("openTodos"));
        // Projects have the to-do field; for a person it must be absent, not merely empty.
        QCOMPARE(openTodos != nullptr, !person);
        if (openTodos) {
            const QList<TodoItem*> todos = fixture.context().fetch<TodoItem>(
                store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder")));
            QCOMPARE(openTodos->text(), LifeMap::openTodosText(*entity, todos).value());
        }
        // At most five entries are listed: 8 mentioning entries give 5 rows, 2 give 2.
        const int rows = int(side->findChildren<LifeMapEntryRow*>().size());
        QCOMPARE(rows, int(std::min<qsizetype>(5, LifeMap::mentionedEntries(*entity).size())));
    }

    // A tag linked to the entity but to no entry must not count as a mention. The project still
    // has its to-do field, which reads "None" for the empty list passed in.
    void entityWithoutMentions()
    {
        JournalStoreFixture store;
        auto* entity = new Entity;
        entity->setName(QStringLiteral("Quiet"));
        entity->setKindRaw(QStringLiteral("project"));
        store.context().insert(entity);
        auto* tag = new Tag; // a mention whose entry is gone
        store.context().insert(tag);
        tag->setLinkedEntity(entity);
        LifeMapSidePanel side;
        side.showEntity(entity, {});
        QCOMPARE(side.findChild<HUDLabel*>(QStringLiteral("entityLabel"))->meta(),
                 QStringLiteral("// 0 mentions"));
        QCOMPARE(labelText(side, QStringLiteral("notMentioned")), QStringLiteral("Not mentioned yet."));
        QCOMPARE(side.findChild<BriefField*>(QStringLiteral("openTodos"))->text(), QStringLiteral("None"));
        QVERIFY(side.findChildren<LifeMapEntryRow*>().isEmpty());
    }

    // One click must do three things: close the map, switch to the journal and open that entry.
    void recentEntryOpensItInJournal()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setShowLifeMap(true);
        LifeMapView* view = lifeMap(*root);
        QVERIFY(view);
        // The first person drawn has the most mentions.
        const QList<LifeMapCanvas::Node>& nodes = view->map()->nodes();
        const auto person = std::find_if(nodes.begin(), nodes.end(), [](auto& n) { return n.person; });
        QVERIFY(person != nodes.end());
        clickNode(*view->map(), person - nodes.begin());
        const QList<LifeMapEntryRow*> rows = view->sidePanel()->findChildren<LifeMapEntryRow*>();
        QVERIFY(rows.size() > 1);
        // The first row could be the newest entry, which the journal shows anyway with nothing
        // selected; the second tells opening and falling back apart.
        LifeMapEntryRow* row = rows[1];
        // Taken before the click, which closes the map and may take the row with it.
        const QUuid id = row->entryID();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());

        QVERIFY(!fixture.state.showLifeMap());
        QVERIFY(!root->sheet(RootSheet::lifeMap)->isVisible());
        QCOMPARE(fixture.state.space(), MacSpace::journal);
        JournalSpaceView* space = journalSpace(*root);
        QVERIFY(space);
        QVERIFY(space->shownEntry());
        QCOMPARE(space->shownEntry()->id(), id);
    }

    void openedEntryIsSelectedInView_data()
    {
        QTest::addColumn<bool>("fromHome"); // else while the journal is shown, scrolled to the top
        QTest::addColumn<int>("row");
        QTest::newRow("from Home, an old entry") << true << 150;
        QTest::newRow("from Home, the oldest entry") << true << -1;
        QTest::newRow("in the journal, an old entry") << false << 120;
    }

    // An entry opened from elsewhere (the life map, a cited day, Home) is the selected row, in view.
    void openedEntryIsSelectedInView()
    {
        QFETCH(bool, fromHome);
        QFETCH(int, row);
        RootWindowFixture fixture(200);
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        // The two cases reach the list differently: from Home the journal opens on the entry,
        // while here the list already stands at the top and has to scroll.
        if (!fromHome) {
            fixture.state.setSpace(MacSpace::journal);
            QVERIFY(journalSpace(*root));
            settle();
        }
        const QList<Entry*> entries = newestFirst(fixture.context());
        const auto kept = held(entries);
        const int index = row < 0 ? int(entries.size()) - 1 : row;
        fixture.state.openEntry(entries[index]->id());
        JournalSpaceView* space = journalSpace(*root);
        QVERIFY(space);
        QCOMPARE(space->shownEntry(), entries[index]);
        QListView* list = space->list();
        const QModelIndex shown = list->model()->index(index, 0);
        QVERIFY(shown.data(JournalEntryModel::SelectedRole).toBool());
        // The scrolling may come after the selection, so this polls; contains() asks for the whole
        // row, not just a part of it.
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(shown)));
    }

    // The list takes the keyboard: the arrow keys open the entry below or above the one shown.
    void arrowKeysGoFromEntryToEntry()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        const QList<Entry*> entries = newestFirst(fixture.context());
        const auto kept = held(entries);
        fixture.state.openEntry(entries[4]->id());
        JournalSpaceView* space = journalSpace(*root);
        QVERIFY(space);
        // The keyboard reaches only the active window's focus widget (on a real display too).
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        space->list()->setFocus(Qt::TabFocusReason);
        // From row 4, one step down gives 5, and two up give 3. The moves also end in the app
        // state, as a click would.
        QTest::keyClick(space->list(), Qt::Key_Down);
        QCOMPARE(space->shownEntry(), entries[5]);
        QTest::keyClick(space->list(), Qt::Key_Up);
        QTest::keyClick(space->list(), Qt::Key_Up);
        QCOMPARE(space->shownEntry(), entries[3]);
        QCOMPARE(fixture.state.selectedEntryID(), std::optional<QUuid>(entries[3]->id()));
    }

    void arrivingEntryKeepsTheListWhereItIs_data()
    {
        QTest::addColumn<int>("selected");  // the row picked before the entry arrives; -1 for none
        QTest::addColumn<bool>("scrolled"); // else at the top of the list
        QTest::newRow("scrolled down, a row picked") << 60 << true;
        QTest::newRow("scrolled down, nothing picked") << -1 << true;
        QTest::newRow("at the top, a row picked") << 2 << false;
    }

    // A new entry (the phone's, arriving through the store) neither sends the list back to the top
    // nor moves the rows the person is reading; at the top the newest shows.
    void arrivingEntryKeepsTheListWhereItIs()
    {
        QFETCH(int, selected);
        QFETCH(bool, scrolled);
        RootWindowFixture fixture(200);
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        const QList<Entry*> entries = newestFirst(fixture.context());
        const auto kept = held(entries);
        if (selected >= 0)
            fixture.state.openEntry(entries[selected]->id());
        else
            fixture.state.setSpace(MacSpace::journal);
        JournalSpaceView* space = journalSpace(*root);
        QVERIFY(space);
        QListView* list = space->list();
        settle();
        if (scrolled) {
            // Once the list has shown the entry it opened on, which scrolls it.
            QScrollBar* bar = list->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            settle();
            // A third of the way down leaves room to scroll in both directions; the check after
            // settling shows that nothing pulled the list back.
            bar->setValue(bar->maximum() / 3);
            settle();
            QCOMPARE(bar->value(), bar->maximum() / 3);
        }
        const QModelIndex top = list->indexAt(QPoint(0, 0));
        QVERIFY(top.isValid());
        // Negative when the top row is partly scrolled off; comparing it later catches shifts of a
        // few pixels, not just of whole rows.
        const int topY = list->visualRect(top).top();

        auto* arrived = new Entry;
        arrived->setId(QUuid::createUuid());
        arrived->setTitle(QStringLiteral("Arrived"));
        // A day after the newest entry, so it sorts into row 0 and pushes the other rows down by
        // one.
        arrived->setDay(entries.first()->day().addDays(1));
        fixture.context().insert(arrived);
        fixture.context().save();
        const store::Held<Entry> keptArrived = arrived;
        QTRY_COMPARE(list->model()->rowCount(), entries.size() + 1);
        settle();

        const QModelIndex newest = list->model()->index(0, 0);
        QCOMPARE(newest.data().toString(), QStringLiteral("Arrived"));
        if (scrolled) {
            // The same entry now sits one row further down: if row 20 was on top, row 21 must be
            // drawn at the same height.
            const QModelIndex topNow = list->model()->index(top.row() + 1, 0);
            QCOMPARE(list->visualRect(topNow).top(), topY);
        } else {
            QVERIFY(list->viewport()->rect().contains(list->visualRect(newest)));
        }
        if (selected >= 0) {
            const QModelIndex picked = list->model()->index(selected + 1, 0);
            QVERIFY(picked.data(JournalEntryModel::SelectedRole).toBool());
            // Row 60 must be in view at a third of the scroll range for this to hold, so the
            // number of entries, the fraction and the row depend on each other.
            QVERIFY(list->viewport()->rect().contains(list->visualRect(picked)));
        }
        // True exactly when nothing was picked: the page then follows the newest entry even while
        // the list stays scrolled down. With a row picked it keeps that entry.
        QCOMPARE(space->shownEntry() == arrived, selected < 0);
    }

    void firstScreenIsDrawnAsEveryRowDraws_data()
    {
        QTest::addColumn<int>("opened");    // the row of the entry opened from Home; -1 for none
        QTest::addColumn<bool>("scrolled"); // the list scrolled to its middle before its first frame
        QTest::newRow("the newest") << -1 << false;
        QTest::newRow("an old entry") << 120 << false;
        QTest::newRow("scrolled at once") << -1 << true;
    }

    // A long journal opens on the rows its first screen needs, the rest read after: every frame draws
    // the rows in view at the places, in the heights and with the texts the list has once every row is
    // read. Titles that wrap make the rows of unequal heights.
    void firstScreenIsDrawnAsEveryRowDraws()
    {
        QFETCH(int, opened);
        QFETCH(bool, scrolled);
        RootWindowFixture fixture(200);
        const QList<Entry*> entries = newestFirst(fixture.context());
        const auto kept = held(entries);
        // Done before the window boots, so that the first layout has to deal with wrapped titles.
        for (qsizetype row = 0; row < entries.size(); row += 3)
            entries[row]->setTitle(entries[row]->title().repeated(6));
        fixture.context().save();
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        if (opened >= 0)
            fixture.state.openEntry(entries[opened]->id());
        else
            fixture.state.setSpace(MacSpace::journal);
        JournalSpaceView* space = journalSpace(*root);
        QVERIFY(space);
        QListView* list = space->list();
        const auto* model = static_cast<JournalEntryModel*>(list->model());
        // The model has its full row count, and the label the right number, before the rows
        // further down have been read.
        QVERIFY(!model->isComplete());
        QCOMPARE(model->rowCount(), entries.size());
        QCOMPARE(space->listLabel()->meta(), QStringLiteral("// %1 entries").arg(entries.size()));

        // What one paint of the list was about to draw. `complete` and `inViewRead` tell how far
        // the model had read, `scroll` is needed to bring the list back to the same place, and
        // `rows` holds number, rectangle, title and date.
        struct Frame {
            bool complete;
            bool inViewRead;
            int scroll;
            QList<std::tuple<int, QRect, QString, QString>> rows;
        };
        const auto rowsInView = [list] {
            QList<std::tuple<int, QRect, QString, QString>> rows;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                const QRect rect = list->visualRect(index);
                if (rect.intersects(list->viewport()->rect()))
                    rows.append({row, rect, index.data().toString(),
                                 index.data(JournalEntryModel::DateRole).toString()});
            }
            return rows;
        };
        QList<Frame> frames;
        EventRecorder recorder(list->viewport(), QEvent::Paint, [&] {
            // Asking an unread row for its title makes the model read the rest, while ReadRole
            // does not. The flags are therefore gathered before rowsInView() asks for titles; the
            // braces below evaluate from left to right.
            bool read = true;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                if (list->visualRect(index).intersects(list->viewport()->rect()))
                    read = read && index.data(JournalEntryModel::ReadRole).toBool();
            }
            frames.append({model->isComplete(), read, list->verticalScrollBar()->value(), rowsInView()});
        });
        QCoreApplication::processEvents();
        if (scrolled) {
            // A jump to the middle needs rows not read yet, so the model must be complete as soon
            // as setValue() returns, before the next paint.
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
            QVERIFY(model->isComplete());
        }
        // Grabbing paints the window, so the recorder gets a frame here and another after the
        // model is complete, even if the display delivers none by itself.
        root->grab();
        QTRY_VERIFY(model->isComplete());
        settle();
        root->grab();

        QVERIFY(frames.size() >= 2);
        QVERIFY(scrolled || !frames.first().complete);
        QVERIFY(frames.last().complete);
        // visualRect() depends on the scroll position, so each frame's position is set again
        // before its rows are compared with the complete list. A row first drawn with a
        // provisional height would differ in its rectangle or shift those below it.
        for (const Frame& frame : std::as_const(frames)) {
            QVERIFY(frame.inViewRead);
            list->verticalScrollBar()->setValue(frame.scroll);
            QCOMPARE(rowsInView(), frame.rows);
        }
        // The loop leaves the list at the last frame's position, so this checks where the opened
        // entry finally came to rest.
        if (opened >= 0)
            QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(opened, 0))));
    }

    // A row asked for before the rest is read (the keyboard, a screen reader) reads it there and then.
    void rowNotReadYetIsReadWhenAskedFor()
    {
        RootWindowFixture fixture;
        const QList<Entry*> entries = newestFirst(fixture.context());
        const auto kept = held(entries);
        JournalEntryModel model(fixture.context());
        // Gives the model one row with its contents and the number of entries; the others exist as
        // rows but are unread, so keyWithId() cannot find them yet.
        model.setEntries(
            {{entries[0]->persistentIdentifier().key, entries[0]->title(), entries[0]->day(), {}}},
            entries.size(), 0);
        const QModelIndex last = model.index(int(entries.size()) - 1);
        QVERIFY(!last.data(JournalEntryModel::ReadRole).toBool());
        QVERIFY(!model.keyWithId(entries.last()->id()));
        QSignalSpy laidOut(&model, &QAbstractItemModel::layoutChanged);
        // This one call reads all remaining rows, not just the last: the model is complete
        // afterwards.
        QCOMPARE(last.data().toString(), JournalSpace::displayTitle(entries.last()->title()));
        QVERIFY(model.isComplete());
        QCOMPARE(model.entryAt(last), entries.last());
        QCOMPARE(model.keyWithId(entries.last()->id()).value_or(0),
                 entries.last()->persistentIdentifier().key);
        QCOMPARE(model.rowCount(), entries.size());
        // The list is told once it is done with what asked.
        QCOMPARE(laidOut.size(), 0);
        QTRY_COMPARE(laidOut.size(), 1);
    }

    void escapeClosesTheLifeMap()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setShowLifeMap(true);
        QVERIFY(lifeMap(*root));
        // When no widget has the keyboard focus, the key goes to the sheet itself; the map has to
        // close either way.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : root->sheet(RootSheet::lifeMap), Qt::Key_Escape);
        QVERIFY(!fixture.state.showLifeMap());
        QVERIFY(!root->sheet(RootSheet::lifeMap)->isVisible());
    }

    // The page's title is drawn once for its text and size: after a new title or width it shows what
    // a page drawn afresh shows, never the picture of the title before.
    void pageTitleFollowsTextAndWidth_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("beforeWidth");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("afterWidth");
        const QString sentence = QStringLiteral("Morning walk by the river with an old friend");
        QTest::newRow("another title")
            << QStringLiteral("Morning walk") << 700 << QStringLiteral("Evening swim") << 700;
        QTest::newRow("the same title, narrower") << sentence << 800 << sentence << 360;
        QTest::newRow("a long title, then a short one")
            << sentence.repeated(6) << 700 << QStringLiteral("Tea") << 700;
        // 1 << 20 is 1,048,576 characters without a space, so there is no word boundary to wrap
        // at.
        QTest::newRow("megabyte titles without spaces")
            << QString(1 << 20, QLatin1Char('x')) << 700 << QString(1 << 20, QLatin1Char('y')) << 700;
    }

    // Puts an old title on a page, changes title and width, and compares the picture with one from
    // a page that never showed the old title.
    void pageTitleFollowsTextAndWidth()
    {
        QFETCH(QString, before);
        QFETCH(int, beforeWidth);
        QFETCH(QString, after);
        QFETCH(int, afterWidth);
        // Entries made outside a store and owned by the test. The fixed day and text keep the
        // pages from differing in anything but title and width.
        const auto entry = [](const QString& title) {
            auto made = std::make_unique<Entry>();
            made->setTitle(title);
            made->setText(QStringLiteral("A short text."));
            made->setDay(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
            return made;
        };
        const auto titlePicture = [](JournalPage& page) {
            // Pending layout and resize events have to run first, or the picture could still have
            // the old size.
            QCoreApplication::processEvents();
            auto* title = page.findChild<QWidget*>(QStringLiteral("pageTitle"));
            return title ? title->grab().toImage() : QImage();
        };
        const auto first = entry(before);
        const auto second = entry(after);
        JournalPage page;
        page.resize(beforeWidth, 900);
        page.showEntry(first.get());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage shownBefore = titlePicture(page);
        QVERIFY(!shownBefore.isNull());
        // No events run between the two changes, so the page has to cope with a new title and a
        // new width at once.
        page.showEntry(second.get());
        page.resize(afterWidth, 900);
        const QImage shownAfter = titlePicture(page);

        JournalPage fresh;
        fresh.resize(afterWidth, 900);
        fresh.showEntry(second.get());
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        QCOMPARE(shownAfter, titlePicture(fresh));
        // Guards the test itself: were both pictures alike, a stale one would also have passed.
        QVERIFY(shownAfter != shownBefore);
    }

    void pictures()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setSpace(MacSpace::journal);
        QVERIFY(journalSpace(*root));
        clickRow(*journalSpace(*root)->list(), 1);
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("journal-space")).isNull());

        fixture.state.setShowLifeMap(true);
        LifeMapView* view = lifeMap(*root);
        QVERIFY(view);
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("life-map")).isNull());
        // Node 0 is a project because projects come first in nodes().
        clickNode(*view->map(), 0);
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("life-map-project")).isNull());
        const QList<LifeMapCanvas::Node>& nodes = view->map()->nodes();
        const auto person = std::find_if(nodes.begin(), nodes.end(), [](auto& n) { return n.person; });
        QVERIFY(person != nodes.end());
        clickNode(*view->map(), person - nodes.begin());
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("life-map-person")).isNull());
    }
};

QTEST_MAIN(TestJournalScreens)
#include "TestJournalScreens.moc"
