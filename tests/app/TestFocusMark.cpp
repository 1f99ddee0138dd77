#include "app/TopBar.h"
#include "kit/FocusRing.h"
#include "kit/ReadingOrder.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/app/ShownViews.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

namespace {

QString nameOf(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(':') + widget->objectName();
}

// What a person clicks or types in: each of these that takes the keyboard must be reachable by Tab.
bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// `widget`'s rectangle in `scope`'s coordinates.
QRect placeIn(const QWidget* widget, const QWidget* scope)
{
    return QRect(widget->mapTo(scope, QPoint()), widget->size());
}

// Whether Tab went from `a` back up or to the left, against the way a person reads.
bool goesBack(const QRect& a, const QRect& b)
{
    const bool sameRow = a.top() <= b.bottom() && b.top() <= a.bottom();
    return sameRow ? b.left() < a.left() : b.top() < a.top();
}

} // namespace

// Tab through every space and sheet of the real root window: it reaches every control, in the order a
// person reads, and the control that has the keyboard is marked on screen.
class TestFocusMark : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        qputenv("QUORVEL_REDUCE_MOTION", "1");
    }

    void tabMarksEveryControlInReadingOrder_data()
    {
        QTest::addColumn<Shown>("shown");
        for (const auto& [name, shown] : ShownViews::all())
            QTest::newRow(name) << shown;
    }

    void tabMarksEveryControlInReadingOrder()
    {
        QFETCH(Shown, shown);
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        QWidget* opened = ShownViews::open(shown, fixture, *root);
        QVERIFY(opened && opened->isVisible());
        QTest::qWait(50);
        // A space is reached from the window's own controls; a sheet keeps the keyboard to itself.
        const bool sheet = qobject_cast<SheetLayer*>(opened) != nullptr;
        QWidget* scope = sheet ? opened : root.get();
        if (!sheet)
            root->topBar()->setFocus(Qt::OtherFocusReason);
        FocusRing* ring = root->focusRing();
        QVERIFY(ring);

        QList<QWidget*> controls;
        for (QWidget* widget : opened->findChildren<QWidget*>()) {
            if (isControl(widget) && widget->isVisibleTo(scope) && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus))
                controls.append(widget);
        }

        // Round until a control comes again: from its first time on, that is the cycle.
        QList<QWidget*> seen;
        QList<QWidget*> cycle;
        for (int i = 0; i < 400 && cycle.isEmpty(); ++i) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from ? from : scope, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(focused && (focused == scope || scope->isAncestorOf(focused)),
                     qPrintable(QStringLiteral("Tab left for ") +
                                (focused ? nameOf(focused) : QStringLiteral("nothing"))));
            if (const qsizetype at = seen.indexOf(focused); at >= 0)
                cycle = seen.mid(at);
            seen.append(focused);

            // The mark: the ring shows around the control (as much of it as is in view) and paints.
            if (focused == scope || !ReadingOrder::focusables(focused).isEmpty())
                continue;
            QCOMPARE(ring->target(), focused);
            QVERIFY2(ring->isVisible(), qPrintable(nameOf(focused)));
            const QRect around(
                focused->mapTo(ring->parentWidget(), FocusRing::ringAround(*focused).topLeft()),
                FocusRing::ringAround(*focused).size());
            QVERIFY2(around.contains(ring->geometry()) && ring->geometry().width() > 4 &&
                         ring->geometry().height() > 4,
                     qPrintable(nameOf(focused)));
            const QImage marked = ring->parentWidget()->grab(ring->geometry()).toImage();
            ring->hide();
            const QImage unmarked = ring->parentWidget()->grab(ring->geometry()).toImage();
            ring->show();
            QVERIFY2(marked != unmarked, qPrintable(nameOf(focused) + QStringLiteral(" shows no mark")));
        }
        QVERIFY(!cycle.isEmpty());

        QStringList missed;
        for (QWidget* control : controls) {
            if (!cycle.contains(control))
                missed << nameOf(control);
        }
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("never reached: ") + missed.join(", ")));

        // Reading order: each group's controls one after another, and within a group left to right,
        // top to bottom; going round from the last control to the first is the one step back.
        int back = 0;
        for (qsizetype i = 0; i < cycle.size(); ++i) {
            QWidget* a = cycle[i];
            QWidget* b = cycle[(i + 1) % cycle.size()];
            if (a->parentWidget() == b->parentWidget() && goesBack(placeIn(a, scope), placeIn(b, scope)))
                ++back;
        }
        QVERIFY2(back <= 1, qPrintable(QStringLiteral("%1 steps go back").arg(back)));
        QSet<QWidget*> groups;
        for (QWidget* control : cycle) {
            for (QWidget* w = control->parentWidget(); w && w != scope; w = w->parentWidget())
                groups.insert(w);
        }
        for (QWidget* group : groups) {
            int entered = 0;
            for (qsizetype i = 0; i < cycle.size(); ++i) {
                const bool in = group->isAncestorOf(cycle[i]);
                const bool before = group->isAncestorOf(cycle[(i + cycle.size() - 1) % cycle.size()]);
                entered += in && !before ? 1 : 0;
            }
            QVERIFY2(entered <= 1,
                     qPrintable(nameOf(group) + QStringLiteral(" is entered %1 times").arg(entered)));
        }
    }

    // Switching spaces deletes the old one with the marked control in it: the mark goes with it
    // instead of staying drawn over the new space.
    void markLeavesWithItsSpace()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        QWidget* ideas = ShownViews::open(Shown::Ideas, fixture, *root);
        QVERIFY(ideas);
        QAbstractButton* chip = nullptr;
        for (auto* button : ideas->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(root.get()) && (button->focusPolicy() & Qt::TabFocus) &&
                ReadingOrder::focusables(button).isEmpty()) {
                chip = button;
                break;
            }
        }
        QVERIFY(chip);
        chip->setFocus(Qt::TabFocusReason);
        FocusRing* ring = root->focusRing();
        QCOMPARE(ring->target(), chip);
        QVERIFY(ring->isVisible());

        QVERIFY(ShownViews::open(Shown::Todo, fixture, *root));
        QWidget* focused = QApplication::focusWidget();
        if (ring->isVisible()) {
            QVERIFY(focused && ring->target() == focused);
            QVERIFY(QRect(focused->mapTo(ring->parentWidget(), QPoint()), focused->size())
                        .intersects(ring->geometry()));
        }
    }

    // A click moves the keyboard without a mark (the person sees where they clicked); the next Tab
    // marks again.
    void clickHidesTheMarkUntilTheKeyboardMoves()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        QWidget* opened = ShownViews::open(Shown::NewIdea, fixture, *root);
        QVERIFY(opened);
        auto* field = opened->findChild<QLineEdit*>();
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(!root->focusRing()->isVisible());
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(root->focusRing()->isVisible());
        QCOMPARE(root->focusRing()->target(), QApplication::focusWidget());
    }
};

QTEST_MAIN(TestFocusMark)
#include "TestFocusMark.moc"
