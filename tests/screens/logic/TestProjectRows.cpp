/*
 * Checks the project rows built from projects and their to-dos, and the text that counts them.
 * makeProjects turns each short string into a stored project and adds its to-dos to one shared
 * list, tied to the project by its store key. projectRows gets the projects, that list and
 * ownerByTitle as a callback, and the test flattens each row into one string to compare. The
 * expected rows go by open count, highest first, with ties in the given order.
 */
#include "model/Entity.h"
#include "screens/logic/ProjectRows.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

// A project written "Name/status/colour/to-dos": each to-do a letter, lower case open and upper case
// done; its owner c (claude), a (assist) or y (you). "Garden//teal/ccA" is an active teal project
// with two open claude to-dos and a done assist one.
QList<Entity*> makeProjects(store::Context& context, const QStringList& shapes, QList<ProjectTodo>& todos)
{
    QList<Entity*> projects;
    for (const QString& row : shapes) {
        // A shape needs its three slashes even when parts are empty: "Garden///" splits into a
        // name and three empty strings, and parts[3] is read without a check.
        const QStringList parts = row.split(QLatin1Char('/'));
        auto* project = new Entity;
        project->setId(QUuid::createUuid());
        project->setKindRaw(QStringLiteral("project"));
        project->setName(parts[0]);
        project->setStatusRaw(parts[1]);
        if (!parts[2].isEmpty())
            project->setColorKey(parts[2]);
        context.insert(project);
        // The letter's case becomes the done flag and its lower-case form the title, so "C" is a
        // done to-do titled c.
        for (const QChar letter : parts[3])
            todos.append({project->persistentIdentifier().key, letter.isUpper(), QUuid::createUuid(),
                          QString(letter.toLower())});
        projects.append(project);
    }
    return projects;
}

// Passed to projectRows to tell a to-do's owner. It reads the letter makeProjects put in the
// title; any letter but c or a counts as you.
TaskOwner ownerByTitle(const ProjectTodo& todo)
{
    return todo.title == QLatin1String("c")   ? TaskOwner::claude
           : todo.title == QLatin1String("a") ? TaskOwner::assist
                                              : TaskOwner::you;
}

} // namespace

// The projects panel's rows: which projects, their counts, bars, colours and order.
class TestProjectRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void rows_data()
    {
        QTest::addColumn<QStringList>("projects"); // in the order given (by name on screen)
        QTest::addColumn<QStringList>("rows");     // "name open claude progress colour-asset"
        QTest::addColumn<QString>("meta");

        QTest::newRow("no project with to-dos")
            << QStringList{"Garden///", "Flat/active/teal/"} << QStringList{} << "// 00 active";
        // Attic's two to-dos are both done, so it keeps a row with 0 open and progress 2 / 2, and
        // sorts behind Boat with its one open.
        QTest::newRow("all done: 0 open, full bar, last")
            << QStringList{"Attic//blue/CY", "Boat//blue/y"}
            << QStringList{"Boat 1 0 0.000 project-blue", "Attic 0 0 1.000 project-blue"} << "// 02 active";
        // The status match is exact in case, so Archived and Killed still get rows. E leads with
        // two open, then C and D tie and keep their order.
        QTest::newRow("only exactly archived or killed end a project")
            << QStringList{"A/archived//y", "B/killed//y", "C/Archived//y", "D/paused//y", "E/Killed//yy"}
            << QStringList{"E 2 0 0.000 project-white", "C 1 0 0.000 project-white",
                           "D 1 0 0.000 project-white"}
            << "// 03 active";
        // Sorting comes before the cut to six: B stands second in the input but has the fewest
        // open to-dos, so it is the one dropped.
        QTest::newRow("seven give six, the later of equal counts dropped")
            << QStringList{"A//blue/yyy",  "B//blue/y",  "C//blue/yy", "D//blue/yy",
                           "E//blue/yyyy", "F//blue/yy", "G//blue/yyy"}
            << QStringList{"E 4 0 0.000 project-blue", "A 3 0 0.000 project-blue", "G 3 0 0.000 project-blue",
                           "C 2 0 0.000 project-blue", "D 2 0 0.000 project-blue", "F 2 0 0.000 project-blue"}
            << "// 06 active";
        // Of a, c and C, two are open, one of those is claude's, and 1 of 3 done gives 0.333.
        QTest::newRow("assist counts in open only, a done claude in neither")
            << QStringList{"Flat//green/acC"} << QStringList{"Flat 2 1 0.333 project-green"}
            << "// 01 active";
        QTest::newRow("3 to-dos, 1 done: 2 open, a third of the bar")
            << QStringList{"Flat//green/yYy"} << QStringList{"Flat 2 0 0.333 project-green"}
            << "// 01 active";
        QTest::newRow("older and unknown colour names")
            << QStringList{"A//sky/y", "B//violet/y", "C///y", "D//Teal/y"}
            << QStringList{"A 1 0 0.000 project-white", "B 1 0 0.000 project-purple",
                           "C 1 0 0.000 project-white", "D 1 0 0.000 project-white"}
            << "// 04 active";
        QTest::newRow("two projects of one name are two rows")
            << QStringList{"Garden//teal/yy", "Garden//pink/y"}
            << QStringList{"Garden 2 0 0.000 project-teal", "Garden 1 0 0.000 project-pink"}
            << "// 02 active";
    }

    void rows()
    {
        QFETCH(QStringList, projects);
        QFETCH(QStringList, rows);
        QFETCH(QString, meta);
        JournalStoreFixture fixture;
        QList<ProjectTodo> todos;
        const QList<Entity*> given = makeProjects(fixture.context(), projects, todos);

        const QList<ProjectRow> made = projectRows(given, todos, ownerByTitle);
        QStringList shown;
        for (const ProjectRow& row : made)
            shown << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(row.name)
                         .arg(row.open)
                         .arg(row.claude)
                         .arg(row.progress, 0, 'f', 3)
                         .arg(projectColorAssetName(row.color));
        QCOMPARE(shown, rows);
        // The meta text counts the rows made, not the projects given: seven projects give "// 06
        // active".
        QCOMPARE(projectsMeta(made.size()), meta);
    }
};

QTEST_MAIN(TestProjectRows)
#include "TestProjectRows.moc"
