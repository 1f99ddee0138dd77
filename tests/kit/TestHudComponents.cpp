/*
 * Paints the HUD pieces (backdrop, glow, button, panel, label row, corner brackets) into images
 * and checks the pixels, along with some sizes, geometry and mouse hits. A check either samples
 * spots whose colour can be worked out, or compares a picture with a reference made another way,
 * allowing a few levels of rounding where the two ways blend differently. The helpers at the top
 * do the measuring and set the scene: a widget is grabbed over the backdrop, while a button style
 * is painted straight onto black. The test class has no fields, so its slots hand nothing to one
 * another through it. Some pictures are also saved under the test output path, but no check here
 * reads them back.
 */
#include "kit/CornerBrackets.h"
#include "kit/Glow.h"
#include "kit/HUDBackground.h"
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/HUDPanel.h"
#include "kit/Theme.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

namespace {

// Luminance weights that add up to 1, so the result stays on the 0 to 255 scale of the channels:
// white gives 255, pure green about 182. Alpha is ignored.
double brightness(QRgb pixel)
{
    return 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
}

// The area must lie inside the image and must not be empty, since the sum is divided by its width
// times its height.
double meanBrightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence <=
    // here; with < the sum would miss a row and a column that the division still counts.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += brightness(image.pixel(x, y));
    }
    return sum / (area.width() * area.height());
}

// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const QImage& one, const QImage& other)
{
    // The loops take their bounds from the first picture, so the second must be at least as large.
    // Alpha is not compared: pictures that differ only there count as equal.
    int worst = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return worst;
}

// Rows of a column "ratio": drawn at one and at two device pixels per point.
void pixelRatios()
{
    // A test's _data slot can call this as its whole body, because columns and rows go into the
    // table of whichever _data slot is running.
    QTest::addColumn<qreal>("ratio");
    // The cast matters: QtTest wants a row's value to have exactly its column's type, and a bare 1
    // would be an int.
    QTest::newRow("1x") << qreal(1);
    QTest::newRow("2x") << qreal(2);
}

// Sums the differences of the three channels, so it runs from 0 to 765 and is not comparable with
// largestDifference, which takes the worst single channel.
int colorDistance(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// How many pixels of `area` are within `tolerance` of `color`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 24)
{
    // The tolerance is spent across all three channels: the default of 24 admits a pixel 8 off in
    // each of them, or 24 off in just one.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += colorDistance(image.pixel(x, y), color) <= tolerance ? 1 : 0;
    }
    return count;
}

