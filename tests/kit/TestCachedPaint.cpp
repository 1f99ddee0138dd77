#include "kit/CachedPaint.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QtTest>

namespace {

// A glowing figure's stand-in: counts its paints and draws what it is told.
class Figure : public QWidget {
public:
    using QWidget::QWidget;
    QColor color = Qt::cyan;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.drawEllipse(rect().adjusted(4, 4, -4, -4));
    }
};

} // namespace

class TestCachedPaint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // Repainted over and over (as over an animation), the widget shows its picture and is not painted
    // again until what it shows, or its size, changes.
    void showsThePictureUntilTheWidgetChanges()
    {
        QWidget window;
        window.resize(200, 200);
        auto* figure = new Figure(&window);
        figure->setGeometry(20, 20, 120, 80);
        CachedPaint* picture = CachedPaint::install(figure);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(picture->holdsPicture());
        const QImage painted = window.grab().toImage();

        const int paints = figure->paints;
        for (int frame = 0; frame < 5; ++frame)
            figure->repaint();
        QCOMPARE(figure->paints, paints);
        QCOMPARE(window.grab().toImage(), painted);

        figure->color = Qt::red;
        picture->invalidate();
        QTRY_VERIFY(picture->holdsPicture());
        QVERIFY(figure->paints > paints);
        QVERIFY(window.grab().toImage() != painted);

        const int beforeResize = figure->paints;
        figure->resize(140, 90);
        figure->repaint();
        QVERIFY(figure->paints > beforeResize);
        QTRY_VERIFY(picture->holdsPicture());
        const int afterResize = figure->paints;
        figure->repaint();
        QCOMPARE(figure->paints, afterResize);
    }
};

QTEST_MAIN(TestCachedPaint)
#include "TestCachedPaint.moc"
