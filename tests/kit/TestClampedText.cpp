/*
 * Holds ClampedText, which shortens long text to a few lines, one elided line or a capped label,
 * against plain references. wholeTextLines lays out the text from its beginning for comparison
 * with lines, and QFontMetricsF::elidedText does the same for elideRight; both sides get the same
 * font and width. Exact comparison uses texts of up to 20000 units, while megabyte texts are
 * checked by line count, ellipsis and a lower bound on width.
 */
#include "kit/ClampedText.h"
#include "kit/SheetText.h"
#include "tests/support/TestSupport.h"

#include <QTextLayout>
#include <QtTest>

namespace {

// The lines as laying out the whole text gives them: what the clamped layout must match.
QStringList wholeTextLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    // An empty text or a width of nothing stands for no lines at all, not for one blank line.
    if (text.isEmpty() || width <= 0)
        return {};
    QString laid = text;
    // QTextLayout breaks lines at the line separator, not at a newline. One unit replaces one
    // unit, so positions in the layout still index laid.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    // A word is broken only when it doesn't fit on a line by itself, which the texts without
    // spaces depend on.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before textLength is
        // read or the next line is created.
        line.setLineWidth(width);
        // The last allowed line takes everything still left, not just its own share, and elides
        // that. With "a line\n" repeated, three lines and a wide limit, two lines read "a line"
        // and the third runs on as "a line a line" up to the ellipsis.
        if (shown.size() == maxLines - 1) {
            const QString rest = laid.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            shown << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Trimming removes the separator or the blank at which the line was broken.
        shown << laid.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown;
}

// The result has exactly the given length, so the last piece may be cut: "a line\n" fits 2857
// times into 20000 and leaves one "a". The piece must not be empty, or the loop would not end.
QString repeated(const QString& piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

} // namespace

// Clamped and elided text reads exactly as if the whole text had been laid out, however long it is.
class TestClampedText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void readsAsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("maxLines");
        const QString words = repeated(QStringLiteral("morning walk by the river "), 20000);
        const QString solid = repeated(QStringLiteral("x"), 20000);
        // Characters much narrower than the average: the first guess of how much shows falls short.
        const QString narrow = repeated(QStringLiteral("il"), 20000);
        const QString lines = repeated(QStringLiteral("a line\n"), 20000);
        // Pairs of UTF-16 units: a cut must not split one.
        const QString emoji = repeated(QString::fromUtf8("\xF0\x9F\x8C\x8A"), 20000);
        const QString wide = repeated(QString::fromUtf8("\xE6\x97\xA5\xE8\xA8\x98"), 20000);
        // Six texts, three widths and two limits make 36 rows. A width of 1 is narrower than a
        // letter, and 37.5 would reveal rounding to whole pixels.
        for (const int maxLines : {1, 3}) {
            for (const qreal width : {1.0, 37.5, 400.0}) {
                const QString shape = QStringLiteral(" %1 lines at %2").arg(maxLines).arg(width);
                QTest::addRow("words%s", qPrintable(shape)) << words << width << maxLines;
                QTest::addRow("no spaces%s", qPrintable(shape)) << solid << width << maxLines;
                QTest::addRow("narrow letters%s", qPrintable(shape)) << narrow << width << maxLines;
                QTest::addRow("line breaks%s", qPrintable(shape)) << lines << width << maxLines;
                QTest::addRow("emoji%s", qPrintable(shape)) << emoji << width << maxLines;
                QTest::addRow("wide letters%s", qPrintable(shape)) << wide << width << maxLines;
            }
        }
        QTest::newRow("short text that fits") << QStringLiteral("Quiet Sunday") << 400.0 << 2;
        QTest::newRow("empty") << QString() << 400.0 << 2;
    }

    void readsAsTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(int, maxLines);
        const QFont font = SheetText::systemFont(13);
        QCOMPARE(ClampedText::lines(text, font, width, maxLines),
                 wholeTextLines(text, font, width, maxLines));
        const QFontMetricsF metrics(font);
        QCOMPARE(ClampedText::elideRight(metrics, text, width),
                 metrics.elidedText(text, Qt::ElideRight, width));
    }

    void longTextsClampQuickly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a megabyte of words")
            << repeated(QStringLiteral("morning walk by the river "), 1 << 20);
        QTest::newRow("a megabyte without a space") << repeated(QStringLiteral("x"), 1 << 20);
    }

    // A megabyte is never laid out whole (which takes many seconds in this build): the lines and
    // the one-line width come from the start of the text.
    void longTextsClampQuickly()
    {
        QFETCH(QString, text);
        const QFont font = SheetText::systemFont(13);
        const QFontMetricsF metrics(font);
        // No reference is computed here, since laying out the whole text is the cost that this
        // test avoids.
        const QStringList shown = ClampedText::lines(text, font, 300, 2);
        // Checked before shown[1] is read; a failed QCOMPARE returns, so a short list is not
        // indexed past its end.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[1].endsWith(QChar(0x2026)));
        QVERIFY(ClampedText::elideRight(metrics, text, 300).endsWith(QChar(0x2026)));
        // Only a lower bound, far above the 300 used for clamping: the exact width would require
        // measuring the whole megabyte.
        QVERIFY(ClampedText::oneLineWidth(metrics, text) > 2000);
    }

    // The limit counts UTF-16 units and leaves out the ellipsis, so a cut label may be one unit
    // longer than kLongestLabel. In the last row the letters fill all but one unit and an emoji
    // needs two, so the ellipsis follows the letters directly.
    void capped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short: as it is") << QStringLiteral("Ann") << QStringLiteral("Ann");
        // A text of exactly the limit stays as it is, without an ellipsis.
        QTest::newRow("the longest kept") << QString(ClampedText::kLongestLabel, QLatin1Char('a'))
                                          << QString(ClampedText::kLongestLabel, QLatin1Char('a'));
        QTest::newRow("a megabyte cut")
            << QString(1 << 20, QLatin1Char('a'))
            << QString(ClampedText::kLongestLabel, QLatin1Char('a')) + QChar(0x2026);
        // An emoji across the cut is left out whole.
        QTest::newRow("between whole characters")
            << QString(ClampedText::kLongestLabel - 1, QLatin1Char('a')) +
                   repeated(QString::fromUtf8("\xF0\x9F\x8C\x8A"), 4)
            << QString(ClampedText::kLongestLabel - 1, QLatin1Char('a')) + QChar(0x2026);
    }

    void capped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ClampedText::capped(text), shown);
    }
};

// Fonts and text layout need a GUI application, so this main is not the guiless one.
QTEST_MAIN(TestClampedText)
#include "TestClampedText.moc"
