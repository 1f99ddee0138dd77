#include "platform/defaults/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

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
