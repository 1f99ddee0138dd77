#include "app/QuorvelMacApp.h"
#include "app/storage/SingleInstanceLock.h"
#include "app/storage/StoreFolders.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QHostInfo>
#include <QProcess>
#include <QTest>

class TestSingleInstanceLock : public QObject {
    Q_OBJECT

private slots:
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

        first.reset();
        QVERIFY(second.tryLock());
    }

    void lockOfAnEndedProcessIsTakenOver()
    {
        // A copy that crashed left its lock file behind; its process id names no running process.
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        const qint64 pid = ended.processId() ? ended.processId() : 999999;
        QDir().mkpath(applicationSupportURL());
        QFile stale(applicationSupportURL() + "/quorvel.lock");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                    QSysInfo::machineHostName().toUtf8() + '\n');
        stale.close();

        SingleInstanceLock lock;
        QVERIFY(lock.tryLock());
    }

    void refusedApplicationOpensNoWindowAndLeavesTheStoreAlone()
    {
        SingleInstanceLock running;
        QVERIFY(running.tryLock());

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
