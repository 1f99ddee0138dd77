/*
 * Drives StoreOpening against real journal files on disk and checks what is left after success,
 * failure, a kill, a full disk or a lock. A test typically lays out a journal and the recorded
 * build, opens through an opening whose file operations, clock and container factory are replaced,
 * then compares store bytes, backup folder names, the recorded build and the error shown. The
 * order these checks pin down is folders first, then the backup, then the container, and a restore
 * if the container fails. The fault injector and the container count are shared by the test object
 * and reset before each run.
 */
#include "app/storage/FileError.h"
#include "app/storage/MacStoreLoader.h"
#include "app/storage/StoreFolders.h"
#include "app/storage/StoreOpening.h"
#include "model/history/UpgradeJobs.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/store/StoreFaults.h"
#include "tests/app/storage/FaultyFileOperations.h"
#include "tests/app/storage/NotesJournal.h"
#include "tests/model/history/HistoryStoreFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Operation = FaultyFileOperations::Operation;

namespace {

// The build that last opened the store successfully. Tests set it to an older number so that the
// next open counts as an upgrade, and check that a failed open leaves it as it was.
const QString kOpenedBuild = QStringLiteral("store.openedBuild");

// Permission bits alone, without the file type. A path that cannot be examined gives -1, which
// equals no real mode, so a missing file fails the comparison.
int mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden entries are included so that a half-made backup folder cannot go unnoticed. The result is
// sorted by name, so it can be compared with a literal list, and a folder that does not exist
// gives an empty list.
QStringList entryNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The hand-written version-1 journal at the program's store location.
void writeVersion1Journal()
{
    SqliteFile file(storeURL(), true);
    if (!file.exec(fileBytes(historyFixture(QStringLiteral("v1-hand.sql")))).isEmpty())
        qFatal("cannot write the version-1 journal");
}

// init() does not remove these two flags, so a test that checks the upgrade jobs must call this
// first or it may see flags set by an earlier test.
void clearUpgradeFlags()
{
    UserDefaults::standard().remove(UpgradeJobs::kIdeaOriginalsFlag);
    UserDefaults::standard().remove(UpgradeJobs::kProjectColoursFlag);
}

} // namespace

// Qt Test calls init() before each test function and before each data row, so rows do not see each
// other's files or armed faults. Openings keep a pointer to m_files and capture this, so they must
// not outlive the test object.
class TestStoreOpening : public QObject {
    Q_OBJECT

    FaultyFileOperations m_files;
    // Counts calls of the container factory, also those that throw, because the increment comes
    // before the call. Zero therefore proves that an open stopped before it reached the container.
    int m_containersMade = 0;

    // An opening on the test's journal location as build `build`, counting the containers it makes.
    std::unique_ptr<StoreOpening> opening(const QString& build,
                                          StoreOpening::ContainerFactory make = makeModelContainer)
    {
        // Only the surroundings are replaced here; the sequence under test is StoreOpening's own.
        // Callers may still change the returned object, for instance its arguments or clock,
        // before they call open().
        auto opening = std::make_unique<StoreOpening>();
        opening->backup.build = build;
        opening->backup.files = &m_files;
        // The fixed clock makes backup names predictable: build 5 gives the folder
        // 5-2026-03-01-093000. Two openings of one build therefore ask for the same name unless a
        // test changes the clock.
        opening->backup.now = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0)); };
        opening->arguments = {QStringLiteral("quorvel")};
        opening->makeContainer = [this, make](const QString& url, bool cloudSync) {
            ++m_containersMade;
            return make(url, cloudSync);
        };
        return opening;
    }

    // The notes journal, upgraded to 2.0.0 with `after` run once the schema has changed.
    static StoreOpening::ContainerFactory notesUpgrade(store::MigrationStep after = {})
    {
        // The closure holds its own copy of the step, so the factory can be called after
        // notesUpgrade has returned. An empty step leaves a plain schema change from 1.0.0 to
        // 2.0.0.
        return [after](const QString& url, bool cloudSync) {
            const store::MigrationPlan plan{{notesVersion(1), notesVersion(2)},
                                            {store::MigrationStage::custom({1, 0, 0}, {2, 0, 0}, {}, after)}};
            return store::Container::open({url, cloudSync}, notesVersion(2), plan);
        };
    }

