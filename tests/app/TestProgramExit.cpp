#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// The chunks of the search index saved so far, read as another program would; -1 before there is a
// table to read.
int savedChunks(const QString& storePath)
{
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM SearchChunk", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

} // namespace

// The program as a person starts and quits it, in a private home.
class TestProgramExit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // Quitting while the search thread is in the middle of its first pass over a journal ends the
    // program cleanly: the pass stops with the journal, before the program's static objects go.
    void quittingDuringTheFirstIndexPassEndsCleanly()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString store = home.filePath(QStringLiteral("data/quorvel/Quorvel/Quorvel.store"));
        QCOMPARE(
            QProcess::execute(QStringLiteral(QUORVEL_SEED), {QStringLiteral("--days"), QStringLiteral("730"),
                                                             QStringLiteral("--out"), store}),
            0);
        const int seeded = savedChunks(store); // the phone indexes a few entries of its own
        QVERIFY(seeded >= 0);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QUORVEL_TEST_PLUGINS));
        environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("quorvel_quit_on_input"));
        environment.insert(QStringLiteral("QUORVEL_UPDATE_URL"), QStringLiteral("http://127.0.0.1:9"));
        // What is still allocated at exit is not this test's question (a sanitizer build reports it).
        environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                                               QStringLiteral(":detect_leaks=0"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QUORVEL_PROGRAM), {});
        QVERIFY(program.waitForStarted());

        // The first pass saves its chunks a few entries at a time: once some are saved it is under way.
        QTRY_VERIFY_WITH_TIMEOUT(savedChunks(store) > seeded || program.state() != QProcess::Running, 120000);
        QCOMPARE(program.state(), QProcess::Running);
        program.write("quit\n");
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_MAIN(TestProgramExit)
#include "TestProgramExit.moc"
