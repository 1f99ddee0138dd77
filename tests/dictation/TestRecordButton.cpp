#include "dictation/RecordButton.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <cmath>

namespace {

// A button of its own size over a plain colour, as it shows on the overlay.
QImage shown(RecordButton& button)
{
    button.resize(button.sizeHint());
    QImage picture(button.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(4, 16, 26));
    button.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    return picture;
}

} // namespace

class TestRecordButton : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    // The button keeps pictures of what it draws; after the level or the symbol changes it shows what a
    // button made with them shows, and its ring reaches as far as the level says.
    void showsItsLevelAndSymbol_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("silence") << 0.0f << QStringLiteral("mic.fill");
        QTest::newRow("half level") << 0.5f << QStringLiteral("mic.fill");
        QTest::newRow("full level, stop") << 1.0f << QStringLiteral("stop.fill");
    }

    void showsItsLevelAndSymbol()
    {
        QFETCH(float, level);
        QFETCH(QString, symbol);
        RecordButton used;
        shown(used); // keeps the pictures at the first level and symbol
        used.setLevel(level == 0 ? 0.8f : 0.0f);
        shown(used);
        used.setLevel(level);
        used.setSymbol(symbol);
        RecordButton fresh;
        fresh.setLevel(level);
        fresh.setSymbol(symbol);
        const QImage picture = shown(used);
        QCOMPARE(picture, shown(fresh));

        // The ring's right edge on the middle row is lit, with the accent's red over the disc's glow.
        const int middle = picture.height() / 2;
        const int edge = int(std::lround(picture.width() / 2.0 + used.ringDiameter() / 2 - 0.5));
        const QRgb onRing = picture.pixel(edge, middle);
        const QRgb inside = picture.pixel(edge - 4, middle);
        QVERIFY2(qRed(onRing) > qRed(inside) + 20,
                 qPrintable(QStringLiteral("%1 against %2").arg(qRed(onRing)).arg(qRed(inside))));
    }
};

QTEST_MAIN(TestRecordButton)
#include "TestRecordButton.moc"
