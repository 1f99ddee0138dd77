#include "kit/HUDBackground.h"
#include "kit/HoloCore.h"
#include "kit/HoloParticles.h"
#include "kit/HoloRenderer.h"
#include "tests/support/Pictures.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>
#include <algorithm>
#include <memory>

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

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// How a core is placed in a window with the HUD backdrop: as the backdrop's own child, in a container
// stacked over the backdrop (the root window's way), or over a lower panel that reaches into its area.
enum class Placement { onBackdrop, overSibling, overPanel };

struct Stage {
    std::unique_ptr<QWidget> window;
    HUDBackground* backdrop = nullptr;
    HoloCore* core = nullptr;
};

Stage stageCore(Placement placement)
{
    Stage stage;
    stage.window = std::make_unique<QWidget>();
    stage.window->resize(420, 320);
    stage.backdrop = new HUDBackground(stage.window.get());
    stage.backdrop->setGeometry(0, 0, 420, 320);
    QWidget* parent = stage.backdrop;
    if (placement != Placement::onBackdrop) {
        auto* column = new QWidget(stage.window.get());
        column->setGeometry(0, 0, 420, 320);
        parent = column;
        if (placement == Placement::overPanel) {
            auto* panel = new QWidget(column);
            panel->setAutoFillBackground(true);
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window, QColor(120, 20, 60));
            panel->setPalette(palette);
            panel->setGeometry(10, 200, 200, 100);
        }
    }
    stage.core = new HoloCore(0.4, parent);
    stage.core->setReduceMotion(true);
    stage.core->setGeometry(60, 40, 300, 240);
    stage.core->raise();
    return stage;
}

void saveOnBackdrop(const QImage& frame, const QString& name)
{
    QImage picture = HUDBackground::render(frame.size());
    QPainter painter(&picture);
    painter.drawImage(0, 0, frame);
    painter.end();
    picture.save(testOutputPath(name));
}

} // namespace

