/*
 * Checks the Insights view against a real journal store: tests seed records, show the view, click
 * its buttons with mouse events and wait for the labels to follow. The answer tests then destroy
 * the view, reopen the store and fetch the records again, so what they compare was really written.
 * Records are therefore carried across a reopen by id, and views live in inner blocks that end
 * before it. Further tests cover very long texts, an empty journal, score changes and the whole
 * window, from which pictures are saved.
 */
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "model/Entry.h"
#include "model/Insight.h"
#include "model/TodoItem.h"
#include "platform/store/StoreFaults.h"
#include "screens/ActionInsightPanel.h"
#include "screens/AttentionBar.h"
#include "screens/CoreStat.h"
#include "screens/InsightsSpaceView.h"
#include "screens/ScoreSparkCard.h"
#include "screens/StoredTextLoader.h"
#include "screens/logic/InsightsSpace.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/screens/ScreenPicture.h"

#include <QLabel>
#include <QScrollArea>
#include <QtTest>

namespace {

enum class Answer { addTodo, snooze, notUseful };

// Two insights the phone wrote: the top one ("Walks") and the one ranked next ("Reading").
struct TwoInsights {
    QUuid walks;
    QUuid reading;

    // The averages differ by 7.5 - 5 = 2.5 for the walks and 6 - 5 = 1.0 for the reading, and the
    // tests count on the larger gap being on top. The walks alone carry an action and a weekly
    // number, which the to-do test looks for in the new record.
    explicit TwoInsights(store::Context& context)
    {
        walks = add(context, QStringLiteral("Walks lift your energy."), 7.5, 5, "Walk after lunch", 3);
        reading = add(context, QStringLiteral("Reading settles you."), 6, 5, std::nullopt, 0);
        context.save();
    }

    // Inserts one active energy insight and gives back its id. It does not save: the constructor
    // saves once for both, and panelShowsTheInsight() works on an insight that stays unsaved.
    static QUuid add(store::Context& context, const QString& headline, double with, double without,
                     std::optional<QString> action, qint64 perWeek)
    {
        auto* insight = new Insight;
        insight->setId(QUuid::createUuid());
        insight->setStatusRaw(QStringLiteral("active"));
        insight->setScoreTypeRaw(QStringLiteral("energy"));
        insight->setHeadline(headline);
        insight->setAction(action);
        insight->setAvgWith(with);
        insight->setAvgWithout(without);
        insight->setSampleSize(12);
        insight->setSuggestedPerWeek(perWeek);
        context.insert(insight);
        return insight->id();
    }
};

Insight* insightWithID(store::Context& context, const QUuid& id)
{
    const QList<Insight*> found =
        context.fetch<Insight>(store::FetchDescriptor().where(QStringLiteral("id"), id));
    return found.value(0);
}

// What the answers may change, as text, so that "unchanged" compares all of it at once.
QString insightState(const Insight& insight)
{
    // Each arg() call fills the lowest markers left, so the two texts take %1 and %2, the count %3
    // and the last two %4 and %5. An unset time becomes empty text and an unset to-do id the null
    // id's text, so setting or clearing either changes the line; milliseconds keep two close times
    // apart.
    return QStringLiteral("%1 until=%2 votes=%3 todo=%4 added=%5")
        .arg(insight.statusRaw(), insight.snoozedUntil().value_or(QDateTime()).toString(Qt::ISODateWithMs))
        .arg(insight.notUsefulCount())
        .arg(insight.todoID().value_or(QUuid()).toString(),
             insight.todoAddedAt().value_or(QDateTime()).toString(Qt::ISODateWithMs));
}

// Aims at the middle of the button's body, not of the widget, which may be larger. The click is
// delivered before this returns, which failedSaveLeavesTheInsight() needs, since its fault lasts
// just for the press.
void press(HUDButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->bodyRect().center());
}

HUDButton* answerButton(InsightsSpaceView& space, Answer answer)
{
    ActionInsightPanel* panel = space.actionPanel();
    switch (answer) {
    case Answer::addTodo:
        return panel->todoButton();
    case Answer::snooze:
        return panel->snoozeButton();
    case Answer::notUseful:
        return panel->notUsefulButton();
    }
    return nullptr;
}

