/*
 * Checks ShownText::clean by table: white space is trimmed and collapsed, control and direction
 * characters vanish, and text over the limit is cut to end in an ellipsis that counts towards it.
 */
#include "platform/core/ShownText.h"

#include <QTest>

class TestShownText : public QObject {
    Q_OBJECT
private slots:
    void cleansAndCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "upstream_unavailable" << qsizetype(300) << "upstream_unavailable";
        QTest::newRow("line breaks and tabs become spaces") << "  one\r\ntwo\tthree \n"
                                                            << qsizetype(300) << "one two three";
        // Only the escape character itself is dropped, so the printable rest of the sequence,
        // "[31m", stays in the text.
        QTest::newRow("controls and direction overrides go")
            << QString::fromUtf8("a\x01\x1b[31mb\u202Ec\u2066d\u0085") << qsizetype(300) << "a[31mbcd";
        QTest::newRow("exactly at the limit") << QString(10, 'x') << qsizetype(10) << QString(10, 'x');
        QTest::newRow("one past the limit")
            << QString(11, 'x') << qsizetype(10) << QString(9, 'x') + QChar(0x2026);
        // The text is 12 UTF-16 units long. The limit of 10 leaves 9 before the ellipsis, but the
        // ninth would be half an emoji, so 8 are kept.
        QTest::newRow("no half of a surrogate pair at the cut")
            << QString(8, 'x') + QString::fromUtf8("😀😀") << qsizetype(10) << QString(8, 'x') + QChar(0x2026);
        QTest::newRow("huge") << QString(16 << 20, 'm') << qsizetype(300)
                              << QString(299, 'm') + QChar(0x2026);
    }

    void cleansAndCuts()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QString, shown);
        QCOMPARE(ShownText::clean(text, limit), shown);
    }
};

QTEST_GUILESS_MAIN(TestShownText)
#include "TestShownText.moc"
