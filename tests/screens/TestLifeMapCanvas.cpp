/*
 * Stores one person under a given name, hands it to a canvas as the sole node and compares the
 * name on that node with the expected text. The expectation is worked out over the full name, put
 * in capitals first and elided to 2000 afterwards, so a canvas that reads only a start of the name
 * has to reach the same result.
 */
#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "model/Entity.h"
#include "screens/LifeMapCanvas.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QFontMetricsF>
#include <QtTest>

namespace {

// Adds whole pieces until `size` UTF-16 units are reached, then cuts to exactly that, so the last
// piece may be partial: "abcdefghij" to 1 << 20 ends in "abcdef". The piece must not be empty, or
// the text would never grow.
QString repeatedTo(const QString& piece, qsizetype size)
{
    QString text;
    while (text.size() < size)
        text += piece;
    return text.left(size);
}

} // namespace

class TestLifeMapCanvas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // A person's name shows in capitals cut to the widest name, as the whole name put in capitals
    // would be, however long the name and wherever capitals are longer than their letters.
    void personNameIsTheWholeNameInCapitalsCut_data()
    {
        QTest::addColumn<QString>("name");

        const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\x8A"); // two UTF-16 units
        QTest::newRow("short") << QStringLiteral("Ana Lima");
        QTest::newRow("just too wide") << repeatedTo(QStringLiteral("w"), 400);
        QTest::newRow("a megabyte with spaces")
            << repeatedTo(QStringLiteral("morning walk by the river "), 1 << 20);
        QTest::newRow("a megabyte without") << repeatedTo(QStringLiteral("abcdefghij"), 1 << 20);
        // Each piece of seven units becomes eight in capitals, so 5000 units grow to 5714 and
        // places in the two texts drift apart.
        QTest::newRow("capitals longer than letters") << repeatedTo(QString::fromUtf8("stra\xC3\x9F"
                                                                                      "e "),
                                                                    5000); // ß is SS in capitals
        // The first emoji takes units 511 and 512 counted from zero, so a cut after 512 units
        // would split its pair.
        QTest::newRow("a character across the first cut")
            << repeatedTo(QStringLiteral("i"), 511) + emoji.repeated(3000);
        QTest::newRow("narrow letters past the first cut")
            << repeatedTo(QStringLiteral("i"), 700) + QStringLiteral("z");
    }

    void personNameIsTheWholeNameInCapitalsCut()
    {
        QFETCH(QString, name);
        JournalStoreFixture store;
        auto* person = new Entity;
        person->setId(QUuid::createUuid());
        person->setName(name);
        person->setKindRaw(QStringLiteral("person"));
        store.context().insert(person);

        LifeMapCanvas canvas;
        canvas.resize(800, 600);
        canvas.setNodes({}, {person});
        QCOMPARE(canvas.nodes().size(), 1);
        const QString expected =
            ClampedText::elideRight(QFontMetricsF(monoFont(9.5, 500)), name.toUpper(), 2000);
        QCOMPARE(canvas.nodes().first().name, expected);
    }
};

QTEST_MAIN(TestLifeMapCanvas)
#include "TestLifeMapCanvas.moc"
