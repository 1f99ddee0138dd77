#include "kit/SheetText.h"
#include "screens/LineClampText.h"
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
        QCOMPARE(widget.heightForWidth(width), int(qMax<qsizetype>(1, expected.size())) * lineHeight);
    }
};

QTEST_MAIN(TestLineClampText)
#include "TestLineClampText.moc"
