/*
 * Pins the raw strings of eight enumerations: their spelling and order, the way back from string
 * to case, and the refusal of near misses. The data rows name a type by string, probeNamed turns
 * that name into an EnumProbe, and the probe's function pointers run the templates for that type.
 * One test body can so serve all the types. The labels of ScoreDimension are checked directly,
 * without a probe.
 */
#include "model/DayOutcome.h"
#include "model/EntityStatus.h"
#include "model/IdeaCapture.h"
#include "model/IdeaStatus.h"
#include "model/ScoreDimension.h"
#include "model/SegmentMode.h"
#include "model/TodoSource.h"
#include "model/WrapUpCard.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

template <RawEnumeration E> QStringList rawNames()
{
    QStringList names;
    for (const E value : allCases<E>())
        names.append(toRaw(value));
    return names;
}

// Raw values written by the phone; each must come back as the case it was written from.
template <RawEnumeration E> bool everyRawValueFindsItsCase()
{
    for (const E value : allCases<E>()) {
        // An empty result differs from every case, so a failed lookup counts as a mismatch. Two
        // cases sharing one raw string fail as well, since the lookup can return only one of them.
        if (fromRaw<E>(toRaw(value)) != value)
            return false;
    }
    return true;
}

// Plain function pointers hide the enum type, so probes for different enums fit in one hash.
struct EnumProbe {
    QStringList (*names)();
    bool (*roundTrips)();
    std::optional<QString> (*lookup)(const QString&);
};

template <RawEnumeration E> EnumProbe probe()
{
    // The lambda captures nothing and so converts to a function pointer. It hands back the found
    // case's raw string, since the case itself has a type the caller cannot name.
    return {&rawNames<E>, &everyRawValueFindsItsCase<E>, [](const QString& raw) -> std::optional<QString> {
                if (const auto value = fromRaw<E>(raw))
                    return toRaw(*value);
                return std::nullopt;
            }};
}

EnumProbe probeNamed(const QString& type)
{
    static const QHash<QString, EnumProbe> probes{
        {"ScoreDimension", probe<ScoreDimension>()}, {"IdeaStatus", probe<IdeaStatus>()},
        {"EntityStatus", probe<EntityStatus>()},     {"SegmentMode", probe<SegmentMode>()},
        {"DayOutcome", probe<DayOutcome>()},         {"WrapUpCard::Kind", probe<WrapUpCard::Kind>()},
        {"TodoSource", probe<TodoSource>()},         {"IdeaCapture", probe<IdeaCapture>()},
    };
    // A name missing from the hash gives a probe of null pointers, so every type used in a data
    // row needs an entry above.
    return probes.value(type);
}

} // namespace

class TestEnumerations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void rawValuesInDeclaredOrder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("raw");

        QTest::newRow("ScoreDimension") << "ScoreDimension"
                                        << QStringList({"motivation", "happiness", "confidence", "energy",
                                                        "stress", "clarity", "connection", "control"});
        QTest::newRow("IdeaStatus") << "IdeaStatus"
                                    << QStringList({"new", "developing", "parked", "archived"});
        QTest::newRow("EntityStatus")
            << "EntityStatus" << QStringList({"active", "parked", "killed", "archived"});
        QTest::newRow("SegmentMode") << "SegmentMode" << QStringList({"think", "digIn"});
        QTest::newRow("DayOutcome") << "DayOutcome" << QStringList({"done", "carriedOver"});
        QTest::newRow("WrapUpCard::Kind")
            << "WrapUpCard::Kind"
            << QStringList({"intro", "words", "time", "topProject", "todos", "bestDay", "mover", "word",
                            "gratitude", "streak", "insight", "summary"});
        QTest::newRow("TodoSource") << "TodoSource"
                                    << QStringList({"session", "voice", "typed", "idea", "insight"});
        QTest::newRow("IdeaCapture") << "IdeaCapture"
                                     << QStringList({"voice", "typed", "session", "note", "combined"});
    }

    void rawValuesInDeclaredOrder()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, raw);
        const EnumProbe probe = probeNamed(type);
        // Comparing whole lists catches an added, missing, renamed or moved case, so a new case
        // also needs its string in the row above.
        QCOMPARE(probe.names(), raw);
        QVERIFY(probe.roundTrips());
    }

    void lookupIsExact_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("found");

        QTest::newRow("exact") << "ScoreDimension"
                               << "motivation" << true;
        // The lookup neither folds case nor trims: "Motivation" is this dimension's label and
        // still no raw value.
        QTest::newRow("capitalised") << "ScoreDimension"
                                     << "Motivation" << false;
        QTest::newRow("leading space") << "ScoreDimension"
                                       << " motivation" << false;
        QTest::newRow("trailing space") << "ScoreDimension"
                                        << "motivation " << false;
        QTest::newRow("empty") << "ScoreDimension"
                               << "" << false;
        QTest::newRow("inner capital kept") << "SegmentMode"
                                            << "digIn" << true;
        QTest::newRow("inner capital folded") << "SegmentMode"
                                              << "digin" << false;
        // "think" belongs to SegmentMode, so a string valid for one type must not be found through
        // another.
        QTest::newRow("another type's value") << "DayOutcome"
                                              << "think" << false;
        QTest::newRow("new idea") << "IdeaStatus"
                                  << "new" << true;
    }

    void lookupIsExact()
    {
        QFETCH(QString, type);
        QFETCH(QString, raw);
        QFETCH(bool, found);
        const auto value = probeNamed(type).lookup(raw);
        QCOMPARE(value.has_value(), found);
        // A mismatch in the line above has already left the test, so the value is present whenever
        // found is true.
        if (found)
            QCOMPARE(*value, raw);
    }

    void scoreDimensionLabels()
    {
        QStringList labels;
        for (const ScoreDimension dimension : allCases<ScoreDimension>())
            labels.append(label(dimension));
        QCOMPARE(labels, QStringList({"Motivation", "Happiness", "Confidence", "Energy", "Stress", "Clarity",
                                      "Connection", "Control"}));
    }
};

QTEST_GUILESS_MAIN(TestEnumerations)
#include "TestEnumerations.moc"
