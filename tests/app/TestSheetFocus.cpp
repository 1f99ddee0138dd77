#include "app/MacRootView.h"
#include "kit/SheetLayer.h"
#include "model/Entry.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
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

private:
    std::unique_ptr<RootWindowFixture> m_fixture;
};

QTEST_MAIN(TestSheetFocus)
#include "TestSheetFocus.moc"
