#include "kit/HUDButton.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "tests/screens/ScreenPicture.h"

#include <QGridLayout>
#include <QtTest>

// Pictures of the screens' parts for people to judge; run under Xvfb as well as offscreen.
class TestScreenPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // Every symbol the screens name, leading a button's label, plain and prominent.
    void symbols()
    {
        const QStringList symbols{"sparkles",
                                  "arrow.up.right",
                                  "arrow.down.to.line",
                                  "doc.on.doc",
                                  "viewfinder",
                                  "plus",
                                  "square",
                                  "checkmark.square.fill",
                                  "iphone.and.arrow.forward"};
        auto* grid = new QWidget;
        auto* layout = new QGridLayout(grid);
        layout->setHorizontalSpacing(16);
        layout->setVerticalSpacing(12);
        for (int row = 0; row < symbols.size(); ++row) {
            for (const bool prominent : {false, true}) {
                auto* button =
                    new HUDButton(symbols[row], prominent, prominent ? Theme::cyan() : Theme::amber());
                button->setSymbol(symbols[row]);
                layout->addWidget(button, row, prominent ? 1 : 0, Qt::AlignLeft);
            }
        }
        auto window = ScreenPicture::stage(grid, QSize(760, 700));
        QVERIFY(window);
        for (const QString& symbol : symbols)
            QVERIFY2(!SymbolIcons::icon(symbol).isNull(), qPrintable(symbol));
        const QImage image = ScreenPicture::save(*window, QStringLiteral("screens-symbols"));
        QCOMPARE(image.size() / image.devicePixelRatio(), window->size());
    }
};

QTEST_MAIN(TestScreenPictures)
#include "TestScreenPictures.moc"
