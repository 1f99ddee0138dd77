/*
 * Checks how a stored name becomes a project colour, which colour is picked when some are already
 * taken, and that the colours' assets are valid, opaque and distinct. The data-driven tests hold
 * raw names and turn results back into names, so a failing row prints something readable. The rows
 * for picking a colour are built from the case list itself and lean on its order, with blue first
 * and white last.
 */
#include "model/ProjectColor.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <QTest>

namespace {

// Names must be current raw names, because value() is taken with no check for a failed lookup.
// Duplicates stay in the list, since the least-used tests depend on repeats being counted.
QList<ProjectColor> colorsNamed(const QStringList& names)
{
    QList<ProjectColor> colors;
    for (const QString& name : names)
        colors.append(fromRaw<ProjectColor>(name).value());
    return colors;
}

// Follows the order of allCases, so index 0 is blue and index 9 is white; the slice and the ties
// below depend on that.
QStringList everyColorName()
{
    QStringList names;
    for (const ProjectColor color : allCases<ProjectColor>())
        names.append(toRaw(color));
    return names;
}

} // namespace

class TestProjectColor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void colorsKeepTheirStoredOrder()
    {
        QCOMPARE(everyColorName(), QStringList({"blue", "yellow", "purple", "green", "orange", "pink", "teal",
                                                "brown", "lime", "white"}));
    }

    void namedAcceptsExactNamesAndOlderOnes_data()
    {
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // With hasName false the test passes nullopt and ignores the name column; the next row
        // passes a string that is present but empty.
        QTest::newRow("no name") << false << QString() << "white";
        QTest::newRow("empty") << true << ""
                               << "white";
        QTest::newRow("current name") << true << "teal"
                                      << "teal";
        QTest::newRow("white itself") << true << "white"
                                      << "white";
        QTest::newRow("capitalised") << true << "Teal"
                                     << "white";
        // Matching does not trim: one leading space is enough to miss teal and fall back to white.
        QTest::newRow("padded") << true << " teal"
                                << "white";
        QTest::newRow("unknown") << true << "magenta"
                                 << "white";
        QTest::newRow("sky") << true << "sky"
                             << "white";
        QTest::newRow("violet") << true << "violet"
                                << "purple";
        QTest::newRow("indigo") << true << "indigo"
                                << "pink";
        QTest::newRow("mint") << true << "mint"
                              << "lime";
        QTest::newRow("lavender") << true << "lavender"
                                  << "purple";
        QTest::newRow("sand") << true << "sand"
                              << "brown";
        QTest::newRow("silver") << true << "silver"
                                << "white";
        QTest::newRow("capitalised older name") << true << "Violet"
                                                << "white";
    }

    void namedAcceptsExactNamesAndOlderOnes()
    {
        QFETCH(bool, hasName);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const auto stored = hasName ? std::optional<QString>(name) : std::nullopt;
        QCOMPARE(toRaw(namedProjectColor(stored)), expected);
    }

    void leastUsedPicksUnusedThenRarest_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");

        const QStringList all = everyColorName();
        QStringList allButPinkTwice = all + all;
        // Removes just the first of the two pinks, so pink is counted once and the other nine
        // twice.
        allButPinkTwice.removeOne("pink");

        QTest::newRow("none taken") << QStringList() << "blue";
        QTest::newRow("first two taken") << QStringList({"blue", "yellow"}) << "purple";
        QTest::newRow("gap at the start") << QStringList({"yellow"}) << "blue";
        // The slice takes indexes 0 to 8, blue to lime, and leaves white at index 9 as the one
        // unused colour.
        QTest::newRow("only white left") << QStringList(all.mid(0, 9)) << "white";
        QTest::newRow("all once: earliest wins the tie") << all << "blue";
        QTest::newRow("all once and blue again") << all + QStringList({"blue"}) << "yellow";
        QTest::newRow("all twice but pink") << allButPinkTwice << "pink";
        // Blue and yellow count three and the rest two, so purple, third in order, is the earliest
        // of the rarest.
        QTest::newRow("blue and yellow thrice") << all + all + QStringList({"blue", "yellow"}) << "purple";
        // White appears once and the other nine twice, so the count decides, although white is
        // last in case order and first in this list.
        QTest::newRow("unordered, white rarest")
            << QStringList({"white", "lime", "brown", "teal", "pink", "orange", "green", "purple", "yellow",
                            "blue", "blue", "yellow", "purple", "green", "orange", "pink", "teal", "brown",
                            "lime"})
            << "white";
    }

    void leastUsedPicksUnusedThenRarest()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QCOMPARE(toRaw(leastUsedProjectColor(colorsNamed(taken))), expected);
    }

    void everyColorHasItsOwnAsset()
    {
        // Two colours with the same RGB value collapse into one entry, and the size check at the
        // end then falls short of the number of cases.
        QSet<QRgb> seen;
        for (const ProjectColor color : allCases<ProjectColor>()) {
            const QColor value = projectColorValue(color);
            QVERIFY2(value.isValid(), qPrintable(projectColorAssetName(color)));
            QCOMPARE(value.alpha(), 255);
            seen.insert(value.rgb());
        }
        QCOMPARE(seen.size(), int(allCases<ProjectColor>().size()));
        QCOMPARE(projectColorAssetName(ProjectColor::Teal), QStringLiteral("project-teal"));
    }
};

QTEST_GUILESS_MAIN(TestProjectColor)
#include "TestProjectColor.moc"
