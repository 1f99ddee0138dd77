/*
 * Checks how questions and answers are joined into one block of text, and that the button's state
 * agrees with it. Each row feeds the same two lists to `digInBlock` and `canAdd`, so the sheet can
 * offer to add only when there is something to append. Labels are checked on their own, from a
 * zero-based index.
 */
#include "screens/logic/DigInLogic.h"

#include <QtTest>

// The block the dig-in sheet appends, when it can, and how questions are numbered.
class TestDigInLogic : public QObject {
    Q_OBJECT

private slots:
    void block_data()
    {
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("block"); // "<none>": nothing to append
        const QStringList three{"Q1", "Q2", "Q3"};
        // "A1" and "A3" lose the white space around them, and the blank second answer takes its
        // question with it. A blank line separates the pairs that remain.
        QTest::newRow("worked example")
            << three << QStringList{"A1\n", "", "  A3  "} << "\n\nDig in\nQ1\nA1\n\nQ3\nA3";
        QTest::newRow("all blank") << three << QStringList{" ", "\n\n", "\t"} << "<none>";
        QTest::newRow("no answers") << three << QStringList{} << "<none>";
        QTest::newRow("no questions") << QStringList{} << QStringList{} << "<none>";
        // Trimming touches only the ends of an answer: the space after "line two" goes, the line
        // feed inside stays.
        QTest::newRow("one answer, inner lines kept")
            << three << QStringList{"", "line one\nline two ", ""} << "\n\nDig in\nQ2\nline one\nline two";
        // Pairs end with the shorter list.
        QTest::newRow("more answers than questions")
            << QStringList{"Q1"} << QStringList{"A1", "A2"} << "\n\nDig in\nQ1\nA1";
    }

    void block()
    {
        QFETCH(QStringList, questions);
        QFETCH(QStringList, answers);
        QFETCH(QString, block);
        const std::optional<QString> made = DigInLogic::digInBlock(questions, answers);
        QCOMPARE(made.value_or(QStringLiteral("<none>")), block);
        QCOMPARE(DigInLogic::canAdd(questions, answers, false), made.has_value());
        // The third argument overrules the lists: when it is true nothing can be added, even with
        // answers present.
        QVERIFY(!DigInLogic::canAdd(questions, answers, true));
    }

    void questionLabel_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        // Numbers are padded to two digits and simply grow beyond that, so index 99 gives "100".
        QTest::newRow("first") << 0 << "01  Why?";
        QTest::newRow("tenth") << 9 << "10  Why?";
        QTest::newRow("hundredth") << 99 << "100  Why?";
    }

    void questionLabel()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        QCOMPARE(DigInLogic::questionLabel(index, QStringLiteral("Why?")), label);
    }
};

QTEST_GUILESS_MAIN(TestDigInLogic)
#include "TestDigInLogic.moc"