private slots:
    void initTestCase() { enterTestMode(); }

    void init()
    {
        // The journal, its backups and the recorded build all go, so a test starts as on a first
        // run unless it sets up something else.
        QDir(applicationSupportURL()).removeRecursively();
        UserDefaults::standard().remove(kOpenedBuild);
        UserDefaults::standard().remove(QStringLiteral("sync.disabled"));
        // Assigning to the same object clears the armed failures and counts while pointers to it
        // stay valid.
        m_files = FaultyFileOperations();
        m_containersMade = 0;
    }

    void firstStartMakesFoldersAndStoreWithoutBackup()
    {
        // A folder left with loose permissions is tightened; the program's folders are owner-only.
        QDir().mkpath(storeFolderURL({}));
        // Qt spells permissions with one hex digit each for owner, current user, group and others,
        // so 0x7755 is 0755 on disk. The open must bring that down to 0700.
        QFile::setPermissions(storeFolderURL({}), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(applicationSupportURL(), QFileDevice::Permissions(0x7755));

        auto first = opening(QStringLiteral("7"));
        store::Container& container = first->open();

        for (const QString& folder :
             {applicationSupportURL(), storeFolderURL({}), storeFolderURL(QStringLiteral("Audio")),
              storeFolderURL(QStringLiteral("Inbox"))})
            QCOMPARE(mode(folder), 0700);
        QCOMPARE(container.path(), storeURL());
        QCOMPARE(mode(storeURL()), 0600);
        // SQLite keeps these side files only in some states, so their absence is accepted, but one
        // that exists holds journal data and must be as private as the store.
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFile::exists(storeURL() + suffix))
                QCOMPARE(mode(storeURL() + suffix), 0600);
        }
        // There was no store before this open, so there was nothing to copy and not even the
        // backups folder is made.
        QVERIFY(!QFile::exists(backupsDirectoryURL()));
        QCOMPARE(container.schema().version, store::Version({7, 0, 0}));
        QVERIFY(container.cloudSyncEnabled());
        QCOMPARE(UserDefaults::standard().string(kOpenedBuild), QStringLiteral("7"));

        // Once open, the store is kept: the disk is not touched again.
        const int calls = m_files.allCalls();
        // Comparing addresses shows that the second call hands back the same container and not an
        // equal new one.
        QCOMPARE(&first->open(), &container);
        QCOMPARE(m_files.allCalls(), calls);
        QCOMPARE(m_containersMade, 1);
    }

    void newBuildBacksUpThenKeepsThreeBackupsByNumber()
    {
        // The temporary opening is destroyed at the end of this statement, so the bytes below are
        // read after it has gone. The store already has the current schema, which leaves the
        // change of build as the only reason for the later backup.
        opening(QStringLiteral("9"))->open();
        const QByteArray store = bytes(storeURL());

        // Backups of earlier builds, a failed open and a stray file.
        const QString backups = backupsDirectoryURL();
        // The numbers are chosen so that numeric and text order differ. With the new 12 there are
        // five backups, and by number the three highest are 10, 11 and 12. Sorted as text, 8 and 9
        // would come last and survive in place of 10 and 11.
        for (const char* name : {"8-2025-01-01-000000", "9-2025-02-01-000000", "10-2025-03-01-000000",
                                 "11-2025-04-01-000000", "failed-7-2024-12-01-000000"}) {
            QDir().mkpath(backups + "/" + name);
            QFile file(backups + "/" + name + "/Quorvel.store");
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFile stray(backups + "/notes.txt");
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();

        auto next = opening(QStringLiteral("12"));
        next->open();

        const QString made = backups + "/12-2026-03-01-093000";
        QCOMPARE(bytes(made + "/Quorvel.store"), store);
        QCOMPARE(mode(made), 0700);
        // The failed-7 folder and the stray text file are still there: they neither count towards
        // the three nor get removed with the old backups.
        QCOMPARE(entryNames(backups),
                 QStringList({"10-2025-03-01-000000", "11-2025-04-01-000000", "12-2026-03-01-093000",
                              "failed-7-2024-12-01-000000", "notes.txt"}));
        QCOMPARE(UserDefaults::standard().string(kOpenedBuild), QStringLiteral("12"));
    }

    void failedOpenRestoresBackupAndReportsContainerError_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("restoreFails");
        QTest::newRow("after-step throws") << "step" << false;
        QTest::newRow("schema change fails") << "statement" << false;
        QTest::newRow("restore fails too") << "step" << true;
    }

    void failedOpenRestoresBackupAndReportsContainerError()
    {
        QFETCH(QString, failure);
        QFETCH(bool, restoreFails);

        // The folders must exist before a journal can be written, since SQLite creates a missing
        // file but not a missing folder.
        QVERIFY(ensureStoreFoldersSucceeds());
        writeNotes(storeURL(), {QStringLiteral("kept"), QStringLiteral("also kept")});
        // A recorded build of 4 makes the open as build 5 an upgrade, which is what causes the
        // backup this test relies on.
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("4"));
        const QByteArray before = bytes(storeURL());

        // For the rows that use "step" the failure comes after the schema has changed. In the
        // "statement" row this step does not throw, and the fault armed on ALTER TABLE stops the
        // upgrade instead.
        const auto failingUpgrade = notesUpgrade([&](store::Context&) {
            if (failure == QLatin1String("step"))
                throw std::runtime_error("the upgrade step failed");
        });
        // The attempt changes the live file before it fails, so the restore has something to undo.
        auto upgrade = opening(QStringLiteral("5"), [&](const QString& url, bool cloudSync) {
            writeNotes(url, {QStringLiteral("left by the failed attempt")});
            return failingUpgrade(url, cloudSync);
        });
        // Held in an optional so that it is armed for one row only and can be lifted before the
        // checks read the stores.
        std::optional<store::ScopedStatementFault> fault;
        if (failure == QLatin1String("statement"))
            fault.emplace(QStringLiteral("ALTER TABLE"));
        if (restoreFails)
            m_files.failCall(Operation::rename, 2); // the first renames the finished backup into place

        QString shown;
        try {
            upgrade->open();
            QFAIL("the open should have failed");
        } catch (...) {
            // The text depends on the exception being handled at this moment, so it has to be
            // taken inside the handler. The expected form is the type name, a colon and the
            // message.
            shown = MacStoreLoader::describe(std::current_exception());
        }
        fault.reset();

        if (failure == QLatin1String("step"))
            QCOMPARE(shown, QStringLiteral("std::runtime_error: the upgrade step failed"));
        else
            QVERIFY2(shown.startsWith(store::StoreError::kindName(store::StoreError::Kind::Migration)) ||
                         shown.startsWith(store::StoreError::kindName(store::StoreError::Kind::Open)),
                     qPrintable(shown));
        // When the restore fails as well, its file error must not take the place of the error that
        // caused it. The user needs to see why the open failed.
        QVERIFY2(!shown.contains(QLatin1String("injected")), qPrintable(shown));

        // This build is not recorded as having opened the store, and the pre-open copy is kept.
        QCOMPARE(UserDefaults::standard().string(kOpenedBuild), QStringLiteral("4"));
        const QString backup = backupsDirectoryURL() + "/5-2026-03-01-093000";
        QCOMPARE(bytes(backup + "/Quorvel.store"), before);
        // A restore moves the live files into a folder with this prefix, so an empty list means
        // that nothing was moved aside.
        const QStringList failed = QDir(backupsDirectoryURL()).entryList({"failed-*"}, QDir::Dirs);
        if (restoreFails) {
            // Nowhere to put the copy back: the live files stay as the attempt left them, none lost.
            QVERIFY(failed.isEmpty());
            QCOMPARE(readNotes(storeURL()), QStringList({"also kept", "kept", "left by the failed attempt"}));
        } else {
            // The live files were moved aside and the pre-open copy put in their place.
            QCOMPARE(readNotes(storeURL()), QStringList({"also kept", "kept"}));
            QCOMPARE(failed, QStringList({"failed-5-2026-03-01-093000"}));
            QCOMPARE(readNotes(backupsDirectoryURL() + "/" + failed.first() + "/Quorvel.store"),
                     QStringList({"also kept", "kept", "left by the failed attempt"}));
        }
    }

    // A journal of an older version is copied before the open migrates it, also when this build has
    // opened a store before (a journal copied in); reading its version changes no file.
    void olderJournalIsBackedUpBeforeItMigrates()
    {
        QVERIFY(ensureStoreFoldersSucceeds());
        writeVersion1Journal();
        clearUpgradeFlags();
        // The recorded build equals the build that opens, so a change of build cannot explain the
        // backup. Only the journal's older version can.
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("5"));
        // Takes the contents of the store's files together, so that a change to any of them by the
        // version check or a gap in the backup shows up below.
        const QList<QByteArray> before = storeFiles(storeURL());
        QCOMPARE(store::Container::storedVersion(storeURL()), std::optional<store::Version>({1, 0, 0}));
        QCOMPARE(storeFiles(storeURL()), before);

        auto first = opening(QStringLiteral("5"));
        QCOMPARE(first->open().mainContext().fetch(QStringLiteral("Entry")).size(), 2);
        // Closes the store before its files and version are read again from outside.
        first.reset();
        const QString backup = backupsDirectoryURL() + "/5-2026-03-01-093000";
        QCOMPARE(storeFiles(backup + "/Quorvel.store"), before);
        QCOMPARE(store::Container::storedVersion(storeURL()), std::optional<store::Version>({7, 0, 0}));
    }

    // A failed migration puts the copy back and shows the store's own error.
    void failedMigrationRestoresTheOlderJournal()
    {
        QVERIFY(ensureStoreFoldersSucceeds());
        writeVersion1Journal();
        clearUpgradeFlags();
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("5"));
        const QByteArray before = bytes(storeURL());

        QString shown;
        {
            // Anchored to one statement of the migration, so the failure comes from inside it and
            // not from the first ALTER TABLE that happens along.
            store::ScopedStatementFault fault(QStringLiteral("^ALTER TABLE \"Tag\" DROP COLUMN"));
            try {
                opening(QStringLiteral("5"))->open();
                QFAIL("the open should have failed");
            } catch (...) {
                shown = MacStoreLoader::describe(std::current_exception());
            }
            // Without this check the test could pass on some other failure that never reached the
            // chosen statement.
            QVERIFY(fault.hits() > 0);
        }
        QVERIFY2(shown.startsWith(store::StoreError::kindName(store::StoreError::Kind::Migration)),
                 qPrintable(shown));
        QCOMPARE(bytes(storeURL()), before);
        QCOMPARE(store::Container::storedVersion(storeURL()), std::optional<store::Version>({1, 0, 0}));
        QCOMPARE(QDir(backupsDirectoryURL()).entryList({"failed-*"}, QDir::Dirs).size(), 1);
        // The journal is back at version 1, so a flag saying the colour job is done would be
        // untrue and could keep the job from running at the next attempt.
        QVERIFY(!UserDefaults::standard().contains(UpgradeJobs::kProjectColoursFlag));
    }

    // The upgrade jobs run with the migration that needs them, once.
    void successfulMigrationRunsTheJobsOnce()
    {
        QVERIFY(ensureStoreFoldersSucceeds());
        writeVersion1Journal();
        clearUpgradeFlags();
        int colourWrites = 0;
        // Counts the job's own UPDATE by its opening text; the comparison adds 1 or 0. The hook
        // answers 0 throughout, because here the statements are meant to run.
        store::StoreFaults::setStatementHook([&](const QByteArray& sql) {
            colourWrites += sql.startsWith("UPDATE \"Entity\" SET \"colorKey\"");
            return 0;
        });
        {
            // The braces end this opening before build 6 opens the same store, and the records
            // fetched from it must not be used after that.
            auto first = opening(QStringLiteral("5"));
            const QList<store::Record*> garden = first->open().mainContext().fetch(
                QStringLiteral("Entity"), store::FetchDescriptor().where("name", QStringLiteral("Garden")));
            QCOMPARE(garden.value(0)->value(QStringLiteral("colorKey")), QVariant(QStringLiteral("lime")));
        }
        QCOMPARE(colourWrites, 1);
        QVERIFY(UserDefaults::standard().boolean(UpgradeJobs::kIdeaOriginalsFlag));
        QVERIFY(UserDefaults::standard().boolean(UpgradeJobs::kProjectColoursFlag));
        // A different build opens the migrated store. The count must stay at 1, since neither a
        // new build nor a new process state is a reason to run the jobs again.
        opening(QStringLiteral("6"))->open();
        // The hook refers to a local counter, so it has to be removed before this function
        // returns.
        store::StoreFaults::clear();
        QCOMPARE(colourWrites, 1);
    }

    // The rows follow the order of the work, from the store's folders to the last copied file.
    // Paths are matched by their end, so "/Quorvel.store" does not also hit "/Quorvel.store-wal".
    // The last row fails after one file has been copied, which shows that a partly filled backup
    // is cleared away.
    void failedFolderOrBackupLeavesStoreUntouched_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("pathEnd");
        QTest::newRow("store folder") << int(Operation::makePath) << "/Inbox";
        QTest::newRow("backups folder") << int(Operation::makePath) << "/Backups";
        QTest::newRow("backup folder") << int(Operation::makeFolder) << "-093000";
        QTest::newRow("store copy") << int(Operation::copyFile) << "/Quorvel.store";
        QTest::newRow("second file copy") << int(Operation::copyFile) << "/Quorvel.store-wal";
    }

    void failedFolderOrBackupLeavesStoreUntouched()
    {
        QFETCH(int, operation);
        QFETCH(QString, pathEnd);

        QVERIFY(ensureStoreFoldersSucceeds());
        writeNotes(storeURL(), {QStringLiteral("kept")});
        // A write-ahead log the last run left behind belongs to the journal too.
        QFile wal(storeURL() + "-wal");
        // Opening for writing creates an empty file. That is enough to give the backup a second
        // file to copy.
        QVERIFY(wal.open(QIODevice::WriteOnly));
        wal.close();
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("4"));
        const QByteArray before = bytes(storeURL());

        auto upgrade = opening(QStringLiteral("5"));
        m_files.failPath(Operation(operation), pathEnd);
        try {
            upgrade->open();
            QFAIL("the open should have failed");
        } catch (const FileError& error) {
            QCOMPARE(error.operation(), QStringLiteral("injected"));
            QVERIFY2(error.path().endsWith(pathEnd), qPrintable(error.path()));
        }

        // The factory was not called, so no upgrade can have begun without a finished backup.
        QCOMPARE(m_containersMade, 0);
        QCOMPARE(bytes(storeURL()), before);
        QVERIFY(QFile::exists(storeURL() + "-wal"));
        // The list includes hidden names, so this also rules out a temporary folder left by the
        // interrupted backup. It holds as well for the rows that fail before the backups folder
        // exists.
        QCOMPARE(entryNames(backupsDirectoryURL()), QStringList());
        QCOMPARE(UserDefaults::standard().string(kOpenedBuild), QStringLiteral("4"));
    }

    // The argument counts only as a whole word in exact case: "-noCloudSyncNow", "--noCloudSync"
    // and "-nocloudsync" leave sync on. An invalid QVariant means that the preference is not
    // written at all, which is different from writing false.
    void cloudSyncSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QVariant>("preference");
        QTest::addColumn<bool>("disabled");
        const QStringList plain{"quorvel"};
        QTest::newRow("nothing set") << plain << QVariant() << false;
        QTest::newRow("argument") << QStringList{"quorvel", "-noCloudSync"} << QVariant() << true;
        QTest::newRow("argument extended")
            << QStringList{"quorvel", "-noCloudSyncNow"} << QVariant() << false;
        QTest::newRow("argument inside another")
            << QStringList{"quorvel", "--noCloudSync"} << QVariant() << false;
        QTest::newRow("argument other case") << QStringList{"quorvel", "-nocloudsync"} << QVariant() << false;
        QTest::newRow("preference on") << plain << QVariant(true) << true;
        QTest::newRow("preference off") << plain << QVariant(false) << false;
    }

    void cloudSyncSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QVariant, preference);
        QFETCH(bool, disabled);
        if (preference.isValid())
            UserDefaults::standard().setValue(QStringLiteral("sync.disabled"), preference);

        auto open = opening(QStringLiteral("1"));
        open->arguments = arguments;
        // The rule is checked on its own first, then through the container, so a failure shows
        // whether the decision or its use is at fault.
        QCOMPARE(isCloudSyncDisabled(arguments, UserDefaults::standard()), disabled);
        store::Container& container = open->open();
        QCOMPARE(container.cloudSyncEnabled(), !disabled);

        // The switch is read once per process: a change now waits for the next start.
        UserDefaults::standard().setValue(QStringLiteral("sync.disabled"), !disabled);
        QCOMPARE(open->open().cloudSyncEnabled(), !disabled);
    }

    void killedRestoreLosesNoRecord_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("sigkill");
        // The restore takes about ten file operations; the last rows find it already done.
        for (int step = 1; step <= 12; ++step)
            QTest::addRow("killed before file operation %d", step) << step << false;
        // An exception unwinds the stack and runs destructors, which a killed process does not.
        // This row repeats one step with a real signal to cover that difference.
        QTest::newRow("SIGKILL as the copy is put in place") << 8 << true;
    }

    void killedRestoreLosesNoRecord()
    {
        QFETCH(int, step);
        QFETCH(bool, sigkill);
        QVERIFY(ensureStoreFoldersSucceeds());
        QStringList journal;
        // Gives "entry 00" to "entry 39", padded to two digits. With 40 distinct texts, a lost
        // record can be named in the failure message.
        for (int i = 0; i < 40; ++i)
            journal << QStringLiteral("entry %1").arg(i, 2, 10, QLatin1Char('0'));
        writeNotes(storeURL(), journal);
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("4"));

        const auto death =
            sigkill ? FaultyFileOperations::Death::sigkill : FaultyFileOperations::Death::exception;
        // The countdown is armed inside the factory, after the folders and the backup are done.
        // Step 1 therefore means the restore's own first operation, however many came before it.
        auto upgrade =
            opening(QStringLiteral("5"), [&](const QString& url, bool) -> std::unique_ptr<store::Container> {
                writeNotes(url, {QStringLiteral("left by the failed attempt")});
                m_files.dieAt(step, death); // counted from the restore's first file operation
                throw std::runtime_error("the upgrade failed");
            });
        if (sigkill) {
            // SIGKILL cannot be caught, so the open runs in a child and the parent survives to
            // look at the files.
            const pid_t child = ::fork();
            if (child == 0) {
                try {
                    upgrade->open();
                } catch (...) {
                }
                ::_exit(0);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            // A child that reached _exit(0) was not killed at the chosen step, and this check then
            // fails. _exit also keeps the child from running the test program's exit handlers a
            // second time.
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            try {
                upgrade->open();
                QFAIL("the open should have failed");
            } catch (const FaultyFileOperations::Died&) {
            } catch (const std::runtime_error&) {
                // the restore was done before the step came
            }
        }

        // The next start finds every record of the journal.
        m_files = FaultyFileOperations();
        auto next = opening(QStringLiteral("5"), [](const QString& url, bool cloudSync) {
            return store::Container::open({url, cloudSync}, notesVersion(1));
        });
        // One minute later gives the name 5-2026-03-01-093100, so this start's backup does not
        // meet the folder the interrupted run made at 093000.
        next->backup.now = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 31, 0)); };
        store::Container& container = next->open();
        QStringList found;
        for (store::Record* note : container.mainContext().fetch(QStringLiteral("Note")))
            found << note->value(QStringLiteral("text")).toString();
        // Looks for the 40 entries and allows more. Killed before step 1, the live store still has
        // 41 records, with the failed attempt's among them; after a finished restore it has 40.
        for (const QString& entry : std::as_const(journal))
            QVERIFY2(found.contains(entry), qPrintable(entry));
        // A copy waiting beside the store must have been put in place or removed by the time the
        // next start is open.
        QVERIFY(!QFileInfo::exists(storeURL() + ".restore"));
    }

    void quickRestartAfterAKillOpens_data()
    {
        QTest::addColumn<QString>("killed");
        // A build of its own for each: this test process keeps the backups it made of a build for the
        // retries of its opens.
        QTest::addColumn<QString>("build");
        QTest::newRow("while copying the backup") << "backup"
                                                  << "15";
        QTest::newRow("while upgrading, after the backup") << "upgrade"
                                                           << "16";
    }

    void quickRestartAfterAKillOpens()
    {
        QFETCH(QString, killed);
        QFETCH(QString, build);
        QVERIFY(ensureStoreFoldersSucceeds());
        writeNotes(storeURL(), {QStringLiteral("kept")});
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("4"));

        // Both runs read the same second off the clock.
        const pid_t child = ::fork();
        if (child == 0) {
            auto killedRun =
                opening(build, [](const QString& url, bool) -> std::unique_ptr<store::Container> {
                    // The backup is complete when the factory runs, so this record exists in the
                    // live store but not in the first backup.
                    writeNotes(url, {QStringLiteral("half upgraded")});
                    ::raise(SIGKILL);
                    return nullptr;
                });
            if (killed == u"backup") {
                // Killed as the first file is copied: the folders, the backups folder and the hidden
                // folder of the backup are made.
                FaultyFileOperations counted;
                // The folders already exist, so this only measures how many operations that check
                // costs. If it is N, the backups folder is operation N+1, the hidden folder N+2
                // and the first copy N+3. A change in the order or number of steps before the copy
                // has to be followed here.
                ensureStoreFolders(counted);
                m_files.dieAt(counted.allCalls() + 3, FaultyFileOperations::Death::sigkill);
            }
            try {
                killedRun->open();
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        auto restart = opening(build, [](const QString& url, bool cloudSync) {
            return store::Container::open({url, cloudSync}, notesVersion(1));
        });
        // With its start set back by a minute, this process is older than the backup the killed
        // run made. A recent backup must still not pass for one of its own.
        restart->backup.processStarted = QDateTime::currentDateTime().addSecs(-60); // started first
        MacStoreLoader loader([&]() -> store::Container& { return restart->open(); });
        QVERIFY2(loader.container(), qPrintable(loader.error().value_or(QString())));
        // No half-made folder is left, and no complete one was taken over or overwritten.
        const QStringList backups = entryNames(backupsDirectoryURL());
        const QString first = build + "-2026-03-01-093000";
        // A kill during the copy leaves no finished backup, so the plain name is free for the
        // restart. A kill during the upgrade leaves a complete one, so the restart has to add "-2"
        // to its own.
        QCOMPARE(backups, killed == u"backup" ? QStringList({first}) : QStringList({first, first + "-2"}));
        QCOMPARE(readNotes(backupsDirectoryURL() + "/" + backups.first() + "/Quorvel.store"),
                 QStringList({"kept"}));
    }

    void fullDiskSaysSo_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("backup copy") << "backup";
        QTest::newRow("upgrade") << "upgrade";
        QTest::newRow("upgrade on a disk that is really full") << "real";
    }

    void fullDiskSaysSo()
    {
        QFETCH(QString, step);
        QVERIFY(ensureStoreFoldersSucceeds());
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("4"));
        std::optional<store::ScopedStatementFault> fault;
        // The journal on a small file system of its own, filled up but for a few pages; the backups
        // elsewhere.
        QTemporaryDir mountPoint;
        // Destroyed before mountPoint but after the opening and loader declared below. The store
        // is therefore closed before the unmount, and the unmount comes before the temporary
        // folder is deleted. It is set up before the mount so that an early return is covered too.
        const auto unmount = qScopeGuard([&] {
            if (step == u"real")
                QProcess::execute(QStringLiteral("umount"), {mountPoint.path()});
        });
        QString store = storeURL();
        if (step == u"real") {
            // Mounting usually needs privileges the test run may not have, so a refusal skips the
            // row and does not fail it.
            if (QProcess::execute(QStringLiteral("mount"),
                                  {"-t", "tmpfs", "-o", "size=512k", "tmpfs", mountPoint.path()}) != 0)
                QSKIP("no file system can be mounted here");
            store = mountPoint.filePath(QStringLiteral("Quorvel.store"));
        }
        writeNotes(store, {QStringLiteral("kept")});
        // The three rows run out of space at different places: while copying the backup, at a
        // statement that reports SQLITE_FULL, and for real during the upgrade's writes.
        if (step == u"backup") {
            m_files.failCall(Operation::copyFile, 1);
        } else if (step == u"upgrade") {
            fault.emplace(QStringLiteral("ALTER TABLE"), SQLITE_FULL);
        } else {
            QFile filler(mountPoint.filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // QFile buffers writes, so write() alone could succeed on a full disk; flush() makes
            // the shortage visible and ends the loop.
            while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
            }
            filler.close();
            // Cuts two blocks of 4096 bytes off the filler, so there is a little room to begin the
            // upgrade but not to finish it. The lower bound of 0 covers a filler shorter than
            // that.
            QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - 8192)));
        }

        // The upgrade writes a good deal: more than the room left.
        auto upgrade = opening(QStringLiteral("5"), notesUpgrade([](store::Context& context) {
                                   for (int i = 0; i < 64; ++i)
                                       context.create(QStringLiteral("Note"))
                                           ->setValue(QStringLiteral("text"), QString(1024, u'n'));
                                   context.save();
                               }));
        // For the real row this points the opening at the mounted file system; in the other rows
        // it is the usual location again.
        upgrade->backup.storeURL = store;
        MacStoreLoader loader([&]() -> store::Container& { return upgrade->open(); });
        QVERIFY(!loader.container());
        QVERIFY2(
            loader.error()->startsWith(QLatin1String("The disk is full. Free some space, then try again.")),
            qPrintable(*loader.error()));
        // The failure's own description follows in full.
        QVERIFY2(loader.error()->contains(step == u"backup" ? QStringLiteral("No space left on device")
                                                            : QStringLiteral("SQLite error 13")),
                 qPrintable(*loader.error()));
        // Makes room before the store is read again, so the check does not itself depend on a full
        // disk.
        if (step == u"real")
            QVERIFY(QFile::remove(mountPoint.filePath(QStringLiteral("filler"))));
        // None of the 64 new notes may remain, whether the upgrade was rolled back, restored or
        // never started.
        QCOMPARE(readNotes(store), QStringList({"kept"}));
    }

    void storeInUseIsLeftAlone_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("another connection holds it") << "connection";
        QTest::newRow("busy during the upgrade") << "busy";
        QTest::newRow("a table locked during the upgrade") << "locked";
    }

    void storeInUseIsLeftAlone()
    {
        QFETCH(QString, holder);
        QVERIFY(ensureStoreFoldersSucceeds());
        writeNotes(storeURL(), {QStringLiteral("kept")});
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("4"));
        const QByteArray before = bytes(storeURL());

        sqlite3* other = nullptr;
        std::optional<store::ScopedStatementFault> fault;
        if (holder == u"connection") {
            QCOMPARE(sqlite3_open(QFile::encodeName(storeURL()).constData(), &other), SQLITE_OK);
            // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write, and the
            // locking mode keeps it held. It stays in force until this connection is closed.
            QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr,
                                  nullptr),
                     SQLITE_OK);
        } else {
            // SQLite reports a conflict with another connection as BUSY and one over a table as
            // LOCKED. Both must lead to the same message and leave the files alone.
            fault.emplace(QStringLiteral("ALTER TABLE"), holder == u"busy" ? SQLITE_BUSY : SQLITE_LOCKED);
        }
        auto upgrade = opening(QStringLiteral("5"), notesUpgrade());
        MacStoreLoader loader([&]() -> store::Container& { return upgrade->open(); });

        QVERIFY(!loader.container());
        QVERIFY2(loader.error()->startsWith(QLatin1String("Your journal is in use by another program.")),
                 qPrintable(*loader.error()));
        // Not a damaged store: nothing moved, nothing put back.
        QCOMPARE(bytes(storeURL()), before);
        QCOMPARE(QDir(backupsDirectoryURL()).entryList({"failed-*"}, QDir::Dirs), QStringList());
        QCOMPARE(UserDefaults::standard().string(kOpenedBuild), QStringLiteral("4"));

        // Stays null in the rows that only inject a fault. Closing the connection rolls back its
        // open transaction and releases the lock.
        if (other)
            sqlite3_close(other);
        fault.reset();
        // The same loader and opening are used again, so an earlier refusal must not leave them in
        // a state that blocks the upgrade.
        loader.retry();
        QVERIFY(loader.container());
        QCOMPARE(loader.error(), std::nullopt);
        const QList<store::Record*> notes = loader.container()->mainContext().fetch(QStringLiteral("Note"));
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first()->value(QStringLiteral("text")).toString(), QStringLiteral("kept"));
    }

    // The suffix says which of the store's files is replaced, and the kind says by what. The last
    // row is the one case that must open, to show that links as such are not refused.
    void storeThatIsNoFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind"); // what is put there, "file link" opens
        QTest::newRow("FIFO") << ""
                              << "fifo";
        QTest::newRow("FIFO as the log") << "-wal"
                                         << "fifo";
        QTest::newRow("socket") << ""
                                << "socket";
        QTest::newRow("folder") << ""
                                << "folder";
        QTest::newRow("link to a FIFO") << ""
                                        << "fifo link";
        QTest::newRow("link to nothing") << ""
                                         << "dangling link";
        QTest::newRow("link to a store file") << ""
                                              << "file link";
    }

    void storeThatIsNoFileIsRefusedAtOnce()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        QVERIFY(ensureStoreFoldersSucceeds());
        const QString path = storeURL() + suffix;
        const QString elsewhere = applicationSupportURL() + "/elsewhere";
        // For a link the object is created elsewhere and the store's path only points to it;
        // otherwise it is created at the path itself. A "dangling link" creates nothing, so its
        // link leads nowhere.
        const QByteArray target = QFile::encodeName(kind.endsWith(u"link") ? elsewhere : path);
        if (kind.startsWith(u"fifo"))
            QCOMPARE(::mkfifo(target.constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == u"file link")
            writeNotes(elsewhere, {QStringLiteral("kept")});
        const int unixSocket = kind == u"socket" ? ::socket(AF_UNIX, SOCK_STREAM, 0) : -1;
        if (unixSocket >= 0) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // A socket address has room for only a short path, so the name is given relative to
            // the current folder. The check below requires at least one byte to spare, which keeps
            // the terminating zero from the cleared structure.
            const QByteArray name = QFile::encodeName(QDir::current().relativeFilePath(path));
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::copy(name.cbegin(), name.cend(), address.sun_path);
            QCOMPARE(::bind(unixSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }
        if (kind.endsWith(u"link"))
            QVERIFY(QFile::link(elsewhere, path));
        UserDefaults::standard().setValue(kOpenedBuild, QStringLiteral("4"));

        auto open = opening(QStringLiteral("5"), [](const QString& url, bool cloudSync) {
            return store::Container::open({url, cloudSync}, notesVersion(1));
        });
        // Opening a FIFO normally blocks until its other end is opened, so the time taken shows
        // whether the open tried to read it.
        QElapsedTimer timer;
        timer.start();
        QString refusal;
        try {
            open->open();
        } catch (const FileError& error) {
            refusal = error.description();
        }
        if (unixSocket >= 0)
            ::close(unixSocket);
        // A link to a regular file is followed: no error is raised and the records at its target
        // are still there. The refusal checks below do not apply to it.
        if (kind == u"file link") {
            QCOMPARE(refusal, QString());
            QCOMPARE(readNotes(elsewhere), QStringList({"kept"}));
            return;
        }
        QVERIFY2(refusal.contains(path), qPrintable(refusal));
        QVERIFY(timer.elapsed() < 1000); // nothing waited for a reader or writer
        QCOMPARE(m_containersMade, 0);
        // Build 4 was recorded, so a backup was due. Its folder is missing because the refusal
        // came before the backup began.
        QVERIFY(!QFileInfo::exists(backupsDirectoryURL()));
        // The refused object is left in place, and a link is still a link and has not been
        // replaced by a file.
        QVERIFY(QFileInfo(path).isSymLink() == kind.endsWith(u"link"));
    }

    void failedFirstOpenLeavesAnOwnerOnlyStore()
    {
        auto first =
            opening(QStringLiteral("1"), [](const QString& url, bool) -> std::unique_ptr<store::Container> {
                writeNotes(url, {QStringLiteral("made before the failure")});
                // 0x6644 is 0644 on disk, readable by group and others. The open must tighten the
                // file to 0600 even though it ends in an exception.
                QFile::setPermissions(url, QFileDevice::Permissions(0x6644));
                throw std::runtime_error("the open failed");
            });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, first->open());
        QCOMPARE(mode(storeURL()), 0600);
    }

    // Keeping the three highest numbers would delete the backup of build 9 as soon as it was made,
    // because 10, 11 and 12 are all higher. The backup made by this open is kept regardless, so
    // four remain.
    void downgradeKeepsTheBackupOfThisOpen()
    {
        opening(QStringLiteral("12"))->open();
        for (const char* name : {"10-2025-03-01-000000", "11-2025-04-01-000000", "12-2025-05-01-000000"})
            QVERIFY(QDir().mkpath(backupsDirectoryURL() + "/" + name));
        opening(QStringLiteral("9"))->open();
        QCOMPARE(QDir(backupsDirectoryURL()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"10-2025-03-01-000000", "11-2025-04-01-000000", "12-2025-05-01-000000",
                              "9-2026-03-01-093000"}));
    }

    void loaderRetriesUntilTheCauseIsGone()
    {
        auto open = opening(QStringLiteral("1"));
        // This failure is tied to a path and not to a call number, so it strikes again on a retry
        // until it is cleared with an empty path below.
        m_files.failPath(Operation::makePath, QStringLiteral("/Audio"));
        MacStoreLoader loader([&]() -> store::Container& { return open->open(); });
        QVERIFY(!loader.container());
        QVERIFY(loader.error());
        QVERIFY2(loader.error()->contains(storeFolderURL(QStringLiteral("Audio"))),
                 qPrintable(*loader.error()));
        QSignalSpy containerChanged(&loader, &MacStoreLoader::containerChanged);
        QSignalSpy errorChanged(&loader, &MacStoreLoader::errorChanged);

        // The same failure again changes nothing anyone sees.
        loader.retry();
        QCOMPARE(errorChanged.count(), 0);

        m_files.failPath(Operation::makePath, {});
        loader.retry();
        // Pointers are compared, so the loader must expose the opening's own container and not a
        // second one.
        QCOMPARE(loader.container(), open->container());
        QVERIFY(loader.container());
        QCOMPARE(loader.error(), std::nullopt);
        QCOMPARE(containerChanged.count(), 1);
        QCOMPARE(errorChanged.count(), 1);

        // With the store already open, a retry changes neither the container nor the error, so
        // both signals stay at one.
        loader.retry();
        QCOMPARE(containerChanged.count(), 1);
        QCOMPARE(errorChanged.count(), 1);
    }

private:
    // Turns the exception into a result QVERIFY can report at the caller's line. It does not go
    // through m_files, so preparing the folders neither uses up an armed failure nor adds to the
    // count of operations. Exceptions other than FileError pass through.
    static bool ensureStoreFoldersSucceeds()
    {
        try {
            ensureStoreFolders();
            return true;
        } catch (const FileError&) {
            return false;
        }
    }
};

// Runs with a core application and no display, which is enough because nothing here shows a
// window.
QTEST_GUILESS_MAIN(TestStoreOpening)
#include "TestStoreOpening.moc"
