/*
 * Tests how a journal is backed up before a new build opens it, restored after a failed open, and
 * how old or half-made copies are cleared away. Most tests run StoreBackup in a temporary folder
 * with a clock that the test controls and file operations that can be told to fail, then compare
 * file contents and folder names. The usual order is backupIfNeeded, then markOpened after a good
 * open or restore after a bad one; finishInterruptedRestore and removeAbandonedPartials deal with
 * what an earlier run left. The journal is treated as three files throughout: the store, its -wal
 * and its -shm.
 */
#include "app/storage/FileError.h"
#include "app/storage/StoreBackup.h"
#include "app/storage/StoreFolders.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/app/storage/FaultyFileOperations.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Op = FaultyFileOperations::Operation;
// Lets the enum be a column type in the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(FaultyFileOperations::Operation)

namespace {

const QString kOpenedBuild = QStringLiteral("store.openedBuild");
// The first time the test clock gives, so the first folder named in a test ends in
// 2026-03-01-101500.
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 15, 0));

// Makes the parent folders as needed and replaces what the file held, so a test can plant a file
// in a backup folder that does not exist yet.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// A file that can't be opened reads as "<missing>", which keeps an absent file apart from an empty
// one in comparisons.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The id of a process that has ended and that no other process has taken yet.
pid_t endedProcessId()
{
    // The child leaves by _exit, so it runs none of the exit handlers it inherited from the test.
    // The wait then reaps it: until that is done, its id would still belong to a process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// For example, a folder set to 0x7755 comes back as 0x7055: the second digit, which stands for the
// current user, is cleared.
QFileDevice::Permissions ownerAndOthers(const QString& path)
{
    // ReadUser and friends mirror whoever runs the test; the owner, group and other bits are the mode.
    return QFileInfo(path).permissions() &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

class TestStoreBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    // Builds everything anew for each test and each data row: an empty temporary folder, no
    // injected failures, no recorded build and the clock back at its start. The program under test
    // is build 12 unless a test changes it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_files = std::make_unique<FaultyFileOperations>();
        m_defaults = std::make_unique<UserDefaults>(QStringLiteral("store-backup-test"));
        // Stored preferences can outlast the object that wrote them, so a build recorded by an
        // earlier test is removed here.
        m_defaults->remove(kOpenedBuild);
        m_backup = std::make_unique<StoreBackup>();
        m_clock = kStart;
        m_backup->storeURL = m_dir->filePath(QStringLiteral("Quorvel/Quorvel.store"));
        m_backup->backupsDirectory = m_dir->filePath(QStringLiteral("Backups"));
        m_backup->build = QStringLiteral("12");
        m_backup->defaults = m_defaults.get();
        // Each reading moves the clock on by one second, so names show how often it was read: a
        // backup takes 101500 and a failed copy made after it takes 101501.
        m_backup->now = [this] {
            const QDateTime now = m_clock;
            m_clock = m_clock.addSecs(1);
            return now;
        };
        // A borrowed pointer, like the one to the preferences: whoever replaces m_files must set
        // this again before the next call.
        m_backup->files = m_files.get();
    }

    // Unlike most tests here, this one works in the program's standard locations, since it checks
    // the default paths and the functions that take no folder.
    void firstStartMakesOwnerOnlyFoldersAndTakesNoBackup()
    {
        QDir().mkpath(storeFolderURL(QStringLiteral("Audio")));
        QFile::setPermissions(storeFolderURL({}), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(storeFolderURL(QStringLiteral("Audio")), QFileDevice::Permissions(0x7755));

        ensureStoreFolders();
        QCOMPARE(ownerAndOthers(storeFolderURL({})), kOwnerOnlyFolder);
        QCOMPARE(ownerAndOthers(storeFolderURL(QStringLiteral("Inbox"))), kOwnerOnlyFolder);
        // An existing folder inside is the person's business and keeps its mode.
        QCOMPARE(ownerAndOthers(storeFolderURL(QStringLiteral("Audio"))), QFileDevice::Permissions(0x7055));
        // The backups folder lies beside the Quorvel folder and not inside it.
        QCOMPARE(QFileInfo(storeURL()).path(), QFileInfo(backupsDirectoryURL()).path() + "/Quorvel");
        QVERIFY(storeURL().endsWith(QStringLiteral("/quorvel/Quorvel/Quorvel.store")));

        StoreBackup defaults;
        QCOMPARE(defaults.storeURL, storeURL());
        QCOMPARE(defaults.backupsDirectory, backupsDirectoryURL());
        QVERIFY(!defaults.build.isEmpty());
        // Without a store file there is nothing to copy, so not even the backups folder is made.
        QVERIFY(!defaults.backupIfNeeded());
        QVERIFY(!QFileInfo::exists(backupsDirectoryURL()));

        writeFile(storeURL(), "journal");
        QFile::setPermissions(storeURL(), QFileDevice::Permissions(0x6644));
        protectStoreFiles();
        QCOMPARE(ownerAndOthers(storeURL()), kOwnerOnlyFile);
        // The standard location outlives this test, so the journal is taken away again.
        QFile::remove(storeURL());
    }

    // The folders are removed first, so Inbox could only exist if this call had made it. Its
    // absence at the end shows that the first failure, at Audio, stops the rest.
    void folderFailureIsThrown()
    {
        QDir(storeFolderURL({})).removeRecursively();
        FaultyFileOperations files;
        files.failPath(Op::makePath, QStringLiteral("/Audio"));
        try {
            ensureStoreFolders(files);
            QFAIL("no error");
        } catch (const FileError& error) {
            QCOMPARE(error.code(), ENOSPC);
            QVERIFY(error.description().contains(QStringLiteral("No space left on device")));
        }
        QVERIFY(!QFileInfo::exists(storeFolderURL(QStringLiteral("Inbox"))));
    }

    // A null openedBuild means that no build is recorded at all, which the test keeps apart from a
    // recorded value.
    void noBackupNeeded_data()
    {
        QTest::addColumn<QString>("openedBuild");
        QTest::addColumn<bool>("storeExists");
        QTest::newRow("this build opened it before") << "12" << true;
        QTest::newRow("no store yet") << "11" << false;
        QTest::newRow("no store and no build recorded") << QString() << false;
    }

    void noBackupNeeded()
    {
        QFETCH(QString, openedBuild);
        QFETCH(bool, storeExists);
        if (!openedBuild.isNull())
            m_defaults->setValue(kOpenedBuild, openedBuild);
        if (storeExists)
            writeStore({"journal", "wal", "shm"});
        QVERIFY(!m_backup->backupIfNeeded());
        // Counts calls of every kind, so a check that made a folder and removed it again would
        // also fail here.
        QCOMPARE(m_files->allCalls(), 0);
        QVERIFY(!QFileInfo::exists(m_backup->backupsDirectory));
    }

    // With the new backup there are five from builds 8 to 12, and markOpened leaves 10, 11 and 12.
    // Builds have to compare as numbers: as text, "9" would rank above "10" and the wrong folder
    // would go. Names that don't have the exact form of a backup, such as "0-keep" or one with
    // "-extra" at its end, are neither counted nor removed.
    void newBuildBacksUpThenKeepsThreeHighestBuilds()
    {
        m_defaults->setValue(kOpenedBuild, QStringLiteral("11"));
        writeStore({"journal", "wal", "shm"});
        for (const char* name :
             {"8-2025-01-01-000000", "9-2025-02-01-000000", "10-2025-03-01-000000", "11-2025-04-01-000000",
              "failed-9-2025-02-01-000001", "Old copies", "0-keep", "11-2025-04-01-000000-extra"})
            QVERIFY(QDir().mkpath(backupPath(name)));
        writeFile(backupPath("notes.txt"), "mine");

        const std::optional<QString> folder = m_backup->backupIfNeeded();
        QVERIFY(folder);
        QCOMPARE(*folder, backupPath("12-2026-03-01-101500"));
        QCOMPARE(ownerAndOthers(*folder), kOwnerOnlyFolder);
        const QByteArray expected[] = {"journal", "wal", "shm"};
        // The suffixes come in a fixed order, nothing, -wal, -shm, which the arrays of contents
        // here and in the helpers below follow.
        for (int i = 0; i < 3; ++i) {
            const QString copy = *folder + "/Quorvel.store" + StoreBackup::fileSuffixes()[i];
            QCOMPARE(readFile(copy), expected[i]);
            QCOMPARE(ownerAndOthers(copy), kOwnerOnlyFile);
        }
        QCOMPARE(m_defaults->string(kOpenedBuild), QStringLiteral("11")); // only a successful open records it

        m_backup->markOpened();
        QCOMPARE(m_defaults->string(kOpenedBuild), QStringLiteral("12"));
        QCOMPARE(backupEntries(), QStringList({"0-keep", "10-2025-03-01-000000", "11-2025-04-01-000000",
                                               "11-2025-04-01-000000-extra", "12-2026-03-01-101500",
                                               "failed-9-2025-02-01-000001", "notes.txt", "Old copies"}));
    }

    // The spy starts after the first call, so the write that records build 12 is not counted; the
    // second call finds the same build and must not write.
    void laterOpenByTheSameBuildLeavesThePreferencesAlone()
    {
        m_backup->markOpened();
        QSignalSpy written(m_defaults.get(), &UserDefaults::changed);
        m_backup->markOpened();
        QCOMPARE(written.count(), 0);
        QCOMPARE(m_defaults->string(kOpenedBuild), QStringLiteral("12"));
    }

    // failingRemoval is the number of the removeFolder call that fails, counted from 1; with 0 all
    // succeed.
    void pruning_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<int>("failingRemoval");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("exactly three")
            << QStringList{"1-2025-01-01-000000", "2-2025-01-01-000000", "3-2025-01-01-000000"} << 0
            << QStringList{"1-2025-01-01-000000", "2-2025-01-01-000000", "3-2025-01-01-000000"};
        QTest::newRow("same build sorts by time")
            << QStringList{"7-2025-05-01-000000", "7-2025-01-01-000000", "7-2025-03-01-000000",
                           "7-2025-04-01-000000"}
            << 0 << QStringList{"7-2025-03-01-000000", "7-2025-04-01-000000", "7-2025-05-01-000000"};
        // Five folders mean two removals, of 1 and then 2. The first fails, so 1 stays, but 2 must
        // still go, which leaves four.
        QTest::newRow("a failed removal moves on")
            << QStringList{"1-2025-01-01-000000", "2-2025-01-01-000000", "3-2025-01-01-000000",
                           "4-2025-01-01-000000", "5-2025-01-01-000000"}
            << 1
            << QStringList{"1-2025-01-01-000000", "3-2025-01-01-000000", "4-2025-01-01-000000",
                           "5-2025-01-01-000000"};
    }

    void pruning()
    {
        QFETCH(QStringList, folders);
        QFETCH(int, failingRemoval);
        QFETCH(QStringList, kept);
        for (const QString& name : folders)
            writeFile(backupPath(name) + "/Quorvel.store", name.toUtf8());
        m_files->failCall(Op::removeFolder, failingRemoval);
        // A failed removal must not throw from here: the journal is already open, and old copies
        // are no reason to report an error.
        m_backup->markOpened();
        QCOMPARE(backupEntries(), kept);
    }

    // The link has the lowest build of four, so it would be the first to go. Both the link and the
    // file behind it have to survive.
    void symlinkedFolderIsNeverPruned()
    {
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
        writeFile(elsewhere + "/precious", "keep");
        for (const char* name : {"2-2025-01-01-000000", "3-2025-01-01-000000", "4-2025-01-01-000000"})
            QVERIFY(QDir().mkpath(backupPath(name)));
        QVERIFY(QFile::link(elsewhere, backupPath("1-2025-01-01-000000")));
        m_backup->markOpened();
        QCOMPARE(readFile(elsewhere + "/precious"), QByteArray("keep"));
        QVERIFY(QFileInfo(backupPath("1-2025-01-01-000000")).isSymLink());
    }

    // failedPathEnd is the end of the path the error must name. For a rename that is the source,
    // and matching only the end leaves room for a prefix on a folder still in the making.
    void failedBackupLeavesStoreAndReportsError_data()
    {
        QTest::addColumn<Op>("operation");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("cleanupFails");
        QTest::addColumn<QString>("failedPathEnd");
        QTest::newRow("backups folder") << Op::makePath << 1 << false << "/Backups";
        QTest::newRow("backup folder") << Op::makeFolder << 1 << false << "12-2026-03-01-101500";
        QTest::newRow("second of three files") << Op::copyFile << 2 << false << "/Quorvel.store-wal";
        QTest::newRow("last file, cleanup fails too") << Op::copyFile << 3 << true << "/Quorvel.store-shm";
        QTest::newRow("completing the folder") << Op::rename << 1 << false << "12-2026-03-01-101500";
    }

    // No build is recorded and a store exists, so a backup is due and each row stops it at a
    // different step.
    void failedBackupLeavesStoreAndReportsError()
    {
        QFETCH(Op, operation);
        QFETCH(int, nth);
        QFETCH(bool, cleanupFails);
        QFETCH(QString, failedPathEnd);
        writeStore({"journal", "wal", "shm"});
        m_files->failCall(operation, nth);
        // The failure by path is separate from the failure by count, so both can be armed at once:
        // the third copy fails and so does the removal of the folder. The error that comes out
        // must still be the one of the copy.
        if (cleanupFails)
            m_files->failPath(Op::removeFolder, QStringLiteral("12-2026-03-01-101500"));
        try {
            m_backup->backupIfNeeded();
            QFAIL("no error");
        } catch (const FileError& error) {
            QCOMPARE(error.code(), ENOSPC);
            QVERIFY2(error.path().endsWith(failedPathEnd), qPrintable(error.path()));
        }
        QCOMPARE(readStore(), QByteArrayList({"journal", "wal", "shm"}));
        QVERIFY(m_backup->backups().isEmpty()); // a half-made copy never passes for a backup
        // When the clean-up fails too, a folder may remain, but the check above shows it isn't
        // listed as a backup.
        if (!cleanupFails)
            QCOMPARE(backupEntries(), QStringList());
    }

    // Both planted copies differ from the live journal, so neither can be reused, and the plain
    // name and the one with -2 are taken: the new copy gets -3. The list then gives them in the
    // order they were made.
    void folderNameTakenGetsTheNextFreeName()
    {
        // A run killed within the same second made these, of an earlier state of the journal.
        writeStore({"journal", "", ""});
        writeFile(backupPath("12-2026-03-01-101500") + "/Quorvel.store", "earlier");
        writeFile(backupPath("12-2026-03-01-101500-2") + "/Quorvel.store", "earlier still");
        const std::optional<QString> folder = m_backup->backupIfNeeded();
        QCOMPARE(folder, backupPath("12-2026-03-01-101500-3"));
        QCOMPARE(readFile(*folder + "/Quorvel.store"), QByteArray("journal"));
        QCOMPARE(readFile(backupPath("12-2026-03-01-101500") + "/Quorvel.store"), QByteArray("earlier"));
        QCOMPARE(m_backup->backups(), QStringList({backupPath("12-2026-03-01-101500"),
                                                   backupPath("12-2026-03-01-101500-2"), *folder}));
    }

    void earlierRunsBackupIsReusedOnlyWhenItHoldsTheLiveFiles_data()
    {
        QTest::addColumn<QByteArray>("earlierCopy");
        QTest::addColumn<bool>("reused");
        QTest::newRow("older journal") << QByteArray("journal last spring") << false;
        QTest::newRow("same journal") << QByteArray("journal") << true;
    }

    // A backup counts as reusable by what it holds, not by its build alone. Reusing one from an
    // older state would let a later restore lose everything written since.
    void earlierRunsBackupIsReusedOnlyWhenItHoldsTheLiveFiles()
    {
        QFETCH(QByteArray, earlierCopy);
        QFETCH(bool, reused);
        writeStore({"journal", "", ""});
        const QString earlier = backupPath("12-2025-01-01-000000");
        writeFile(earlier + "/Quorvel.store", earlierCopy);
        // Build 120 holds exactly the live contents, so a test of the name that only looked for
        // "12" at its start would wrongly take it. The folder returned and the number of copies
        // both show that it is passed over.
        writeFile(backupPath("120-2025-06-01-000000") + "/Quorvel.store", "journal");

        const std::optional<QString> folder = m_backup->backupIfNeeded();
        QVERIFY(folder);
        QCOMPARE(*folder == earlier, reused);
        // One copy and not three, because only the store file exists here.
        QCOMPARE(m_files->calls(Op::copyFile), reused ? 0 : 1);
        QCOMPARE(readFile(*folder + "/Quorvel.store"), QByteArray("journal"));
        QCOMPARE(readFile(earlier + "/Quorvel.store"), earlierCopy);
    }

    // The backup reads the clock first and is named 101500; the first restore gets 101501 for its
    // failed folder. Later attempts leave the same broken files, so they add no second folder, and
    // the backup serves every retry.
    void failedOpenRestoresAndRetryReusesTheSameCopy()
    {
        m_defaults->setValue(kOpenedBuild, QStringLiteral("11"));
        writeStore({"journal", "wal", "shm"});
        const std::optional<QString> folder = m_backup->backupIfNeeded();
        QVERIFY(folder);

        for (int attempt = 1; attempt <= 3; ++attempt) {
            // The empty entry removes the -wal file, so the broken state has two files and the
            // failed folder must have no -wal either.
            writeStore({"half migrated", "", "shm2"}); // what the failed open left behind
            m_backup->restore(*folder);
            QCOMPARE(readStore(), QByteArrayList({"journal", "wal", "shm"}));
            QCOMPARE(ownerAndOthers(m_backup->storeURL), kOwnerOnlyFile);
            // One kept copy of what the failed opens left, however often they fail the same way.
            const QStringList failed = failedFolders();
            QCOMPARE(failed, QStringList({"failed-12-2026-03-01-101501"}));
            QCOMPARE(readFile(backupPath(failed.first()) + "/Quorvel.store"), QByteArray("half migrated"));
            QVERIFY(!QFileInfo::exists(backupPath(failed.first()) + "/Quorvel.store-wal"));

            const int copies = m_files->calls(Op::copyFile);
            // After a restore the live files equal the backup again, which is what makes it fit
            // for reuse.
            QCOMPARE(m_backup->backupIfNeeded(), folder); // reused, not copied again
            QCOMPARE(m_files->calls(Op::copyFile), copies);
        }

        // An open that fails without touching the files leaves nothing new to keep.
        m_backup->restore(*folder);
        QCOMPARE(readStore(), QByteArrayList({"journal", "wal", "shm"}));
        QCOMPARE(failedFolders().size(), 1);
        // Only markOpened records a build, and no open has succeeded, so the next start still sees
        // that a backup is needed.
        QCOMPARE(m_defaults->string(kOpenedBuild), QStringLiteral("11"));
    }

    // The live -wal and -shm belong to the broken store, not to the one put back. Left in place,
    // they would be read together with a journal they don't fit, so they end up in the failed
    // folder.
    void restoreFromStoreFileAloneMovesCompanionsAside()
    {
        writeFile(backupPath("12-2026-01-01-000000") + "/Quorvel.store", "journal");
        writeStore({"broken", "wal", "shm"});
        m_backup->restore(backupPath("12-2026-01-01-000000"));
        QCOMPARE(readStore(), QByteArrayList({"journal", "<missing>", "<missing>"}));
        QCOMPARE(readFile(backupPath("failed-12-2026-03-01-101500") + "/Quorvel.store-wal"),
                 QByteArray("wal"));
    }

    // A folder with only a -wal is no journal. Restoring from it must stop before the first file
    // operation, or the live store would be moved aside with nothing to replace it.
    void restoreFromFolderWithoutStoreChangesNothing()
    {
        writeFile(backupPath("12-2026-01-01-000000") + "/Quorvel.store-wal", "wal only");
        writeStore({"live", "live-wal", ""});
        m_backup->restore(backupPath("12-2026-01-01-000000"));
        QCOMPARE(readStore(), QByteArrayList({"live", "live-wal", "<missing>"}));
        QCOMPARE(m_files->allCalls(), 0);
    }

    // Each row breaks one step of the restore, roughly in the order they happen. A failure is
    // armed by path or by count, and an empty pathEnd or an nth of 0 switches that kind off.
    // restored tells which journal is live after finishInterruptedRestore has run: the backup or
    // the old one.
    void failedRestoreKeepsTheLiveStoreOrIsFinishedNextOpen_data()
    {
        QTest::addColumn<Op>("pathOperation");
        QTest::addColumn<QString>("pathEnd");
        QTest::addColumn<Op>("nthOperation");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("restored"); // once the next open has finished it
        QTest::newRow("failed folder") << Op::makeFolder << "" << Op::makeFolder << 1 << false;
        QTest::newRow("copying the live store aside")
            << Op::copyFile << "/Quorvel/Quorvel.store" << Op::rename << 0 << false;
        // The end of the path includes part of the backup folder's name, so only the copy out of
        // the backup fails, not the copy of the live store aside.
        QTest::newRow("copying the store back")
            << Op::copyFile << "01-000000/Quorvel.store" << Op::rename << 0 << false;
        QTest::newRow("copying a companion back")
            << Op::copyFile << "01-000000/Quorvel.store-shm" << Op::rename << 0 << false;
        QTest::newRow("completing the failed copy") << Op::rename << "" << Op::rename << 1 << false;
        // This rename is the turning point. Until it succeeds, the live files are untouched and a
        // failure leaves the old journal; after it, a complete copy stands ready beside the store,
        // and the next open can finish the job from it.
        QTest::newRow("completing the restored copy")
            << Op::rename << "/Quorvel.store.restore-partial" << Op::rename << 0 << false;
        QTest::newRow("moving a live companion aside")
            << Op::rename << "/Quorvel/Quorvel.store-wal" << Op::rename << 0 << true;
        QTest::newRow("moving the second companion aside")
            << Op::rename << "/Quorvel/Quorvel.store-shm" << Op::rename << 0 << true;
        QTest::newRow("putting the store in place")
            << Op::rename << "/Quorvel.store.restore/Quorvel.store" << Op::rename << 0 << true;
        QTest::newRow("putting a companion in place")
            << Op::rename << "/Quorvel.store.restore/Quorvel.store-shm" << Op::rename << 0 << true;
    }

    void failedRestoreKeepsTheLiveStoreOrIsFinishedNextOpen()
    {
        QFETCH(Op, pathOperation);
        QFETCH(QString, pathEnd);
        QFETCH(Op, nthOperation);
        QFETCH(int, nth);
        QFETCH(bool, restored);
        const QString backupFolder = backupPath("12-2026-01-01-000000");
        for (const QString& suffix : StoreBackup::fileSuffixes())
            writeFile(backupFolder + "/Quorvel.store" + suffix, "backup" + suffix.toUtf8());
        writeStore({"live", "live-wal", "live-shm"});
        if (!pathEnd.isEmpty())
            m_files->failPath(pathOperation, pathEnd);
        m_files->failCall(nthOperation, nth);

        // restore does not throw in any of these rows: it returns, and the state of the files
        // tells how far it came.
        m_backup->restore(backupFolder);
        if (!restored)
            QCOMPARE(readStore(), QByteArrayList({"live", "live-wal", "live-shm"}));
        // Until the next open the store file keeps the log that belongs to it: nothing was deleted
        // before what replaces it was in place.
        const QByteArrayList now = readStore();
        // The -shm file is left out, as it may already be moved while the store and its log still
        // match. A mixed pair, such as "live" with "backup-wal", is what must never appear.
        const QByteArrayList storeAndLog = now.mid(0, 2);
        QVERIFY2(storeAndLog == QByteArrayList({"live", "live-wal"}) ||
                     storeAndLog == QByteArrayList({"backup", "backup-wal"}),
                 qPrintable(now.join(", ")));

        // The next open finishes what was begun, or finds nothing to do.
        m_files = std::make_unique<FaultyFileOperations>();
        // The old operations object is gone after the assignment above, so the backup gets the new
        // one before it is used again. The new one has no failures armed, like a fresh start of
        // the program.
        m_backup->files = m_files.get();
        m_backup->finishInterruptedRestore();
        QCOMPARE(readStore(), restored ? QByteArrayList({"backup", "backup-wal", "backup-shm"})
                                       : QByteArrayList({"live", "live-wal", "live-shm"}));
        // The backup is copied from and never moved, so it is still there for another restore.
        QCOMPARE(readFile(backupFolder + "/Quorvel.store"), QByteArray("backup"));
        const QStringList beside = QDir(QFileInfo(m_backup->storeURL).path())
                                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Hidden entries are listed too, so a leftover .restore or .restore-partial folder beside
        // the store would show up here.
        QCOMPARE(beside, QStringList({"Quorvel.store", "Quorvel.store-shm", "Quorvel.store-wal"}));
        // The live files are kept in a failed folder whenever they were replaced; no half-made copy
        // passes for one.
        const QStringList failed = failedFolders();
        if (restored) {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(readFile(backupPath(failed.first()) + "/Quorvel.store-wal"), QByteArray("live-wal"));
        }
        for (const QString& entry : backupEntries())
            QVERIFY2(!entry.startsWith(QLatin1String(".partial-")) || !restored, qPrintable(entry));
    }

    // Build 9 is lower than the three backups already there, so by rank alone its fresh copy would
    // be the first to go. Passing the folder to markOpened spares it, and four remain.
    void newestBackupOfThisOpenSurvivesADowngrade()
    {
        for (const char* name : {"10-2025-03-01-000000", "11-2025-04-01-000000", "12-2025-05-01-000000"})
            writeFile(backupPath(name) + "/Quorvel.store", name);
        m_backup->build = QStringLiteral("9");
        m_defaults->setValue(kOpenedBuild, QStringLiteral("12"));
        writeStore({"journal", "", ""});
        const std::optional<QString> folder = m_backup->backupIfNeeded();
        QVERIFY(folder);

        m_backup->markOpened(folder);
        QCOMPARE(backupEntries(), QStringList({"10-2025-03-01-000000", "11-2025-04-01-000000",
                                               "12-2025-05-01-000000", "9-2026-03-01-101500"}));
        QCOMPARE(readFile(*folder + "/Quorvel.store"), QByteArray("journal"));
        // A later open of the same build keeps only the three highest again.
        m_backup->markOpened();
        QCOMPARE(backupEntries(),
                 QStringList({"10-2025-03-01-000000", "11-2025-04-01-000000", "12-2025-05-01-000000"}));
    }

    // A partial folder may go only if its maker is gone, its name has the exact form of a backup
    // or failed copy, and it holds nothing but journal files. The rows break these conditions one
    // at a time. beforeThisProcess sets the age, which decides only for names without a process
    // id.
    void abandonedPartialFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<bool>("beforeThisProcess");
        QTest::addColumn<bool>("removed");
        const QStringList store{"Quorvel.store", "Quorvel.store-wal"};
        // Names that carry their maker's process id are judged by it, not by the time: a run killed
        // in the same second as this one started is recognised too.
        const QString ended = QString::number(endedProcessId());
        QTest::newRow("maker ended") << ".partial-" + ended + "@12-2026-02-01-080000" << store << false
                                     << true;
        QTest::newRow("failed copy, maker ended")
            << ".partial-" + ended + "@failed-12-2026-02-01-080000-2" << store << false << true;
        // An id equal to this process's own is taken as a number used again after an earlier run
        // ended, so the folder goes although it isn't older than this process.
        QTest::newRow("maker had this process's id")
            << ".partial-" + QString::number(::getpid()) + "@12-2026-02-01-080000" << store << false << true;
        // Process 1 runs as long as the system does, so this maker is alive and the folder stays,
        // even though it is older than this process.
        QTest::newRow("maker still runs") << ".partial-1@12-2026-02-01-080000" << store << true << false;
        QTest::newRow("maker ended, name of another kind")
            << ".partial-" + ended + "@photos" << store << false << false;
        QTest::newRow("maker ended, holds a file of another kind")
            << ".partial-" + ended + "@12-2026-02-01-080000" << QStringList{"notes.txt"} << false << false;
        QTest::newRow("backup cut short") << ".partial-12-2026-02-01-080000" << store << true << true;
        QTest::newRow("empty") << ".partial-12-2026-02-01-080000" << QStringList() << true << true;
        QTest::newRow("failed copy cut short")
            << ".partial-failed-12-2026-02-01-080000-2" << QStringList{"Quorvel.store-shm"} << true << true;
        // With no id in the name, only the time can tell: a folder no older than this process may
        // be one it is still filling, so it stays.
        QTest::newRow("made by this process") << ".partial-12-2026-02-01-080000" << store << false << false;
        QTest::newRow("failed copy, first of its name")
            << ".partial-failed-12-2026-02-01-080000" << store << true << true;
        QTest::newRow("name of another kind") << ".partial-photos" << store << true << false;
        // The time needs exactly six digits; this row has five and the next has seven.
        QTest::newRow("time cut short") << ".partial-12-2026-02-01-08000" << store << true << false;
        QTest::newRow("time too long") << ".partial-12-2026-02-01-0800000" << store << true << false;
        QTest::newRow("count without digits")
            << ".partial-failed-12-2026-02-01-080000-" << store << true << false;
        QTest::newRow("build starts with a dot")
            << ".partial-.12-2026-02-01-080000" << store << true << false;
        // In a regular expression, $ also matches just before a final line break, so a pattern
        // that ends that way would accept this name.
        QTest::newRow("line break after the time") << ".partial-12-2026-02-01-080000\n"
                                                   << store << true << false;
        QTest::newRow("holds a file of another kind")
            << ".partial-12-2026-02-01-080000" << QStringList{"Quorvel.store", "notes.txt"} << true << false;
        // The slash at the end makes the test create a folder instead of a file.
        QTest::newRow("holds a folder")
            << ".partial-12-2026-02-01-080000" << QStringList{"Quorvel.store", "Audio/"} << true << false;
    }

    void abandonedPartialFolders()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, contents);
        QFETCH(bool, beforeThisProcess);
        QFETCH(bool, removed);
        QVERIFY(QDir().mkpath(backupPath(name)));
        for (const QString& entry : contents) {
            if (entry.endsWith(u'/'))
                QVERIFY(QDir().mkpath(backupPath(name) + "/" + entry));
            else
                writeFile(backupPath(name) + "/" + entry, "copy");
        }
        // Read after the contents are written, because each new entry changes the folder's own
        // modification time.
        const QDateTime made = QFileInfo(backupPath(name)).lastModified();
        // One second after the folder makes it older than the process. The other case uses the
        // very same time, so an equal time must not count as older.
        m_backup->processStarted = beforeThisProcess ? made.addSecs(1) : made;

        m_backup->removeAbandonedPartials();
        QCOMPARE(QFileInfo::exists(backupPath(name)), !removed);
    }

    void partialFolderElsewhereIsNeverFollowed()
    {
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
        writeFile(elsewhere + "/Quorvel.store", "precious");
        QDir().mkpath(m_backup->backupsDirectory);
        QVERIFY(QFile::link(elsewhere, backupPath(".partial-12-2026-02-01-080000")));
        // A start set to tomorrow makes everything look old enough to remove, so only the check
        // for links can save the target.
        m_backup->processStarted = QDateTime::currentDateTime().addDays(1);
        m_backup->removeAbandonedPartials();
        QCOMPARE(readFile(elsewhere + "/Quorvel.store"), QByteArray("precious"));
        // The real start of this process is after anything made before the test ran.
        QVERIFY(StoreBackup().processStarted <= QDateTime::currentDateTime());
        // Allows an hour between the start of the process and this line, so the default must be
        // the real start and not an empty or ancient date.
        QVERIFY(StoreBackup().processStarted > QDateTime::currentDateTime().addSecs(-3600));
    }

    void copyRefusesWhatIsNoRegularFile()
    {
        // Reading a FIFO would wait for a writer for ever; a copy of one is no journal anyway.
        const QString fifo = m_dir->filePath(QStringLiteral("Quorvel.store"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        try {
            // Calls the real file operations, since the faulty ones would only pass the call on to
            // them.
            FileOperations::system().copyFile(fifo, m_dir->filePath(QStringLiteral("copy")));
            QFAIL("no error");
        } catch (const FileError& error) {
            QCOMPARE(error.code(), EINVAL);
        }
        // The refusal has to come before the target is created, or an empty file would be left
        // behind.
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("copy"))));
    }

