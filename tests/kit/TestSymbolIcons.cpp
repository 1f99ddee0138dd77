/*
 * Asks SymbolIcons for each listed symbol in three steps, theme names, icon and tinted pixmap, so
 * that a failure shows how far the lookup came. The pixmap's opaque pixels must all have the tint,
 * and a symbol it does not know must give an empty result at each of the three steps.
 */
#include "kit/SymbolIcons.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

// Every symbol the window draws comes from the installed theme, in the colour asked for.
class TestSymbolIcons : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void drawsEverySymbolInItsColour_data()
    {
        QTest::addColumn<QString>("symbol");
        for (const char* symbol :
             {"house", "book.closed", "checkmark.square", "lightbulb", "chart.bar.xaxis", "mic.fill",
              "gearshape", "magnifyingglass", "sparkles", "arrow.up.right", "arrow.down.to.line",
              "doc.on.doc", "viewfinder", "plus", "square", "checkmark.square.fill",
              "iphone.and.arrow.forward", "stop.fill", "checkmark.circle"})
            QTest::newRow(symbol) << QString::fromLatin1(symbol);
    }

    void drawsEverySymbolInItsColour()
    {
        QFETCH(QString, symbol);
        QVERIFY(!SymbolIcons::themeNames(symbol).isEmpty());
        QVERIFY2(!SymbolIcons::icon(symbol).isNull(), qPrintable(SymbolIcons::themeNames(symbol).join(u',')));

        const QColor tint(0x2C, 0xE5, 0xF2);
        const QPixmap pixmap = SymbolIcons::pixmap(symbol, 16, tint, 2.0);
        // 16 logical units at ratio 2.0 make 32 pixels a side.
        QCOMPARE(pixmap.size(), QSize(32, 32));
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Edge pixels are partly transparent, and their colour can shift by rounding when
                // alpha is multiplied in and out, so only full ones are compared.
                if (pixel.alpha() < 255)
                    continue;
                ++drawn;
                QCOMPARE(pixel.rgb(), tint.rgb());
            }
        }
        // A blank pixmap would skip every pixel above and pass, so more than 20 must have been
        // compared.
        QVERIFY(drawn > 20);
    }

    void unknownSymbolGivesNothing()
    {
        QVERIFY(SymbolIcons::themeNames(QStringLiteral("wand.and.stars")).isEmpty());
        QVERIFY(SymbolIcons::icon(QStringLiteral("wand.and.stars")).isNull());
        QVERIFY(SymbolIcons::pixmap(QStringLiteral("wand.and.stars"), 16, Qt::white).isNull());
    }
};

QTEST_MAIN(TestSymbolIcons)
#include "TestSymbolIcons.moc"
