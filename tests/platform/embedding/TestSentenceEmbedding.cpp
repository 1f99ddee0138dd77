/*
 * Checks the vectors that stand for texts: that they are reproducible byte by byte, have unit
 * length, and lie closer together for texts of like meaning. Most tests go through embed() and
 * compare with cosine(), which relies on that unit length. The day tests pair questionVector,
 * which reads days out of a question, with vectorOnDay, which adds a day to a text. The
 * reproducibility test starts this same program again as a child, and main() then prints one
 * vector instead of running tests.
 */
#include "platform/embedding/FeatureHash.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/embedding/WordNet.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The plain dot product is the cosine only because both lengths are 1. The loop runs over the size
// of a, so b must be at least as long.
double cosine(const std::vector<double>& a, const std::vector<double>& b)
{
    double dot = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        dot += a[i] * b[i];
    return dot; // both are unit vectors
}

// Ends the whole test program if the text gives no vector, so it suits only texts with something
// to embed. Tests that expect no vector call the model directly.
std::vector<double> embed(const QString& text, const SentenceEmbedding& model = *SentenceEmbedding::english())
{
    const auto vector = model.vector(text);
    if (!vector)
        qFatal("no vector for a test text");
    return *vector;
}

// The vector's bytes as little-endian 64-bit numbers, in hexadecimal.
QByteArray vectorBytes(const std::vector<double>& vector)
{
    // Each value gives 8 bytes and so 16 hexadecimal digits.
    QByteArray bytes;
    for (const double value : vector) {
        quint64 bits;
        // Copies the bit pattern itself, so two values that differ only in the last bit give
        // different bytes, where printing rounded decimals could hide it.
        std::memcpy(&bits, &value, sizeof bits);
        // Shifting takes the lowest byte first whatever the byte order of the machine: 1.0, whose
        // bits are 3ff0000000000000, comes out as 000000000000f03f.
        for (int shift = 0; shift < 64; shift += 8)
            bytes.append(char((bits >> shift) & 0xff));
    }
    return bytes.toHex();
}

// Set in a child process of this test: print the vector of this text and leave.
const char* const kPrintVector = "QUORVEL_TEST_PRINT_VECTOR";

// Has to stay a question that names no day, because noDayNoDayFeatures expects today to change
// nothing about it. Another wording also needs another digest below.
const QString kQuery = QStringLiteral("When did I cycle beside the waterway with Mum?");
// SHA-256 of the hexadecimal bytes of kQuery's vector.
const QByteArray kQueryDigest = "9353b6979d4b0d59e9a14b14441c47dde76bc1203827cb6283f5fb427334b7b3";

} // namespace

