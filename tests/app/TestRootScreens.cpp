/*
 * Brings the root window to three moments, mid-boot, after the boot and with settings open, and
 * saves a PNG of each. Every test builds its own RootWindowFixture, steers the window to its
 * moment, then sends it through capture() and outputFile(). The checks only confirm that the
 * intended moment was reached and the file was written.
 */
#include "app/NoticeBanner.h"
#include "app/TopBar.h"
#include "kit/SheetLayer.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {

// The window as drawn: a grab of the widget offscreen; on a real display server, what the screen shows.
QImage capture(QWidget& window)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return window.grab().toImage();
    return window.screen()->grabWindow(window.winId()).toImage();
}

QString outputFile(const QString& name)
{
    // The platform goes into the name so that runs on different platforms keep separate files:
    // "root-boot" becomes root-boot-offscreen.png or root-boot-xcb.png.
    return testOutputPath(name + QLatin1Char('-') + QGuiApplication::platformName() + QStringLiteral(".png"));
}

} // namespace

// Pictures of the root window for people to judge; run under Xvfb as well as offscreen.
class TestRootScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void bootSequence()
    {
        RootWindowFixture fixture;
        // Hold the script after three lines.
        std::vector<std::function<void()>> pending;
        BootSequence::setScheduler([&](std::chrono::milliseconds, QObject*, std::function<void()> step) {
            pending.push_back(step);
        });
        MacRootView root(fixture.context(), fixture.state);
        root.resize(RootWindowFixture::kWindowSize);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!pending.empty());
            // The step is copied out and removed before it runs, because running it can push the
            // next step onto the same vector.
            auto step = pending.back();
            pending.pop_back();
            step();
        }
        QTest::qWait(400); // the bar eases to its new width
        QVERIFY(root.bootSequence());
        QCOMPARE(root.bootSequence()->lines().size(), 3);
        const QImage image = capture(root);
        QVERIFY(image.save(outputFile(QStringLiteral("root-boot"))));
        BootSequence::setScheduler(nullptr);
    }

    void windowAfterBoot()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        QTRY_VERIFY(root->topBar()->findChild<QWidget*>(QStringLiteral("updateButton"))->isVisible());
        fixture.state.flash(QStringLiteral("All briefs are up to date"));
        fixture.state.setSpace(MacSpace::journal);
        // Gives the event loop time to paint the notice and the new space before the capture.
        QTest::qWait(50);
        const QImage image = capture(*root);
        // The image is measured in device pixels, so at a ratio of 2 it is twice the window size
        // each way and must be divided back.
        QCOMPARE(image.size() / image.devicePixelRatio(), RootWindowFixture::kWindowSize);
        QVERIFY(image.save(outputFile(QStringLiteral("root-window"))));
    }

    void sheetOverWindow()
    {
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setShowSettings(true);
        QTest::qWait(50);
        QVERIFY(root->sheet(RootSheet::settings)->isVisible());
        QVERIFY(capture(*root).save(outputFile(QStringLiteral("root-sheet"))));
    }
};

QTEST_MAIN(TestRootScreens)
#include "TestRootScreens.moc"
