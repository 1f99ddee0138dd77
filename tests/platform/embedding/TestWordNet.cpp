/*
 * Checks the lexicon lookups over the real WordNet 3.0 files: base forms of a word, its senses,
 * the senses linked to them, pairs of words that form one lemma, and how often a word was met.
 * Senses are compared by id, so two words are linked when a sense id from one list turns up in the
 * other. Most tests use the shared lexicon, which initTestCase requires to be available; the last
 * one builds a lexicon on a path without files and expects empty answers, not failures.
 */
#include "platform/embedding/WordNet.h"
#include "tests/support/TestSupport.h"

#include <QTest>

// Over the WordNet 3.0 files the setup installs.
class TestWordNet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        enterTestMode();
        // A failure here makes Qt Test skip the other test functions, so missing files give one
        // clear message instead of a failure in each test.
        QVERIFY2(WordNet::shared().isAvailable(), "WordNet's files are missing: run scripts/install-deps");
    }

    void baseForms_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("lemma"); // empty: no base form at all
        // An irregular form: no ending can be cut from "slept" to give "sleep", so it has to come
        // from WordNet's list of exceptions.
        QTest::newRow("exception list") << "slept"
                                        << "sleep";
        QTest::newRow("plural") << "bikes"
                                << "bike";
        QTest::newRow("ies") << "worries"
                             << "worry";
        QTest::newRow("ches") << "churches"
                              << "church";
        QTest::newRow("men") << "women"
                             << "woman";
        // Cutting "ing" alone would leave "runn", so this one needs the list as well, unlike
        // "cooking" two rows on.
        QTest::newRow("doubled consonant, listed") << "running"
                                                   << "run";
        QTest::newRow("ing") << "cooking"
                             << "cook";
        QTest::newRow("comparative") << "calmer"
                                     << "calm";
        QTest::newRow("itself") << "canal"
                                << "canal";
        QTest::newRow("first lemma of the file") << "a"
                                                 << "";
        QTest::newRow("not a word") << "qzxvw"
                                    << "";
        // Accented letters and digits are expected to give nothing at all, not the senses of a
        // similar plain word.
        QTest::newRow("not plain letters") << "café"
                                           << "";
        QTest::newRow("digits") << "2025"
                                << "";
    }

    void baseForms()
    {
        QFETCH(QString, word);
        QFETCH(QString, lemma);
        const WordNet::Senses senses = WordNet::shared().senses(word);
        // Lemmas and senses have to be empty together or filled together, which lets callers test
        // either one.
        if (lemma.isEmpty()) {
            QVERIFY(senses.lemmas.isEmpty());
            QVERIFY(senses.senses.isEmpty());
        } else {
            // Asks for the lemma among others, since a word can have several base forms: "cooking"
            // is a noun of its own as well as a form of "cook".
            QVERIFY2(senses.lemmas.contains(lemma), qPrintable(senses.lemmas.join(QLatin1Char(' '))));
            QVERIFY(!senses.senses.isEmpty());
        }
    }

    void related_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("expected");
        QTest::newRow("a sense in common") << "cycle"
                                           << "bike" << true;
        QTest::newRow("one right below the other") << "canal"
                                                   << "waterway" << true;
        // The same pair as above, turned round: the relation must not depend on which word is the
        // broader one.
        QTest::newRow("the other way round") << "waterway"
                                             << "canal" << true;
        QTest::newRow("an alias of a relation") << "mother"
                                                << "mum" << true;
        QTest::newRow("noodles are pasta") << "noodles"
                                           << "pasta" << true;
        QTest::newRow("forms of one word") << "slept"
                                           << "sleeping" << true;
        QTest::newRow("unrelated") << "mother"
                                   << "bike" << false;
        QTest::newRow("unrelated things") << "canal"
                                          << "budget" << false;
        // The accent must not be dropped and the rest cut down to "tom". The row after it shows
        // that equal words are related even when WordNet knows neither.
        QTest::newRow("a name and its short form") << "tomás"
                                                   << "tom" << false;
        QTest::newRow("the same unknown word") << "tomás"
                                               << "tomás" << true;
    }

    void related()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, expected);
        QCOMPARE(WordNet::shared().related(a, b), expected);
    }

    // Every sense read from the data files is a part of speech and a byte offset of a synset line.
    void sensesPointAtSynsets()
    {
        const WordNet::Senses senses = WordNet::shared().senses(QStringLiteral("canal"));
        // Without this check the loop could pass with no broader sense looked at.
        QVERIFY(!senses.broader.isEmpty());
        for (const WordNet::Sense& sense : senses.senses + senses.broader) {
            QVERIFY2(QByteArrayLiteral("nva").contains(sense.id.front()), sense.id.constData());
            // One letter for the part of speech and the eight digits in which WordNet writes an
            // offset make nine bytes, so leading zeros have to be kept for ids to match.
            QCOMPARE(sense.id.size(), 9);
            // Zero is shut out, so no listed sense is without effect, and 1 is the most a sense
            // can weigh.
            QVERIFY(sense.weight > 0 && sense.weight <= 1);
        }
        // The artefact sense of "canal" lies under the artefact sense of "waterway".
        const WordNet::Senses waterway = WordNet::shared().senses(QStringLiteral("waterway"));
        // One match among all pairs is enough. Both words have several senses, and the others need
        // not lie under one another.
        QVERIFY(
            std::any_of(senses.broader.cbegin(), senses.broader.cend(), [&](const WordNet::Sense& broader) {
                return std::any_of(waterway.senses.cbegin(), waterway.senses.cend(),
                                   [&](const WordNet::Sense& sense) { return sense.id == broader.id; });
            }));
    }

    // The links beyond a word's own senses: the senses of a more specific word and those of the words
    // derived from it, and a neighbouring pair listed as one lemma.
    void linkedSenses_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("relation");
        QTest::newRow("a kind below") << "coffee"
                                      << "espresso"
                                      << "narrower";
        QTest::newRow("a noun from an adjective") << "restless"
                                                  << "restlessness"
                                                  << "derived";
        // The row above turned round: a derivation has to be found from either word.
        QTest::newRow("an adjective from a noun") << "restlessness"
                                                  << "restless"
                                                  << "derived";
        QTest::newRow("a pertainym") << "spinal"
                                     << "spine"
                                     << "derived";
        QTest::newRow("an attribute") << "proud"
                                      << "pride"
                                      << "derived";
    }

    void linkedSenses()
    {
        QFETCH(QString, word);
        QFETCH(QString, linked);
        QFETCH(QString, relation);
        const WordNet::Senses senses = WordNet::shared().senses(word);
        // Any relation other than "narrower" is looked up among the derived senses, so a misspelt
        // one in the table would not be noticed here. The reference points into senses, which
        // therefore has to outlive it.
        const QList<WordNet::Sense>& links =
            relation == QLatin1String("narrower") ? senses.narrower : senses.derived;
        // The linked word is looked up by itself and its own senses are searched, so a link counts
        // only if it leads to a sense that word really has.
        const QList<WordNet::Sense> own = WordNet::shared().senses(linked).senses;
        QVERIFY(std::any_of(links.cbegin(), links.cend(), [&](const WordNet::Sense& link) {
            return std::any_of(own.cbegin(), own.cend(),
                               [&](const WordNet::Sense& sense) { return sense.id == link.id; });
        }));
    }

    void twoWordLemmas_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("known");
        QTest::newRow("a room") << "living"
                                << "room" << true;
        // The plural has to be reduced before the pair is looked up, as the lemma is "railway
        // line".
        QTest::newRow("a plural") << "railway"
                                  << "lines" << true;
        // Both words are known by themselves, so the pair must not fall back on the senses of
        // either.
        QTest::newRow("two words only") << "canal"
                                        << "budget" << false;
        QTest::newRow("not plain letters") << "café"
                                           << "society" << false;
    }

    void twoWordLemmas()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, known);
        // Only whether the pair has senses is compared, not which ones.
        QCOMPARE(!WordNet::shared().senses(first, second).senses.isEmpty(), known);
    }

    // Common words were met far more often than rare ones; a word never met counts none.
    void occurrences()
    {
        const WordNet& lexicon = WordNet::shared();
        // "went" has to be counted through its base form "go". The factor of ten leaves the test
        // independent of the exact counts.
        QVERIFY(lexicon.senses(QStringLiteral("went")).occurrences >
                10 * lexicon.senses(QStringLiteral("canal")).occurrences);
        QVERIFY(lexicon.senses(QStringLiteral("dinner")).occurrences > 0);
        QCOMPARE(lexicon.senses(QStringLiteral("qzxvw")).occurrences, 0);
    }

    void withoutItsFilesEveryWordIsUnknown()
    {
        // No such directory exists, so this lexicon stands for an installation without the WordNet
        // files.
        const WordNet missing(QStringLiteral("/nonexistent/wordnet"));
        QVERIFY(!missing.isAvailable());
        QVERIFY(missing.senses(QStringLiteral("bike")).lemmas.isEmpty());
        QVERIFY(missing.senses(QStringLiteral("living"), QStringLiteral("room")).senses.isEmpty());
        QVERIFY(!missing.related(QStringLiteral("bike"), QStringLiteral("bicycle")));
        // Equal words stay related without any files, since that needs no lookup, while "bike" and
        // "bicycle" above are related only through a shared sense.
        QVERIFY(missing.related(QStringLiteral("bike"), QStringLiteral("bike")));
    }
};

QTEST_GUILESS_MAIN(TestWordNet)
#include "TestWordNet.moc"
