/*
 * Runs the application object as the program does and checks what its windows show: the boot
 * sequence first, then the root view, or the failure screen when the journal cannot be opened or
 * read. Each test makes a Journal, whose opener counts the opens and can be made to fail, and an
 * app around it; the app's windows then follow one loader and one shared state. The Journal is
 * declared before the app, because the app holds an opener that points into it. The store opens
 * only after a window's first frame, so tests that look at the content wait with followingLoader()
 * first.
 */
#include "app/BootSequence.h"
#include "app/MacRootView.h"
#include "app/QuorvelMacApp.h"
#include "app/StoreFailedView.h"
#include "app/storage/StoreFolders.h"
#include "app/storage/StoreOpening.h"
#include "assistant/ServerSession.h"
#include "kit/HUDButton.h"
#include "kit/PaintAhead.h"
#include "kit/SheetLayer.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/store/StoreFaults.h"
#include "state/MacAppState.h"
#include "tests/app/storage/FaultyFileOperations.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>

using Operation = FaultyFileOperations::Operation;
using StateRead = std::function<QVariant(const MacAppState&)>;
// Lets a data column hold a function: QTest needs the column's type to be known as a metatype.
Q_DECLARE_METATYPE(StateRead)

namespace {

// The journal location of the test, opened the way the program opens it, with file faults on call.
struct Journal {
    // Declared before `opening`, which keeps a pointer to it, so that it is destroyed later.
    FaultyFileOperations files;
    StoreOpening opening;
    // Counts the tries, failed ones included, as it is raised before the open itself.
    int opens = 0;

    Journal()
    {
        opening.backup.files = &files;
        opening.arguments = {QStringLiteral("quorvel")};
    }
    // Makes the open fail at the Audio folder. The fault lasts over repeated tries until mend()
    // lifts it.
    void failFolders() { files.failPath(Operation::makePath, QStringLiteral("/Audio")); }
    void mend() { files.failPath(Operation::makePath, {}); }
    MacStoreLoader::Opener opener()
    {
        // The opener keeps a pointer to this Journal, so the Journal has to outlive the app and
        // must not be moved.
        return [this]() -> store::Container& {
            ++opens;
            return opening.open();
        };
    }
};

// Gives nullptr both for a null window and for one that shows something else, so a test can use
// the result as its condition. rootView() works the same way.
StoreFailedView* failureScreen(QMainWindow* window)
{
    return window ? qobject_cast<StoreFailedView*>(window->centralWidget()) : nullptr;
}

MacRootView* rootView(QMainWindow* window)
{
    return window ? qobject_cast<MacRootView*>(window->centralWidget()) : nullptr;
}

// A window's content once it follows the loader, which it does from right after its first frame.
QMainWindow* followingLoader(QMainWindow* window)
{
    // A window starts with a BootSequence as its central widget; once that is something else, the
    // loader has answered with either the root view or the failure screen. `window` itself must
    // not be null. If the wait runs out, the caller gets nullptr.
    const bool following =
        QTest::qWaitFor([window] { return !qobject_cast<BootSequence*>(window->centralWidget()); });
    return following ? window : nullptr;
}

QMainWindow* openWindow(QuorvelMacApp& app)
{
    return followingLoader(app.newWindow());
}

// Carries out pending deleteLater() calls at once. QMainWindow lets go of a replaced central
// widget that way, so without this a findChild() on the window could still find the old screen.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool activate(QMainWindow* window)
{
    // Menu shortcuts answer only in the active window, so tests call this before they send keys.
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

QStringList itemTexts(QMenu* menu)
{
    // One string for each menu entry, such as "Ask your journal Ctrl+K", and "---" for a
    // separator. PortableText keeps the names of the keys the same whatever the platform or
    // language. An action without a shortcut would end in a space.
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("---")
                                        : action->text() + QLatin1Char(' ') +
                                              action->shortcut().toString(QKeySequence::PortableText));
    }
    return items;
}

} // namespace

class TestQuorvelMacApp : public QObject {
    Q_OBJECT

    MemorySecretStore m_keychain;

private slots:
    void initTestCase()
    {
        enterTestMode();
        // The shared store points at a member of this object, so cleanupTestCase() takes it away
        // again before the object goes. Sessions saved by the tests stay in memory and do not
        // reach the person's own keychain.
        SecretStore::setShared(&m_keychain);
        // Root windows check for updates: nothing listens here, so every check fails at once.
        qputenv("QUORVEL_UPDATE_URL", "http://127.0.0.1:9");
    }
    void cleanupTestCase() { SecretStore::setShared(nullptr); }

