#include "platform/embedding/FeatureHash.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <cmath>

namespace {

double cosine(const std::vector<double>& a, const std::vector<double>& b)
{
    double dot = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        dot += a[i] * b[i];
    return dot; // both are unit vectors
}

std::vector<double> embed(const QString& text)
{
    const auto vector = SentenceEmbedding::english()->vector(text);
    if (!vector)
        qFatal("no vector for a test text");
    return *vector;
}

} // namespace

class TestSentenceEmbedding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void hashIsFnv1a()
    {
        // Published FNV-1a 64 test values: a change of hash would move every stored vector.
        QCOMPARE(fnv1a64(QByteArray()), 0xcbf29ce484222325ULL);
        QCOMPARE(fnv1a64(QByteArray("a")), 0xaf63dc4c8601ec8cULL);
        QCOMPARE(fnv1a64(QByteArray("foobar")), 0x85944171f73967e8ULL);
    }

    // Vectors are stored and compared across runs and machines, so they must never drift.
    void sameTextSameVectorEveryRun()
    {
        const std::vector<double> vector = embed(QStringLiteral("Went running by the river before work."));
        QCOMPARE(int(vector.size()), SentenceEmbedding::kDimension);
        const QList<double> expectedPrefix = {
            0, 0, 0, 0, 0, 0, 0, 0.093002323844385448, -0.013950348576657817, 0, 0, 0, 0, 0, 0, 0};
        for (qsizetype i = 0; i < expectedPrefix.size(); ++i)
            QVERIFY2(std::abs(vector[std::size_t(i)] - expectedPrefix[i]) < 1e-12,
                     qPrintable(QString::number(i)));
        QCOMPARE(embed(QStringLiteral("Went running by the river before work.")), vector);
    }

    void vectorsAreUnitLengthAndFinite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("sentence") << QStringLiteral("Slept badly, stressed about the launch.");
        QTest::newRow("one letter") << QStringLiteral("a");
        QTest::newRow("accents and digits") << QStringLiteral("Café 2025 naïve Ærø");
        QTest::newRow("outside the basic plane") << QStringLiteral("𝔘𝔫𝔦𝔠𝔬𝔡𝔢 text 🏃");
        QTest::newRow("long") << QStringLiteral("word ").repeated(5000);
    }

    void vectorsAreUnitLengthAndFinite()
    {
        QFETCH(QString, text);
        const std::vector<double> vector = embed(text);
        QCOMPARE(int(vector.size()), SentenceEmbedding::kDimension);
        double squares = 0;
        for (const double value : vector) {
            QVERIFY(std::isfinite(value));
            squares += value * value;
        }
        QVERIFY(std::abs(squares - 1.0) < 1e-9);
    }

    void nothingToEmbedGivesNoVector_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("white space and line feeds") << QStringLiteral("  \n\t \n\n ");
        QTest::newRow("punctuation only") << QStringLiteral("... -- !?");
    }

    void nothingToEmbedGivesNoVector()
    {
        QFETCH(QString, text);
        QVERIFY(!SentenceEmbedding::english()->vector(text).has_value());
    }

    void caseAndPunctuationDoNotMatter()
    {
        QCOMPARE(embed(QStringLiteral("Coffee with Maya.")), embed(QStringLiteral("coffee WITH maya")));
    }

    void relatedTextsLieCloserThanUnrelated_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("related");
        QTest::addColumn<QString>("unrelated");
        QTest::newRow("running") << QStringLiteral("I went for a long run this morning")
                                 << QStringLiteral("Running in the morning felt great")
                                 << QStringLiteral("The budget meeting with finance dragged on");
        QTest::newRow("sleep") << QStringLiteral("Slept badly again, woke at four")
                               << QStringLiteral("Poor sleep, woke up twice in the night")
                               << QStringLiteral("Painted the fence with my sister");
        QTest::newRow("word forms") << QStringLiteral("worried about the presentation")
                                    << QStringLiteral("presentations make me worry")
                                    << QStringLiteral("cooked pasta for dinner");
    }

    void relatedTextsLieCloserThanUnrelated()
    {
        QFETCH(QString, anchor);
        QFETCH(QString, related);
        QFETCH(QString, unrelated);
        const auto a = embed(anchor);
        QVERIFY2(
            cosine(a, embed(related)) > cosine(a, embed(unrelated)) + 0.05,
            qPrintable(
                QStringLiteral("%1 vs %2").arg(cosine(a, embed(related))).arg(cosine(a, embed(unrelated)))));
    }
};

QTEST_GUILESS_MAIN(TestSentenceEmbedding)
#include "TestSentenceEmbedding.moc"
