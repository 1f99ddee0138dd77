/*
 * Checks that ApplicationStyle is based on Fusion, that the two toolbar overflow arrows it draws
 * can be seen, and that a warning icon and a menu bar metric still come through.
 */
#include "app/ApplicationStyle.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMenuBar>
#include <QtTest>

class TestApplicationStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // The overflow arrows are drawn here; everything else is Fusion's.
    void drawsTheOverflowArrowsAndLeavesTheRestToFusion()
    {
        ApplicationStyle style;
        QCOMPARE(style.baseStyle()->name(), QStringLiteral("fusion"));
        for (const auto arrow :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QImage image = style.standardIcon(arrow).pixmap(16, 16).toImage();
            QVERIFY(!image.isNull());
            // Counts the pixels that are more than half opaque. A fully transparent image is not
            // null either, so the check above would let an empty arrow pass. Of the 256 pixels in
            // a 16 by 16 image, at least 11 must be lit.
            int lit = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    lit += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            }
            QVERIFY2(lit > 10, qPrintable(QString::number(lit)));
        }
        QVERIFY(!style.standardIcon(QStyle::SP_MessageBoxWarning).isNull());
        QCOMPARE(style.pixelMetric(QStyle::PM_MenuBarPanelWidth),
                 style.baseStyle()->pixelMetric(QStyle::PM_MenuBarPanelWidth));
    }
};

QTEST_MAIN(TestApplicationStyle)
#include "TestApplicationStyle.moc"