    void init()
    {
        // Runs before each test and each data row, so that neither a journal on disk nor a
        // remembered build from the last one changes how the next one opens. The keychain is not
        // emptied here.
        QDir(applicationSupportURL()).removeRecursively();
        UserDefaults::standard().remove(QStringLiteral("store.openedBuild"));
    }

    void failureScreenThenTryAgainShowsTheRootView()
    {
        Journal journal;
        journal.failFolders();
        QuorvelMacApp app(journal.opener());
        QCOMPARE(journal.opens, 0); // nothing is opened before a window needs it

        QMainWindow* window = app.newWindow();
        QCOMPARE(journal.opens, 0); // nor before the window's first frame
        QVERIFY(followingLoader(window));
        QCOMPARE(journal.opens, 1);
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
        QCOMPARE(window->size(), QuorvelMacApp::kDefaultWindowSize);
        QCOMPARE(window->centralWidget()->minimumSize(), QuorvelMacApp::kMinimumContentSize);

        StoreFailedView* failed = failureScreen(window);
        QVERIFY(failed);
        QVERIFY(!rootView(window));
        const QString error = app.loader().error().value();
        // The message has to name the folder, which shows that the open failed from the fault set
        // above and not for some other reason.
        QVERIFY2(error.contains(storeFolderURL(QStringLiteral("Audio"))), qPrintable(error));
        QCOMPARE(failed->error(), error);
        QStringList texts;
        QLabel* errorLabel = nullptr;
        for (QLabel* label : failed->findChildren<QLabel*>()) {
            texts << label->text();
            if (label->text() == error)
                errorLabel = label;
        }
        QVERIFY(texts.contains(QStringLiteral("COULDN'T OPEN YOUR JOURNAL")));
        QVERIFY(errorLabel);
        // As plain text, a path or message with angle brackets is shown as it is and not read as
        // markup; selectable, it can be copied.
        QCOMPARE(errorLabel->textFormat(), Qt::PlainText);
        QVERIFY(errorLabel->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        auto* retry = failed->findChild<HUDButton*>();
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        QVERIFY(failed->grab().save(testOutputPath(QStringLiteral("entry-store-failed.png"))));

        // Pressing it while the cause remains keeps the screen as it is.
        QTest::mouseClick(retry, Qt::LeftButton, {}, retry->bodyRect().center());
        settle();
        // The same pointer as before: the screen was kept, not replaced by a new one. That the
        // press did try again shows in the count, which goes from 1 to 2.
        QCOMPARE(failureScreen(window), failed);
        QCOMPARE(journal.opens, 2);

        journal.mend();
        QTest::mouseClick(retry, Qt::LeftButton, {}, retry->bodyRect().center());
        settle();
        QCOMPARE(journal.opens, 3);
        QVERIFY(rootView(window));
        QVERIFY(!window->findChild<StoreFailedView*>());
        QCOMPARE(app.loader().error(), std::nullopt);
        QCOMPARE(app.loader().container(), journal.opening.container());
        // The new content is shown on the next turn of the event loop, and its space once painted.
        QTRY_VERIFY(rootView(window)->isVisible() && rootView(window)->spaceContent());
        QVERIFY(window->grab().save(testOutputPath(QStringLiteral("entry-window.png"))));
    }

    // The store opens after the first frame, which shows the boot sequence alone; the root view goes on
    // with that sequence, beneath the window's sheets, and hears when it ends.
    void rootViewTakesOverTheSequenceOfTheFirstFrame()
    {
        Journal journal;
        QuorvelMacApp app(journal.opener());
        QMainWindow* window = app.newWindow();
        // A QPointer, since the waits below run the event loop and the sequence may be deleted
        // during one of them.
        QPointer<BootSequence> boot = qobject_cast<BootSequence*>(window->centralWidget());
        QVERIFY(boot);
        QVERIFY(boot->isStarted());
        QVERIFY(followingLoader(window));
        MacRootView* root = rootView(window);
        QVERIFY(root);
        // It is the same object, handed from the window to the root view, so the script goes on
        // from where it was instead of starting over.
        QCOMPARE(root->bootSequence(), boot.data());
        QVERIFY(!root->booted());
        QVERIFY(!boot->isDone());
        // Qt keeps child widgets in stacking order with the topmost last, so a lower index means
        // the sequence lies beneath the sheet.
        const QObjectList layers = root->children();
        QVERIFY(layers.indexOf(boot.data()) < layers.indexOf(root->sheet(RootSheet::ask)));
        QTRY_VERIFY(boot && boot->isVisible());
        QVERIFY(window->grab().save(testOutputPath(QStringLiteral("entry-window-booting.png"))));
        QTRY_VERIFY(root->booted());
        QCOMPARE(journal.opens, 1);
    }

    // Quitting while the window boots (Ctrl+Q closes every window) runs the end of the boot from the
    // overlay's hide event, inside Qt's walk over the window's children: nothing may be deleted in place
    // there. The script is held, so that each moment is reached for certain.
    void closingWhileBootingEndsCleanly_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("before the root view's first frame") << QStringLiteral("built");
        QTest::newRow("while painting ahead") << QStringLiteral("paintingAhead");
        QTest::newRow("while fading") << QStringLiteral("fading");
    }

