#include "app/MacRootView.h"
#include "kit/SheetLayer.h"
#include "model/Entry.h"
#include "platform/tasks/Task.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QtTest>

namespace {

// The widget that has the keyboard, or the window when nothing inside it does.
QWidget* keyboardTarget(QWidget* window)
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused : window;
}

bool holdsFocus(const QWidget* layer)
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == layer || layer->isAncestorOf(focused));
}

} // namespace

// Sheets over sheets in the real root window, driven by keys: closing the upper one gives the keyboard
// back to the one beneath, so Escape goes on closing them one by one.
class TestSheetFocus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void cleanup() { m_fixture.reset(); }

    void escapeClosesSheetsOneByOne_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("settings over dig in") << "digInThenSettings";
        QTest::newRow("pairing over settings") << "settingsThenPairing";
        QTest::newRow("settings over the talk overlay") << "talkThenSettings";
    }

    void escapeClosesSheetsOneByOne()
    {
        QFETCH(QString, path);
        m_fixture = std::make_unique<RootWindowFixture>();
        RootContent::shared() = RootContent::standard();
        MacAppState& state = m_fixture->state;
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));

        // The lower layer, then the upper one opened from it.
        QWidget* lower = nullptr;
        const auto lowerOpen = [&] {
            if (path == QLatin1String("digInThenSettings"))
                return state.digInEntryID().has_value();
            if (path == QLatin1String("settingsThenPairing"))
                return state.showSettings();
            return state.talking();
        };
        if (path == QLatin1String("digInThenSettings")) {
            state.setDigInEntryID(m_fixture->context().fetch<Entry>().value(0)->id());
            lower = root->digInSheet();
        } else if (path == QLatin1String("settingsThenPairing")) {
            state.setShowSettings(true);
            lower = root->sheet(RootSheet::settings);
        } else {
            state.setTalking(true);
            lower = root->talkOverlay();
        }
        QVERIFY(lower->isVisible());
        QTRY_VERIFY(holdsFocus(lower));

        QWidget* upper = nullptr;
        if (path == QLatin1String("settingsThenPairing")) {
            auto* pair = lower->findChild<QAbstractButton*>(QStringLiteral("pairButton"));
            QVERIFY(pair && pair->isVisible());
            QTest::mouseClick(pair, Qt::LeftButton);
            for (SheetLayer* layer : root->findChildren<SheetLayer*>()) {
                if (layer->isVisible() && root->children().indexOf(layer) > root->children().indexOf(lower))
                    upper = layer;
            }
        } else {
            state.setShowSettings(true);
            upper = root->sheet(RootSheet::settings);
        }
        QVERIFY(upper && upper->isVisible());
        QTRY_VERIFY(holdsFocus(upper));

        QTest::keyClick(keyboardTarget(root.get()), Qt::Key_Escape);
        QTRY_VERIFY(!upper->isVisible());
        QVERIFY(lowerOpen());
        QTRY_VERIFY2(holdsFocus(lower), qPrintable(QStringLiteral("focus is on %1")
                                                       .arg(QApplication::focusWidget()
                                                                ? QApplication::focusWidget()->objectName()
                                                                : QStringLiteral("nothing"))));

        QTest::keyClick(keyboardTarget(root.get()), Qt::Key_Escape);
        QVERIFY(!lowerOpen());
        QTRY_VERIFY(!lower->isVisible());
        // The window beneath has the keyboard again.
        QTRY_VERIFY(QApplication::focusWidget() == nullptr ||
                    root->isAncestorOf(QApplication::focusWidget()));
    }

    // The phone claims the code while the pairing sheet is up: the sheet's Cancel gives way to Done and
    // the settings sheet's Pair button to Unpair, both under the keyboard. Escape still closes what is
    // open, one sheet at a time, and Tab still moves within the sheet.
    void keysKeepWorkingAfterPairing()
    {
        AssistantTestEnvironment environment;
        environment.server().setDefault("/me", FakeServer::meReply("admin"));
        environment.server().claimPairing();
        m_fixture = std::make_unique<RootWindowFixture>();
        MacAppState& state = m_fixture->state;
        // As the program shows it: the root view inside a main window with its menus, so that the
        // pairing sheet, a layer on the whole window, is no sibling of the settings sheet.
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"));
        auto* root = new MacRootView(m_fixture->context(), state);
        window.setCentralWidget(root);
        window.resize(RootWindowFixture::kWindowSize);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return root->booted() && !root->bootSequence(); }, 30000));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        state.setShowSettings(true);
        QWidget* settings = root->sheet(RootSheet::settings);
        QTRY_VERIFY(holdsFocus(settings));
        auto* pair = settings->findChild<QAbstractButton*>(QStringLiteral("pairButton"));
        QVERIFY(pair && pair->isVisible());
        pair->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pair, Qt::Key_Space);
        SheetLayer* pairing = nullptr;
        for (SheetLayer* layer : window.findChildren<SheetLayer*>()) {
            if (layer->isVisible() && layer != settings)
                pairing = layer;
        }
        QVERIFY(pairing);
        QTRY_VERIFY(holdsFocus(pairing));

        QTRY_VERIFY_WITH_TIMEOUT(state.paired(), 15000);
        auto* done = pairing->findChild<QAbstractButton*>(QStringLiteral("doneButton"));
        QTRY_VERIFY(done && done->isVisible());
        // Cancel, which had the keyboard, gave way to Done.
        QCOMPARE(QApplication::focusWidget(), done);
        QTest::keyClick(keyboardTarget(&window), Qt::Key_Tab);
        QVERIFY(holdsFocus(pairing));

        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_VERIFY(!pairing->isVisible());
        QVERIFY(!pair->isVisible());
        QTRY_VERIFY2(holdsFocus(settings), qPrintable(QStringLiteral("focus is on %1")
                                                          .arg(QApplication::focusWidget()
                                                                   ? QApplication::focusWidget()->objectName()
                                                                   : QStringLiteral("nothing"))));
        QVERIFY(QApplication::focusWidget()->isVisible());
        QTest::keyClick(keyboardTarget(&window), Qt::Key_Tab);
        QVERIFY(holdsFocus(settings));
        QTest::keyClick(keyboardTarget(&window), Qt::Key_Escape);
        QVERIFY(!state.showSettings());
        QTRY_VERIFY(!settings->isVisible());
        m_fixture.reset();
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
    }

private:
    std::unique_ptr<RootWindowFixture> m_fixture;
};

QTEST_MAIN(TestSheetFocus)
#include "TestSheetFocus.moc"
