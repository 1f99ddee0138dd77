/*
 * Holds strokeLinesOfLight to QPainter's own result: each data row gives lines, a pen width, a
 * device ratio and a colour, and the test adds those lines to two equal pictures, once with
 * drawLine and once with strokeLinesOfLight. Both painters get the same antialiasing and Plus
 * mode, so the pictures may differ only by rounding. The pictures must start equal and end with
 * pixels of their own, or the comparison would prove nothing.
 */
#include "kit/LinesOfLight.h"
#include "tests/support/Pictures.h"

#include <QPainter>
#include <QtTest>

class TestLinesOfLight : public QObject {
    Q_OBJECT

private slots:
    // The same light as the painter adds for each line stroked on its own in Plus mode.
    void addsWhatThePainterAdds_data()
    {
        // A row's values must have exactly the types of these columns, which is why the rows write
        // 1.0, qreal(1) and QColor(Qt::white) and not 1 or Qt::white.
        QTest::addColumn<QList<QLineF>>("lines");
        QTest::addColumn<double>("width");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QColor>("color");
        const QColor cyan = QColor::fromRgbF(0.25f, 0.88f, 1.0f, 0.4f);
        QList<QLineF> fan;
        // 47 steps of 0.131 make 6.157 radians, just short of a full turn, so no direction comes
        // twice. With a length of 27.4 the tips stay between 4.3 and 59.7.
        for (int i = 0; i < 48; ++i) {
            const double angle = i * 0.131;
            fan.append(QLineF(QPointF(32.3, 31.7),
                              QPointF(32.3, 31.7) + QPointF(std::cos(angle), std::sin(angle)) * 27.4));
        }
        QTest::newRow("every direction, width 1") << fan << 1.0 << qreal(1) << cyan;
        QTest::newRow("every direction, thinner") << fan << 0.8 << qreal(1) << QColor(64, 224, 255, 23);
        QTest::newRow("thinner at a larger ratio") << fan << 0.4 << qreal(2) << cyan;
        QTest::newRow("full light saturates") << fan << 1.0 << qreal(1) << QColor(Qt::white);
        QTest::newRow("within one pixel")
            << QList<QLineF>{{10.2, 10.3, 10.9, 10.6}, {20.5, 20.1, 20.6, 20.9}} << 1.0 << qreal(1) << cyan;
        // A line of width 1 at y 5 covers half of rows 4 and 5, one at x 5.5 fills column 5
        // exactly, and one at y 40.75 gives three quarters to row 40 and a quarter to row 41.
        QTest::newRow("along the axes")
            << QList<QLineF>{{3, 5, 60, 5}, {5.5, 2, 5.5, 61}, {60.25, 40.75, 2.25, 40.75}} << 1.0 << qreal(1)
            << cyan;
        QTest::newRow("reaching out of the picture")
            << QList<QLineF>{{-10, -4, 20, 30}, {50, 50, 90, 70}, {-500, 12, 800, 13}} << 1.0 << qreal(1)
            << cyan;
        QTest::newRow("nothing for a point") << QList<QLineF>{{7, 7, 7, 7}} << 1.0 << qreal(1) << cyan;
        QTest::newRow("wide, every direction") << fan << 5.0 << qreal(1) << cyan;
        QTest::newRow("a little wider than a pixel") << fan << 1.4 << qreal(1) << QColor(64, 224, 255, 23);
        QTest::newRow("wide at a larger ratio") << fan << 0.8 << qreal(2) << cyan;
        QTest::newRow("wide, full light saturates") << fan << 3.0 << qreal(2) << QColor(Qt::white);
        QList<QLineF> short_;
        // 40 is the first number both 8 and 5 divide, so each of the eight columns meets each
        // length from 0.3 to 4.3 once.
        for (int i = 0; i < 40; ++i) {
            const double angle = i * 0.157 + 0.01;
            const QPointF from(8.37 + (i % 8) * 6.1, 9.71 + (i / 8) * 9.3);
            short_.append(QLineF(from, from + QPointF(std::cos(angle), std::sin(angle)) * (0.3 + i % 5)));
        }
        QTest::newRow("wide and short") << short_ << 1.5 << qreal(2) << cyan;
        QTest::newRow("wide, nearly level or upright")
            << QList<QLineF>{{3, 5, 60, 5.004}, {5.5, 2, 5.51, 61}, {60.25, 40.75, 2.25, 40.76}} << 2.0
            << qreal(2) << cyan;
        // Each side turns at a corner on a row's top or bottom, where it follows one edge up to the
        // row and the other from it.
        QTest::newRow("wide, corners on whole pixels")
            << QList<QLineF>{{14, 10, 20, 18}, {50, 10, 44, 18}, {10, 40, 18, 34}, {50, 52, 42, 46}} << 10.0
            << qreal(1) << cyan;
        QTest::newRow("wide, reaching out of the picture")
            << QList<QLineF>{{-10, -4, 20, 30}, {50, 50, 90, 70}, {-500, 12, 800, 13}} << 5.0 << qreal(1)
            << cyan;
    }

    void addsWhatThePainterAdds()
    {
        QFETCH(QList<QLineF>, lines);
        QFETCH(double, width);
        QFETCH(qreal, ratio);
        QFETCH(QColor, color);
        QImage painted = litPicture(QSize(64, 64), ratio);
        QImage added = painted;
        {
            QPainter painter(&painted);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            for (const QLineF& line : lines)
                painter.drawLine(line);
        }
        {
            QPainter painter(&added);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            strokeLinesOfLight(painter, added, lines.data(), int(lines.size()), color, width);
        }
        // A QImage copy shares its pixels until one side is written. Were they still shared here,
        // the difference below would be 0 whatever had been drawn.
        QVERIFY(added.constBits() != painted.constBits());
        // Within the rounding of the blend.
        QVERIFY2(largestChannelDifference(painted, added) <= 2,
                 qPrintable(QString::number(largestChannelDifference(painted, added))));
    }
};

QTEST_MAIN(TestLinesOfLight)
#include "TestLinesOfLight.moc"
