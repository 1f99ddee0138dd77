/*
 * Builds a filter chip in its off and on states, clicks it once and draws it into a transparent
 * image, then checks the upper-cased text, the single run of its action and the colour of two
 * pixels. Each row of the data function gives one run of the test.
 */
#include "kit/Theme.h"
#include "screens/FilterChip.h"
#include "tests/support/TestSupport.h"

#include <QTest>

class TestFilterChip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void chipShowsCapitalsAndAlwaysRunsItsAction_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void chipShowsCapitalsAndAlwaysRunsItsAction()
    {
        QFETCH(bool, on);
        int runs = 0;
        FilterChip chip(QStringLiteral("Assist"), on, [&runs] { ++runs; });
        QCOMPARE(chip.title(), QStringLiteral("Assist"));
        QCOMPARE(chip.text(), QStringLiteral("ASSIST"));
        // The chip is never shown, so it takes its size here; the click and the picture both
        // depend on it.
        chip.resize(chip.sizeHint());
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(chip.isOn(), on); // the space decides, not the chip

        QImage picture(chip.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        chip.render(&picture, {}, {}, QWidget::DrawChildren); // without the window background
        // (0, 0) lies on the outline and (3, 3) within it, so the two pixels tell border from
        // fill.
        const QColor corner = picture.pixelColor(0, 0);
        const QColor inside = picture.pixelColor(3, 3);
        if (on) {
            QCOMPARE(inside.rgb(), Theme::cyan().rgb()); // solid fill, no visible outline
            QCOMPARE(corner.rgb(), Theme::cyan().rgb());
        } else {
            QCOMPARE(inside.alpha(), 0); // clear inside
            QVERIFY(corner.alpha() > 0); // a faint outline
            QVERIFY(corner.alpha() < 128);
        }
    }
};

QTEST_MAIN(TestFilterChip)
#include "TestFilterChip.moc"
