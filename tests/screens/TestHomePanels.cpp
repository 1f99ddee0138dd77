/*
 * Clicks the home panels' buttons and changes the records under them, then checks the app state
 * and what the panels show. A click is verified through the state object handed to the panel,
 * while record changes reach the panel through the event loop, which the tests wait on. The life
 * core is checked by the values in its tiles and by measuring, in a grabbed picture, how its
 * captions contrast with what lies behind them.
 */
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/HoloCore.h"
#include "kit/Theme.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "screens/CoreStat.h"
#include "screens/LifeCore.h"
#include "screens/ProjectsPanel.h"
#include "screens/ScoreDial.h"
#include "screens/ThisMorningPanel.h"
#include "state/MacAppState.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/screens/ScreenPicture.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double luminance(const QColor& color)
{
    // Undoes the sRGB curve: dark channels are divided, the others raised to a power, so 0.5
    // becomes about 0.21. The weights below add up to 1, which puts white at 1.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The median luminance over an area of a picture: behind a line of text, mostly the space between
// its letters.
double medianLuminance(const QImage& picture, const QRect& area)
{
    std::vector<double> values;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            values.push_back(luminance(picture.pixelColor(x, y)));
    }
    // Puts only the middle value in its place, which is cheaper than a full sort. With an even
    // count it is the upper of the two middle ones: index 2 of 4. The area must hold at least one
    // pixel, or there is no value to return.
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Luminance contrast, from 1 (none) to 21.
double contrast(double a, double b)
{
    // The lighter value goes on top, so the order of the arguments does not matter. White on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Inserts the entry without saving. Each call makes a new id, so two entries alike in all else can
// be told apart.
Entry* addEntry(store::Context& context)
{
    auto* entry = new Entry;
    entry->setId(QUuid::createUuid());
    entry->setTitle(QStringLiteral("Quiet Sunday"));
    entry->setText(QStringLiteral("Slept well, walked by the river."));
    entry->setCreatedAt(QDateTime(QDate(2026, 3, 1), QTime(7, 42)));
    context.insert(entry);
    return entry;
}

// Sets only the proposed value, leaving it to a test to confirm the score. Nothing is saved here.
Score* addScore(store::Context& context, Entry* entry, const QString& dimension, qint64 proposed)
{
    auto* score = new Score;
    score->setDimensionRaw(dimension);
    score->setProposedValue(proposed);
    context.insert(score);
    score->setEntry(entry);
    return score;
}

} // namespace

// The home panels' actions and how they follow the journal, offscreen over a real store.
class TestHomePanels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void entryButtons_data()
    {
        QTest::addColumn<bool>("digIn"); // else "Open entry"
        QTest::newRow("Open entry shows the journal with the entry selected") << false;
        QTest::newRow("Dig in opens the sheet and stays on Home") << true;
    }

    // Each row also checks what its button must leave alone: Dig in keeps the space and the
    // selection, Open entry leaves the sheet closed.
    void entryButtons()
    {
        QFETCH(bool, digIn);
        JournalStoreFixture fixture;
        Entry* entry = addEntry(fixture.context());
        MacAppState state;
        ThisMorningPanel panel(state);
        panel.setEntry(entry);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        HUDButton* button = digIn ? panel.digInButton() : panel.openButton();
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->bodyRect().center());
        QCoreApplication::processEvents();
        if (digIn) {
            QCOMPARE(state.digInEntryID(), std::optional<QUuid>(entry->id()));
            QCOMPARE(state.space(), MacSpace::home);
            QCOMPARE(state.selectedEntryID(), std::nullopt);
        } else {
            QCOMPARE(state.space(), MacSpace::journal);
            QCOMPARE(state.selectedEntryID(), std::optional<QUuid>(entry->id()));
            QCOMPARE(state.digInEntryID(), std::nullopt);
        }
    }

    void noEntryShowsOnlyTheInvitation()
    {
        JournalStoreFixture fixture;
        MacAppState state;
        ThisMorningPanel panel(state);
        // An entry is set first, so the test covers clearing a filled panel and not just one that
        // never had an entry.
        panel.setEntry(addEntry(fixture.context()));
        panel.setEntry(nullptr);
        // isVisible() is false for children of a hidden window, so without showing the panel the
        // checks on hidden widgets would pass for nothing.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.header()->meta(), QString());
        for (ScoreDial* dial : panel.dials())
            QVERIFY(!dial->isVisible());
        QVERIFY(!panel.openButton()->isVisible());
        QVERIFY(!panel.digInButton()->isVisible());
        auto* invitation = panel.findChild<QLabel*>(QStringLiteral("emptyText"));
        QVERIFY(invitation && invitation->isVisible());
        QCOMPARE(invitation->text(),
                 QStringLiteral("Journal on your iPhone this morning and it lands here."));
    }

    void followsTheShownEntry()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        Entry* entry = addEntry(context);
        Score* mood = addScore(context, entry, QStringLiteral("happiness"), 5);
        Entry* other = addEntry(context);
        Score* otherMood = addScore(context, other, QStringLiteral("happiness"), 2);
        context.save();

        MacAppState state;
        ThisMorningPanel panel(state);
        panel.setEntry(entry);
        ScoreDial* moodDial = panel.dials().at(0);
        QCOMPARE(moodDial->figure(), QStringLiteral("5"));

        // Confirming redraws the dial; an unrelated entry's score changes nothing.
        mood->setConfirmedValue(8);
        mood->setIsConfirmed(true);
        // The panel redraws from the event loop, which QTRY_COMPARE keeps running until the figure
        // changes or the time runs out.
        QTRY_COMPARE(moodDial->figure(), QStringLiteral("8"));
        // A score of 8 ends the arc at 0.12 + 0.608 = 0.728.
        QCOMPARE(moodDial->arcEnd(), 0.12 + 8 * 0.076);

        otherMood->setConfirmedValue(1);
        // The retitling serves as a marker: once it shows, the change made to the other score just
        // before has had its chance too, so an unchanged 8 means something.
        entry->setTitle(QStringLiteral("Loud Monday"));
        QTRY_COMPARE(panel.summary().title, QStringLiteral("Loud Monday"));
        QCOMPARE(moodDial->figure(), QStringLiteral("8"));

        // An energy score added later gets its dial.
        addScore(context, entry, QStringLiteral("energy"), 6);
        QTRY_COMPARE(panel.dials().at(1)->figure(), QStringLiteral("6"));
    }

    void lifeMapButtonOpensTheLifeMap()
    {
        MacAppState state;
        ProjectsPanel panel(state);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // No data was set, so the count is zero, padded to two digits.
        QCOMPARE(panel.header()->meta(), QStringLiteral("// 00 active"));
        QTest::mouseClick(panel.lifeMapButton(), Qt::LeftButton, {},
                          panel.lifeMapButton()->bodyRect().center());
        QVERIFY(state.showLifeMap());
    }

    // The small captions over the core read over it: each stands out from what lies behind it at least
    // 3 : 1 (luminance contrast), or nearly as much as on the plain backdrop when its colour is quieter
    // than that. Those in the middle stand over its brightest part; the tiles' in its corners over its
    // outer rings when the core is about as wide as it is tall (a narrow window).
    void lifeCoreCaptionsStandOut_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(320, 260);
        QTest::newRow("square") << QSize(300, 300);
        QTest::newRow("wide") << QSize(620, 480);
    }

    void lifeCoreCaptionsStandOut()
    {
        QFETCH(QSize, size);
        auto* core = new LifeCore;
        core->setStats({2, 5, 14, 12480, 3, 4, QDateTime(QDate(2026, 3, 3), QTime(0, 0)), 290});
        // Set before staging so that the core stands still in the grabbed picture.
        core->core()->setReduceMotion(true);
        auto window = ScreenPicture::stage(core, size);
        QVERIFY(window);
        struct Caption {
            QString name;
            QRect area; // in the window
            QColor color;
        };
        QList<Caption> captions;
        for (const auto& [name, color] :
             {std::pair{"increment", Theme::cyan()}, std::pair{"caption", Theme::cyan()},
              std::pair{"since", Theme::ink3()}}) {
            const QWidget* caption = core->findChild<QWidget*>(QLatin1String(name));
            QVERIFY(caption && caption->isVisible());
            // Mapped to the window's coordinates, since the picture is a grab of the whole window.
            captions.append(
                {QLatin1String(name), QRect(caption->mapTo(window.get(), QPoint()), caption->size()), color});
        }
        for (const CoreStat* tile : core->tiles()) {
            const QRect label = tile->labelRect();
            captions.append({tile->label(), QRect(tile->mapTo(window.get(), label.topLeft()), label.size()),
                             Theme::ink3()});
        }
        const QImage shown = window->grab().toImage();
        for (const Caption& caption : std::as_const(captions)) {
            const double back = medianLuminance(shown, caption.area);
            const double text = luminance(caption.color);
            // Colours that contrast well with the plain backdrop must reach 3; quieter ones must
            // keep nine tenths of what they have there. A plain contrast of 5 asks for min(3, 4.5)
            // = 3, one of 2.5 for 2.25.
            const double wanted = std::min(3.0, 0.9 * contrast(text, luminance(Theme::bg())));
            QVERIFY2(contrast(text, back) >= wanted, qPrintable(QStringLiteral("%1: contrast %2, wanted %3")
                                                                    .arg(caption.name)
                                                                    .arg(contrast(text, back))
                                                                    .arg(wanted)));
        }
    }

    void lifeCoreShowsWhatItIsGiven()
    {
        LifeCore core;
        core.resize(560, 400);
        // The first two figures share a tile as 2/5, and 1200, 3 and 4 have one each; 12480 and
        // the last 9 appear in none.
        core.setStats({2, 5, 1200, 12480, 3, 4, QDateTime(QDate(2026, 3, 3), QTime(0, 0)), 9});
        QStringList values;
        for (const CoreStat* tile : core.tiles())
            values << tile->value();
        QCOMPARE(values, (QStringList{"2/5", "1200", "3", "4"}));
        // The core is never shown, so isVisibleTo() asks whether the child would be visible if it
        // were.
        QVERIFY(core.findChild<QWidget*>(QStringLiteral("since"))->isVisibleTo(&core));
        // Empty stats after full ones must leave both captions hidden, not the old ones standing.
        core.setStats({});
        QVERIFY(!core.findChild<QWidget*>(QStringLiteral("since"))->isVisibleTo(&core));
        QVERIFY(!core.findChild<QWidget*>(QStringLiteral("increment"))->isVisibleTo(&core));
    }
};

QTEST_MAIN(TestHomePanels)
#include "TestHomePanels.moc"
