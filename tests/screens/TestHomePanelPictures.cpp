/*
 * Draws three side panels and the greeting over the life core, once without data and once filled
 * from a seeded store, and saves a picture of each. A panel gets its data first, is then staged in
 * a window and last saved, with light checks on the way. SeededJournal holds the store and picks
 * out the records to show. Two further tests check how the greeting is centred in a narrow column
 * and how it cuts a long subtitle.
 */
#include "kit/HoloCore.h"
#include "kit/SheetTitle.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/Signal.h"
#include "model/TodoItem.h"
#include "screens/Greeting.h"
#include "screens/LifeCore.h"
#include "screens/PeopleLoopsPanel.h"
#include "screens/ProjectsPanel.h"
#include "screens/ThisMorningPanel.h"
#include "screens/logic/HomeJournal.h"
#include "screens/logic/NameOrder.h"
#include "state/MacAppState.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/screens/ScreenPicture.h"
#include "tools/JournalSeeder.h"

#include <QtTest>

namespace {

// The day the seeded journal ends on, so that every run draws the same pictures.
const QDate kToday(2026, 3, 15);

// Home's column widths: the side panels are 362 wide, the centre takes what is left of a 1360 window.
constexpr int kSideWidth = 362;
constexpr int kCentreWidth = 560;
constexpr int kMargin = 32;

QSize sideStage(int height)
{
    return QSize(kSideWidth + 2 * kMargin, height);
}

// Seeds a store and picks out what the panels need. The lists hold plain pointers to records of
// the fixture's context and own nothing, so this object must outlive the widgets they are handed
// to.
struct SeededJournal {
    JournalStoreFixture fixture;
    QList<Entity*> projects;
    QList<Entity*> people;
    QList<Signal*> loops;
    Entry* newest = nullptr;
    QDateTime oldestDay;

    SeededJournal()
    {
        store::Context& context = fixture.context();
        JournalSeeder::seed(context, {1, 60, kToday});
        // One pass over the sorted entities fills both lists, so each keeps the name order; other
        // kinds are left out.
        for (Entity* entity : NameOrder::sorted(context.fetch<Entity>())) {
            if (entity->kindRaw() == QLatin1String("project"))
                projects << entity;
            else if (entity->kindRaw() == QLatin1String("person"))
                people << entity;
        }
        const QDateTime now(kToday, QTime(9, 0));
        QList<Signal*> all = context.fetch<Signal>();
        // Newest first; the stable sort leaves signals created at the same moment in the order
        // they were fetched.
        std::stable_sort(all.begin(), all.end(),
                         [](const Signal* a, const Signal* b) { return a->createdAt() > b->createdAt(); });
        for (Signal* signal : all) {
            if (signal->kindRaw() != QLatin1String("loop"))
                continue;
            // A proposed loop counts whatever its date. A parked one needs a follow-up date no
            // later than 9:00 on the seeded last day: 8:00 that day is in, 10:00 is out, and no
            // date at all is out.
            const bool proposed = signal->statusRaw() == QLatin1String("proposed");
            const bool due = signal->statusRaw() == QLatin1String("parked") && signal->followUpDate() &&
                             *signal->followUpDate() <= now;
            if (proposed || due)
                loops << signal;
        }
        for (Entry* entry : context.fetch<Entry>()) {
            // The strict comparison keeps the first entry fetched when several share the latest
            // day.
            if (!newest || entry->day() > newest->day())
                newest = entry;
            if (!oldestDay.isValid() || entry->day() < oldestDay)
                oldestDay = entry->day();
        }
    }
};

} // namespace