    void closingWhileBootingEndsCleanly()
    {
        QFETCH(QString, moment);
        // Drops each step it is given, so the script never moves by itself: only finishNow() or
        // the closing of the window can end it.
        BootSequence::setScheduler([](std::chrono::milliseconds, QObject*, std::function<void()>) {});
        // The scheduler outlives this test, and a failed QVERIFY returns early, so a guard puts it
        // back on each way out.
        const auto restore = qScopeGuard([] { BootSequence::setScheduler(nullptr); });
        Journal journal;
        QuorvelMacApp app(journal.opener());
        QPointer<QMainWindow> window = openWindow(app);
        QVERIFY(window);
        QPointer<MacRootView> root = rootView(window);
        QVERIFY(root);
        QPointer<BootSequence> boot = root->bootSequence();
        QVERIFY(boot);
        // True while the root view's PaintAhead exists and still has something left to paint.
        // Before the root view's first frame there is none, which is what the "built" row checks.
        const auto paintingAhead = [&] {
            auto* ahead = root->findChild<PaintAhead*>();
            return ahead && ahead->remaining() > 0;
        };
        if (moment == QLatin1String("built")) {
            QVERIFY(!root->findChild<PaintAhead*>());
        } else {
            QVERIFY(QTest::qWaitFor(paintingAhead, 30000));
            if (moment == QLatin1String("fading")) {
                // Ends the script but leaves the overlay in place: booted() is already true while
                // bootSequence() still returns the overlay that is fading.
                boot->finishNow();
                QVERIFY(root->booted());
                QCOMPARE(root->bootSequence(), boot.data());
            }
        }
        // Made only now, so that a signal sent by finishNow() above is not counted. In the fading
        // row the boot is over and closing must not announce it again, so 0 is expected; in the
        // other two rows closing is what ends it, so 1.
        QSignalSpy finished(root.data(), &MacRootView::bootFinished);
        const bool wasBooted = root->booted();

        QApplication::closeAllWindows();
        // The window is deleted on a later turn of the event loop, so this waits; the root view
        // and the overlay go with it as its children.
        QTRY_VERIFY(!window);
        QVERIFY(!root && !boot);
        QCOMPARE(finished.count(), wasBooted ? 0 : 1);
        // The journal stays open for the next window, which boots as the first did.
        QVERIFY(openWindow(app));
        QCOMPARE(journal.opens, 1);
    }

    void failedReadWhileBuildingTheWindowShowsTheFailureScreen_data()
    {
        QTest::addColumn<bool>("openFailsFirst");
        QTest::newRow("store already open") << false;
        QTest::newRow("after a failed open") << true;
    }

