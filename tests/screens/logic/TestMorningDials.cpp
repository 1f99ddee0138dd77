/*
 * Checks how a score value turns into an arc end and a figure, and how an entry with its scores
 * turns into a morning summary. The dial rows call ScoreDialReading with plain optional values and
 * need no store. The summary rows build an entry in a fresh store, attach scores parsed from short
 * strings, and compare the title, text and dials that morningSummary returns. An empty optional
 * stands for no value throughout, which keeps it apart from a score of 0.
 */
#include "model/Entry.h"
#include "screens/logic/MorningSummary.h"
#include "screens/logic/ScoreDialReading.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QTest>
#include <limits>

using Value = std::optional<qint64>;
// Qt Test carries row data in QVariant, so the optional type has to be declared as a metatype
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Value)

// The newest entry as the this-morning panel shows it, and a score as its dial draws it.
class TestMorningDials : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // Dates and times follow the locale: these read as a British one writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void dialReading_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<double>("arcEnd");
        QTest::addColumn<QString>("figure");
        QTest::newRow("no value: a dash, no arc") << Value() << 0.12 << "–";
        QTest::newRow("0: the figure, no arc") << Value(0) << 0.12 << "0";
        // The arc end runs from 0.12 to 0.88 for scores 0 to 10, so 5 lands at 0.12 + 0.76 × 5 /
        // 10 = 0.5.
        QTest::newRow("5: the top of the dial") << Value(5) << 0.5 << "5";
        QTest::newRow("10: the end of the track") << Value(10) << 0.88 << "10";
        QTest::newRow("14 stored: off the scale, read as none") << Value(14) << 0.12 << "–";
        QTest::newRow("-3 stored: off the scale, read as none") << Value(-3) << 0.12 << "–";
        QTest::newRow("1e9 stored: read as none") << Value(1000000000) << 0.12 << "–";
        QTest::newRow("64-bit extremes: read as none")
            << Value(std::numeric_limits<qint64>::max()) << 0.12 << "–";
        QTest::newRow("64-bit minimum: read as none")
            << Value(std::numeric_limits<qint64>::min()) << 0.12 << "–";
    }

    void dialReading()
    {
        QFETCH(Value, value);
        QFETCH(double, arcEnd);
        QFETCH(QString, figure);
        QVERIFY2(qAbs(ScoreDialReading::arcEnd(value) - arcEnd) < 1e-12,
                 qPrintable(QString::number(ScoreDialReading::arcEnd(value))));
        QCOMPARE(ScoreDialReading::figure(value), figure);
    }

    void summary_data()
    {
        // Scores written "dimension=proposed" or "dimension=proposed>confirmed", in the entry's order.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("scores");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QList<Value>>("dials"); // Mood, Energy, Focus
        QTest::newRow("no scores") << "Quiet Sunday" << QStringList{} << "Quiet Sunday"
                                   << QList<Value>{{}, {}, {}};
        QTest::newRow("confirmed 7 beats proposed 5")
            << "Quiet Sunday" << QStringList{"happiness=5>7", "energy=5"} << "Quiet Sunday"
            << QList<Value>{7, 5, {}};
        // A confirmed 0 must win over the proposed 6, so the choice depends on whether a confirmed
        // value is present, not on whether it is nonzero.
        QTest::newRow("confirmed 0 is a value")
            << "" << QStringList{"clarity=6>0"} << "Untitled" << QList<Value>{{}, {}, 0};
        QTest::newRow("of two happiness scores the first")
            << "Walk" << QStringList{"happiness=3", "happiness=9"} << "Walk" << QList<Value>{3, {}, {}};
        QTest::newRow("only exact dimension names")
            << "Walk" << QStringList{"Happiness=8", "energy =4", "clarity=2"} << "Walk"
            << QList<Value>{{}, {}, 2};
    }

    void summary()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, scores);
        QFETCH(QString, shownTitle);
        QFETCH(QList<Value>, dials);
        JournalStoreFixture fixture;
        auto* entry = new Entry;
        entry->setTitle(title);
        entry->setText(QStringLiteral("Slept well."));
        entry->setCreatedAt(QDateTime(QDate(2026, 3, 3), QTime(7, 42)));
        fixture.context().insert(entry);
        for (const QString& row : scores) {
            // "happiness=5>7" splits into happiness, 5 and 7, while "energy=5" gives two parts and
            // leaves the confirmed value unset.
            const QStringList parts = row.split(QRegularExpression(QStringLiteral("[=>]")));
            auto* score = new Score;
            score->setDimensionRaw(parts[0]);
            score->setProposedValue(parts[1].toLongLong());
            if (parts.size() > 2)
                score->setConfirmedValue(parts[2].toLongLong());
            fixture.context().insert(score);
            score->setEntry(entry);
        }

        const MorningSummary summary = morningSummary(entry);
        QCOMPARE(summary.meta, QStringLiteral("// 07:42"));
        QCOMPARE(summary.title, shownTitle);
        // The Untitled fallback belongs to the summary; an entry stored with an empty title must
        // keep it empty.
        QCOMPARE(entry->title(), title);
        QCOMPARE(summary.text, QStringLiteral("Slept well."));
        QStringList labels;
        QList<Value> values;
        for (const MorningSummary::Dial& dial : summary.dials) {
            labels << dial.label;
            values << dial.value;
        }
        // The three dials come back in this order even when the entry has no scores; then their
        // values are empty.
        QCOMPARE(labels, (QStringList{"Mood", "Energy", "Focus"}));
        QCOMPARE(values, dials);
    }

    // A long text is given as far as the panel's lines can show it.
    void longTextGivesItsStart()
    {
        JournalStoreFixture fixture;
        auto* entry = new Entry;
        const QString text = QStringLiteral("slept well by the sea ").repeated(2000);
        entry->setText(text);
        fixture.context().insert(entry);
        // The text is 22 × 2000 = 44,000 characters long, and the summary must hold its start up
        // to kMorningTextShown.
        QCOMPARE(morningSummary(entry).text, text.left(kMorningTextShown));
    }

    void noEntryShowsNothing()
    {
        // A null entry is accepted and gives no dials at all, unlike an entry without scores,
        // which gives three empty ones.
        const MorningSummary summary = morningSummary(nullptr);
        QVERIFY(summary.meta.isEmpty());
        QVERIFY(summary.dials.isEmpty());
    }
};

QTEST_MAIN(TestMorningDials)
#include "TestMorningDials.moc"
