/*
 * Drives the settings sheet through its name field, switch and buttons, then checks what ends up
 * in the user defaults, the app state and the stored session. Before each test init() builds a
 * fresh environment and state, and cleanup() takes them down again. Tests of the account panel and
 * of pairing put the sheet in a Window and script the server's replies through the environment.
 * Changes that arrive later are awaited with the QTRY macros, which keep the event loop running.
 */
#include "assistant/Keychain.h"
#include "assistant/ServerAPI.h"
#include "assistant/ServerSession.h"
#include "assistant/sheets/PairingView.h"
#include "assistant/sheets/SettingsView.h"
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/SheetSwitch.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/tasks/Task.h"
#include "state/GreetingFirstName.h"
#include "state/MacAppState.h"
#include "tests/assistant/sheets/SheetTestSupport.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/fakes/TestAccount.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The keys are spelled out here, so a key renamed in the view makes the tests fail instead of
// following along.
const QString kFirstName = QStringLiteral("profile.firstName");
const QString kSyncDisabled = QStringLiteral("sync.disabled");
const QString kAccountRole = QStringLiteral("accountRole");

// Both texts are looked up in a QStringList, which compares whole entries, so they must match what
// the sheet shows character for character.
const QString kPairedText = QStringLiteral(
    "This computer uses your Quorvel account for Claude: task sorting, briefs, Ask and Dig in.");
const QString kNotPairedText =
    QStringLiteral("Pair with your iPhone to use Claude on this computer. Open Quorvel on your "
                   "iPhone \u203A Settings \u203A Pair a Mac, and scan the code.");

// The window the root view would be: the settings sheet centred on a larger backdrop.
struct Window {
    QWidget frame;
    // The layout makes the frame its parent, so the frame deletes it. Deleting the sheet earlier
    // is allowed too, since a QObject takes itself out of its parent.
    SettingsView* sheet;

    explicit Window(MacAppState& state)
    {
        frame.resize(900, 760);
        auto* layout = new QVBoxLayout(&frame);
        sheet = new SettingsView(state);
        layout->addWidget(sheet, 0, Qt::AlignCenter);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, QColor("#05080c"));
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        frame.show();
        // Handles the pending show and layout events, so that clicks and visible texts meet a
        // sheet that is already laid out.
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT

private:
    // Declared before the state, so the state would also be destroyed first if cleanup() had not
    // reset both.
    std::unique_ptr<AssistantTestEnvironment> m_environment;
    std::unique_ptr<MacAppState> m_state;

    // Children are found by object name, and findChild() gives null for a name it doesn't know, so
    // the view has to keep these names.
    static QLineEdit* nameField(SettingsView& view) { return view.findChild<QLineEdit*>("firstNameField"); }
    static HUDButton* button(QWidget& view, const char* name) { return view.findChild<HUDButton*>(name); }
    static QString accountMeta(SettingsView& view)
    {
        return view.findChild<HUDLabel*>("accountLabel")->meta();
    }

private slots:
    void initTestCase() { enterTestMode(); }

    // The environment is built before isStored() is asked, so the answer passed to the state is
    // taken with the environment in place.
    void init()
    {
        m_environment = std::make_unique<AssistantTestEnvironment>();
        m_state = std::make_unique<MacAppState>(ServerSession::isStored());
        // The sheet counts as open from the start; the tests that close it look for this flag
        // turning false.
        m_state->setShowSettings(true);
        // The standard defaults are shared by the tests, so a name or role left by one would
        // change what the next one sees.
        for (const QString& key : {kFirstName, kSyncDisabled, kAccountRole})
            UserDefaults::standard().remove(key);
    }

    void cleanup()
    {
        // Running tasks may still use the state or the environment, so they have to end before
        // either is destroyed. On a timeout QVERIFY returns and the resets below are skipped.
        QVERIFY(Task::waitForAll(10s));
        QCoreApplication::processEvents();
        m_state.reset();
        m_environment.reset();
    }

    // The first view falls back to the greeting name, and merely showing it must not store it. The
    // second view is built after a name was stored and takes that one.
    void opensWithTheGreetingNameAndWritesNothing()
    {
        SettingsView view(*m_state);
        QCOMPARE(view.firstName(), greetingFirstName());
        QVERIFY(!UserDefaults::standard().contains(kFirstName));
        QVERIFY(!UserDefaults::standard().contains(kSyncDisabled));

        UserDefaults::standard().setValue(kFirstName, "Grace");
        SettingsView reopened(*m_state);
        QCOMPARE(reopened.firstName(), QStringLiteral("Grace"));
    }

    void storesTheNameTrimmedAndShowsItAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reopened");
        QTest::newRow("plain") << "Ada"
                               << "Ada"
                               << "Ada";
        // The field keeps all of "  Ada\t " while it is being edited; only the stored copy is cut
        // down to "Ada".
        QTest::newRow("spaces and tabs around") << "  Ada\t "
                                                << "Ada"
                                                << "Ada";
        QTest::newRow("inner space kept") << " Mary Ann "
                                          << "Mary Ann"
                                          << "Mary Ann";
        // An empty name lets greetings fall back to the account's full name.
        QTest::newRow("only spaces") << "   "
                                     << "" << greetingFirstName(UserDefaults("unused"), {});
    }

    void storesTheNameTrimmedAndShowsItAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, reopened);
        {
            // The inner scope destroys this view before the next one is built, so the second can
            // know the name only from the defaults.
            SettingsView view(*m_state);
            nameField(view)->clear();
            nameField(view)->insert(typed); // as pasted: a typed tab would move the focus on
            QCOMPARE(view.firstName(), typed);
            // The name is stored while it is edited, before Return is pressed; Return must then
            // leave it unchanged.
            QCOMPARE(UserDefaults::standard().string(kFirstName), stored);
            QTest::keyClick(nameField(view), Qt::Key_Return);
            QCOMPARE(UserDefaults::standard().string(kFirstName), stored);
        }
        SettingsView again(*m_state);
        // A name of spaces is stored as empty, and a reopened sheet then shows the greeting name
        // instead of a blank field.
        if (stored.isEmpty())
            QCOMPARE(again.firstName(), greetingFirstName());
        else
            QCOMPARE(again.firstName(), reopened);
    }

    void trimsSpaceSeparatorsAndTabsOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("trimmed");
        // Both characters are Unicode space separators and go, while a line feed is a control
        // character and stays. QString::trimmed() would strip the line feeds too.
        QTest::newRow("no-break and em spaces") << QStringLiteral("\u00A0Zoë\u2003") << QStringLiteral("Zoë");
        QTest::newRow("line breaks stay") << QStringLiteral("\nAda\n") << QStringLiteral("\nAda\n");
        QTest::newRow("empty") << QString() << QString();
    }

    void trimsSpaceSeparatorsAndTabsOnly()
    {
        QFETCH(QString, name);
        QFETCH(QString, trimmed);
        QCOMPARE(SettingsView::trimmedFirstName(name), trimmed);
    }

    // The switch means "sync on" but the default means "sync off", so each click stores the
    // negation of what the switch shows.
    void syncSwitchShowsAndStoresTheOpposite()
    {
        {
            SettingsView view(*m_state);
            auto* toggle = view.findChild<SheetSwitch*>("syncSwitch");
            QVERIFY(toggle->isChecked());
            QTest::mouseClick(toggle, Qt::LeftButton);
            QVERIFY(!toggle->isChecked());
            QVERIFY(view.syncOff());
            QCOMPARE(UserDefaults::standard().value(kSyncDisabled), QVariant(true));
        }
        SettingsView reopened(*m_state);
        auto* toggle = reopened.findChild<SheetSwitch*>("syncSwitch");
        QVERIFY(!toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        // Switching sync back on writes false; the key is not removed.
        QCOMPARE(UserDefaults::standard().value(kSyncDisabled), QVariant(false));
    }

    // Unpairing is local: the session and the role go, nothing is sent.
    void unpairForgetsTheAccountLocally_data()
    {
        QTest::addColumn<bool>("sessionStored");
        QTest::newRow("session stored") << true;
        // The state says paired although no session exists; unpairing must still clear the role
        // and the flag.
        QTest::newRow("nothing stored") << false;
    }

    void unpairForgetsTheAccountLocally()
    {
        QFETCH(bool, sessionStored);
        if (sessionStored)
            TestAccount::pair();
        UserDefaults::standard().setValue(kAccountRole, "admin");
        // The state was created in init(), before this pairing, so it has to be told, and before
        // the sheet is built.
        m_state->setPaired(true);

        Window window(*m_state);
        SettingsView& view = *window.sheet;
        QCOMPARE(accountMeta(view), QStringLiteral("// paired"));
        QStringList texts = visibleTexts(&view);
        QVERIFY(texts.contains(kPairedText));
        QVERIFY(!texts.contains(kNotPairedText));
        // One row is enough for the picture, as both would write to the same path.
        if (sessionStored)
            window.frame.grab().save(testOutputPath("settings-sheet-paired.png"));

        clickButton(button(view, "unpairButton"));
        QVERIFY(!m_state->paired());
        QVERIFY(!ServerSession::isStored());
        QVERIFY(!UserDefaults::standard().contains(kAccountRole));
        // Covers the whole test: neither opening the sheet nor unpairing it may contact the
        // server.
        QVERIFY(m_environment->server().requests().isEmpty());
        QCOMPARE(accountMeta(view), QStringLiteral("// not paired"));
        // The earlier list is a snapshot, so the texts are collected again after the click.
        texts = visibleTexts(&view);
        QVERIFY(texts.contains(kNotPairedText));
        QVERIFY(texts.contains("Pair with iPhone"));
        QVERIFY(!texts.contains(kPairedText));
        QVERIFY(!texts.contains("Unpair this computer"));
    }

    void signOutByTheServerOffersPairingAgain()
    {
        // The server rejects the session twice: it is deleted, and the open sheet follows at once.
        TestAccount::pair();
        m_state->setPaired(true);
        // In effect me() gets a 401, refreshes the session with success, and gets a second 401,
        // which ends in signedOut.
        m_environment->server().enqueue("/auth/refresh", FakeServer::refreshReply());
        m_environment->server().enqueue("/me", FakeServer::serverError(401, "unauthorized"));
        m_environment->server().enqueue("/me", FakeServer::serverError(401, "unauthorized"));
        Window window(*m_state);
        SettingsView& view = *window.sheet;
        QCOMPARE(accountMeta(view), QStringLiteral("// paired"));

        try {
            ServerAPI::shared().me();
            QFAIL("a rejected session gave an account record");
        } catch (const ServerError& error) {
            QCOMPARE(error, ServerError::signedOut());
        }
        // The state learns of the lost session through the event loop, so this waits; the checks
        // after it rely on that.
        QTRY_VERIFY(!m_state->paired());
        QVERIFY(!ServerSession::isStored());
        QCOMPARE(accountMeta(view), QStringLiteral("// not paired"));
        const QStringList texts = visibleTexts(&view);
        QVERIFY(texts.contains("Pair with iPhone"));
        QVERIFY(!texts.contains("Unpair this computer"));
    }

    void doneAndEscapeCloseTheSheet_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("done") << false;
        QTest::newRow("escape") << true;
    }

    // Either way the sheet reports its closing through the state, so the flag is checked and not
    // the widget's visibility.
    void doneAndEscapeCloseTheSheet()
    {
        QFETCH(bool, escape);
        SettingsView view(*m_state);
        view.show();
        if (escape)
            QTest::keyClick(&view, Qt::Key_Escape);
        else
            clickButton(button(view, "doneButton"));
        QVERIFY(!m_state->showSettings());
    }

    // A pairing completed in the sheet opened from here shows in place, without reopening.
    void pairingWhileOpenUpdatesTheAccountPanel()
    {
        m_environment->server().setDefault("/pair/start",
                                           FakeServer::pairStartReply("ABCDEFGH", "secret-1", 600));
        // The role in this reply is the one expected under accountRole once the pairing is done.
        m_environment->server().setDefault("/me", FakeServer::meReply("member"));
        Window window(*m_state);
        SettingsView& view = *window.sheet;
        QCOMPARE(accountMeta(view), QStringLiteral("// not paired"));
        window.frame.grab().save(testOutputPath("settings-sheet-not-paired.png"));

        clickButton(button(view, "pairButton"));
        QVERIFY(view.isPairing());
        PairingView* pairing = view.pairingView();
        QVERIFY(pairing->isVisible());
        // The code comes with the reply to /pair/start, so the phase changes only after the event
        // loop has run.
        QTRY_COMPARE(pairing->phase(), PairingView::Phase::codeShown);
        window.frame.grab().save(testOutputPath("settings-sheet-with-pairing-sheet.png"));

        // Plays the iPhone's part: a later poll finds the pairing claimed.
        m_environment->server().claimPairing();
        // Polling starts only after a pause, so this allows 10 seconds where QTRY_COMPARE would
        // allow 5.
        QTRY_COMPARE_WITH_TIMEOUT(pairing->phase(), PairingView::Phase::paired, 10000);
        QCOMPARE(accountMeta(view), QStringLiteral("// paired"));
        QVERIFY(visibleTexts(&view).contains(kPairedText));
        QVERIFY(visibleTexts(&view).contains("Unpair this computer"));
        QCOMPARE(UserDefaults::standard().string(kAccountRole), QStringLiteral("member"));

        // The settings sheet has a doneButton of its own, so the search starts at the pairing
        // sheet.
        clickButton(pairing->findChild<HUDButton*>("doneButton"));
        QVERIFY(!view.isPairing());
        QVERIFY(m_state->showSettings());
    }

    // The pairing sheet goes with the settings sheet, and its polling with it.
    void closingSettingsClosesThePairingSheet_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("settings closed") << false;
        QTest::newRow("settings destroyed") << true;
    }

    void closingSettingsClosesThePairingSheet()
    {
        QFETCH(bool, destroy);
        auto window = std::make_unique<Window>(*m_state);
        window->sheet->setPairing(true);
        // Makes sure a pairing is really under way before the sheet is closed.
        QVERIFY(m_environment->server().waitForRequests("/pair/start", 1, 5s));
        // A QPointer turns null when its object is destroyed, which is how the test sees the
        // pairing sheet go.
        QPointer<PairingView> pairing = window->sheet->pairingView();
        QTRY_COMPARE(pairing->phase(), PairingView::Phase::codeShown);

        if (destroy)
            delete window->sheet;
        else
            m_state->setShowSettings(false);
        QTRY_VERIFY(!pairing);

        // Claimed only after the closing, so a poll that was still running would pair the computer
        // and fail the last check.
        m_environment->server().claimPairing();
        QTest::qWait(2500); // past the moment of the first poll
        QVERIFY(m_environment->server().requests("/pair/poll").isEmpty());
        QVERIFY(!m_state->paired());
    }
};

// Widgets need the QApplication that QTEST_MAIN creates, and the moc file is included because the
// Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestSettingsView)
#include "TestSettingsView.moc"