// A widget grabbed over the dark backdrop it is made for.
QImage grabOnBackdrop(HUDBackground& backdrop, QWidget* widget, const QSize& size)
{
    backdrop.resize(size);
    // The layout belongs to the backdrop, and adding the widget makes the backdrop its parent too,
    // so callers allocate the widget with new and never delete it. Call this once per backdrop: a
    // widget that already has a layout does not take a second one.
    auto* layout = new QVBoxLayout(&backdrop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    backdrop.show();
    // Lets the pending layout and show events run, so that callers can read the widget's final
    // geometry after the grab.
    QCoreApplication::processEvents();
    return backdrop.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage paintButton(bool prominent, bool pressed, const QColor& color)
{
    const HUDButtonStyle style{prominent, color};
    const QSizeF body = style.bodySize(QStringLiteral("Go"));
    // Leaves 20 pixels free on each side of the body, room for a glow to show. The tests find the
    // body again by that same offset of (20, 20).
    QImage image((body + QSizeF(40, 40)).toSize(), QImage::Format_RGB32);
    // On black a translucent colour leaves just its own share, channel times opacity, which the
    // tests on fill and border rely on.
    image.fill(Qt::black);
    QPainter painter(&image);
    style.paint(painter, QRectF(QPointF(20, 20), body), QStringLiteral("Go"), pressed);
    return image;
}

} // namespace

// QtTest runs each private slot as a test of its own. One with a matching _data slot runs once per
// row of that table and reads the row's values with QFETCH.
class TestHudComponents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void backgroundIsBrightestAtItsFocus()
    {
        const QImage image = HUDBackground::render(QSize(960, 600)).convertToFormat(QImage::Format_RGB32);
        image.save(testOutputPath(QStringLiteral("kit-background.png")));
        QCOMPARE(image.size(), QSize(960, 600));
        const QRect focus(480 - 20, 270 - 20, 40, 40); // 50 % across, 45 % down
        const double centre = meanBrightness(image, focus);
        // The last area is no corner but the middle of the left edge, so the light has to fall off
        // sideways as well as towards the corners. The margin of 5 levels keeps rounding from
        // passing as a gradient.
        for (const QRect& corner : {QRect(0, 0, 40, 40), QRect(920, 0, 40, 40), QRect(0, 560, 40, 40),
                                    QRect(920, 560, 40, 40), QRect(0, 280, 40, 40)})
            QVERIFY2(centre > meanBrightness(image, corner) + 5, qPrintable(QString::number(centre)));
    }

    void gridBoundIsInclusive_data()
    {
        // At 480 the cells come out even and a line falls on the right edge, lighting the last
        // column, 479. At 470 the last cell is cut short and column 469 gets no line.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("lineOnRightEdge");
        QTest::newRow("whole cells") << 480 << true;
        QTest::newRow("part cell") << 470 << false;
    }

    void gridBoundIsInclusive()
    {
        QFETCH(int, width);
        QFETCH(bool, lineOnRightEdge);
        const QImage image = HUDBackground::render(QSize(width, 200));
        // Row 2 is free of scan lines (they cover y 0-1, 4-5, ...), row 2 of a column holds only the grid.
        const QRgb edge = image.pixel(width - 1, 2);
        // Two columns further in, near enough for the gradient to have hardly changed, yet clear
        // of a line on the edge.
        const QRgb inside = image.pixel(width - 3, 2);
        QCOMPARE(qGreen(edge) > qGreen(inside), lineOnRightEdge);
    }

    void partialUpdatesDrawWhatTheWholeDraws_data() { pixelRatios(); }

    void partialUpdatesDrawWhatTheWholeDraws()
    {
        QFETCH(qreal, ratio);
        const QSize size(500, 333);
        const QImage whole = HUDBackground::render(size, ratio);
        QVERIFY(!whole.hasAlphaChannel());
        // Areas that start and end inside grid cells, on lines and across crossings.
        QRegion damaged(QRect(7, 5, 90, 61));
        damaged += QRect(47, 100, 3, 150);
        damaged += QRect(200, 140, 145, 97);
        damaged += QRect(490, 320, 10, 13);
        // The copy keeps the device pixel ratio, so the painter below works in the same logical
        // coordinates at 1x and at 2x.
        QImage repaired = whole.copy();
        QPainter painter(&repaired);
        // Red is far from the backdrop's colours, so a pixel that the repaint misses shows up as a
        // large difference.
        for (const QRect& rect : damaged)
            painter.fillRect(rect, Qt::red);
        painter.setClipRegion(damaged);
        // The rectangle is still that of the whole backdrop and the clip alone narrows the work,
        // so gradient and grid must land where they do in the full picture.
        HUDBackground::paint(painter, QRectF(QPointF(0, 0), size));
        painter.end();
        // The gradient is stepped along each span from where the span starts: a level apart at most.
        QVERIFY(largestDifference(repaired, whole) <= 1);
    }

    void fadingBackdropShowsTheOpaqueOnesPicture_data() { pixelRatios(); }

    // Drawn less than opaque (an overlay fading out), the backdrop is the opaque one seen through, and a
    // partial update leaves the rest alone. The grid is laid over the gradient at the same opacity
    // rather than together with it, which moves a pixel by up to three levels.
    void fadingBackdropShowsTheOpaqueOnesPicture()
    {
        QFETCH(qreal, ratio);
        const QSize size(1000, 640);
        const QRect hole(300, 200, 200, 150);
        const QColor beneath(200, 120, 40);
        const auto underneath = [&] {
            QImage image(size * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(beneath);
            return image;
        };
        // The reference: the finished opaque picture laid on at 0.6, which keeps 0.4 of the colour
        // beneath. Its red of 200, for example, contributes 80.
        QImage seenThrough = underneath();
        {
            QPainter painter(&seenThrough);
            painter.setOpacity(0.6);
            painter.drawImage(QPointF(0, 0), HUDBackground::render(size, ratio));
            // Back to full opacity before the hole is filled; at 0.6 the fill would let some of
            // the backdrop through, and the hole would no longer be the untouched colour.
            painter.setOpacity(1);
            painter.fillRect(hole, beneath);
        }
        QImage fading = underneath();
        {
            QPainter painter(&fading);
            painter.setOpacity(0.6);
            // Cutting out the hole leaves a clip that is not one rectangle. Anything painted
            // inside the hole would differ from the plain colour in the reference.
            painter.setClipRegion(QRegion(QRect(QPoint(0, 0), size)) - hole);
            HUDBackground::paint(painter, QRectF(QPointF(0, 0), size));
        }
        QVERIFY(largestDifference(fading, seenThrough) <= 3);
    }

    void widgetAndPainterShowTheSameBackdrop()
    {
        const QSize size(640, 400);
        const QImage expected = HUDBackground::render(size);
        HUDBackground widget;
        widget.resize(size);
        // Converted first because QImage's == is false for pictures of different formats, whatever
        // their pixels.
        QCOMPARE(widget.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);

        // Painted at an offset, the backdrop moves with its area: the gradient and grid start at its corner.
        QImage painted(size + QSize(50, 30), QImage::Format_RGB32);
        painted.fill(Qt::black);
        QPainter painter(&painted);
        HUDBackground::paint(painter, QRectF(QPointF(50, 30), size));
        painter.end();
        QCOMPARE(painted.copy(QRect(QPoint(50, 30), size)), expected);
    }

    void glowDrawnOnceLooksLikeTheKeptOne()
    {
        // Paints the same glow each time, with only the key differing. The shape is drawn in its
        // own coordinates from (0, 0), and the origin given to Glow::paint puts it at (20, 14).
        const auto glowOf = [](const QString& key) {
            QImage image(QSize(120, 40), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            Glow::paint(painter, QPointF(20, 14), QSizeF(80, 12), 6, Theme::cyan(), key,
                        [](QPainter& shape) { shape.fillRect(QRectF(0, 0, 80, 12), Qt::black); });
            return image;
        };
        const QImage once = glowOf(QString());
        QVERIFY(once.pixelColor(20 - 3, 20).alpha() > 0); // it spreads beyond the shape
        QCOMPARE(once, glowOf(QStringLiteral("test-glow")));
        QCOMPARE(glowOf(QString()), once);
    }

    void wideGlowKeptAtHalfResolutionLooksLikeTheFullOne_data() { pixelRatios(); }

    void wideGlowKeptAtHalfResolutionLooksLikeTheFullOne()
    {
        QFETCH(qreal, ratio);
        const qreal radius = 16;
        // Origin and size are odd numbers, so at ratio 1 they do not halve to whole pixels; a
        // half-resolution glow that rounded its place or size would drift from the full one.
        const QPointF origin(41, 37);
        const QSizeF size(97, 23);
        const auto canvas = [ratio] {
            QImage image(QSize(220, 140) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        const auto shape = [size](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
        };
        QImage drawn = canvas();
        QPainter painter(&drawn);
        Glow::paint(painter, origin, size, radius, Theme::cyan(), QString(), shape);
        painter.end();

        // The same glow blurred at full resolution.
        const int spread = Glow::margin(radius);
        // Built in device pixels, with the spread added on all four sides so that the blur is not
        // cut off. The image has no pixel ratio yet: with one, the painter would scale by itself
        // and the scale below would double it.
        QImage full((size + QSizeF(2 * spread, 2 * spread)).toSize() * ratio,
                    QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        QPainter shapePainter(&full);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.scale(ratio, ratio);
        // After the scale, so the spread counts in logical units: twice as many device pixels at
        // ratio 2. In the other order the shape would sit too close to the corner there.
        shapePainter.translate(spread, spread);
        shape(shapePainter);
        shapePainter.end();
        // The blur works on the raw pixels, so its extent is multiplied by the ratio: 8 at 1x and
        // 16 at 2x for this radius.
        Glow::blurAndTint(full, radius / 2 * ratio, Theme::cyan());
        full.setDevicePixelRatio(ratio);
        QImage expected = canvas();
        painter.begin(&expected);
        // The picture starts a spread before the shape does, so moving it back by that much puts
        // the shape itself at the origin.
        painter.drawImage(origin - QPointF(spread, spread), full);
        painter.end();

        // Eight points left of the shape, whose edge is at 41, there must be some glow. Otherwise
        // two blank pictures would pass the comparison below.
        QVERIFY(drawn.pixelColor(QPoint(int(origin.x() - 8), 40) * ratio).alpha() > 0);
        // Within a few levels of 255; drawn a pixel off, it differs by 12.
        const int worst = largestDifference(drawn, expected);
        QVERIFY2(worst <= 4, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    }

    void prominentButtonIsFilledWithItsLabelInOnInk()
    {
        const QImage image = paintButton(true, false, Theme::accent());
        image.save(testOutputPath(QStringLiteral("kit-button-prominent.png")));
        const HUDButtonStyle style{true, Theme::accent()};
        const QRect body(QPoint(20, 20), style.bodySize(QStringLiteral("Go")).toSize());
        // More than half of the body close to the accent means that it is filled, not just
        // outlined or lettered in it.
        QVERIFY(pixelsNear(image, body, Theme::accent(), 6) > body.width() * body.height() / 2);
        QVERIFY(pixelsNear(image, body, Theme::onInk(), 40) > 10);
        // The glow lights the black around the body.
        QVERIFY(brightness(image.pixel(body.left() - 3, body.center().y())) > 10);
    }

    void plainButtonLabelTakesItsColour()
    {
        const QImage image = paintButton(false, false, Theme::amber());
        const QRect body(QPoint(20, 20),
                         HUDButtonStyle{false, Theme::amber()}.bodySize(QStringLiteral("Go")).toSize());
        QVERIFY(pixelsNear(image, body, Theme::amber(), 40) > 10);
        QCOMPARE(pixelsNear(image, body, Theme::onInk(), 8), pixelsNear(image, body, Qt::black, 8));
        QCOMPARE(image.pixel(body.left() - 3, body.center().y()), qRgb(0, 0, 0)); // no glow
    }

    void symbolLeadsTheLabel_data()
    {
        QTest::addColumn<bool>("prominent");
        QTest::newRow("plain") << false;
        QTest::newRow("prominent") << true;
    }

    void symbolLeadsTheLabel()
    {
        QFETCH(bool, prominent);
        const QColor color = Theme::amber();
        const HUDButtonStyle style{prominent, color};
        const QString label = QStringLiteral("Go");
        const QString symbol = QStringLiteral("plus");
        const QSizeF bare = style.bodySize(label);
        const QSizeF led = style.bodySize(label, symbol);
        QVERIFY(led.width() >= bare.width() + 12);
        QCOMPARE(led.height(), bare.height());

        // The symbol is drawn in the label's colour in the body's leading part, where no text is.
        QImage image((led + QSizeF(40, 40)).toSize(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        style.paint(painter, QRectF(QPointF(20, 20), led), label, false, symbol);
        painter.end();
        // The label's own colour differs between the two kinds: on a filled body it is the on-ink
        // colour, on a plain one the button's colour.
        const QColor ink = prominent ? Theme::onInk() : color;
        const int leading = int(led.width() - bare.width());
        // The width gained over the bare label is the part the symbol takes up. The area starts 14
        // pixels into the body and ends a little early, to keep the label's first letter out of
        // the count.
        const QRect symbolArea(20 + 14, 20, leading - 2, int(led.height()));
        // Its strokes in that colour, softened at the edges at this small size.
        QVERIFY(pixelsNear(image, symbolArea, ink, 8) > 0);
        QVERIFY(pixelsNear(image, symbolArea, ink, 100) > 10);
    }

    void disabledButtonIsDimmed()
    {
        HUDButton button(QStringLiteral("Go"), true, Theme::cyan());
        button.resize(button.sizeHint());
        // Holds the button by reference and renders it afresh at each call, so the same lambda
        // gives the enabled and then the disabled look.
        const auto drawn = [&button] {
            QImage image(button.size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            button.render(&image, {}, {}, QWidget::DrawChildren); // over black, not the window colour
            return image;
        };
        const QRect body = button.bodyRect();
        const double enabled = meanBrightness(drawn(), body);
        button.setEnabled(false);
        const double disabled = meanBrightness(drawn(), body);
        QVERIFY2(disabled < enabled * 0.7, qPrintable(QStringLiteral("%1 %2").arg(disabled).arg(enabled)));
    }

    void pressingChangesOnlyAPlainButtonsFill_data()
    {
        QTest::addColumn<bool>("prominent");
        QTest::newRow("plain") << false;
        QTest::newRow("prominent") << true;
    }

    void pressingChangesOnlyAPlainButtonsFill()
    {
        QFETCH(bool, prominent);
        const QColor color = Theme::cyan();
        const QImage rest = paintButton(prominent, false, color);
        const QImage pressed = paintButton(prominent, true, color);
        // A filled body must not change by a single pixel when pressed. The spots below are chosen
        // for the plain look, so this case ends here.
        if (prominent) {
            QCOMPARE(pressed, rest);
            return;
        }
        // A spot of fill between the border and the label, and a spot of border.
        const QPoint fill(24, 24);
        // Column 20 is the body's first, so this lies on the left border, well below the rounded
        // part of the corner.
        const QPoint border(20, 40);
        // The fill is 0.06 opaque at rest and 0.18 when pressed. On black, a green of 200 would
        // come out as 12 and then 36.
        QCOMPARE(qGreen(rest.pixel(fill)), int(std::lround(color.green() * 0.06)));
        QCOMPARE(qGreen(pressed.pixel(fill)), int(std::lround(color.green() * 0.18)));
        // The border stays at 0.6 over either fill.
        for (const auto& [image, fillOpacity] : {std::pair{rest, 0.06}, std::pair{pressed, 0.18}}) {
            // The border covers 0.6 and lets 0.4 of the fill through: 0.6 + 0.4 * 0.06 = 0.624 at
            // rest and 0.672 when pressed. A green of 200 would give about 125 and 134.
            const double expected = color.green() * (0.6 + 0.4 * fillOpacity);
            QVERIFY2(std::abs(qGreen(image.pixel(border)) - expected) <= 2,
                     qPrintable(QString::number(expected)));
        }
    }

    void buttonTakesClicksOnItsBodyOnly()
    {
        HUDButton button(QStringLiteral("Save"), true, Theme::accent());
        button.resize(button.sizeHint());
        QCOMPARE(button.bodyRect().size(), button.buttonStyle().bodySize(QStringLiteral("Save")).toSize());
        QSignalSpy clicks(&button, &QPushButton::clicked);
        // Inside the widget but outside the body, in the margin around it, so the click must not
        // count.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(clicks.count(), 0);
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.bodyRect().topLeft() + QPoint(1, 1));
        QCOMPARE(clicks.count(), 1);
    }

    void panelHoldsItsContentPaddedAndLetsClicksThroughItsBrackets()
    {
        HUDBackground backdrop;
        auto* panel = new HUDPanel(Theme::cyan(), 16);
        auto* content = new QPushButton(QStringLiteral("Inside"));
        panel->setContent(content);
        const QImage image = grabOnBackdrop(backdrop, panel, QSize(320, 160));
        image.save(testOutputPath(QStringLiteral("kit-panel.png")));

        const QRect frame = panel->frameRect();
        // The 16 given to the panel is the padding between frame and content on each side, which
        // is why the width below is short by 32.
        QCOMPARE(content->geometry().topLeft(), frame.topLeft() + QPoint(16, 16));
        QCOMPARE(content->width(), frame.width() - 32);
        // The content sits at the top; the height follows it.
        QCOMPARE(panel->sizeHint().height(), content->sizeHint().height() + 32 + 2 * HUDPanel::bleed());
        // Brackets glow in the accent at the frame's corner; they do not catch the content's clicks.
        const QPoint corner = panel->mapTo(panel->window(), frame.topLeft());
        QVERIFY(colorDistance(image.pixel(corner + QPoint(4, 0)), Theme::cyan()) < 120);
        QCOMPARE(panel->childAt(content->geometry().topLeft() + QPoint(1, 1)), content);
        // A point in the padding, right at a bracket. childAt passes over widgets that are
        // transparent to the mouse, so null means that nothing there would take a click.
        QCOMPARE(panel->childAt(frame.topLeft() + QPoint(1, 1)), nullptr);
    }

    void labelRowKeepsBarAndTitleAtTheLeadingEdge_data()
    {
        QTest::addColumn<QString>("meta");
        QTest::newRow("with meta") << "12 open";
        QTest::newRow("without meta") << "";
    }

    void labelRowKeepsBarAndTitleAtTheLeadingEdge()
    {
        QFETCH(QString, meta);
        HUDBackground backdrop;
        auto* label = new HUDLabel(QStringLiteral("Today"), meta, Theme::amber());
        const QImage image = grabOnBackdrop(backdrop, label, QSize(400, 30));
        image.save(testOutputPath(QStringLiteral("kit-label-%1.png").arg(meta.isEmpty() ? "plain" : "meta")));
        QCOMPARE(label->width(), 400);
        // The label is a direct child of the backdrop, so its geometry is already in the
        // coordinates of the grabbed picture.
        const int midY = label->geometry().center().y();
        // The bar is cyan whatever the label's colour is.
        QVERIFY(colorDistance(image.pixel(0, midY), Theme::cyan()) < 60);
        QVERIFY(pixelsNear(image, QRect(10, 0, 100, 30), Theme::amber(), 60) > 5);
        // Nothing but the backdrop in the middle of the row; the meta, in ink3, at the trailing end.
        QCOMPARE(pixelsNear(image, QRect(150, 0, 150, 30), Theme::amber(), 60), 0);
        // Serves both rows: the last 80 pixels must hold text in ink3 when there is a meta and
        // practically none when there is not.
        QCOMPARE(pixelsNear(image, QRect(320, 0, 80, 30), Theme::ink3(), 40) > 5, !meta.isEmpty());
    }

    // Each corner's glow is drawn apart: on a frame whose corners lie far apart, the marks and their
    // glow are those of the whole frame's marks glowing at once, every corner facing its own way.
    void bracketsOnALargeFrameGlowLikeTheWholeFrame()
    {
        const QRectF frame(20, 20, 260, 120);
        const qreal length = 14;
        const QColor color = Theme::amber();
        QPainterPath marks;
        for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
            const QPointF corner(x * frame.width(), y * frame.height());
            // The signs turn each mark inwards from its corner. At the bottom right, (260, 120),
            // both are -1 and the mark runs from (260, 106) through the corner to (246, 120).
            const qreal sx = x ? -1 : 1;
            const qreal sy = y ? -1 : 1;
            marks.moveTo(corner + QPointF(0, sy * length));
            marks.lineTo(corner);
            marks.lineTo(corner + QPointF(sx * length, 0));
        }
        QPen pen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        const auto canvas = [] {
            QImage image(300, 160, QImage::Format_RGB32);
            image.fill(Qt::black);
            return image;
        };

        QImage drawn = canvas();
        QPainter painter(&drawn);
        CornerBrackets::paint(painter, frame, color, length);
        painter.end();
        drawn.save(testOutputPath(QStringLiteral("kit-brackets-large.png")));

        QImage whole = canvas();
        painter.begin(&whole);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke 2 wide reaches 1 beyond the path, so the glowing area is the frame grown by 1
        // on each side, 262 by 122 from (19, 19). The shape is shifted by (1, 1) to make up for
        // it.
        Glow::paint(painter, frame.topLeft() - QPointF(1, 1), frame.size() + QSizeF(2, 2), 5,
                    Theme::withOpacity(color, 0.8), QString(), [&](QPainter& shape) {
                        shape.translate(1, 1);
                        shape.strokePath(marks, pen);
                    });
        // Recoloured only after the glow, whose shape strokes with this same pen. The marks are
        // then drawn last, on top of their glow.
        pen.setColor(color);
        painter.translate(frame.topLeft());
        painter.strokePath(marks, pen);
        painter.end();

        const int worst = largestDifference(drawn, whole);
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
        // QRectF's right() is x plus width, here 280, so this samples x 283 and y 136: outside the
        // frame, beside the upright arm of the bottom right mark.
        QVERIFY(brightness(drawn.pixel(frame.right() + 3, frame.bottom() - 4)) > 10); // glow outside
    }

    void bracketsDrawOnFramesSmallerThanTheirArms()
    {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        CornerBrackets::paint(painter, QRectF(10, 10, 20, 20), Theme::amber(), 14);
        painter.end();
        image.save(testOutputPath(QStringLiteral("kit-brackets-small.png")));
        // Two arms of 14 do not fit on a side of 20: from the left one would reach x 24, from the
        // right one x 16. The top side is therefore covered throughout, which the fifth point, its
        // middle, checks.
        for (const QPoint& corner :
             {QPoint(10, 10), QPoint(29, 10), QPoint(10, 29), QPoint(29, 29), QPoint(20, 10)})
            QVERIFY(colorDistance(image.pixel(corner), Theme::amber()) < 120);
        QCOMPARE(brightness(image.pixel(20, 20)) < 40, true); // the middle of the frame stays dark
    }
};

// Supplies main(), which creates the QApplication that widgets need before it runs the slots. The
// moc output is included below because the Q_OBJECT class is declared in a source file rather than
// a header.
QTEST_MAIN(TestHudComponents)
#include "TestHudComponents.moc"
