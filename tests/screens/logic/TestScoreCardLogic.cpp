/*
 * Turns short lists of scores into the texts, marker colour and line points of a score card, and
 * checks them against tables of worked rows. Qt Test runs each slot once per row of the `_data`
 * function that bears its name. The values go through cardSummary first, and the one summary then
 * feeds both averageText and changeMarker. The sparkline takes a separate path, straight from the
 * values and a drawing size to a list of points.
 */
#include "screens/logic/ScoreCard.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <limits>

Q_DECLARE_METATYPE(ScoreDimension)

// What a score card says of a dimension's values: its average, the change of the latest week and
// where the sparkline runs.
class TestScoreCardLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void summaryAndMarker_data()
    {
        QTest::addColumn<ScoreDimension>("dimension");
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("marker"); // empty for none
        QTest::addColumn<bool>("accent");
        // Round brackets matter: this is eight items of 4, where braces would make the two-item
        // list 8, 4.
        const QList<qint64> eightFours(8, 4);
        // Lists run oldest first. The last seven values are the latest week and the 6 is all that
        // came earlier, so the change is 3 - 6 = -3.0 and the average is 27 / 8 = 3.375, shown as
        // 3.4.
        const QList<qint64> fallToThree{6, 3, 3, 3, 3, 3, 3, 3};
        QTest::newRow("no values") << ScoreDimension::Energy << QList<qint64>{} << "\u2013"
                                   << "" << false;
        QTest::newRow("one value") << ScoreDimension::Energy << QList<qint64>{7} << "7.0"
                                   << "" << false;
        // Seven values fill the latest week and leave nothing earlier to compare with, so there is
        // an average, 28 / 7, but no marker.
        QTest::newRow("seven values") << ScoreDimension::Energy << QList<qint64>{1, 2, 3, 4, 5, 6, 7} << "4.0"
                                      << "" << false;
        // An eighth value is enough for a marker. No change at all counts as a rise of 0.0, so the
        // arrow points up.
        QTest::newRow("eight fours, energy") << ScoreDimension::Energy << eightFours << "4.0"
                                             << "\u25B2 0.0" << false;
        // Same values as the row before, but a rise in stress takes the accent colour where a rise
        // in energy takes cyan.
        QTest::newRow("eight fours, stress") << ScoreDimension::Stress << eightFours << "4.0"
                                             << "\u25B2 0.0" << true;
        QTest::newRow("stress falls") << ScoreDimension::Stress << fallToThree << "3.4"
                                      << "\u25BC 3.0" << false;
        QTest::newRow("happiness falls") << ScoreDimension::Happiness << fallToThree << "3.4"
                                         << "\u25BC 3.0" << true;
        // Latest week 3 against earlier 4 and 5: mean 4.5, so a fall of 1.5.
        QTest::newRow("nine, the first two are earlier")
            << ScoreDimension::Clarity << QList<qint64>{4, 5, 3, 3, 3, 3, 3, 3, 3} << "3.3"
            << "\u25BC 1.5" << true;
        // A fall too small to show still points down: 5 against 6 and 24 fives is -0.04.
        QList<qint64> tinyFall(32, 5);
        tinyFall[0] = 6;
        // The arrow follows the sign of the exact change, here 5 - 126 / 25, and only the text is
        // rounded to one decimal.
        QTest::newRow("a tiny fall") << ScoreDimension::Energy << tinyFall << "5.0"
                                     << "\u25BC 0.0" << true;
        // Values off the scale count as no values: no nonsense average, no overflowing sum.
        const qint64 top = std::numeric_limits<qint64>::max();
        QTest::newRow("only values off the scale")
            << ScoreDimension::Energy << QList<qint64>{top, top, -1, 11} << "\u2013"
            << "" << false;
        // Dropping the off-scale values leaves 6 and seven 3s. The week must be cut after that:
        // the last seven raw items would leave 6, 3 and 3 as the earlier ones, with a mean of 4
        // and a fall of only 1.0.
        QTest::newRow("off-scale values left out of average and change")
            << ScoreDimension::Stress
            << QList<qint64>{6, top, 3, 3, 1000000000, 3, 3, 3, std::numeric_limits<qint64>::min(), 3, 3}
            << "3.4"
            << "\u25BC 3.0" << false;
    }

    void summaryAndMarker()
    {
        QFETCH(ScoreDimension, dimension);
        QFETCH(QList<qint64>, values);
        QFETCH(QString, average);
        QFETCH(QString, marker);
        QFETCH(bool, accent);
        const ScoreCard::Summary summary = ScoreCard::cardSummary(values);
        QCOMPARE(ScoreCard::averageText(summary), average);
        const std::optional<ScoreCard::ChangeMarker> shown = ScoreCard::changeMarker(dimension, summary);
        QCOMPARE(shown.has_value(), !marker.isEmpty());
        if (shown) {
            QCOMPARE(shown->text, marker);
            // Colour is compared only when there is a marker, so `accent` has no effect in the
            // rows whose marker is empty.
            QCOMPARE(shown->color, accent ? ScoreCard::ColorRole::accent : ScoreCard::ColorRole::cyan);
        }
    }

    void sparklinePoints_data()
    {
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<QList<QPointF>>("points");
        const QSizeF area(200, 44);
        QTest::newRow("none") << QList<qint64>{} << QList<QPointF>{};
        QTest::newRow("one: only the flat rule") << QList<qint64>{7} << QList<QPointF>{};
        // y grows downwards, so a score of 0 lies at the full height of 44 and a 10 lies at 0.
        QTest::newRow("0 to 10: bottom-left to top-right")
            << QList<qint64>{0, 10} << QList<QPointF>{{0, 44}, {200, 0}};
        // The sparkline clamps to the scale where the average leaves such values out: -1 is drawn
        // as 0 and 11 as 10.
        QTest::newRow("off the scale stays inside")
            << QList<qint64>{-1, 11} << QList<QPointF>{{0, 44}, {200, 0}};
        // Five points have four gaps between them, 200 / 4 = 50 each, and a 5 is halfway up, at
        // 22.
        QTest::newRow("equal steps") << QList<qint64>{5, 5, 5, 5, 5}
                                     << QList<QPointF>{{0, 22}, {50, 22}, {100, 22}, {150, 22}, {200, 22}};
    }

    void sparklinePoints()
    {
        QFETCH(QList<qint64>, values);
        QFETCH(QList<QPointF>, points);
        // The expected points hold for this size only, so a new size means new rows.
        QCOMPARE(ScoreCard::sparklinePoints(values, QSizeF(200, 44)), points);
    }
};

QTEST_MAIN(TestScoreCardLogic)
#include "TestScoreCardLogic.moc"
