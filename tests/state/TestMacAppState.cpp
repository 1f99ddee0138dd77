/*
 * Checks which change signals the app's state sends and when, how long a flashed notice lives, and
 * the fixed table of spaces. ChangeLog attaches a spy to each signal the state class declares, so
 * a test can demand that exactly the expected ones fired and no others. The order of set-up
 * matters: whatever changes before the log is built isn't recorded. The notice tests run in real
 * time, with one of them moving the timer's clock forward to imitate sleep.
 */
#include "state/MacAppState.h"
#include "state/SleepCountingTimer.h"
#include "tests/support/TestSupport.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

using Change = std::function<void(MacAppState&)>;
// Lets a row carry a function as a column, so one test body can exercise each setter.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(MacSpace)

namespace {

// Records every change signal of a state, by signal name.
class ChangeLog {
public:
    explicit ChangeLog(MacAppState& state)
    {
        const QMetaObject& meta = MacAppState::staticMetaObject;
        // Starting at methodOffset() skips what is inherited from QObject, such as destroyed(). A
        // signal later added to MacAppState is picked up without a change here.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.emplace_back(method.name(), std::make_unique<QSignalSpy>(&state, method));
        }
    }

    QStringList names() const
    {
        // One name per emission, grouped by signal in order of declaration. The result says what
        // fired and how often, not in which order.
        QStringList fired;
        for (const auto& [name, spy] : m_spies) {
            for (qsizetype n = 0; n < spy->count(); ++n)
                fired << QString::fromLatin1(name);
        }
        return fired;
    }

private:
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> m_spies;
};

// A fixed id, so that setting it a second time really is setting an equal value.
const QUuid kEntry = QUuid::fromString(QStringLiteral("{6f1c1c1e-8a61-4c1e-9d7e-2b1f1a0c9e01}"));

} // namespace