    void failedReadWhileBuildingTheWindowShowsTheFailureScreen()
    {
        QFETCH(bool, openFailsFirst);
        Journal journal;
        if (openFailsFirst)
            journal.failFolders();
        QuorvelMacApp app(journal.opener());
        // The top bar reads the to-dos as it is made; the open itself reads only their largest key.
        std::optional<store::ScopedStatementFault> fault(
            std::in_place, QStringLiteral(R"(^SELECT (?!max\("_key"\)).*FROM "TodoItem")"));
        // The lookahead in the fault's pattern lets the read of the largest key pass. So the store
        // can open, and it is the building of the root view that fails.
        QMainWindow* window = openWindow(app);
        // Looks the button up on each press, since a failed try may have put a new failure screen
        // in the window.
        const auto pressTryAgain = [&] {
            HUDButton* retry = failureScreen(window)->findChild<HUDButton*>();
            QTest::mouseClick(retry, Qt::LeftButton, {}, retry->bodyRect().center());
            settle();
        };
        // In this row the first press gets past the folders and then meets the failing read, so
        // the failure screen is still there but for another reason.
        if (openFailsFirst) {
            QVERIFY(failureScreen(window));
            journal.mend();
            pressTryAgain();
        }

        // The store is open; the window could not be built on it. The loader holds the store alone.
        QVERIFY(failureScreen(window));
        QVERIFY(!rootView(window));
        // Error 10 is SQLite's code for a failed read or write. It tells the fault in the to-do
        // query from the folder failure of the first open, whose message must not linger here.
        QVERIFY2(failureScreen(window)->error().contains(QLatin1String("SQLite error 10")),
                 qPrintable(failureScreen(window)->error()));
        QVERIFY(app.loader().container());
        QCOMPARE(app.loader().error(), std::nullopt);
        // 1 when the store opened at the first try, 2 when that try failed. The presses below must
        // leave it there.
        const int opens = journal.opens;
        QVERIFY(
            failureScreen(window)->grab().save(testOutputPath(QStringLiteral("entry-window-failed.png"))));

        pressTryAgain(); // the read still fails
        QVERIFY(failureScreen(window));
        // Destroying the fault lifts it, which is why it is held in an optional: the test goes on
        // after it.
        fault.reset();
        pressTryAgain();
        QVERIFY(rootView(window));
        QVERIFY(!window->findChild<StoreFailedView*>());
        QCOMPARE(app.loader().container(), journal.opening.container());
        QCOMPARE(app.loader().error(), std::nullopt);
        QCOMPARE(journal.opens, opens); // building again does not open the store again
    }

    // The space is built after the window's first frame: a read that fails then still ends on the
    // failure screen, and "Try again" brings the window back with its space.
    void failedReadWhileBuildingTheSpaceShowsTheFailureScreen()
    {
        Journal journal;
        QuorvelMacApp app(journal.opener());
        // Only Home reads the day records; the open reads only their largest key.
        std::optional<store::ScopedStatementFault> fault(
            std::in_place, QStringLiteral(R"(^SELECT (?!max\("_key"\)).*FROM "DayRecord")"));
        QMainWindow* window = openWindow(app);
        QVERIFY(rootView(window));
        // openWindow() returns as soon as the root view has replaced the boot sequence. The space
        // is not built yet, so the fault has not struck.
        QVERIFY(!rootView(window)->spaceContent());
        QTRY_VERIFY(failureScreen(window));
        // The root view that failed may still be waiting for its deletion; this carries it out, so
        // that the next check finds none.
        settle();
        QVERIFY(!window->findChild<MacRootView*>());
        QVERIFY2(failureScreen(window)->error().contains(QLatin1String("SQLite error 10")),
                 qPrintable(failureScreen(window)->error()));
        QVERIFY(app.loader().container());

        fault.reset();
        HUDButton* retry = failureScreen(window)->findChild<HUDButton*>();
        QTest::mouseClick(retry, Qt::LeftButton, {}, retry->bodyRect().center());
        settle();
        QVERIFY(rootView(window));
        // The space is again built later than the root view, so a check without a wait would come
        // too early.
        QTRY_VERIFY(rootView(window)->spaceContent());
        QCOMPARE(rootView(window)->spaceContent()->objectName(), QStringLiteral("commandCentre"));
        QVERIFY(!window->findChild<StoreFailedView*>());
    }

    void menuShortcutsSetTheSharedState_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Reads the one property that the shortcut sets. As a QVariant, with spaces turned into
        // int, flags and spaces fit in the same column.
        QTest::addColumn<StateRead>("read");
        QTest::addColumn<QVariant>("expected");
        // Kept as SIGNAL() text, which QSignalSpy takes as well, so that a row can name its
        // signal.
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("notifications");