class TestSentenceEmbedding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void hashIsFnv1a()
    {
        // Published FNV-1a 64 test values: a change of hash would move every stored vector.
        QCOMPARE(fnv1a64(QByteArray()), 0xcbf29ce484222325ULL);
        // A single byte already tells FNV-1a from FNV-1, which multiplies before the exclusive-or
        // and not after it.
        QCOMPARE(fnv1a64(QByteArray("a")), 0xaf63dc4c8601ec8cULL);
        QCOMPARE(fnv1a64(QByteArray("foobar")), 0x85944171f73967e8ULL);
    }

    // Vectors are stored and compared across runs, processes and machines, so their bytes must never
    // drift: a change here is a new embedding, with a new version, and makes the index embed every
    // chunk again. The digest was taken when this version was made.
    void sameTextSameVectorEveryRun()
    {
        const std::vector<double> vector = embed(kQuery);
        QCOMPARE(int(vector.size()), SentenceEmbedding::kDimension);
        // The digest below belongs to this version, so the two are to be changed together.
        QCOMPARE(SentenceEmbedding::english()->version(), QStringLiteral("5 wordnet-3.0"));
        // The digest is taken over the hexadecimal text, not over the raw bytes. toHex() writes
        // lower-case digits, which both the inner and the outer conversion depend on.
        QCOMPARE(QCryptographicHash::hash(vectorBytes(vector), QCryptographicHash::Sha256).toHex(),
                 kQueryDigest);
        // A second call in the same process shows whether the first one left anything behind that
        // changes a result.
        QCOMPARE(embed(kQuery), vector);

        // Another process, which reads the word senses afresh, gives the same bytes.
        QProcess child;
        // The child gets the parent's whole environment plus the one variable that sends main()
        // into its printing branch. Without that variable the child would run this test too and
        // start a child of its own, and so on.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kPrintVector), kQuery);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Fails on a timeout as well. The minute leaves the child room to start and read the
        // WordNet files from disk.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        // trimmed() removes the line feed main() prints after the digits. A child that found no
        // vector prints an empty line, which fails here and not at the exit code.
        QCOMPARE(child.readAllStandardOutput().trimmed(), vectorBytes(vector));
    }

    // Without the WordNet files the vectors are others, and so is the version; they are still whole.
    void withoutWordSensesVectorsAreOthers()
    {
        const WordNet missing(QStringLiteral("/nonexistent/wordnet"));
        const SentenceEmbedding plain(missing);
        QVERIFY(!missing.isAvailable());
        QVERIFY(plain.version() != SentenceEmbedding::english()->version());
        const std::vector<double> vector = embed(kQuery, plain);
        // Shows that the word senses do take part in the vector. If they were ignored, the two
        // models would agree and the related-text rows would prove less.
        QVERIFY(vector != embed(kQuery));
        double squares = 0;
        for (const double value : vector)
            squares += value * value;
        // The sum of squares is the squared length. Rounding over many components keeps it from
        // being exactly 1, hence the small tolerance.
        QVERIFY(std::abs(squares - 1.0) < 1e-9);
    }

    void vectorsAreUnitLengthAndFinite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("sentence") << QStringLiteral("Slept badly, stressed about the launch.");
        // WordNet gives no base form for "a", as TestWordNet expects, yet there has to be a
        // vector: a word need not be known to count.
        QTest::newRow("one letter") << QStringLiteral("a");
        QTest::newRow("accents and digits") << QStringLiteral("Café 2025 naïve Ærø");
        // These characters take two UTF-16 units each in a QString, so code that walks single
        // units sees halves of them.
        QTest::newRow("outside the basic plane") << QStringLiteral("𝔘𝔫𝔦𝔠𝔬𝔡𝔢 text 🏃");
        // 25,000 characters of one repeated word: the length has to stay 1 however large the raw
        // counts grow.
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

    // A vector of zeros cannot be brought to unit length, so a text without a word has to give no
    // vector at all.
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
        // Asks the model directly, since embed() would end the program on the missing vector this
        // test expects.
        QVERIFY(!SentenceEmbedding::english()->vector(text).has_value());
    }

    void caseAndPunctuationDoNotMatter()
    {
        QCOMPARE(embed(QStringLiteral("Coffee with Maya.")), embed(QStringLiteral("coffee WITH maya")));
    }

    // In many rows the related and the unrelated text differ in one or two words, so that the
    // shared rest cannot explain the gap between them.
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
        // Related and anchor have no exact word in common, only other forms: "worried" and
        // "worry", "presentation" and "presentations".
        QTest::newRow("word forms") << QStringLiteral("worried about the presentation")
                                    << QStringLiteral("presentations make me worry")
                                    << QStringLiteral("cooked pasta for dinner");
        // No word in common: the senses meet ("cycle" and "bike", a canal under a waterway).
        QTest::newRow("cycling by the water") << QStringLiteral("When did I cycle beside the waterway?")
                                              << QStringLiteral("Went for a bike ride along the canal")
                                              << QStringLiteral("Went for a swim along the park");
        QTest::newRow("moving house") << QStringLiteral("relocate to another city")
                                      << QStringLiteral("we are moving to Leeds next spring")
                                      << QStringLiteral("a council meeting about the budget");
        // "car" and "cat" differ in one letter and their sentences are otherwise the same, so
        // "automobile" has to reach "car" by its sense and not by spelling.
        QTest::newRow("a car") << QStringLiteral("we discussed the automobile")
                               << QStringLiteral("talked about the car")
                               << QStringLiteral("talked about the cat");
        QTest::newRow("supper") << QStringLiteral("cooked noodles for supper")
                                << QStringLiteral("made pasta for dinner")
                                << QStringLiteral("fixed the gate after lunch");
        // A more specific word meets the more general one, asked either way.
        QTest::newRow("a kind of coffee")
            << QStringLiteral("When did I have an espresso?") << QStringLiteral("Had coffee with Jonas")
            << QStringLiteral("Had lunch with Jonas");
        // All three texts share "with Jonas", which leaves "espresso" against "sandwich" to
        // decide.
        QTest::newRow("coffee of a kind")
            << QStringLiteral("When did I drink coffee with Jonas?")
            << QStringLiteral("Had an espresso with Jonas") << QStringLiteral("Had a sandwich with Jonas");
        QTest::newRow("a kind of stream")
            << QStringLiteral("a walk by the stream") << QStringLiteral("a walk by the river")
            << QStringLiteral("a walk by the shop");
        // A word meets the words derived from it, the noun it pertains to and the attribute it values.
        QTest::newRow("a feeling as a noun")
            << QStringLiteral("When did I feel restlessness?") << QStringLiteral("Felt restless after lunch")
            << QStringLiteral("Felt hungry after lunch");
        QTest::newRow("the attribute of an adjective")
            << QStringLiteral("When was I full of pride?") << QStringLiteral("Felt proud after lunch")
            << QStringLiteral("Felt sleepy after lunch");
        QTest::newRow("the noun of an adjective")
            << QStringLiteral("my spinal surgery") << QStringLiteral("an operation on my spine")
            << QStringLiteral("an operation on my knee");
        // Two words WordNet lists as one lemma mean what it means.
        QTest::newRow("two words for one room")
            << QStringLiteral("we sat in the living room") << QStringLiteral("we sat in the parlour")
            << QStringLiteral("we sat in the garden");
        // Days and parts of the day as a person means them.
        QTest::newRow("a day of the weekend")
            << QStringLiteral("plans for the weekend") << QStringLiteral("plans for Saturday")
            << QStringLiteral("plans for Tuesday");
        // Wednesday itself stands in neither answer. The question has to be read as meaning
        // Thursday, the step TestTimeWords checks on its own.
        QTest::newRow("the day after")
            << QStringLiteral("What did I eat the day after Wednesday?")
            << QStringLiteral("Pasta on Thursday") << QStringLiteral("Pasta on Monday");
        QTest::newRow("an evening meal")
            << QStringLiteral("What did I do in the evening?") << QStringLiteral("Went out after dinner")
            << QStringLiteral("Went out after breakfast");
        // The answers differ only in "morning" and "evening", and the question uses neither:
        // "before work" has to count as the morning.
        QTest::newRow("before work") << QStringLiteral("When did I go out before work?")
                                     << QStringLiteral("Went out in the morning")
                                     << QStringLiteral("Went out in the evening");
    }

    void relatedTextsLieCloserThanUnrelated()
    {
        QFETCH(QString, anchor);
        QFETCH(QString, related);
        QFETCH(QString, unrelated);
        const auto a = embed(anchor);
        // Being closer is not enough, the gap must exceed 0.05: 0.40 against 0.34 passes, 0.40
        // against 0.36 does not. That keeps a row from passing by a hair.
        QVERIFY2(
            cosine(a, embed(related)) > cosine(a, embed(unrelated)) + 0.05,
            qPrintable(
                QStringLiteral("%1 vs %2").arg(cosine(a, embed(related))).arg(cosine(a, embed(unrelated)))));
    }

    // A text of the journal carries its day, and a question the days it names: the same text lies
    // closer to the question on the day meant than on another.
    void daysMeant_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("meant");
        QTest::addColumn<QDate>("other");
        const QDate tuesday(2026, 6, 30);
        // Both dates are Mondays of the same month, so weekday, month, season and year agree and
        // only the date itself can separate them. The Sundays of the next row work the same way.
        QTest::newRow("yesterday") << "Who did I go jogging with yesterday?" << tuesday
                                   << "Did a run with Hana and it cleared my head." << QDate(2026, 6, 29)
                                   << QDate(2026, 6, 22);
        QTest::newRow("last Sunday") << "What did I cook last Sunday?" << tuesday
                                     << "Made a roast for dinner." << QDate(2026, 6, 28)
                                     << QDate(2026, 6, 21);
        // Both dates bear the holiday's name, so the one meant has to win by being the latest
        // before today.
        QTest::newRow("the last Christmas Eve")
            << "Who phoned about relocating on Christmas Eve?" << tuesday << "Dev called about the move."
            << QDate(2025, 12, 24) << QDate(2024, 12, 24);
        // Today is left invalid on purpose: a weekend in general needs none. 27 June 2026 is a
        // Saturday and 24 June a Wednesday.
        QTest::newRow("a weekend for a named day")
            << "What did I do at the weekend?" << QDate() << "Went to the market." << QDate(2026, 6, 27)
            << QDate(2026, 6, 24);
        QTest::newRow("the colder months")
            << "Did I swim in the colder months?" << tuesday << "Went for a swim along the canal."
            << QDate(2026, 1, 20) << QDate(2025, 7, 20);
    }

    void daysMeant()
    {
        QFETCH(QString, question);
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QFETCH(QDate, meant);
        QFETCH(QDate, other);
        const SentenceEmbedding& model = *SentenceEmbedding::english();
        // The optional is dereferenced unchecked, so each question and text in the table must hold
        // at least one word.
        const auto asked = *model.questionVector(question, today);
        const double onDay = cosine(asked, *model.vectorOnDay(text, meant));
        const double otherDay = cosine(asked, *model.vectorOnDay(text, other));
        // The text is the same on both sides, so the difference comes from the day features alone.
        QVERIFY2(onDay > otherDay + 0.05, qPrintable(QStringLiteral("%1 vs %2").arg(onDay).arg(otherDay)));
    }

    // A period many days share tips the balance between texts that say alike, not what was done.
    void periodDoesNotOutweighWhatWasDone()
    {
        const SentenceEmbedding& model = *SentenceEmbedding::english();
        const auto asked = *model.questionVector(
            QStringLiteral("Did I swim in the canal in the colder months?"), QDate(2026, 6, 30));
        // The July text has the right activity without the cold season, the January one the season
        // without the activity. Raising the weight of periods too far would turn this order round.
        const double swimInSummer =
            cosine(asked, *model.vectorOnDay(QStringLiteral("Went for a swim along the canal."),
                                             QDate(2025, 7, 20)));
        const double billInWinter = cosine(
            asked, *model.vectorOnDay(QStringLiteral("Paid the phone bill at last."), QDate(2026, 1, 20)));
        QVERIFY2(swimInSummer > billInWinter + 0.05,
                 qPrintable(QStringLiteral("%1 vs %2").arg(swimInSummer).arg(billInWinter)));
    }

    // Without a day, or a question naming none, the vector is the text's alone; a day alone is nothing
    // to embed.
    void noDayNoDayFeatures()
    {
        const SentenceEmbedding& model = *SentenceEmbedding::english();
        QCOMPARE(*model.questionVector(kQuery, QDate(2026, 6, 30)), embed(kQuery));
        QCOMPARE(*model.vectorOnDay(kQuery, QDate()), embed(kQuery));
        // The counterpart of the two lines above: they would also pass if days were ignored
        // altogether.
        QVERIFY(*model.vectorOnDay(kQuery, QDate(2026, 6, 30)) != embed(kQuery));
        QVERIFY(!model.vectorOnDay(QStringLiteral(" ... "), QDate(2026, 6, 30)).has_value());
        QVERIFY(!model.questionVector(QStringLiteral("?"), QDate(2026, 6, 30)).has_value());
    }
};

// Written out instead of using a QTEST macro, because the child's branch has to come before any
// test runs.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kPrintVector)) {
        const auto vector = SentenceEmbedding::english()->vector(qEnvironmentVariable(kPrintVector));
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid while printf reads it.
        std::printf("%s\n", vector ? vectorBytes(*vector).constData() : "");
        // Returns 0 even when there was no vector; the parent notices that by the empty line.
        return 0;
    }
    TestSentenceEmbedding test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestSentenceEmbedding.moc"
