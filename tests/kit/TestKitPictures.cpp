/*
 * Checks that drawing panel bodies and buttons through a kept picture gives nearly the same pixels
 * as drawing them directly, and that the stores keep a picture only when they should. The
 * comparison tests paint both ways onto identical striped backdrops, measure the largest channel
 * difference and then count the kept pictures. Those stores are shared by the whole process, so
 * they are emptied before each test and each data row; the exact counts depend on it. The last
 * test works on a small cache of its own to follow what is dropped and what is made again.
 */
#include "kit/HUDButtonStyle.h"
#include "kit/HUDPanel.h"
#include "kit/PanelBody.h"
#include "kit/PictureCache.h"
#include "kit/Theme.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QtTest>
#include <cstdlib>

namespace {

// Something for a translucent body to show through: stripes of colour, some of them translucent.
QImage backdrop(const QSize& size, qreal ratio)
{
    // Sized in device pixels while painting stays in logical ones: at ratio 2 a stripe 9 wide
    // covers 18 pixels. The ratio has to be set before the painter begins.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor colors[] = {QColor(200, 40, 90), QColor(10, 180, 250, 128), Qt::white, Qt::black};
    // The last stripe may reach past the right edge and is clipped there. The four colours repeat
    // every 36 logical pixels.
    for (int x = 0; x < size.width(); x += 9)
        painter.fillRect(QRect(x, 0, 9, size.height()), colors[(x / 9) % 4]);
    return image;
}

// Largest difference in any one channel of any pixel, on the 0 to 255 scale. Both images must have
// the same size and a 32-bit format, since the loops take their bounds from the first image and
// read the rows of both as QRgb. Values are compared as stored, so for these premultiplied images
// colour is already scaled by alpha.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(left[x]) - qRed(right[x])),
                                std::abs(qGreen(left[x]) - qGreen(right[x])),
                                std::abs(qBlue(left[x]) - qBlue(right[x])),
                                std::abs(qAlpha(left[x]) - qAlpha(right[x]))});
        }
    }
    return largest;
}

// An opaque picture of the given size, for cache tests where only the size and the memory it takes
// matter.
QPixmap filled(const QSize& size)
{
    QPixmap picture(size);
    picture.fill(Qt::red);
    return picture;
}

} // namespace

