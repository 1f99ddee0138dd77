#include "app/TalkLayer.h"
#include "kit/HUDBackground.h"
#include "kit/HoloCore.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QtTest>

namespace {

class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

class TestTalkLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        enterTestMode();
        qunsetenv("QUORVEL_REDUCE_MOTION");
    }

    // The overlay hides the whole window: while it is up, nothing beneath repaints, neither with the
    // frames of the overlay's own core nor with those of a core beneath, which draws none; once it
    // has gone, the core beneath moves again.
    void windowBeneathRestsWhileShown()
    {
        QWidget window;
        window.resize(500, 400);
        auto* beneath = new HUDBackground(&window);
        beneath->setGeometry(window.rect());
        auto* coreBeneath = new HoloCore(0.4, beneath);
        coreBeneath->setGeometry(50, 50, 300, 300);
        auto* layer = new TalkLayer([] {}, &window);
        layer->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        PaintCount framesBeneath(coreBeneath);
        QTRY_VERIFY(framesBeneath.count > 3);

        // As the overlay has it: the core in a plain holder, a control drawn over its middle.
        auto* content = new HUDBackground;
        auto* holder = new QWidget(content);
        holder->setGeometry(100, 50, 300, 300);
        auto* overlayCore = new HoloCore(0, holder);
        overlayCore->setDrawsBackdrop(true);
        overlayCore->setGeometry(holder->rect());
        auto* control = new QLabel(QStringLiteral("REC"), holder);
        control->setGeometry(120, 120, 60, 60);
        layer->fadeIn(content);
        QTRY_VERIFY(!layer->isFading());
        QTRY_VERIFY(overlayCore->testAttribute(Qt::WA_OpaquePaintEvent));
        QTest::qWait(100);

        PaintCount backdropPaints(beneath);
        PaintCount overlayFrames(overlayCore);
        framesBeneath.count = 0;
        QTest::qWait(400);
        QVERIFY(overlayFrames.count > 3);
        QCOMPARE(backdropPaints.count, 0);
        QCOMPARE(framesBeneath.count, 0);

        bool closed = false;
        layer->fadeOut([&closed] { closed = true; });
        QTRY_VERIFY(closed);
        framesBeneath.count = 0;
        QTRY_VERIFY(framesBeneath.count > 3);
    }
};

QTEST_MAIN(TestTalkLayer)
#include "TestTalkLayer.moc"
