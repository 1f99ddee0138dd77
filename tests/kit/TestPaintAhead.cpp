#include "kit/PaintAhead.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QPointer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Notes each of its paints in a shared log, by name.
class Logged : public QWidget {
public:
    Logged(const QString& name, QStringList& log, QWidget* parent) : QWidget(parent), m_log(log)
    {
        setObjectName(name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        m_log.append(objectName());
        QPainter(this).fillRect(rect(), QColor(40, 80, 120));
    }

private:
    QStringList& m_log;
};

// A window with a panel of two rows (one hidden) under an opaque overlay with a child of its own.
struct Covered {
    QStringList log;
    QWidget window;
    Logged* panel = new Logged(QStringLiteral("panel"), log, &window);
    Logged* first = new Logged(QStringLiteral("first"), log, panel);
    Logged* hidden = new Logged(QStringLiteral("hidden"), log, panel);
    Logged* overlay = new Logged(QStringLiteral("overlay"), log, &window);
    Logged* overlayChild = new Logged(QStringLiteral("overlayChild"), log, overlay);

    Covered()
    {
        window.resize(300, 200);
        panel->setGeometry(0, 0, 300, 200);
        first->setGeometry(10, 10, 100, 40);
        hidden->setGeometry(10, 60, 100, 40);
        hidden->hide();
        overlay->setGeometry(0, 0, 300, 200);
        overlay->setAttribute(Qt::WA_OpaquePaintEvent);
        overlayChild->setGeometry(20, 20, 50, 50);
    }
};

} // namespace

class TestPaintAhead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // Every widget shown under the overlay paints once, parents before children and in stacking order,
    // also one shown only a turn after the start; the overlay, what it holds and hidden widgets do not;
    // the screen shows the same; then it is gone.
    void paintsEachCoveredWidgetOnceAndLeavesTheScreenAlone_data()
    {
        QTest::addColumn<int>("budgetMs");
        QTest::newRow("one a step") << 0;
        QTest::newRow("all in one step") << 1000;
    }
    void paintsEachCoveredWidgetOnceAndLeavesTheScreenAlone()
    {
        QFETCH(int, budgetMs);
        Covered covered;
        covered.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&covered.window));
        const QImage shown = covered.window.grab().toImage();
        // Added to a shown panel, a widget shows a turn later.
        auto* late = new Logged(QStringLiteral("late"), covered.log, covered.panel);
        late->setGeometry(10, 110, 100, 40);
        late->show();
        QTest::qWait(50);
        covered.log.clear();

        QPointer<PaintAhead> ahead =
            PaintAhead::start(&covered.window, covered.overlay, 5ms, std::chrono::milliseconds(budgetMs));
        QCOMPARE(covered.log, QStringList());
        QTRY_VERIFY(ahead.isNull());

        QCOMPARE(covered.log, (QStringList{"panel", "first", "late"}));
        QCOMPARE(covered.window.grab().toImage(), shown);
    }

    // A widget deleted or hidden before its turn is passed over, and painting stops with its root.
    void passesOverWidgetsGoneOrHiddenSince()
    {
        Covered covered;
        covered.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&covered.window));
        QTest::qWait(50);
        covered.log.clear();

        QPointer<PaintAhead> ahead = PaintAhead::start(&covered.window, covered.overlay, 200ms, 0ms);
        // The first step collects and paints the window (which logs nothing) only.
        QTRY_VERIFY(ahead && ahead->remaining() > 0 && ahead->remaining() < 3);
        delete covered.first;
        QTRY_VERIFY(ahead.isNull());
        // The deleted row's place shows the overlay again on screen: only what lies beneath counts here.
        covered.log.removeAll(QStringLiteral("overlay"));
        covered.log.removeAll(QStringLiteral("overlayChild"));
        QCOMPARE(covered.log, QStringList{"panel"});

        auto* window = new QWidget;
        window->resize(100, 100);
        new Logged(QStringLiteral("orphan"), covered.log, window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        ahead = PaintAhead::start(window, nullptr, 5ms, 0ms);
        delete window;
        QVERIFY(ahead.isNull());
    }
};

QTEST_MAIN(TestPaintAhead)
#include "TestPaintAhead.moc"