private:
    QString backupPath(const QString& name) const { return m_backup->backupsDirectory + "/" + name; }

    // Takes exactly three entries, in the order store, -wal, -shm. An empty one removes the file,
    // so this helper can't make a file of zero length.
    void writeStore(const QByteArrayList& contents)
    {
        for (int i = 0; i < 3; ++i) {
            const QString path = m_backup->storeURL + StoreBackup::fileSuffixes()[i];
            if (contents[i].isEmpty())
                QFile::remove(path);
            else
                writeFile(path, contents[i]);
        }
    }

    // Gives three entries in the same order as writeStore, with "<missing>" where it removed a
    // file.
    QByteArrayList readStore() const
    {
        QByteArrayList contents;
        for (const QString& suffix : StoreBackup::fileSuffixes())
            contents << readFile(m_backup->storeURL + suffix);
        return contents;
    }

    QStringList backupEntries() const
    {
        QStringList entries = QDir(m_backup->backupsDirectory)
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Sorted without regard to case, so "notes.txt" comes before "Old copies" in the expected
        // lists whatever the order on disk.
        entries.sort(Qt::CaseInsensitive);
        return entries;
    }

    // Finds finished failed copies only: one still in the making starts with ".partial-", so it
    // doesn't match.
    QStringList failedFolders() const
    {
        return QDir(m_backup->backupsDirectory).entryList({"failed-*"}, QDir::Dirs, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FaultyFileOperations> m_files;
    // Made in init(): both read the standard locations, which only test mode makes safe.
    std::unique_ptr<UserDefaults> m_defaults;
    // Declared after the preferences and the file operations it points to, so it is destroyed
    // before them.
    std::unique_ptr<StoreBackup> m_backup;
    // The time the next reading gives; the function set in init() returns it and then moves it on.
    QDateTime m_clock;
};

QTEST_GUILESS_MAIN(TestStoreBackup)
#include "TestStoreBackup.moc"