        const int ctrl = Qt::ControlModifier;
        const auto space = [](const MacAppState& s) { return QVariant(int(s.space())); };
        QTest::newRow("settings") << int(Qt::Key_Comma) << ctrl << StateRead([](const MacAppState& s) {
            return QVariant(s.showSettings());
        }) << QVariant(true) << QByteArray(SIGNAL(showSettingsChanged()))
                                  << 1;
        QTest::newRow("ask") << int(Qt::Key_K) << ctrl
                             << StateRead([](const MacAppState& s) { return QVariant(s.showAsk()); })
                             << QVariant(true) << QByteArray(SIGNAL(showAskChanged())) << 1;
        QTest::newRow("talk") << int(Qt::Key_R) << int(ctrl | Qt::ShiftModifier)
                              << StateRead([](const MacAppState& s) { return QVariant(s.talking()); })
                              << QVariant(true) << QByteArray(SIGNAL(talkingChanged())) << 1;
        // Home is already shown: choosing it again tells nobody.
        QTest::newRow("home") << int(Qt::Key_1) << ctrl << StateRead(space) << QVariant(int(MacSpace::home))
                              << QByteArray(SIGNAL(spaceChanged())) << 0;
        QTest::newRow("journal") << int(Qt::Key_2) << ctrl << StateRead(space)
                                 << QVariant(int(MacSpace::journal)) << QByteArray(SIGNAL(spaceChanged()))
                                 << 1;
        QTest::newRow("to-do") << int(Qt::Key_3) << ctrl << StateRead(space) << QVariant(int(MacSpace::todo))
                               << QByteArray(SIGNAL(spaceChanged())) << 1;
        QTest::newRow("ideas") << int(Qt::Key_4) << ctrl << StateRead(space) << QVariant(int(MacSpace::ideas))
                               << QByteArray(SIGNAL(spaceChanged())) << 1;
        QTest::newRow("insights") << int(Qt::Key_5) << ctrl << StateRead(space)
                                  << QVariant(int(MacSpace::insights)) << QByteArray(SIGNAL(spaceChanged()))
                                  << 1;
    }

    void menuShortcutsSetTheSharedState()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(StateRead, read);
        QFETCH(QVariant, expected);
        QFETCH(QByteArray, signal);
        QFETCH(int, notifications);

        Journal journal;
        QuorvelMacApp app(journal.opener());
        // There is no wait for the loader here: the shortcuts act on the app's shared state, so
        // they must work whatever the window shows by then.
        QMainWindow* window = app.newWindow();
        QVERIFY(activate(window));
        // Set up before the first press, so `notifications` is the total for both presses and not
        // for each.
        QSignalSpy spy(&app.state(), signal.constData());

        // A second press finds the value already set and changes nothing.
        for (int press = 0; press < 2; ++press)
            QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(read(app.state()), expected);
        QCOMPARE(spy.count(), notifications);
    }

    void menusListTheCommands()
    {
        Journal journal;
        QuorvelMacApp app(journal.opener());
        QMainWindow* window = app.newWindow();
        // No event loop has run since newWindow(), so the menus are there before the store is
        // opened.
        const QList<QAction*> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(itemTexts(menus[0]->menu()),
                 QStringList({"New Window Ctrl+N", "---", "Settings… Ctrl+,", "---", "Quit Ctrl+Q"}));
        // The ampersand only marks the letter for keyboard access and is not part of the name.
        QCOMPARE(menus[1]->text().remove(QLatin1Char('&')), QStringLiteral("Journal"));
        QCOMPARE(itemTexts(menus[1]->menu()),
                 QStringList({"Ask your journal Ctrl+K", "Talk to Quorvel Ctrl+Shift+R", "---", "Home Ctrl+1",
                              "Journal Ctrl+2", "To-do Ctrl+3", "Ideas Ctrl+4", "Insights Ctrl+5"}));
    }

    void windowsShareOneLoaderStateAndStore()
    {
        Journal journal;
        journal.failFolders();
        QuorvelMacApp app(journal.opener());
        QMainWindow* first = openWindow(app);
        QVERIFY(activate(first));
        QTest::keyClick(first, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(app.windows().size(), 2);
        QMainWindow* second = followingLoader(app.windows().last());
        // The second window found the loader's failed answer and did not try again, so the count
        // is still 1.
        QCOMPARE(journal.opens, 1);
        QVERIFY(failureScreen(first) && failureScreen(second));

        // The menu works on the failure screen too, on the one state.
        QVERIFY(activate(second));
        QTest::keyClick(second, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(app.state().space(), MacSpace::journal);

        journal.mend();
        HUDButton* retry = failureScreen(second)->findChild<HUDButton*>();
        QTest::mouseClick(retry, Qt::LeftButton, {}, retry->bodyRect().center());
        settle();
        // One press in one window makes one more open, and both windows change to the root view,
        // because they follow the same loader.
        QCOMPARE(journal.opens, 2);
        QVERIFY(rootView(first) && rootView(second));

        QVERIFY(activate(first));
        QTest::keyClick(first, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(app.state().showAsk());
        // Still the space chosen in the second window, while the failure screen was up.
        QCOMPARE(app.state().space(), MacSpace::journal);

        // A window opened now shows the open store without opening it again.
        QMainWindow* third = openWindow(app);
        QVERIFY(rootView(third));
        QCOMPARE(journal.opens, 2);
    }

    void pairedWhenASessionIsStored_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("started");
        QTest::newRow("session stored") << true << false;
        QTest::newRow("no session") << false << false;
        // Started, the keychain is asked on another thread while the first window is built.
        QTest::newRow("session stored, started") << true << true;
        QTest::newRow("no session, started") << false << true;
    }

    void pairedWhenASessionIsStored()
    {
        QFETCH(bool, stored);
        QFETCH(bool, started);
        // A session good for one more day, or nullopt, which removes a stored one. Each row sets
        // this for itself, since a session saved by the row before would otherwise still be there.
        ServerSession::save(stored ? std::optional(ServerSession{QStringLiteral("access"),
                                                                 QDateTime::currentDateTimeUtc().addDays(1),
                                                                 QStringLiteral("refresh")})
                                   : std::nullopt);
        QCOMPARE(ServerSession::isStored(), stored);
        Journal journal;
        // Declared before the app, so that the folder is deleted only after the app is gone.
        QTemporaryDir lockFolder;
        QuorvelMacApp app(journal.opener(), lockFolder.path());
        // start() opens the first window by itself. In the rows without it there is no window at
        // all, and the state must still learn whether a session is stored.
        if (started) {
            QVERIFY(app.start());
            QVERIFY(rootView(followingLoader(app.windows().value(0))));
        }
        // The answer comes from another thread, soon after.
        QTRY_COMPARE(app.state().paired(), stored);
    }

    void slowKeychainNeverHoldsTheWindowUp_data()
    {
        QTest::addColumn<QString>(
            "answer"); // when the keychain answers: "within" or "after" the bound, "never"
        // The bound handed to setKeychainQuestion(). 60000 is far longer than the first row needs,
        // so its answer still counts; 100 is over before the other rows answer.
        QTest::addColumn<int>("boundMs");
        // False for the late answer too: the keychain says yes, but after the bound that no longer
        // changes the state.
        QTest::addColumn<bool>("paired");
        QTest::newRow("answers within the bound") << "within" << 60000 << true;
        QTest::newRow("answers after the bound") << "after" << 100 << false;
        QTest::newRow("never answers") << "never" << 100 << false;
    }

    void slowKeychainNeverHoldsTheWindowUp()
    {
        QFETCH(QString, answer);
        QFETCH(int, boundMs);
        QFETCH(bool, paired);
        // The keychain holds a session, but says so only when the test lets it.
        auto release = std::make_shared<std::promise<void>>();
        // A shared future can be copied into the question, so the thread that waits keeps its own
        // hold on the result and does not depend on this function's variables.
        std::shared_future<void> released = release->get_future().share();
        Journal journal;
        QTemporaryDir lockFolder;
        QuorvelMacApp app(journal.opener(), lockFolder.path());
        app.setKeychainQuestion(
            [released] {
                released.wait();
                return true;
            },
            std::chrono::milliseconds(boundMs));
        bool answered = false;
        const auto answerNow = [&] {
            // Lets the promise be set once only. The guard below calls this again after a row that
            // has already answered, and a second set_value() would throw.
            if (!std::exchange(answered, true))
                release->set_value();
        };
        // Answers on each way out, a failed check included, so that no thread is left waiting for
        // good. Declared after the app, the guard runs before the app is destroyed.
        const auto answerAtTheEnd = qScopeGuard(answerNow);

        QVERIFY(app.start());
        // The window is built and works, unpaired, while the keychain has not answered.
        QVERIFY(rootView(followingLoader(app.windows().value(0))));
        // The keychain cannot have answered yet, as only answerNow() lets it, so this holds in the
        // row that is paired later as well.
        QVERIFY(!app.state().paired());
        app.state().setSpace(MacSpace::todo);
        QCOMPARE(app.state().space(), MacSpace::todo);

        if (answer != u"within")
            QTest::qWait(boundMs + 200);
        if (answer != u"never")
            answerNow();
        if (paired)
            QTRY_VERIFY(app.state().paired());
        // Leaves time for a late answer to come through from its thread. Checked at once, the
        // state would still be unpaired and the row would pass without showing anything.
        QTest::qWait(200);
        QCOMPARE(app.state().paired(), paired);
    }
};

QTEST_MAIN(TestQuorvelMacApp)
#include "TestQuorvelMacApp.moc"
