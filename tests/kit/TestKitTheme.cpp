/*
 * Checks the theme's colours against their assets and for readable contrast, and the font helpers
 * for the weight, size and family they deliver. Font tests look at the requested QFont, at what
 * QFontInfo says was really matched, or at the drawn pixels, depending on what could go wrong. The
 * fallback tests replace the process-wide family check so that families seem to be missing, and
 * cleanup removes the replacement after each row. Without that, later tests would go on seeing
 * fallback fonts.
 */
#include "kit/Fonts.h"
#include "kit/SizedText.h"
#include "kit/Theme.h"
#include "resources/ResourceAssets.h"
#include "tests/support/TestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is turned into linear light, then
// weighted by how bright it looks. The weights add up to 1, so black gives 0 and white gives 1.
// Alpha is ignored.
double luminance(const QColor& color)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// WCAG contrast ratio, from 1 for equal luminance to (1 + 0.05) / (0 + 0.05) = 21 for black on
// white. The lighter colour goes on top, so the order of the arguments doesn't matter.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool jetBrainsInstalled()
{
    return QFontDatabase::hasFamily(QStringLiteral("JetBrains Mono"));
}

} // namespace

class TestKitTheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }
    // Also runs after a failed or skipped row, which a reset at the end of a test body would not.
    void cleanup() { setFontFamilyCheck(nullptr); }

    void colorsComeFromTheirAssets()
    {
        const std::vector<std::pair<const char*, QColor>> colors{
            {"bg", Theme::bg()},     {"ink", Theme::ink()},     {"ink2", Theme::ink2()},
            {"ink3", Theme::ink3()}, {"onInk", Theme::onInk()}, {"accent", Theme::accent()},
            {"cyan", Theme::cyan()}, {"amber", Theme::amber()}};
        for (const auto& [name, color] : colors) {
            // Checked first because two invalid colours compare equal, so a missing asset could
            // otherwise pass the comparison below.
            QVERIFY2(color.isValid(), name);
            QCOMPARE(color, colorAsset(QString::fromLatin1(name)));
        }
        // Read once: the same object on every call.
        QCOMPARE(&Theme::cyan(), &Theme::cyan());
    }

    void textColorsStepDownInContrastOnTheDarkBackground()
    {
        // The contrast steps below assume light text on a dark ground, so the background must be
        // close to black.
        QVERIFY(luminance(Theme::bg()) < 0.02);
        QVERIFY(contrast(Theme::ink(), Theme::bg()) > contrast(Theme::ink2(), Theme::bg()));
        QVERIFY(contrast(Theme::ink2(), Theme::bg()) > contrast(Theme::ink3(), Theme::bg()));
        // Even the faintest text keeps the 3:1 that WCAG asks of large text; text on filled
        // buttons is held to the 4.5:1 for normal text.
        QVERIFY(contrast(Theme::ink3(), Theme::bg()) >= 3.0);
        // Text on a filled button must read on every fill it is used on.
        for (const QColor& fill : {Theme::accent(), Theme::cyan(), Theme::amber()})
            QVERIFY(contrast(Theme::onInk(), fill) >= 4.5);
    }

    void withOpacityMultipliesAlpha()
    {
        // Half of 255 is 127.5, expected as 128. A colour that is already translucent is scaled
        // from its own alpha, 128 to 64, and a factor above 1 stops at 255.
        QCOMPARE(Theme::withOpacity(QColor(10, 20, 30), 0.5).alpha(), 128);
        QCOMPARE(Theme::withOpacity(QColor(10, 20, 30, 128), 0.5).alpha(), 64);
        QCOMPARE(Theme::withOpacity(QColor(10, 20, 30), 2.0).alpha(), 255);
    }

    void monoFontTakesTheNearestInstalledWeight_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("regular") << 400 << 400;
        QTest::newRow("medium") << 500 << 500;
        QTest::newRow("semibold") << 600 << 600;
        QTest::newRow("bold") << 700 << 700;
        // 640 is 40 away from 600 and 60 away from 700, so the lighter weight wins. In the next
        // row 900 comes down to 800, the heaviest one expected.
        QTest::newRow("between") << 640 << 600;
        QTest::newRow("beyond the heaviest") << 900 << 800;
    }

    void monoFontTakesTheNearestInstalledWeight()
    {
        // Without the family monoFont falls back to regular weight, and the rows above 400 would
        // fail for a reason outside the code.
        if (!jetBrainsInstalled())
            QSKIP("fonts-jetbrains-mono is not installed");
        QFETCH(int, requested);
        QFETCH(int, expected);
        const QFont font = monoFont(11, requested);
        QCOMPARE(font.pixelSize(), 11);
        QCOMPARE(int(font.weight()), expected);
        // The checks above read what the font asks for; QFontInfo tells which family and weight
        // the system really matched.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("JetBrains Mono"));
        QCOMPARE(info.weight(), expected);
    }

    void halfSizesAreDrawnAtTheirSize_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::newRow("space title, clock, banner") << 10.5;
        QTest::newRow("dock captions") << 9.5;
    }
    void halfSizesAreDrawnAtTheirSize()
    {
        QFETCH(qreal, size);
        // The ink of a row of capitals, drawn as the interface draws text: wider than at the whole size
        // below, narrower than at the one above. Qt alone would draw 10.5 as 11.
        const QString text = QStringLiteral("HHHHHHHHHHHH");
        // Draws the text at the given size and returns the distance between its leftmost and
        // rightmost inked columns. That is one less than the number of columns covered, which
        // doesn't matter for comparing sizes.
        auto inkWidth = [&](qreal s) {
            QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setPen(Qt::black);
            SizedText::draw(painter, QRectF(10, 10, 380, 40), Qt::AlignLeft | Qt::AlignVCenter, text,
                            monoFont(s, 500));
            painter.end();
            // Starting values outside the image let the first inked pixel set both ends. If
            // nothing were drawn the result would be -1 - 400 = -401 for every size, and the
            // strict comparison would fail.
            int left = image.width();
            int right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Skips the faintest antialiased edge pixels, which would blur the small
                    // differences in width between sizes.
                    if (qAlpha(image.pixel(x, y)) > 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            return right - left;
        };
        // For 10.5 the neighbours are 10 and 11. A whole number in the data would make all three
        // widths equal and fail, so the rows must hold fractional sizes.
        const int below = inkWidth(std::floor(size));
        const int half = inkWidth(size);
        const int above = inkWidth(std::ceil(size));
        QVERIFY2(below < half && half < above,
                 qPrintable(QStringLiteral("%1 < %2 < %3").arg(below).arg(half).arg(above)));
        // Measuring must follow the half size as drawing does, or a layout would reserve the wrong
        // width.
        const QSizeF measured = SizedText::size(monoFont(size, 500), text);
        QVERIFY(SizedText::size(monoFont(std::floor(size), 500), text).width() < measured.width());
        QVERIFY(measured.width() < SizedText::size(monoFont(std::ceil(size), 500), text).width());
        // QFont holds pixel sizes as whole numbers, so the half size has to be read back through
        // logicalFontSize.
        QCOMPARE(logicalFontSize(monoFont(size, 500)), size);
    }

    void monoFontFallsBackToTheSystemMonospaceAtRegularWeight_data()
    {
        QTest::addColumn<int>("requested");
        for (int weight : {400, 500, 600, 700})
            QTest::addRow("%d", weight) << weight;
    }

    void monoFontFallsBackToTheSystemMonospaceAtRegularWeight()
    {
        QFETCH(int, requested);
        // Must be set before the font is requested. It reports each family as missing, so the
        // fallback is tested even where the font is installed.
        setFontFamilyCheck([](const QString&) { return false; });
        const QFont font = monoFont(10, requested);
        QCOMPARE(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        // Regular whatever weight was requested, unlike the display font's fallback, which keeps
        // its weight.
        QCOMPARE(font.weight(), QFont::Normal);
        QCOMPARE(font.pixelSize(), 10);
        // The host decides what its monospace family looks like; what is ours is asking for one.
        QCOMPARE(font.styleHint(), QFont::Monospace);
    }

    void displayFontFallsBackToTheSystemFont_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("weight");
        QTest::newRow("bold") << "Rajdhani-Bold" << int(QFont::Bold);
        QTest::newRow("semibold") << "Rajdhani-SemiBold" << int(QFont::DemiBold);
    }

    void displayFontFallsBackToTheSystemFont()
    {
        QFETCH(QString, face);
        QFETCH(int, weight);
        setFontFamilyCheck([](const QString&) { return false; });
        const QFont font = displayFont(face, 40);
        QCOMPARE(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        // The fallback keeps the weight of the face that was asked for, so headings stay bold in
        // the system font.
        QCOMPARE(int(font.weight()), weight);
        QCOMPARE(font.pixelSize(), 40);
    }

    void displayFontUsesTheShippedFaces_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("style");
        QTest::newRow("bold") << "Rajdhani-Bold"
                              << "Rajdhani"
                              << "Bold";
        // The semibold face is expected under a family name of its own with the style Regular, not
        // as a style of the family in the row above.
        QTest::newRow("semibold") << "Rajdhani-SemiBold"
                                  << "Rajdhani SemiBold"
                                  << "Regular";
    }

    void displayFontUsesTheShippedFaces()
    {
        QFETCH(QString, face);
        QFETCH(QString, family);
        QFETCH(QString, style);
        // Asks for the matched font, so a face that failed to load shows up here as another
        // family.
        const QFontInfo info(displayFont(face, 24));
        QCOMPARE(info.family(), family);
        QCOMPARE(info.styleName(), style);
    }

    void trackingIsAbsoluteLetterSpacing()
    {
        const QFont font = withTracking(monoFont(11, 500), 1.6);
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        // 1.6 * 64 is 102.4, and 102 / 64 is 1.59375. One whole unit is about 0.0156, so the
        // tolerance covers rounding either way.
        QVERIFY(std::abs(font.letterSpacing() - 1.6) < 0.02); // stored in 1/64 units
    }
};

QTEST_MAIN(TestKitTheme)
#include "TestKitTheme.moc"
