#include "kit/FilledLight.h"
#include "tests/support/Pictures.h"

#include <QPainter>
#include <QtTest>
#include <cmath>

namespace {

// A band of a ring from `from` to `to` radians, its outer arc one way and its inner arc back.
QList<QPointF> band(const QPointF& centre, double radius, double width, double from, double to)
{
    QList<QPointF> outer, inner;
    for (int step = 0; step <= 12; ++step) {
        const double angle = from + (to - from) * step / 12;
        const QPointF direction(std::cos(angle), std::sin(angle));
        outer.append(centre + direction * (radius + width / 2));
        inner.prepend(centre + direction * (radius - width / 2));
    }
    return outer + inner;
}

} // namespace

class TestFilledLight : public QObject {
    Q_OBJECT

private slots:
    // The same light as the painter adds filling the polygon in Plus mode.
    void addsWhatThePainterAdds_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QColor>("color");
        const QColor cyan = QColor::fromRgbF(0.25f, 0.88f, 1.0f, 0.35f);
        QTest::newRow("a band of a ring") << band({32.3, 31.7}, 22.6, 9, 0.3, 0.62) << qreal(1) << cyan;
        QTest::newRow("a thin band at a larger ratio")
            << band({32.3, 31.7}, 20.1, 4, 2.1, 2.43) << qreal(2) << QColor(Qt::cyan);
        QTest::newRow("its other way round") << band({32.3, 31.7}, 22.6, 9, 4.0, 3.7) << qreal(2) << cyan;
        // Summed along it row by row, the edge from the left corner ends a rounding short of the first
        // column the polygon reaches.
        QTest::newRow("an edge ending on the first column")
            << QList<QPointF>{{3.0, 7.734375}, {14.625, 17.609375}, {27.21875, 7.015625}} << qreal(1) << cyan;
        QTest::newRow("a sliver within a pixel")
            << QList<QPointF>{{10.2, 10.3}, {10.9, 10.6}, {10.4, 10.8}} << qreal(1) << cyan;
        QTest::newRow("crossing itself, both windings filled")
            << QList<QPointF>{{5.1, 30}, {58.7, 12.2}, {50.3, 55.9}, {14.4, 8.6}, {40.2, 60.1}} << qreal(1)
            << QColor(Qt::white);
        QTest::newRow("reaching out of the picture")
            << QList<QPointF>{{-10, -4}, {20, 30}, {2, 40}} << qreal(1) << cyan;
    }

    void addsWhatThePainterAdds()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(qreal, ratio);
        QFETCH(QColor, color);
        QImage painted = litPicture(QSize(64, 64), ratio);
        QImage added = painted;
        for (QImage* image : {&painted, &added}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            if (image == &added) {
                fillLight(painter, added, points.data(), int(points.size()), color);
                continue;
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(points.data(), int(points.size()), Qt::WindingFill);
        }
        QVERIFY(added.constBits() != painted.constBits());
        // Within the rounding of the blend.
        QVERIFY2(largestChannelDifference(painted, added) <= 2,
                 qPrintable(QString::number(largestChannelDifference(painted, added))));
    }
};

QTEST_MAIN(TestFilledLight)
#include "TestFilledLight.moc"