class TestMacAppState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void startsHomeWithNothingRequested()
    {
        MacAppState state;
        QCOMPARE(state.space(), MacSpace::home);
        QVERIFY(!state.selectedEntryID() && !state.digInEntryID());
        QVERIFY(!state.showAsk() && !state.showSettings() && !state.showLifeMap() && !state.talking());
        QVERIFY(!state.paired()); // no account session is stored in a fresh home
        QVERIFY(!state.notice() && !state.update());
    }

    void settersNotifyOnlyOnChange_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("signal");
        QTest::newRow("space") << Change([](MacAppState& s) { s.setSpace(MacSpace::ideas); })
                               << "spaceChanged";
        QTest::newRow("selected entry")
            << Change([](MacAppState& s) { s.setSelectedEntryID(kEntry); }) << "selectedEntryIDChanged";
        QTest::newRow("ask") << Change([](MacAppState& s) { s.setShowAsk(true); }) << "showAskChanged";
        QTest::newRow("settings") << Change([](MacAppState& s) { s.setShowSettings(true); })
                                  << "showSettingsChanged";
        QTest::newRow("life map") << Change([](MacAppState& s) { s.setShowLifeMap(true); })
                                  << "showLifeMapChanged";
        QTest::newRow("dig in") << Change([](MacAppState& s) { s.setDigInEntryID(kEntry); })
                                << "digInEntryIDChanged";
        QTest::newRow("talking") << Change([](MacAppState& s) { s.setTalking(true); }) << "talkingChanged";
        QTest::newRow("paired") << Change([](MacAppState& s) { s.setPaired(true); }) << "pairedChanged";
        QTest::newRow("notice") << Change([](MacAppState& s) { s.setNotice(QStringLiteral("Saved")); })
                                << "noticeChanged";
        // An empty text is still a value, so it differs from the initial nullopt and must notify.
        QTest::newRow("empty notice is not none")
            << Change([](MacAppState& s) { s.setNotice(QString()); }) << "noticeChanged";
    }

    void settersNotifyOnlyOnChange()
    {
        QFETCH(Change, change);
        QFETCH(QString, signal);
        MacAppState state;
        ChangeLog log(state);
        change(state);
        // The second call brings the value already held. One name in the log proves both that the
        // first call notified and that this one didn't.
        change(state);
        QCOMPARE(log.names(), QStringList{signal});
    }

    void valuesAlreadyHeldNotifyNobody()
    {
        MacAppState state;
        ChangeLog log(state);
        // These are the values a new state starts with, so setting them is no change.
        state.setSpace(MacSpace::home);
        state.setSelectedEntryID(std::nullopt);
        state.setShowAsk(false);
        state.setNotice(std::nullopt);
        QCOMPARE(log.names(), QStringList());
    }

    void updateNotifiesOnEverySet()
    {
        MacAppState state;
        ChangeLog log(state);
        const UpdateCheck::Latest latest{QStringLiteral("1.4"), 14,
                                         QUrl(QStringLiteral("https://example.org/q"))};
        state.setUpdate(latest);
        // Unlike the other setters this one doesn't compare: an equal value, and then none, each
        // notify again, which makes three signals for three sets.
        state.setUpdate(latest);
        state.setUpdate(std::nullopt);
        QCOMPARE(log.names(), QStringList(3, QStringLiteral("updateChanged")));
        QVERIFY(!state.update());
    }

    void openEntry_data()
    {
        QTest::addColumn<MacSpace>("shown");
        QTest::addColumn<std::optional<QUuid>>("entry");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("from home") << MacSpace::home << std::optional(kEntry)
                                   << QStringList{"spaceChanged", "selectedEntryIDChanged"};
        QTest::newRow("journal already shown")
            << MacSpace::journal << std::optional(kEntry) << QStringList{"selectedEntryIDChanged"};
        // The selection is already empty, so asking for no entry changes the space alone.
        QTest::newRow("no entry") << MacSpace::todo << std::optional<QUuid>() << QStringList{"spaceChanged"};
    }

    void openEntry()
    {
        QFETCH(MacSpace, shown);
        QFETCH(std::optional<QUuid>, entry);
        QFETCH(QStringList, changes);
        MacAppState state;
        // Done before the log is built; otherwise this change of space would be counted as one
        // made by openEntry.
        state.setSpace(shown);
        ChangeLog log(state);
        state.openEntry(entry);
        QCOMPARE(state.space(), MacSpace::journal);
        QCOMPARE(state.selectedEntryID(), entry);
        QStringList fired = log.names();
        // Both sides are sorted because the log can't tell the order of different signals, and the
        // rows list theirs in another one.
        fired.sort();
        changes.sort();
        QCOMPARE(fired, changes);
    }

    void flashClearsOnlyItsOwnTextAfterThreeSeconds()
    {
        // One state is given a new text a second after its flash; the other flashes the same text twice.
        // Timers never fire early, so "still shown" checks are exact; "gone" checks allow for a busy
        // machine but end before a restarted three seconds would.
        MacAppState replaced;
        // Two states side by side let both cases share the same waits.
        MacAppState repeated;
        replaced.flash(QStringLiteral("Copied"));
        repeated.flash(QStringLiteral("Copied"));
        QTest::qWait(1000);
        // At 1 s. The first flash still runs out at 3 s but finds a different text by then; the
        // new one is due at 4 s.
        replaced.flash(QStringLiteral("3 briefs built"));
        QCOMPARE(replaced.notice(), QStringLiteral("3 briefs built"));
        QTest::qWait(1000);
        // At 2 s. The same text again doesn't extend the notice: the timer of the first flash
        // finds its own text at 3 s and clears it.
        repeated.flash(QStringLiteral("Copied"));
        // Brings the time to 2.9 s, just before the first flash is due.
        QTest::qWait(900);
        QCOMPARE(repeated.notice(), QStringLiteral("Copied"));
        QTRY_VERIFY_WITH_TIMEOUT(!repeated.notice(), 1900);            // by 4.8 s, not 5 s
        QCOMPARE(replaced.notice(), QStringLiteral("3 briefs built")); // the first flash left it alone
        // The second text is due at 4 s, three seconds after its own flash.
        QTRY_VERIFY_WITH_TIMEOUT(!replaced.notice(), 3000);
    }

    void timeAsleepCountsTowardsTheNotice_data()
    {
        QTest::addColumn<int>("sleptMs");
        QTest::addColumn<int>("goneWithinMs"); // after waking
        // Had the sleep not counted, about 2.9 s would remain, far beyond the 300 ms allowed.
        QTest::newRow("slept past its time: gone at once") << 5000 << 300;
        // Of three seconds, 0.1 s pass awake, 1 s asleep and 0.1 s before the check, which leaves
        // about 1.8 s. Without the sleep it would be 2.8 s, over the limit of 2.5 s.
        QTest::newRow("slept a second: gone a second early") << 1000 << 2500;
    }
    void timeAsleepCountsTowardsTheNotice()
    {
        QFETCH(int, sleptMs);
        QFETCH(int, goneWithinMs);
        MacAppState state;
        state.flash(QStringLiteral("Copied"));
        QTest::qWait(100);
        // Moves the clock that the timer counts by, without really waiting.
        SleepCountingTimer::advanceForTesting(sleptMs);
        // Only a sleep shorter than the flash leaves something to see; after the longer one the
        // notice may go at any moment.
        if (sleptMs < MacAppState::kFlashDuration.count()) {
            QTest::qWait(100);
            QCOMPARE(state.notice(), QStringLiteral("Copied"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state.notice(), goneWithinMs);
    }

    void spaces_data()
    {
        QTest::addColumn<MacSpace>("space");
        QTest::addColumn<QString>("rawValue");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        // Qt reads Ctrl as the Command key on macOS, so these are Command+1 to Command+5 there.
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<int>("position"); // in the dock and the menu
        // Home is the one space whose title differs from its raw value, so this row would catch a
        // mix-up of the two.
        QTest::newRow("home") << MacSpace::home << "Home"
                              << "Command centre"
                              << "house" << QKeySequence(QStringLiteral("Ctrl+1")) << 0;
        QTest::newRow("journal") << MacSpace::journal << "Journal"
                                 << "Journal"
                                 << "book.closed" << QKeySequence(QStringLiteral("Ctrl+2")) << 1;
        QTest::newRow("todo") << MacSpace::todo << "To-do"
                              << "To-do"
                              << "checkmark.square" << QKeySequence(QStringLiteral("Ctrl+3")) << 2;
        QTest::newRow("ideas") << MacSpace::ideas << "Ideas"
                               << "Ideas"
                               << "lightbulb" << QKeySequence(QStringLiteral("Ctrl+4")) << 3;
        QTest::newRow("insights") << MacSpace::insights << "Insights"
                                  << "Insights"
                                  << "chart.bar.xaxis" << QKeySequence(QStringLiteral("Ctrl+5")) << 4;
    }

    void spaces()
    {
        QFETCH(MacSpace, space);
        QFETCH(QString, rawValue);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(QKeySequence, shortcut);
        QFETCH(int, position);
        QCOMPARE(MacSpaces::rawValue(space), rawValue);
        QCOMPARE(MacSpaces::title(space), title);
        QCOMPARE(MacSpaces::symbolName(space), symbol);
        QCOMPARE(MacSpaces::shortcut(space), shortcut);
        // The raw value must lead back to the same space, so no two spaces may share one.
        QCOMPARE(MacSpaces::fromRawValue(rawValue), std::optional(space));
        // indexOf() gives -1 for a space missing from the list, which fails here too.
        QCOMPARE(MacSpaces::allCases().indexOf(space), position);
    }

    void spaceFromOtherTextIsNone_data()
    {
        QTest::addColumn<QString>("text");
        // Matching is exact: case, hyphen and surrounding spaces all count, and a title is not
        // accepted in place of a raw value.
        QTest::newRow("lower case") << "home";
        QTest::newRow("title") << "Command centre";
        QTest::newRow("no hyphen") << "Todo";
        QTest::newRow("padded") << " Ideas";
        QTest::newRow("empty") << "";
    }

    void spaceFromOtherTextIsNone()
    {
        QFETCH(QString, text);
        QVERIFY(!MacSpaces::fromRawValue(text));
    }
};

QTEST_MAIN(TestMacAppState)
#include "TestMacAppState.moc"