// Pictures of the home panels, empty and over a seeded journal of 60 days, for people to judge;
// run under Xvfb as well as offscreen.
class TestHomePanelPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // The core stands still, so its pictures are the same at every run.
        qputenv("QUORVEL_REDUCE_MOTION", "1");
    }

    void panels_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::newRow("empty") << false;
        QTest::newRow("seeded") << true;
    }

    void panels()
    {
        QFETCH(bool, seeded);
        const QString suffix = seeded ? QStringLiteral("seeded") : QStringLiteral("empty");
        // Null in the empty row, where the panels are staged without data. Declared before the
        // window, so it is destroyed after it and the records outlive the window.
        std::unique_ptr<SeededJournal> journal(seeded ? new SeededJournal : nullptr);
        MacAppState state;

        auto* projects = new ProjectsPanel(state);
        if (journal) {
            // Read as of 9:00 on the last day, the same moment SeededJournal uses to decide which
            // loops are due.
            const HomeJournal read =
                HomeJournal::read(journal->fixture.context(), QDateTime(kToday, QTime(9, 0)));
            projects->setData(journal->projects, read.projectTodos, read.projectDone);
        }
        auto window = ScreenPicture::stage(projects, sideStage(seeded ? 560 : 260));
        QVERIFY(window);
        QVERIFY(!ScreenPicture::save(*window, "home-projects-" + suffix).isNull());
        if (seeded)
            QVERIFY(!projects->rows().isEmpty());

        auto* morning = new ThisMorningPanel(state);
        if (journal)
            morning->setEntry(journal->newest);
        window = ScreenPicture::stage(morning, sideStage(seeded ? 480 : 220));
        QVERIFY(window);
        QVERIFY(!ScreenPicture::save(*window, "home-this-morning-" + suffix).isNull());

        auto* people = new PeopleLoopsPanel;
        if (journal)
            people->setData(journal->people, journal->loops);
        window = ScreenPicture::stage(people, sideStage(seeded ? 420 : 220));
        QVERIFY(window);
        QVERIFY(!ScreenPicture::save(*window, "home-people-loops-" + suffix).isNull());
        if (seeded)
            QVERIFY(people->shownTexts().size() >= 4);

        // The centre column's top: the greeting over the life core.
        auto* centre = new QWidget;
        auto* column = new QVBoxLayout(centre);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        auto* greeting = new Greeting;
        // The hour and the name come from callbacks; a fixed 9 gives the morning greeting whatever
        // the clock says.
        greeting->setSources([] { return 9; }, [] { return QStringLiteral("Ada"); });
        auto* core = new LifeCore;
        if (journal) {
            greeting->setSubtitle(QStringLiteral("Day 60  ·  12-day streak  ·  ") + journal->newest->title());
            core->setStats({3, 5, 14, 12480, 9, 12, journal->oldestDay, 60});
        } else {
            greeting->setSubtitle(QStringLiteral("Day 1  ·  0-day streak"));
        }
        column->addWidget(greeting);
        column->addWidget(core, 1);
        window = ScreenPicture::stage(centre, QSize(kCentreWidth + 2 * kMargin, 560));
        QVERIFY(window);
        QVERIFY(core->core()->reduceMotion());
        QVERIFY(!ScreenPicture::save(*window, "home-greeting-life-core-" + suffix).isNull());
    }

    // A greeting that just fits its column, after the column narrowed to it, is centred in it whole.
    void greetingThatJustFitsIsCentredWhole()
    {
        auto* greeting = new Greeting;
        greeting->setSources([] { return 9; }, [] { return QStringLiteral("Root"); });
        auto window = ScreenPicture::stage(greeting, QSize(704, 160));
        QVERIFY(window);
        auto* title = greeting->findChild<SheetTitle*>(QStringLiteral("greeting"));
        QVERIFY(title);
        // The size hint includes the glow's padding on both sides; without it, this is the width
        // the text itself needs.
        const int needed = title->sizeHint().width() - 2 * title->glowPadding();
        // Widens in small steps, jumps to needed + 40, then narrows to needed + 2, the case of
        // interest. With needed at 300 the window is 365, 367, 404 and then 366 wide, 64 of it
        // margins.
        for (const int width : {needed + 1, needed + 3, needed + 40, needed + 2}) {
            window->resize(width + 64, 160);
            QTest::qWait(50);
            QCOMPARE(title->text(), QStringLiteral("GOOD MORNING, ROOT"));
            QCOMPARE(title->width(), title->sizeHint().width());
            const int centre = title->geometry().center().x();
            // Doubling avoids halves, and the 2 allows for the rounding in QRect::center(): a
            // title 320 wide at x = -10 in a column of 300 has its centre at 149, and 298 - 300 =
            // -2 still passes.
            QVERIFY2(std::abs(2 * centre - greeting->width()) <= 2,
                     qPrintable(QStringLiteral("title %1 + %2 in %3")
                                    .arg(title->x())
                                    .arg(title->width())
                                    .arg(greeting->width())));
        }
    }

    // A subtitle longer than its column is cut on its one line, never wrapped.
    void longSubtitleIsCut()
    {
        auto* greeting = new Greeting;
        greeting->setSources([] { return 19; }, [] { return QStringLiteral("Ada"); });
        greeting->setSubtitle(QStringLiteral("Day 1412  ·  230-day streak  ·  A very long title about the "
                                             "week the boiler broke and the garden flooded twice"));
        auto window = ScreenPicture::stage(greeting, QSize(420, 160));
        QVERIFY(window);
        QCOMPARE(greeting->greeting(), QStringLiteral("Good evening, Ada"));
        // A wrapped subtitle would add a line, so the height tells whether it stayed on one.
        QVERIFY(greeting->height() < 100);
        QVERIFY(!ScreenPicture::save(*window, "home-greeting-long").isNull());
    }
};

QTEST_MAIN(TestHomePanelPictures)
#include "TestHomePanelPictures.moc"
