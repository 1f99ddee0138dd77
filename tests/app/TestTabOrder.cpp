/*
 * Presses Tab repeatedly in the real root window, once per space, and compares two lists: the
 * controls found in the widget tree and the widgets where focus landed. Controls in the first but
 * not the second fail the test, and describe() names them. The window must be active and the
 * space's content present before the first key, because the application's focus widget depends on
 * the active window.
 */
#include "app/MacRootView.h"
#include "app/TopBar.h"
#include "screens/FilterChip.h"
#include "screens/TodoTableRow.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

// Lets a MacSpace travel in a QVariant, which the test data column and QFETCH rely on.
Q_DECLARE_METATYPE(MacSpace)

namespace {

QString describe(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* widget : widgets)
        names << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(':') +
                     widget->objectName();
    return names.join(QStringLiteral(", "));
}

} // namespace

// Tab through the spaces of the real root window, as a person without a mouse would.
class TestTabOrder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void tabReachesEveryControlOfTheSpace_data()
    {
        QTest::addColumn<MacSpace>("space");
        for (MacSpace space : MacSpaces::allCases())
            QTest::newRow(qPrintable(MacSpaces::rawValue(space))) << space;
    }

    // From the to-do space's add field (which once kept Tab to itself) or the top bar, Tab reaches
    // every button, field and box of the space and never leaves the window.
    void tabReachesEveryControlOfTheSpace()
    {
        QFETCH(MacSpace, space);
        RootWindowFixture fixture;
        RootContent::shared() = RootContent::standard();
        fixture.state.setSpace(space);
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        QTRY_VERIFY(root->spaceContent());
        QWidget* content = root->spaceContent();
        auto* field = content->findChild<QLineEdit*>(QStringLiteral("addField"));
        QWidget* start = field ? static_cast<QWidget*>(field) : root->topBar();
        start->setFocus(Qt::MouseFocusReason);

        QList<QWidget*> controls;
        for (QWidget* widget : content->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget);
            // The policy is tested as a bit mask: StrongFocus contains TabFocus and counts,
            // ClickFocus does not.
            if (control && widget->isVisible() && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus))
                controls.append(widget);
        }
        // An empty list would make the comparison below pass without proving anything, so only
        // insights may have no controls.
        QVERIFY(!controls.isEmpty() || space == MacSpace::insights);

        QList<QWidget*> reached;
        // The number of presses is fixed by the control count, with room for stops outside the
        // content: 10 controls give 3 * 18 = 54 presses, none give 24.
        for (int i = 0; i < 3 * (controls.size() + 8); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : root.get(),
                            Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            // Checked after each press, since focus that left the window would show up as null or
            // as a widget that is not inside root.
            QVERIFY(focused && root->isAncestorOf(focused));
            if (!reached.contains(focused))
                reached.append(focused);
        }
        QList<QWidget*> missed;
        for (QWidget* control : controls) {
            if (!reached.contains(control))
                missed.append(control);
        }
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("never reached: ") + describe(missed)));
        // Names two kinds of widget outright, so the to-do space fails if no filter chip or row
        // checkbox was reached, even when neither was collected above.
        if (space == MacSpace::todo) {
            QVERIFY(std::any_of(reached.begin(), reached.end(),
                                [](QWidget* w) { return qobject_cast<FilterChip*>(w) != nullptr; }));
            QVERIFY(std::any_of(reached.begin(), reached.end(), [](QWidget* w) {
                auto* row = qobject_cast<TodoTableRow*>(w->parentWidget());
                return row && row->checkbox() == w;
            }));
        }

        // Shift+Tab walks the same way back.
        QWidget* here = QApplication::focusWidget();
        // Starts wherever the loop stopped. Backtab is the key Qt delivers for Shift+Tab, and it
        // goes to the newly focused widget, not to `here`.
        QTest::keyClick(here, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), here);
    }
};

QTEST_MAIN(TestTabOrder)
#include "TestTabOrder.moc"