// Panels and buttons drawn from kept pictures look as painted directly, and the pictures stay few.
class TestKitPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }
    // Runs before every data row too, so a count of 1 afterwards means that this row kept a
    // picture.
    void init()
    {
        PanelBody::pictures().clear();
        HUDButtonStyle::pictures().clear();
    }

    // From its picture a body looks as painted directly over whatever lies beneath, within rounding;
    // where the picture cannot land on whole pixels as it is, or would not be kept, the body is painted
    // directly.
    void pictureLooksAsPainted_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("scale");
        // Does two jobs: it is the largest channel difference allowed, and 0 also marks the rows
        // expected to be painted directly, which must match exactly and keep nothing.
        QTest::addColumn<int>("tolerance");
        QTest::newRow("card") << QSize(333, 310) << Theme::cyan() << 1.0 << 1.0 << 1.0 << 2;
        QTest::newRow("tall, amber") << QSize(120, 700) << Theme::amber() << 1.0 << 1.0 << 1.0 << 2;
        QTest::newRow("pixel ratio 2") << QSize(200, 150) << Theme::cyan() << 2.0 << 1.0 << 1.0 << 2;
        QTest::newRow("translucent accent")
            << QSize(90, 60) << QColor(255, 80, 0, 100) << 1.0 << 1.0 << 1.0 << 2;
        QTest::newRow("faded: painted directly") << QSize(90, 60) << Theme::cyan() << 1.0 << 0.5 << 1.0 << 0;
        QTest::newRow("tiny") << QSize(2, 2) << Theme::accent() << 1.0 << 1.0 << 1.0 << 2;
        // A picture over what is kept would be made again at every paint.
        QTest::newRow("larger than the pictures kept: painted directly")
            << QSize(4000, 1600) << Theme::cyan() << 1.0 << 1.0 << 1.0 << 0;
        // Has far fewer pixels than the row above, 1.5 million against 6.4 million, so it covers
        // length as a reason of its own for painting directly.
        QTest::newRow("longer than any window: painted directly")
            << QSize(300, 5000) << Theme::cyan() << 1.0 << 1.0 << 1.0 << 0;
        QTest::newRow("scaled: painted directly")
            << QSize(100, 80) << Theme::cyan() << 1.0 << 1.0 << 1.5 << 0;
    }

    void pictureLooksAsPainted()
    {
        QFETCH(QSize, size);
        QFETCH(QColor, accent);
        QFETCH(qreal, ratio);
        QFETCH(qreal, opacity);
        QFETCH(qreal, scale);
        QFETCH(int, tolerance);
        const QRect frame(QPoint(7, 5), size);
        // Leaves room to the right of and below the frame after scaling. For the 100 by 80 row at
        // scale 1.5, frame.right() is 7 + 100 - 1 = 106, so the width is (106 + 8) * 1.5 + 2 =
        // 173; the height is (84 + 8) * 1.5 + 2 = 140.
        const QSize area = QSize(frame.right() + 8, frame.bottom() + 8) * scale + QSize(2, 2);
        QImage direct = backdrop(area, ratio);
        // Both images start from the same pixels, so a difference found later comes from the way
        // the body was painted.
        QImage cached = direct.copy();
        cached.setDevicePixelRatio(ratio);
        // Opacity and scale are set before either call, so both ways of painting meet the same
        // painter state.
        for (QImage* image : {&direct, &cached}) {
            QPainter painter(image);
            painter.setOpacity(opacity);
            painter.scale(scale, scale);
            if (image == &direct)
                PanelBody::paint(painter, frame, accent);
            else
                PanelBody::paintCached(painter, frame, accent);
        }
        // Guards against an empty pass: if neither call painted anything, the two images would
        // still be equal.
        QVERIFY(direct != backdrop(area, ratio));
        QVERIFY2(largestDifference(direct, cached) <= tolerance,
                 qPrintable(QString::number(largestDifference(direct, cached))));
        // Painted directly, nothing is kept.
        QCOMPARE(PanelBody::pictures().count(), tolerance > 0 ? 1 : 0);
    }

    // A button from its picture looks as painted directly, glow and dimming included; one not on whole
    // pixels is painted directly.
    void buttonLooksAsPainted_data()
    {
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPointF>("at");
        // Whether a picture should be in the store afterwards. It needs its own column because,
        // unlike in the panel test, the tolerance is the same for every row.
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain") << false << Theme::cyan() << false << QString() << 1.0 << 1.0 << QPointF(12, 9)
                               << true;
        QTest::newRow("plain, pressed, amber")
            << false << Theme::amber() << true << QString() << 1.0 << 1.0 << QPointF(12, 9) << true;
        // Opacity 0.45 still expects a kept picture, whereas a faded panel body is expected to be
        // painted directly.
        QTest::newRow("disabled") << false << Theme::cyan() << false << QString() << 0.45 << 1.0
                                  << QPointF(12, 9) << true;
        QTest::newRow("prominent with a symbol") << true << Theme::cyan() << false << QStringLiteral("plus")
                                                 << 1.0 << 1.0 << QPointF(24, 22) << true;
        QTest::newRow("prominent, dimmed, ratio 2")
            << true << Theme::accent() << false << QString() << 0.45 << 2.0 << QPointF(24, 22) << true;
        // Starting at x = 12.5 with ratio 1 puts the left edge in the middle of a device pixel.
        QTest::newRow("part pixel: painted directly")
            << false << Theme::cyan() << false << QString() << 1.0 << 1.0 << QPointF(12.5, 9) << false;
    }

    void buttonLooksAsPainted()
    {
        QFETCH(bool, prominent);
        QFETCH(QColor, color);
        QFETCH(bool, pressed);
        QFETCH(QString, symbol);
        QFETCH(qreal, opacity);
        QFETCH(qreal, ratio);
        QFETCH(QPointF, at);
        QFETCH(bool, kept);
        const HUDButtonStyle style{prominent, color};
        const QString label = QStringLiteral("Build out");
        const QRectF body(at, style.bodySize(label, symbol));
        // Allows 30 on each side of the body for what is painted around it, then adds the offset.
        // With the body at (12, 9) the width is the body's plus 60 plus 12, which leaves 60 free
        // on the right.
        const QSize area =
            body.adjusted(-30, -30, 30, 30).toAlignedRect().size() + QSize(int(at.x()), int(at.y()));
        QImage direct = backdrop(area, ratio);
        QImage cached = direct.copy();
        cached.setDevicePixelRatio(ratio);
        for (QImage* image : {&direct, &cached}) {
            QPainter painter(image);
            painter.setOpacity(opacity);
            if (image == &direct)
                style.paintDirectly(painter, body, label, pressed, symbol);
            else
                style.paint(painter, body, label, pressed, symbol);
        }
        QVERIFY(direct != backdrop(area, ratio));
        QVERIFY2(largestDifference(direct, cached) <= 2,
                 qPrintable(QString::number(largestDifference(direct, cached))));
        QCOMPARE(HUDButtonStyle::pictures().count(), kept ? 1 : 0);
    }

    // A panel longer than its window shows a part at a time and keeps no picture of itself.
    void panelLongerThanItsWindowKeepsNoPicture()
    {
        QWidget window;
        window.resize(300, 200);
        auto* panel = new HUDPanel(Theme::cyan(), 16, &window);
        // The panel is 800 high in a window of 200, so a grab of the window can show only a
        // quarter of it.
        panel->setGeometry(0, 0, 300, 800);
        window.grab();
        QCOMPARE(PanelBody::pictures().count(), 0);
        // Now 150 high, it fits in the window. The same panel gains a picture, which shows that
        // the zero above came from its length.
        panel->setGeometry(0, 0, 300, 150);
        window.grab();
        QCOMPARE(PanelBody::pictures().count(), 1);
    }

    // One picture for every body of a size, accent and pixel ratio, wherever it is painted.
    void onePicturePerSizeAccentAndRatio()
    {
        // The pixels are left unset because only the number of pictures is checked here, not what
        // was painted.
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        PanelBody::paintCached(painter, QRect(0, 0, 100, 50), Theme::cyan());
        PanelBody::paintCached(painter, QRect(120, 200, 100, 50), Theme::cyan());
        QCOMPARE(PanelBody::pictures().count(), 1);
        // One pixel more in height makes a second picture, and the amber accent at the first size
        // makes a third.
        PanelBody::paintCached(painter, QRect(0, 0, 100, 51), Theme::cyan());
        PanelBody::paintCached(painter, QRect(0, 0, 100, 50), Theme::amber());
        QCOMPARE(PanelBody::pictures().count(), 3);
        // The ratio is changed between two painting sessions, so the painter starts afresh on an
        // image of ratio 2. The logical size and the accent match the first call, leaving the
        // ratio as the only reason for a fourth picture.
        painter.end();
        image.setDevicePixelRatio(2);
        painter.begin(&image);
        PanelBody::paintCached(painter, QRect(0, 0, 100, 50), Theme::cyan());
        QCOMPARE(PanelBody::pictures().count(), 4);
    }

    // The pictures never hold more than the limit: the least recently used go first, and one larger
    // than the limit is given but not kept.
    void keepsWithinItsLimit()
    {
        // Bytes in a 10 by 10 picture, using the depth this platform gives its pixmaps. At 32 bits
        // that is 10 * 10 * 32 / 8 = 400, so the cache below may hold 1200 bytes, exactly three
        // such pictures.
        const qsizetype tenByTen = 10 * 10 * filled({1, 1}).depth() / 8;
        PictureCache cache(3 * tenByTen);
        int made = 0;
        // The inner function runs only when the cache has no picture for the key, so the counter
        // gives the number of misses.
        const auto get = [&](const QString& key, const QSize& size) {
            return cache.picture(key, [&] {
                ++made;
                return filled(size);
            });
        };
        get(QStringLiteral("a"), {10, 10});
        get(QStringLiteral("b"), {10, 10});
        get(QStringLiteral("c"), {10, 10});
        get(QStringLiteral("a"), {10, 10}); // a is now the most recently used
        // Four requests but three pictures made: the second request for a was served from the
        // cache.
        QCOMPARE(made, 3);
        get(QStringLiteral("d"), {10, 10});
        // Storing d needed room for a fourth picture, so the least recently used one, b, was
        // dropped. Had the order been that of insertion, a would have gone.
        QCOMPARE(cache.count(), 3);
        QVERIFY(cache.bytes() <= 3 * tenByTen);
        get(QStringLiteral("a"), {10, 10});
        // Still 4, so a survived because of its second request.
        QCOMPARE(made, 4);
        get(QStringLiteral("b"), {10, 10}); // b went
        QCOMPARE(made, 5);

        // 40 by 40 takes 16 times the memory of a small picture, more than the whole limit of
        // three. The caller still gets it at full size.
        const QPixmap huge = get(QStringLiteral("huge"), {40, 40});
        QCOMPARE(huge.size(), QSize(40, 40));
        // The oversized picture pushed nothing out to make room for itself.
        QCOMPARE(cache.count(), 3);
        get(QStringLiteral("huge"), {40, 40});
        // Each of the two requests made the picture anew, taking the counter from 5 to 7.
        QCOMPARE(made, 7);
    }
};

QTEST_MAIN(TestKitPictures)
#include "TestKitPictures.moc"