Q_DECLARE_METATYPE(Placement)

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
        // Prepared with its first frame, it draws that frame as a render of that time does, on a pool
        // thread or, with every one of them busy, on one of its own; a core gone before showing the frame
        // it prepared waits for it rather than have it drawn into freed pixels.
        for (const bool poolBusy : {false, true}) {
            QThreadPool* pool = QThreadPool::globalInstance();
            QSemaphore release;
            int occupied = 0;
            while (poolBusy && pool->tryStart([&release] { release.acquire(); }))
                ++occupied;
            HoloRenderer withFirst;
            QImage first(size, QImage::Format_ARGB32_Premultiplied);
            withFirst.prepare(size, 1.0, 0.6, &first, t);
            // Once started, its larger fills are still handed to the pool.
            release.release(occupied);
            withFirst.finishAhead();
            pool->waitForDone();
            QCOMPARE(first, frame);
        }
        HoloCore(0.6).prepareFor(size);

        QVERIFY(differingPixels(HoloRenderer::frame(size, t + 0.5, 0.6), frame) > 1000);
        QVERIFY(differingPixels(HoloRenderer::frame(size, t, 0.0), frame) > 1000);
        QCOMPARE(HoloRenderer::frame(QSize(600, 400), t, 0.6).size(), QSize(600, 400));
    }

    // A frame is shown only where it draws, and shown again only where frames differ: whatever it draws
    // lies in its drawn area, every frame draws the same beyond its changing area, and a wide or tall
    // core leaves the rest of its width or height alone.
    void drawsOnlyInItsArea_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<double>("energy");
        QTest::newRow("square") << QSize(340, 340) << 1.0 << 0.6;
        QTest::newRow("wide, as on Home") << QSize(576, 309) << 1.0 << 0.3;
        QTest::newRow("wide, sharp display") << QSize(900, 300) << 2.0 << 1.0;
        QTest::newRow("tall") << QSize(200, 600) << 1.0 << 0.0;
        QTest::newRow("tiny") << QSize(24, 18) << 1.5 << 1.0;
    }

    void drawsOnlyInItsArea()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QFETCH(double, energy);
        QImage frame(size * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        HoloRenderer renderer;
        QImage first;
        for (double t : {7.9e8, 7.9e8 + 2.7, 7.9e8 + 41.3}) {
            renderer.render(frame, t, energy);
            const QRect drawn = renderer.drawnArea();
            const QRect changing = renderer.changingArea();
            QVERIFY(frame.rect().contains(drawn));
            QVERIFY(drawn.contains(changing));
            if (first.isNull())
                first = frame.copy();
            int outside = 0;
            int changed = 0;
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < frame.width(); ++x) {
                    outside += !drawn.contains(x, y) && qAlpha(frame.pixel(x, y)) != 0;
                    changed += !changing.contains(x, y) && frame.pixel(x, y) != first.pixel(x, y);
                }
            }
            QCOMPARE(outside, 0);
            QCOMPARE(changed, 0);
        }
        if (size.width() > 2 * size.height())
            QVERIFY(renderer.drawnArea().width() < frame.width() * 3 / 4);
    }

    // Frames keep the picture of the ones in the fixtures, at pixel ratios 1 and 2, within the rounding
    // of the painter's blend: a faster way of drawing them must draw the same.
    void keepsThePictureOfItsFixtures_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("file");
        QTest::newRow("ratio 1") << qreal(1) << QStringLiteral("core-120x90-ratio1.png");
        QTest::newRow("ratio 2") << qreal(2) << QStringLiteral("core-120x90-ratio2.png");
    }

    void keepsThePictureOfItsFixtures()
    {
        QFETCH(qreal, ratio);
        QFETCH(QString, file);
        const QImage reference = QImage(QDir(QStringLiteral(QUORVEL_CORE_FIXTURES)).filePath(file))
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!reference.isNull());
        const QImage frame = HoloRenderer::frame(QSize(120, 90), 7.9e8 + 3.7, 0.8, ratio);
        QCOMPARE(frame.size(), reference.size());
        const int largest = largestChannelDifference(frame, reference);
        QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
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

    // A core that draws what lies beneath it itself looks as one drawn over it (to a level of rounding in
    // the backdrop's gradient), wherever it is and after it moves or its window is resized.
    void drawnBackdropLooksTheSame_data()
    {
        QTest::addColumn<Placement>("placement");
        QTest::newRow("on the backdrop") << Placement::onBackdrop;
        QTest::newRow("over the backdrop") << Placement::overSibling;
        QTest::newRow("over a lower panel") << Placement::overPanel;
    }

    void drawnBackdropLooksTheSame()
    {
        QFETCH(Placement, placement);
        Stage over = stageCore(placement);
        Stage drawing = stageCore(placement);
        drawing.core->setDrawsBackdrop(true);
        // Shown, so that the backdrop leaves the core's area to it once the core has its picture.
        for (Stage* stage : {&over, &drawing}) {
            stage->window->show();
            QVERIFY(QTest::qWaitForWindowExposed(stage->window.get()));
        }
        QTRY_VERIFY(drawing.core->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(largestChannelDifference(drawing.window->grab().toImage(), over.window->grab().toImage()) <=
                1);

        for (Stage* stage : {&over, &drawing}) {
            stage->core->move(20, 70);
            stage->window->resize(400, 330);
            stage->backdrop->resize(400, 330);
        }
        QVERIFY(largestChannelDifference(drawing.window->grab().toImage(), over.window->grab().toImage()) <=
                1);
        QTRY_VERIFY(drawing.core->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(largestChannelDifference(drawing.window->grab().toImage(), over.window->grab().toImage()) <=
                1);
    }

    // With each frame Qt repaints what lies under the core's area, unless the core covers it whole.
    void nothingBeneathRepaintsWithAFrame_data()
    {
        QTest::addColumn<bool>("drawsBackdrop");
        QTest::newRow("drawing its backdrop") << true;
        QTest::newRow("over what lies beneath") << false;
    }

    void nothingBeneathRepaintsWithAFrame()
    {
        QFETCH(bool, drawsBackdrop);
        Stage stage = stageCore(Placement::onBackdrop);
        stage.core->setDrawsBackdrop(drawsBackdrop);
        stage.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(stage.window.get()));
        QTRY_COMPARE(stage.core->testAttribute(Qt::WA_OpaquePaintEvent), drawsBackdrop);
        PaintCount beneath(stage.backdrop);
        PaintCount frames(stage.core);
        for (int frame = 0; frame < 3; ++frame)
            stage.core->repaint();
        QCOMPARE(frames.count, 3);
        QCOMPARE(beneath.count, drawsBackdrop ? 0 : 3);
    }

    // Each frame repaints only the area the core draws in: what lies over the rest of a wide core is
    // left alone, what lies over the sphere is painted with the frame.
    void framesRepaintOnlyWhereTheyDraw()
    {
        qunsetenv("QUORVEL_REDUCE_MOTION");
        QWidget window;
        window.resize(900, 300);
        auto* core = new HoloCore(0.3, &window);
        core->setGeometry(0, 0, 900, 300);
        core->setDrawsBackdrop(true);
        auto* corner = new QWidget(&window);
        corner->setGeometry(10, 10, 60, 40);
        auto* middle = new QWidget(&window);
        middle->setGeometry(420, 110, 60, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(core->testAttribute(Qt::WA_OpaquePaintEvent));
        QTest::qWait(100);
        PaintCount frames(core);
        PaintCount overCorner(corner);
        PaintCount overMiddle(middle);
        QTRY_VERIFY(frames.count > 3);
        QCOMPARE(overCorner.count, 0);
        QVERIFY(overMiddle.count > 0);
    }

    // While a core moves, its next frame is drawn ahead as soon as one is shown. A change before the next
    // paint (a new size, reduce motion) shows a frame drawn for it, never the one drawn ahead; a core
    // deleted or hidden meanwhile waits for that frame rather than have it drawn into freed pixels.
    void framesDrawnAheadFollowTheCore_data()
    {
        QTest::addColumn<QSize>("before");
        QTest::addColumn<QSize>("after");
        QTest::addColumn<bool>("stillAfter");
        QTest::newRow("grown") << QSize(160, 160) << QSize(420, 420) << false;
        QTest::newRow("grown wide") << QSize(200, 120) << QSize(600, 240) << false;
        QTest::newRow("reduce motion turned on") << QSize(240, 240) << QSize(240, 240) << true;
    }

    void framesDrawnAheadFollowTheCore()
    {
        QFETCH(QSize, before);
        QFETCH(QSize, after);
        QFETCH(bool, stillAfter);
        qunsetenv("QUORVEL_REDUCE_MOTION");
        QImage still;
        {
            HoloCore reference(0.5);
            reference.setReduceMotion(true);
            reference.resize(after);
            still = reference.grab().toImage();
        }
        auto core = std::make_unique<HoloCore>(0.5);
        core->resize(before);
        core->show();
        QVERIFY(QTest::qWaitForWindowExposed(core.get()));
        PaintCount frames(core.get());
        QTRY_VERIFY(frames.count > 3);
        core->resize(after);
        core->setReduceMotion(stillAfter);
        const QImage shown = core->grab().toImage();
        if (stillAfter) {
            QCOMPARE(shown, still);
        } else {
            // The sphere's bright centre is where the new size puts it, as in a still frame of that size.
            const QPoint centre(after.width() / 2, after.height() * 45 / 100);
            QVERIFY(qBlue(still.pixel(centre)) > 200);
            QVERIFY(qBlue(shown.pixel(centre)) > 200);
        }
        frames.count = 0;
        QTRY_VERIFY(frames.count > 2 || stillAfter);
        core->hide();
        core->show();
        QTest::qWait(40);
        core.reset();
    }

    // A moving core shows a new energy with its next frame rather than painting one more: its paints
    // keep to its frame rate however often the energy moves. A still core shows it at once.
    void energyShowsWithTheNextFrame()
    {
        qunsetenv("QUORVEL_REDUCE_MOTION");
        HoloCore core(0.2);
        core.resize(200, 200);
        core.show();
        QVERIFY(QTest::qWaitForWindowExposed(&core));
        PaintCount paints(&core);
        const auto paintsIn = [&](bool moveEnergy) {
            QElapsedTimer clock;
            clock.start();
            paints.count = 0;
            for (int step = 0; clock.elapsed() < 300; ++step) {
                if (moveEnergy)
                    core.setEnergy(0.2 + 0.1 * (step % 7));
                QTest::qWait(4);
            }
            return paints.count;
        };
        const int still = paintsIn(false);
        const int moving = paintsIn(true);
        QVERIFY2(moving <= still * 3 / 2 + 3, qPrintable(QStringLiteral("%1 / %2").arg(moving).arg(still)));

        core.setReduceMotion(true);
        QTRY_VERIFY(paints.count > 0);
        paints.count = 0;
        core.setEnergy(0.9);
        QTRY_VERIFY(paints.count > 0);
    }

    // A core that nothing of shows draws no frames, and takes up again when it shows.
    void coveredCoreDrawsNoFrames()
    {
        qunsetenv("QUORVEL_REDUCE_MOTION");
        QWidget window;
        window.resize(300, 300);
        auto* core = new HoloCore(0.4, &window);
        core->setGeometry(0, 0, 300, 300);
        auto* cover = new HUDBackground(&window);
        cover->setGeometry(0, 0, 300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(core->isAnimating());
        PaintCount frames(core);
        QTest::qWait(300);
        QCOMPARE(frames.count, 0);
        cover->hide();
        QTRY_VERIFY(frames.count > 3);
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
