#include "app/FirstFrame.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// What the screen shows of a window before the program has painted any of it, on an X server with a
// window manager: the window's own colour rather than black.
class TestFirstFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        enterTestMode();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (registered to run under Xvfb with a window manager)");
    }

    void unpaintedWindowShowsItsColour_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("the backdrop's") << QColor(0x04, 0x10, 0x1a);
        QTest::newRow("a light one") << QColor(0xd0, 0x80, 0x30);
    }

    void unpaintedWindowShowsItsColour()
    {
        QFETCH(QColor, colour);
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, colour);
        window.setPalette(palette);
        window.resize(320, 200);
        // Nothing of the window is ever painted: what shows is what the desktop fills it with.
        window.setUpdatesEnabled(false);
        fillUnpaintedWithWindowColour(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(100);
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        QVERIFY(!shown.isNull());
        for (const QPoint at :
             {QPoint(2, 2), QPoint(160, 100), QPoint(shown.width() - 3, shown.height() - 3)})
            QCOMPARE(QColor(shown.pixel(at)), colour);
    }
};

QTEST_MAIN(TestFirstFrame)
#include "TestFirstFrame.moc"