// Gives null when the window does not appear in time, so callers check it before use; QVERIFY
// cannot stand in here because it returns without a value. Waiting for exposure runs the event
// loop, so timers may have fired by the time the view is handed over.
std::unique_ptr<InsightsSpaceView> shownSpace(store::Context& context, MacAppState& state)
{
    auto space = std::make_unique<InsightsSpaceView>(context, state);
    space->resize(1360, 900);
    space->show();
    if (!QTest::qWaitForWindowExposed(space.get()))
        return nullptr;
    return space;
}

InsightsSpaceView* insightsSpace(MacRootView& root)
{
    return qobject_cast<InsightsSpaceView*>(root.spaceContent());
}

void settle()
{
    QTest::qWait(QGuiApplication::platformName() == QLatin1String("offscreen") ? 50 : 600);
}

} // namespace

// Lets Answer travel through QVariant, which addColumn and QFETCH need; the macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

// The Insights space: its three answers written to the store and read back after reopening (and put
// back when the save fails), what it shows of an empty and of a seeded journal, and its pictures,
// offscreen and under Xvfb (test_InsightsScreens_xvfb).
class TestInsightsScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void addTodoLinksBothRecords()
    {
        JournalStoreFixture fixture;
        const TwoInsights stored(fixture.context());
        MacAppState state;
        QUuid firstTodo;
        {
            auto space = shownSpace(fixture.context(), state);
            QVERIFY(space);
            ActionInsightPanel* panel = space->actionPanel();
            QCOMPARE(space->topInsight()->id(), stored.walks);
            QCOMPARE(panel->todoButton()->text(), QStringLiteral("+ Add to-do"));
            press(panel->todoButton());
            QTRY_COMPARE(panel->todoButton()->text(), QStringLiteral("On your to-do"));
            QVERIFY(!panel->todoButton()->isEnabled());
            QVERIFY(panel->snoozeButton()->isEnabled());
            QVERIFY(panel->notUsefulButton()->isEnabled());
            QVERIFY(!state.notice());
        }
        {
            store::Context& context = fixture.reopen();
            Insight* walks = insightWithID(context, stored.walks);
            const QList<TodoItem*> todos = context.fetch<TodoItem>();
            QCOMPARE(todos.size(), 1);
            TodoItem* todo = todos.first();
            QCOMPARE(walks->todoID(), std::optional<QUuid>(todo->id()));
            QVERIFY(walks->todoAddedAt());
            // Adding a to-do does not retire the insight: it stays active and is on top again when
            // the view is shown below.
            QCOMPARE(walks->statusRaw(), QStringLiteral("active"));
            QCOMPARE(todo->title(), QStringLiteral("Walk after lunch"));
            QCOMPARE(todo->insightID(), std::optional<QUuid>(stored.walks));
            QCOMPARE(todo->weeklyTarget(), std::optional<qint64>(3));
            QCOMPARE(todo->sourceRaw(), QStringLiteral("insight"));
            QCOMPARE(todo->day(), QDate::currentDate().startOfDay());
            QCOMPARE(todo->sortOrder(), 1.0);
            firstTodo = todo->id();

            // The to-do deleted, the panel offers it again; a second one takes the link over.
            auto space = shownSpace(context, state);
            QVERIFY(space);
            QCOMPARE(space->actionPanel()->todoButton()->text(), QStringLiteral("On your to-do"));
            // The to-do is removed through the context alone, without telling the view; the panel
            // has to notice by itself that its linked to-do is gone.
            context.remove(todo);
            context.save();
            QTRY_COMPARE(space->actionPanel()->todoButton()->text(), QStringLiteral("+ Add to-do"));
            QVERIFY(space->actionPanel()->todoButton()->isEnabled());
            press(space->actionPanel()->todoButton());
            QTRY_VERIFY(!space->actionPanel()->todoButton()->isEnabled());
        }
        store::Context& context = fixture.reopen();
        const QList<TodoItem*> todos = context.fetch<TodoItem>();
        // Still one record, with another id: the second press made a new to-do instead of bringing
        // back the deleted one, and the insight's link was overwritten.
        QCOMPARE(todos.size(), 1);
        QVERIFY(todos.first()->id() != firstTodo);
        QCOMPARE(insightWithID(context, stored.walks)->todoID(), std::optional<QUuid>(todos.first()->id()));
    }

    void answerMovesTheNextInsightUp_data()
    {
        // Adding a to-do has no row here because that answer leaves the insight on top.
        QTest::addColumn<Answer>("answer");
        QTest::newRow("snooze a week") << Answer::snooze;
        QTest::newRow("not useful") << Answer::notUseful;
    }

    void answerMovesTheNextInsightUp()
    {
        QFETCH(Answer, answer);
        JournalStoreFixture fixture;
        const TwoInsights stored(fixture.context());
        MacAppState state;
        QDateTime pressed;
        {
            auto space = shownSpace(fixture.context(), state);
            QVERIFY(space);
            QCOMPARE(space->moreRows(), QStringList{"+1.0 Reading settles you."});
            // Taken just before the click and declared outside the block, as the end of the snooze
            // is measured from it after the reopen.
            pressed = QDateTime::currentDateTime();
            press(answerButton(*space, answer));
            QTRY_COMPARE(space->topInsight()->id(), stored.reading);
            QCOMPARE(space->actionPanel()->headline(), QStringLiteral("Reading settles you."));
            QCOMPARE(space->actionPanel()->action(), QString());
            QVERIFY(space->moreRows().isEmpty());
            QVERIFY(space->nothingElseLabel()->isVisible());
        }
        const Insight* walks = insightWithID(fixture.reopen(), stored.walks);
        // The two answers must not mix: a snooze sets an end and leaves the votes at 0, a
        // dismissal counts one vote and sets no end.
        if (answer == Answer::snooze) {
            QCOMPARE(walks->statusRaw(), QStringLiteral("snoozed"));
            QVERIFY(walks->snoozedUntil());
            const qint64 ahead = pressed.secsTo(*walks->snoozedUntil());
            // A week is 7 * 86400 = 604800 s. An hour either way allows for a clock change within
            // the week, and 5 s more for the time between `pressed` and the moment the snooze was
            // worked out, so 601200 to 608405 pass.
            QVERIFY2(ahead >= 7 * 86400 - 3600 && ahead <= 7 * 86400 + 3600 + 5,
                     qPrintable(QString::number(ahead)));
            QCOMPARE(walks->notUsefulCount(), 0);
        } else {
            QCOMPARE(walks->statusRaw(), QStringLiteral("dismissed"));
            QCOMPARE(walks->notUsefulCount(), 1);
            QVERIFY(!walks->snoozedUntil());
        }
        QVERIFY(fixture.context().fetch<TodoItem>().isEmpty());
    }

    void failedSaveLeavesTheInsight_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("add to-do") << Answer::addTodo;
        QTest::newRow("snooze a week") << Answer::snooze;
        QTest::newRow("not useful") << Answer::notUseful;
    }

    // Checks that a failed save leaves no trace in three places: the records in memory, the view,
    // and the store after a reopen.
    void failedSaveLeavesTheInsight()
    {
        QFETCH(Answer, answer);
        JournalStoreFixture fixture;
        const TwoInsights stored(fixture.context());
        const QString before = insightState(*insightWithID(fixture.context(), stored.walks));
        MacAppState state;
        {
            auto space = shownSpace(fixture.context(), state);
            QVERIFY(space);
            {
                // While this lives, statements starting with INSERT or UPDATE fail. The block ends
                // it before the checks, and hits() > 0 shows that the press did try to write;
                // without that, a button doing nothing would look much the same.
                store::ScopedStatementFault fault(QStringLiteral("^(INSERT|UPDATE)"));
                press(answerButton(*space, answer));
                QVERIFY(fault.hits() > 0);
            }
            QVERIFY2(state.notice().value_or(QString()).startsWith(QStringLiteral("Couldn't save: ")),
                     qPrintable(state.notice().value_or(QStringLiteral("<none>"))));
            QCOMPARE(insightState(*insightWithID(fixture.context(), stored.walks)), before);
            QVERIFY(fixture.context().fetch<TodoItem>().isEmpty());
            // Nothing is expected to change, so a polling check would pass at once; the short wait
            // gives a wrong late refresh time to show itself.
            QTest::qWait(20);
            QCOMPARE(space->topInsight()->id(), stored.walks);
            QCOMPARE(space->actionPanel()->todoButton()->text(), QStringLiteral("+ Add to-do"));
        }
        store::Context& context = fixture.reopen();
        QCOMPARE(insightState(*insightWithID(context, stored.walks)), before);
        QVERIFY(context.fetch<TodoItem>().isEmpty());
    }

    // Uses edge values: 6.96 rounds to 7.0, an average of 0 shows as 0.0 and not as missing, and a
    // single session still reads "1 sessions". The insight is changed after insertion and not
    // saved, so the view has to read the context's live objects.
    void panelShowsTheInsight()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        const QUuid id = TwoInsights::add(context, QStringLiteral("Meditating calms you."), 6.96, 0,
                                          QStringLiteral("   "), 0);
        Insight* insight = insightWithID(context, id);
        insight->setScoreTypeRaw(QStringLiteral("stress"));
        insight->setSampleSize(1);
        MacAppState state;
        auto space = shownSpace(context, state);
        QVERIFY(space);
        ActionInsightPanel* panel = space->actionPanel();
        QCOMPARE(panel->header()->meta(), QStringLiteral("// 1 sessions"));
        QCOMPARE(panel->headline(), QStringLiteral("Meditating calms you."));
        // An action, even a blank one, keeps its line.
        QCOMPARE(panel->action(), QStringLiteral("   "));
        QCOMPARE(panel->withStat()->value(), QStringLiteral("7.0"));
        QCOMPARE(panel->withoutStat()->value(), QStringLiteral("0.0"));
        QCOMPARE(panel->dimensionCaption(), QStringLiteral("STRESS"));
        // The caption hangs under the tiles, inside the panel.
        auto* caption = panel->findChild<QLabel*>(QStringLiteral("dimension"));
        const QRect tiles = panel->withStat()->geometry().united(panel->withoutStat()->geometry());
        QVERIFY(caption->isVisible());
        // The caption may reach into the tiles' lower glow padding, but not further up.
        QVERIFY(caption->geometry().top() > tiles.bottom() - CoreStat::glowPadding());
        QVERIFY(panel->rect().contains(caption->mapTo(panel, caption->rect().bottomRight())));

        // Set on the live record without a save: the panel must follow, and this score type leaves
        // the caption empty.
        insight->setScoreTypeRaw(QStringLiteral("sleep"));
        QTRY_COMPARE(panel->dimensionCaption(), QString());
        QVERIFY(space->nothingElseLabel()->isVisible());
        QVERIFY(space->moreRows().isEmpty());
    }

    // Long headlines and actions show their start at once and the whole a turn of the event loop
    // later, one text a turn; what the space shows stays the same.
    void longTextsComeWholeLater()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        const QString headline = QStringLiteral("walks by the river lift you ").repeated(40'000);
        const QString action = QStringLiteral("walk after lunch ").repeated(60'000);
        TwoInsights::add(context, headline, 7.5, 5, action, 3);
        TwoInsights::add(context, QStringLiteral("Reading ") + headline, 6, 5, std::nullopt, 0);
        context.save();
        MacAppState state;
        // Not made by shownSpace(): its wait runs the event loop, timers included, and could load
        // the whole texts before the first comparison.
        InsightsSpaceView space(context, state);
        space.resize(1360, 900);
        space.show();
        // Layouts and heights settle through posted events; the whole texts wait for a timer.
        const auto settle = [&space] {
            // sendPostedEvents() leaves timers alone. One layout can post another, hence several
            // rounds, and each grab() forces a layout and a paint.
            for (int i = 0; i < 4; ++i) {
                QCoreApplication::sendPostedEvents();
                space.grab();
            }
            return space.grab().toImage();
        };
        const QImage before = settle();
        const qsizetype start = StoredTextLoader::kStart;
        ActionInsightPanel* panel = space.actionPanel();
        QCOMPARE(panel->headline(), headline.left(start));
        QCOMPARE(panel->action(), action.left(start));
        // "Reading " takes 8 of the characters loaded at the start, which leaves start - 8 for the
        // headline.
        QCOMPARE(space.moreRows(), QStringList{QStringLiteral("+1.0 Reading ") + headline.left(start - 8)});
        // Polls for the row first and then compares the panel's texts without waiting, so it
        // relies on the row's text being the last to come.
        QTRY_COMPARE(space.moreRows(), QStringList{QStringLiteral("+1.0 Reading ") + headline});
        QCOMPARE(panel->headline(), headline);
        QCOMPARE(panel->action(), action);
        const QImage after = settle();
        // Within rounding: a panel longer than a window paints its body directly, not from a picture.
        QCOMPARE(after.size(), before.size());
        int largest = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const QRgb a = after.pixel(x, y);
                const QRgb b = before.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
    }

    // With nothing stored, the panel for the top insight gives way to the keep-journalling one,
    // averages show a dash instead of 0.0, and showing the view must write nothing.
    void emptyJournal()
    {
        JournalStoreFixture fixture;
        MacAppState state;
        auto space = shownSpace(fixture.context(), state);
        QVERIFY(space);
        QCOMPARE(space->caption(), QStringLiteral("// last 30 days \u00B7 0 entries"));
        QVERIFY(!space->topInsight());
        QVERIFY(!space->actionPanel()->isVisible());
        QVERIFY(space->keepJournallingPanel()->isVisible());
        QVERIFY(space->nothingElseLabel()->isVisible());
        for (ScoreSparkCard* card : space->cards()) {
            QCOMPARE(card->averageText(), QStringLiteral("\u2013"));
            QCOMPARE(card->markerText(), QString());
        }
        QVERIFY(space->attentionBar()->legend().isEmpty());
        QVERIFY(space->attentionBar()->findChild<QLabel*>(QStringLiteral("noMentions"))->isVisible());
        QVERIFY(!fixture.context().hasChanges());
    }

    // A score the phone confirms later reaches the card, though no entry changed.
    void followsScoresOfShownEntries()
    {
        // The score starts with a proposed 4 and no confirmed value, so the average is 4.0.
        // Confirming 8 replaces the proposal instead of joining it: the card goes to 8.0, not to a
        // mean of 6.0. The change is not saved, so the card has to follow the score object itself.
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        auto* entry = new Entry;
        entry->setDay(QDate::currentDate().startOfDay());
        context.insert(entry);
        auto* score = new Score;
        context.insert(score);
        score->setDimensionRaw(QStringLiteral("energy"));
        score->setProposedValue(4);
        score->setEntry(entry);
        context.save();
        MacAppState state;
        auto space = shownSpace(context, state);
        QVERIFY(space);
        ScoreSparkCard* energy = space->cards()[1];
        QCOMPARE(energy->dimension(), ScoreDimension::Energy);
        QCOMPARE(energy->averageText(), QStringLiteral("4.0"));
        QCOMPARE(space->caption(), QStringLiteral("// last 30 days \u00B7 1 entries"));
        score->setConfirmedValue(8);
        QTRY_COMPARE(energy->averageText(), QStringLiteral("8.0"));
    }

    void seededJournalThroughTheWindow()
    {
        RootWindowFixture fixture(40);
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setSpace(MacSpace::insights);
        InsightsSpaceView* space = insightsSpace(*root);
        QVERIFY(space);
        // The caption is compared with what InsightsSpace itself selects and words, so this checks
        // the wiring, not the rule for the window of days.
        const QDateTime now = QDateTime::currentDateTime();
        const QList<Entry*> recent = InsightsSpace::recentEntries(
            fixture.context().fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"))), now);
        QVERIFY(!recent.isEmpty());
        QCOMPARE(space->caption(), InsightsSpace::windowCaption(recent.size()));
        // Eight insights: one dismissed, one without a headline, one snoozed ahead; five show.
        QVERIFY(space->topInsight());
        QCOMPARE(space->moreRows().size(), 4);
        QVERIFY(!space->nothingElseLabel()->isVisible());
        QCOMPARE(space->cards().size(), 6);
        for (ScoreSparkCard* card : space->cards())
            QVERIFY2(card->averageText() != QStringLiteral("\u2013"), qPrintable(card->objectName()));
        QVERIFY(!space->attentionBar()->legend().isEmpty());
        QVERIFY(!fixture.context().hasChanges());

        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("insights-space")).isNull());
        space->scrollArea()->ensureWidgetVisible(space->attentionBar());
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("insights-space-lower")).isNull());

        // The button may be scrolled out of view by now, but QTest sends the click to the widget
        // itself. The view is then scrolled back so that the last picture shows the changed
        // button.
        press(space->actionPanel()->todoButton());
        QTRY_VERIFY(!space->actionPanel()->todoButton()->isEnabled());
        space->scrollArea()->ensureVisible(0, 0);
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("insights-space-on-todo")).isNull());
    }

    // Stages the view by itself over a store without entries, where the window fixture would bring
    // a seeded journal. A null picture from save() counts as failure.
    void emptyPicture()
    {
        JournalStoreFixture fixture;
        MacAppState state;
        auto* space = new InsightsSpaceView(fixture.context(), state);
        space->setMinimumHeight(760);
        auto window = ScreenPicture::stage(space, QSize(1360, 840));
        QVERIFY(window);
        settle();
        QVERIFY(!ScreenPicture::save(*window, QStringLiteral("insights-space-empty")).isNull());
    }
};

QTEST_MAIN(TestInsightsScreens)
#include "TestInsightsScreens.moc"
