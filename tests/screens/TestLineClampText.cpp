/*
 * Checks a widget that clamps text to a number of lines, in three ways. Short texts are compared
 * with lines written out by hand; long and awkward ones with what ClampedText gives for the whole
 * text, after the widget has already laid out another text; and a start of each text with the
 * whole of it. The last two share one table of texts, so a row added there is run by both.
 */
#include "kit/ClampedText.h"
#include "kit/SheetText.h"
#include "screens/LineClampText.h"
#include "screens/logic/MorningSummary.h"
#include "screens/logic/PeopleLoops.h"
#include "tests/support/TestSupport.h"

#include <QFontMetricsF>
#include <QtTest>
#include <cmath>

// Text wrapped to the width over at most so many lines, the last cut with "…" when the text goes on.
class TestLineClampText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void wrapsThenCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        // The words in a cut line depend on the font, so such a line is checked only for its
        // ending and its width.
        QTest::addColumn<QStringList>("expected"); // "…" marks a line that must end cut
        QTest::newRow("fits on one line") << "word word" << 2 << QStringList{"word word"};
        QTest::newRow("fills two lines exactly")
            << "word word word word" << 2 << QStringList{"word word", "word word"};
        QTest::newRow("goes on: the last line is cut")
            << "word word word word word word" << 2 << QStringList{"word word", "…"};
        QTest::newRow("a line break starts a line") << "word\nword" << 3 << QStringList{"word", "word"};
        QTest::newRow("one line allowed") << "word word word" << 1 << QStringList{"…"};
        QTest::newRow("empty") << "" << 2 << QStringList{};
    }

    void wrapsThenCuts()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(QStringList, expected);
        const QFont font = SheetText::systemFont(13);
        LineClampText widget(font, Qt::white, maxLines);
        widget.setText(text);
        // Room for two words and a little more, never three.
        const QFontMetricsF metrics(font);
        // The width is measured from the font in use, so the expected breaks hold whatever font
        // the system gives.
        const int width = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("word word")))) + 4;
        const QStringList lines = widget.lines(width);
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (expected[i] == QStringLiteral("…")) {
                QVERIFY2(lines[i].endsWith(QChar(0x2026)), qPrintable(lines[i]));
                QVERIFY(metrics.horizontalAdvance(lines[i]) <= width);
            } else {
                QCOMPARE(lines[i], expected[i]);
            }
        }
        const int lineHeight = int(std::ceil(metrics.lineSpacing()));
        // An empty text has no lines but still takes the height of one, hence the lower bound of
        // 1.
        QCOMPARE(widget.heightForWidth(width), int(qMax<qsizetype>(1, expected.size())) * lineHeight);
    }

    // Layouts kept for a few widths and the size asked for follow the text: the lines at any width are
    // those of the whole text, the size of a text up to a screen's worth is its whole one-line width and
    // height there, and a longer one is wider than any screen over its paragraphs' lines.
    void layoutsAndSizeFollowTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        const QString flag = QStringLiteral("\U0001F1EC\U0001F1E7");
        QTest::newRow("short") << QStringLiteral("Walk by the river") << 2;
        QTest::newRow("two paragraphs") << QStringLiteral("Walk by the river\nTea after") << 3;
        QTest::newRow("just too long for one line") << QStringLiteral("word ").repeated(40) << 1;
        // 2048 is the longest text still measured whole: the check below takes this row through
        // its exact branch, and one more unit would take the other.
        QTest::newRow("a screen's worth exactly") << QString(2048, QLatin1Char('m')) << 3;
        // 26 units times 40330 make 1048580, just over 1 << 20.
        QTest::newRow("a megabyte of words")
            << QStringLiteral("morning walk by the river ").repeated(40330) << 3;
        QTest::newRow("a megabyte without spaces") << QString(1 << 20, QLatin1Char('x')) << 2;
        // The first emoji takes units 2047 and 2048 counted from zero, so a cut after 2048 units
        // would leave half a pair.
        QTest::newRow("a surrogate pair at the measured end")
            << QString(2047, QLatin1Char('a')) + QStringLiteral("\U0001F600").repeated(500000) << 3;
        // Here a cut after 2048 units would keep the "e" and lose its accent. No surrogate pair is
        // split, so a check for pairs alone would not notice.
        QTest::newRow("a combining mark at the measured end")
            << QString(2047, QLatin1Char('a')) + QStringLiteral("e\u0301").repeated(500000) << 3;
        // A flag is two code points and four UTF-16 units, so even a cut between code points can
        // break one in half.
        QTest::newRow("flags") << flag.repeated(300000) << 2;
        QTest::newRow("right to left")
            << QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ").repeated(100000) << 2;
        QTest::newRow("paragraphs, then a megabyte")
            << QStringLiteral("one\ntwo\n") + QString(1 << 20, QLatin1Char('z')) << 4;
    }

    void layoutsAndSizeFollowTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        const QFont font = SheetText::systemFont(13);
        const QFontMetricsF metrics(font);
        const int lineHeight = int(std::ceil(metrics.lineSpacing()));
        LineClampText widget(font, Qt::white, maxLines);
        // Lines and size are asked for with this text first, so that anything kept from it and not
        // dropped by the next setText shows up as a wrong result.
        widget.setText(QStringLiteral("an earlier text, laid out at every width"));
        // 240 and 90 come back after four other widths each, so a width asked for again is checked
        // too, whether its layout was kept or has to be made anew.
        const QList<int> widths{240, 90, 600, 37, 1200, 240, 90};
        for (int width : widths)
            widget.lines(width);
        widget.sizeHint();
        widget.setText(text);
        for (int width : widths)
            QCOMPARE(widget.lines(width), ClampedText::lines(text, font, width, maxLines));

        const QSize size = widget.sizeHint();
        if (text.size() <= 2048) {
            // The fractional width is rounded up and given one pixel more; the height is then that
            // of the lines at this very width, not at a wider one.
            const int width = int(std::ceil(ClampedText::oneLineWidth(metrics, text))) + 1;
            QCOMPARE(size.width(), width);
            QCOMPARE(size.height(),
                     int(qMax<qsizetype>(1, ClampedText::lines(text, font, width, maxLines).size())) *
                         lineHeight);
        } else {
            QVERIFY(size.width() > 4000);
            QVERIFY(size.height() >= lineHeight && size.height() <= maxLines * lineHeight);
            // The line count comes from the breaks in the first 2048 units. "one\ntwo\n" and a
            // megabyte of "z" has two breaks there, so three lines of the four allowed; a text
            // without breaks counts as one.
            QCOMPARE(size.height() / lineHeight,
                     int(std::min<qsizetype>(maxLines, text.left(2048).count('\n') + 1)));
        }
        widget.setLineGap(3);
        // The gap lies between lines and not after the last: three lines of 16 give 3 * 19 - 3 =
        // 54. The size was already asked for, so a change of gap has to renew it.
        QCOMPARE(widget.sizeHint().height(), size.height() / lineHeight * (lineHeight + 3) - 3);
    }

    // The start of a long text the home and to-do panels read shows as the whole text: clamped, with
    // its size, and elided on one line.
    void aStartShowsAsTheWholeText_data() { layoutsAndSizeFollowTheText_data(); }

    void aStartShowsAsTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        const QFont font = SheetText::systemFont(13);
        // Both lengths must leave enough text to fill the lines at the widest width below. A text
        // shorter than the length is compared with itself.
        for (const qsizetype shown : {kMorningTextShown, PeopleLoops::kLoopTextShown}) {
            LineClampText whole(font, Qt::white, maxLines);
            whole.setText(text);
            LineClampText start(font, Qt::white, maxLines);
            start.setText(text.left(shown));
            for (int width : {37, 90, 240, 362, 600, 1200}) {
                QCOMPARE(start.lines(width), whole.lines(width));
                // If a start fitted the width where the whole text does not, it would end without
                // "…" and the two would differ.
                QCOMPARE(ClampedText::elideRight(QFontMetricsF(font), text.left(shown), width),
                         ClampedText::elideRight(QFontMetricsF(font), text, width));
            }
            QCOMPARE(start.sizeHint(), whole.sizeHint());
        }
    }
};

QTEST_MAIN(TestLineClampText)
#include "TestLineClampText.moc"
