#include "platform/defaults/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TestUserDefaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void writesReachDiskOwnerOnlyAndNotify()
    {
        UserDefaults defaults(QStringLiteral("unit"));
        QSignalSpy changed(&defaults, &UserDefaults::changed);
        defaults.setValue(QStringLiteral("profile.firstName"), QStringLiteral("Ada"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("profile.firstName"));

        QFileInfo file(defaults.fileName());
        QVERIFY(file.exists());
        QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions{}); // nothing for group or others
        QVERIFY(!file.absoluteFilePath().contains(QStringLiteral("/root/.config/quorvel/")));

        UserDefaults reopened(QStringLiteral("unit"));
        QCOMPARE(reopened.string(QStringLiteral("profile.firstName")), QStringLiteral("Ada"));
        reopened.remove(QStringLiteral("profile.firstName"));
        QVERIFY(!UserDefaults(QStringLiteral("unit")).contains(QStringLiteral("profile.firstName")));
    }

    void missingFoldersAreMadeOwnerOnly()
    {
        QTemporaryDir home;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path() + QStringLiteral("/person")));
        const QString file = UserDefaults(QStringLiteral("fresh")).fileName();
        qputenv("HOME", realHome);

        // Every folder made on the way to the file, from the home folder down, is the owner's alone.
        QString folder = QFileInfo(file).path();
        QVERIFY2(folder.startsWith(home.path() + QStringLiteral("/person/")), qPrintable(folder));
        for (; folder != home.path(); folder = QFileInfo(folder).path()) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, 0700u);
        }
    }

    void suitesAreSeparateFiles()
    {
        UserDefaults a(QStringLiteral("suite-a"));
        UserDefaults b(QStringLiteral("suite-b"));
        a.setValue(QStringLiteral("useOwnAPIKey"), true);
        QVERIFY(a.boolean(QStringLiteral("useOwnAPIKey")));
        QVERIFY(!b.boolean(QStringLiteral("useOwnAPIKey")));
        QVERIFY(a.fileName() != b.fileName());
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "TestUserDefaults.moc"
