#include "kit/HUDBackground.h"
#include "kit/HoloCore.h"
#include "kit/HoloParticles.h"
#include "kit/HoloRenderer.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QtTest>

namespace {

int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

// The core as it is seen: its light over the backdrop.
void saveOnBackdrop(const QImage& frame, const QString& name)
{
    QImage picture = HUDBackground::render(frame.size());
    QPainter painter(&picture);
    painter.drawImage(0, 0, frame);
    painter.end();
    picture.save(testOutputPath(name));
}

} // namespace

class TestHoloCore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void particleFieldIsTheSameOnEveryRun()
    {
        const auto& field = holoParticleField();
        QCOMPARE(field.size(), size_t(680));
        QCOMPARE(&field, &holoParticleField());

        const HoloParticle& first = field[0];
        QCOMPARE(std::round(first.lat * 1e6) / 1e6, -1.388945);
        QCOMPARE(std::round(first.lon * 1e6) / 1e6, 0.029884);
        QCOMPARE(std::round(first.size * 1e6) / 1e6, 2.223549);
        QCOMPARE(first.hue, 1);
        const HoloParticle& shell = field[420];
        QCOMPARE(std::round(shell.lat * 1e6) / 1e6, 1.483062);
        QCOMPARE(shell.lon, 0.0);
        QCOMPARE(std::round(shell.size * 1e6) / 1e6, 1.644135);
        QCOMPARE(shell.hue, 0);

        std::array<int, 3> strands{}, shellHues{};
        for (size_t i = 0; i < field.size(); ++i)
            ++(i < 420 ? strands : shellHues)[size_t(field[i].hue)];
        QCOMPARE(strands, (std::array<int, 3>{294, 107, 19}));
        QCOMPARE(shellHues, (std::array<int, 3>{253, 0, 7}));
    }

    void framesArePureFunctionsOfTimeSizeAndEnergy()
    {
        const QSize size(340, 340);
        const double t = 7.9e8; // a clock time of these years
        const QImage frame = HoloRenderer::frame(size, t, 0.6);
        saveOnBackdrop(frame, QStringLiteral("kit-holocore.png"));
        saveOnBackdrop(HoloRenderer::frame(QSize(600, 600), t, 0.6), QStringLiteral("kit-holocore-600.png"));
        QCOMPARE(frame.size(), size);
        QCOMPARE(HoloRenderer::frame(size, t, 0.6), frame);

        // A renderer that drew other frames before draws the same picture again.
        HoloRenderer renderer;
        QImage reused(size, QImage::Format_ARGB32_Premultiplied);
        renderer.render(reused, t + 1.3, 0.1);
        renderer.render(reused, t, 0.6);
        QCOMPARE(reused, frame);

        // Prepared ahead for this size, or for another one, it still draws the same picture.
        for (const QSize& ahead : {size, QSize(200, 120)}) {
            HoloRenderer prepared;
            prepared.prepare(ahead, 1.0, 0.6);
            QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
            prepared.render(drawn, t, 0.6);
            QCOMPARE(drawn, frame);
        }

        QVERIFY(differingPixels(HoloRenderer::frame(size, t + 0.5, 0.6), frame) > 1000);
        QVERIFY(differingPixels(HoloRenderer::frame(size, t, 0.0), frame) > 1000);
        QCOMPARE(HoloRenderer::frame(QSize(600, 400), t, 0.6).size(), QSize(600, 400));
    }

    void coreLightsTheSphereAndLeavesTheCornersClear()
    {
        const QImage frame = HoloRenderer::frame(QSize(340, 340), 0, 0.6);
        // Additive light inside a transparent picture: the centre (50 %, 45 %) is near white, the top
        // corners are empty.
        const QColor centre = frame.pixelColor(170, 153);
        QVERIFY(centre.alpha() > 200 && centre.blue() > 200);
        QCOMPARE(qAlpha(frame.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(frame.pixel(339, 0)), 0);
    }

    void handlesDegenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("empty") << QSize(0, 0);
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("thin") << QSize(400, 3);
    }

    void handlesDegenerateSizes()
    {
        QFETCH(QSize, size);
        QCOMPARE(HoloRenderer::frame(size, 12.5, 1.0).size(), size);
    }

    void hiddenFromAssistiveTechnology()
    {
        QWidget parent;
        auto* core = new HoloCore(0.6, &parent);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(core);
        QVERIFY(iface);
        QVERIFY(iface->state().invisible);
        QCOMPARE(iface->role(), QAccessible::NoRole);
        QVERIFY(iface->text(QAccessible::Name).isEmpty());
        QVERIFY(iface->text(QAccessible::Description).isEmpty());
        QCOMPARE(iface->childCount(), 0);
    }

    void reduceMotionStillsTheWidget()
    {
        HoloCore core(0.6);
        core.setReduceMotion(true);
        core.resize(240, 240);
        core.show();
        QVERIFY(QTest::qWaitForWindowExposed(&core));
        QVERIFY(!core.isAnimating());
        QCOMPARE(core.frameTime(), 0.0);
        const QImage first = core.grab().toImage();
        QTest::qWait(120);
        QCOMPARE(core.grab().toImage(), first);
        saveOnBackdrop(first, QStringLiteral("kit-holocore-still.png"));
    }

    // Cores alive together take turns drawing in one buffer of pixels; each still shows its own frame.
    void coresShownTogetherShowTheirOwnFrames()
    {
        const auto alone = [](const QSize& size, double energy) {
            HoloCore core(energy);
            core.setReduceMotion(true);
            core.resize(size);
            return core.grab().toImage();
        };
        const QImage wide = alone(QSize(300, 200), 0.9);
        const QImage small = alone(QSize(120, 90), 0.2);

        QWidget window;
        auto* first = new HoloCore(0.2, &window);
        auto* second = new HoloCore(0.9, &window);
        for (HoloCore* core : {first, second})
            core->setReduceMotion(true);
        first->setGeometry(0, 0, 120, 90);
        second->setGeometry(0, 100, 300, 200);
        QCOMPARE(first->grab().toImage(), small);
        QCOMPARE(second->grab().toImage(), wide);
        QCOMPARE(first->grab().toImage(), small);
        delete second;
        first->resize(300, 200);
        first->setEnergy(0.9);
        QCOMPARE(first->grab().toImage(), wide);
    }

    void animatesOnlyWhileShown()
    {
        qunsetenv("QUORVEL_REDUCE_MOTION");
        HoloCore core(0.6);
        QVERIFY(!core.reduceMotion());
        core.resize(200, 200);
        QVERIFY(!core.isAnimating());
        core.show();
        QVERIFY(QTest::qWaitForWindowExposed(&core));
        QVERIFY(core.isAnimating());
        const QImage first = core.grab().toImage();
        QTest::qWait(120);
        QVERIFY(core.grab().toImage() != first);
        core.hide();
        QVERIFY(!core.isAnimating());
        core.show();
        QVERIFY(core.isAnimating());
        core.setReduceMotion(true);
        QVERIFY(!core.isAnimating());
        core.setReduceMotion(false);
        QVERIFY(core.isAnimating());
    }

    void reduceMotionFollowsTheEnvironment()
    {
        qputenv("QUORVEL_REDUCE_MOTION", "1");
        QVERIFY(HoloCore(0.2).reduceMotion());
        qunsetenv("QUORVEL_REDUCE_MOTION");
        QVERIFY(!HoloCore(0.2).reduceMotion());
    }
};

QTEST_MAIN(TestHoloCore)
#include "TestHoloCore.moc"
