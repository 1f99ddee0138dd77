/*
 * Checks that LatinSortKey orders names as a case-insensitive British English QCollator does, as
 * far as a key reads. initTestCase must run first: it makes the collator ignore case and gathers
 * the accented letters that the random names later draw on. Those names are compared in pairs, by
 * key and by collator, and the signs must agree. Hand-written rows then cover names longer than
 * kKeptWeights and names for which of() gives no key.
 */
#include "screens/logic/LatinSortKey.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QTest>

// Names in Latin letters sort exactly as the case-insensitive English collator sorts them; anything the
// key cannot weigh has no key.
class TestLatinSortKey : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Every precomposed letter of Latin-1 and Latin Extended-A the key weighs, and the accents alone.
        for (char16_t u = 0xC0; u <= 0x17F; ++u) {
            // The key itself decides which of these 192 characters join the alphabet, because
            // agreesWithTheCollator fails on a name without a key.
            if (LatinSortKey::of(QString(QChar(u))))
                m_precomposed << QString(QChar(u));
        }
        QVERIFY(m_precomposed.contains(QStringLiteral("é")));
        QVERIFY(m_precomposed.size() > 150);
    }

    void agreesWithTheCollator_data()
    {
        QTest::addColumn<QStringList>("alphabet");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("prefix"); // begins every name
        const QStringList accents{"\u0301", "\u0300", "\u0306", "\u0302", "\u030C", "\u030A", "\u0308",
                                  "\u030B", "\u0303", "\u0307", "\u0327", "\u0328", "\u0304"};
        // Few letters, so that names often differ only in accents, case or a mark between them.
        QStringList close{"a", "e", "A", "E", "1", " ", "-", "'", "\u2019", "\u00A0"};
        for (const QString& accent : accents)
            close << "a" + accent << "E" + accent;
        // A letter with two accents, then letters whose accent is part of the character. E
        // followed by U+0301 and the single character U+00E9 differ only in case, so they must
        // compare equal.
        close << "e\u0301\u0308"
              << "\u00E9"
              << "\u00C4"
              << "\u00E8";
        QTest::newRow("close names") << close << 4 << QString();
        // A long name is taken apart a piece at a time: accents where one piece ends and the next begins.
        QTest::newRow("close names past a long start") << close << 4 << QString(62, QLatin1Char('a'));

        QStringList wide;
        for (char c = 'a'; c <= 'z'; ++c)
            wide << QString(QChar(c)) << QString(QChar(c)).toUpper();
        for (char c = '0'; c <= '9'; ++c)
            wide << QString(QChar(c));
        for (const QChar c : QStringLiteral(" _-,;:!?.'\u2018\u2019\"()[]{}@*/\\&#%`^+<=>|~$\u00A0"))
            wide << QString(c);
        wide << m_precomposed;
        QTest::newRow("every character weighed") << wide << 6 << QString();
    }

    void agreesWithTheCollator()
    {
        QFETCH(QStringList, alphabet);
        QFETCH(int, maxLength);
        QFETCH(QString, prefix);
        // The fixed seed repeats the same names on each run, so a failing pair can be found again.
        QRandomGenerator random(20261217);
        QStringList names{prefix};
        while (names.size() < 700) {
            QString name = prefix;
            const int length = 1 + int(random.bounded(maxLength));
            for (int i = 0; i < length; ++i)
                name += alphabet[random.bounded(int(alphabet.size()))];
            names << name;
        }
        QList<LatinSortKey> keys;
        for (const QString& name : names) {
            const std::optional<LatinSortKey> key = LatinSortKey::of(name);
            QVERIFY2(key, qPrintable(name));
            keys << *key;
        }
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Both orders of a pair and each name against itself are tried, 490,000 comparisons
            // for 700 names, so a compare() that contradicts itself when its arguments are swapped
            // shows up.
            for (qsizetype j = 0; j < names.size(); ++j) {
                const int expected = m_collator.compare(names[i], names[j]);
                const int got = LatinSortKey::compare(keys[i], keys[j]);
                // The collator promises only a sign, so its result is reduced to -1, 0 or 1 (5
                // becomes 1); compare() must return exactly those values.
                if ((expected > 0) - (expected < 0) != got)
                    QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\": %3, the collator says %4")
                                         .arg(names[i], names[j])
                                         .arg(got)
                                         .arg(expected)));
            }
        }
    }

    // A key reads kKeptWeights base letters, digits and marks: names differing there sort as whole
    // names do, names agreeing there and both running on compare equal.
    void longNames_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("asWholeNames"); // the collator gives the same
        const QString kept(LatinSortKey::kKeptWeights, QLatin1Char('m'));
        const QString megabyte(1 << 20, QLatin1Char('m'));
        const QString lastKept = kept.left(kept.size() - 1);
        QTest::newRow("differ in the last kept letter")
            << lastKept + "a" + "zzz" << lastKept + "b" + "aaa" << -1 << true;
        // B sorts after a although its character code is lower, and the z behind a lies past the
        // kept letters and decides nothing.
        QTest::newRow("case in the last kept letter") << lastKept + "B" << lastKept + "a" + "z" << 1 << true;
        QTest::newRow("a megabyte against a short name") << megabyte << "n" << -1 << true;
        QTest::newRow("a megabyte after the same start") << megabyte << "mmmz" << -1 << true;
        // Both sides keep the same letters; what orders them is that one name ends there and the
        // other runs on.
        QTest::newRow("a whole name of the kept length first") << kept << kept + "a" << -1 << true;
        QTest::newRow("a shorter whole name first") << kept + "a" << lastKept << 1 << true;
        // Here the collator would put b after a, hence the false in the last column.
        QTest::newRow("differ past the kept letters") << kept + "b" << kept + "a" << 0 << false;
        QTest::newRow("two megabytes differing at the end") << megabyte + "z" << megabyte + "a" << 0 << false;
        QTest::newRow("accents past the kept letters") << kept + "\u00E9" << kept + "e" << 0 << false;
        QTest::newRow("an accent on the last kept letter, both running on")
            << lastKept + "e\u0301" + "a" << lastKept + "e" + "b" << 0 << false;
    }

    void longNames()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QFETCH(bool, asWholeNames);
        const std::optional<LatinSortKey> keyA = LatinSortKey::of(a);
        const std::optional<LatinSortKey> keyB = LatinSortKey::of(b);
        QVERIFY(keyA && keyB);
        QVERIFY(keyA->primary.size() <= LatinSortKey::kKeptWeights);
        QCOMPARE(LatinSortKey::compare(*keyA, *keyB), expected);
        QCOMPARE(LatinSortKey::compare(*keyB, *keyA), -expected);
        if (asWholeNames) {
            const int collated = m_collator.compare(a, b);
            QCOMPARE((collated > 0) - (collated < 0), expected);
        }
    }

    // Uses U+00DF, for which there is no key, as a probe. In the last kept place it makes of()
    // return nothing; one place further it is not read, and only the cut flag tells that the name
    // ran on.
    void whatLiesPastTheKeptLettersIsNotRead()
    {
        const QString lastKept(LatinSortKey::kKeptWeights - 1, QLatin1Char('m'));
        QVERIFY(!LatinSortKey::of(lastKept + "\u00DF"));
        QVERIFY(LatinSortKey::of(lastKept + "m\u00DF"));
        QVERIFY(LatinSortKey::of(lastKept + "m\u00DF")->cut);
        QVERIFY(!LatinSortKey::of(lastKept + "m")->cut);
        // Accents on the last kept letter are still read.
        QVERIFY(!LatinSortKey::of(lastKept + "m\u0301")->cut);
    }

    void namesBeyondTheKeyHaveNone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("sharp s") << "Straße";
        QTest::newRow("slashed o") << "Søren";
        QTest::newRow("stroked l") << "Łukasz";
        QTest::newRow("ligature") << "Ærø";
        QTest::newRow("dotless i") << "Kırık";
        QTest::newRow("Cyrillic") << "Дмитрий";
        QTest::newRow("Han") << "李";
        QTest::newRow("soft hyphen") << "co\u00ADop";
        QTest::newRow("accent without a letter") << "\u0301a";
        QTest::newRow("accent on a digit") << "1\u0301";
        // U+0302 has a key on plain letters, so U+0323 before it is what rules this name out.
        QTest::newRow("dot below") << "Nguye\u0323\u0302n";
        QTest::newRow("tab") << "a\tb";
    }

    void namesBeyondTheKeyHaveNone()
    {
        QFETCH(QString, name);
        QVERIFY(!LatinSortKey::of(name));
    }

private:
    // The locale is named here so the expected order does not depend on the machine's default.
    QCollator m_collator{QLocale(QLocale::English, QLocale::UnitedKingdom)};
    QStringList m_precomposed;
};

QTEST_MAIN(TestLatinSortKey)
#include "TestLatinSortKey.moc"
