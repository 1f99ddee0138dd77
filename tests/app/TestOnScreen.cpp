#include "app/MacRootView.h"
#include "kit/SheetLayer.h"
#include "model/Entry.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {

// Time for every fade and the boot overlay to finish and the window manager to settle.
constexpr int kSettleMs = 1200;
// A pixel differs when one of its channels is this far from the widgets' own picture.
constexpr int kChannelTolerance = 24;
// Share of differing pixels still taken as the same picture: a caret may blink, a clock may turn.
constexpr double kDifferingShare = 0.02;

double differingShare(const QImage& screen, const QImage& painted)
{
    if (screen.size() != painted.size() || screen.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) > kChannelTolerance ||
                std::abs(qGreen(a[x]) - qGreen(b[x])) > kChannelTolerance ||
                std::abs(qBlue(a[x]) - qBlue(b[x])) > kChannelTolerance)
                ++differing;
        }
    }
    return double(differing) / (double(screen.width()) * screen.height());
}

} // namespace

// What the screen shows of the real root window on an X server with a window manager, against what
// its widgets paint when asked afresh. A widget grab alone cannot tell a layer that is never put on
// screen from one that is; the pixels of the root window can.
class TestOnScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        enterTestMode();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (registered to run under Xvfb with a window manager)");
        // Stills the cores, so that the screen and a grab taken a moment apart can agree.
        qputenv("QUORVEL_REDUCE_MOTION", "1");
    }

    void cleanup() { m_fixture.reset(); }

    void screenShowsWhatTheWidgetsPaint_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("talk overlay") << "talk";
        QTest::newRow("talk overlay closed") << "talkClosed";
        QTest::newRow("settings over dig in") << "sheetOverSheet";
        QTest::newRow("journal") << "Journal";
        QTest::newRow("to-do") << "To-do";
        QTest::newRow("ideas") << "Ideas";
        QTest::newRow("insights") << "Insights";
        QTest::newRow("home after insights") << "home";
    }

    void screenShowsWhatTheWidgetsPaint()
    {
        QFETCH(QString, step);
        m_fixture = std::make_unique<RootWindowFixture>();
        RootContent::shared() = RootContent::standard();
        MacAppState& state = m_fixture->state;
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        QTest::qWait(kSettleMs);

        if (step == QLatin1String("talk")) {
            state.setTalking(true);
        } else if (step == QLatin1String("talkClosed")) {
            state.setTalking(true);
            QTest::qWait(kSettleMs);
            state.setTalking(false);
        } else if (step == QLatin1String("sheetOverSheet")) {
            state.setDigInEntryID(m_fixture->context().fetch<Entry>().value(0)->id());
            QTest::qWait(kSettleMs);
            state.setShowSettings(true);
        } else if (step == QLatin1String("home")) {
            state.setSpace(MacSpace::insights);
            QTest::qWait(kSettleMs);
            state.setSpace(MacSpace::home);
        } else {
            const std::optional<MacSpace> space = MacSpaces::fromRawValue(step);
            QVERIFY(space);
            state.setSpace(*space);
        }
        QTest::qWait(kSettleMs);

        QScreen* screen = root->screen();
        const qreal ratio = screen->devicePixelRatio();
        const QPoint origin = root->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
        const QImage onScreen = screen->grabWindow(0, origin.x(), origin.y(), root->width(), root->height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage painted =
            root->grab().toImage().convertToFormat(QImage::Format_RGB32).scaled(onScreen.size());
        onScreen.save(testOutputPath(QStringLiteral("on-screen-%1.png").arg(step)));
        painted.save(testOutputPath(QStringLiteral("on-screen-%1-painted.png").arg(step)));
        QCOMPARE(onScreen.size(), (root->size() * ratio));
        const double share = differingShare(onScreen, painted);
        qInfo("%.2f %% differs", share * 100);
        QVERIFY2(share <= kDifferingShare,
                 qPrintable(QStringLiteral("%1 % of the window differs from what its widgets paint")
                                .arg(share * 100, 0, 'f', 1)));
    }

private:
    std::unique_ptr<RootWindowFixture> m_fixture;
};

QTEST_MAIN(TestOnScreen)
#include "TestOnScreen.moc"
