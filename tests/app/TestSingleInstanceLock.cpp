/*
 * Tries a lock file in the application support folder against a living holder, an ended process
 * and a folder that cannot be written to. Lock objects within this one process stand in for
 * separate copies of the application. A refusal has two kinds that must stay apart:
 * heldElsewhere() is true when another holder is alive and false when the file could not be
 * created, while refusal() carries the text. The last test starts the whole application against a
 * held lock.
 */
#include "app/QuorvelMacApp.h"
#include "app/storage/SingleInstanceLock.h"
#include "app/storage/StoreFolders.h"
#include "tests/app/storage/FaultyFileOperations.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Masking with 0777 drops the file type bits, so a regular file's 0100600 becomes 0600. A failed
// stat gives -1, which no expected mode equals.
int mode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A lock file as a copy that crashed leaves it: its process id names no running process.
void leaveStaleLock()
{
    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForFinished());
    // QProcess reports 0 when nothing is running, so a zero is replaced before it is written.
    const qint64 pid = ended.processId() ? ended.processId() : 999999;
    QDir().mkpath(applicationSupportURL());
    QFile stale(applicationSupportURL() + "/quorvel.lock");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // One value per line: process id, application name, host name. The buffered text reaches the
    // disk when `stale` is destroyed on return, before the caller tries to lock.
    stale.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                QSysInfo::machineHostName().toUtf8() + '\n');
}

} // namespace

class TestSingleInstanceLock : public QObject {
    Q_OBJECT

private slots:
    // Runs once, ahead of the init() that deletes the support folder before each test and data
    // row.
    void initTestCase() { enterTestMode(); }
    void init() { QDir(applicationSupportURL()).removeRecursively(); }

    void secondHolderIsRefusedUntilTheFirstLetsGo()
    {
        auto first = std::make_unique<SingleInstanceLock>();
        QVERIFY(first->tryLock());
        QCOMPARE(first->fileName(), applicationSupportURL() + "/quorvel.lock");

        SingleInstanceLock second;
        QVERIFY(!second.tryLock());
        QVERIFY(second.heldElsewhere());
        QVERIFY(!second.isLocked());

        // Destroying the holder releases the lock. The object refused above then succeeds, so a
        // refusal does not stick to it.
        first.reset();
        QVERIFY(second.tryLock());
    }

    void lockOfAnEndedProcessIsTakenOver()
    {
        leaveStaleLock();
        SingleInstanceLock lock;
        QVERIFY(lock.tryLock());
        QCOMPARE(mode(lock.fileName()), 0600);
    }

    void staleLockThatCannotBeReplacedIsNotAnotherCopy_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("told");
        QTest::newRow("disk full") << true << "The disk is full";
        QTest::newRow("other cause") << false << "could not create its lock file";
    }

    void staleLockThatCannotBeReplacedIsNotAnotherCopy()
    {
        QFETCH(bool, diskFull);
        QFETCH(QString, told);
        leaveStaleLock();
        // Where the lock file of a dead process is replaced, nothing more can be written: the
        // replacement never happens, as on a full disk.
        QVERIFY(QDir().mkpath(applicationSupportURL() + "/quorvel.lock.rmlock"));
        FaultyFileOperations files;
        if (diskFull)
            files.failPath(FaultyFileOperations::Operation::writeFile, QStringLiteral(".probe"));

        SingleInstanceLock lock({}, files);
        QVERIFY(!lock.tryLock());
        QVERIFY(!lock.heldElsewhere());
        // Only the row whose probe write fails records a failure; the other is refused with a
        // message alone.
        QCOMPARE(lock.failure().has_value(), diskFull);
        QVERIFY2(lock.refusal().contains(told), qPrintable(lock.refusal()));
        QVERIFY(!QFileInfo::exists(lock.fileName() + ".probe"));
    }

    void completelyFullDiskSaysSo()
    {
        // A small file system of its own, filled up: a folder or an empty file can still be made on it,
        // but nothing with bytes in it.
        QTemporaryDir mountPoint;
        if (QProcess::execute(QStringLiteral("mount"),
                              {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint.path()}) != 0)
            QSKIP("no file system can be mounted here");
        // Destruction runs in reverse order: the lock and filler go first, then the unmount, then
        // the temporary folder, even when a failed check returns early.
        const auto unmount =
            qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint.path()}); });
        QFile filler(mountPoint.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // The flush matters because QFile buffers writes and would otherwise report success on a
        // full disk. At 4096 bytes a round, 64k takes at most 16 rounds.
        while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
        }
        filler.close();

        SingleInstanceLock lock(mountPoint.filePath(QStringLiteral("quorvel")));
        QVERIFY(!lock.tryLock());
        QVERIFY(!lock.heldElsewhere());
        QVERIFY2(lock.refusal().startsWith(QLatin1String("The disk is full")), qPrintable(lock.refusal()));

        // Once there is room again nothing left behind stands in the way.
        QVERIFY(QFile::remove(filler.fileName()));
        QVERIFY2(lock.tryLock(), qPrintable(lock.refusal()));
    }

    void refusedApplicationOpensNoWindowAndLeavesTheStoreAlone()
    {
        SingleInstanceLock running;
        QVERIFY(running.tryLock());

        // Counting the calls shows an attempt to open the store even if start() were to catch the
        // exception.
        int opens = 0;
        QuorvelMacApp app([&]() -> store::Container& {
            ++opens;
            throw std::runtime_error("the store must not be opened");
        });
        QVERIFY(!app.start());
        QVERIFY(app.instanceLock().heldElsewhere());
        QCOMPARE(opens, 0);
        QVERIFY(app.windows().isEmpty());
        QVERIFY(!QFile::exists(storeFolderURL({})));
    }
};

QTEST_MAIN(TestSingleInstanceLock)
#include "TestSingleInstanceLock.moc"
